// The custom label card: the label information box and its moving buttons, the print
// list, and the custom print run.
#include <cstdio>

#include <gmock/gmock.h>

#include <varnel/flow/linked_services.h>

#include <labels/label_messages.h>
#include <labels/label_steps.h>

#include "label_fixture.h"

namespace varnel::labels::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* show_list = "R-PCML-ShowList";
constexpr const char* print_list = "R-PCML-PrtList";

class CustomLabels : public LabelTest {
  protected:
    // What the custom card held when one of its runs began.
    struct Seen {
        std::vector<std::string> box;
        std::vector<std::string> list;
        int count = 0;
    };

    // A run of the custom card: what it holds is noted, then button is clicked.
    void press(const std::string& button) {
        host.answer_run([this, button](Card& c) {
            seen.push_back({c.list_texts(show_list), c.list_texts(print_list),
                            static_cast<int>(c.number("R-PCML-#OfPrtLstItems"))});
            return Event::button(c.name(), button);
        });
    }
    // Highlights line n of the print list, then clicks button.
    void select_and_press(int n, const std::string& button) {
        host.answer_run([this, n, button](Card& c) {
            seen.push_back({c.list_texts(show_list), c.list_texts(print_list),
                            static_cast<int>(c.number("R-PCML-#OfPrtLstItems"))});
            c.select(print_list, n);
            return Event::button(c.name(), button);
        });
    }
    void leave() {
        press("R-PCML-ExitBtn");
        exit_options();
    }
    const Seen& last() const { return seen.back(); }

    std::vector<Seen> seen;
};

TEST_F(CustomLabels, TheMovingButtonsShowTheFirstAndLastRecordAndStopAtTheEnds) {
    const std::string path = case_file({{"C1", "Cy Zed"}, {"C2", "Ann Lee"}, {"C3", "Bob Roe"}});
    choose_option(1);
    press("R-PCML-EOFBtn");
    press("R-PCML-NextBtn");  // from the last record: stays there
    press("R-PCML-BOFBtn");
    press("R-PCML-PrevBtn");  // from the first record: stays there
    press("R-PCML-NextBtn");
    press("R-PCML-ExitBtn");
    exit_options();
    run(payee_labels, path);
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_THAT(seen[0].box, IsEmpty());  // the card opens empty
    EXPECT_THAT(seen[1].box, ElementsAre("Cy Zed", "1 Main St", "Springfield, IL 62701"));
    EXPECT_EQ(seen[2].box.at(0), "Cy Zed");
    EXPECT_EQ(seen[3].box.at(0), "Ann Lee");
    EXPECT_EQ(seen[4].box.at(0), "Ann Lee");
    EXPECT_EQ(seen[5].box.at(0), "Bob Roe");
}

// Add takes the first empty line and sorts the list; the count follows every event;
// Delete with nothing highlighted removes nothing; the list is empty again when the card
// is opened again.
TEST_F(CustomLabels, ThePrintListKeepsItsNamesInOrderAndTheCountFollows) {
    const std::string path = case_file({{"C1", "Cy Zed"}, {"C2", "Ann Lee"}, {"C3", "Bob Roe"}});
    choose_option(1);
    press("R-PCML-Add2PrtLstBtn");  // box empty
    host.click("MsgOkBtn");
    press("R-PCML-EOFBtn");
    press("R-PCML-Add2PrtLstBtn");  // Cy Zed
    press("R-PCML-BOFBtn");
    press("R-PCML-Add2PrtLstBtn");  // Ann Lee
    press("R-PCML-NextBtn");
    press("R-PCML-Add2PrtLstBtn");   // Bob Roe
    press("R-PCML-DelListItemBtn");  // nothing highlighted
    select_and_press(2, "R-PCML-DelListItemBtn");
    press("R-PCML-ClearLstBtn");
    press("R-PCML-Add2PrtLstBtn");  // Bob Roe again
    press("R-PCML-ExitBtn");
    choose_option(1);
    leave();
    run(payee_labels, path);

    EXPECT_THAT(host.messages(), ElementsAre(std::string(message::select_valid_label)));
    ASSERT_EQ(seen.size(), 13u);
    EXPECT_THAT(seen[1].list, IsEmpty());
    EXPECT_EQ(seen[1].count, 0);
    EXPECT_THAT(seen[3].list, ElementsAre("Cy Zed"));
    EXPECT_THAT(seen[5].list, ElementsAre("Ann Lee", "Cy Zed"));
    EXPECT_THAT(seen[7].list, ElementsAre("Ann Lee", "Bob Roe", "Cy Zed"));
    EXPECT_EQ(seen[7].count, 3);
    EXPECT_THAT(seen[8].list, ElementsAre("Ann Lee", "Bob Roe", "Cy Zed"));  // nothing removed
    EXPECT_THAT(seen[9].list, ElementsAre("Ann Lee", "Cy Zed"));
    EXPECT_EQ(seen[9].count, 2);
    EXPECT_THAT(seen[10].list, IsEmpty());
    EXPECT_EQ(seen[10].count, 0);
    EXPECT_THAT(seen[11].list, ElementsAre("Bob Roe"));
    EXPECT_EQ(seen[11].count, 1);
    // Opened again: box, list and count empty.
    EXPECT_THAT(seen[12].box, IsEmpty());
    EXPECT_THAT(seen[12].list, IsEmpty());
    EXPECT_EQ(seen[12].count, 0);
}

TEST_F(CustomLabels, AFullListHasItsHundredthLineReplacedThenSorted) {
    std::vector<Case> cases;
    for (int i = 1; i <= 101; ++i) {
        char payee[16];
        std::snprintf(payee, sizeof payee, "Payee %03d", i);
        cases.push_back({"Child", payee});
    }
    const std::string path = case_file(cases);
    choose_option(1);
    press("R-PCML-BOFBtn");
    press("R-PCML-Add2PrtLstBtn");
    for (int i = 2; i <= 101; ++i) {
        press("R-PCML-NextBtn");
        press("R-PCML-Add2PrtLstBtn");
    }
    leave();
    run(payee_labels, path);

    const Seen& before = seen[seen.size() - 2];  // 100 names, Payee 101 in the box
    ASSERT_EQ(before.list.size(), 100u);
    EXPECT_EQ(before.list.back(), "Payee 100");
    EXPECT_EQ(before.box.at(0), "Payee 101");
    EXPECT_EQ(last().count, 100);
    ASSERT_EQ(last().list.size(), 100u);
    EXPECT_EQ(last().list[98], "Payee 099");
    EXPECT_EQ(last().list[99], "Payee 101");
}

TEST_F(CustomLabels, TwentyFiveNamesPrintAPageOfTwentyAndOneOfFive) {
    const std::string path = case_file(numbered_cases(25));
    choose_option(1);
    press("R-PCML-BOFBtn");
    press("R-PCML-Add2PrtLstBtn");
    for (int i = 2; i <= 25; ++i) {
        press("R-PCML-NextBtn");
        press("R-PCML-Add2PrtLstBtn");
    }
    press("R-PCML-PrintLabelsBtn");
    host.answer_printer(true);
    leave();
    run(payee_labels, path);

    ASSERT_EQ(host.jobs().size(), 1u);
    const PrintJob& job = host.jobs()[0];
    ASSERT_EQ(job.pages.size(), 2u);
    EXPECT_EQ(names_on(job.pages[0]).size(), 20u);
    EXPECT_EQ(names_on(job.pages[0]).front(), "Payee 01");
    EXPECT_THAT(names_on(job.pages[1]),
                ElementsAre("Payee 21", "Payee 22", "Payee 23", "Payee 24", "Payee 25"));
    EXPECT_THAT(label(job.pages[1], 5),
                ElementsAre("Payee 25", "1 Main St", "Springfield, IL 62701"));
    for (const PrintedPage& page : job.pages) {
        EXPECT_EQ(page.cards[0].option, 64);
        EXPECT_EQ(page.cards[0].mode, 1);
        EXPECT_EQ(page.cards[0].font, label_font);
    }
    EXPECT_TRUE(host.entries("draw").empty());  // no progress card
}

// The sheet starts empty: the labels of the entire-file print's last page (12 of them)
// are not printed again with the custom list's three.
TEST_F(CustomLabels, ThreeNamesAfterAnEntireFilePrintGiveAPageOfThree) {
    const std::string path = case_file(numbered_cases(32));
    choose_option(2);
    host.answer_printer(true);
    choose_option(1);
    press("R-PCML-BOFBtn");
    press("R-PCML-Add2PrtLstBtn");
    press("R-PCML-NextBtn");
    press("R-PCML-Add2PrtLstBtn");
    press("R-PCML-NextBtn");
    press("R-PCML-Add2PrtLstBtn");
    press("R-PCML-PrintLabelsBtn");
    host.answer_printer(true);
    leave();
    run(payee_labels, path);

    ASSERT_EQ(host.jobs().size(), 2u);
    ASSERT_EQ(host.jobs()[0].pages.size(), 2u);
    EXPECT_EQ(names_on(host.jobs()[0].pages[1]).size(), 12u);
    ASSERT_EQ(host.jobs()[1].pages.size(), 1u);
    EXPECT_THAT(names_on(host.jobs()[1].pages[0]), ElementsAre("Payee 01", "Payee 02", "Payee 03"));
}

// One line labels every record carrying its name, letter case ignored, in file order; a
// line no record carries gives no label and the others still print. Add right after the
// print takes the name the box shows, not the last record the print read.
TEST_F(CustomLabels, EachNameLabelsEveryRecordThatCarriesIt) {
    Case second{"C2", "ANN LEE"};
    second.payee_address = "2 Elm St";
    const std::string path =
        case_file({{"C1", "Ann Lee"}, second, {"C3", "Bob Roe"}, {"C4", "Cy Zed"}});
    choose_option(1);
    press("R-PCML-BOFBtn");
    press("R-PCML-Add2PrtLstBtn");  // "Ann Lee"
    press("R-PCML-NextBtn");
    press("R-PCML-NextBtn");  // Bob Roe in the box
    // A name no record carries any longer: the list as it stood before another program
    // renamed that record.
    host.answer_run([](Card& c) {
        c.set_list_item(print_list, 2, "Dee Gone");
        return Event::button(c.name(), "R-PCML-PrintLabelsBtn");
    });
    host.answer_printer(true);
    press("R-PCML-Add2PrtLstBtn");
    leave();
    run(payee_labels, path);

    ASSERT_EQ(host.jobs().size(), 1u);
    ASSERT_EQ(host.jobs()[0].pages.size(), 1u);
    const PrintedPage& page = host.jobs()[0].pages[0];
    EXPECT_THAT(names_on(page), ElementsAre("Ann Lee", "ANN LEE"));
    EXPECT_THAT(label(page, 2), ElementsAre("ANN LEE", "2 Elm St", "Springfield, IL 62701"));
    EXPECT_THAT(last().list, ElementsAre("Ann Lee", "Bob Roe", "Dee Gone"));
}

TEST_F(CustomLabels, PrintingAnEmptyListIsRefused) {
    const std::string path = case_file(numbered_cases(2));
    choose_option(1);
    press("R-PCML-PrintLabelsBtn");
    host.click("MsgOkBtn");
    leave();
    run(payee_labels, path);
    EXPECT_THAT(host.messages(), ElementsAre(std::string(message::no_labels_to_print)));
    EXPECT_TRUE(host.entries("printbox").empty());
    const auto windows = host.entries("open");
    ASSERT_EQ(windows.size(), 3u);  // options, custom card, message
    EXPECT_EQ(windows[2].rect, (Rect{101, 90, 400, 163}));
}

// The recipient module labels with the recipient's fields and matches recipient names.
TEST_F(CustomLabels, TheRecipientModuleUsesTheRecipientsFields) {
    const std::string path = case_file(numbered_cases(3));
    choose_option(1);
    press("R-PCML-BOFBtn");  // payee order: the third record first
    press("R-PCML-Add2PrtLstBtn");
    press("R-PCML-PrintLabelsBtn");
    host.answer_printer(true);
    leave();
    run(recipient_labels, path);
    EXPECT_THAT(seen[1].box, ElementsAre("Recipient 03", "9 Oak Ave", "Salem, OR 97301"));
    ASSERT_EQ(host.jobs().size(), 1u);
    EXPECT_THAT(label(host.jobs()[0].pages[0], 1),
                ElementsAre("Recipient 03", "9 Oak Ave", "Salem, OR 97301"));
}

TEST(SearchKey, LeavesOutEveryControlCharacter) {
    flow::Services services;
    flow::bind_linked_services(services);
    LabelModule module(services, CardSet{});
    const struct {
        std::string line;
        std::string key;
    } cases[] = {
        {"Ann Lee", "Ann Lee"},
        {"\tAnn\x1f Lee\r\n", "Ann Lee"},
        {"Zoë Ørsted", "Zoë Ørsted"},
        {"  spaced  ", "  spaced  "},
        {"\x01\x02", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(search_key(module, c.line), c.key) << c.line;
}

}  // namespace
}  // namespace varnel::labels::testing
