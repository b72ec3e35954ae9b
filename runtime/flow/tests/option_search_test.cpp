// The table-driven search under the rule of the label search: the option card speaks of
// a missing option only after Continue, and a match is handed to the caller.
#include <gmock/gmock.h>

#include <varnel/windows.h>

#include <varnel/flow/option_search.h>

#include "flow_fixture.h"

namespace varnel::flow::testing {
namespace {

using ::testing::ElementsAre;

constexpr SearchOption options[] = {
    {"FlowSearchName",
     "FSN-Name",
     "FSN-ContBtn",
     "FSN-CancelBtn",
     "Name",
     Compare::prefix,
     3,
     {21, 79, 195, 173},
     {14, 4}},
};
constexpr SearchTable table{"FlowSearch",
                            "FS-Options",
                            "FS-ContBtn",
                            "FS-CancelBtn",
                            {10, 10, 210, 130},
                            {0, 0},
                            NoOptionRule::on_continue,
                            options};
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

// The reference: the scan as the searches describe it. From the first record on, every
// record read at most once into the card, its field (its first characters copied into an
// emptied compare buffer, for a prefix) compared with the entry, until one matches or the
// count of records taken at the start is reached; the scan never wraps around.
bool scan_record_by_record(Module& module, const SearchOption& option, const Card& option_card,
                           Cardfile& file, Card& record) {
    const auto field = [&] {
        if (option.compare == Compare::number) return Value::of_number(record.number(option.field));
        if (option.compare == Compare::whole_text) return Value::of_text(record.text(option.field));
        std::string buffer;
        module.bbx.copy_text_from_text(record.text(option.field), 1, 80, buffer, 1,
                                       option.prefix_length, current_window());
        return Value::of_text(buffer);
    };
    const Value entry = option.compare == Compare::number
                            ? Value::of_number(option_card.number(option.entry))
                            : Value::of_text(option_card.text(option.entry));
    const long records = count_records(file);
    long counter = 0;
    bool match = false;
    move_record(move_mode::first, file);
    do {
        read_record(file);
        ++counter;
        match = values_equal(entry, field());
        if (!match) move_record(move_mode::next, file);
    } while (!match && counter < records);
    return match;
}

// The store's search leaves the file and the card as reading one record after another
// does: on the first match, or on the last record with the file at its end; from wherever
// the file stood before, for whole texts, prefixes shorter and longer than the entry, and
// a file without records.
TEST_F(OptionSearchTest, TheStoresSearchEndsAsTheRecordByRecordScan) {
    const std::vector<std::string> names = {"Smithers", "SMITH", "smi", "Smith ",     "Zoë Baker",
                                            "Jones",    "",      "Smi", "smithfield", "ZOË B"};
    ASSERT_EQ(open_cardfile(open_mode::create, file, (folder / "names").string(), record()), 1);
    std::vector<std::vector<Value>> rows;
    for (int round = 0; round < 40; ++round)
        for (const std::string& n : names) rows.push_back({Value::of_text(n), Value::of_text("")});
    rows.push_back({Value::of_text("Last One"), Value::of_text("")});
    ASSERT_EQ(add_records(file, rows), 1);
    ASSERT_EQ(sort_cardfile(file, {"Name"}), 1);

    struct Case {
        Compare compare;
        int length;
        std::string entry;
    };
    const std::vector<Case> cases = {
        {Compare::whole_text, 0, "smith"},  {Compare::whole_text, 0, "Smith "},
        {Compare::whole_text, 0, "nobody"}, {Compare::prefix, 5, "SMITH"},
        {Compare::prefix, 5, "smi"},        {Compare::prefix, 3, "smi"},
        {Compare::prefix, 5, "zoë b"},      {Compare::prefix, 5, ""},
        {Compare::prefix, 5, "Qqqqq"},      {Compare::whole_text, 0, "Last One"}};
    Card& entry = card("FlowSearchName");
    for (const Case& c : cases) {
        const SearchOption option{"FlowSearchName", "FSN-Name", "FSN-ContBtn",
                                  "FSN-CancelBtn",  "Name",     c.compare,
                                  c.length,         {},         {}};
        entry.set_text("FSN-Name", c.entry);
        for (const int start : {0, 7}) {
            SCOPED_TRACE(c.entry + " from " + std::to_string(start));
            const auto run = [&](bool fast) {
                move_record(move_mode::first, file);
                for (int i = 0; i < start; ++i) move_record(move_mode::next, file);
                record().set_text("Name", "left from before");
                const bool matched =
                    fast ? scan_for_match(module, option, entry, file, record())
                         : scan_record_by_record(module, option, entry, file, record());
                const FilePosition at = file_position(file);
                return std::make_tuple(matched, record().text("Name"), at.record, at.shown);
            };
            EXPECT_EQ(run(true), run(false));
        }
    }

    // No records: the entry is compared with what the card holds.
    close_cardfile(file);
    open_records(0);
    const SearchOption option{"FlowSearchName",
                              "FSN-Name",
                              "FSN-ContBtn",
                              "FSN-CancelBtn",
                              "Name",
                              Compare::whole_text,
                              0,
                              {},
                              {}};
    entry.set_text("FSN-Name", "kept");
    record().set_text("Name", "KEPT");
    EXPECT_TRUE(scan_for_match(module, option, entry, file, record()));
    EXPECT_TRUE(scan_record_by_record(module, option, entry, file, record()));
    record().set_text("Name", "other");
    EXPECT_FALSE(scan_for_match(module, option, entry, file, record()));
}

}  // namespace
}  // namespace varnel::flow::testing
