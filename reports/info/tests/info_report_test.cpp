// The information report flow on the scripted host: the run from the file dialog to the
// sort back, paging, the two prints, and the failures a person is told of.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <varnel/bbx.h>
#include <varnel/cardfile.h>
#include <varnel/clock.h>
#include <varnel/flow/file_messages.h>
#include <varnel/flow/linked_services.h>
#include <varnel/flow/list_report.h>
#include <varnel/flow/print_job.h>
#include <varnel/flow/report_file.h>
#include <varnel/record_names.h>
#include <varnel/status.h>
#include <varnel/windows.h>

#include <full_disk.h>
#include <print_job_lines.h>
#include <reports/info/info_report.h>
#include <test_host.h>
#include <write_cardfile.h>

namespace varnel::info {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using varnel::testing::ScriptedHost;

// One case to write to a test file. The three names come first so that a row can be given as
// {"Kim", "Lou", "Max"} and keep the defaults, which show as "Monthly", "Provided" and 100.
// Frequency 2 is "Weekly" and 3 "Other"; insurance 2 is "NOT Provided"; 0 means no choice in
// either.
struct CaseRow {
    std::string child;
    std::string payee;
    std::string recipient;
    int frequency = 1;
    int insurance = 1;
    double amount = 100;
    std::string order_date = "06-15-1995";
    std::string case_number = "DR-1995-1";
};

// Every sort the module asks for, by its keys; the one numbered fail_at (from 1) runs
// on a full disk.
std::vector<std::string> sorts;
// 0 fails nothing, because the count it is compared with is at least 1 by then.
int fail_at = 0;

// Takes the place of the module's sort service and passes the call on to the real one. The keys
// are joined with commas into one entry, so a single-key sort is logged as just that field's name.
// The entry is made before the sort runs, so a sort that fails is in the log too.
int recording_sort(Cardfile& file, const TextList& keys, int option, WindowId window) {
    std::string named;
    for (const std::string& k : keys.items()) named += (named.empty() ? "" : ",") + k;
    sorts.push_back(named);
    EXPECT_EQ(option, 0) << "report modules sort with option 0";
    // The size already counts this call, so fail_at = 1 picks the first sort. For that one the
    // full disk is engaged and stays in scope until the real sort has returned its result.
    if (static_cast<int>(sorts.size()) != fail_at)
        return ::Sort_a_Cardfile(file, keys, option, window);
    varnel::testing::FullDisk disk;
    disk.engage();
    return ::Sort_a_Cardfile(file, keys, option, window);
}

class InfoReportTest : public ::testing::Test {
  protected:
    // The services are bound first and the sort replaced afterwards, so that binding can't put the
    // real one back. The sort log and fail_at live outside the fixture and have to be reset for
    // each test. The clock is fixed so that date cells can be compared with "12/24/2026".
    InfoReportTest() {
        info.module.cards = CardSet::from_folder(VARNEL_CARDS_DIR);
        flow::bind_linked_services(info.module.bbx);
        info.module.bbx.Sort_a_Cardfile = &recording_sort;
        sorts.clear();
        fail_at = 0;
        set_main_window(1);
        set_clock([] { return Date{2026, 12, 24, 4}; });
        static std::atomic<int> serial{0};
        // The process id keeps test programs running at the same time apart, and the serial number
        // keeps the tests within one process apart.
        folder = std::filesystem::temp_directory_path() /
                 ("varnel-info-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::create_directories(folder);
    }
    // The case file is closed before its folder is removed. The clock and the main window are set
    // outside the fixture, so they are put back for the next test. The error_code overload keeps a
    // failed removal from throwing out of a destructor.
    ~InfoReportTest() override {
        info.run.case_file.close();
        set_clock({});
        set_main_window(0);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Writes the rows in the order given, without sorting, and returns the full path to hand to
    // the file dialog. The social security numbers are never set, which is why the tests expect
    // those cells to be blank. write_cardfile answers with an empty string when it succeeded, so a
    // failure shows its text in the test output.
    std::string make_case_file(const std::string& name, const std::vector<CaseRow>& rows) {
        const std::string file = (folder / name).string();
        EXPECT_EQ(
            varnel::testing::write_cardfile(
                file, load_card_file(std::string(VARNEL_CARDS_DIR) + "/CPR-Card.json"), rows.size(),
                [&](Card& writer, std::size_t i) {
                    const CaseRow& row = rows[i];
                    writer.set_text(varnel::case_field::child_name, row.child);
                    writer.set_text(varnel::case_field::payee_name, row.payee);
                    writer.set_text(varnel::case_field::recipient_name, row.recipient);
                    writer.set_text(varnel::case_field::case_number, row.case_number);
                    writer.set_text(varnel::case_field::order_date, row.order_date);
                    writer.set_number(varnel::case_field::payment_amount, row.amount);
                    writer.set_choice(varnel::case_field::payment_frequency, row.frequency);
                    writer.set_choice(varnel::case_field::health_insurance, row.insurance);
                }),
            "");
        return file;
    }

    // n cases in child-name order, C01 to Cnn, whose payees P.. run the other way.
    std::string numbered_cases(const std::string& name, int n) {
        // With n = 3 the rows are C01/P03/R01, C02/P02/R02 and C03/P01/R03. A payee report that
        // shows P01 first has therefore really read the file in payee order and not in file order.
        std::vector<CaseRow> rows;
        for (int i = 1; i <= n; ++i)
            rows.push_back({numbered('C', i), numbered('P', n + 1 - i), numbered('R', i)});
        return make_case_file(name, rows);
    }
    // The zero padding makes text order agree with number order up to 99: C09 sorts before C10,
    // where C9 would not.
    static std::string numbered(char letter, int n) {
        char text[16];
        std::snprintf(text, sizeof text, "%c%02d", letter, n);
        return text;
    }
    // Both ends are included. When to is below from the result is empty, which the paging test
    // relies on for a file with no records: run_of('P', 1, 0).
    static std::vector<std::string> run_of(char letter, int from, int to) {
        std::vector<std::string> out;
        for (int n = from; n <= to; ++n) out.push_back(numbered(letter, n));
        return out;
    }

    // Reads the file in its own record order, apart from the report code, to show what a run left
    // on disk. The position has to be set to the first record before the loop; each read fills the
    // reader card, and the loop ends at the first read that does not return 1.
    std::vector<std::string> children_in_file(const std::string& file) {
        Card reader(load_card_file(std::string(VARNEL_CARDS_DIR) + "/CPR-Card.json"));
        Cardfile cardfile;
        std::vector<std::string> out;
        EXPECT_EQ(open_cardfile(open_mode::existing, cardfile, file, reader), 1)
            << cardfile.reason();
        move_record(move_mode::first, cardfile);
        while (read_record(cardfile) == 1) {
            out.push_back(reader.text(varnel::case_field::child_name));
            move_record(move_mode::next, cardfile);
        }
        close_cardfile(cardfile);
        return out;
    }

    // What the person saw at one run of the view: the page number and the name column.
    struct Shown {
        long page;
        std::vector<std::string> names;
    };

    // Queues runs of the view that each note what it shows, then click their button.
    void view_clicks(const Report& r, std::initializer_list<const char*> buttons) {
        // The answers run later, inside run(), so the report is held by reference and has to
        // outlive the call; the table's reports are statics. Each button pointer is copied, since
        // the list itself is gone by then. The note is taken before the click, so shown[0] is the
        // view as it opened and shown[k] is what the k-th click left.
        for (const char* button : buttons) {
            host.answer_run([this, &r, button](Card& c) {
                EXPECT_EQ(c.name(), r.view_card);
                shown.push_back({static_cast<long>(c.number(r.view_page)),
                                 c.list_texts(r.columns[0].view_list)});
                return Event::button(c.name(), button);
            });
        }
    }

    // The file name is queued before the report starts, because the file dialog is the first thing
    // the run asks for. View clicks have to be queued before this call as well.
    void run(const Report& r, const std::string& file) {
        host.answer_file(file);
        run_report(info, r, 1);
    }

    std::vector<long> pages() const {
        std::vector<long> out;
        for (const Shown& s : shown) out.push_back(s.page);
        return out;
    }
    // Counts the waits for a sound in the host's log. A test that looks at more than one run has
    // to clear the log in between, or the earlier refusals are counted again.
    int refusals() const { return static_cast<int>(host.entries("wait_sound").size()); }

    // The card belongs to the module's card set and keeps its values after the run, so a test can
    // read what was last shown, or plant old text before a run.
    Card& view(const Report& r) { return info.module.cards.card(r.view_card); }

    // The order of these members matters: the guard refers to the host and so comes after it, and
    // as members are destroyed in reverse, the module goes first, then the guard, then the host.
    ScriptedHost host;
    varnel::testing::HostGuard guard{host};
    InfoModule info;
    std::filesystem::path folder;
    std::vector<Shown> shown;
};

// ---- the table and its cards ------------------------------------------------------------

TEST_F(InfoReportTest, EveryObjectTheTableNamesIsOnItsCardWithTwentyOrSixtyFourLines) {
    // The table is plain text, so a misspelt name would compile. Looking each one up on the real
    // cards, and checking its kind, is what ties the two together.
    for (const Report* r : all_reports()) {
        SCOPED_TRACE(r->module);
        const CardDef& v = view(*r).def();
        const CardDef& p = info.module.cards.card(r->print_card).def();
        for (const char* o : {r->view_date, r->view_file}) EXPECT_EQ(v.object(o).kind, Kind::text);
        EXPECT_EQ(v.object(r->view_page).kind, Kind::long_int);
        EXPECT_EQ(p.object(r->print_date).kind, Kind::text);
        EXPECT_EQ(p.object(r->print_page).kind, Kind::long_int);
        EXPECT_EQ(v.object(r->view_date).size, 10);
        EXPECT_EQ(v.object(r->view_file).size, 12);
        for (const char* b : {r->paging.first, r->paging.previous, r->paging.next, r->paging.last,
                              r->print_shown, r->print_all, r->exit})
            EXPECT_EQ(v.object(b).kind, Kind::button) << b;
        EXPECT_EQ(v.object(r->paging.first).caption, " I<");
        EXPECT_EQ(v.object(r->paging.previous).caption, " <");
        EXPECT_EQ(v.object(r->paging.next).caption, " >");
        EXPECT_EQ(v.object(r->paging.last).caption, " >I");
        EXPECT_EQ(v.object(r->print_shown).caption, " Print &Current List");
        EXPECT_EQ(v.object(r->print_all).caption, " Print &Entire Report");
        EXPECT_EQ(v.object(r->exit).caption, " E&xit");
        EXPECT_TRUE(p.paper);
        // A view page is 20 lines and a printed page 64, and the paging and printing tests count
        // on both. Amount lists have to be numeric, and the other sources need text lists, since
        // they fill cells with words.
        for (const Column& c : r->columns) {
            const ObjectDef& vl = v.object(c.view_list);
            const ObjectDef& pl = p.object(c.print_list);
            EXPECT_EQ(vl.rows, 20) << c.view_list;
            EXPECT_EQ(pl.rows, 64) << c.print_list;
            EXPECT_EQ(pl.capacity, 64) << c.print_list;
            EXPECT_EQ(vl.numeric, c.source == Source::amount) << c.view_list;
            EXPECT_EQ(pl.numeric, c.source == Source::amount) << c.print_list;
            if (c.source == Source::amount) {
                EXPECT_EQ(pl.format, "money");
            }
            // Only text columns name a record field; for the others there is nothing to look up.
            // find() gives the field's index, so 0 is a valid answer.
            if (c.source == Source::text) {
                EXPECT_GE(info.module.cards.card("CPR-Card").def().find(c.field), 0) << c.field;
            }
        }
    }
    // The recipient view's order-date and amount lists have room for 64 lines.
    EXPECT_EQ(view(recipient_report()).def().object("R-RI-OrderDtList").capacity, 64);
    // Room in a list is not the page length: this report still shows 20 lines a page, and the test
    // of Print Current List finds R21 first on page 2.
    EXPECT_EQ(view(recipient_report()).def().object("R-RI-SupportAmtList").capacity, 64);
    EXPECT_EQ(view(payee_report()).def().object("R-PI-PnameList").capacity, 20);
}

// ---- a run ------------------------------------------------------------------------------

TEST_F(InfoReportTest, ARunReadsInTheReportsOrderShowsPageOneAndLeavesTheFileInChildNameOrder) {
    // The three children are already written in name order, yet one sort is expected at the end,
    // because the file has never been sorted. Reading in payee order leaves no entry in the sort
    // log, so it does not go through the sort service.
    const std::string file = numbered_cases("cases.CPR", 3);
    const Report& r = payee_report();
    view(r).set_text(r.view_date, "01/01/1990");  // left over from an earlier run
    view_clicks(r, {r.exit});
    run(r, file);

    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].page, 1);
    EXPECT_THAT(shown[0].names, ElementsAre("P01", "P02", "P03"));
    EXPECT_EQ(view(r).text(r.view_date), "12/24/2026");
    EXPECT_EQ(view(r).text(r.view_file), "cases.CPR");
    // SSNs never typed read blank, as on the printed case card, not as "   -  -    ".
    EXPECT_THAT(view(r).list_texts("R-PI-PSSNList"), ElementsAre("", "", ""));
    EXPECT_THAT(view(r).list_numbers("R-PI-PSupportAmtList"), ElementsAre(100, 100, 100));
    // The file was never sorted: it is put in child-name order once, at the end.
    EXPECT_THAT(sorts, ElementsAre(varnel::case_field::child_name));
    EXPECT_THAT(children_in_file(file), ElementsAre("C01", "C02", "C03"));
    EXPECT_FALSE(info.run.case_file.file().is_open());
    const auto filebox = host.entries("filebox");
    ASSERT_EQ(filebox.size(), 1u);
    EXPECT_EQ(filebox[0].card, "Database To Report On");
    // The view window: no caption, no close box, as large as its card.
    const auto opened = host.entries("open");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].style, 0u);
    EXPECT_EQ(opened[0].rect.width(), view(r).def().width);
    EXPECT_TRUE(host.all_answers_used());
}

// A file in child-name order, as the main program leaves it, is not sorted at all.
TEST_F(InfoReportTest, AFileInChildNameOrderIsNeverSorted) {
    const std::string file = numbered_cases("cases.CPR", 30);
    {
        // Sorts with sort_cardfile directly, past recording_sort, so this preparation is not in
        // the log. The block ends the card and the cardfile before a report opens the same file.
        Card writer(load_card_file(std::string(VARNEL_CARDS_DIR) + "/CPR-Card.json"));
        Cardfile cardfile;
        ASSERT_EQ(open_cardfile(open_mode::existing, cardfile, file, writer), 1);
        ASSERT_EQ(sort_cardfile(cardfile, {varnel::case_field::child_name}), 1);
    }
    // The sort log is not cleared between reports, so the check holds for the whole series: a
    // report that left the file out of order would also make the next one sort. Printing is
    // included, as it reads the records from the start again.
    for (const Report* r : all_reports()) {
        SCOPED_TRACE(r->module);
        shown.clear();
        host.answer_printer(true);
        view_clicks(*r, {r->paging.next, r->print_all, r->exit});
        run(*r, file);
        EXPECT_TRUE(sorts.empty());
        ASSERT_EQ(shown.size(), 3u);
        // Page 2 of the report's own order: C21, P21 or R21 first.
        EXPECT_EQ(shown[1].names[0], numbered(r->columns[0].field[4], 21));
    }
    EXPECT_EQ(children_in_file(file), run_of('C', 1, 30));
}

// Here the report's order and the order the file is left in are the same, so one sort serves both.
// "amy" comes before "Zed" although capitals sort first by character code, so case does not count
// in this order.
TEST_F(InfoReportTest, TheChildReportSortsByChildNameOnceAndNotBack) {
    const std::string file = make_case_file("c.CPR", {{"Zed", "A", "A"}, {"amy", "B", "B"}});
    const Report& r = child_report();
    view_clicks(r, {r.exit});
    run(r, file);
    EXPECT_THAT(sorts, ElementsAre(varnel::case_field::child_name));
    EXPECT_THAT(shown[0].names, ElementsAre("amy", "Zed"));
    EXPECT_THAT(children_in_file(file), ElementsAre("amy", "Zed"));
}

TEST_F(InfoReportTest, ACancelledFileDialogOpensSortsAndShowsNothing) {
    const std::string file = make_case_file("c.CPR", {{"Zed", "A", "A"}, {"Amy", "B", "B"}});
    // An empty name is how the scripted dialog says Cancel. run_report is called directly and no
    // view click is queued, because no card may run.
    host.answer_file("");
    run_report(info, payee_report(), 1);
    EXPECT_TRUE(sorts.empty());
    EXPECT_TRUE(host.entries("open").empty());
    EXPECT_THAT(children_in_file(file), ElementsAre("Zed", "Amy"));
}

// ---- paging -----------------------------------------------------------------------------

TEST_F(InfoReportTest, TwentyOrFewerRecordsFillPageOneAndEveryPagingButtonIsRefused) {
    // These are the edges of page one: no record, one, and exactly full. At 20 the end of the file
    // falls right after the last line, and > must not turn to an empty page 2. Four refused clicks
    // and the exit give five views, each numbered 1.
    for (int n : {0, 1, 20}) {
        SCOPED_TRACE(n);
        host.clear_log();
        shown.clear();
        const Report& r = payee_report();
        const std::string file = numbered_cases("c" + std::to_string(n) + ".CPR", n);
        view_clicks(r, {r.paging.first, r.paging.previous, r.paging.next, r.paging.last, r.exit});
        run(r, file);
        EXPECT_THAT(pages(), ElementsAre(1, 1, 1, 1, 1));
        for (const Shown& s : shown) EXPECT_EQ(s.names, run_of('P', 1, n));
        EXPECT_EQ(refusals(), 4) << "each refusal waits for its sound";
        EXPECT_EQ(host.entries("beep").size(), 0u);
    }
}

TEST_F(InfoReportTest, FortyFiveRecordsPageTwentyTwentyFiveAndBack) {
    const Report& r = payee_report();
    const std::string file = numbered_cases("c.CPR", 45);
    // 45 records make pages of 20, 20 and 5. The clicks lead to 2, 3, refused at 3, 2, 1, 3,
    // refused at 3, 2, 1, refused at 1, and out; with the opening view that is the list of eleven
    // pages below.
    view_clicks(r, {r.paging.next, r.paging.next, r.paging.next, r.paging.previous, r.paging.first,
                    r.paging.last, r.paging.last, r.paging.previous, r.paging.previous,
                    r.paging.previous, r.exit});
    run(r, file);
    EXPECT_THAT(pages(), ElementsAre(1, 2, 3, 3, 2, 1, 3, 3, 2, 1, 1));
    EXPECT_EQ(shown[0].names, run_of('P', 1, 20));
    EXPECT_EQ(shown[1].names, run_of('P', 21, 40));
    EXPECT_EQ(shown[2].names, run_of('P', 41, 45)) << "page 3: 5 lines above 15 empty ones";
    // The step back starts from a page of only 5 lines. Taking it for a full page of 20 would not
    // land on record 21.
    EXPECT_EQ(shown[4].names, run_of('P', 21, 40)) << "< from page 3 shows records 21 to 40";
    EXPECT_EQ(shown[6].names, run_of('P', 41, 45)) << ">I from page 1 shows page 3, numbered 3";
    EXPECT_EQ(shown[8].names, run_of('P', 21, 40));
    EXPECT_EQ(shown[9].names, run_of('P', 1, 20));
    EXPECT_EQ(refusals(), 3) << "> and >I on the last page, < on the first";
}

TEST_F(InfoReportTest, ExactlyFortyRecordsEndOnAFullPageTwo) {
    const Report& r = payee_report();
    const std::string file = numbered_cases("c.CPR", 40);
    view_clicks(r, {r.paging.last, r.paging.next, r.paging.previous, r.exit});
    run(r, file);
    EXPECT_THAT(pages(), ElementsAre(1, 2, 2, 1));
    EXPECT_EQ(shown[1].names, run_of('P', 21, 40));
    EXPECT_EQ(shown[3].names, run_of('P', 1, 20));
    EXPECT_EQ(refusals(), 1);
}

TEST_F(InfoReportTest, ASecondRunStartsOnPageOneWithOnlyTheNewFilesRecords) {
    const Report& r = payee_report();
    const std::string first = numbered_cases("first.CPR", 45);
    // Leaves the view card on page 3 with five names, which is what the second run must not
    // inherit. The log is cleared before that run so that only its own refusal is counted.
    view_clicks(r, {r.paging.last, r.exit});
    run(r, first);
    ASSERT_EQ(pages().back(), 3);

    shown.clear();
    host.clear_log();
    const std::string second = make_case_file("second.CPR", {{"Kim", "Lou", "Max"}});
    view_clicks(r, {r.paging.previous, r.exit});
    run(r, second);
    EXPECT_THAT(pages(), ElementsAre(1, 1));
    EXPECT_THAT(shown[0].names, ElementsAre("Lou"));
    EXPECT_EQ(view(r).text(r.view_file), "second.CPR");
    EXPECT_EQ(refusals(), 1) << "< on page 1 of the new file";
}

// A record without a payee name is a line on screen all the same: the page before is
// found by the lines the page holds, not by the names that are not empty. Here 22 cases
// have no payee, so page 2 holds two of them above the three named ones.
TEST_F(InfoReportTest, BackFromAPageWithEmptyNamesLandsOnThePageBefore) {
    std::vector<CaseRow> rows;
    // Empty payees sort first and keep their file order among themselves, so page 1 is K01 to K20
    // and page 2 is K21 to K25. Counting only names that are not empty would give 3 lines on page
    // 2 instead of 5, and < would land on the wrong record.
    for (int i = 1; i <= 25; ++i) {
        rows.push_back({numbered('C', i), i <= 22 ? "" : numbered('P', i), ""});
        rows.back().case_number = numbered('K', i);
    }
    const Report& r = payee_report();
    const std::string file = make_case_file("c.CPR", rows);
    std::vector<std::vector<std::string>> cases;
    for (const char* b : {r.paging.next, r.paging.previous, r.exit}) {
        // Notes the case numbers in place of the name column that view_clicks takes, because the
        // empty names could not tell one line from another.
        host.answer_run([&cases, b](Card& c) {
            cases.push_back(c.list_texts("R-PI-PCase#List"));
            return Event::button(c.name(), b);
        });
    }
    run(r, file);
    ASSERT_EQ(cases.size(), 3u);
    EXPECT_EQ(cases[1], run_of('K', 21, 25));
    EXPECT_EQ(cases[2], run_of('K', 1, 20));
    EXPECT_EQ(view(r).number(r.view_page), 1);
}

// ---- the cells --------------------------------------------------------------------------

TEST_F(InfoReportTest, FrequencyAndInsuranceTextsAndACellWithNoChoiceStaysEmpty) {
    std::vector<CaseRow> rows;
    // With 21 records page 2 holds just one, on the same line as the first record of page 1. As
    // the first record leaves its cells unset, text left behind by page 2 would show there on the
    // way back.
    for (int i = 1; i <= 21; ++i) rows.push_back({numbered('C', i), numbered('P', i), ""});
    rows[0].frequency = 0;  // no choice: the cell is not set
    rows[0].insurance = 0;
    rows[1].frequency = 2;
    rows[1].insurance = 2;
    rows[2].frequency = 3;
    rows[2].insurance = 1;
    rows[20].frequency = 2;  // on page 2, on the line the first record had on page 1
    const std::string file = make_case_file("c.CPR", rows);

    const Report& r = payee_insurance_report();
    std::vector<std::vector<std::string>> status;
    for (const char* b : {r.paging.next, r.paging.first, r.exit}) {
        host.answer_run([&status, &r, b](Card& c) {
            status.push_back(c.list_texts("R-PINS-InsStatusList"));
            return Event::button(c.name(), b);
        });
    }
    run(r, file);
    ASSERT_EQ(status.size(), 3u);
    // Choices 0, 2, 1 and 1 in payee order; the fourth row is an untouched default. Only the first
    // four of the page's 20 lines are compared.
    EXPECT_THAT(std::vector<std::string>(status[0].begin(), status[0].begin() + 4),
                ElementsAre("", "NOT Provided", "Provided", "Provided"));
    EXPECT_EQ(status[2], status[0]) << "page 1 again shows no text of page 2";

    shown.clear();
    // The same file serves for the frequency column, this time going back with < where the
    // insurance run used I<, since both ways of returning to page 1 have to clear old cells.
    const Report& p = payee_report();
    std::vector<std::vector<std::string>> frequency;
    for (const char* b : {p.paging.next, p.paging.previous, p.exit}) {
        host.answer_run([&frequency, b](Card& c) {
            frequency.push_back(c.list_texts("R-PI-PFreqList"));
            return Event::button(c.name(), b);
        });
    }
    run(p, file);
    EXPECT_THAT(std::vector<std::string>(frequency[0].begin(), frequency[0].begin() + 4),
                ElementsAre("", "Weekly", "Other", "Monthly"));
    EXPECT_THAT(frequency[1], ElementsAre("Weekly"));
    EXPECT_EQ(frequency[2], frequency[0]) << "a cell left unset after < shows nothing of page 2";
}

// ---- printing ---------------------------------------------------------------------------

TEST_F(InfoReportTest, PrintingTheEntireReportFromPageTwoPrintsEveryRecordAndPagingGoesOn) {
    // 65 records are one more than a printed page holds, so the print takes two pages, the second
    // with a single line. Printing moves through the same open file as the view, so the view's
    // place has to be restored for > and < to go on from page 2.
    const Report& r = payee_report();
    const std::string file = numbered_cases("c.CPR", 65);
    host.answer_printer(true);
    std::vector<std::string> after_print;
    view_clicks(r, {r.paging.next, r.print_all});
    host.answer_run([&](Card& c) {  // the view as the print left it
        shown.push_back(
            {static_cast<long>(c.number(r.view_page)), c.list_texts(r.columns[0].view_list)});
        return Event::button(c.name(), r.paging.next);
    });
    view_clicks(r, {r.paging.previous, r.exit});
    run(r, file);

    ASSERT_EQ(host.jobs().size(), 1u);
    const PrintJob& job = host.jobs()[0];
    EXPECT_EQ(job.name, "VRNW 2.0");
    ASSERT_EQ(job.pages.size(), 2u);
    const Card& print = info.module.cards.card(r.print_card);
    // A printed card keeps its values in the order of the card's objects, so the object's index on
    // the card finds its value on the page.
    const auto value = [&](const PrintedCard& c, const char* object) {
        return c.values[static_cast<std::size_t>(print.index_of(object))];
    };
    const PrintedCard& one = job.pages[0].cards.at(0);
    const PrintedCard& two = job.pages[1].cards.at(0);
    EXPECT_EQ(one.option, 82);
    EXPECT_EQ(one.mode, 1);
    EXPECT_EQ(value(one, "R-PIP-PnameList").texts, run_of('P', 1, 64)) << "from the first record";
    EXPECT_THAT(value(two, "R-PIP-PnameList").texts, ElementsAre("P65"));
    EXPECT_EQ(value(one, "R-PIP-Pg#").number, 1);
    EXPECT_EQ(value(two, "R-PIP-Pg#").number, 2);
    EXPECT_EQ(value(two, "R-PIP-Date").text, "12/24/2026");
    EXPECT_EQ(value(two, "R-PIP-PSupportAmtList").numbers, std::vector<double>{100});
    // One draw entry for each of the 65 records, and the last one is the amount of the record
    // alone on page 2.
    const auto drawn = host.entries("draw");
    ASSERT_EQ(drawn.size(), 65u);
    EXPECT_EQ(drawn.back().detail, "100");

    // The view stayed on page 2; > goes on to page 3 and < comes back to page 2.
    EXPECT_THAT(pages(), ElementsAre(1, 2, 2, 3, 2));
    EXPECT_EQ(shown[2].names, run_of('P', 21, 40));
    EXPECT_EQ(shown[3].names, run_of('P', 41, 60));
    EXPECT_EQ(shown[4].names, run_of('P', 21, 40));
}

// The report's own steps without a person, as the command line calls them: the same pages
// as Print Entire Report, no window or dialog, and each case's cells as printed.
TEST_F(InfoReportTest, TheWholeReportWithoutAPersonIsThePrintedReportAndItsRows) {
    const Report& r = payee_insurance_report();
    std::vector<CaseRow> rows_in;
    // Payees run backwards, P65 down to P01, so the last row written, rows_in[64], is P01 and
    // comes first in the report. Its odd date and insurance status are therefore expected in
    // rows[0].
    for (int i = 1; i <= 65; ++i) rows_in.push_back({numbered('C', i), numbered('P', 66 - i), ""});
    rows_in[64].insurance = 2;
    rows_in[64].order_date = "01-02-2003";
    const std::string file = make_case_file("c.CPR", rows_in);
    host.answer_printer(true);
    view_clicks(r, {r.print_all, r.exit});
    run(r, file);
    ASSERT_EQ(host.jobs().size(), 1u);

    // Drops the window and card runs of the first print, so that the checks below see only the run
    // without a person. The finished jobs are kept apart from the log: jobs()[0] is still there to
    // compare with.
    host.clear_log();
    flow::ReportFile cases;
    ASSERT_TRUE(cases.open(info.module.cards.card("CPR-Card"), {r.sort_key}, file));
    std::vector<std::vector<std::string>> rows;
    // The caller frames the job: start_print_job first, then the pages, then End_Print_Document.
    // print_report_pages returns the number of pages, 2 for 65 records at 64 a page, and calls
    // back once per record with its cells in column order.
    flow::start_print_job(info.module);
    EXPECT_EQ(
        print_report_pages(info.module, r, cases.file(),
                           [&](const std::vector<std::string>& cells) { rows.push_back(cells); }),
        2);
    info.module.bbx.End_Print_Document(0);
    ASSERT_EQ(host.jobs().size(), 2u);
    EXPECT_EQ(varnel::testing::job_lines(host.jobs()[1]),
              varnel::testing::job_lines(host.jobs()[0]));
    EXPECT_TRUE(host.entries("open").empty()) << "no window";
    EXPECT_TRUE(host.entries("run").empty()) << "no card runs";
    ASSERT_EQ(rows.size(), 65u);
    EXPECT_THAT(rows[0], ElementsAre("P01", "DR-1995-1", "01-02-2003", "NOT Provided"));
    EXPECT_THAT(rows[64], ElementsAre("P65", "DR-1995-1", "06-15-1995", "Provided"));

    const Report& p = payee_report();
    flow::ReportFile again;
    ASSERT_TRUE(again.open(info.module.cards.card("CPR-Card"), {p.sort_key}, file));
    rows.clear();
    flow::start_print_job(info.module);
    print_report_pages(info.module, p, again.file(),
                       [&](const std::vector<std::string>& cells) { rows.push_back(cells); });
    info.module.bbx.End_Print_Document(0);
    // The payee report has a number among its columns: the amount 100 is handed over as "100.00".
    // The social security number that was never set is an empty cell and still keeps its place, so
    // the cells line up with the columns.
    EXPECT_THAT(rows.at(1), ElementsAre("P02", "", "DR-1995-1", "06-15-1995", "100.00", "Monthly"));
}

TEST_F(InfoReportTest, PrintingOverAnEmptyFileGivesOnePageOfHeadingsOnly) {
    // With no records a page is still printed and numbered 1, and its lists are empty.
    const Report& r = child_report();
    const std::string file = make_case_file("empty.CPR", {});
    host.answer_printer(true);
    view_clicks(r, {r.print_all, r.exit});
    run(r, file);
    EXPECT_TRUE(shown[0].names.empty());
    ASSERT_EQ(host.jobs().size(), 1u);
    ASSERT_EQ(host.jobs()[0].pages.size(), 1u);
    const Card& print = info.module.cards.card(r.print_card);
    const PrintedCard& page = host.jobs()[0].pages[0].cards.at(0);
    EXPECT_TRUE(
        page.values[static_cast<std::size_t>(print.index_of("R-CIP-CnameList"))].texts.empty());
    EXPECT_EQ(page.values[static_cast<std::size_t>(print.index_of("R-CIP-Pg#"))].number, 1);
}

TEST_F(InfoReportTest, PrintCurrentListPrintsTheViewAsShownAsOnePage) {
    const Report& r = recipient_report();
    const std::string file = numbered_cases("c.CPR", 25);
    // The printer dialog's answers are used in the order queued: the first click on Print Current
    // List is cancelled and the second goes through, which makes one job from two clicks. The view
    // stays on page 2 after both.
    host.answer_printer(false);
    host.answer_printer(true);
    view_clicks(r, {r.paging.next, r.print_shown, r.print_shown, r.exit});
    run(r, file);
    ASSERT_EQ(host.jobs().size(), 1u) << "the first dialog was cancelled";
    ASSERT_EQ(host.jobs()[0].pages.size(), 1u);
    const PrintedCard& page = host.jobs()[0].pages[0].cards.at(0);
    // This print sends the view card itself, not the report's print card, so it has the view's own
    // lines, R21 to R25, and the view's page number 2.
    EXPECT_EQ(page.def->name, "R-RecipInfo-V");
    EXPECT_EQ(page.option, 82);
    EXPECT_EQ(page.mode, 1);
    const Card& v = view(r);
    EXPECT_EQ(page.values[static_cast<std::size_t>(v.index_of("R-RI-RnameList"))].texts,
              run_of('R', 21, 25));
    EXPECT_EQ(page.values[static_cast<std::size_t>(v.index_of("R-RI-Pg#"))].number, 2);
    EXPECT_THAT(pages(), ElementsAre(1, 2, 2, 2));
}

// ---- failures ---------------------------------------------------------------------------

TEST_F(InfoReportTest, AFileThatIsNotACaseFileIsToldAndNothingIsSortedOrShown) {
    const std::string missing = (folder / "missing.CPR").string();
    const std::string garbage = (folder / "garbage.CPR").string();
    std::FILE* f = std::fopen(garbage.c_str(), "w");
    std::fputs("not a case file", f);
    std::fclose(f);
    const std::string payments = (folder / "pay.CPR").string();
    {
        // A well-formed file made with the payment card and left without records. It is told apart
        // from a case file by its kind alone, since there is no record to look at.
        Card pmt(load_card_file(std::string(VARNEL_CARDS_DIR) + "/PMT-Card.json"));
        Cardfile p;
        ASSERT_EQ(open_cardfile(open_mode::create, p, payments, pmt), 1);
        close_cardfile(p);
    }
    // Each told why, in the words the case card uses for the kind of problem.
    const std::pair<std::string, std::string_view> cases[] = {
        {missing, flow::file_message::missing},
        {garbage, flow::file_message::not_varnel_file},
        {payments, flow::file_message::payment_not_case_file}};
    for (const auto& [file, line] : cases) {
        SCOPED_TRACE(file);
        host.clear_log();
        // The click that closes the message has to be queued before the run, because the message
        // waits for it. That message is also the one card run counted below, which shows that the
        // view never ran.
        host.click("MsgOkBtn");
        run(payee_report(), file);
        EXPECT_THAT(host.messages(), ElementsAre(std::string(line)));
        EXPECT_TRUE(sorts.empty());
        EXPECT_EQ(host.entries("run").size(), 1u) << "no view runs";
        EXPECT_FALSE(info.run.case_file.file().is_open());
        EXPECT_TRUE(host.all_answers_used());
    }
    EXPECT_FALSE(std::filesystem::exists(missing)) << "opening does not make the file";
}

// The sort into child-name order at the end fails: told after the view closed; the file
// keeps its records and its own order, and the report showed them in its order all the same.
TEST_F(InfoReportTest, AFailedSortIsToldAndTheFileKeepsItsRecordsAndOrder) {
    const Report& r = recipient_report();
    // The first sort asked for is the one that puts the file in child-name order. Ann before Zoe
    // in the view shows that the recipient order did not depend on it. The message comes after the
    // exit click, so its OK is queued last.
    fail_at = 1;
    const std::string file = make_case_file("d.CPR", {{"Amy", "B", "Zoe"}, {"Zed", "A", "Ann"}});
    view_clicks(r, {r.exit});
    host.click("MsgOkBtn");
    run(r, file);
    EXPECT_THAT(shown[0].names, ElementsAre("Ann", "Zoe"));
    EXPECT_THAT(host.messages(), ElementsAre(" Child-name order could not be restored."));
    EXPECT_THAT(sorts, ElementsAre(varnel::case_field::child_name));
    EXPECT_THAT(children_in_file(file), ElementsAre("Amy", "Zed"));
    EXPECT_FALSE(info.run.case_file.file().is_open());
}

}  // namespace
}  // namespace varnel::info
