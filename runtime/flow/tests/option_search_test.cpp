// The table-driven search under the rule of the label search: the option card speaks of
// a missing option only after Continue, and a match is handed to the caller.
#include <gmock/gmock.h>

#include <varnel/flow/option_search.h>

#include "flow_fixture.h"

namespace varnel::flow::testing {
namespace {

using ::testing::ElementsAre;

constexpr SearchOption options[] = {
    {"FlowSearchName", "FSN-Name", "FSN-ContBtn", "FSN-CancelBtn", "Name", Compare::prefix, 3,
     {21, 79, 195, 173}, {14, 4}},
};
constexpr SearchTable table{"FlowSearch", "FS-Options", "FS-ContBtn", "FS-CancelBtn",
                            {10, 10, 210, 130}, {0, 0}, NoOptionRule::on_continue, options};
const SearchMessages messages{"  A search option was not selected.",
                              "                Record not found.",
                              {{-29, 18, 270, 91}, {46, 13}, window_style::icon_stop}};

class OptionSearchTest : public FlowTest {
  protected:
    void search() {
        run_option_search(module, table, messages, file, record(),
                          [&](const Card& r) { found.push_back(r.text("Name")); });
    }
    std::vector<std::string> found;
};

TEST_F(OptionSearchTest, EscWithoutAnOptionShowsTheCardAgainSilently) {
    open_records(3);
    host.press_esc();
    host.click("FS-ContBtn");
    host.click("MsgOkBtn");
    search();
    EXPECT_THAT(host.messages(), ElementsAre("  A search option was not selected."));
    EXPECT_TRUE(found.empty());
    EXPECT_TRUE(host.all_answers_used());
}

TEST_F(OptionSearchTest, ThePrefixMatchesCaseBlindAndTheMatchIsHandedOn) {
    open_records(12);
    host.answer_run([](Card& c) {
        c.set_choice("FS-Options", 1);
        return Event::button(c.name(), "FS-ContBtn");
    });
    host.answer_run([](Card& c) {
        c.set_text("FSN-Name", "r11");
        return Event::button(c.name(), "FSN-ContBtn");
    });
    search();
    EXPECT_THAT(found, ElementsAre("R11"));
    EXPECT_TRUE(host.messages().empty());
    const auto focus = host.entries("focus");
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].detail, "FSN-Name");
}

TEST_F(OptionSearchTest, NoMatchLeavesTheLastRecordAndSaysSo) {
    open_records(4);
    host.answer_run([](Card& c) {
        c.set_choice("FS-Options", 1);
        return Event::button(c.name(), "FS-ContBtn");
    });
    host.answer_run([](Card& c) {
        c.set_text("FSN-Name", "Zed");
        return Event::button(c.name(), "FSN-ContBtn");
    });
    host.click("MsgOkBtn");
    search();
    EXPECT_THAT(host.messages(), ElementsAre("                Record not found."));
    EXPECT_EQ(record().text("Name"), "R04");
    EXPECT_TRUE(file.at_end());
    EXPECT_TRUE(found.empty());
}

}  // namespace
}  // namespace varnel::flow::testing
