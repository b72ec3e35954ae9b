// A report's own order through its handle, and the file left sorted only when it is not.
#include <gmock/gmock.h>

#include <varnel/bbx.h>
#include <varnel/flow/file_order.h>
#include <varnel/status.h>

#include "flow_fixture.h"

namespace varnel::flow::testing {
namespace {

using ::testing::ElementsAre;

int sorts = 0;
int counting_sort(Cardfile& file, const TextList& keys, int option, WindowId window) {
    ++sorts;
    return ::Sort_a_Cardfile(file, keys, option, window);
}

class FileOrderTest : public FlowTest {
  protected:
    FileOrderTest() {
        sorts = 0;
        module.bbx.Sort_a_Cardfile = &counting_sort;
    }
    std::vector<std::string> names(Cardfile& f) {
        std::vector<std::string> out;
        for (move_record(move_mode::first, f); read_record(f) == status::done;
             move_record(move_mode::next, f))
            out.push_back(f.card()->text("Name"));
        return out;
    }
    void open_dated() {
        ASSERT_EQ(open_cardfile(open_mode::create, file, (folder / "dated").string(), record()), 1);
        const std::vector<std::vector<Value>> rows = {
            {Value::of_text("Cleo"), Value::of_text("03-01-2020")},
            {Value::of_text("Ann"), Value::of_text("01-01-2021")},
            {Value::of_text("Bob"), Value::of_text("02-01-2019")},
        };
        ASSERT_EQ(add_records(file, rows), 1);
    }
};

TEST_F(FileOrderTest, AReportReadsInItsOrderWhileTheFileKeepsItsOwn) {
    open_dated();
    Card other_record(record().shared_def());
    Cardfile other;
    ASSERT_EQ(open_cardfile(open_mode::existing, other, (folder / "dated").string(), other_record),
              1);
    EXPECT_TRUE(read_in_report_order(file, "Date"));
    EXPECT_THAT(names(file), ElementsAre("Bob", "Cleo", "Ann"));
    EXPECT_THAT(names(other), ElementsAre("Cleo", "Ann", "Bob"));
    EXPECT_FALSE(read_in_report_order(file, "No Such Field"));
    EXPECT_THAT(names(file), ElementsAre("Bob", "Cleo", "Ann")) << "the order stays";
    EXPECT_EQ(sorts, 0);
}

TEST_F(FileOrderTest, TheFileIsSortedOnlyWhenItsLastSortDidNotLeaveItSo) {
    open_dated();
    EXPECT_TRUE(leave_sorted_by(module, file, "Name"));
    EXPECT_EQ(sorts, 1);
    EXPECT_THAT(names(file), ElementsAre("Ann", "Bob", "Cleo"));
    EXPECT_TRUE(leave_sorted_by(module, file, "Name"));
    EXPECT_EQ(sorts, 1) << "already in that order: not sorted again";
    EXPECT_FALSE(leave_sorted_by(module, file, "No Such Field"));
    EXPECT_THAT(names(file), ElementsAre("Ann", "Bob", "Cleo"));
}

}  // namespace
}  // namespace varnel::flow::testing
