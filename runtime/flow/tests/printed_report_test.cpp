// The printed report's page model: a header counted as 3 lines, at most 57 details a
// page, the progress drawn after each record, and an empty file read nowhere.
#include <gmock/gmock.h>

#include <varnel/clock.h>
#include <varnel/flow/print_job.h>
#include <varnel/flow/printed_report.h>

#include "flow_fixture.h"

namespace varnel::flow::testing {
namespace {

using ::testing::ElementsAreArray;

class PrintedReportTest : public FlowTest {
  protected:
    PrintedReportTest() {
        set_clock([] { return Date{2026, 12, 24, 4}; });
    }
    ~PrintedReportTest() override { set_clock({}); }

    // Prints every record as a detail line, then a closing card, in one job.
    PrintJob print_all() {
        PrintedReport report(module, file, {card("FlowHeader"), "H-Date", "H-Pg#"},
                             {card("PrintProgress"), {126, 162, 355, 222}, {14, 9}});
        start_print_job(module);
        report.print(
            [&] {
                ++records_seen;
                card("FlowDetail").set_text("D-Name", record().text("Name"));
                report.detail(card("FlowDetail"));
            },
            [&] { report.line(card("FlowDetail"), page_mode::ends_page); });
        end_print_job(module);
        EXPECT_EQ(host.jobs().size(), 1u);
        return host.jobs().empty() ? PrintJob{} : host.jobs().back();
    }

    // Cards on each page, by card name.
    static std::vector<std::vector<std::string>> layout(const PrintJob& job) {
        std::vector<std::vector<std::string>> pages;
        for (const PrintedPage& page : job.pages) {
            pages.emplace_back();
            for (const PrintedCard& c : page.cards) pages.back().push_back(c.def->name);
        }
        return pages;
    }

    int records_seen = 0;
};

std::vector<std::string> page_of(int details, bool closing) {
    std::vector<std::string> cards = {"FlowHeader"};
    cards.insert(cards.end(), static_cast<std::size_t>(details), "FlowDetail");
    if (closing) cards.push_back("FlowDetail");
    return cards;
}

struct PageCase {
    int records;
    std::vector<std::vector<std::string>> pages;
};

class PageBreaks : public PrintedReportTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(PageBreaks, FiftySevenDetailsToAPageUnderTheHeader) {
    open_records(GetParam().records);
    const PrintJob job = print_all();
    EXPECT_EQ(layout(job), GetParam().pages);
    EXPECT_EQ(records_seen, GetParam().records);
}

INSTANTIATE_TEST_SUITE_P(DetailCounts, PageBreaks,
                         ::testing::Values(PageCase{56, {page_of(56, true)}},
                                           PageCase{57, {page_of(57, false), page_of(0, true)}},
                                           PageCase{58, {page_of(57, false), page_of(1, true)}},
                                           PageCase{60, {page_of(57, false), page_of(3, true)}}),
                         [](const auto& page_case) {
                             return std::to_string(page_case.param.records) + "_details";
                         });

TEST_F(PrintedReportTest, HeadersAreNumberedAndDatedAndTheProgressReachesAHundred) {
    open_records(3);
    card("FlowHeader").set_number("H-Pg#", 7);  // left over from an earlier report
    const PrintJob job = print_all();
    ASSERT_EQ(job.pages.size(), 1u);
    const PrintedCard& header = job.pages[0].cards[0];
    EXPECT_EQ(header.option, print_option::heading);
    EXPECT_EQ(header.mode, page_mode::keeps_room);
    EXPECT_EQ(header.values[0].text, "12/24/2026");
    EXPECT_EQ(header.values[1].number, 1);
    EXPECT_EQ(job.pages[0].cards[1].option, print_option::detail);
    EXPECT_EQ(job.name, version_banner);

    std::vector<std::string> drawn;
    for (const auto& d : host.entries("draw")) drawn.push_back(d.detail);
    EXPECT_THAT(drawn, ElementsAreArray({"33", "66", "100"}));
    // The progress window opens before the first header and closes after the closing card.
    EXPECT_EQ(host.entries("open")[0].rect, (Rect{126, 162, 355, 222}));
    EXPECT_EQ(count_of("close"), 1);
}

// A closing line keeps the page while the line counter is below 60; on a full page it
// ends the page and the lines after it go under a new header.
TEST_F(PrintedReportTest, AClosingLineBreaksThePageOnlyWhenItIsFull) {
    for (const int extra_lines : {0, 1}) {
        host.clear_log();
        close_cardfile(file);
        open_records(56);
        PrintedReport report(module, file, {card("FlowHeader"), "H-Date", "H-Pg#"},
                             {card("PrintProgress"), {126, 162, 355, 222}, {14, 9}});
        start_print_job(module);
        report.print(
            [&] {
                report.detail(card("FlowDetail"));
                if (report.printed() == 56) report.add_lines(extra_lines);  // 59, or 60
            },
            [&] {
                report.line_or_break(card("FlowDetail"));
                report.line(card("FlowDetail"), page_mode::ends_page);
            });
        end_print_job(module);
        const PrintJob& job = host.jobs().back();
        if (extra_lines == 0) {
            EXPECT_EQ(layout(job), (std::vector<std::vector<std::string>>{page_of(58, false)}));
        } else {
            EXPECT_EQ(layout(job), (std::vector<std::vector<std::string>>{page_of(57, false),
                                                                          page_of(1, false)}));
            EXPECT_EQ(job.pages[1].cards[0].values[1].number, 2) << "the new header is page 2";
        }
    }
}

TEST_F(PrintedReportTest, AnEmptyFileGivesTheHeaderAndTheClosingCardsAndReadsNothing) {
    open_records(0);
    const PrintJob job = print_all();
    EXPECT_EQ(records_seen, 0);
    EXPECT_EQ(layout(job), (std::vector<std::vector<std::string>>{page_of(0, true)}));
    EXPECT_EQ(count_of("draw"), 0);
}

}  // namespace
}  // namespace varnel::flow::testing
