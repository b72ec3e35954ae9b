// Creating and opening case files, the case card window and its loop, Save As, and the
// case values remembered for the payment card.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cases/case_commands.h>

#include <varnel/record_names.h>
#include "case_fixture.h"

namespace varnel::cases::testing {
namespace {

using ::testing::ElementsAre;

// Gives a row that differs from the default only in its child name. Like its namesake in the
// command tests it sits in an unnamed namespace, so both can be linked into one program.
CaseRow named(const std::string& child) {
    CaseRow row;
    row.child = child;
    return row;
}

class CaseFiles : public CaseFlowTest {};

TEST_F(CaseFiles, OpenShowsTheCaseCardWindowTitledWithTheFileName) {
    const std::string file = make_case_file("open.CPR", {named("A")});
    click_case("CPR-ExitBtn");
    open_and_run(file);

    const auto dialog = host.entries("filebox");
    ASSERT_EQ(dialog.size(), 1u);
    EXPECT_EQ(dialog[0].card, "Open CPR Database");
    // The log joins the dialog's number, its file pattern and the chosen path into one text, so a
    // change to any of the three fails here.
    EXPECT_EQ(dialog[0].detail, "23 *.CPR " + file);
    const auto opened = host.entries("open");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].card, file);
    EXPECT_EQ(opened[0].rect, (Rect{109, 55, 716, 467}));
    EXPECT_EQ(opened[0].style, window_style::caption | window_style::close_box);
    EXPECT_EQ(host.entries("close").size(), 1u);
    // The window is closed once and the file with it. The tests that read a case file afterwards
    // rely on the card having let go of it.
    EXPECT_FALSE(program.case_file.is_open()) << "leaving the card closes the file";
    EXPECT_EQ(current_window(), 1) << "the main window is current again";
}

TEST_F(CaseFiles, NewCreatesAnEmptyCaseFileThatTakesRecords) {
    const std::string file = path("new.CPR");
    // new_case_file is called directly here, so the answer to its file dialog has to be queued by
    // hand, ahead of the answers for the card.
    host.answer_file(file);
    on_case_card([](Card& c) { fill(c, named("FRESH")); }, "CPR-AddRecBtn");
    ok_message();
    click_case("CPR-ExitBtn");
    new_case_file(program);

    const auto dialog = host.entries("filebox");
    ASSERT_EQ(dialog.size(), 1u);
    EXPECT_EQ(dialog[0].card, "New CPR Database");
    EXPECT_EQ(dialog[0].detail, "19 *.CPR " + file);
    EXPECT_EQ(program.case_file_name, file);
    EXPECT_THAT(texts_in_file(file, varnel::case_field::child_name), ElementsAre("FRESH"));
}

// An empty path is how the scripted host cancels a dialog. After it neither command may open a
// window, show a message or leave a file open.
TEST_F(CaseFiles, CancelledDialogDoesNothing) {
    // Both commands take the program and have the same type, so their addresses can share one list
    // and one loop body.
    for (auto command : {&new_case_file, &open_case_file}) {
        host.clear_log();
        host.answer_file("");
        command(program);
        EXPECT_TRUE(host.entries("open").empty());
        EXPECT_TRUE(messages().empty());
        EXPECT_FALSE(program.case_file.is_open());
        EXPECT_TRUE(host.all_answers_used());
    }
}

// Prepares one file for each way of failing, then tries them in turn. Each round must end the same
// way: one message with its sound, no run of the case card and no open file.
TEST_F(CaseFiles, FileThatIsNoCaseFileIsToldInOneLineAndNoCardRuns) {
    const std::string garbage = path("garbage.CPR");
    std::ofstream(garbage) << "this is not a case file, just some text\n";
    const std::string empty = path("empty.CPR");
    // The braces matter: with parentheses the line would declare a variable named empty instead of
    // creating a file of no length.
    std::ofstream{empty};
    // A cardfile of another card: the payment card.
    const std::string payments = path("payments.CPR");
    {
        // The inner block ends the life of this Cardfile before the same path is opened as a case
        // file below.
        Cardfile other;
        ASSERT_EQ(open_cardfile(open_mode::create, other, payments, card("PMT-Card")), 1);
    }
    // A case file of a newer format (the format version in the file's header raised).
    const std::string newer = make_case_file("newer.CPR", {named("A")});
    {
        std::fstream f(newer, std::ios::in | std::ios::out | std::ios::binary);
        // In an SQLite file the four bytes from offset 60 hold the user version, highest byte
        // first. The bytes 0, 0, 0 and 0x63 make it 99. The length 4 is given because the text
        // starts with zero bytes and would otherwise count as empty.
        f.seekp(60);
        f.write("\0\0\0\x63", 4);
    }
    // A case file cut in half.
    std::vector<CaseRow> many(300, named("A"));
    const std::string damaged = make_case_file("damaged.CPR", many);
    // The first half stays, header included, so the file is still recognised and the message
    // speaks of damage and not of a foreign file.
    std::filesystem::resize_file(damaged, std::filesystem::file_size(damaged) / 2);
    // A case file that another program has open.
    const std::string held = make_case_file("held.CPR", {named("A")});
    Card other_card(case_card().shared_def());
    Cardfile holder;
    // The holder lives to the end of the test, so the file counts as open elsewhere for as long as
    // the rounds last.
    ASSERT_EQ(open_cardfile(open_mode::existing, holder, held, other_card), 1);
    // A case file whose open-file mark is a folder: nothing could keep it from being
    // replaced under another program.
    const std::string unguarded = make_case_file("unguarded.CPR", {named("A")});
    // The mark's name is a dot, the file's name and ".varnel-lock", in the same folder. With a
    // folder already there, no lock file of that name can be made.
    std::filesystem::create_directory(path(".unguarded.CPR.varnel-lock"));
    struct Case {
        const char* what;
        std::string file;
        // Chooses New instead of Open for the round. The two lock cases need New, as only that
        // would replace a file that is already there.
        bool create;
        const char* message;
    };
    const Case cases[] = {
        {"not a database", garbage, false, "       This is not a Varnel file."},
        {"empty file", empty, false, "       This is not a Varnel file."},
        {"payment file", payments, false, "This is a payment file, not a case file."},
        {"missing file", path("missing.CPR"), false, "        The file does not exist."},
        {"newer format", newer, false, "     A newer Varnel made this file."},
        {"damaged file", damaged, false, " The file is damaged and cannot be used."},
        {"new in a missing folder", path("no/such/folder/new.CPR"), true,
         "   The case file could not be created."},
        {"new over a file open elsewhere", held, true, "That file is open elsewhere: kept as is."},
        {"new over a file whose lock is unusable", unguarded, true,
         "Not replaced: its lock file is unusable."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.clear_log();
        host.answer_file(c.file);
        ok_message();
        c.create ? new_case_file(program) : open_case_file(program);
        EXPECT_THAT(messages(), ElementsAre(c.message));
        EXPECT_THAT(sounds(), ElementsAre("sound002.wav"));
        EXPECT_EQ(runs_of("CPR-Card"), 0) << "the card does not run on no file";
        const auto opened = host.entries("open");
        // The case card window must wait until the file has been opened: the only window in the
        // log is the message, recognised by its rectangle.
        ASSERT_EQ(opened.size(), 1u) << "only the message window opens";
        EXPECT_EQ(opened[0].rect, (Rect{137, 139, 436, 212}));
        EXPECT_FALSE(program.case_file.is_open());
        EXPECT_TRUE(host.all_answers_used());
    }
}

// Enters the loop directly, without New or Open before it. The loop has to check for an open file
// by itself and return after the message.
TEST_F(CaseFiles, LoopEnteredWithNoOpenFileTellsAndRunsNoCard) {
    ok_message();
    case_card_loop(program);
    EXPECT_THAT(messages(), ElementsAre("   The case file could not be opened."));
    EXPECT_EQ(runs_of("CPR-Card"), 0);
}

TEST_F(CaseFiles, CloseBoxLeavesTheCardLikeExit) {
    const std::string file = make_case_file("close.CPR", {named("A")});
    host.close_box();
    open_and_run(file);
    EXPECT_EQ(runs_of("CPR-Card"), 1);
    EXPECT_FALSE(program.case_file.is_open());
    EXPECT_EQ(host.entries("close").size(), 1u);
}

// Esc ends a run of the card but does not leave the loop, so the card runs a second time and takes
// the Exit click.
TEST_F(CaseFiles, EscShowsTheCardAgain) {
    const std::string file = make_case_file("esc.CPR", {named("A")});
    host.press_esc();
    click_case("CPR-ExitBtn");
    open_and_run(file);
    EXPECT_EQ(runs_of("CPR-Card"), 2);
}

// The typed values are never saved with Change, yet they are what is remembered, while the file
// still holds STORED. The values come from the card and not from the record.
TEST_F(CaseFiles, RememberedValuesAreThoseOnTheCardWhenItClosed) {
    const std::string file = make_case_file("remember.CPR", {named("STORED")});
    click_case("CPR-BOFBtn");
    on_case_card(
        [](Card& c) {
            c.set_text(varnel::case_field::child_name, "TYPED CHILD");
            c.set_text(varnel::case_field::payee_name, "TYPED PAYEE");
            c.set_number(varnel::case_field::payment_amount, 42.5);
        },
        "CPR-ExitBtn");
    open_and_run(file);
    EXPECT_EQ(program.remembered.child_name, "TYPED CHILD");
    EXPECT_EQ(program.remembered.payee_name, "TYPED PAYEE");
    EXPECT_EQ(program.remembered.amount, 42.5);
    EXPECT_THAT(texts_in_file(file, varnel::case_field::child_name), ElementsAre("STORED"));
}

TEST_F(CaseFiles, RememberedValuesAreTakenBeforeClear) {
    // The values are taken after the navigation group, before add ... clear act, so a
    // Clear followed by closing with the close box leaves the cleared card's values.
    const std::string file = make_case_file("remember2.CPR", {named("STORED")});
    click_case("CPR-BOFBtn");
    click_case("CPR-ClearBtn");
    std::string remembered_during_run;
    // The third run looks at what the pass with Clear had remembered: STORED, taken while the
    // record was still on the card. Closing then takes the values once more, now from the emptied
    // card, which leaves "".
    host.answer_run([&](Card&) {
        remembered_during_run = program.remembered.child_name;
        return Event::close_box();
    });
    open_and_run(file);
    EXPECT_EQ(remembered_during_run, "STORED");
    EXPECT_EQ(program.remembered.child_name, "");
}

// ---- Save As --------------------------------------------------------------------------

class SaveAs : public CaseFlowTest {};

// C is added after the copy was made, so it may appear only in the own file: A, B, C there against
// A, B in the copy.
TEST_F(SaveAs, CopyHoldsTheRecordsOfThatMomentAndWorkGoesOnInTheOwnFile) {
    const std::string file = make_case_file("own.CPR", {named("A"), named("B")});
    const std::string copy = path("copy.CPR");
    host.answer_file(file);  // the open dialog comes before the Save As dialog
    // The click is queued before the path because the Save As dialog opens only in response to it.
    click_case("CPR-FileSaveBtn");
    host.answer_file(copy);
    on_case_card([](Card& c) { fill(c, named("C")); }, "CPR-AddRecBtn");
    ok_message();
    click_case("CPR-ExitBtn");
    open_case_file(program);

    const auto dialogs = host.entries("filebox");
    ASSERT_EQ(dialogs.size(), 2u);
    EXPECT_EQ(dialogs[1].card, "Save As...");
    EXPECT_EQ(dialogs[1].detail, "18 *.CPR " + copy);
    EXPECT_EQ(program.case_file_name, file);
    EXPECT_EQ(host.entries("open")[0].card, file) << "the window keeps its title";
    EXPECT_THAT(messages(), ElementsAre("             Record added to file."));
    EXPECT_THAT(texts_in_file(file, varnel::case_field::child_name), ElementsAre("A", "B", "C"));
    EXPECT_THAT(texts_in_file(copy, varnel::case_field::child_name), ElementsAre("A", "B"));
}

// The file is closed for the copy and opened again: a change right after it goes to the
// record the card shows, not to the first record of the file.
TEST_F(SaveAs, ChangeAfterTheCopyGoesToTheRecordShown) {
    const std::string file = make_case_file("own.CPR", {named("A"), named("B"), named("C")});
    host.answer_file(file);  // the open dialog comes before the Save As dialog
    click_case("CPR-BOFBtn");
    click_case("CPR-NextRecBtn");  // B
    click_case("CPR-FileSaveBtn");
    host.answer_file(path("copy.CPR"));
    // With B still current the amounts become 100, 9, 100. Had the file come back on its first
    // record, the 9 would have gone there. The copy was made earlier and keeps 100 three times.
    on_case_card([](Card& c) { c.set_number(varnel::case_field::payment_amount, 9); },
                 "CPR-ChgRecBtn");
    ok_message();
    click_case("CPR-ExitBtn");
    open_case_file(program);
    EXPECT_THAT(messages(), ElementsAre("                Record modified."));
    EXPECT_THAT(texts_in_file(file, varnel::case_field::child_name), ElementsAre("A", "B", "C"));
    EXPECT_THAT(numbers_in_file(file, varnel::case_field::payment_amount),
                ElementsAre(100, 9, 100));
    EXPECT_THAT(numbers_in_file(path("copy.CPR"), varnel::case_field::payment_amount),
                ElementsAre(100, 100, 100));
}

TEST_F(SaveAs, CancelledDialogChangesNothing) {
    const std::string file = make_case_file("own.CPR", {named("A")});
    host.answer_file(file);  // the open dialog comes before the Save As dialog
    click_case("CPR-FileSaveBtn");
    host.answer_file("");
    click_case("CPR-ExitBtn");
    open_case_file(program);
    EXPECT_TRUE(messages().empty());
    // The cancelled dialog leads back to the card, which runs again for Exit.
    EXPECT_EQ(runs_of("CPR-Card"), 2);
}

// The file is closed while a copy is tried, so after each failure it must be open again and
// usable. The files that were to be replaced must keep their own records.
TEST_F(SaveAs, FailedCopyIsToldAndTheOwnFileStaysInUse) {
    const std::string file = make_case_file("own.CPR", {named("A")});
    // A file that another program has open is not replaced by the copy.
    const std::string held = make_case_file("held.CPR", {named("HELD")});
    Card holder_card(case_card().shared_def());
    Cardfile holder;
    // Kept open through all the rounds, so HELD is protected each time and not only in its own
    // round.
    ASSERT_EQ(open_cardfile(open_mode::existing, holder, held, holder_card), 1);
    const std::string unguarded = make_case_file("unguarded.CPR", {named("UNGUARDED")});
    // Here the mark is a symbolic link to a name that the test never creates, a second way,
    // besides a folder, to make a lock file unusable.
    std::filesystem::create_symlink(path("elsewhere"), path(".unguarded.CPR.varnel-lock"));
    struct Case {
        const char* what;
        std::string copy;
        const char* message;
    };
    const Case cases[] = {
        {"onto itself", file, "     The copy could not be made."},
        {"into a missing folder", path("no/such/folder/copy.CPR"),
         "     The copy could not be made."},
        {"onto a file open elsewhere", held, " No copy: that file is open elsewhere."},
        {"onto a file whose lock is unusable", unguarded,
         " No copy: that file's lock is unusable."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.clear_log();
        host.answer_file(file);  // the open dialog comes before the Save As dialog
        click_case("CPR-FileSaveBtn");
        host.answer_file(c.copy);
        ok_message();
        // Moving to the last record forces a read from the file, so the A noted in the next run
        // shows that it really was reopened.
        click_case("CPR-EOFBtn");
        std::string shown;
        on_case_card([&](Card& card) { shown = card.text(varnel::case_field::child_name); },
                     "CPR-ExitBtn");
        open_case_file(program);
        EXPECT_THAT(messages(), ElementsAre(c.message));
        EXPECT_EQ(shown, "A") << "the case file is open again";
        EXPECT_THAT(texts_in_file(file, varnel::case_field::child_name), ElementsAre("A"));
        EXPECT_THAT(texts_in_file(held, varnel::case_field::child_name), ElementsAre("HELD"));
        EXPECT_THAT(texts_in_file(unguarded, varnel::case_field::child_name),
                    ElementsAre("UNGUARDED"));
    }
}

// A copy service that spoils the file it was asked to copy, so that it cannot be opened
// again: the card must not go on running on no file.
int spoiling_copy(const std::string& from, const std::string& to, WindowId) {
    // Truncating the source leaves seven characters of text in place of the case file. Returning 1
    // reports success all the same, so the program goes on to reopen the file and meets the
    // failure there.
    std::ofstream(from, std::ios::trunc) << "spoiled";
    std::ofstream(to) << "spoiled";
    return 1;
}

TEST_F(SaveAs, FileThatCannotBeOpenedAgainIsToldAndTheCardCloses) {
    const std::string file = make_case_file("own.CPR", {named("A")});
    program.bbx.Copy_a_File = &spoiling_copy;
    host.answer_file(file);  // the open dialog comes before the Save As dialog
    click_case("CPR-FileSaveBtn");
    host.answer_file(path("copy.CPR"));
    // The last answer in the script. No Exit click follows, because the card has to close by
    // itself once the message has been confirmed.
    ok_message();
    open_case_file(program);
    EXPECT_THAT(messages(), ElementsAre("  The case file could not be reopened."));
    // The one run is the one that clicked Save As. A second would mean that the card went on
    // without a file.
    EXPECT_EQ(runs_of("CPR-Card"), 1);
    EXPECT_FALSE(program.case_file.is_open());
    EXPECT_EQ(host.entries("close").size(), 2u) << "message window and case card window";
    EXPECT_TRUE(host.all_answers_used());
}

}  // namespace
}  // namespace varnel::cases::testing
