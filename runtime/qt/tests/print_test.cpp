// Print jobs drawn from card definitions onto a PDF printer.
#include <varnel/qt/card_printer.h>
#include <varnel/qt/qt_host.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <locale.h>
#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>
#include <tuple>

#include <varnel/clock.h>
#include <varnel/qt/paper.h>
#include <varnel/record_names.h>
#include <varnel/status.h>

#include "pdf_words.h"
#include "support.h"

using namespace varnel;

namespace {

using qthost_test::PdfPages;
using qthost_test::read_words;
using qthost_test::run_tool;
using qthost_test::Word;

int pdf_pages(const QString& path) {
    const QString info = run_tool(QStringLiteral("pdfinfo"), {path});
    const auto m = QRegularExpression(QStringLiteral(R"(Pages:\s+(\d+))")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString page_text(const QString& pdf, int page) {
    return run_tool(QStringLiteral("pdftotext"),
                    {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                     QString::number(page), pdf, QStringLiteral("-")});
}

// The run time's clock set to one day for a test, and back to the system clock after.
struct PinnedClock {
    explicit PinnedClock(Date d) {
        set_clock([d] { return d; });
    }
    ~PinnedClock() { set_clock({}); }
};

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

    const QString first = run_tool(QStringLiteral("pdftotext"),
                                   {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                    QStringLiteral("1"), pdf, QStringLiteral("-")});
    for (const char* shown : {"Test Record", "Name:", "Ann Lee", "Bob Roe", "06-15-1995",
                              "1,234.50", "Weekly", "Monthly", "notes go here"})
        EXPECT_TRUE(first.contains(QString::fromUtf8(shown))) << shown << "\n"
                                                              << first.toStdString();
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
    const QString boxes =
        run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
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
    for (const double v :
         {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()}) {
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
    const QString boxes =
        run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const auto m =
        QRegularExpression(QStringLiteral(R"re(xMax="([\d.]+)"[^>]*>RIGHTEDGE<)re")).match(boxes);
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
    const QString boxes =
        run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const auto at = [&](const char* word) {
        const auto m =
            QRegularExpression(QStringLiteral(R"re(xMin="([\d.]+)"[^>]*xMax="([\d.]+)"[^>]*>%1<)re")
                                   .arg(QString::fromUtf8(word)))
                .match(boxes);
        EXPECT_TRUE(m.hasMatch()) << word << "\n" << boxes.toStdString();
        return std::make_pair(m.captured(1).toDouble(), m.captured(2).toDouble());
    };
    const auto left = at("LEFTHEAD"), right = at("RIGHTHEAD"), middle = at("MIDHEAD"),
               amount = at("123,456.78");
    // On paper a card unit is a point; the page's margin comes first.
    EXPECT_NEAR(right.second, amount.second, 1.5);
    EXPECT_GT(right.first, left.first + 60);
    EXPECT_NEAR((middle.first + middle.second) / 2, left.first + 100, 2.0);
}

struct PrintDialogAnswer : qt::HostObserver {
    QString pdf;                                // "" = cancel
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
        {"a folder that does not exist", QStringLiteral("/no-such-folder/job.pdf"), 0, 0,
         "cannot be written"},
        {"pages past the job's end", dir.filePath(QStringLiteral("late.pdf")), 4, 6,
         "pages chosen are not in the job"},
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
        EXPECT_NE(answer.problems[0].find(c.reason), std::string::npos)
            << c.what << ": " << answer.problems[0];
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
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    qt::QtHost host;
    PrintDialogAnswer answer;
    host.set_observer(&answer);
    QString note;
    QString file;
    answer.before = [&](QPrintDialog* dlg) {
        if (auto* label = dlg->findChild<QLabel*>(QStringLiteral("no-printer"));
            label && label->isVisible())
            note = label->text();
        file = dlg->printer()->outputFileName();
    };
    EXPECT_EQ(host.printbox(0), status::cancelled);
    EXPECT_EQ(note, QStringLiteral("No printer is set up: the cards will go to a PDF file."));
    EXPECT_EQ(QFileInfo(file).absolutePath(), QDir::homePath());
    EXPECT_TRUE(file.endsWith(QStringLiteral(".pdf")));
}

// Every page of cards carries a footer: the file's bare name, "Page n of m" counted in the
// whole job (also when only some pages are printed again) and the date printed.
TEST_F(PrintTest, EveryPageOfCardsCarriesTheFileItsNumberOfAllAndTheDatePrinted) {
    const PinnedClock clock(Date{2026, 3, 7, 6});
    PrintJob four;
    for (const char* name : {"Alpha", "Bravo", "Charlie", "Delta"}) {
        card.set_text("Name", name);
        four.place(card, 50, 1, "/home/clerk/files/county.CPR");
    }
    struct Case {
        const char* what;
        int from, to;            // the pages chosen (0: all)
        std::vector<int> pages;  // the job's pages printed, in order
    };
    const Case cases[] = {
        {"the whole job", 0, 0, {1, 2, 3, 4}},
        {"pages 2 to 3 printed again", 2, 3, {2, 3}},
    };
    for (const Case& c : cases) {
        const QString pdf = dir.filePath(QStringLiteral("footer.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        if (c.from) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(c.from, c.to);
        }
        ASSERT_EQ(qt::draw_print_job(printer, four, qt::NumberFormat{}),
                  static_cast<int>(c.pages.size()))
            << c.what;
        for (std::size_t i = 0; i < c.pages.size(); ++i) {
            const QString text = page_text(pdf, static_cast<int>(i) + 1).simplified();
            for (const QString& part :
                 {QStringLiteral("county.CPR"), QStringLiteral("Page %1 of 4").arg(c.pages[i]),
                  QStringLiteral("Printed 03/07/2026")})
                EXPECT_TRUE(text.contains(part))
                    << c.what << ", page " << c.pages[i] << ": " << part.toStdString() << "\n"
                    << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("/home/clerk"))) << "the bare name only";
        }
    }
}

// The footer stands in the bottom margin of the paper, below everything the cards print,
// also on a page whose cards fill it (drawn smaller to fit) and on either paper.
TEST_F(PrintTest, TheFooterStandsInsideThePaperBelowTheCards) {
    const PinnedClock clock(Date{2026, 3, 7, 6});
    PrintJob full;
    card.set_text("Notes", "the lowest words of the page");
    for (int i = 0; i < 3; ++i)
        full.place(card, 50, i == 2 ? 1 : 2, "county.CPR");  // 3 x 260 points
    full.place(card, 50, 1, "county.CPR");
    for (const QPageSize::PageSizeId paper : {QPageSize::Letter, QPageSize::A4}) {
        const QString pdf = dir.filePath(QStringLiteral("margin.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(paper));
        ASSERT_EQ(qt::draw_print_job(printer, full, qt::NumberFormat{}), 2);
        const PdfPages read = read_words(pdf);
        ASSERT_EQ(read.sizes.size(), 2u);
        for (int page = 1; page <= 2; ++page) {
            const QSizeF size = read.sizes[static_cast<std::size_t>(page - 1)];
            // The footer is the line of words that holds "Printed".
            double line = -1;
            for (const Word& w : read.words)
                if (w.page == page && w.text == QLatin1String("Printed")) line = w.box.center().y();
            ASSERT_GE(line, 0.0) << "page " << page;
            double cards_bottom = 0;
            QRectF footer;
            QStringList footer_words;
            for (const Word& w : read.words) {
                if (w.page != page) continue;
                if (std::abs(w.box.center().y() - line) < 2) {
                    footer = footer.united(w.box);
                    footer_words << w.text;
                } else {
                    cards_bottom = std::max(cards_bottom, w.box.bottom());
                }
            }
            EXPECT_EQ(footer_words.join(QLatin1Char(' ')),
                      QStringLiteral("county.CPR Page %1 of 2 Printed 03/07/2026").arg(page));
            ASSERT_FALSE(footer.isEmpty()) << "page " << page;
            EXPECT_GT(cards_bottom, 0.0);
            EXPECT_GT(footer.top(), cards_bottom) << "page " << page << ": not over a card";
            EXPECT_GE(footer.top(), size.height() - 28.8) << "in the margin, below the cards' area";
            EXPECT_LE(footer.bottom(), size.height() - 18 + 0.5)
                << "a quarter inch from the edge, where an ordinary laser printer prints";
            EXPECT_GE(footer.left(), 0.0);
            EXPECT_LE(footer.right(), size.width());
            EXPECT_LT(footer.height(), 10.0) << "a small font";
        }
    }
}

// The footer keeps inside what the printer reaches: at least a quarter inch from the
// paper's edge (a PDF file, a printer that says it reaches the edge), further in where
// the printer says it needs more; the cards stand above it and inside the margins.
TEST(PageArea, TheFooterStaysInsideWhatThePrinterReachesAndTheCardsAboveIt) {
    struct Case {
        const char* what;
        QSizeF paper;
        QMarginsF unreachable;
        double footer_from_edge;  // at least
    };
    const Case cases[] = {
        {"a PDF file on letter", QSizeF(612, 792), QMarginsF(), 18},
        {"a PDF file on A4", QSizeF(595, 842), QMarginsF(), 18},
        {"a laser printer's quarter inch", QSizeF(612, 792), QMarginsF(18, 18, 18, 18), 18},
        {"a printer that needs half an inch", QSizeF(612, 792), QMarginsF(36, 36, 36, 36), 36},
    };
    for (const Case& c : cases) {
        const qt::PageArea a = qt::page_area(c.paper, c.unreachable);
        EXPECT_LE(a.footer.bottom(), c.paper.height() - c.footer_from_edge) << c.what;
        EXPECT_GE(a.footer.left(), std::max(c.unreachable.left(), 18.0)) << c.what;
        EXPECT_LE(a.footer.right(), c.paper.width() - std::max(c.unreachable.right(), 18.0))
            << c.what;
        EXPECT_GE(a.footer.height(), 7.0) << c.what;
        EXPECT_LT(a.cards.bottom(), a.footer.top()) << c.what << ": the cards above the footer";
        EXPECT_GE(a.cards.top(), std::max(c.unreachable.top(), 28.8)) << c.what;
        EXPECT_GE(a.cards.left(), std::max(c.unreachable.left(), 28.8)) << c.what;
        // Room for two case cards (380 points each) drawn at nine tenths of their size.
        EXPECT_GE(a.cards.height(), 2 * 380 * 0.9) << c.what;
    }
}

// The program's own record cards keep their number to a page (two case cards, three
// payment cards) with the footer below them, on letter and A4.
TEST(PrintedPages, TwoCaseCardsAndThreePaymentCardsAPageAboveTheFooter) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* card;
        const char* field;
        int per_page;
    };
    for (const Case& c : {Case{"CPR-Card", varnel::case_field::child_name, 2},
                          Case{"PMT-Card", varnel::payment_field::payee_name, 3}}) {
        Card card(load_card_file(std::string(VARNEL_CARDS_DIR) + "/" + c.card + ".json"));
        PrintJob job;
        for (int i = 1; i <= 2 * c.per_page; ++i) {
            card.set_text(c.field, "Zyxwv" + std::to_string(i));
            job.place(card, 50, i % c.per_page == 0 ? 1 : 2, "county.CPR");
        }
        for (const QPageSize::PageSizeId paper : {QPageSize::Letter, QPageSize::A4}) {
            const QString pdf = dir.filePath(QStringLiteral("records.pdf"));
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setPageSize(QPageSize(paper));
            ASSERT_EQ(qt::draw_print_job(printer, job, qt::NumberFormat{}), 2) << c.card;
            const PdfPages read = read_words(pdf);
            ASSERT_EQ(read.sizes.size(), 2u);
            for (int page = 1; page <= 2; ++page) {
                const QSizeF size = read.sizes[static_cast<std::size_t>(page - 1)];
                double line = -1;  // of the footer, the words on the line of "Printed"
                for (const Word& w : read.words)
                    if (w.page == page && w.text == QLatin1String("Printed"))
                        line = w.box.center().y();
                ASSERT_GE(line, 0.0) << c.card << ", page " << page;
                int names = 0;
                double footer_top = size.height(), cards_bottom = 0;
                for (const Word& w : read.words) {
                    if (w.page != page) continue;
                    const std::string where = std::string(c.card) + ": " + w.text.toStdString();
                    EXPECT_LE(w.box.bottom(), size.height() - 18 + 0.5) << where;
                    EXPECT_GE(w.box.left(), 18.0) << where;
                    EXPECT_LE(w.box.right(), size.width() - 18) << where;
                    if (w.text.startsWith(QLatin1String("Zyxwv"))) ++names;
                    if (std::abs(w.box.center().y() - line) < 2)
                        footer_top = std::min(footer_top, w.box.top());
                    else
                        cards_bottom = std::max(cards_bottom, w.box.bottom());
                }
                EXPECT_EQ(names, c.per_page) << c.card << ", page " << page;
                EXPECT_LT(cards_bottom, footer_top) << c.card << ", page " << page;
            }
        }
    }
}

// What is printed can be searched for in the PDF file as it was typed: "fi" is two
// letters, not a ligature; and a Vietnamese name is drawn in the font of its line, in the
// cards' font as in the label font (Arial's metrics), with no second font for its accents.
TEST(PrintedText, IsSearchableAsTypedAndEachLineInOneFont) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto def = parse_card(R"({"card": "Lines", "extent": [400, 100], "objects": [
        {"name": "City", "kind": "text", "size": 30, "rect": [10, 10, 200, 20]},
        {"name": "Name", "kind": "text", "size": 30, "rect": [10, 40, 200, 20]}]})",
                          "Lines.json");
    Card card(def);
    card.set_text("City", "Springfield, Fifth office");
    card.set_text("Name", "Nguyễn Thị Lan");
    for (const char* font : {"", "Arial,11,bold"}) {
        PrintJob job;
        job.font = font;
        job.place(card, 50, 1, "county.CPR");
        for (PrintedCard& c : job.pages.back().cards) c.font = font;
        const QString pdf = dir.filePath(QStringLiteral("text.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        ASSERT_EQ(qt::draw_print_job(printer, job, qt::NumberFormat{}), 1) << font;
        const QString text = page_text(pdf, 1);
        EXPECT_TRUE(text.contains(QStringLiteral("Springfield, Fifth office")))
            << font << "\n"
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Nguyễn Thị Lan"))) << font << "\n"
                                                                     << text.toStdString();
        EXPECT_FALSE(text.contains(QChar(0xFB01))) << font << ": no ligature";
        // pdffonts: two heading lines, then one line per font; the cards' font and the
        // footer's (DejaVu Sans), or the label font and the footer's.
        const QStringList fonts = run_tool(QStringLiteral("pdffonts"), {pdf})
                                      .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                      .mid(2);
        std::set<std::string> families;
        for (const QString& line : fonts) {
            const QString name = line.section(QLatin1Char(' '), 0, 0);
            families.insert(name.mid(name.indexOf(QLatin1Char('+')) + 1).toStdString());
        }
        const std::set<std::string> expected =
            *font ? std::set<std::string>{"LiberationSans-Bold", "DejaVuSans"}
                  : std::set<std::string>{"DejaVuSans"};
        EXPECT_EQ(families, expected) << font << "\n"
                                      << fonts.join(QLatin1Char('\n')).toStdString();
    }
}

// A masked field that holds only its fixed characters prints blank; one partly or wholly
// filled prints as it stands.
TEST_F(PrintTest, AnEmptyMaskedFieldPrintsBlank) {
    struct Case {
        const char* ssn;
        const char* date;
        std::vector<QString> shown;
    };
    const Case cases[] = {
        {"", "", {}},
        {varnel::blank::ssn, varnel::blank::date, {}},
        {"123-45-    ", "06-  -    ", {QStringLiteral("123-45-"), QStringLiteral("06-")}},
        {"123-45-6789",
         "06-15-1995",
         {QStringLiteral("123-45-6789"), QStringLiteral("06-15-1995")}},
    };
    for (const Case& c : cases) {
        card.set_text("SSN", c.ssn);
        card.set_text("Date", c.date);
        PrintJob one;
        one.place(card, 50, 1, "county.CPR");
        const QString pdf = dir.filePath(QStringLiteral("masked.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        ASSERT_EQ(qt::draw_print_job(printer, one, qt::NumberFormat{}), 1);
        // As laid out: plain pdftotext joins a word ending in "-" to the next line's.
        const QString text = run_tool(QStringLiteral("pdftotext"),
                                      {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        ASSERT_TRUE(text.contains(QStringLiteral("Date:"))) << text.toStdString();
        // Nothing else on the card prints a dash.
        EXPECT_EQ(text.count(QLatin1Char('-')), c.shown.empty() ? 0 : 4) << c.ssn << "\n"
                                                                         << text.toStdString();
        for (const QString& shown : c.shown)
            EXPECT_TRUE(text.contains(shown)) << shown.toStdString();
    }
}

// Every value that prints as text stays inside its box at a readable size: a line of text,
// a list line and a note are set smaller down to three quarters of the card's 9 points and
// then cut with an ellipsis; a note that fits when set smaller prints whole; a number is
// never cut.
TEST(PrintedValues, TooLongForTheirBoxesStayReadableAndNumbersWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto def = parse_card(R"({"card": "Narrow", "extent": [400, 200], "objects": [
        {"name": "Line", "kind": "text", "size": 40, "rect": [10, 10, 80, 20]},
        {"name": "Pick", "kind": "list", "rows": 2, "capacity": 2, "rect": [10, 40, 80, 30]},
        {"name": "Note", "kind": "text", "size": 400, "multiline": true, "rect": [10, 80, 120, 40]},
        {"name": "Short", "kind": "text", "size": 400, "multiline": true, "rect": [140, 80, 120, 40]},
        {"name": "Count", "kind": "long", "rect": [100, 10, 30, 20]},
        {"name": "Sum", "kind": "real", "format": "money", "rect": [140, 10, 40, 20]}]})",
                          "Narrow.json");
    Card c(def);
    c.set_text("Line", "Wolfgang Maximilian Wurmbrand Stuppach");
    c.set_list_item("Pick", 1, "Bartholomew Fitzgerald Ravenscroft");
    QString words;
    for (int i = 1; i <= 40; ++i) words += QStringLiteral("word%1 ").arg(i);
    c.set_text("Note", words.trimmed().toStdString());
    c.set_text("Short",
               "one two three four five six seven eight nine ten eleven twelve thirteen fourteen");
    c.set_number("Count", 123456789);
    c.set_number("Sum", 1234567.89);
    PrintJob job;
    job.place(c, 50, 1);
    const QString pdf = dir.filePath(QStringLiteral("narrow.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    ASSERT_EQ(qt::draw_print_job(printer, job, qt::NumberFormat{}), 1);
    const PdfPages read = read_words(pdf);
    const QString text =
        run_tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}).simplified();

    // The card stands in the 28.8-point margin, not scaled: an object's box on paper.
    const auto on_paper = [&](const char* name) {
        const auto& r = def->object(name).box;
        return QRectF(28.8 + r.x, 28.8 + r.y, r.w, r.h).adjusted(-0.5, -0.5, 0.5, 0.5);
    };
    // The smallest letters of the words inside a box, and whether one ends with an ellipsis.
    struct Seen {
        double smallest = 1e9;
        bool cut = false;
        int words = 0;
    };
    const auto seen_in = [&](const char* name) {
        Seen s;
        const QRectF box = on_paper(name);
        for (const Word& w : read.words) {
            if (!box.intersects(w.box)) continue;
            EXPECT_TRUE(box.contains(w.box))
                << name << ": " << w.text.toStdString() << " crosses its box";
            s.smallest = std::min(s.smallest, w.box.height());
            s.cut = s.cut || w.text.endsWith(QChar(0x2026));
            ++s.words;
        }
        return s;
    };
    // A 7-point word stands about 8 points tall; a 6-point one about 7.
    constexpr double readable = 7.8;
    struct Case {
        const char* name;
        bool cut;
    };
    for (const Case& k :
         {Case{"Line", true}, Case{"Pick", true}, Case{"Note", true}, Case{"Short", false}}) {
        const Seen s = seen_in(k.name);
        ASSERT_GT(s.words, 0) << k.name;
        EXPECT_GE(s.smallest, readable) << k.name;
        EXPECT_EQ(s.cut, k.cut) << k.name;
    }
    EXPECT_FALSE(text.contains(QStringLiteral("word40"))) << "the note's end is cut";
    EXPECT_TRUE(text.contains(QStringLiteral("eleven twelve thirteen fourteen")))
        << text.toStdString();
    for (const char* whole : {"123456789", "1,234,567.89"}) {
        EXPECT_TRUE(text.contains(QLatin1String(whole))) << whole << "\n" << text.toStdString();
    }
    EXPECT_EQ(seen_in("Count").words, 1);
    EXPECT_EQ(seen_in("Sum").words, 1);
}

// The footer goes on pages of record cards only: a sheet laid out for paper (a report page,
// a label sheet) and a report's view printed as shown carry their own page numbers, or are
// cut into labels.
TEST(PrintedPages, OnlyPagesThatDoNotNumberThemselvesCarryTheFooter) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* what;
        const char* card;
        bool footer;
    };
    const Case cases[] = {
        {"a record card", R"({"card": "Rec", "extent": [300, 100], "objects": [
            {"kind": "label", "text": "Pa&yee:", "rect": [10, 10, 80, 20]}]})",
         true},
        {"a sheet laid out for paper",
         R"({"card": "Sheet", "paper": true, "extent": [612, 792], "objects": [
            {"kind": "label", "text": "Payee:", "rect": [72, 72, 80, 20]}]})",
         false},
        {"a report's view, numbered",
         R"({"card": "View", "numbered": true, "extent": [300, 100], "objects": [
            {"kind": "label", "text": "&Page:", "rect": [200, 10, 40, 20]},
            {"name": "Pg", "kind": "long", "readonly": true, "rect": [240, 10, 40, 20]}]})",
         false},
    };
    for (const Case& c : cases) {
        Card card(parse_card(c.card, "Card.json"));
        PrintJob job;
        job.place(card, 50, 1, "county.CPR");
        const QString pdf = dir.filePath(QStringLiteral("which.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        ASSERT_EQ(qt::draw_print_job(printer, job, qt::NumberFormat{}), 1) << c.what;
        const QString text = page_text(pdf, 1);
        ASSERT_TRUE(text.contains(QStringLiteral("Payee:")) ||
                    text.contains(QStringLiteral("Page:")))
            << c.what;
        EXPECT_EQ(text.contains(QStringLiteral("Page 1 of 1")), c.footer) << c.what << "\n"
                                                                          << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("county.CPR")), c.footer) << c.what;
        EXPECT_LE(text.count(QStringLiteral("Page")), 1) << c.what << ": numbered once";
    }
}

// The paper a PDF file is printed on is the locale's (LC_PAPER), and US letter where the
// locale says nothing of paper.
class LocalePaper : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(locales.isValid());
        for (const char* name : {"LC_ALL", "LC_PAPER", "LANG", "LOCPATH"}) {
            const char* v = std::getenv(name);
            kept.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
            ::unsetenv(name);
        }
    }
    void TearDown() override {
        for (const auto& [name, value] : kept) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    // The named locale, from the system or compiled here from the locale sources (the
    // locales package); false when neither can give it.
    bool have_locale(const QString& input, const QString& name) {
        if (locale_t l = newlocale(LC_PAPER_MASK, name.toLocal8Bit().constData(),
                                   static_cast<locale_t>(nullptr))) {
            freelocale(l);
            return true;
        }
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), input, QStringLiteral("-f"), QStringLiteral("UTF-8"),
                         locales.filePath(name)});
        if (!localedef.waitForFinished(60000) || localedef.exitCode() != 0) return false;
        ::setenv("LOCPATH", locales.path().toLocal8Bit().constData(), 1);
        return true;
    }

    QTemporaryDir locales;
    std::vector<std::pair<std::string, std::optional<std::string>>> kept;
};

TEST_F(LocalePaper, APdfFileIsPrintedOnTheLocalesPaper) {
    struct Case {
        const char* source;  // of the locale, "" for one every machine has
        const char* locale;
        const char* pdfinfo_size;
    };
    const Case cases[] = {
        {"en_GB", "en_GB.UTF-8", "595 x 842 pts (A4)"},
        {"en_US", "en_US.UTF-8", "612 x 792 pts (letter)"},
        {"", "C", "612 x 792 pts (letter)"},
        {"", "POSIX", "612 x 792 pts (letter)"},
    };
    for (const Case& c : cases) {
        if (*c.source && !have_locale(QString::fromLatin1(c.source), QString::fromLatin1(c.locale)))
            GTEST_SKIP()
                << "the locale " << c.locale
                << " is not on this machine and cannot be made (localedef and the locales package)";
        ::setenv("LC_PAPER", c.locale, 1);
        qt::QtHost host;
        PrintDialogAnswer answer;
        host.set_observer(&answer);
        answer.pdf = locales.filePath(QStringLiteral("paper.pdf"));
        Card card{qthost_test::fixture_card("TestCard")};
        PrintJob job;
        job.place(card, 50, 1, "county.CPR");
        ASSERT_EQ(host.printbox(0), status::done) << c.locale;
        ASSERT_EQ(host.print(job), status::done) << c.locale;
        const QString info = run_tool(QStringLiteral("pdfinfo"), {answer.pdf});
        EXPECT_TRUE(info.contains(QLatin1String(c.pdfinfo_size))) << c.locale << "\n"
                                                                  << info.toStdString();
    }
    // LC_ALL stands over LC_PAPER, as it does for the C library.
    ::setenv("LC_PAPER", "en_GB.UTF-8", 1);
    ::setenv("LC_ALL", "C", 1);
    EXPECT_TRUE(qt::locale_paper().isEquivalentTo(QPageSize(QPageSize::Letter)));
    ::unsetenv("LC_ALL");
    EXPECT_TRUE(qt::locale_paper().isEquivalentTo(QPageSize(QPageSize::A4)));
}

// Report pages laid out for letter follow the locale's paper like everything else (A4
// under en_GB); a label sheet keeps the paper its labels are on.
TEST_F(LocalePaper, ReportPagesTakeTheLocalesPaperAndLabelSheetsTheirOwn) {
    if (!have_locale(QStringLiteral("en_GB"), QStringLiteral("en_GB.UTF-8")))
        GTEST_SKIP() << "en_GB.UTF-8 is not on this machine and cannot be made";
    struct Case {
        const char* card;
        const char* locale;
        const char* pdfinfo_size;
    };
    const Case cases[] = {
        {"R-ChildInfo-P", "en_GB.UTF-8", "595 x 842 pts (A4)"},
        {"R-PayeeInfo-P", "en_GB.UTF-8", "595 x 842 pts (A4)"},
        {"R-ChildInfo-P", "C", "612 x 792 pts (letter)"},
        {"R-MailingLables", "en_GB.UTF-8", "612 x 792 pts (letter)"},
        {"R-MailingLables", "C", "612 x 792 pts (letter)"},
    };
    for (const Case& c : cases) {
        ::setenv("LC_PAPER", c.locale, 1);
        qt::QtHost host;
        PrintDialogAnswer answer;
        host.set_observer(&answer);
        answer.pdf = locales.filePath(QStringLiteral("paper.pdf"));
        Card card(load_card_file(std::string(VARNEL_CARDS_DIR) + "/" + c.card + ".json"));
        PrintJob job;
        job.place(card, 64, 1, "county.CPR");
        ASSERT_EQ(host.printbox(0), status::done) << c.card;
        ASSERT_EQ(host.print(job), status::done) << c.card;
        const QString info = run_tool(QStringLiteral("pdfinfo"), {answer.pdf});
        EXPECT_TRUE(info.contains(QLatin1String(c.pdfinfo_size)))
            << c.card << " under " << c.locale << "\n"
            << info.toStdString();
    }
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
    const QString boxes =
        run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const auto m =
        QRegularExpression(
            QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>One</word>)re"))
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
    const QString boxes =
        run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QString text = run_tool(QStringLiteral("pdftotext"),
                                  {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("\u2026"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Wurmbrand"))) << "cut, not wrapped below";
    EXPECT_TRUE(text.contains(QStringLiteral("1,234,567.89"))) << text.toStdString();
    const auto word_top = [&](const QString& word) {
        const auto m =
            QRegularExpression(
                QStringLiteral(R"re(<word xMin="[\d.]+" yMin="([\d.]+)"[^>]*>%1</word>)re")
                    .arg(word))
                .match(boxes);
        return m.hasMatch() ? m.captured(1).toDouble() : -1.0;
    };
    EXPECT_NEAR(word_top(QStringLiteral("Amy")), 84, 3) << "the second line stays on line 2";
}

namespace {

// The pages of a PDF file as pdftoppm paints them at dpi, one PNG file's bytes a page.
std::vector<QByteArray> painted_pages(const QString& pdf, int dpi) {
    const QString prefix = pdf + QStringLiteral("-") + QString::number(dpi);
    run_tool(QStringLiteral("pdftoppm"),
             {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
              QStringLiteral("-png"), pdf, prefix});
    const QFileInfo at(prefix);
    std::vector<QByteArray> pages;
    for (const QString& name :
         at.dir().entryList({at.fileName() + QStringLiteral("-*.png")}, QDir::Files, QDir::Name)) {
        QFile f(at.dir().filePath(name));
        if (f.open(QIODevice::ReadOnly)) pages.push_back(f.readAll());
    }
    return pages;
}

QString pdf_on_letter(QPrinter& printer, const QString& path) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setOutputFileName(path);
    return path;
}

// A job of paper cards drawn card by card with the painter's own drawing of every text, on
// the device set up as draw_print_job sets it up for such pages.
void draw_each_text_by_itself(QPrinter& printer, const PrintJob& job) {
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    QPainter p(&printer);
    p.scale(printer.logicalDpiX() / 72.0, printer.logicalDpiY() / 72.0);
    job.each_page([&](const PrintedPage& page, int number) {
        if (number > 1) printer.newPage();
        for (const PrintedCard& c : page.cards) qt::draw_printed_card(p, c, qt::NumberFormat{});
        return true;
    });
}

}  // namespace

// The texts of a job are drawn from layouts kept for the job and gathered into runs of
// glyphs across the cards of a page; what is printed is what the painter prints for each
// text by itself: the same pixels at two resolutions and the same text, as laid out, in
// the order drawn and at the same places. Captions of every alignment, framed, wrapped over two
// lines or ending in spaces, values too wide for their box, amounts and repeated texts, on cards
// down a page and on a second page.
TEST(PaperCards, DrawnFromKeptTextsAsThePainterDrawsEachText) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto def = parse_card(R"({"card": "Line", "paper": true, "extent": [612, 40], "objects": [
        {"kind": "label", "text": "Paid on", "rect": [72, 2, 50, 11]},
        {"kind": "label", "text": "Payee &Name", "font": "bold", "align": "center", "rect": [130, 2, 90, 11]},
        {"kind": "label", "text": "Amount  ", "align": "right", "rect": [230, 2, 80, 11]},
        {"kind": "label", "text": "Arrears", "font": "bold", "align": "right", "frame": true, "rect": [320, 2, 70, 12]},
        {"kind": "label", "text": "Owed by the payee at the end of the month", "rect": [400, 2, 90, 24]},
        {"kind": "label", "text": "Statement", "font": "title", "align": "center", "rect": [500, 2, 100, 13]},
        {"name": "Count", "kind": "long", "font": "bold", "rect": [320, 16, 30, 11]},
        {"name": "Date", "kind": "text", "size": 10, "rect": [72, 16, 60, 11]},
        {"name": "Name", "kind": "text", "size": 30, "rect": [130, 16, 90, 11]},
        {"name": "Amount", "kind": "real", "format": "money", "rect": [230, 16, 80, 11]}]})",
                          "Line.json");
    Card line(def);
    PrintJob job;
    const std::vector<std::pair<const char*, double>> rows = {
        {"Renée Müller", 1234.5},
        {"Nguyễn Văn An", 0},
        {"Wolfgang Maximilian Wurmbrand-Stuppach", -987654.32},
        {"Renée Müller", 0},
        {"Ann Lee", 12.05},
        {"Bob Roe", 1234.5}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        line.set_text("Date", "06-1" + std::to_string(i) + "-2025");
        line.set_text("Name", rows[i].first);
        line.set_number("Amount", rows[i].second);
        line.set_number("Count", static_cast<double>(i * 1111));
        job.place(line, 0, i == 3 ? 1 : 2);  // four lines on the first page, two on the next
    }
    job.finish();

    QPrinter gathered(QPrinter::HighResolution), each(QPrinter::HighResolution);
    const QString a = pdf_on_letter(gathered, dir.filePath(QStringLiteral("gathered.pdf")));
    const QString b = pdf_on_letter(each, dir.filePath(QStringLiteral("each.pdf")));
    ASSERT_EQ(qt::draw_print_job(gathered, job, qt::NumberFormat{}), 2);
    draw_each_text_by_itself(each, job);
    for (const int dpi : {72, 300}) {
        const std::vector<QByteArray> got = painted_pages(a, dpi);
        const std::vector<QByteArray> want = painted_pages(b, dpi);
        ASSERT_EQ(got.size(), 2u) << dpi << " dpi";
        ASSERT_EQ(want.size(), 2u) << dpi << " dpi";
        for (std::size_t page = 0; page < got.size(); ++page)
            EXPECT_TRUE(got[page] == want[page]) << "page " << page + 1 << " at " << dpi << " dpi";
    }
    for (const QString& mode : {QStringLiteral("-layout"), QStringLiteral("-raw")}) {
        const QString got = run_tool(QStringLiteral("pdftotext"), {mode, a, QStringLiteral("-")});
        EXPECT_TRUE(got.contains(QStringLiteral("Müller"))) << mode.toStdString();
        EXPECT_EQ(
            got.toStdString(),
            run_tool(QStringLiteral("pdftotext"), {mode, b, QStringLiteral("-")}).toStdString())
            << mode.toStdString();
    }
    // Every word where the painter puts it, to far less than the 64th of a point the text
    // engine places glyphs in (the boxes' last digit is the reader's own rounding).
    const auto words_of = [](const QString& pdf) {
        std::vector<Word> words = read_words(pdf).words;
        std::sort(words.begin(), words.end(), [](const Word& x, const Word& y) {
            return std::tuple(x.page, x.box.top(), x.box.left(), x.text) <
                   std::tuple(y.page, y.box.top(), y.box.left(), y.text);
        });
        return words;
    };
    const std::vector<Word> got = words_of(a), want = words_of(b);
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].text, want[i].text);
        EXPECT_NEAR(got[i].box.left(), want[i].box.left(), 1e-4) << got[i].text.toStdString();
        EXPECT_NEAR(got[i].box.top(), want[i].box.top(), 1e-4) << got[i].text.toStdString();
        EXPECT_NEAR(got[i].box.right(), want[i].box.right(), 1e-4) << got[i].text.toStdString();
    }
}
