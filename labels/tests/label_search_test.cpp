// The label search behind the custom label card's browse button: by the beginning of the
// name (5 characters), the address or the city/state/zip (10), letter case ignored.
#include <gmock/gmock.h>

#include <labels/label_messages.h>

#include "label_fixture.h"

namespace varnel::labels::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class LabelSearch : public LabelTest {
  protected:
    // In payee-name order; the recipient fields are the recipient module's.
    std::string search_file() {
        Case ann{"C1",       "Ann",       "1 Main St",      "Springfield, IL 62701",
                 "Rita Moe", "9 Oak Ave", "Salem, OR 97301"};
        Case anna{"C2",        "Anna Bell",     "12 Oak Street",   "Albany, NY 12207",
                  "Rob Stone", "12 Oak Street", "Albany, NY 12207"};
        Case annabel{"C3", "Annabel Cox",     "12 Oak Streets", "Albany, NY 12208", "Robin Hood",
                     "",   "Boston, MA 02101"};
        Case zed{"C4", "Zed", "", "", "Rob Stone", "4 Pine Rd", "Troy, NY 12180"};
        return case_file({zed, annabel, ann, anna});
    }

    // Browse, then choice option with text typed into entry; then Add and Exit. Notes what
    // the entry held when its card ran, the box when Add was clicked and the list after.
    void browse(int option, const char* entry, const std::string& text, bool not_found) {
        host.click("R-PCML-BrowseBtn");
        host.answer_run([option](Card& c) {
            c.set_choice("SLPM-Options", option);
            return Event::button(c.name(), "SLPM-ContBtn");
        });
        host.answer_run([this, entry, text](Card& c) {
            shown_before = c.text(entry);
            c.set_text(entry, text);
            const std::string prefix = std::string(entry).substr(0, 3);
            return Event::button(c.name(), prefix + "-ContBtn");
        });
        if (not_found) host.click("MsgOkBtn");
        host.answer_run([this](Card& c) {
            box = c.list_texts("R-PCML-ShowList");
            return Event::button(c.name(), "R-PCML-Add2PrtLstBtn");
        });
        if (not_found) host.click("MsgOkBtn");  // Add with the box empty
        host.answer_run([this](Card& c) {
            list = c.list_texts("R-PCML-PrtList");
            return Event::button(c.name(), "R-PCML-ExitBtn");
        });
    }

    std::vector<std::string> box;
    std::vector<std::string> list;
    std::string shown_before;
};

TEST_F(LabelSearch, FindsTheFirstRecordWhoseFieldBeginsWithTheEntry) {
    const std::string path = search_file();
    const struct {
        const LabelModuleTable* table;
        int option;
        const char* entry;
        const char* text;
        const char* found;  // "" = not found
    } cases[] = {
        // Five letters, in any case: the first record in payee-name order that begins so.
        {&payee_labels, 1, "SPN-PayeeName", "anna ", "Anna Bell"},
        {&payee_labels, 1, "SPN-PayeeName", "ANNAB", "Annabel Cox"},
        // Fewer letters match only a name of exactly that length.
        {&payee_labels, 1, "SPN-PayeeName", "ANN", "Ann"},
        {&payee_labels, 1, "SPN-PayeeName", "Ze", ""},
        // Ten characters of the address or city/state/zip; the first of two alike wins.
        {&payee_labels, 2, "SPA-PayeeAddr", "12 oak str", "Anna Bell"},
        {&payee_labels, 2, "SPA-PayeeAddr", "12 Oak", ""},
        {&payee_labels, 3, "SPC-PayeeCSZ", "ALBANY, NY", "Anna Bell"},
        // An empty entry finds the first record whose field is empty.
        {&payee_labels, 2, "SPA-PayeeAddr", "", "Zed"},
        {&recipient_labels, 1, "SRN-RName", "robin", "Robin Hood"},
        {&recipient_labels, 1, "SRN-RName", "rob s", "Rob Stone"},
        {&recipient_labels, 2, "SRA-RAddr", "", "Robin Hood"},
        {&recipient_labels, 3, "SRC-RCSZ", "salem, or ", "Rita Moe"},
        {&recipient_labels, 3, "SRC-RCSZ", "Salem", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table->module) + " " + c.entry + " \"" + c.text + "\"");
        host.clear_log();
        const bool not_found = std::string(c.found).empty();
        choose_option(1);
        browse(c.option, c.entry, c.text, not_found);
        exit_options();
        run(*c.table, path);

        const auto focus = host.entries("focus");
        ASSERT_EQ(focus.size(), 1u);
        EXPECT_EQ(focus[0].detail, c.entry);
        if (not_found) {
            EXPECT_THAT(host.messages(), ElementsAre(std::string(message::record_not_found),
                                                     std::string(message::select_valid_label)));
            EXPECT_THAT(box, IsEmpty());
            EXPECT_THAT(list, IsEmpty());
        } else {
            EXPECT_THAT(host.messages(), IsEmpty());
            ASSERT_EQ(box.size(), 3u);
            EXPECT_EQ(box[0], c.found);
            EXPECT_THAT(list, ElementsAre(c.found));  // Add takes the record found
        }
    }
}

TEST_F(LabelSearch, NoChoiceOrCancelLeavesTheBoxEmpty) {
    const std::string path = search_file();
    choose_option(1);
    host.click("R-PCML-BOFBtn");  // Ann in the box
    host.click("R-PCML-BrowseBtn");
    host.press_esc();            // the choice card shows again, silently
    host.click("SLPM-ContBtn");  // no choice
    host.click("MsgOkBtn");
    host.answer_run([this](Card& c) {
        box = c.list_texts("R-PCML-ShowList");
        return Event::button(c.name(), "R-PCML-BrowseBtn");
    });
    host.answer_run([](Card& c) {
        c.set_choice("SLPM-Options", 3);
        return Event::button(c.name(), "SLPM-ContBtn");
    });
    host.click("SPC-CancelBtn");
    host.answer_run([this](Card& c) {
        list = c.list_texts("R-PCML-ShowList");
        return Event::button(c.name(), "R-PCML-ExitBtn");
    });
    exit_options();
    run(payee_labels, path);
    EXPECT_THAT(host.messages(), ElementsAre(std::string(message::no_search_option)));
    EXPECT_THAT(box, IsEmpty());
    EXPECT_THAT(list, IsEmpty());
    // The message window of the search is the stop window over the choice card.
    int stop_windows = 0;
    for (const auto& w : host.entries("open")) {
        if (w.style != window_style::icon_stop) continue;
        ++stop_windows;
        EXPECT_EQ(w.rect, (Rect{-29, 18, 270, 91}));
    }
    EXPECT_EQ(stop_windows, 1);
}

TEST_F(LabelSearch, TheEntryCardShowsWhatWasTypedLastTime) {
    const std::string path = search_file();
    choose_option(1);
    browse(3, "SPC-PayeeCSZ", "albany, ny", false);
    choose_option(1);
    browse(3, "SPC-PayeeCSZ", "springfiel", false);
    exit_options();
    run(payee_labels, path);
    EXPECT_EQ(shown_before, "albany, ny");
    EXPECT_EQ(box.at(0), "Ann");
}

}  // namespace
}  // namespace varnel::labels::testing
