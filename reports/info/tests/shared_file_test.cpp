// A report and the case card of another program on one case file. The report reads the
// file in its own order and never reorders it: its pages and its printed report stay in
// payee-name order while the other program changes, adds and deletes records, the other
// program's Next and Previous keep child-name order throughout, and a report killed at any
// moment leaves the file in child-name order.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <varnel/cardfile.h>
#include <varnel/clock.h>
#include <varnel/flow/linked_services.h>
#include <varnel/record_names.h>
#include <varnel/status.h>
#include <varnel/windows.h>

#include <reports/info/info_report.h>
#include <test_host.h>
#include <write_cardfile.h>

namespace varnel::info {
namespace {

using ::testing::ElementsAreArray;
using varnel::testing::ScriptedHost;
using V = std::vector<std::string>;

const char* const kChild = varnel::case_field::child_name;
const char* const kPayee = varnel::case_field::payee_name;

std::string numbered(char letter, int n, int digits = 2) {
    char text[16];
    std::snprintf(text, sizeof text, "%c%0*d", letter, digits, n);
    return text;
}

std::shared_ptr<const CardDef> case_def() {
    static auto def = load_card_file(std::string(VARNEL_CARDS_DIR) + "/CPR-Card.json");
    return def;
}

// The other program: the case file open on its case card, each add and change followed by
// the sort into child-name order, as the case card's commands do.
class CaseCard {
  public:
    explicit CaseCard(const std::string& path) {
        EXPECT_EQ(open_cardfile(open_mode::existing, file_, path, card_), status::done)
            << file_.reason();
    }
    void add(const std::string& child, const std::string& payee) {
        card_.clear();
        card_.set_text(kChild, child);
        card_.set_text(kPayee, payee);
        ASSERT_EQ(add_record(file_), status::done) << file_.reason();
        ASSERT_EQ(sort_cardfile(file_, {kChild}), status::done);
    }
    void change_payee(const std::string& child, const std::string& payee) {
        ASSERT_TRUE(go_to(child)) << child;
        card_.set_text(kPayee, payee);
        ASSERT_EQ(change_record(file_), status::done) << file_.reason();
        ASSERT_EQ(sort_cardfile(file_, {kChild}), status::done);
    }
    void remove(const std::string& child) {
        ASSERT_TRUE(go_to(child)) << child;
        ASSERT_EQ(delete_record(file_), status::done) << file_.reason();
    }
    // The children met by Next from the first record, then by Previous from the last.
    V next_all() {
        V out;
        for (move_record(move_mode::first, file_); read_record(file_) == status::done;
             move_record(move_mode::next, file_))
            out.push_back(card_.text(kChild));
        release_cardfiles();
        return out;
    }
    V previous_all() {
        V out;
        move_record(move_mode::end, file_);
        while (move_record(move_mode::previous, file_) == status::done &&
               read_record(file_) == status::done)
            out.insert(out.begin(), card_.text(kChild));
        release_cardfiles();
        return out;
    }
    // The payee of each record in payee-name order, ties in file order: the report's order.
    V payees_in_report_order() {
        std::vector<std::pair<std::string, std::string>> records;
        for (move_record(move_mode::first, file_); read_record(file_) == status::done;
             move_record(move_mode::next, file_))
            records.emplace_back(card_.text(kPayee), card_.text(kChild));
        release_cardfiles();
        std::stable_sort(records.begin(), records.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        V out;
        for (const auto& r : records) out.push_back(r.first);
        return out;
    }

  private:
    bool go_to(const std::string& child) {
        for (move_record(move_mode::first, file_); read_record(file_) == status::done;
             move_record(move_mode::next, file_))
            if (card_.text(kChild) == child) return true;
        return false;
    }
    Card card_{case_def()};
    Cardfile file_;
};

class SharedCaseFile : public ::testing::Test {
  protected:
    SharedCaseFile() {
        info.module.cards = CardSet::from_folder(VARNEL_CARDS_DIR);
        flow::bind_linked_services(info.module.bbx);
        set_main_window(1);
        set_clock([] { return Date{2026, 12, 24, 4}; });
        static std::atomic<int> serial{0};
        folder = std::filesystem::temp_directory_path() /
                 ("varnel-shared-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::create_directories(folder);
        path = (folder / "cases.CPR").string();
    }
    ~SharedCaseFile() override {
        info.run.case_file.close();
        set_clock({});
        set_main_window(0);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // n cases C01..Cn whose payees run the other way, in child-name order as the program
    // keeps a case file.
    void make_file(int n, int digits = 2) {
        ASSERT_EQ(varnel::testing::write_cardfile(
                      path, case_def(), static_cast<std::size_t>(n),
                      [&](Card& writer, std::size_t k) {
                          const int i = static_cast<int>(k) + 1;
                          writer.set_text(kChild, numbered('C', i, digits));
                          writer.set_text(kPayee, numbered('P', n + 1 - i, digits));
                      }),
                  "");
        Card card(case_def());
        Cardfile f;
        ASSERT_EQ(open_cardfile(open_mode::existing, f, path, card), status::done);
        ASSERT_EQ(sort_cardfile(f, {kChild}), status::done);
    }
    static V children(int from, int to, int digits = 2) {
        V out;
        for (int i = from; i <= to; ++i) out.push_back(numbered('C', i, digits));
        return out;
    }

    ScriptedHost host;
    varnel::testing::HostGuard guard{host};
    InfoModule info;
    std::filesystem::path folder;
    std::string path;
};

// While the payee report is open the other program changes, adds and deletes records
// between the report's pages. Every page shows the records that follow the page before in
// payee-name order as the file then is (none repeated, none skipped); the whole report
// printed meanwhile is the file in that order; the other program's Next and Previous keep
// child-name order; and the file ends in child-name order.
TEST_F(SharedCaseFile, TheReportKeepsItsOrderAndTheOtherProgramKeepsChildNameOrder) {
    make_file(45);
    CaseCard other(path);
    const Report& r = payee_report();
    std::vector<V> pages;
    V printed_before;
    const auto page_shown = [&](Card& c) {
        V names = c.list_texts(r.columns[0].view_list);
        pages.push_back(names);
        return names;
    };
    const auto check_other = [&](const V& expected) {
        EXPECT_EQ(other.next_all(), expected) << "the other program's Next";
        EXPECT_EQ(other.previous_all(), expected) << "the other program's Previous";
    };

    // Page 1 shown: P01..P20. The other program, with the report open, sees child-name
    // order, then changes a payee from page 3 into page 2's range, adds one there, and
    // deletes the first record of page 2.
    host.answer_run([&](Card& c) {
        EXPECT_THAT(page_shown(c),
                    ElementsAreArray(std::vector<std::string>{
                        "P01", "P02", "P03", "P04", "P05", "P06", "P07", "P08", "P09", "P10",
                        "P11", "P12", "P13", "P14", "P15", "P16", "P17", "P18", "P19", "P20"}));
        check_other(children(1, 45));
        other.change_payee("C03", "P21a");  // was P43
        other.add("C46", "P22a");
        other.remove("C25");  // P21
        return Event::button(c.name(), r.paging.next);
    });
    // Page 2 shown; the other program changes more, then the whole report is printed.
    host.answer_run([&](Card& c) {
        page_shown(c);
        other.change_payee("C10", "P00");  // was P36: now before everything shown
        other.remove("C20");               // P26, on page 2 as shown
        other.add("C47", "P41a");
        printed_before = other.payees_in_report_order();
        V children_now = children(1, 47);
        children_now.erase(std::find(children_now.begin(), children_now.end(), "C20"));
        children_now.erase(std::find(children_now.begin(), children_now.end(), "C25"));
        check_other(children_now);
        return Event::button(c.name(), r.print_all);
    });
    host.answer_printer(true);
    host.answer_run([&](Card& c) {
        page_shown(c);
        return Event::button(c.name(), r.paging.next);
    });
    host.answer_run([&](Card& c) {
        page_shown(c);
        return Event::button(c.name(), r.exit);
    });
    host.answer_file(path);
    run_report(info, r, 1);
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_TRUE(host.all_answers_used());

    // Page 2: after P20, as the file was when it was filled.
    EXPECT_EQ(pages[1],
              (V{"P21a", "P22", "P22a", "P23", "P24", "P25", "P26", "P27", "P28", "P29",
                 "P30",  "P31", "P32",  "P33", "P34", "P35", "P36", "P37", "P38", "P39"}));
    EXPECT_EQ(pages[2], pages[1]) << "the view after the print shows what it showed";
    // Page 3: after P39, as the file now is (P41a added, P43 gone).
    EXPECT_EQ(pages[3], (V{"P40", "P41", "P41a", "P42", "P44", "P45"}));
    // The printed report: every record in payee-name order, as the file was at the print.
    ASSERT_EQ(host.jobs().size(), 1u);
    const PrintJob& job = host.jobs()[0];
    ASSERT_EQ(job.pages.size(), 1u);
    const Card& print = info.module.cards.card(r.print_card);
    const PrintedCard& sheet = job.pages[0].cards.at(0);
    EXPECT_EQ(sheet.values[static_cast<std::size_t>(print.index_of("R-PIP-PnameList"))].texts,
              printed_before);
    EXPECT_EQ(printed_before.front(), "P00");

    // The file is in child-name order and needed no sort: the report never sorted it.
    V children_now = children(1, 47);
    children_now.erase(std::find(children_now.begin(), children_now.end(), "C20"));
    children_now.erase(std::find(children_now.begin(), children_now.end(), "C25"));
    EXPECT_EQ(other.next_all(), children_now);
    Card reader(case_def());
    Cardfile f;
    ASSERT_EQ(open_cardfile(open_mode::existing, f, path, reader), status::done);
    EXPECT_TRUE(file_sorted_by(f, {kChild}));
}

// A report run again and again, killed at a random moment of each round (opening the file,
// paging, printing the whole report, leaving): the file is whole and in child-name order
// after every kill, and the other program's Next follows that order.
TEST_F(SharedCaseFile, AReportKilledAtAnyMomentLeavesChildNameOrder) {
    make_file(400, 3);
    const V expected = children(1, 400, 3);
    std::mt19937 rng(1225);
    constexpr int rounds = 16;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            const Report& r = payee_report();
            for (;;) {
                host.answer_file(path);
                host.answer_printer(true);
                for (const char* b : {r.paging.next, r.paging.last, r.print_all, r.paging.previous,
                                      r.paging.first, r.exit})
                    host.click(b);
                run_report(info, r, 1);
                host.clear_log();
                if (::write(ready[1], "x", 1) != 1) ::_exit(3);
            }
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1) << "the report ran once";
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 40000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(ready[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the report ended by itself";

        CaseCard other(path);
        ASSERT_EQ(other.next_all(), expected);
        Card reader(case_def());
        Cardfile f;
        ASSERT_EQ(open_cardfile(open_mode::existing, f, path, reader), status::done);
        EXPECT_TRUE(file_sorted_by(f, {kChild}));
    }
}

}  // namespace
}  // namespace varnel::info
