// Print jobs drawn from card definitions onto a PDF printer.
#include <varnel/qt/card_printer.h>
#include <varnel/qt/qt_host.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QSpinBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <limits>

#include <varnel/status.h>

#include "support.h"

using namespace varnel;

namespace {

QString run_tool(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdf_pages(const QString& path) {
    const QString info = run_tool(QStringLiteral("pdfinfo"), {path});
    const auto m = QRegularExpression(QStringLiteral(R"(Pages:\s+(\d+))")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        card.set_text("Name", "Ann Lee");
        card.set_text("Date", "06-15-1995");
        card.set_number("Amount", 1234.5);
        card.set_choice("Freq", 2);
        card.set_text("Notes", "notes go here");
        // Three pages: two cards, then one, then one left open and ended by finish().
        job.name = "VRNW 2.0";
        job.place(card, 0, 2);
        card.set_text("Name", "Bob Roe");
        job.place(card, 0, 1);
        job.place(card, 0, 1);
        job.place(card, 0, 2);
        job.finish();
    }

    QTemporaryDir dir;
    std::shared_ptr<const CardDef> def = qthost_test::fixture_card("TestCard");
    Card card{def};
    PrintJob job;
};

TEST_F(PrintTest, OnePdfPagePerPageOfTheJobWithTheValuesPrinted) {
    const QString pdf = dir.filePath(QStringLiteral("job.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    EXPECT_EQ(qt::draw_print_job(printer, job, qt::NumberFormat{}), 3);
    ASSERT_EQ(pdf_pages(pdf), 3);

    const QString first = run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("1"),
                                                                 QStringLiteral("-l"), QStringLiteral("1"), pdf,
                                                                 QStringLiteral("-")});
    for (const char* shown : {"Test Record", "Name:", "Ann Lee", "Bob Roe", "06-15-1995", "1,234.50", "Weekly",
                              "Monthly", "notes go here"})
        EXPECT_TRUE(first.contains(QString::fromUtf8(shown))) << shown << "\n" << first.toStdString();
    EXPECT_FALSE(first.contains(QStringLiteral("OK")));  // buttons are not printed
    EXPECT_LT(first.indexOf(QStringLiteral("Ann Lee")), first.indexOf(QStringLiteral("Bob Roe")));
}

// A value as long as its field allows but wider than the field's box stays inside the box:
// set smaller down to a readable size, then cut with an ellipsis, never over what stands
// to its right.
TEST_F(PrintTest, AValueWiderThanItsFieldStaysInsideIt) {
    auto narrow = std::make_shared<CardDef>(*def);
    ObjectDef& field = narrow->objects[static_cast<std::size_t>(narrow->find("Name"))];
    field.box.w = 60;
    Card narrow_card(narrow);
    const std::string longest(static_cast<std::size_t>(field.size), 'W');
    narrow_card.set_text("Name", longest);
    PrintJob one;
    one.place(narrow_card, 0, 1);
    const QString pdf = dir.filePath(QStringLiteral("narrow.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ASSERT_EQ(qt::draw_print_job(printer, one, qt::NumberFormat{}), 1);
    const QString boxes = run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const auto word = QRegularExpression(QStringLiteral(
        R"re(xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(W+)…<)re"));
    const auto m = word.match(boxes);
    ASSERT_TRUE(m.hasMatch()) << "cut with an ellipsis\n" << boxes.toStdString();
    EXPECT_LT(m.captured(5).size(), static_cast<qsizetype>(longest.size()));
    // The field's box on paper: its own width from where the value starts.
    EXPECT_LE(m.captured(3).toDouble() - m.captured(1).toDouble(), field.box.w);
    // Set no smaller than three quarters of the card's 9-point font.
    EXPECT_GE(m.captured(4).toDouble() - m.captured(2).toDouble(), 6.0);
}

// Amounts at the ends of what a double holds print as readable numbers.
TEST_F(PrintTest, AmountsFarOutOfRangePrintReadably) {
    PrintJob far;
    for (const double v : {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()}) {
        card.set_number("Amount", v);
        far.place(card, 0, 2);
    }
    far.finish();
    const QString pdf = dir.filePath(QStringLiteral("far.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ASSERT_EQ(qt::draw_print_job(printer, far, qt::NumberFormat{}), 1);
    const QString text = run_tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("1.797693e+308"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("-1.797693e+308"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("inf"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("2147483648"))) << text.toStdString();
}

TEST_F(PrintTest, AJobWithoutPagesPrintsNothing) {
    const QString pdf = dir.filePath(QStringLiteral("empty.pdf"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    EXPECT_EQ(qt::draw_print_job(printer, PrintJob{}, qt::NumberFormat{}), 0);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PrintTest, ACardWiderThanThePaperIsScaledToFit) {
    Card wide{qthost_test::fixture_card("WideCard")};
    PrintJob wide_job;
    wide_job.place(wide, 0, 1);
    const QString pdf = dir.filePath(QStringLiteral("wide.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));  // 595 points wide
    ASSERT_EQ(qt::draw_print_job(printer, wide_job, qt::NumberFormat{}), 1);
    // Where pdftotext finds the right-most word: inside the paper.
    const QString boxes = run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const auto m = QRegularExpression(QStringLiteral(R"re(xMax="([\d.]+)"[^>]*>RIGHTEDGE<)re")).match(boxes);
    ASSERT_TRUE(m.hasMatch()) << boxes.toStdString();
    EXPECT_LT(m.captured(1).toDouble(), 595.0);
    EXPECT_GT(m.captured(1).toDouble(), 400.0);
}

// A heading set right over a column of amounts ends where the amounts end; one set left
// starts where its box does, one centred stands in the middle of its box.
TEST_F(PrintTest, LabelsStandWhereTheirAlignmentSays) {
    const auto paper = parse_card(R"({"card": "P", "paper": true, "extent": [400, 60], "objects": [
        {"kind": "label", "text": "LEFTHEAD", "rect": [100, 0, 200, 14]},
        {"kind": "label", "text": "RIGHTHEAD", "align": "right", "rect": [100, 14, 198, 14]},
        {"kind": "label", "text": "MIDHEAD", "align": "center", "rect": [100, 28, 200, 14]},
        {"name": "Amount", "kind": "real", "format": "money", "rect": [100, 46, 200, 14]}]})",
                                  "P.json");
    Card c(paper);
    c.set_number("Amount", 123456.78);
    PrintJob one;
    one.place(c, 0, 1);
    const QString pdf = dir.filePath(QStringLiteral("aligned.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ASSERT_EQ(qt::draw_print_job(printer, one, qt::NumberFormat{}), 1);
    const QString boxes = run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const auto at = [&](const char* word) {
        const auto m = QRegularExpression(QStringLiteral(R"re(xMin="([\d.]+)"[^>]*xMax="([\d.]+)"[^>]*>%1<)re")
                                              .arg(QString::fromUtf8(word)))
                           .match(boxes);
        EXPECT_TRUE(m.hasMatch()) << word << "\n" << boxes.toStdString();
        return std::make_pair(m.captured(1).toDouble(), m.captured(2).toDouble());
    };
    const auto left = at("LEFTHEAD"), right = at("RIGHTHEAD"), middle = at("MIDHEAD"), amount = at("123,456.78");
    // On paper a card unit is a point; the page's margin comes first.
    EXPECT_NEAR(right.second, amount.second, 1.5);
    EXPECT_GT(right.first, left.first + 60);
    EXPECT_NEAR((middle.first + middle.second) / 2, left.first + 100, 2.0);
}

struct PrintDialogAnswer : qt::HostObserver {
    QString pdf;  // "" = cancel
    std::function<void(QPrintDialog*)> before;  // what the person does first in the dialog
    std::vector<std::string> problems;          // of each job: "" when it was printed
    void waiting(const WaitInfo& info) override {
        if (info.kind != Wait::print_dialog) return;
        QTimer::singleShot(0, [this, info] {
            auto* dlg = qobject_cast<QPrintDialog*>(info.widget);
            if (before) before(dlg);
            if (pdf.isEmpty()) return dlg->reject();
            dlg->printer()->setOutputFormat(QPrinter::PdfFormat);
            dlg->printer()->setOutputFileName(pdf);
            dlg->done(QDialog::Accepted);
        });
    }
    void job_printed(const PrintJob&, const std::string* problem) override {
        problems.push_back(problem ? *problem : std::string());
    }
};

TEST_F(PrintTest, HostPrintsOnThePrinterOfThePrintDialog) {
    qt::QtHost host;
    PrintDialogAnswer answer;
    host.set_observer(&answer);
    const QString cancelled = dir.filePath(QStringLiteral("cancelled.pdf"));
    answer.pdf.clear();
    EXPECT_EQ(host.printbox(0), status::cancelled);
    EXPECT_EQ(host.print(job), status::failed);  // no printer chosen: nothing goes out
    EXPECT_FALSE(QFile::exists(cancelled));

    answer.pdf = dir.filePath(QStringLiteral("chosen.pdf"));
    ASSERT_EQ(host.printbox(0), status::done);
    EXPECT_EQ(host.print(job), status::done);
    EXPECT_EQ(pdf_pages(answer.pdf), 3);
    EXPECT_EQ(answer.problems, (std::vector<std::string>{"no printer was chosen for the job", ""}));
}

// A job that could not be printed is reported as such, never as printed.
TEST_F(PrintTest, AJobThatCannotBePrintedIsReportedWithItsReason) {
    struct Case {
        const char* what;
        QString pdf;
        int from, to;  // the pages chosen (0: all)
        const char* reason;
    };
    const Case cases[] = {
        {"a folder that does not exist", QStringLiteral("/no-such-folder/job.pdf"), 0, 0, "cannot be written"},
        {"pages past the job's end", dir.filePath(QStringLiteral("late.pdf")), 4, 6, "pages chosen are not in the job"},
    };
    for (const Case& c : cases) {
        qt::QtHost host;
        PrintDialogAnswer answer;
        host.set_observer(&answer);
        answer.pdf = c.pdf;
        answer.before = [&c](QPrintDialog* dlg) {
            if (!c.from) return;
            dlg->printer()->setPrintRange(QPrinter::PageRange);
            dlg->printer()->setFromTo(c.from, c.to);
        };
        ASSERT_EQ(host.printbox(0), status::done) << c.what;
        EXPECT_EQ(host.print(job), status::failed) << c.what;
        ASSERT_EQ(answer.problems.size(), 1u) << c.what;
        EXPECT_NE(answer.problems[0].find(c.reason), std::string::npos) << c.what << ": " << answer.problems[0];
        EXPECT_FALSE(QFile::exists(c.pdf)) << c.what;
    }
}

// The dialog offers a range of pages ("Pages from 2 to 3"), and only those are printed, so
// that a page that jammed can be printed again.
TEST_F(PrintTest, OnlyThePagesChosenInTheDialogArePrinted) {
    PrintJob four;
    four.name = "VRNW 2.0";
    for (const char* name : {"Alpha", "Bravo", "Charlie", "Delta"}) {  // one page each
        card.set_text("Name", name);
        four.place(card, 50, 1);
    }
    qt::QtHost host;
    PrintDialogAnswer answer;
    host.set_observer(&answer);
    answer.pdf = dir.filePath(QStringLiteral("range.pdf"));
    bool offered = false;
    answer.before = [&](QPrintDialog* dlg) {
        // As a person does it: "Pages from", then the two numbers.
        auto* range = dlg->findChild<QRadioButton*>(QStringLiteral("printRange"));
        auto* from = dlg->findChild<QSpinBox*>(QStringLiteral("from"));
        auto* to = dlg->findChild<QSpinBox*>(QStringLiteral("to"));
        offered = range && from && to && range->isEnabled();
        if (!offered) return;
        range->click();
        from->setValue(2);
        to->setValue(3);
        // The dialog's own check and settings, as its Print button applies them.
        dlg->accept();
    };
    ASSERT_EQ(host.printbox(0), status::done);
    ASSERT_TRUE(offered);
    EXPECT_EQ(host.printer()->printRange(), QPrinter::PageRange);
    ASSERT_EQ(host.print(four), status::done);
    ASSERT_EQ(pdf_pages(answer.pdf), 2);
    const QString text = run_tool(QStringLiteral("pdftotext"), {answer.pdf, QStringLiteral("-")});
    EXPECT_FALSE(text.contains(QStringLiteral("Alpha")));
    EXPECT_TRUE(text.contains(QStringLiteral("Bravo")));
    EXPECT_TRUE(text.contains(QStringLiteral("Charlie")));
    EXPECT_FALSE(text.contains(QStringLiteral("Delta")));
}

// Copies, orientation and range chosen for one job do not carry over: the next dialog
// starts from the printer's settings, on the printer (or PDF file) chosen last.
TEST_F(PrintTest, EachJobStartsFromThePrintersDefaults) {
    qt::QtHost host;
    PrintDialogAnswer answer;
    host.set_observer(&answer);
    answer.pdf = dir.filePath(QStringLiteral("first.pdf"));
    answer.before = [](QPrintDialog* dlg) {
        dlg->printer()->setCopyCount(3);
        dlg->printer()->setPageOrientation(QPageLayout::Landscape);
        dlg->printer()->setPrintRange(QPrinter::PageRange);
        dlg->printer()->setFromTo(2, 2);
    };
    ASSERT_EQ(host.printbox(0), status::done);
    int copies = 0;
    QPageLayout::Orientation orientation = QPageLayout::Landscape;
    QPrinter::PrintRange range = QPrinter::PageRange;
    QString file;
    answer.pdf.clear();
    answer.before = [&](QPrintDialog* dlg) {
        copies = dlg->printer()->copyCount();
        orientation = dlg->printer()->pageLayout().orientation();
        range = dlg->printer()->printRange();
        file = dlg->printer()->outputFileName();
    };
    EXPECT_EQ(host.printbox(0), status::cancelled);
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(orientation, QPageLayout::Portrait);
    EXPECT_EQ(range, QPrinter::AllPages);
    EXPECT_EQ(file, dir.filePath(QStringLiteral("first.pdf")));
}

// Without any printer the dialog can only write a PDF file: it says so at its top, and
// offers a file in the home folder.
TEST_F(PrintTest, WithoutAPrinterTheDialogSaysTheCardsGoToAPdfFile) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "this machine has a printer";
    qt::QtHost host;
    PrintDialogAnswer answer;
    host.set_observer(&answer);
    QString note;
    QString file;
    answer.before = [&](QPrintDialog* dlg) {
        if (auto* label = dlg->findChild<QLabel*>(QStringLiteral("no-printer")); label && label->isVisible())
            note = label->text();
        file = dlg->printer()->outputFileName();
    };
    EXPECT_EQ(host.printbox(0), status::cancelled);
    EXPECT_EQ(note, QStringLiteral("No printer is set up: the cards will go to a PDF file."));
    EXPECT_EQ(QFileInfo(file).absolutePath(), QDir::homePath());
    EXPECT_TRUE(file.endsWith(QStringLiteral(".pdf")));
}

}  // namespace

// A card laid out for paper is printed where its objects say, in points from the paper's
// corner: a text at x = 72 starts one inch from the left edge, not inside another margin.
TEST(PaperCards, ArePrintedWhereTheyStandWithoutAMarginOrScaling) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto def = parse_card(R"({"card": "Sheet", "paper": true, "extent": [612, 792], "objects": [
        {"name": "Line", "kind": "text", "size": 20, "rect": [72, 72, 200, 12]},
        {"name": "Wide", "kind": "text", "size": 20, "rect": [500, 740, 100, 12]}]})",
                          "Sheet.json");
    Card sheet(def);
    sheet.set_text("Line", "One inch in");
    sheet.set_text("Wide", "Near the edge");
    PrintJob job;
    job.place(sheet, 64, 1);
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setOutputFileName(pdf);
    ASSERT_EQ(qt::draw_print_job(printer, job, qt::NumberFormat{}), 1);
    // pdftotext -bbox gives each word's box in points from the top-left corner.
    const QString boxes = run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const auto m = QRegularExpression(QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>One</word>)re"))
                       .match(boxes);
    ASSERT_TRUE(m.hasMatch()) << boxes.toStdString();
    EXPECT_NEAR(m.captured(1).toDouble(), 74, 2.5) << "x = 72 plus the field's inner padding";
    EXPECT_NEAR(m.captured(2).toDouble(), 72, 3);
    EXPECT_TRUE(boxes.contains(QStringLiteral(">edge</word>"))) << "nothing is cut or scaled off";
}

// A list line too wide for its list stays on its line: the text is cut with an ellipsis
// and the next record's line keeps its own place; a number is printed whole.
TEST(PaperCards, AListLineTooWideIsCutOnItsLineNotWrapped) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto def = parse_card(R"({"card": "Sheet", "paper": true, "extent": [612, 792], "objects": [
        {"name": "Names", "kind": "list", "rows": 4, "capacity": 4, "rect": [72, 72, 60, 48]},
        {"name": "Amounts", "kind": "list", "rows": 4, "capacity": 4, "numeric": true, "format": "money", "rect": [140, 72, 30, 48]}]})",
                          "Sheet.json");
    Card sheet(def);
    sheet.set_list_item("Names", 1, "Wolfgang Maximilian Wurmbrand");
    sheet.set_list_item("Names", 2, "Amy");
    sheet.set_list_number("Amounts", 1, 1234567.89);
    PrintJob job;
    job.place(sheet, 82, 1);
    const QString pdf = dir.filePath(QStringLiteral("sheet.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setOutputFileName(pdf);
    ASSERT_EQ(qt::draw_print_job(printer, job, qt::NumberFormat{}), 1);
    const QString boxes = run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QString text = run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("\u2026"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Wurmbrand"))) << "cut, not wrapped below";
    EXPECT_TRUE(text.contains(QStringLiteral("1,234,567.89"))) << text.toStdString();
    const auto word_top = [&](const QString& word) {
        const auto m = QRegularExpression(QStringLiteral(R"re(<word xMin="[\d.]+" yMin="([\d.]+)"[^>]*>%1</word>)re").arg(word))
                           .match(boxes);
        return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
    };
    EXPECT_NEAR(word_top(QStringLiteral("Amy")), 84, 3) << "the second line stays on line 2";
}
