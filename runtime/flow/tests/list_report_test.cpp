// The printed list report: sixty-four lines to a page, each page the card printed whole
// with its page number and date, the progress after every record.
#include <gmock/gmock.h>

#include <varnel/clock.h>
#include <varnel/flow/list_report.h>
#include <varnel/flow/print_job.h>

#include "flow_fixture.h"

namespace varnel::flow::testing {
namespace {

using ::testing::ElementsAreArray;

class ListReportTest : public FlowTest {
  protected:
    ListReportTest() {
        set_clock([] { return Date{2026, 12, 24, 4}; });
    }
    ~ListReportTest() override { set_clock({}); }

    Card& page_card() { return card("FlowListPage"); }

    PrintJob print_all() {
        start_print_job(module);
        pages = print_list_pages(
            module, file, {page_card(), "LP-Date", "LP-Pg#", {"LP-Names", "LP-Dates"}},
            {card("PrintProgress"), {200, 150, 440, 216}, {14, 4}}, [&](int line) {
                page_card().set_list_item("LP-Names", line, record().text("Name"));
                page_card().set_list_item("LP-Dates", line, record().text("Date"));
            });
        end_print_job(module);
        EXPECT_EQ(host.jobs().size(), 1u);
        return host.jobs().empty() ? PrintJob{} : host.jobs().back();
    }

    // The lines of one list as printed on each page.
    static std::vector<std::vector<std::string>> printed_lists(const PrintJob& job, const Card& c,
                                                               const char* list) {
        std::vector<std::vector<std::string>> out;
        for (const PrintedPage& page : job.pages)
            for (const PrintedCard& p : page.cards)
                out.push_back(p.values[static_cast<std::size_t>(c.index_of(list))].texts);
        return out;
    }

    std::vector<std::string> names(int from, int to) const {
        std::vector<std::string> out;
        for (int n = from; n <= to; ++n) out.push_back(name_of(n));
        return out;
    }

    int pages = 0;
};

struct PagesCase {
    int records;
    std::vector<std::pair<int, int>> lines;  // first and last record on each page
};

class ListPages : public ListReportTest, public ::testing::WithParamInterface<PagesCase> {};

TEST_P(ListPages, SixtyFourLinesToAPageAndNoEmptyPageAfterAFullOne) {
    open_records(GetParam().records);
    const PrintJob job = print_all();
    std::vector<std::vector<std::string>> expected;
    for (const auto& [from, to] : GetParam().lines) expected.push_back(names(from, to));
    EXPECT_EQ(printed_lists(job, page_card(), "LP-Names"), expected);
    EXPECT_EQ(pages, static_cast<int>(expected.size()));
    for (std::size_t p = 0; p < job.pages.size(); ++p) {
        ASSERT_EQ(job.pages[p].cards.size(), 1u) << "the card is the page";
        const PrintedCard& c = job.pages[p].cards[0];
        EXPECT_EQ(c.option, whole_page_option);
        EXPECT_EQ(c.mode, page_mode::ends_page);
        EXPECT_EQ(c.values[static_cast<std::size_t>(page_card().index_of("LP-Pg#"))].number,
                  static_cast<double>(p + 1));
        EXPECT_EQ(c.values[static_cast<std::size_t>(page_card().index_of("LP-Date"))].text,
                  "12/24/2026");
    }
}

INSTANTIATE_TEST_SUITE_P(RecordCounts, ListPages,
                         ::testing::Values(PagesCase{3, {{1, 3}}}, PagesCase{64, {{1, 64}}},
                                           PagesCase{65, {{1, 64}, {65, 65}}},
                                           PagesCase{128, {{1, 64}, {65, 128}}}),
                         [](const auto& c) {
                             return std::to_string(c.param.records) + "_records";
                         });

TEST_F(ListReportTest, ProgressAfterEveryRecordReachesAHundredAndTheWindowCloses) {
    open_records(65);
    page_card().set_number("LP-Pg#", 9);  // left over from an earlier run
    print_all();
    const auto drawn = host.entries("draw");
    ASSERT_EQ(drawn.size(), 65u);
    EXPECT_EQ(drawn[0].detail, "1");
    EXPECT_EQ(drawn[63].detail, "98");
    EXPECT_EQ(drawn[64].detail, "100");
    EXPECT_EQ(host.entries("open")[0].rect, (Rect{200, 150, 440, 216}));
    EXPECT_EQ(count_of("close"), 1);
    EXPECT_TRUE(file.at_end()) << "the run walks the whole file";
}

TEST_F(ListReportTest, AnEmptyFileGivesOnePageOfHeadingsOnly) {
    open_records(0);
    page_card().set_list_item("LP-Names", 1, "left over");
    const PrintJob job = print_all();
    ASSERT_EQ(job.pages.size(), 1u);
    const PrintedCard& c = job.pages[0].cards[0];
    EXPECT_TRUE(c.values[static_cast<std::size_t>(page_card().index_of("LP-Names"))].texts.empty());
    EXPECT_EQ(c.values[static_cast<std::size_t>(page_card().index_of("LP-Pg#"))].number, 1);
    const auto drawn = host.entries("draw");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].detail, "0");
}

TEST_F(ListReportTest, PrintingTheCardAsAPageWaitsForThePrinterDialog) {
    open_records(2);
    page_card().set_list_item("LP-Names", 1, "shown");
    host.answer_printer(false);
    print_card_as_page(module, file, page_card());
    EXPECT_TRUE(host.jobs().empty()) << "cancelled: nothing printed";
    host.answer_printer(true);
    print_card_as_page(module, file, page_card());
    ASSERT_EQ(host.jobs().size(), 1u);
    ASSERT_EQ(host.jobs()[0].pages.size(), 1u);
    EXPECT_EQ(host.jobs()[0].pages[0].cards[0].option, whole_page_option);
    EXPECT_EQ(host.jobs()[0].pages[0].cards[0].mode, page_mode::ends_page);
    EXPECT_EQ(host.jobs()[0].name, version_banner);
}

}  // namespace
}  // namespace varnel::flow::testing
