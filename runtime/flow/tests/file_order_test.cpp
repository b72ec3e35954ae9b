// A file put into the order of one field, and a sort that cannot be done.
#include <gmock/gmock.h>

#include <varnel/flow/file_order.h>
#include <varnel/status.h>

#include "flow_fixture.h"

namespace varnel::flow::testing {
namespace {

using ::testing::ElementsAre;

class FileOrderTest : public FlowTest {
  protected:
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (move_record(move_mode::first, file); read_record(file) == status::done;
             move_record(move_mode::next, file))
            out.push_back(record().text("Name"));
        return out;
    }
};

TEST_F(FileOrderTest, SortsByTheFieldOrTellsThatItCouldNot) {
    ASSERT_EQ(open_cardfile(open_mode::create, file, (folder / "dated").string(), record()), 1);
    const std::vector<std::vector<Value>> rows = {
        {Value::of_text("Cleo"), Value::of_text("03-01-2020")},
        {Value::of_text("Ann"), Value::of_text("01-01-2021")},
        {Value::of_text("Bob"), Value::of_text("02-01-2019")},
    };
    ASSERT_EQ(add_records(file, rows), 1);

    EXPECT_TRUE(sort_by_field(module, file, "Date"));
    EXPECT_THAT(names(), ElementsAre("Bob", "Cleo", "Ann"));
    EXPECT_TRUE(sort_by_field(module, file, "Name"));
    EXPECT_THAT(names(), ElementsAre("Ann", "Bob", "Cleo"));
    // A name that is no field of the card: not done, and the order stays.
    EXPECT_FALSE(sort_by_field(module, file, "No Such Field"));
    EXPECT_THAT(names(), ElementsAre("Ann", "Bob", "Cleo"));
}

}  // namespace
}  // namespace varnel::flow::testing
