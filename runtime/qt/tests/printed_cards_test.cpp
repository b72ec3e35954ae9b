// The program's own printed cards, read back from the PDF file: the largest figures and
// names a report holds print at the size of their lines, not shrunk; headings over amounts
// end where the amounts end; a report's view printed as shown stands under a title over
// the middle of the page.
#include <varnel/qt/card_printer.h>

#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <variant>

#include <varnel/card.h>

#include "pdf_words.h"

using namespace varnel;
using qthost_test::PdfPages;
using qthost_test::read_words;
using qthost_test::Word;

namespace {

std::shared_ptr<const CardDef> shipped(const std::string& name) {
    return load_card_file(std::string(VARNEL_CARDS_DIR) + "/" + name + ".json");
}

// Prints each card of cards on a page of its own (or all on one page) into one PDF file
// and reads it back.
PdfPages printed(const QTemporaryDir& dir, const std::vector<Card>& cards, bool one_page = false) {
    PrintJob job;
    for (std::size_t i = 0; i < cards.size(); ++i)
        job.place(cards[i], 64, !one_page || i + 1 == cards.size() ? 1 : 2, "county.PMT");
    const QString pdf = dir.filePath(QStringLiteral("cards.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    if (qt::draw_print_job(printer, job, qt::NumberFormat{}) !=
        (one_page ? 1 : static_cast<int>(cards.size())))
        return {};
    return read_words(pdf);
}

// The words of a page inside a box of a paper card (paper cards print where they stand).
std::vector<Word> words_in(const PdfPages& read, int page, const Box& b) {
    const QRectF box(b.x - 0.5, b.y - 0.5, b.w + 1, b.h + 1);
    std::vector<Word> out;
    for (const Word& w : read.words)
        if (w.page == page && box.intersects(w.box)) out.push_back(w);
    return out;
}

using Shown = std::variant<double, std::string>;

void put(Card& card, const ObjectDef& o, const Shown& v) {
    if (o.kind == Kind::list) {
        if (const auto* d = std::get_if<double>(&v))
            card.set_list_number(o.name, 1, *d);
        else
            card.set_list_item(o.name, 1, std::get<std::string>(v));
    } else if (const auto* d = std::get_if<double>(&v)) {
        card.set_number(o.name, *d);
    } else {
        card.set_text(o.name, std::get<std::string>(v));
    }
}

}  // namespace

// The largest sensible figure of each amount field and the longest name or number of
// each column prints at the size of a short one in the same field, inside the field: a
// total of a county's file (nine figures), a payment, an order's amount, a name of 30
// capitals, a court's number of 20 characters.
TEST(PrintedCards, TheLargestFiguresAndNamesPrintAtTheSizeOfTheirLines) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const double total = 999999999.99;  // grand totals and subtotals
    const double amount = 9999999.99;   // one payment, one order's amount
    const double balance = 99999999.99;
    // The statement with interest has nine columns across the page: a line's amounts (an
    // instalment, a payment and its three parts, a month's interest) and a year's interest
    // as large as a payment, a year's dues and payments and the balance as a case's.
    const std::string arrears = "Arrears found owed 9,999,999.99";
    const std::string name = "MAXIMILIANA CHRISTODOULOPOULOS";
    const std::string number = "CV-2026-000123-45678";
    const std::string file = "SPRINGFIELD-COUNTY-2026.CPR";  // a file's name, 27 characters
    struct Case {
        const char* card;
        const char* object;
        Shown big;
        Shown small;
    };
    const Case cases[] = {
        {"R-CFGT-PmtRSTP", "R-PMTPST-ArrGT", total, 1.0},
        {"R-CFGT-PmtRSTP", "R-PMTPST-PmtGT", total, 1.0},
        {"R-CFGT-PmtRptPT", "R-PMTPT-ArrGT", total, 1.0},
        {"R-CFGT-PmtRptPT", "R-PMTPT-PmtGT", total, 1.0},
        {"R-ArrRpt-PST", "R-ARRPST-ArrST", total, 1.0},
        {"R-ArrRpt-PGT", "R-ARRPGT-ArrGT", total, 1.0},
        {"R-CFGT-PmtRptPD", "R-PMTPD-ArrAmt", amount, 1.0},
        {"R-CFGT-PmtRptPD", "R-PMTPD-PmtAmt", amount, 1.0},
        {"R-CFGT-PmtRptPD", "R-PMTPD-Pname", name, std::string("A")},
        {"R-ArrRpt-PD", "R-ArrPD-PmtAmt", amount, 1.0},
        {"R-ArrRpt-PD", "R-ArrPD-ArrAmt", amount, 1.0},
        {"R-ArrRpt-PD", "R-ArrPD-Pname", name, std::string("A")},
        {"ST-PrintHead", "SPH-Amount", amount, 1.0},
        {"ST-PrintHead", "SPH-Child", name, std::string("A")},
        {"ST-PrintHead", "SPH-Case", number, std::string("A")},
        {"ST-PrintLine", "SPL-Due", balance, 1.0},
        {"ST-PrintLine", "SPL-Paid", balance, 1.0},
        {"ST-PrintLine", "SPL-Balance", balance, 1.0},
        {"ST-PrintYear", "SPY-Due", balance, 1.0},
        {"ST-PrintYear", "SPY-Balance", balance, 1.0},
        {"ST-PrintTotals", "SPT-Due", balance, 1.0},
        {"ST-PrintTotals", "SPT-Balance", balance, 1.0},
        {"ST-PrintHead", "SPH-CaseFile", file, std::string("A")},
        {"ST-PrintHead", "SPH-PaymentFile", file, std::string("A")},
        {"ST-PrintHeadI", "SPH-Amount", amount, 1.0},
        {"ST-PrintHeadI", "SPH-Child", name, std::string("A")},
        {"ST-PrintHeadI", "SPH-CaseFile", file, std::string("A")},
        {"ST-PrintLineI", "SPL-Date", std::string("12-31-2002"), std::string("1")},
        {"ST-PrintLineI", "SPL-What", std::string("Instalment due"), std::string("A")},
        {"ST-PrintLineI", "SPL-What", std::string("Interest at 7% and 10%"), std::string("A")},
        {"ST-PrintLineI", "SPL-Due", amount, 1.0},
        {"ST-PrintLineI", "SPL-Interest", amount, 1.0},
        {"ST-PrintLineI", "SPL-Paid", amount, 1.0},
        {"ST-PrintLineI", "SPL-ToCurrent", amount, 1.0},
        {"ST-PrintLineI", "SPL-ToInterest", amount, 1.0},
        {"ST-PrintLineI", "SPL-ToEarlier", amount, 1.0},
        {"ST-PrintLineI", "SPL-Balance", balance, 1.0},
        {"ST-PrintNoteI", "SPL-What", arrears, std::string("A")},
        {"ST-PrintNoteI", "SPL-Balance", balance, 1.0},
        {"ST-PrintYearI", "SPY-What", std::string("Total 2002"), std::string("A")},
        {"ST-PrintYearI", "SPY-Due", balance, 1.0},
        {"ST-PrintYearI", "SPY-Interest", amount, 1.0},
        {"ST-PrintYearI", "SPY-Paid", balance, 1.0},
        {"ST-PrintYearI", "SPY-Balance", balance, 1.0},
        {"ST-PrintTotalsI", "SPT-Due", balance, 1.0},
        {"ST-PrintTotalsI", "SPT-Interest", balance, 1.0},
        {"ST-PrintTotalsI", "SPT-Paid", balance, 1.0},
        {"ST-PrintTotalsI", "SPT-Balance", balance, 1.0},
        {"R-ChildInfo-P", "R-CIP-CnameList", name, std::string("A")},
        {"R-ChildInfo-P", "R-CIP-Case#List", number, std::string("A")},
        {"R-ChildInfo-P", "R-CIP-SupportAmtList", amount, 1.0},
        {"R-PayeeInfo-P", "R-PIP-PnameList", name, std::string("A")},
        {"R-PayeeInfo-P", "R-PIP-PCase#List", number, std::string("A")},
        {"R-PayeeInfo-P", "R-PIP-PSupportAmtList", amount, 1.0},
        {"R-PayeeIns-P", "R-PINSP-PnameList", name, std::string("A")},
        {"R-PayeeIns-P", "R-PINSP-Case#List", number, std::string("A")},
        {"R-RecipInfo-P", "R-RIP-RnameList", name, std::string("A")},
        {"R-RecipInfo-P", "R-RIP-CnameList", name, std::string("A")},
        {"R-RecipInfo-P", "R-RIP-SupportAmtList", amount, 1.0},
    };
    for (const Case& c : cases) {
        const auto def = shipped(c.card);
        const ObjectDef& o = def->object(c.object);
        Card small(def), big(def);
        put(small, o, c.small);
        put(big, o, c.big);
        const PdfPages read = printed(dir, {small, big});
        ASSERT_EQ(read.sizes.size(), 2u) << c.card;
        Box line = o.box;
        if (o.kind == Kind::list) line.h = o.box.h / std::max(o.rows, 1);  // its first line
        const std::vector<Word> reference = words_in(read, 1, line);
        const std::vector<Word> words = words_in(read, 2, line);
        EXPECT_EQ(reference.size(), 1u) << c.card << " / " << c.object << ": one value alone";
        EXPECT_FALSE(words.empty()) << c.card << " / " << c.object;
        if (reference.size() != 1) continue;
        QString shown;
        for (const Word& w : words) {
            shown += (shown.isEmpty() ? QString() : QStringLiteral(" ")) + w.text;
            EXPECT_GE(w.box.height(), reference[0].box.height() - 0.2)
                << c.card << " / " << c.object << ": \"" << w.text.toStdString()
                << "\" drawn smaller than its line";
            EXPECT_LE(w.box.right(), o.box.x + o.box.w + 0.5)
                << c.card << " / " << c.object << ": \"" << w.text.toStdString()
                << "\" beyond its field";
        }
        EXPECT_FALSE(shown.contains(QChar(0x2026))) << c.card << " / " << c.object << ": cut";
    }
}

// A heading over a column of amounts ends where its amounts end, on the report's printed
// sheets and on a view printed as shown (Print Current List); such a view is printed in the
// middle of the page across, its title over the page's middle.
TEST(PrintedCards, AmountHeadingsEndWithTheirAmountsAndAViewsTitleIsOverThePagesMiddle) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* card;
        const char* heading;      // its last word
        const char* list;         // or the amount of a report's line
        const char* title;        // its first word, on a view; "" for a sheet
        const char* header = "";  // the header card over a report's line
    };
    const Case cases[] = {
        {"R-CFGT-PmtRpt-V", "Arrears", "R-PMTV-ArrLst", "Child"},
        {"R-CFGT-PmtRpt-V", "Payments", "R-PMTV-PmtLst", "Child"},
        {"R-DRGT-PmtRpt-V", "Arrears", "R-PMTDRV-ArrLst", "Child"},
        {"R-DRGT-PmtRpt-V", "Payments", "R-PMTDRV-PmtLst", "Child"},
        {"R-CF-ArrRpt-V", "Pmt.", "R-CF-ARRVPmtLst", "Child"},
        {"R-CF-ArrRpt-V", "Arrears", "R-CF-ARRVArrLst", "Child"},
        {"R-DR-ArrRpt-V", "Arrears", "R-DR-ARRVArrLst", "Child"},
        {"R-ChildInfo-V", "Amt.", "R-CI-SupportAmtList", "Child"},
        {"R-PayeeInfo-V", "Amt.", "R-PI-PSupportAmtList", "Payee"},
        {"R-RecipInfo-V", "Amt.", "R-RI-SupportAmtList", "Recipient"},
        {"R-ChildInfo-P", "Amt.", "R-CIP-SupportAmtList", ""},
        {"R-PayeeInfo-P", "Amt.", "R-PIP-PSupportAmtList", ""},
        {"R-RecipInfo-P", "Amt.", "R-RIP-SupportAmtList", ""},
        {"R-CFGT-PmtRptPD", "Arrears", "R-PMTPD-ArrAmt", "", "R-CFGT-PmtRptPH"},
        {"R-CFGT-PmtRptPD", "Payments", "R-PMTPD-PmtAmt", "", "R-CFGT-PmtRptPH"},
        {"R-CFGT-PmtRptPD", "Payments", "R-PMTPD-PmtAmt", "", "R-DRGT-PmtRptH"},
        {"R-ArrRpt-PD", "Amt.", "R-ArrPD-PmtAmt", "", "R-ArrRpt-PHCF"},
        {"R-ArrRpt-PD", "Arrears", "R-ArrPD-ArrAmt", "", "R-ArrRpt-PHCF"},
        {"R-ArrRpt-PD", "Arrears", "R-ArrPD-ArrAmt", "", "R-ArrRpt-PHDR"},
        {"ST-PrintLine", "Due", "SPL-Due", "", "ST-PrintHead"},
        {"ST-PrintLine", "Paid", "SPL-Paid", "", "ST-PrintHead"},
        {"ST-PrintLine", "Balance", "SPL-Balance", "", "ST-PrintHead"},
        {"ST-PrintLineI", "Due", "SPL-Due", "", "ST-PrintHeadI"},
        {"ST-PrintLineI", "Interest", "SPL-Interest", "", "ST-PrintHeadI"},
        {"ST-PrintLineI", "Paid", "SPL-Paid", "", "ST-PrintHeadI"},
        {"ST-PrintLineI", "current", "SPL-ToCurrent", "", "ST-PrintHeadI"},
        {"ST-PrintLineI", "interest", "SPL-ToInterest", "", "ST-PrintHeadI"},
        {"ST-PrintLineI", "earlier", "SPL-ToEarlier", "", "ST-PrintHeadI"},
        {"ST-PrintLineI", "Balance", "SPL-Balance", "", "ST-PrintHeadI"},
    };
    for (const Case& c : cases) {
        Card card(shipped(c.card));
        std::vector<Card> page;
        if (*c.header) {
            page.emplace_back(shipped(c.header));
            card.set_number(c.list, 1234567.89);
        } else {
            for (int i = 1; i <= 3; ++i) card.set_list_number(c.list, i, 1234567.89 / i);
        }
        page.push_back(card);
        const PdfPages read = printed(dir, page, true);
        ASSERT_EQ(read.sizes.size(), 1u) << c.card;
        double heading_right = -1, amounts_right = -1, amounts_top = 1e9;
        for (const Word& w : read.words)
            if (w.text.contains(QLatin1String(".")) && w.text.contains(QLatin1String(",")) &&
                w.text.at(0).isDigit()) {
                amounts_right = std::max(amounts_right, w.box.right());
                amounts_top = std::min(amounts_top, w.box.top());
            }
        // The heading: the word of that text above the amounts that ends nearest to them
        // ("Paid" heads a column and begins "Paid to current" beside it).
        for (const Word& w : read.words)
            if (w.text == QLatin1String(c.heading) && w.box.bottom() <= amounts_top + 1 &&
                std::abs(w.box.right() - amounts_right) < 60 &&
                (heading_right < 0 ||
                 std::abs(w.box.right() - amounts_right) < std::abs(heading_right - amounts_right)))
                heading_right = w.box.right();
        EXPECT_GT(amounts_right, 0) << c.card;
        EXPECT_GT(heading_right, 0) << c.card << ": no heading " << c.heading;
        EXPECT_NEAR(heading_right, amounts_right, 1.5) << c.card << " / " << c.heading;
        if (!*c.title) continue;
        // The title: the line of words that starts with its first word, highest on the page.
        const Word* first = nullptr;
        for (const Word& w : read.words)
            if (w.text == QLatin1String(c.title) && (!first || w.box.top() < first->box.top()))
                first = &w;
        ASSERT_TRUE(first) << c.card;
        QRectF title;
        for (const Word& w : read.words)
            if (std::abs(w.box.center().y() - first->box.center().y()) < 1)
                title = title.united(w.box);
        ASSERT_FALSE(title.isEmpty()) << c.card;
        EXPECT_NEAR(title.center().x(), read.sizes[0].width() / 2, 3) << c.card << ": the title";
    }
}
