// The case card's record commands: moving, add, change, delete, help, clear.
#include <csignal>
#include <string>
#include <vector>

#include <sqlite3.h>
#include <sys/resource.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <varnel/bbx.h>
#include <varnel/record_names.h>

#include <full_disk.h>

#include "case_fixture.h"

namespace varnel::cases::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The place where the message window is expected to open. The case file tests compare with the
// same four numbers, so a move of that window has to be followed in both places.
const Rect information_window{137, 139, 436, 212};

// Sets the child name and leaves the rest at the defaults of CaseRow. The tests lean on those
// defaults: such a row passes the required field rules, its amount is 100, its payee is "DOE,
// JOHN" and its notes are empty.
CaseRow named(const std::string& child) {
    CaseRow row;
    row.child = child;
    return row;
}

// Picks the logged focus requests for one card, in the order they were made and with repeats kept.
// This tells what was asked for; focus_at_runs tells where the focus stood when a card ran.
std::vector<std::string> focus_requests(const ScriptedHost& host, const std::string& card) {
    std::vector<std::string> out;
    for (const auto& l : host.entries("focus"))
        if (l.card == card) out.push_back(l.detail);
    return out;
}

// ---- required fields ----------------------------------------------------------------

struct RequiredCase {
    const char* what;
    // Runs on a card already filled with a valid row, so an edit only has to break the fields its
    // case is about. A plain function pointer is enough because none of the edits captures
    // anything.
    void (*edit)(Card&);
    // The one message expected, compared with its leading spaces, which are part of the text.
    const char* message;
    std::vector<std::string> focus;  // focus requests in order; the last one wins
};

// The expected values fix the order of the rules: case number, order date, amount, frequency,
// insurance. Each broken rule asks for the focus, but only the last one's message is shown. With
// every field empty there are five focus requests and a single message, the one about insurance.
const std::vector<RequiredCase> required_cases = {
    {"every field empty",
     [](Card& c) { c.clear(); },
     " Please select an insurance option.",
     {varnel::case_field::case_number, varnel::case_field::order_date,
      varnel::case_field::payment_amount, varnel::case_field::payment_frequency,
      varnel::case_field::health_insurance}},
    {"only the case number missing",
     [](Card& c) { c.set_text(varnel::case_field::case_number, ""); },
     "     Please enter a case number.",
     {varnel::case_field::case_number}},
    {"untouched order date",
     [](Card& c) { c.set_text(varnel::case_field::order_date, varnel::blank::date); },
     "      Please enter an order date.",
     {varnel::case_field::order_date}},
    {"amount zero",
     [](Card& c) { c.set_number(varnel::case_field::payment_amount, 0); },
     "  Payment amount cannot be zero.",
     {varnel::case_field::payment_amount}},
    {"no frequency",
     [](Card& c) { c.set_choice(varnel::case_field::payment_frequency, 0); },
     "Please select a payment frequency.",
     {varnel::case_field::payment_frequency}},
    {"no insurance",
     [](Card& c) { c.set_choice(varnel::case_field::health_insurance, 0); },
     " Please select an insurance option.",
     {varnel::case_field::health_insurance}},
    {"case number and amount missing",
     [](Card& c) {
         // Two rules are broken here, so the focus goes first to the case number and then to the
         // amount, and the message is the amount's.
         c.set_text(varnel::case_field::case_number, "");
         c.set_number(varnel::case_field::payment_amount, 0);
     },
     "  Payment amount cannot be zero.",
     {varnel::case_field::case_number, varnel::case_field::payment_amount}},
    {"a case number of spaces is not empty",
     [](Card& c) {
         // One space counts as a case number. The missing frequency is added so that there is
         // still a message to look at: no focus request for the case number may appear beside it.
         c.set_text(varnel::case_field::case_number, " ");
         c.set_choice(varnel::case_field::payment_frequency, 0);
     },
     "Please select a payment frequency.",
     {varnel::case_field::payment_frequency}},
};

class RequiredFields : public CaseFlowTest {};

// Plays the 8 cases with both buttons, 16 rounds in all. The answers are queued first and used up
// only when open_and_run starts the card loop, so their order here must be the order in which the
// program asks.
TEST_F(RequiredFields, AddAndChangeRejectWithTheLastRuleAndFocusOnItsField) {
    for (const char* button : {"CPR-AddRecBtn", "CPR-ChgRecBtn"}) {
        for (const RequiredCase& c : required_cases) {
            SCOPED_TRACE(std::string(button) + ": " + c.what);
            // The host is shared by the rounds. Without this the messages and sounds of earlier
            // rounds would still be in the log and the one-element comparisons below would fail
            // from the second round on.
            host.clear_log();
            // The case text and the button are both part of the name, so each round works on a
            // file of its own.
            const std::string file = make_case_file(std::string(c.what) + button + ".CPR",
                                                    {named("FIRST"), named("SECOND")});
            // Makes FIRST the current record, so that Change has a record it could write to and a
            // wrong write would show up as EDITED in its place.
            click_case("CPR-BOFBtn");
            on_case_card(
                [&c](Card& card) {
                    CaseRow valid;
                    valid.child = "EDITED";
                    fill(card, valid);
                    // Has to come after fill, which would otherwise put valid values back over the
                    // broken field.
                    c.edit(card);
                },
                button);
            ok_message();
            click_case("CPR-ExitBtn");
            open_and_run(file);

            EXPECT_THAT(messages(), ElementsAre(c.message));
            EXPECT_THAT(sounds(), ElementsAre("sound002.wav"));
            EXPECT_THAT(focus_requests(host, "CPR-Card"), ElementsAreArray(c.focus));
            const auto focus = focus_at_runs("CPR-Card");
            // The case card runs three times: for the move to the first record, for Add or Change,
            // and for Exit. The size is asserted because focus[2], the run after the message, is
            // read next.
            ASSERT_EQ(focus.size(), 3u);
            EXPECT_EQ(focus[2], c.focus.back()) << "focus when the card ran again";
            // Covers both buttons: a wrong Add would leave a third name, a wrong Change would
            // replace FIRST.
            EXPECT_THAT(texts_in_file(file, varnel::case_field::child_name),
                        ElementsAre("FIRST", "SECOND"))
                << "nothing is written";
            // An answer left over would mean that a window or card the script counted on never
            // came up.
            EXPECT_TRUE(host.all_answers_used());
        }
    }
}

TEST_F(RequiredFields, MessageShowsInTheInformationWindowOverTheCaseCard) {
    const std::string file = make_case_file("a.CPR", {});
    on_case_card([](Card& c) { c.clear(); }, "CPR-AddRecBtn");
    ok_message();
    click_case("CPR-ExitBtn");
    open_and_run(file);
    const auto opened = windows_opened();
    // The case card window opens first and the message window second. The assertion stops the test
    // before opened[1] is read from a list that is too short.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], information_window);
}

// ---- add ------------------------------------------------------------------------------

class AddAndChange : public CaseFlowTest {};

// The lower case "bob" is deliberate. Compared byte by byte it would come after "Carl", since 'b'
// is 98 and 'C' is 67; the expected place between Alice and Carl shows that the order ignores
// case.
TEST_F(AddAndChange, AddedRecordTakesItsChildNamePlaceAndTheCardIsClearedForTheNext) {
    const std::string file = make_case_file("add.CPR", {named("Alice"), named("Carl")});
    on_case_card([](Card& c) { fill(c, named("bob")); }, "CPR-AddRecBtn");
    ok_message();
    // The starting values differ from the expected "" and 0, so the test also fails if the run
    // that should overwrite them never happens.
    std::string name_after = "not seen";
    int freq_after = -1;
    on_case_card(
        [&](Card& c) {
            // Read at the start of the run that follows the message, before Exit is clicked, so
            // this is the state in which the add left the card.
            name_after = c.text(varnel::case_field::child_name);
            freq_after = c.choice(varnel::case_field::payment_frequency);
        },
        "CPR-ExitBtn");
    open_and_run(file);

    EXPECT_THAT(messages(), ElementsAre("             Record added to file."));
    EXPECT_THAT(sounds(), ElementsAre("sound003.wav"));
    EXPECT_EQ(name_after, "");
    EXPECT_EQ(freq_after, 0);
    EXPECT_EQ(focus_at_runs("CPR-Card").back(), varnel::case_field::child_name);
    EXPECT_THAT(texts_in_file(file, varnel::case_field::child_name),
                ElementsAre("Alice", "bob", "Carl"));
}

// The amount rule refuses zero only. Together with the "amount zero" case above this marks the
// limit: 0 is rejected, -5 is stored as it is.
TEST_F(AddAndChange, NegativeAmountIsAccepted) {
    const std::string file = make_case_file("neg.CPR", {});
    on_case_card(
        [](Card& c) {
            CaseRow row;
            row.amount = -5;
            fill(c, row);
        },
        "CPR-AddRecBtn");
    ok_message();
    click_case("CPR-ExitBtn");
    open_and_run(file);
    EXPECT_THAT(messages(), ElementsAre("             Record added to file."));
    EXPECT_THAT(numbers_in_file(file, varnel::case_field::payment_amount), ElementsAre(-5));
}

TEST_F(AddAndChange, AddAfterAnotherSortOrderRestoresChildNameOrder) {
    CaseRow zed = named("Zed");
    // The payees are chosen so that payee order, AAA then ZZZ, is the reverse of child name order.
    // Putting Mia into the file without sorting the older records again would leave Zed ahead of
    // Amy.
    zed.payee = "AAA";
    CaseRow amy = named("Amy");
    amy.payee = "ZZZ";
    const std::string file = make_case_file("resort.CPR", {zed, amy});  // payee order
    on_case_card([](Card& c) { fill(c, named("Mia")); }, "CPR-AddRecBtn");
    ok_message();
    click_case("CPR-ExitBtn");
    open_and_run(file);
    EXPECT_THAT(texts_in_file(file, varnel::case_field::child_name),
                ElementsAre("Amy", "Mia", "Zed"));
}

// Compares the fields as the card held them before the add with the same fields after the record
// was read back from the file. Texts are at full length, so a field that is cut short on the way
// shows up.
TEST_F(AddAndChange, EveryFieldAtItsLongestIsStoredAndReadBackInItsOwnPlace) {
    const std::string file = make_case_file("whole.CPR", {});
    // 26 letters and 4 digits make 30 characters; the case number below has 4 + 1 + 10 + 1 + 4 =
    // 20.
    const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
    const std::string twenty = "CASE-0123456789-ABCD";
    const std::string notes(180, 'n');
    auto type_all = [&](Card& c) {
        c.set_text(varnel::case_field::child_name, thirty);
        c.set_text(varnel::case_field::child_ssn, "111-22-3333");
        // Replacing the first letter keeps the length: "P" and the 29 characters after the first
        // make 30 again.
        c.set_text(varnel::case_field::payee_name, "P" + thirty.substr(1));
        c.set_text(varnel::case_field::payee_address, "A" + thirty.substr(1));
        c.set_text(varnel::case_field::payee_city, "C" + thirty.substr(1));
        c.set_text(varnel::case_field::recipient_name, "R" + thirty.substr(1));
        c.set_text(varnel::case_field::recipient_address, "S" + thirty.substr(1));
        c.set_text(varnel::case_field::recipient_city, "T" + thirty.substr(1));
        c.set_text(varnel::case_field::payee_ssn, "444-55-6666");
        c.set_text(varnel::case_field::recipient_ssn, "777-88-9999");
        c.set_number(varnel::case_field::payment_amount, 1234567.89);
        c.set_text(varnel::case_field::case_number, twenty);
        // The case, file and civil numbers differ only in their first letter, C, F and V, so a
        // mix-up among these three fields is noticed.
        c.set_text(varnel::case_field::file_number, "F" + twenty.substr(1));
        c.set_text(varnel::case_field::civil_number, "V" + twenty.substr(1));
        c.set_text(varnel::case_field::order_date, "12-31-2026");
        c.set_choice(varnel::case_field::health_insurance, 2);
        c.set_text(varnel::case_field::notes, notes);
        c.set_choice(varnel::case_field::payment_frequency, 3);
        c.set_choice(varnel::case_field::child_status, 2);
        c.set_choice(varnel::case_field::paid_to, 3);
    };
    std::vector<Value> typed;
    on_case_card(
        [&](Card& c) {
            type_all(c);
            // Values are taken from the card itself after typing. Both lists walk fields() in the
            // same order, so equal positions belong to the same field.
            for (int f : c.def().fields()) typed.push_back(c.get(f));
        },
        "CPR-AddRecBtn");
    ok_message();
    // The add leaves an empty card, so what the next run shows must have come from the file
    // through this move.
    click_case("CPR-BOFBtn");
    std::vector<Value> shown;
    on_case_card(
        [&](Card& c) {
            for (int f : c.def().fields()) shown.push_back(c.get(f));
        },
        "CPR-ExitBtn");
    open_and_run(file);
    // One value for each set call in type_all. A field added to the card makes this fail until it
    // is typed there too.
    ASSERT_EQ(typed.size(), 20u);
    ASSERT_EQ(shown.size(), typed.size());
    const auto fields = case_card().def().fields();
    for (std::size_t i = 0; i < typed.size(); ++i) {
        // fields() holds positions in the objects list, so the name for the trace is looked up
        // there and a failure names the field instead of a bare number.
        SCOPED_TRACE(case_card().def().objects[static_cast<std::size_t>(fields[i])].name);
        EXPECT_EQ(shown[i].type, typed[i].type);
        EXPECT_EQ(shown[i].text, typed[i].text);
        EXPECT_EQ(shown[i].number, typed[i].number);
    }
    // The loop alone would pass if the card had cut a text before typed was filled. Comparing the
    // first field and the notes with the original strings rules that out for these two.
    EXPECT_EQ(shown[0].text, thirty);
    EXPECT_EQ(shown[16].text, notes);
}

// ---- change ---------------------------------------------------------------------------

TEST_F(AddAndChange, ChangeStoresIntoTheCurrentRecordAndItStaysCurrentAfterTheSort) {
    const std::string file = make_case_file("chg.CPR", {named("Amy"), named("Bob"), named("Cal")});
    click_case("CPR-BOFBtn");
    on_case_card([](Card& c) { c.set_text(varnel::case_field::child_name, "Zoe"); },
                 "CPR-ChgRecBtn");
    ok_message();
    std::string shown = "not seen";
    // A second change after the re-sort must go to the same record, now the last.
    on_case_card(
        [&](Card& c) {
            // Read before the second change, to tell whether the sort left the card on the renamed
            // record.
            shown = c.text(varnel::case_field::child_name);
            c.set_number(varnel::case_field::payment_amount, 7);
        },
        "CPR-ChgRecBtn");
    ok_message();
    click_case("CPR-ExitBtn");
    open_and_run(file);

    EXPECT_EQ(shown, "Zoe") << "the card keeps the changed record";
    EXPECT_THAT(messages(), ElementsAre("                Record modified.",
                                        "                Record modified."));
    EXPECT_THAT(sounds(), ElementsAre("sound003.wav", "sound003.wav"));
    EXPECT_THAT(texts_in_file(file, varnel::case_field::child_name),
                ElementsAre("Bob", "Cal", "Zoe"));
    EXPECT_THAT(numbers_in_file(file, varnel::case_field::payment_amount),
                ElementsAre(100, 100, 7));
}

// ---- moving ---------------------------------------------------------------------------

class Moving : public CaseFlowTest {};

// Each step pairs a button with the name expected after it. The list includes a step back from the
// first record, which stays on A, and a step back from the last, which gives B.
TEST_F(Moving, EachButtonShowsTheRecordItMovesTo) {
    const std::string file = make_case_file("move.CPR", {named("A"), named("B"), named("C")});
    const std::vector<std::pair<const char*, std::string>> steps = {
        {"CPR-BOFBtn", "A"},     {"CPR-NextRecBtn", "B"}, {"CPR-NextRecBtn", "C"},
        {"CPR-PrevRecBtn", "B"}, {"CPR-EOFBtn", "C"},     {"CPR-PrevRecBtn", "B"},
        {"CPR-BOFBtn", "A"},     {"CPR-PrevRecBtn", "A"}, {"CPR-EOFBtn", "C"},
    };
    // Each run notes what the previous button left on the card, then clicks the next one.
    std::vector<std::string> shown;
    // What a button did is visible only in the next run, so each run first notes the name and then
    // clicks its own button.
    for (const auto& step : steps)
        on_case_card([&shown](Card& c) { shown.push_back(c.text(varnel::case_field::child_name)); },
                     step.first);
    on_case_card([&shown](Card& c) { shown.push_back(c.text(varnel::case_field::child_name)); },
                 "CPR-ExitBtn");
    // Empties the card before opening, so that an empty name in the first run proves that opening
    // the file loads no record.
    case_card().clear();
    open_and_run(file);

    // Nine steps give ten notes, since the closing Exit run adds one. The result of step i is
    // therefore in shown[i + 1], and shown[0] is the card before any button.
    ASSERT_EQ(shown.size(), steps.size() + 1);
    EXPECT_EQ(shown[0], "") << "the loop reads no record when it starts";
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(shown[i + 1], steps[i].second)
            << "after " << steps[i].first << " (step " << i << ")";
}

TEST_F(Moving, LastRecordOfAOneRecordFileIsThatRecord) {
    const std::string file = make_case_file("one.CPR", {named("ONLY")});
    // With the card emptied first, the name ONLY can get there only by reading the record.
    case_card().clear();
    click_case("CPR-EOFBtn");
    std::string shown;
    on_case_card([&](Card& c) { shown = c.text(varnel::case_field::child_name); }, "CPR-ExitBtn");
    open_and_run(file);
    EXPECT_EQ(shown, "ONLY");
}

// ---- delete ---------------------------------------------------------------------------

class DeleteCase : public CaseFlowTest {};

TEST_F(DeleteCase, AnsweredNoChangesNothing) {
    const std::string file = make_case_file("no.CPR", {named("A"), named("B")});
    click_case("CPR-BOFBtn");
    click_case("CPR-DelRecBtn");
    host.press_esc();  // Esc does not answer the question
    host.click("DelNoBtn");
    click_case("CPR-ExitBtn");
    open_and_run(file);
    EXPECT_TRUE(messages().empty());
    // The question card runs once for Esc and once more for No. Only one sound is expected for the
    // two runs, so asking again after Esc stays silent.
    EXPECT_EQ(runs_of("DeleteCard"), 2);
    EXPECT_THAT(sounds(), ElementsAre("sound002.wav"));
    EXPECT_THAT(texts_in_file(file, varnel::case_field::child_name), ElementsAre("A", "B"));
}

// After a delete the record that followed moves into the place and is shown: without B, that is C.
// Deleting the last record, C, leaves none after it, so the one before it, B, is shown.
TEST_F(DeleteCase, AnsweredYesRemovesTheCurrentRecordAndShowsTheNowCurrentOne) {
    struct Case {
        const char* what;
        std::vector<const char*> moves;
        const char* shown_after;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"middle record", {"CPR-BOFBtn", "CPR-NextRecBtn"}, "C", {"A", "C"}},
        {"first record", {"CPR-BOFBtn"}, "B", {"B", "C"}},
        {"last record", {"CPR-EOFBtn"}, "B", {"A", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.clear_log();
        const std::string file =
            make_case_file(std::string(c.what) + ".CPR", {named("A"), named("B"), named("C")});
        // Brings the card to the record to be deleted; the case names tell where that is.
        for (const char* move : c.moves) click_case(move);
        click_case("CPR-DelRecBtn");
        host.click("DelYesBtn");
        ok_message();
        std::string shown;
        on_case_card([&](Card& card) { shown = card.text(varnel::case_field::child_name); },
                     "CPR-ExitBtn");
        open_and_run(file);
        EXPECT_THAT(messages(), ElementsAre("                 Record deleted."));
        // One sound belongs to the question and one to the message. The test that answers No hears
        // only the first.
        EXPECT_THAT(sounds(), ElementsAre("sound002.wav", "sound002.wav"));
        EXPECT_EQ(shown, c.shown_after);
        EXPECT_EQ(texts_in_file(file, varnel::case_field::child_name), c.left);
    }
}

// ---- failures of the file -------------------------------------------------------------

class FailedWrites : public CaseFlowTest {};

// Plays both buttons in both places, four rounds. The amount typed before each click must not
// reach the file, and the card must not jump to some other record.
TEST_F(FailedWrites, ChangeOrDeleteWithNoCurrentRecordIsToldAndLosesNothing) {
    struct Case {
        const char* button;
        // Delete asks its question even when there is no current record, so that button needs one
        // more answer before the message.
        bool confirm;
        const char* message;
    };
    const Case cases[] = {
        {"CPR-ChgRecBtn", false, " There is no current record to change."},
        {"CPR-DelRecBtn", true, " There is no current record to delete."},
    };
    // Where the card stops showing the current record: at the end of the file, and right
    // after the file is opened, while the card still holds what it showed before.
    struct Where {
        const char* what;
        bool to_the_end;
        const char* shown;
    };
    const Where places[] = {
        {"from the last record to the end", true, "B"},
        {"right after opening, the card holding an earlier case", false, "EARLIER"},
    };
    for (const Where& w : places) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(w.what) + ": " + c.button);
            host.clear_log();
            // substr(4) drops "CPR-" and the flag adds 1 or 0, which gives each round its own
            // name, for example "ChgRecBtn1.CPR".
            const std::string file = make_case_file(
                std::string(c.button).substr(4) + std::to_string(w.to_the_end) + ".CPR",
                {named("A"), named("B")});
            // Done before the file is opened. As opening reads no record, this text is still on
            // the card in the first run. The row is otherwise valid, so the required field rules
            // have nothing to object to when Change is clicked.
            fill(case_card(), named("EARLIER"));
            if (w.to_the_end) {
                click_case("CPR-EOFBtn");
                // Steps past the last record. The card goes on showing B although no record is
                // current any more.
                click_case("CPR-NextRecBtn");
            }
            // The 9 is the trace of a wrong write: both amounts in the file must still be 100 at
            // the end.
            on_case_card([](Card& card) { card.set_number(varnel::case_field::payment_amount, 9); },
                         c.button);
            if (c.confirm) host.click("DelYesBtn");
            ok_message();
            std::string kept;
            on_case_card([&](Card& card) { kept = card.text(varnel::case_field::child_name); },
                         "CPR-ExitBtn");
            open_and_run(file);
            EXPECT_THAT(messages(), ElementsAre(c.message));
            EXPECT_EQ(kept, w.shown) << "the card keeps what it showed";
            EXPECT_THAT(texts_in_file(file, varnel::case_field::child_name), ElementsAre("A", "B"));
            EXPECT_THAT(numbers_in_file(file, varnel::case_field::payment_amount),
                        ElementsAre(100, 100));
        }
    }
}

// Another program changes or deletes the record the card shows: Change and Delete are
// refused in one line, nothing typed is stored over the other's change, and the card
// shows the record as it now is (or the one in its place).
TEST_F(FailedWrites, AnotherUsersChangeOrDeleteIsToldAndTheCardShowsWhatIsNow) {
    struct Case {
        const char* what;
        bool other_deletes;
        const char* button;
        const char* message;
        const char* shown_child;
        const char* shown_payee;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"change after a change",
         false,
         "CPR-ChgRecBtn",
         "   Another user changed this record.",
         "B",
         "OTHER PAYEE",
         {"A", "B", "C"}},
        {"delete after a change",
         false,
         "CPR-DelRecBtn",
         "   Another user changed this record.",
         "B",
         "OTHER PAYEE",
         {"A", "B", "C"}},
        {"change after a delete",
         true,
         "CPR-ChgRecBtn",
         "   Another user removed this record.",
         "C",
         "DOE, JOHN",
         {"A", "C"}},
        {"delete after a delete",
         true,
         "CPR-DelRecBtn",
         "   Another user removed this record.",
         "C",
         "DOE, JOHN",
         {"A", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.clear_log();
        const std::string file = make_case_file("shared.CPR", {named("A"), named("B"), named("C")});
        // The other program, between two runs of the card: B changed or gone.
        const auto other_program = [&] {
            // A card of its own on the same definition, so that setting the payee here does not
            // touch the card the program is showing. It is declared before the file, which is
            // therefore destroyed first, while the card still exists.
            Card other_card(case_card().shared_def());
            Cardfile other;
            ASSERT_EQ(open_cardfile(open_mode::existing, other, file, other_card), 1);
            move_record(move_mode::first, other);
            move_record(move_mode::next, other);
            // Loads B into other_card. The change below writes what that card holds, so without
            // the read it would not keep B's other fields.
            ASSERT_EQ(read_record(other), 1);
            if (c.other_deletes) {
                ASSERT_EQ(delete_record(other), 1);
            } else {
                other_card.set_text(varnel::case_field::payee_name, "OTHER PAYEE");
                ASSERT_EQ(change_record(other), 1);
            }
        };
        click_case("CPR-BOFBtn");
        click_case("CPR-NextRecBtn");
        on_case_card(
            [&](Card& card) {
                // Called inside the card's run: the program has already read B, and its click
                // comes only after the other program is done. That is the moment in which the
                // record on the card is out of date.
                other_program();
                card.set_text(varnel::case_field::notes, "typed here");
            },
            c.button);
        // Compared as a string, since == on two char pointers would compare addresses. Delete asks
        // its question before it finds out about the other user.
        if (std::string(c.button) == "CPR-DelRecBtn") host.click("DelYesBtn");
        ok_message();
        std::string child, payee;
        on_case_card(
            [&](Card& card) {
                child = card.text(varnel::case_field::child_name);
                payee = card.text(varnel::case_field::payee_name);
            },
            "CPR-ExitBtn");
        open_and_run(file);
        EXPECT_THAT(messages(), ElementsAre(c.message));
        EXPECT_EQ(child, c.shown_child);
        EXPECT_EQ(payee, c.shown_payee);
        EXPECT_EQ(texts_in_file(file, varnel::case_field::child_name), c.left);
        // The rows were made without notes, so a single "typed here" would mean that the refused
        // command had written after all.
        for (const std::string& notes : texts_in_file(file, varnel::case_field::notes))
            EXPECT_EQ(notes, "");
        EXPECT_TRUE(host.all_answers_used());
    }
}

// While engaged, no file of the process may grow: every write to the case file (or its
// journal) fails as on a full disk.
using varnel::testing::FullDisk;

// The disk is filled as late as possible, just before the click that writes. Opening the file and
// moving to the first record happen with room to spare, so the failure belongs to the command
// under test.
TEST_F(FailedWrites, AddChangeAndDeleteOnAFullDiskAreToldAndLoseNothing) {
    struct Case {
        const char* button;
        bool confirm;
        const char* message;
    };
    const Case cases[] = {
        {"CPR-AddRecBtn", false, "    The record could not be added."},
        {"CPR-ChgRecBtn", false, "   The record could not be modified."},
        {"CPR-DelRecBtn", true, "    The record could not be deleted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        host.clear_log();
        const std::string file =
            make_case_file(std::string(c.button).substr(4) + ".CPR", {named("A"), named("B")});
        // The answers below hold this object by reference and run inside open_and_run, so it has
        // to live until that call is over.
        FullDisk disk;
        click_case("CPR-BOFBtn");
        host.answer_run([&](Card& card) {
            card.set_text(varnel::case_field::child_name, "TYPED");
            // Add and Change write as soon as their button is clicked. Delete writes only after
            // Yes, so for it the disk is engaged in the answer to the question instead.
            if (!c.confirm) disk.engage();
            return Event::button(card.name(), c.button);
        });
        if (c.confirm) {
            host.answer_run([&](Card& card) {
                disk.engage();
                return Event::button(card.name(), "DelYesBtn");
            });
        }
        host.answer_run([&](Card& card) {
            // There is room again while the message is still up, so closing the card and reading
            // the file back are not disturbed.
            disk.release();
            return Event::button(card.name(), "MsgOkBtn");
        });
        std::string kept;
        on_case_card([&](Card& card) { kept = card.text(varnel::case_field::child_name); },
                     "CPR-ExitBtn");
        open_and_run(file);
        // Covers a round in which the message never came up and its answer did not release the
        // disk; the checks below need to use the file normally.
        disk.release();
        EXPECT_THAT(messages(), ElementsAre(c.message));
        // Only the last sound is compared, because Delete has already played one for its question.
        EXPECT_THAT(sounds().back(), "sound002.wav");
        EXPECT_EQ(kept, "TYPED") << "the card keeps what it showed";
        EXPECT_THAT(texts_in_file(file, varnel::case_field::child_name), ElementsAre("A", "B"));
    }
}

// A case file whose record numbers are used up takes no more records: the add says so in
// a line of its own, and the card keeps what it showed.
TEST_F(FailedWrites, AnAddToAFileThatTakesNoMoreRecordsSaysSo) {
    // The one record matters: SQLite adds a table's row to sqlite_sequence with the first insert,
    // and an UPDATE that finds no row succeeds without changing anything.
    const std::string file = make_case_file("full.CPR", {named("A")});
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        // 9223372036854775807 is the largest 64-bit row number. When the sequence of an
        // AUTOINCREMENT table stands there, SQLite has no higher number to give and refuses the
        // next insert.
        ASSERT_EQ(sqlite3_exec(db,
                               "UPDATE sqlite_sequence SET seq = 9223372036854775807 "
                               "WHERE name = 'records'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Closed before the program opens the same file, so the test's own connection cannot get
        // in its way.
        sqlite3_close(db);
    }
    host.answer_run([&](Card& card) {
        CaseRow valid;
        valid.child = "TYPED";
        fill(card, valid);
        return Event::button(card.name(), "CPR-AddRecBtn");
    });
    host.click("MsgOkBtn");
    std::string kept;
    on_case_card([&](Card& card) { kept = card.text(varnel::case_field::child_name); },
                 "CPR-ExitBtn");
    open_and_run(file);
    EXPECT_THAT(messages(), ElementsAre("  The file can take no more records."));
    EXPECT_EQ(kept, "TYPED");
    EXPECT_THAT(texts_in_file(file, varnel::case_field::child_name), ElementsAre("A"));
}

// Sort and compaction results are not examined, but a failing one must lose nothing.
FullDisk* disk_for_compaction = nullptr;

// Fills the disk for the compaction alone, so the delete before it still succeeds, and passes on
// the real result. It is installed as a plain function pointer and cannot capture, which is why
// the disk comes from disk_for_compaction; that must be set before the first call.
int compact_on_a_full_disk(Cardfile& file, const std::string& name, WindowId window) {
    disk_for_compaction->engage();
    const int done = ::Compact_a_Cardfile(file, name, window);
    disk_for_compaction->release();
    return done;
}

// The records are stored out of order on purpose. A sort that got through would leave Amy, Mia,
// Zed, so the old order at the end shows that it failed and that no record went missing.
TEST_F(FailedWrites, SortOnAFullDiskLosesNothing) {
    const std::string file = make_case_file("sort.CPR", {named("Zed"), named("Amy"), named("Mia")});
    FullDisk disk;
    click_case("CPR-SortBtn");
    host.answer_run([](Card& card) {
        card.select("CPR-SortChoiceList", 1);  // CPR Child Name
        return Event::button(card.name(), "CPR-SortAddBtn");
    });
    host.answer_run([&](Card& card) {
        // The sort is carried out on leaving the sort card, so the disk has to be full by the time
        // this click is returned.
        disk.engage();
        return Event::button(card.name(), "CPR-SortExitBtn");
    });
    host.answer_run([&](Card& card) {
        disk.release();
        return Event::button(card.name(), "CPR-ExitBtn");
    });
    open_and_run(file);
    disk.release();
    EXPECT_TRUE(messages().empty()) << "a sort result is not examined";
    // The sort could not be written: the file keeps its records in their order before it.
    EXPECT_THAT(texts_in_file(file, varnel::case_field::child_name),
                ElementsAre("Zed", "Amy", "Mia"));
}

TEST_F(FailedWrites, CompactionOnAFullDiskLosesNothing) {
    const std::string file = make_case_file("compact.CPR", {named("A"), named("B"), named("C")});
    FullDisk disk;
    disk_for_compaction = &disk;
    // Swaps one entry in the program's table of services; the delete then calls it in place of the
    // usual compaction.
    program.bbx.Compact_a_Cardfile = &compact_on_a_full_disk;
    click_case("CPR-BOFBtn");
    click_case("CPR-NextRecBtn");
    click_case("CPR-DelRecBtn");
    host.click("DelYesBtn");
    ok_message();
    click_case("CPR-ExitBtn");
    open_and_run(file);
    // The disk is local to this test, so the pointer is taken back before it could outlive it.
    disk_for_compaction = nullptr;
    // The delete itself worked, so the user sees the normal message and hears nothing of the
    // failed compaction.
    EXPECT_THAT(messages(), ElementsAre("                 Record deleted."));
    EXPECT_THAT(texts_in_file(file, varnel::case_field::child_name), ElementsAre("A", "C"));
}

// ---- help, clear, print ---------------------------------------------------------------

class OtherCommands : public CaseFlowTest {};

TEST_F(OtherCommands, HelpOpensTopicTwentyAndKeepsIt) {
    const std::string file = make_case_file("help.CPR", {named("A")});
    click_case("CPR-HelpBtn");
    click_case("CPR-ExitBtn");
    open_and_run(file);
    const auto help = host.entries("help");
    // The log keeps the help file's name in card and the topic number, as text, in detail. The
    // program's own help_context must hold the same topic as a number after the card has closed.
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].card, "vrn21-h.hlp");
    EXPECT_EQ(help[0].detail, "20");
    EXPECT_EQ(program.help_context, 20);
}

TEST_F(OtherCommands, ClearEmptiesTheCardPutsFocusInTheChildNameAndLeavesTheFile) {
    const std::string file = make_case_file("clear.CPR", {named("A")});
    click_case("CPR-BOFBtn");
    click_case("CPR-ClearBtn");
    std::string name = "not seen", ssn, date;
    on_case_card(
        [&](Card& c) {
            name = c.text(varnel::case_field::child_name);
            ssn = c.text(varnel::case_field::payee_ssn);
            date = c.text(varnel::case_field::order_date);
        },
        "CPR-ExitBtn");
    open_and_run(file);
    EXPECT_EQ(name, "");
    // The number and date fields go back to their blank patterns, not to empty text. The required
    // field rules count a blank date as not entered.
    EXPECT_EQ(ssn, varnel::blank::ssn);
    EXPECT_EQ(date, varnel::blank::date);
    EXPECT_EQ(focus_at_runs("CPR-Card").back(), varnel::case_field::child_name);
    // The record was on the card when it was cleared, so this shows that emptying the card writes
    // nothing.
    EXPECT_THAT(texts_in_file(file, varnel::case_field::child_name), ElementsAre("A"));
}

TEST_F(OtherCommands, PrintRunsThePrintOptionsCardOverTheCaseCard) {
    const std::string file = make_case_file("print.CPR", {named("A")});
    click_case("CPR-PrintRecBtn");
    host.click("PR-ExitBtn");
    click_case("CPR-ExitBtn");
    open_and_run(file);
    // The options card ran once and its own Exit led back to the case card, which then used the
    // last answer.
    EXPECT_EQ(runs_of("Print-Recs-Card"), 1);
    EXPECT_TRUE(host.all_answers_used());
}

}  // namespace
}  // namespace varnel::cases::testing
