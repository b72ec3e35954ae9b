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

namespace varnel::flow::testing {
namespace {

// The twenty labels of the letter sheet: 4 x 1 inch, two across and ten down, with the
// sheet's margins around them and the gap between the columns.
TEST(LabelSheetMeasures, TheLabelsTileTheLetterSheet) {
    const LabelSheetMeasures& m = label_sheet_measures;
    EXPECT_DOUBLE_EQ(2 * m.side_margin + 2 * m.label_width + m.column_gap, m.paper_width);
    EXPECT_DOUBLE_EQ(2 * m.top_margin + m.rows * m.label_height, m.paper_height);

    const struct {
        int slot;
        PaperRect at;
    } corners[] = {
        {1, {11.25, 36, 288, 72}},   {2, {312.75, 36, 288, 72}},   {3, {11.25, 108, 288, 72}},
        {19, {11.25, 684, 288, 72}}, {20, {312.75, 684, 288, 72}},
    };
    for (const auto& c : corners) {
        const PaperRect r = label_rect(c.slot);
        EXPECT_DOUBLE_EQ(r.x, c.at.x) << c.slot;
        EXPECT_DOUBLE_EQ(r.y, c.at.y) << c.slot;
        EXPECT_DOUBLE_EQ(r.width, c.at.width) << c.slot;
        EXPECT_DOUBLE_EQ(r.height, c.at.height) << c.slot;
    }
    // Rows touch: each label starts where the one above it ends; no label leaves the paper.
    for (int slot = 3; slot <= labels_per_sheet; ++slot) {
        EXPECT_DOUBLE_EQ(label_rect(slot).y, label_rect(slot - 2).y + m.label_height);
        EXPECT_LE(label_rect(slot).x + m.label_width, m.paper_width - m.side_margin);
    }
}

}  // namespace
}  // namespace varnel::flow::testing
