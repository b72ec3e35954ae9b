// A label sheet as the printer draws it: on letter paper whatever the printer was set to,
// in the label font, every line inside its label. Read back from the PDF with poppler's
// tools: pdfinfo for the paper, pdffonts for the font, pdftotext -bbox for where each
// word stands (in points from the paper's top-left corner).
#include <QApplication>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <varnel/card.h>
#include <varnel/flow/label_sheet.h>
#include <varnel/print_model.h>
#include <varnel/qt/card_printer.h>

#include <labels/label_steps.h>

namespace varnel::labels::testing {
namespace {

QString run_tool(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Word {
    QString text;
    double x_min, y_min, x_max, y_max;
};

std::vector<Word> words_of(const QString& pdf) {
    const QString boxes =
        run_tool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QRegularExpression word(QStringLiteral(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<Word> out;
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const auto m = it.next();
        out.push_back({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(),
                       m.captured(3).toDouble(), m.captured(4).toDouble()});
    }
    return out;
}

// Twenty labels whose names are the widest a name can be (30 capital Ws), on a printer
// set to A4.
TEST(LabelSheetPrint, EveryLineStaysInsideItsLabelOnLetterPaperInTheLabelFont) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Card sheet(load_card_file(std::string(VARNEL_CARDS_DIR) + "/R-MailingLables.json"));
    const std::string widest(30, 'W');
    for (int slot = 1; slot <= flow::labels_per_sheet; ++slot) {
        const std::string label = flow::label_object(slot);
        sheet.set_list_item(label, 1, widest);
        sheet.set_list_item(label, 2, "1 Main St");
        sheet.set_list_item(label, 3, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW MM");
    }
    PrintJob job;
    job.name = "VRNW 2.0";
    job.font = label_font;
    job.place(sheet, 64, 1);

    const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    ASSERT_EQ(qt::draw_print_job(printer, job, qt::NumberFormat{}), 1);

    EXPECT_TRUE(
        run_tool(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("612 x 792 pts")));
    EXPECT_TRUE(
        run_tool(QStringLiteral("pdffonts"), {pdf}).contains(QStringLiteral("LiberationSans-Bold")))
        << "the label font: Arial's metrics in bold (fonts-liberation)";

    const std::vector<Word> words = words_of(pdf);
    int in_labels[flow::labels_per_sheet] = {};
    for (const Word& w : words) {
        int inside = 0;
        for (int slot = 1; slot <= flow::labels_per_sheet; ++slot) {
            const flow::PaperRect r = flow::label_rect(slot);
            if (w.x_min >= r.x && w.x_max <= r.x + r.width && w.y_min >= r.y &&
                w.y_max <= r.y + r.height) {
                inside = slot;
                ++in_labels[slot - 1];
            }
        }
        EXPECT_NE(inside, 0) << w.text.toStdString() << " at " << w.x_min << "," << w.y_min << " - "
                             << w.x_max << "," << w.y_max;
        // A line of normal width keeps the 11-point font: a word is about 12 points high.
        if (w.text == QLatin1String("Main")) {
            EXPECT_GT(w.y_max - w.y_min, 11.0);
            EXPECT_LT(w.y_max - w.y_min, 14.0);
        }
    }
    // Each label shows its three lines: the name, three words, two words.
    for (int slot = 1; slot <= flow::labels_per_sheet; ++slot)
        EXPECT_EQ(in_labels[slot - 1], 6) << "label " << slot;
}

}  // namespace
}  // namespace varnel::labels::testing

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
