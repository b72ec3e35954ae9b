// The label sheet: twenty three-line labels a page, emptied between pages.
#include <gmock/gmock.h>

#include <varnel/flow/label_sheet.h>
#include <varnel/flow/print_job.h>

#include "flow_fixture.h"

namespace varnel::flow::testing {
namespace {

using ::testing::ElementsAre;

TEST(LabelObjects, AreNumberedWithTwoDigits) {
    EXPECT_EQ(label_object(1), "R-ML01");
    EXPECT_EQ(label_object(20), "R-ML20");
}

class LabelSheetTest : public FlowTest {};

TEST_F(LabelSheetTest, FortyFiveLabelsGiveSheetsOfTwentyTwentyAndFive) {
    open_records(45);
    LabelSheet sheet(module, card("R-MailingLables"), file);
    start_print_job(module, false);
    sheet.clear();
    for (int n = 1; n <= 45; ++n) {
        sheet.add(name_of(n), n == 2 ? "" : "1 Main St", "Springfield, IL 62701");
        if (sheet.full()) {
            sheet.print();
            sheet.clear();
        }
    }
    if (sheet.used() > 0) sheet.print();
    end_print_job(module);

    ASSERT_EQ(host.jobs().size(), 1u);
    const PrintJob& job = host.jobs()[0];
    ASSERT_EQ(job.pages.size(), 3u);
    const Card& page = card("R-MailingLables");
    const int first = page.index_of("R-ML01");
    const int twentieth = page.index_of("R-ML20");
    // Page 1: the second label keeps an empty address line, lines are not moved up.
    EXPECT_THAT(job.pages[0].cards[0].values[static_cast<std::size_t>(first + 1)].texts,
                ElementsAre("R02", "", "Springfield, IL 62701"));
    EXPECT_THAT(job.pages[1].cards[0].values[static_cast<std::size_t>(twentieth)].texts,
                ElementsAre("R40", "1 Main St", "Springfield, IL 62701"));
    // The last sheet holds five labels; the sixth to the twentieth are empty.
    EXPECT_THAT(job.pages[2].cards[0].values[static_cast<std::size_t>(first + 4)].texts,
                ElementsAre("R45", "1 Main St", "Springfield, IL 62701"));
    EXPECT_TRUE(job.pages[2].cards[0].values[static_cast<std::size_t>(first + 5)].texts.empty());
    for (const PrintedPage& p : job.pages) {
        EXPECT_EQ(p.cards[0].option, label_print_option);
        EXPECT_EQ(p.cards[0].mode, 1);
    }
}

}  // namespace
}  // namespace varnel::flow::testing
