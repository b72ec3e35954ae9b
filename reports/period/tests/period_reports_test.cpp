// The period reports on the scripted host: the options card and its checks, the views'
// paging in both modules and both report kinds, and the printed reports' pages.
#include <gmock/gmock.h>

#include <varnel/flow/file_messages.h>

#include <fstream>
#include <limits>

#include <varnel/flow/print_job.h>
#include <varnel/record_names.h>

#include <print_job_lines.h>

#include "period_fixture.h"

namespace varnel::reports::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// ---------------------------------------------------------------------------------------
// The frame

struct CheckCase {
    // Becomes the case's name in the test output through the suite's name function, so it must be
    // unique in the suite and hold only letters, digits or underscores.
    const char* about;
    // The choice handed to options(): 0 leaves the kind unchosen, 1 asks for a date range.
    // Complete file (2) has no case here because it passes without any look at the dates.
    int kind;
    const char* from;
    const char* to;
    // The one message expected. A case may break several rules at once, and then this is the
    // message of the rule that is checked first.
    const char* message;
    // The object on the options card that must hold the focus once the message has been answered.
    const char* focus;
};

class OptionsCheck : public PeriodTest, public ::testing::WithParamInterface<CheckCase> {};

// Three card runs are queued: the options as typed, the OK of the message window, and the Exit
// that enter() adds for the options card's second run. A failed check must therefore lead back to
// the options card, or the answers would not fit the runs.
TEST_P(OptionsCheck, TheFirstFailingCheckIsToldAndTheFocusGoesToTheFieldToMend) {
    write_file(numbered(3));
    const CheckCase& c = GetParam();
    options(c.kind, c.from, c.to);
    host.click("MsgOkBtn");
    enter();
    EXPECT_THAT(host.messages(), ElementsAre(c.message));
    // The last focus entry is the one that counts, since the log may hold earlier ones from the
    // card's opening. The assertion on emptiness must come first because back() on an empty vector
    // is undefined.
    const auto focus = host.entries("focus");
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus.back().card, "R-Options");
    EXPECT_EQ(focus.back().detail, c.focus);
    for (const auto& run : host.entries("run")) EXPECT_NE(run.card, view(Range::date_range).card);
    // The message window stands over the options card, with the stop icon.
    const auto opened = host.entries("open");
    // Two windows although the options card runs twice: its window stays open under the message
    // and is not opened again for the second run.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1].rect, (Rect{17, 31, 316, 104}));
    EXPECT_EQ(opened[1].style, window_style::icon_stop);
    EXPECT_TRUE(host.all_answers_used());
}

// The cases fix the order of the checks. NoKind also has an inverted range, yet the missing kind
// is told; NoFromDateEvenWithATo and NoDates show that From is looked at before To. The last case
// needs a comparison by key: as text "01-01-1996" sorts before "12-31-1995" and would pass, but
// 19960101 is greater than 19951231.
INSTANTIATE_TEST_SUITE_P(
    InOrder, OptionsCheck,
    ::testing::Values(CheckCase{"NoKind", 0, "01-01-1995", "01-01-1994", message::no_option,
                                "R-Opt-DRCF"},
                      CheckCase{"NoFromDateEvenWithATo", 1, "", "12-31-1995", message::no_from_date,
                                "R-Opt-FromDt"},
                      CheckCase{"NoDates", 1, "", "", message::no_from_date, "R-Opt-FromDt"},
                      CheckCase{"NoToDate", 1, "01-01-1995", "", message::no_to_date, "R-Opt-ToDt"},
                      CheckCase{"ToBeforeFromAcrossYears", 1, "01-01-1996", "12-31-1995",
                                message::inverted_range, "R-Opt-FromDt"}),
    [](const auto& i) { return std::string(i.param.about); });

// A parameterised test's folder lies in the temporary folder itself, so that removing it
// at the end leaves nothing behind (a folder named after the test and its "/0" made one
// inside another, and only the inner one went).
class FixtureFolder : public PeriodTest, public ::testing::WithParamInterface<int> {};

TEST_P(FixtureFolder, LiesInTheTemporaryFolderItself) {
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // equivalent() asks whether both paths lead to the same directory on disk, so a temporary path
    // that goes through a symbolic link or is spelled differently still matches.
    EXPECT_TRUE(
        std::filesystem::equivalent(folder.parent_path(), std::filesystem::temp_directory_path()))
        << folder;
}

// The value 1 is not read by the test. It is there because a parameterised test needs at least
// one, and with it the test's name gets the suffix that the folder's name has to cope with.
INSTANTIATE_TEST_SUITE_P(Any, FixtureFolder, ::testing::Values(1));

// Looks at the dates at two moments: while the message stands over the options card, when they
// must still be readable, and at the next run of the card, when they must be blank.
TEST_F(PeriodTest, AnInvertedRangeEmptiesBothDatesAfterItsMessage) {
    write_file(numbered(3));
    options(1, "01-01-1996", "12-31-1995");
    std::vector<std::string> during;
    // The answer runs inside the message window, so it reaches past its own argument to the
    // options card through card(). It captures locals by reference, which holds because enter(1)
    // uses up the answers before this test returns.
    host.answer_run([&](Card& msg) {
        during = {card("R-Options").text("R-Opt-FromDt"), card("R-Options").text("R-Opt-ToDt")};
        return Event::button(msg.name(), "MsgOkBtn");
    });
    std::vector<std::string> after;
    host.answer_run([&](Card& c) {
        after = {c.text("R-Opt-FromDt"), c.text("R-Opt-ToDt")};
        return Event::button(c.name(), "R-Opt-ExitBtn");
    });
    // The module is entered directly instead of through enter(), because the last answer above
    // already clicks Exit and enter() would queue a second Exit that no run takes.
    host.answer_file(path);
    reports().enter(1);
    EXPECT_THAT(during, ElementsAre("01-01-1996", "12-31-1995"));
    EXPECT_THAT(after, ElementsAre(varnel::blank::date, varnel::blank::date));
    // The comparison keys are built as year, month, day, so 01-01-1996 gives 19960101. They live
    // in objects of their own and keep the refused values after the typed dates have been blanked.
    EXPECT_EQ(card("R-Options").number("R-Opt-FmDtComp"), 19960101);
    EXPECT_EQ(card("R-Options").number("R-Opt-ToDtComp"), 19951231);
}

TEST_F(PeriodTest, EscOnTheOptionsCardMakesTheCheckAsContinueDoes) {
    write_file(numbered(3));
    // With nullptr for the button, options() ends the run with an empty event instead of a button
    // event, which is how these tests express Esc. No kind is chosen, so the first check is the
    // one that fails.
    options(0, "", "", nullptr);
    host.click("MsgOkBtn");
    enter();
    EXPECT_THAT(host.messages(), ElementsAre(message::no_option));
}

struct RangeCase {
    const char* about;
    const char* from;
    const char* to;
    // The payees expected in the view, in file order; empty when no record lies in the range.
    std::vector<std::string> rows;
};

class DateRanges : public PeriodTest, public ::testing::WithParamInterface<RangeCase> {};

// Dates compare by their keys, year first: a range may span the turn of a year, may be one
// day, and a date typed in part gives the key its characters give.
TEST_P(DateRanges, RowsAreTheRecordsWhoseDateKeyLiesInTheRange) {
    // Four consecutive days, two on either side of New Year, so that moving a bound by one day
    // changes the rows.
    write_file(
        {{"12-30-1995", "A"}, {"12-31-1995", "B"}, {"01-01-1996", "C"}, {"01-02-1996", "D"}});
    options(1, GetParam().from, GetParam().to);
    view_click(view(Range::date_range).exit);
    enter();
    // The view runs once even for NothingInRange: a range without records is shown as an empty
    // list and is not answered with a message.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_THAT(shown[0].names, ElementsAreArray(GetParam().rows));
    EXPECT_THAT(host.messages(), IsEmpty());
}

// AcrossTheYear runs from key 19951231 to 19960101 and takes B and C, both bounds included. OneDay
// has equal bounds, which is valid: an inverted range needs To below From.
INSTANTIATE_TEST_SUITE_P(
    Keys, DateRanges,
    ::testing::Values(RangeCase{"AcrossTheYear", "12-31-1995", "01-01-1996", {"B", "C"}},
                      RangeCase{"OneDay", "12-31-1995", "12-31-1995", {"B"}},
                      // "01-  -1996" gives 199601, below every full date: from the start.
                      RangeCase{"FromTypedInPart", "01-  -1996", "12-31-1995", {"A", "B"}},
                      RangeCase{"NothingInRange", "01-01-1990", "12-31-1990", {}}),
    [](const auto& i) { return std::string(i.param.about); });

// The same blank dates are refused with a message when the kind is 1. Here the view must open at
// once with all three records.
TEST_F(PeriodTest, CompleteFileDoesNotLookAtTheDates) {
    write_file(numbered(3));
    options(2, "", "");
    view_click(view(Range::complete_file).exit);
    enter();
    EXPECT_THAT(host.messages(), IsEmpty());
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_THAT(shown[0].names, ElementsAreArray(names(1, 3)));
}

// Covers two calls of enter(1) on the same reports object, which reports() keeps between them.
// Leaving the view returns to the options card within the first call, and there the earlier choice
// must still stand; the second call must not inherit it.
TEST_F(PeriodTest, TheOptionsCardKeepsItsChoiceWithinACallAndStartsClearedOnTheNext) {
    write_file(numbered(3));
    options(1, "01-01-1995", "01-02-1995");
    view_click(view(Range::date_range).exit);
    std::vector<std::string> again;
    host.answer_run([&](Card& c) {
        again = {std::to_string(c.choice("R-Opt-DRCF")), c.text("R-Opt-FromDt"),
                 c.text("R-Opt-ToDt")};
        return Event::button(c.name(), "R-Opt-ExitBtn");
    });
    host.answer_file(path);
    reports().enter(1);
    EXPECT_THAT(again, ElementsAre("1", "01-01-1995", "01-02-1995"));
    EXPECT_FALSE(reports().state().file().is_open()) << "closed when the options card is left";

    // The variable is filled again by the second call's first run of the options card, so the
    // check below sees new values: kind 0 and the blank form of the From date.
    host.answer_run([&](Card& c) {
        again = {std::to_string(c.choice("R-Opt-DRCF")), c.text("R-Opt-FromDt")};
        return Event::button(c.name(), "R-Opt-ExitBtn");
    });
    host.answer_file(path);
    reports().enter(1);
    EXPECT_THAT(again, ElementsAre("0", varnel::blank::date));
}

TEST_F(PeriodTest, ACancelledFileBoxOpensNothing) {
    // An empty name is the scripted host's answer for a cancelled file box. No card answers are
    // queued, because neither a window nor a card run may follow.
    host.answer_file("");
    reports().enter(1);
    EXPECT_EQ(count_of("open"), 0);
    EXPECT_EQ(count_of("run"), 0);
}

struct BadFile {
    const char* about;
    // Selects what the test puts at the fixture's path before the module is entered. For 0 it
    // writes nothing, and since the folder is fresh the file is missing.
    int what;               // 0 missing, 1 a case file, 2 not a cardfile
    std::string_view line;  // told in the words the payment card uses for that kind
};

class FileThatCannotBeOpened : public PeriodTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(FileThatCannotBeOpened, IsToldInOneLineAndNoOptionsCardRuns) {
    if (GetParam().what == 1) {
        // Creates a well-formed cardfile with another card's fields, so the failure comes from the
        // kind of file and not from damaged content. The Card is a separate copy over the shared
        // definition, which leaves the module's own card untouched.
        Card cpr(card("CPR-Card").shared_def());
        Cardfile f;
        ASSERT_EQ(open_cardfile(open_mode::create, f, path, cpr), 1);
        close_cardfile(f);
    } else if (GetParam().what == 2) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the module tries to open the file.
        std::ofstream(path) << "these are not the payments you are looking for";
    }
    host.answer_file(path);
    host.click("MsgOkBtn");
    reports().enter(1);
    EXPECT_THAT(host.messages(), ElementsAre(std::string(GetParam().line)));
    // Runs of other cards are expected, since the message window is itself a card that runs; the
    // options card alone must be absent.
    for (const auto& run : host.entries("run")) EXPECT_NE(run.card, "R-Options");
    EXPECT_FALSE(reports().state().file().is_open());
    // Proves that the OK click was taken, so the message window really ran and was not merely
    // logged.
    EXPECT_TRUE(host.all_answers_used());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, FileThatCannotBeOpened,
    ::testing::Values(BadFile{"Missing", 0, flow::file_message::missing},
                      BadFile{"ACaseFile", 1, flow::file_message::case_not_payment_file},
                      BadFile{"NotACardfile", 2, flow::file_message::not_varnel_file}),
    [](const auto& i) { return std::string(i.param.about); });

// The texts are read from the card after the module has been left, which works because the card
// keeps its values when its window closes. The date comes from the fixture's fixed clock, and the
// file name is the last part of the path without its folder.
TEST_F(PeriodTest, TheViewShowsFileNameDateAndRangeInItsWindow) {
    write_file(numbered(3));
    options(1, "01-01-1995", "01-02-1995");
    view_click(view(Range::date_range).exit);
    enter();
    const Card& v = card(view(Range::date_range).card);
    EXPECT_EQ(v.text("R-PMTDRV-Filename"), "p.PMT");
    EXPECT_EQ(v.text("R-PMTDRV-Date"), "12/24/2026");
    EXPECT_EQ(v.text("R-PMTDRV-FrmDt"), "01-01-1995");
    EXPECT_EQ(v.text("R-PMTDRV-ToDt"), "01-02-1995");
    const auto opened = host.entries("open");
    // The options window comes first and the view's window second; leaving the view for the
    // options card opens no third one.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].rect, (Rect{217, 223, 588, 385}));
    EXPECT_EQ(opened[1].rect, (Rect{-65, -120, 428, 283}));
}

// ---------------------------------------------------------------------------------------
// Payment reports: the complete-file view

TEST_F(PeriodTest, FortyFiveRecordsPageTwentyTwentyFiveWithTheRefusals) {
    // With twenty rows to a page, 45 records make pages of 20, 20 and 5.
    write_file(numbered(45));
    options(2);
    const ViewNames& v = view(Range::complete_file);
    // A view_click notes what the view shows before its button takes effect, so entry i of shown
    // is the outcome of click i - 1. A refused button can be recognised by the same page standing
    // in two successive entries.
    for (const char* b : {v.paging.first, v.paging.previous, v.paging.next, v.paging.next,
                          v.paging.next, v.paging.last, v.paging.previous, v.paging.last,
                          v.paging.first, v.paging.next, v.paging.last, v.exit})
        view_click(b);
    enter();
    std::vector<long> pages;
    std::vector<std::string> firsts;
    for (const Shown& s : shown) {
        pages.push_back(s.page);
        firsts.push_back(s.names.empty() ? "" : s.names.front());
    }
    // I< and < refused on page 1; > > to 3, where > and >I are refused; < to 2; >I to 3;
    // I< to 1; > to 2; >I to 3.
    EXPECT_THAT(pages, ElementsAre(1, 1, 1, 2, 3, 3, 3, 2, 3, 1, 2, 3));
    EXPECT_THAT(firsts, ElementsAre("P01", "P01", "P01", "P21", "P41", "P41", "P41", "P21", "P41",
                                    "P01", "P21", "P41"));
    EXPECT_THAT(shown[4].names, ElementsAreArray(names(41, 45)));
    EXPECT_THAT(shown[7].names, ElementsAreArray(names(21, 40)));
    EXPECT_EQ(count_of("wait_sound"), 4) << "four refusals, each sound waited for";
    // Counts the pages in front of the one shown, so it is one less than the page number: 2 while
    // page 3 is shown.
    EXPECT_EQ(reports().state().at.pages_before, 2);
}

TEST_F(PeriodTest, NextOnAShortLastPageEmptiesItsRowsAndPrevGoesBack) {
    write_file(numbered(25));
    options(2);
    const ViewNames& v = view(Range::complete_file);
    view_click(v.paging.next);
    view_click(v.paging.previous);
    view_click(v.exit);
    enter();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].page, 2);
    // Exactly five names must come back. Were the rows of page 1 not cleared first, its last
    // fifteen names, P06 to P20, would still stand below them.
    EXPECT_THAT(shown[1].names, ElementsAreArray(names(21, 25)));
    EXPECT_EQ(shown[2].page, 1);
    EXPECT_THAT(shown[2].names, ElementsAreArray(names(1, 20)));
}

// The kind decides the column: 2 goes to the first amount list, 1 to the second, and the other
// column shows 0. The record of kind 0 keeps its row, but its 999 appears in neither column nor
// total, so payments come to 100.25 + 10 = 110.25.
TEST_F(PeriodTest, AmountsStandInTheColumnOfTheirKindAndARecordOfNeitherKindShowsZero) {
    write_file({{"01-01-1995", "Pay", 100.25, 1},
                {"01-02-1995", "Owe", 40.5, 2},
                {"01-03-1995", "None", 999, 0},
                {"01-04-1995", "Pay2", 10, 1}});
    options(2);
    view_click(view(Range::complete_file).exit);
    enter();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_THAT(shown[0].names, ElementsAre("Pay", "Owe", "None", "Pay2"));
    EXPECT_THAT(shown[0].amounts1, ElementsAre(0, 40.5, 0, 0));     // arrears
    EXPECT_THAT(shown[0].amounts2, ElementsAre(100.25, 0, 0, 10));  // payments
    const Card& c = card(view(Range::complete_file).card);
    EXPECT_EQ(c.number("R-PMTV-ArrGT"), 40.5);
    EXPECT_EQ(c.number("R-PMTV-PmtGT"), 110.25);
}

// Amounts that cannot be counted to the cent (1e300, infinite, written by another
// program) stand in their rows as the file holds them but stay out of the grand totals,
// which are true to the cent; the person is told once, with the first record's date. Both
// ways of making the totals (the store's one pass, record after record) agree.
class UncountedAmounts : public PeriodTest, public ::testing::WithParamInterface<bool> {};

// B, C and E cannot be counted. The message names the date of B, the first in file order, and adds
// the other two as a number. What remains is 150 + 0.25 for payments and 25.5 for arrears, values
// a double holds exactly, so the comparisons need no tolerance.
TEST_P(UncountedAmounts, StayOutOfTheTotalsAndAreTold) {
    const double inf = std::numeric_limits<double>::infinity();
    write_file({{"01-02-2024", "A", 150, 1},
                {"01-03-2024", "B", 1e300, 1},
                {"01-04-2024", "C", -inf, 2},
                {"01-05-2024", "D", 25.5, 2},
                {"01-06-2024", "E", inf, 1},
                {"01-07-2024", "F", 0.25, 1}});
    // Must come before enter(), since it chooses which reports class is built when reports() is
    // next called and drops one already built.
    read_every_record(GetParam());
    options(2);
    // Queued between the options and the view, because the message is told before the view's first
    // run.
    host.click("MsgOkBtn");
    view_click(view(Range::complete_file).exit);
    enter();
    EXPECT_THAT(host.messages(), ElementsAre("Uncounted: 01-03-2024 and 2 more."));
    const Card& v = card(view(Range::complete_file).card);
    EXPECT_EQ(v.number("R-PMTV-PmtGT"), 150.25);
    EXPECT_EQ(v.number("R-PMTV-ArrGT"), 25.5);
    ASSERT_EQ(shown.size(), 1u);
    // C and D show 0 here because they are arrears and belong to the other column. The two amounts
    // left out of the total, 1e300 and infinity, are still shown unchanged.
    EXPECT_THAT(shown[0].amounts2, ElementsAre(150, 1e300, 0, 0, inf, 0.25));
}

// False makes the totals by asking the store, true by reading record after record; the same
// expectations must hold for both.
INSTANTIATE_TEST_SUITE_P(BothPasses, UncountedAmounts, ::testing::Values(false, true));

TEST_F(PeriodTest, AnEmptyFileGivesAnEmptyViewZeroTotalsAndRefusesEveryPagingButton) {
    // write_file() creates the file but adds nothing when there are no rows, so this is a valid
    // cardfile with no records.
    write_file({});
    // Whatever the card held before is not taken for a record of the empty file.
    card("PMT-Card").set_number(varnel::payment_field::transaction_amount, 77);
    card("PMT-Card").set_choice(varnel::payment_field::kind, 1);
    options(2);
    const ViewNames& v = view(Range::complete_file);
    for (const char* b : {v.paging.first, v.paging.previous, v.paging.next, v.paging.last})
        view_click(b);
    view_click(v.print_totals);
    host.answer_printer(true);
    view_click(v.exit);
    enter();
    EXPECT_THAT(shown[0].names, IsEmpty());
    EXPECT_EQ(card(v.card).number(v.total1), 0);
    EXPECT_EQ(card(v.card).number(v.total2), 0);
    EXPECT_EQ(count_of("wait_sound"), 4);
    ASSERT_EQ(host.jobs().size(), 1u);
    const PrintJob& job = host.jobs()[0];
    // Even without records the report has one page: the header followed directly by the grand
    // totals, with no detail between them.
    ASSERT_EQ(job.pages.size(), 1u);
    EXPECT_THAT(printed_cards(job, 0), ElementsAre("R-CFGT-PmtRptPH", "R-CFGT-PmtRptPT"));
    EXPECT_EQ(printed_value(job.pages[0].cards[1], "R-PMTPT-PmtGT").number, 0);
    // Progress is drawn per record, so an empty file draws none, and no percentage of zero records
    // is ever worked out.
    EXPECT_EQ(count_of("draw"), 0);
}

// ---------------------------------------------------------------------------------------
// Payment reports: the date-range view

// 70 records from 01-01-1995, 28 a month: the range 01-11-1995 to 03-05-1995 holds records
// 11-61, the 9 after it are later than the To date.
class PaymentRange : public PeriodTest {
  protected:
    // Runs after the fixture's constructor has set the folder and path that write_file() needs. It
    // queues the options answer first, so a test of this class adds just its view clicks and then
    // calls enter().
    void SetUp() override {
        write_file(numbered(70));
        options(1, "01-11-1995", "03-05-1995");
    }
};

// The range holds 51 records, which makes pages of 20, 20 and 11. Stepping back has to allow for
// the records after the range that were passed while the short page was being filled; otherwise
// page 2 would start at the wrong record.
TEST_F(PaymentRange, PagesStartAtTheFirstRecordInRangeAndStepBackBySkippedRecords) {
    const ViewNames& v = view(Range::date_range);
    for (const char* b : {v.paging.next, v.paging.next, v.paging.next, v.paging.previous,
                          v.paging.previous, v.paging.last, v.paging.previous, v.exit})
        view_click(b);
    enter();
    ASSERT_EQ(shown.size(), 8u);
    EXPECT_THAT(shown[0].names, ElementsAreArray(names(11, 30)));
    EXPECT_THAT(shown[1].names, ElementsAreArray(names(31, 50)));
    EXPECT_THAT(shown[2].names, ElementsAreArray(names(51, 61)));
    EXPECT_EQ(shown[3].page, 3) << "> refused on the last page";
    // < from the short page steps over the 11 rows, the 9 records skipped and 20 more.
    EXPECT_THAT(shown[4].names, ElementsAreArray(names(31, 50)));
    EXPECT_EQ(shown[4].page, 2);
    // < from a full page steps back 40.
    EXPECT_THAT(shown[5].names, ElementsAreArray(names(11, 30)));
    EXPECT_EQ(shown[5].page, 1);
    // >I counts the records later than the range, and < goes back from there.
    EXPECT_EQ(shown[6].page, 3);
    EXPECT_THAT(shown[6].names, ElementsAreArray(names(51, 61)));
    EXPECT_THAT(shown[7].names, ElementsAreArray(names(31, 50)));
    // The nine are records 62 to 70, read past on the way to the last page. The count is still 9
    // after < has gone back to page 2.
    EXPECT_EQ(reports().state().skipped, 9);
    const Card& c = card(v.card);
    // Record k pays k dollars, so the total is the sum of 11 to 61: 72 * 51 / 2 = 1836. Counting
    // the whole file would give 2485.
    EXPECT_EQ(c.number(v.total2), (11 + 61) * 51 / 2) << "only the records in range";
    EXPECT_EQ(c.number(v.total1), 0);
}

TEST_F(PeriodTest, ARangeOfWholePagesWithRecordsAfterItEndsOnAnEmptyPage) {
    // Records 11-50 in range, 20 after: the last page holds none, and < gives page 2.
    write_file(numbered(70));
    // Each month has 28 records, so 02-22 is record 28 + 22 = 50. The range 11-50 is 40 records,
    // exactly two full pages.
    options(1, "01-11-1995", "02-22-1995");
    const ViewNames& v = view(Range::date_range);
    for (const char* b : {v.paging.last, v.paging.previous, v.exit}) view_click(b);
    enter();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].page, 3);
    EXPECT_THAT(shown[1].names, IsEmpty());
    EXPECT_EQ(shown[2].page, 2);
    EXPECT_THAT(shown[2].names, ElementsAreArray(names(31, 50)));
}

// ---------------------------------------------------------------------------------------
// Arrears reports

class ArrearsTest : public PeriodTest {
  protected:
    // The table has to be changed before the first call of reports(), which builds the module from
    // it. The base constructor does not make that call, so setting it here is early enough.
    ArrearsTest() { table = &arrears_reports; }
};

// The kinds alternate, so the even records are the 25 arrears: twenty on page 1 (2 to 40) and five
// on page 2. The skipped payments lie between the rows, so going back one page cannot be a fixed
// number of records.
TEST_F(ArrearsTest, AlternatingRecordsShowOnlyArrearsAndPrevReadsItsWayBack) {
    write_file(numbered(50, 1995, {1, 2}));
    options(2);
    const ViewNames& v = view(Range::complete_file);
    for (const char* b :
         {v.paging.next, v.paging.next, v.paging.previous, v.paging.last, v.paging.first, v.exit})
        view_click(b);
    enter();
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_THAT(shown[0].names, ElementsAreArray(names(2, 40, 2)));
    EXPECT_THAT(shown[1].names, ElementsAreArray(names(42, 50, 2)));
    EXPECT_EQ(shown[2].page, 2) << "> refused on the last page";
    EXPECT_THAT(shown[3].names, ElementsAreArray(names(2, 40, 2)));
    EXPECT_EQ(shown[3].page, 1);
    EXPECT_THAT(shown[4].names, ElementsAreArray(names(42, 50, 2)));
    EXPECT_EQ(shown[4].page, 2);
    // The normal payment beside each arrears amount; only the arrears are totalled.
    EXPECT_EQ(shown[0].amounts1.front(), 20);
    // Record 2 has a normal payment of 10 * 2 = 20 and a transaction of 2, so the two columns
    // cannot be mistaken for each other.
    EXPECT_EQ(shown[0].amounts2.front(), 2);
    // The sum of the even numbers 2 to 50, which is 650. The odd records are payments and stay
    // out.
    EXPECT_EQ(card(v.card).number(v.total2), 2 * (1 + 25) * 25 / 2);
}

TEST_F(ArrearsTest, ADateRangeCountsOnlyArrearsInRangeAndPagesBackByThem) {
    // Arrears every third record; the range 01-05-1995 to 03-20-1995 holds records 5-76.
    write_file(numbered(100, 1995, {1, 1, 2}));
    // In months of 28 days 03-20 is record 56 + 20 = 76. Of records 5-76 those divisible by three
    // are arrears; the first twenty end at 63 and leave 66, 69, 72 and 75 for page 2.
    options(1, "01-05-1995", "03-20-1995");
    const ViewNames& v = view(Range::date_range);
    for (const char* b : {v.paging.next, v.paging.previous, v.paging.next, v.exit}) view_click(b);
    enter();
    // Arrears in range: 6, 9, ..., 75 (24 records).
    EXPECT_THAT(shown[0].names, ElementsAreArray(names(6, 63, 3)));
    EXPECT_THAT(shown[1].names, ElementsAreArray(names(66, 75, 3)));
    EXPECT_THAT(shown[2].names, ElementsAreArray(names(6, 63, 3)));
    EXPECT_THAT(shown[3].names, ElementsAreArray(names(66, 75, 3)));
    long total = 0;
    // Adds up to 81 * 24 / 2 = 972. Both filters matter: dropping the range or the kind would give
    // a larger sum.
    for (int k = 6; k <= 75; k += 3) total += k;
    EXPECT_EQ(card(v.card).number(v.total2), total);
}

// ---------------------------------------------------------------------------------------
// Printed reports

struct BreakCase {
    int details;
    // Has one entry for each expected page, zero included: a last page may hold the header and
    // grand totals without a detail.
    std::vector<int> per_page;  // details on each page
};

class PageBreaks : public PeriodTest, public ::testing::WithParamInterface<BreakCase> {};

// Builds the expected card names page by page: a header, that page's number of details, and on the
// last page the totals card. Comparing whole lists also catches an extra card or a wrong order,
// and the page number in each header must count from 1.
TEST_P(PageBreaks, AHeaderAndAtMostFiftySevenDetailsToAPageThenTheGrandTotals) {
    write_file(numbered(GetParam().details));
    options(2);
    view_click(view(Range::complete_file).print_totals);
    host.answer_printer(true);
    view_click(view(Range::complete_file).exit);
    enter();
    ASSERT_EQ(host.jobs().size(), 1u);
    const PrintJob& job = host.jobs()[0];
    ASSERT_EQ(job.pages.size(), GetParam().per_page.size());
    for (std::size_t p = 0; p < job.pages.size(); ++p) {
        std::vector<std::string> want = {"R-CFGT-PmtRptPH"};
        want.insert(want.end(), static_cast<std::size_t>(GetParam().per_page[p]),
                    "R-CFGT-PmtRptPD");
        if (p + 1 == job.pages.size()) want.push_back("R-CFGT-PmtRptPT");
        EXPECT_EQ(printed_cards(job, p), want) << "page " << p + 1;
        EXPECT_EQ(printed_value(job.pages[p].cards[0], "R-PMTPH-Pg#").number,
                  static_cast<double>(p + 1));
    }
}

// The break comes as soon as a page has its 57th detail, without waiting for another. So 56
// details share their page with the totals, 57 push the totals onto a second page of their own,
// and 58 put one detail there as well.
INSTANTIATE_TEST_SUITE_P(Details, PageBreaks,
                         ::testing::Values(BreakCase{56, {56}}, BreakCase{57, {57, 0}},
                                           BreakCase{58, {57, 1}}, BreakCase{60, {57, 3}}),
                         [](const auto& i) {
                             // The case has no text field, so its name is made from the number of
                             // details, which differs in every case.
                             return std::to_string(i.param.details) + "_details";
                         });

// A printed line: the card and its year and amounts.
struct Line {
    std::string card;
    // Stays empty for a grand total, and also for a subtotal that closes a report without records.
    std::string year;
    double a1 = 0;
    double a2 = 0;
    // Compares the amounts exactly. The tests that use it choose halves, quarters and whole
    // dollars, which add up in a double without rounding.
    bool operator==(const Line&) const = default;
};
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// Line. Without it a failed comparison would show the bytes of the struct instead of its values.
void PrintTo(const Line& l, std::ostream* os) {
    *os << l.card << " " << l.year << " " << l.a1 << " " << l.a2;
}

// Keeps the subtotal and total lines in printing order across page breaks and leaves out headers
// and details, so a test can compare the sums without knowing where pages end.
std::vector<Line> subtotal_lines(const PrintJob& job, const PrintNames& p) {
    std::vector<Line> out;
    for (const PrintedPage& page : job.pages)
        for (const PrintedCard& c : page.cards) {
            // A report may have no first amount column. Its name is then null, and 0 is noted
            // without looking an object up.
            if (c.def->name == p.subtotal)
                out.push_back({c.def->name, printed_value(c, p.subtotal_year).text,
                               p.subtotal1 ? printed_value(c, p.subtotal1).number : 0,
                               printed_value(c, p.subtotal2).number});
            if (c.def->name == p.total)
                out.push_back({c.def->name, "", p.total1 ? printed_value(c, p.total1).number : 0,
                               printed_value(c, p.total2).number});
        }
    return out;
}

// Prints the same report twice from one view. Sums or a year left over from the first run would
// change the second job's lines.
TEST_F(PeriodTest, SubtotalsFollowTheLastDetailOfEachYearAndASecondReportGivesTheSame) {
    write_file({{"03-01-1994", "A", 10, 1},
                {"04-01-1994", "B", 5, 2},
                {"01-01-1995", "C", 20, 1},
                {"02-01-1995", "D", 0.5, 0},
                {"06-01-1996", "E", 7.25, 2},
                {"07-01-1996", "F", 1, 1}});
    options(2);
    const ViewNames& v = view(Range::complete_file);
    view_click(v.print_subtotals);
    host.answer_printer(true);
    view_click(v.print_subtotals);
    host.answer_printer(true);
    view_click(v.exit);
    enter();
    ASSERT_EQ(host.jobs().size(), 2u);
    const PrintNames& p = table->print(Range::complete_file);
    // For 1994 B gives arrears of 5 and A a payment of 10. In 1995 D is of neither kind, so its
    // 0.5 is missing from both columns. The last line adds the three years: 5 + 0 + 7.25 = 12.25
    // and 10 + 20 + 1 = 31.
    const std::vector<Line> want = {{p.subtotal, "1994", 5, 10},
                                    {p.subtotal, "1995", 0, 20},
                                    {p.subtotal, "1996", 7.25, 1},
                                    {p.total, "", 12.25, 31}};
    EXPECT_EQ(subtotal_lines(host.jobs()[0], p), want);
    EXPECT_EQ(subtotal_lines(host.jobs()[1], p), want);
    EXPECT_THAT(printed_cards(host.jobs()[0], 0),
                ElementsAre(p.header, p.detail, p.detail, p.subtotal, p.detail, p.detail,
                            p.subtotal, p.detail, p.detail, p.subtotal, p.total));
    // A record of neither kind prints 0 in both amount columns.
    const PrintedCard& neither = host.jobs()[0].pages[0].cards[5];
    // D is card 5 of the page: the header is 0, A and B are 1 and 2, the 1994 subtotal is 3 and C
    // is 4.
    EXPECT_EQ(printed_value(neither, p.detail_name).text, "D");
    EXPECT_EQ(printed_value(neither, p.detail_amount1).number, 0);
    EXPECT_EQ(printed_value(neither, p.detail_amount2).number, 0);
}

// Thirty records of 1995 and thirty of 1996: the subtotal between them counts as one line
// in the complete-file report and as two in the date-range report, which moves the break.
TEST_F(PeriodTest, ASubtotalCountsOneLineOverTheFileAndTwoOverARange) {
    std::vector<Payment> records = numbered(30, 1995);
    // The loop copies each record so that its payee can be changed; the Q tells the second thirty
    // from the first.
    for (Payment p : numbered(30, 1996)) {
        p.payee = "Q" + p.payee;
        records.push_back(p);
    }
    write_file(records);
    options(2);
    view_click(view(Range::complete_file).print_subtotals);
    host.answer_printer(true);
    view_click(view(Range::complete_file).exit);
    // Leaving the first view brings the options card back, so this second answer is taken within
    // the same call of enter(), and both reports come from one opening of the file.
    options(1, "01-01-1995", "12-31-1996");
    view_click(view(Range::date_range).print_subtotals);
    host.answer_printer(true);
    view_click(view(Range::date_range).exit);
    enter();
    ASSERT_EQ(host.jobs().size(), 2u);
    const auto details_on_first_page = [](const PrintJob& job, const char* detail) {
        int n = 0;
        // The comparison gives 0 or 1, so the sum is the number of detail cards on the first page.
        for (const PrintedCard& c : job.pages[0].cards) n += c.def->name == detail;
        return n;
    };
    // A page takes 57 lines. Over the file the 1995 subtotal uses one, leaving 56 details: thirty
    // of 1995 and 26 of 1996.
    EXPECT_EQ(details_on_first_page(host.jobs()[0], "R-CFGT-PmtRptPD"), 56);
    // Here the subtotal counts as two lines, so 55 + 2 fill the page and one more record of 1996
    // moves to the next.
    EXPECT_EQ(details_on_first_page(host.jobs()[1], "R-CFGT-PmtRptPD"), 55);
    EXPECT_EQ(printed_value(host.jobs()[1].pages[0].cards[0], "R-PMTPDRH-FmDt").text, "01-01-1995");
    EXPECT_EQ(printed_value(host.jobs()[1].pages[0].cards[0], "R-PMTPDRH-ToDt").text, "12-31-1996");
}

// B is a payment, so it has neither a detail line nor a share in the sums: 1994 gives 10 + 2.5 =
// 12.5, 1995 gives 20, together 32.5.
TEST_F(ArrearsTest, ArrearsSubtotalsSumOnlyArrearsAndCountTwoLines) {
    write_file({{"03-01-1994", "A", 10, 2},
                {"04-01-1994", "B", 5, 1},
                {"05-01-1994", "C", 2.5, 2},
                {"01-01-1995", "D", 20, 2}});
    options(2);
    view_click(view(Range::complete_file).print_subtotals);
    host.answer_printer(true);
    view_click(view(Range::complete_file).exit);
    enter();
    ASSERT_EQ(host.jobs().size(), 1u);
    const PrintNames& p = table->print(Range::complete_file);
    EXPECT_EQ(subtotal_lines(host.jobs()[0], p), (std::vector<Line>{{p.subtotal, "1994", 0, 12.5},
                                                                    {p.subtotal, "1995", 0, 20},
                                                                    {p.total, "", 0, 32.5}}));
    EXPECT_THAT(
        printed_cards(host.jobs()[0], 0),
        ElementsAre(p.header, p.detail, p.detail, p.subtotal, p.detail, p.subtotal, p.total));
}

// The range with records is printed first on purpose: the empty one that follows must not show the
// year 1995 or the sum 15 left from it.
TEST_F(PeriodTest, TheClosingSubtotalOfARangeWithoutRecordsShowsNoYear) {
    write_file(numbered(5, 1995));
    options(1, "01-01-1995", "12-31-1995");
    view_click(view(Range::date_range).print_subtotals);
    host.answer_printer(true);
    view_click(view(Range::date_range).exit);
    options(1, "01-01-2001", "12-31-2001");
    view_click(view(Range::date_range).print_subtotals);
    host.answer_printer(true);
    view_click(view(Range::date_range).exit);
    enter();
    ASSERT_EQ(host.jobs().size(), 2u);
    const PrintNames& p = table->print(Range::date_range);
    EXPECT_EQ(subtotal_lines(host.jobs()[0], p).front(), (Line{p.subtotal, "1995", 0, 15}));
    // Without records the report still closes with a subtotal and a grand total, both zero, and
    // the subtotal's year is empty because no record supplied one.
    EXPECT_EQ(subtotal_lines(host.jobs()[1], p),
              (std::vector<Line>{{p.subtotal, "", 0, 0}, {p.total, "", 0, 0}}));
    EXPECT_THAT(printed_cards(host.jobs()[1], 0), ElementsAre(p.header, p.subtotal, p.total));
}

struct ListCase {
    const ModuleTable* table;
    Range range;
    // The print option expected on the printed card.
    int option;
};

class PrintCurrentList : public PeriodTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(PrintCurrentList, PrintsTheViewAsShownWithItsOption) {
    // Has to come before view() and the first reports(), since both work from the table chosen
    // here.
    table = GetParam().table;
    // All thirty are arrears, the one kind that both modules list, so page 2 holds records 21-30
    // in all four cases.
    write_file(numbered(30, 1995, {2}));
    const ViewNames& v = view(GetParam().range);
    if (GetParam().range == Range::complete_file)
        options(2);
    else
        options(1, "01-01-1995", "12-31-1995");
    view_click(v.paging.next);
    view_click(v.print_list);
    host.answer_printer(true);
    view_click(v.exit);
    enter();
    ASSERT_EQ(host.jobs().size(), 1u);
    const PrintJob& job = host.jobs()[0];
    EXPECT_EQ(job.name, "VRNW 2.0");
    // Printing the list gives the view card itself on a single page, with no header or totals
    // cards and no details from other pages. The values must be those of page 2, reached by the >
    // above.
    ASSERT_EQ(job.pages.size(), 1u);
    ASSERT_EQ(job.pages[0].cards.size(), 1u);
    const PrintedCard& c = job.pages[0].cards[0];
    EXPECT_EQ(c.def->name, v.card);
    EXPECT_EQ(c.option, GetParam().option);
    EXPECT_EQ(c.mode, 1);
    EXPECT_EQ(printed_value(c, v.page).number, 2);
    EXPECT_EQ(printed_value(c, v.names).texts, names(21, 30));
}

// The option does not follow from the range alone: the payment module has 66 for the complete file
// and 82 for a range, the arrears module the other way round.
INSTANTIATE_TEST_SUITE_P(Views, PrintCurrentList,
                         ::testing::Values(ListCase{&payment_reports, Range::complete_file, 66},
                                           ListCase{&payment_reports, Range::date_range, 82},
                                           ListCase{&arrears_reports, Range::complete_file, 82},
                                           ListCase{&arrears_reports, Range::date_range, 66}),
                         [](const auto& i) {
                             return std::string(i.param.table == &payment_reports ? "Payments"
                                                                                  : "Arrears") +
                                    (i.param.range == Range::complete_file ? "CompleteFile"
                                                                           : "DateRange");
                         });

// Making the report reads the whole file and moves the reading position. If it were not put back,
// the > that follows would not reach page 3, nor the < after it page 2.
TEST_F(PeriodTest, AfterAPrintedReportTheViewGoesOnFromThePageItShows) {
    write_file(numbered(45));
    options(2);
    const ViewNames& v = view(Range::complete_file);
    view_click(v.paging.next);
    view_click(v.print_totals);
    host.answer_printer(true);
    view_click(v.paging.next);
    view_click(v.paging.previous);
    view_click(v.exit);
    enter();
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_THAT(shown[3].names, ElementsAreArray(names(41, 45)));
    EXPECT_EQ(shown[3].page, 3);
    EXPECT_THAT(shown[4].names, ElementsAreArray(names(21, 40)));
    // P40 is the last record of page 2, the page shown when the view is left.
    EXPECT_EQ(card("PMT-Card").text(varnel::payment_field::payee_name), "P40")
        << "the card shows what it showed";
}

TEST_F(PeriodTest, TheProgressIsDrawnAfterEveryRecordAndACancelledPrinterPrintsNothing) {
    write_file(numbered(3));
    options(2);
    const ViewNames& v = view(Range::complete_file);
    view_click(v.print_totals);
    // The first request is turned down at the printer dialog. It must leave neither a job nor a
    // drawn percentage, so the single job and the single series below belong to the second
    // request.
    host.answer_printer(false);
    view_click(v.print_totals);
    host.answer_printer(true);
    view_click(v.exit);
    enter();
    ASSERT_EQ(host.jobs().size(), 1u);
    std::vector<std::string> drawn;
    for (const auto& d : host.entries("draw")) drawn.push_back(d.detail);
    // The share of records done is cut to a whole number, not rounded: 2 of 3 is 66.
    EXPECT_THAT(drawn, ElementsAre("33", "66", "100"));
    const auto opened = host.entries("open");
    EXPECT_EQ(opened.back().rect, (Rect{126, 162, 355, 222}));
}

// The reports' own steps without a person, as the command line calls them: for each module,
// report kind and choice of subtotals, the same pages as the report printed from its view,
// no window or dialog, and each detail line's cells as printed.
TEST_F(PeriodTest, AReportWithoutAPersonIsThePrintedReportAndItsRows) {
    std::vector<Payment> records = numbered(130, 1995, {1, 2, 0});
    // Index 3 is record 4, a payment by the repeating kinds. Its own amount of 12.50, in place of
    // 4, gives the last check cents to look at.
    records[3].transaction = 12.5;
    write_file(records);
    struct Case {
        // The table of one report module. Inside the loop c.module is this table, while plain
        // module is the fixture's flow module that holds the cards.
        const ModuleTable* module;
        ReportOptions options;
    };
    const Case cases[] = {
        {&payment_reports, {Range::complete_file, "", "", false}},
        {&payment_reports, {Range::date_range, "01-05-1995", "03-20-1995", true}},
        {&arrears_reports, {Range::complete_file, "", "", true}},
        {&arrears_reports, {Range::date_range, "02-01-1995", "12-31-1995", false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.module->name) + (c.options.subtotals ? " subtotals" : ""));
        table = c.module;
        // A new reports object for each case, because the one kept by reports() stays tied to the
        // table it was built with. For the same reason the file answer and the Exit click are
        // queued by hand instead of through enter().
        PeriodReports person(*table, module);
        host.clear_log();
        const ViewNames& v = view(c.options.range);
        options(c.options.range == Range::date_range ? 1 : 2, c.options.from, c.options.to);
        view_click(c.options.subtotals ? v.print_subtotals : v.print_totals);
        host.answer_printer(true);
        view_click(v.exit);
        host.answer_file(path);
        host.click("R-Opt-ExitBtn");
        person.enter(1);
        // Clearing the log leaves the jobs in place, so this count marks where the person's job
        // stands: index printed - 1, with the next report's job after it.
        const std::size_t printed = host.jobs().size();
        ASSERT_GE(printed, 1u);

        host.clear_log();
        PeriodReports batch(*table, module);
        // Without enter() the caller opens the payment file itself, and has to do so before
        // printing because the report reads its records from it.
        ASSERT_TRUE(batch.state().payments.open(card("PMT-Card"), {}, path));
        std::vector<std::vector<std::string>> rows;
        // The caller starts and ends the print job around the report. The job must be ended before
        // the jobs are counted and compared below.
        flow::start_print_job(module);
        print_period_report(batch, c.options,
                            [&](const std::vector<std::string>& cells) { rows.push_back(cells); });
        module.bbx.End_Print_Document(0);
        batch.state().payments.close();
        ASSERT_EQ(host.jobs().size(), printed + 1);
        EXPECT_EQ(varnel::testing::job_lines(host.jobs().back()),
                  varnel::testing::job_lines(host.jobs()[printed - 1]));
        EXPECT_TRUE(host.entries("open").empty()) << "no window";
        EXPECT_TRUE(host.entries("run").empty()) << "no card runs";
        // Counts the detail cards actually printed, so that the callback is shown to have run once
        // for each of them and not for headers, subtotals or totals.
        long details = 0;
        for (const PrintedPage& page : host.jobs().back().pages)
            for (const PrintedCard& pc : page.cards)
                if (pc.def->name == table->print(c.options.range).detail) ++details;
        EXPECT_EQ(static_cast<long>(rows.size()), details);
        // Makes sure there is a first row to look at before its four cells are counted: date,
        // payee and the two amounts.
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front().size(), 4u);
    }
    // The fourth record: a payment of 12.50 in the second amount column.
    table = &payment_reports;
    PeriodReports batch(*table, module);
    ASSERT_TRUE(batch.state().payments.open(card("PMT-Card"), {}, path));
    std::vector<std::vector<std::string>> rows;
    flow::start_print_job(module);
    print_period_report(batch, {},
                        [&](const std::vector<std::string>& cells) { rows.push_back(cells); });
    module.bbx.End_Print_Document(0);
    // The cells are the printed texts, with two decimals even for zero, and stand in the order
    // date, payee, arrears, payment. at() throws if fewer than four rows came, so a short report
    // fails the test here.
    EXPECT_THAT(rows.at(3), ElementsAre("01-04-1995", "P04", "0.00", "12.50"));
}

}  // namespace
}  // namespace varnel::reports::testing
