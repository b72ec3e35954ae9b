// The payment file commands and the payment card loop, on real cards and real files.
#include <sqlite3.h>

#include <fstream>

#include <gmock/gmock.h>

#include <payments/failure_messages.h>
#include <payments/payment_commands.h>

#include <varnel/record_names.h>
#include "payment_fixture.h"

namespace varnel::payments::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Smithers and adams share a date, so their order in a sorted file rests on the payee alone. The
// lower-case "adams" is deliberate: by character code it would come after "Smithers", without
// regard to case it comes before. The notes "March" mark the Smithers record where a test must
// tell which record's values the card shows.
const Payment smithers{"03-15-2026", "Smithers", "Alice", 250, 100, 1, "March"};
const Payment jones{"01-10-2026", "Jones", "Bobby", 300, 300, 2, ""};
const Payment adams{"03-15-2026", "adams", "Carol", 80.5, 80.5, 1, ""};

// The tests queue their answers on the host before calling a command, because the command does not
// return until the payment card is left. The answers must stand in the order in which the dialogs,
// cards and message windows come up: an added message window needs its own click at the right
// place, or the later answers go to the wrong run.
class PaymentCommandsTest : public PaymentFlowTest {};

// ---- opening the file and the card ----------------------------------------------

TEST_F(PaymentCommandsTest, NewFileShowsTodaysDateKeepsOtherValuesAndClosesOnExit) {
    // Put on the card before the command runs, to show that a new file sets the date and does not
    // clear the other fields.
    payment_card().set_text(varnel::payment_field::payee_name, "Left Over");
    host.answer_file(path("new.PMT"));
    std::string date_shown, payee_shown;
    // What the card shows is captured inside the run: by the time new_payment_file returns, the
    // file is closed again and its state during the run can no longer be asked for.
    host.answer_run([&](Card& card) {
        date_shown = card.text(varnel::payment_field::date);
        payee_shown = card.text(varnel::payment_field::payee_name);
        EXPECT_TRUE(program.payment_file.is_open());
        EXPECT_EQ(count_records(program.payment_file), 0);
        return Event::button(card.name(), "PMT-ExitBtn");
    });

    new_payment_file(program);

    // The date comes from the clock the fixture sets, 2026, 12, 22, and not from the machine, so
    // the expected text holds on whatever day the test runs.
    EXPECT_EQ(date_shown, "12-22-2026");
    EXPECT_EQ(payee_shown, "Left Over");
    EXPECT_FALSE(program.payment_file.is_open());
    const auto dialogs = host.entries("filebox");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].card, "New Payment Database");
    EXPECT_EQ(dialogs[0].detail, "19 *.PMT " + path("new.PMT"));
    const auto opened = host.entries("open");
    // A single open entry means that the payment card was the sole window: a message would have
    // added an entry of its own. The window carries the path of the file as its title.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].card, path("new.PMT"));
    EXPECT_EQ(opened[0].rect, (Rect{126, 113, 675, 437}));
    EXPECT_EQ(opened[0].style, window_style::caption | window_style::close_box);
    EXPECT_EQ(host.entries("close").size(), 1u);
    EXPECT_TRUE(host.all_answers_used());
}

// Open and New share one rule here: with no file chosen the command ends at once, without a window
// or a message, and the payment file stays closed.
TEST_F(PaymentCommandsTest, CancelledDialogOpensNothing) {
    host.answer_file("");
    open_payment_file(program);
    host.answer_file("");
    new_payment_file(program);
    EXPECT_TRUE(host.entries("open").empty());
    EXPECT_TRUE(host.messages().empty());
    EXPECT_FALSE(program.payment_file.is_open());
}

TEST_F(PaymentCommandsTest, FileThatCannotBeOpenedIsNamedAndNoCardRuns) {
    {
        // The inner block ends the stream's life, which writes out and closes the junk file before
        // the command tries to open it.
        std::ofstream junk(path("junk.PMT"));
        junk << "this is not a payment file\n";
    }
    host.answer_file(path("junk.PMT"));
    host.click("MsgOkBtn");
    open_payment_file(program);

    // The folder in this path is not there, so creating the file fails. That gives the second kind
    // of failure: the first file exists but has the wrong content, this one cannot be made at all.
    host.answer_file(path("no-such-folder/new.PMT"));
    host.click("MsgOkBtn");
    new_payment_file(program);

    // Open reports what is wrong with the content, New falls back on the general line for a file
    // that was not created. The order of the two lines follows the order of the two commands
    // above.
    EXPECT_THAT(host.messages(),
                ElementsAre("       This is not a Varnel file.",
                            std::string(failure_message::payment_file_not_created)));
    EXPECT_EQ(runs_of("PMT-Card"), 0);
    EXPECT_FALSE(program.payment_file.is_open());
    const auto opened = host.entries("open");
    ASSERT_EQ(opened.size(), 2u);  // the two message windows only
    EXPECT_EQ(opened[0].rect, (Rect{108, 95, 407, 168}));
    EXPECT_TRUE(host.all_answers_used());
}

// Two runs are scripted: the first ends by Esc, the second by the close box. Between them the
// window must stay open and the file in use, which is why both are checked inside the second run
// and not after the command.
TEST_F(PaymentCommandsTest, EscShowsTheCardAgainAndEndsNothing) {
    seed_payments(path("p.PMT"), {smithers});
    host.answer_file(path("p.PMT"));
    host.press_esc();
    host.answer_run([&](Card&) {
        EXPECT_TRUE(program.payment_file.is_open());
        EXPECT_TRUE(host.entries("close").empty());
        return Event::close_box();
    });

    open_payment_file(program);

    EXPECT_EQ(runs_of("PMT-Card"), 2);
    EXPECT_TRUE(host.messages().empty());
    // The one close belongs to the close box, which ends the loop just as the Exit button does.
    EXPECT_EQ(host.entries("close").size(), 1u);
    EXPECT_FALSE(program.payment_file.is_open());
    EXPECT_EQ(stored_payments(path("p.PMT")).size(), 1u);
}

// ---- add and change --------------------------------------------------------------

class BlankDateTest : public PaymentFlowTest, public ::testing::WithParamInterface<const char*> {};

// Add and Change go through the same check of the date before anything is stored. The script first
// moves to the first record, so that Change has a current record and is refused for its date and
// not for want of a record to change.
TEST_P(BlankDateTest, IsRefusedWithFocusOnTheDate) {
    seed_payments(path("p.PMT"), {jones});
    host.answer_file(path("p.PMT"));
    host.click("PMT-BOFBtn");
    // Apart from the date this is a complete payment, so the date is the one thing the refusal can
    // be about.
    Payment blank = smithers;
    blank.date = varnel::blank::date;
    type_and_click(blank, GetParam());
    host.click("MsgOkBtn");
    // The focus is read at the start of the run after the message, since it is there that the user
    // goes on typing.
    std::string focus_on_next_run;
    host.answer_run([&](Card& card) {
        focus_on_next_run = card.chosen_object();
        return Event::button(card.name(), "PMT-ExitBtn");
    });

    open_payment_file(program);

    EXPECT_THAT(host.messages(), ElementsAre("         Please enter a valid date."));
    // A refusal has its own sound: successful adds are checked against sound003.wav further down.
    EXPECT_EQ(host.entries("sound").at(0).card, "sound002.wav");
    EXPECT_EQ(focus_on_next_run, varnel::payment_field::date);
    // The two checks cover one button each. A wrongly accepted Add would leave two records, a
    // wrongly accepted Change would leave one record with the payee Smithers.
    const auto stored = stored_payments(path("p.PMT"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].payee, "Jones");
}

INSTANTIATE_TEST_SUITE_P(AddAndChange, BlankDateTest,
                         ::testing::Values("PMT-AddRecBtn", "PMT-ChgRecBtn"));

// A date as typed, followed by the numbers expected in the stored record. The sort date is a
// number of its own and need not agree with the three parts when the typed date has gaps.
struct DateCase {
    const char* date;
    long sort_date;
    int mm, dd, yyyy;
};

class DerivedFieldsTest : public PaymentFlowTest, public ::testing::WithParamInterface<DateCase> {};

// The derived numbers are what the text services read from the characters in their
// positions: reading stops at the first character that is not a digit.
TEST_P(DerivedFieldsTest, AreReadFromTheDatePositions) {
    // The command puts today's date on the card when it opens the new file. type_and_click then
    // writes over the date with that of the case, so the stored numbers come from the typed text
    // and not from the clock.
    const DateCase c = GetParam();
    host.answer_file(path("p.PMT"));
    Payment p = smithers;
    p.date = c.date;
    type_and_click(p, "PMT-AddRecBtn");
    host.click("MsgOkBtn");
    host.click("PMT-ExitBtn");

    new_payment_file(program);

    EXPECT_THAT(host.messages(), ElementsAre("             Record added to file."));
    const auto stored = stored_payments(path("p.PMT"));
    ASSERT_EQ(stored.size(), 1u);
    // The date text is stored as typed, gaps included; a part that is left out does not make the
    // add fail, unlike a date that is blank throughout.
    EXPECT_EQ(stored[0].date, c.date);
    EXPECT_EQ(stored[0].sort_date, c.sort_date);
    EXPECT_EQ(stored[0].mm, c.mm);
    EXPECT_EQ(stored[0].dd, c.dd);
    EXPECT_EQ(stored[0].yyyy, c.yyyy);
}

// The sort key puts the characters in the order year, month, day and is then read as one number.
// "12-25-2026" gives "20261225". With the day left out, "12-  -2026" gives "202612" and two
// spaces, so reading ends at 202612. With " 3" as the month the key is "2026 315" and ends at
// 2026, although the day, read by itself, is still 15.
INSTANTIATE_TEST_SUITE_P(
    WholeAndPartDates, DerivedFieldsTest,
    ::testing::Values(DateCase{"12-25-2026", 20261225, 12, 25, 2026},
                      DateCase{"01-05-2027", 20270105, 1, 5, 2027},
                      // month typed, day left out: the year and month digits run on
                      DateCase{"12-  -2026", 202612, 12, 0, 2026},
                      // a leading space stops the month but not the day or the year
                      DateCase{" 3-15-2026", 2026, 0, 15, 2026},
                      DateCase{"  -  -2026", 2026, 0, 0, 2026},
                      // no year: the sort key starts with a space and reads as 0
                      DateCase{"07-04-    ", 0, 7, 4, 0}));

TEST_F(PaymentCommandsTest, AddsKeepTheFileInDateThenPayeeOrderAndClearTheCard) {
    host.answer_file(path("p.PMT"));
    // Payees compare without regard to letter case; dates as numbers, so a January of
    // the next year comes after a March.
    const Payment later_year{"01-02-2027", "Able", "Dan", 10, 10, 2, ""};
    // Kind 0 must survive the add as it is, so that a payment with no box ticked is not stored as
    // one of the two kinds.
    const Payment baker{"03-15-2026", "Baker", "Eve", 20, 20, 0, ""};  // neither box ticked
    // Each add takes two answers, the run of the payment card and the click on its message. The
    // payments are added out of order on purpose, so that the order found afterwards must come
    // from the sorting and not from the order of the adds.
    for (const Payment& p : {smithers, later_year, baker, jones, adams}) {
        type_and_click(p, "PMT-AddRecBtn");
        host.click("MsgOkBtn");
    }
    std::string date_after, payee_after, focus_after;
    // This run follows the last message. It sees the card as an add leaves it: blank, with the
    // focus on the date, ready for the next payment.
    host.answer_run([&](Card& card) {
        date_after = card.text(varnel::payment_field::date);
        payee_after = card.text(varnel::payment_field::payee_name);
        focus_after = card.chosen_object();
        return Event::button(card.name(), "PMT-ExitBtn");
    });

    new_payment_file(program);

    EXPECT_EQ(host.messages(), std::vector<std::string>(5, "             Record added to file."));
    for (const auto& s : host.entries("sound")) EXPECT_EQ(s.card, "sound003.wav");
    EXPECT_EQ(date_after, varnel::blank::date);
    EXPECT_EQ(payee_after, "");
    EXPECT_EQ(focus_after, varnel::payment_field::date);
    std::vector<std::string> order;
    std::vector<int> kinds;
    for (const Stored& s : stored_payments(path("p.PMT"))) {
        order.push_back(s.payee);
        kinds.push_back(s.kind);
    }
    // Jones has the sort date 20260110. The three payments of 20260315 follow by payee, adams,
    // Baker, Smithers, and Able comes last with 20270102. Compared as typed text, "01-02-2027"
    // would have put Able first. The kinds below are listed in this same order and show that each
    // record kept its own.
    EXPECT_THAT(order, ElementsAre("Jones", "adams", "Baker", "Smithers", "Able"));
    EXPECT_THAT(kinds, ElementsAre(2, 1, 0, 1, 2));
}

TEST_F(PaymentCommandsTest, ChangeStoresIntoTheCurrentRecordResortsAndKeepsTheCard) {
    seed_payments(path("p.PMT"), {jones, smithers});
    host.answer_file(path("p.PMT"));
    host.click("PMT-EOFBtn");  // Smithers, 03-15-2026
    // Just two fields are typed over; the rest stay as the card read them from the file. The new
    // date is earlier than that of Jones, so the changed record has to move from the last place to
    // the first.
    host.answer_run([](Card& card) {
        card.set_text(varnel::payment_field::date, "01-01-2025");
        card.set_text(varnel::payment_field::payee_name, "Smithers-Jones");
        return Event::button(card.name(), "PMT-ChgRecBtn");
    });
    host.click("MsgOkBtn");
    std::string payee_after;
    // In contrast to an add, a change leaves its values on the card, so the user still sees the
    // record just changed.
    host.answer_run([&](Card& card) {
        payee_after = card.text(varnel::payment_field::payee_name);
        return Event::button(card.name(), "PMT-ExitBtn");
    });

    open_payment_file(program);

    EXPECT_THAT(host.messages(), ElementsAre("                Record changed."));
    EXPECT_EQ(payee_after, "Smithers-Jones");
    const auto stored = stored_payments(path("p.PMT"));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].payee, "Smithers-Jones");
    // The record was seeded with 20260315. Finding 20250101 shows that a change works out the sort
    // date anew from the typed date; an old value left in place would keep the record behind
    // Jones, whose sort date is 20260110.
    EXPECT_EQ(stored[0].sort_date, 20250101);
    EXPECT_EQ(stored[1].payee, "Jones");
}

// With no record in the file, Delete still asks its question before it tries, so its script needs
// the Yes as well as the OK. Change asks nothing and goes straight to its message. Both failures
// leave the card running, as the later Exit shows.
TEST_F(PaymentCommandsTest, FailedChangeAndDeleteAreToldOnEmptyFile) {
    host.answer_file(path("p.PMT"));
    type_and_click(smithers, "PMT-ChgRecBtn");
    host.click("MsgOkBtn");
    host.click("PMT-DelRecBtn");
    host.click("DelYesBtn");
    host.click("MsgOkBtn");
    host.click("PMT-ExitBtn");

    new_payment_file(program);

    EXPECT_THAT(host.messages(), ElementsAre(std::string(failure_message::record_not_changed),
                                             std::string(failure_message::record_not_deleted)));
    EXPECT_TRUE(stored_payments(path("p.PMT")).empty());
    EXPECT_TRUE(host.all_answers_used());
}

// Right after the file is opened the card shows what it held before, not a record of the
// file: change and delete store nothing over the file's first record and say so.
TEST_F(PaymentCommandsTest, ChangeAndDeleteRightAfterOpeningAreToldAndKeepTheFile) {
    seed_payments(path("p.PMT"), {jones, smithers});
    host.answer_file(path("p.PMT"));
    // No navigation button is clicked first, so no record has been read onto the card. A first
    // record does exist here, and storing adams over it is just what must not happen.
    type_and_click(adams, "PMT-ChgRecBtn");
    host.click("MsgOkBtn");
    host.click("PMT-DelRecBtn");
    host.click("DelYesBtn");
    host.click("MsgOkBtn");
    host.click("PMT-ExitBtn");

    open_payment_file(program);

    EXPECT_THAT(host.messages(), ElementsAre(std::string(failure_message::record_not_changed),
                                             std::string(failure_message::record_not_deleted)));
    const auto stored = stored_payments(path("p.PMT"));
    // The number of records guards against the delete, the payees against the change.
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].payee, "Jones");
    EXPECT_EQ(stored[1].payee, "Smithers");
    EXPECT_TRUE(host.all_answers_used());
}

// Another program changes or deletes the payment the card shows: Change and Delete are
// refused in one line, nothing typed is stored, and the card shows what is now there.
TEST_F(PaymentCommandsTest, AnotherUsersChangeOrDeleteIsToldAndTheCardShowsWhatIsNow) {
    // One round of the table. The text in what serves twice, as the trace shown on a failure and
    // as the name of the round's file, so it must differ from round to round and be usable as a
    // file name.
    struct Case {
        const char* what;
        bool other_deletes;
        const char* button;
        std::string_view message;
        const char* shown_payee;
        const char* shown_notes;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"change after a change",
         false,
         "PMT-ChgRecBtn",
         failure_message::changed_elsewhere,
         "Jones",
         "changed elsewhere",
         {"Jones", "Smithers"}},
        {"delete after a change",
         false,
         "PMT-DelRecBtn",
         failure_message::changed_elsewhere,
         "Jones",
         "changed elsewhere",
         {"Jones", "Smithers"}},
        {"change after a delete",
         true,
         "PMT-ChgRecBtn",
         failure_message::removed_elsewhere,
         "Smithers",
         "March",
         {"Smithers"}},
        {"delete after a delete",
         true,
         "PMT-DelRecBtn",
         failure_message::removed_elsewhere,
         "Smithers",
         "March",
         {"Smithers"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rounds share one host and one program. Without clearing the log, the messages of
        // earlier rounds would be counted in the later ones.
        host.clear_log();
        const std::string file = path(std::string(c.what) + ".PMT");
        seed_payments(file, {jones, smithers});
        // Plays the other program with a card and a cardfile of its own on the same path. It moves
        // to the first record and reads it before it acts, so that it hits Jones, the very record
        // the payment card is showing.
        const auto other_program = [&] {
            Card other_card(payment_card().shared_def());
            Cardfile other;
            ASSERT_EQ(open_cardfile(open_mode::existing, other, file, other_card), 1);
            move_record(move_mode::first, other);
            ASSERT_EQ(read_record(other), 1);
            if (c.other_deletes) {
                ASSERT_EQ(delete_record(other), 1);
            } else {
                other_card.set_text(varnel::payment_field::notes, "changed elsewhere");
                ASSERT_EQ(change_record(other), 1);
            }
        };
        host.answer_file(file);
        host.click("PMT-BOFBtn");
        // The timing matters: BOF has already read Jones when this run starts, and the other
        // program acts before the button is clicked. Done earlier, the card would simply have read
        // the new state and there would be no conflict to find.
        host.answer_run([&](Card& card) {
            other_program();
            card.set_text(varnel::payment_field::payee_name, "Typed Here");
            return Event::button(card.name(), c.button);
        });
        // Delete asks its question before the conflict is found, Change has no question. An answer
        // queued for the wrong button would shift the rest of the script.
        if (std::string(c.button) == "PMT-DelRecBtn") host.click("DelYesBtn");
        host.click("MsgOkBtn");
        std::string payee, notes;
        host.answer_run([&](Card& card) {
            payee = card.text(varnel::payment_field::payee_name);
            notes = card.text(varnel::payment_field::notes);
            return Event::button(card.name(), "PMT-ExitBtn");
        });
        open_payment_file(program);
        EXPECT_THAT(host.messages(), ElementsAre(std::string(c.message)));
        // "Typed Here" must be gone in each round. After a change elsewhere the card shows Jones
        // again with the new notes. After a delete elsewhere it shows Smithers, the record that
        // moved into the place of Jones, with the notes "March".
        EXPECT_EQ(payee, c.shown_payee);
        EXPECT_EQ(notes, c.shown_notes);
        std::vector<std::string> order;
        for (const Stored& s : stored_payments(file)) order.push_back(s.payee);
        EXPECT_EQ(order, c.left);
        EXPECT_TRUE(host.all_answers_used());
    }
}

// ---- delete ----------------------------------------------------------------------

TEST_F(PaymentCommandsTest, DeleteAsksThenRemovesAndShowsTheNowCurrentRecord) {
    // Seeding writes the records in the order given and does not sort, so the file holds Jones,
    // Smithers, adams. That is why Smithers, and not adams, is the record after Jones here.
    seed_payments(path("p.PMT"), {jones, smithers, adams});
    host.answer_file(path("p.PMT"));
    host.click("PMT-BOFBtn");
    host.click("PMT-DelRecBtn");
    // No closes the question without a message and leaves the record in place, so the second
    // Delete still means Jones. The single message expected at the end belongs to the Yes.
    host.click("DelNoBtn");
    host.click("PMT-DelRecBtn");
    host.press_esc();  // the question stays until Yes or No
    host.click("DelYesBtn");
    host.click("MsgOkBtn");
    std::string shown;
    // After the delete the card is filled from the record that took the deleted one's place, so a
    // further Delete would act on what the user sees.
    host.answer_run([&](Card& card) {
        shown = card.text(varnel::payment_field::payee_name);
        return Event::button(card.name(), "PMT-ExitBtn");
    });

    open_payment_file(program);

    EXPECT_THAT(host.messages(), ElementsAre("                 Record deleted."));
    EXPECT_EQ(shown, "Smithers");
    std::vector<std::string> order;
    for (const Stored& s : stored_payments(path("p.PMT"))) order.push_back(s.payee);
    EXPECT_THAT(order, ElementsAre("Smithers", "adams"));
    EXPECT_TRUE(host.all_answers_used());
}

// ---- navigation ------------------------------------------------------------------

TEST_F(PaymentCommandsTest, NavigationStopsQuietlyAtBothEnds) {
    seed_payments(path("p.PMT"), {jones, smithers, adams});
    host.answer_file(path("p.PMT"));
    std::vector<std::string> shown;
    // The run happens long after step has returned, so the button is captured by value and the
    // list by reference. The payee is noted before the click takes effect: each entry shows the
    // result of the button in the step before it.
    const auto step = [&](const char* button) {
        host.answer_run([&shown, button](Card& card) {
            shown.push_back(card.text(varnel::payment_field::payee_name));
            return Event::button(card.name(), button);
        });
    };
    // Gives the first entry a known value, since opening a file does not read a record onto the
    // card.
    payment_card().set_text(varnel::payment_field::payee_name, "");
    step("PMT-BOFBtn");
    step("PMT-NextRecBtn");
    step("PMT-PrevRecBtn");
    step("PMT-PrevRecBtn");
    step("PMT-EOFBtn");
    step("PMT-NextRecBtn");  // past the last record: the end of the file
    step("PMT-PrevRecBtn");
    step("PMT-ExitBtn");

    open_payment_file(program);

    // Read against the buttons: BOF brings Jones, Next Smithers, Prev Jones, and a second Prev
    // stays on Jones. EOF brings adams, Next moves past the last record while the card still shows
    // adams, and the Prev after it comes back to adams and not to Smithers, as the step is taken
    // from the end of the file.
    EXPECT_THAT(shown,
                ElementsAre("", "Jones", "Smithers", "Jones", "Jones", "adams", "adams", "adams"));
    EXPECT_TRUE(host.messages().empty());
}

// ---- save copy, help, clear ------------------------------------------------------

TEST_F(PaymentCommandsTest, SaveCopyLeavesTheCopyAsItWasAndGoesOnInTheOpenFile) {
    // The add comes after the copy, so the two files must differ by one record: two in the copy,
    // three in the file that stayed open. If the program had gone on in the copy, the counts would
    // be the other way round.
    seed_payments(path("p.PMT"), {jones, smithers});
    host.answer_file(path("p.PMT"));
    host.click("PMT-SaveBtn");
    host.answer_file(path("copy.PMT"));
    type_and_click(adams, "PMT-AddRecBtn");
    host.click("MsgOkBtn");
    host.click("PMT-ExitBtn");

    open_payment_file(program);

    const auto dialogs = host.entries("filebox");
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].card, "Save As...");
    EXPECT_EQ(dialogs[1].detail, "18 *.PMT " + path("copy.PMT"));
    // Both the remembered name and the title of the card window stay with the file that was
    // opened, although the dialog returned another path.
    EXPECT_EQ(program.payment_file_name, path("p.PMT"));
    EXPECT_EQ(host.entries("open").at(0).card, path("p.PMT"));
    EXPECT_EQ(stored_payments(path("copy.PMT")).size(), 2u);
    EXPECT_EQ(stored_payments(path("p.PMT")).size(), 3u);
}

// The file is closed for the copy and opened again: a change made right after goes to the
// record the card shows, not to the first record of the file.
TEST_F(PaymentCommandsTest, ChangeAfterSaveCopyGoesToTheRecordShown) {
    seed_payments(path("p.PMT"), {jones, smithers});
    host.answer_file(path("p.PMT"));
    // The last record is chosen so that a position lost in the reopening would show: a change that
    // went to the first record would land on Jones.
    host.click("PMT-EOFBtn");  // Smithers, the last record
    host.click("PMT-SaveBtn");
    host.answer_file(path("copy.PMT"));
    host.answer_run([](Card& card) {
        card.set_text(varnel::payment_field::notes, "changed after the copy");
        return Event::button(card.name(), "PMT-ChgRecBtn");
    });
    host.click("MsgOkBtn");
    host.click("PMT-ExitBtn");

    open_payment_file(program);

    const auto stored = stored_payments(path("p.PMT"));
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].payee, "Jones");
    EXPECT_EQ(stored[1].payee, "Smithers");
    // Stored carries no notes, so the file is read here once more through a card of its own,
    // record by record. The payees checked above show that the change did not alter the order.
    Card check(payment_card().shared_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::existing, file, path("p.PMT"), check), 1);
    move_record(move_mode::first, file);
    read_record(file);
    EXPECT_EQ(check.text(varnel::payment_field::notes), "");
    move_record(move_mode::next, file);
    read_record(file);
    EXPECT_EQ(check.text(varnel::payment_field::notes), "changed after the copy");
}

// A copy that cannot be made (onto the file itself) is told; the file goes on as it was.
TEST_F(PaymentCommandsTest, FailedCopyIsToldAndTheFileStaysInUse) {
    seed_payments(path("p.PMT"), {jones});
    // A file that another program has open is not replaced by the copy.
    seed_payments(path("held.PMT"), {adams});
    // This cardfile stays open until the test ends, so the second copy meets a file in use.
    // Reading the held file again at the end works even so; what is refused is replacing it.
    Card holder_card(payment_card().shared_def());
    Cardfile holder;
    ASSERT_EQ(open_cardfile(open_mode::existing, holder, path("held.PMT"), holder_card), 1);
    host.answer_file(path("p.PMT"));
    host.click("PMT-SaveBtn");
    // The two failures need different targets, first the open file itself and then the held one,
    // and each has its own message. After either of them the loop must go on with p.PMT open.
    host.answer_file(path("p.PMT"));
    host.click("MsgOkBtn");
    host.click("PMT-SaveBtn");
    host.answer_file(path("held.PMT"));
    host.click("MsgOkBtn");
    host.answer_run([&](Card& card) {
        EXPECT_TRUE(program.payment_file.is_open());
        return Event::button(card.name(), "PMT-ExitBtn");
    });
    open_payment_file(program);
    EXPECT_THAT(host.messages(), ElementsAre("     The copy could not be made.",
                                             " No copy: that file is open elsewhere."));
    // The counts and the payee show that neither target was touched: the file was not copied over
    // itself and the held file still has its own record.
    EXPECT_EQ(stored_payments(path("p.PMT")).size(), 1u);
    ASSERT_EQ(stored_payments(path("held.PMT")).size(), 1u);
    EXPECT_EQ(stored_payments(path("held.PMT"))[0].payee, "adams");
}

TEST_F(PaymentCommandsTest, CancelledSaveCopyKeepsTheFileOpen) {
    seed_payments(path("p.PMT"), {jones});
    host.answer_file(path("p.PMT"));
    host.click("PMT-SaveBtn");
    host.answer_file("");
    // Checked within the run, because Exit closes the file and afterwards a file closed by the
    // dialog would look the same.
    host.answer_run([&](Card& card) {
        EXPECT_TRUE(program.payment_file.is_open());
        return Event::button(card.name(), "PMT-ExitBtn");
    });
    open_payment_file(program);
    EXPECT_FALSE(std::filesystem::exists(path("copy.PMT")));
    EXPECT_TRUE(host.all_answers_used());
}

// A file that cannot be opened again after the copy is named, and an add on it is
// refused with its own line instead of vanishing.
TEST_F(PaymentCommandsTest, FileLostDuringSaveCopyIsToldAndAddsAreRefused) {
    seed_payments(path("p.PMT"), {jones});
    host.answer_file(path("p.PMT"));
    host.answer_run([&](Card& card) {
        // Another program replaces the file while it is open here.
        std::ofstream junk(path("junk"));
        // The junk is written under another name and closed first, then moved over p.PMT in one
        // step. The program goes on holding the file it opened, and meets the junk when it opens
        // that path again after the copy.
        junk << "not a cardfile\n";
        junk.close();
        std::filesystem::rename(path("junk"), path("p.PMT"));
        return Event::button(card.name(), "PMT-SaveBtn");
    });
    host.answer_file(path("copy.PMT"));
    host.click("MsgOkBtn");
    // The card keeps running although no payment file is open now. The add must then end in a
    // message, as the typed payment would otherwise be lost without a word, and Exit must still
    // leave the card.
    type_and_click(adams, "PMT-AddRecBtn");
    host.click("MsgOkBtn");
    host.click("PMT-ExitBtn");

    open_payment_file(program);

    EXPECT_THAT(host.messages(), ElementsAre(std::string(failure_message::payment_file_not_opened),
                                             std::string(failure_message::record_not_added)));
    EXPECT_TRUE(host.all_answers_used());
}

// A payment file whose record numbers are used up takes no more payments: the add says
// so in a line of its own.
TEST_F(PaymentCommandsTest, AnAddToAFileThatTakesNoMoreRecordsSaysSo) {
    seed_payments(path("p.PMT"), {jones});
    {
        sqlite3* db = nullptr;
        // A payment file is an SQLite database. The number set here is the largest a signed 64-bit
        // integer can hold, and sqlite_sequence keeps the highest record number given out, so the
        // next insert finds no number left. This reaches the limit without adding records up to
        // it.
        ASSERT_EQ(sqlite3_open(path("p.PMT").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "UPDATE sqlite_sequence SET seq = 9223372036854775807 "
                               "WHERE name = 'records'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        // Closed before the program opens the file, so that the failure comes from the used-up
        // numbers and not from a second connection.
        sqlite3_close(db);
    }
    host.answer_file(path("p.PMT"));
    type_and_click(adams, "PMT-AddRecBtn");
    host.click("MsgOkBtn");
    host.click("PMT-ExitBtn");
    open_payment_file(program);
    EXPECT_THAT(host.messages(), ElementsAre("  The file can take no more records."));
    EXPECT_TRUE(host.all_answers_used());
}

TEST_F(PaymentCommandsTest, HelpOpensThePaymentCardTopic) {
    host.answer_file(path("p.PMT"));
    host.click("PMT-HelpBtn");
    host.click("PMT-ExitBtn");
    new_payment_file(program);
    const auto help = host.entries("help");
    ASSERT_EQ(help.size(), 1u);
    EXPECT_EQ(help[0].detail, "27");
    // The topic is handed to the host and also kept in the program, together with the mark that
    // help was used, so both places must agree.
    EXPECT_EQ(program.help_context, 27);
    EXPECT_TRUE(program.help_used);
}

TEST_F(PaymentCommandsTest, ClearBlanksTheCardAndFocusesTheDate) {
    host.answer_file(path("p.PMT"));
    type_and_click(smithers, "PMT-ClearBtn");
    std::string date, payee, focus;
    // The amount and the kind start at -1, which a cleared card does not give. If the last run did
    // not take place, the checks for 0 would fail instead of passing by chance.
    double amount = -1;
    int kind = -1;
    host.answer_run([&](Card& card) {
        date = card.text(varnel::payment_field::date);
        payee = card.text(varnel::payment_field::payee_name);
        amount = card.number(varnel::payment_field::amount_to_pay);
        kind = card.choice(varnel::payment_field::kind);
        focus = card.chosen_object();
        return Event::button(card.name(), "PMT-ExitBtn");
    });
    new_payment_file(program);
    EXPECT_EQ(date, varnel::blank::date);
    EXPECT_EQ(payee, "");
    EXPECT_EQ(amount, 0);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(focus, varnel::payment_field::date);
    // Clear works on the card alone: the typed payment has not reached the file.
    EXPECT_TRUE(stored_payments(path("p.PMT")).empty());
}

// ---- print -----------------------------------------------------------------------

TEST_F(PaymentCommandsTest, PrintPutsThreePaymentCardsOnAPage) {
    // Four records at three to a page give one full page and a second with a single card. A number
    // divisible by three would not show that a last, partly filled page is printed.
    seed_payments(path("p.PMT"), {jones, smithers, adams, jones});
    host.answer_file(path("p.PMT"));
    host.click("PMT-PrintBtn");
    // The print card runs inside the payment card's loop: its options, the printer dialog and its
    // own Exit come first, then the payment card runs again and needs an Exit too.
    host.answer_run([](Card& card) {
        card.set_choice("PR-Options", 2);
        return Event::button(card.name(), "PR-ContBtn");
    });
    host.answer_printer(true);
    host.click("PR-ExitBtn");
    host.click("PMT-ExitBtn");

    open_payment_file(program);

    ASSERT_EQ(host.jobs().size(), 1u);
    const PrintJob& job = host.jobs()[0];
    ASSERT_EQ(job.pages.size(), 2u);
    EXPECT_EQ(job.pages[0].cards.size(), 3u);
    EXPECT_EQ(job.pages[1].cards.size(), 1u);
    EXPECT_EQ(job.pages[0].cards[0].def->name, "PMT-Card");
}

// ---- get payment information -----------------------------------------------------

class GetPaymentInformationTest : public PaymentFlowTest {
  protected:
    // Writes a case file with one record through a card of its own, built on the definition of the
    // program's case card. The file is closed at the end so that the command under test can open
    // it afresh.
    void seed_case(const std::string& file_name) {
        Card card(program.cards.card("CPR-Card").shared_def());
        Cardfile file;
        ASSERT_EQ(open_cardfile(open_mode::create, file, file_name, card), 1) << file.reason();
        card.set_text(varnel::case_field::child_name, "Emma Stored");
        card.set_text(varnel::case_field::payee_name, "Paul Stored");
        card.set_number(varnel::case_field::payment_amount, 410.25);
        card.set_text(varnel::case_field::case_number, "C-1");
        ASSERT_EQ(add_record(file), 1) << file.reason();
        close_cardfile(file);
    }
};

// The values taken are those the case card showed when it was left, stored or typed.
TEST_F(GetPaymentInformationTest, TakesWhatTheCaseCardShowedWhenLeft) {
    seed_case(path("c.CPR"));
    // Empties the program's case card, so that the values found later can come from nowhere but
    // the record in the file.
    program.cards.card("CPR-Card").clear();
    host.answer_file(path("p.PMT"));
    host.click("PMT-GetPmtInfoBtn");
    host.answer_file(path("c.CPR"));
    // First round: show the stored record and leave by Exit.
    host.click("CPR-BOFBtn");
    host.click("CPR-ExitBtn");
    Payment seen_stored;
    std::string focus_stored;
    // The first look at the payment card after the case card was left by Exit. The kind and the
    // notes are filled with fixed values, as they are not compared; the click then starts the
    // second round from the same card.
    host.answer_run([&](Card& card) {
        seen_stored = {card.text(varnel::payment_field::date),
                       card.text(varnel::payment_field::payee_name),
                       card.text(varnel::payment_field::support_for),
                       card.number(varnel::payment_field::amount_to_pay),
                       card.number(varnel::payment_field::transaction_amount),
                       0,
                       ""};
        focus_stored = card.chosen_object();
        return Event::button(card.name(), "PMT-GetPmtInfoBtn");
    });
    // Second round: type over the case card without storing, leave by the close box.
    host.answer_file(path("c.CPR"));
    // No button of the case card that stores is clicked, so the file still holds Paul Stored and
    // 410.25. Finding the typed values on the payment card afterwards shows that they were taken
    // from the case card and not read from the file again.
    host.answer_run([](Card& card) {
        card.set_text(varnel::case_field::child_name, "Typed Child");
        card.set_text(varnel::case_field::payee_name, "Typed Payee");
        card.set_number(varnel::case_field::payment_amount, 12.5);
        return Event::close_box();
    });
    Payment seen_typed;
    host.answer_run([&](Card& card) {
        seen_typed = {card.text(varnel::payment_field::date),
                      card.text(varnel::payment_field::payee_name),
                      card.text(varnel::payment_field::support_for),
                      card.number(varnel::payment_field::amount_to_pay),
                      card.number(varnel::payment_field::transaction_amount),
                      0,
                      ""};
        return Event::button(card.name(), "PMT-ExitBtn");
    });

    new_payment_file(program);

    EXPECT_EQ(seen_stored.payee, "Paul Stored");
    EXPECT_EQ(seen_stored.child, "Emma Stored");
    // One payment amount of the case fills both the amount to pay and the transaction amount.
    // 410.25 and 12.5 have exact binary forms, so comparing the doubles for equality is sound
    // here.
    EXPECT_EQ(seen_stored.amount, 410.25);
    EXPECT_EQ(seen_stored.transaction, 410.25);
    // The date set when the new file was opened is still there: taking over the case values leaves
    // it alone, and the focus goes on to the kind, which the case does not supply.
    EXPECT_EQ(seen_stored.date, "12-22-2026");
    EXPECT_EQ(focus_stored, varnel::payment_field::kind);
    EXPECT_EQ(seen_typed.payee, "Typed Payee");
    EXPECT_EQ(seen_typed.child, "Typed Child");
    EXPECT_EQ(seen_typed.amount, 12.5);
    EXPECT_EQ(seen_typed.transaction, 12.5);
    // Each round opens the case file anew and closes it when the case card is left. Hence three
    // dialogs: one for the payment file and one for each of the two rounds.
    EXPECT_FALSE(program.case_file.is_open());
    const auto dialogs = host.entries("filebox");
    ASSERT_EQ(dialogs.size(), 3u);
    EXPECT_EQ(dialogs[1].card, "Open CPR Database");
    EXPECT_EQ(dialogs[1].detail, "23 *.CPR " + path("c.CPR"));
    EXPECT_TRUE(host.all_answers_used());
}

TEST_F(GetPaymentInformationTest, CaseFileThatCannotBeOpenedIsNamedAndTheCardKeepsItsValues) {
    {
        std::ofstream junk(path("junk.CPR"));
        junk << "no case file\n";
    }
    host.answer_file(path("p.PMT"));
    // The card is filled in first, so that there is something to lose if the failed opening
    // cleared the payment card or took over values from an unread case card.
    type_and_click(smithers, "PMT-GetPmtInfoBtn");
    host.answer_file(path("junk.CPR"));
    host.click("MsgOkBtn");
    std::string payee;
    host.answer_run([&](Card& card) {
        payee = card.text(varnel::payment_field::payee_name);
        return Event::button(card.name(), "PMT-ExitBtn");
    });

    new_payment_file(program);

    EXPECT_THAT(host.messages(), ElementsAre("       This is not a Varnel file."));
    // With no case file open the case card must not come up; the command goes from the message
    // straight back to the payment card.
    EXPECT_EQ(runs_of("CPR-Card"), 0);
    EXPECT_EQ(payee, "Smithers");
    EXPECT_TRUE(host.all_answers_used());
}

// Turning back at the case dialog takes the same way back to the payment card as a failed opening,
// but without a message: the typed payment stays and the case card does not run.
TEST_F(GetPaymentInformationTest, CancelledCaseDialogChangesNothing) {
    host.answer_file(path("p.PMT"));
    type_and_click(smithers, "PMT-GetPmtInfoBtn");
    host.answer_file("");
    std::string payee;
    host.answer_run([&](Card& card) {
        payee = card.text(varnel::payment_field::payee_name);
        return Event::button(card.name(), "PMT-ExitBtn");
    });
    new_payment_file(program);
    EXPECT_EQ(payee, "Smithers");
    EXPECT_THAT(host.messages(), IsEmpty());
    EXPECT_EQ(runs_of("CPR-Card"), 0);
}

}  // namespace
}  // namespace varnel::payments::testing
