// The views built and paged with the store's answers against the same views read record
// by record (the reference, EveryRecordView): after every button, the same view card, the same
// record in PMT-Card, the same file position, the same counters, pages and skipped count. Files in
// date order and out of it, ranges at the start, in the middle and at the end, ranges of whole
// pages, sparse arrears, and long runs of records that make no row, paged by long seeded sequences
// of the paging buttons and a printed report between them.
#include <random>
#include <sstream>

#include <gmock/gmock.h>

#include "period_fixture.h"

namespace varnel::reports::testing {
namespace {

std::string text_of(const Value& v) {
    std::ostringstream s;
    s.precision(17);
    switch (v.type) {
        case Value::Type::text:
            s << '"' << v.text << '"';
            break;
        case Value::Type::number:
            s << v.number;
            break;
        case Value::Type::list_texts:
            for (const auto& t : v.texts) s << '"' << t << "\",";
            break;
        case Value::Type::list_numbers:
            for (double d : v.numbers) s << d << ',';
            break;
        case Value::Type::none:
            break;
    }
    return s.str();
}

std::string snapshot(const Card& c) {
    std::string out = c.name() + ":";
    for (std::size_t i = 0; i < c.def().objects.size(); ++i)
        out += " " + c.def().objects[i].name + "=" + text_of(c.get(static_cast<int>(i)));
    return out;
}

struct Scenario {
    const char* about;
    const ModuleTable* table;
    int size;
    bool shuffled;           // file order unlike the dates
    std::vector<int> kinds;  // kind of record k: kinds[(k - 1) % size]
    const char* from;        // "" for the complete file
    const char* to;
};
void PrintTo(const Scenario& s, std::ostream* os) {
    *os << s.about;
}

class StoreAnswers : public PeriodTest, public ::testing::WithParamInterface<Scenario> {
  protected:
    // Runs the module once, noting at every run of the view what the person and the flows
    // could see.
    std::vector<std::string> run(bool record_by_record, const std::vector<std::string>& buttons) {
        PeriodReports store_answers(*table, module);
        EveryRecordReports every_record(*table, module);
        PeriodReports& reports = record_by_record ? every_record : store_answers;
        const Scenario& sc = GetParam();
        const bool range = *sc.from != 0;
        options(range ? 1 : 2, sc.from, sc.to);
        std::vector<std::string> seen;
        for (const std::string& b : buttons) {
            host.answer_run([&, b](Card& c) {
                const FilePosition at = file_position(reports.state().file());
                ReportState& st = reports.state();
                seen.push_back(snapshot(c) + "\n" + snapshot(card("PMT-Card")) + "\nat " +
                               std::to_string(at.record) + (at.shown ? " shown" : "") + " count " +
                               std::to_string(st.at.record_count) + " counter " +
                               std::to_string(st.at.record_counter) + " before " +
                               std::to_string(st.at.pages_before) + " skipped " +
                               std::to_string(st.skipped_count()) + " key " +
                               std::to_string(st.record_key));
                return Event::button(c.name(), b);
            });
            if (b == view(range ? Range::date_range : Range::complete_file).print_totals)
                host.answer_printer(true);
        }
        host.answer_file(path);
        host.click("R-Opt-ExitBtn");
        reports.enter(1);
        EXPECT_TRUE(host.all_answers_used());
        return seen;
    }
};

TEST_P(StoreAnswers, PageForPageAsReadingEveryRecord) {
    const Scenario& sc = GetParam();
    table = sc.table;
    std::vector<Payment> records = numbered(sc.size, 1994, sc.kinds);
    if (sc.shuffled) std::shuffle(records.begin(), records.end(), std::mt19937(sc.size));
    write_file(records);

    const ViewNames& v = view(*sc.from ? Range::date_range : Range::complete_file);
    const std::vector<std::string> paging = {v.paging.first, v.paging.previous, v.paging.next,
                                             v.paging.last};
    std::mt19937 rng(static_cast<unsigned>(sc.size) * 31u + static_cast<unsigned>(sc.kinds.size()));
    std::vector<std::string> buttons = {v.paging.next,     v.paging.next,     v.paging.last,
                                        v.paging.previous, v.paging.previous, v.print_totals,
                                        v.paging.next};
    for (int i = 0; i < 40; ++i) {
        // Mostly forward and back, now and then to an end.
        const int r = std::uniform_int_distribution<int>(0, 9)(rng);
        buttons.push_back(paging[r < 4 ? 2 : r < 8 ? 1 : r < 9 ? 3 : 0]);
    }
    buttons.push_back(v.exit);

    const std::vector<std::string> fast = run(false, buttons);
    shown.clear();
    const std::vector<std::string> slow = run(true, buttons);
    ASSERT_EQ(fast.size(), buttons.size());
    ASSERT_EQ(slow.size(), buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i)
        ASSERT_EQ(fast[i], slow[i]) << "at run " << i + 1 << ", before " << buttons[i];
}

// numbered() gives 28 records a month from 01-01-1994, 336 a year.
INSTANTIATE_TEST_SUITE_P(
    Files, StoreAnswers,
    ::testing::Values(
        Scenario{"PaymentsCompleteFile", &payment_reports, 333, false, {1, 1, 2, 0}, "", ""},
        Scenario{"PaymentsRangeInTheMiddle",
                 &payment_reports,
                 700,
                 false,
                 {1, 2},
                 "03-01-1995",
                 "04-15-1995"},
        Scenario{"PaymentsRangeAtTheStart",
                 &payment_reports,
                 500,
                 false,
                 {1},
                 "01-01-1990",
                 "02-10-1994"},
        Scenario{
            "PaymentsRangeAtTheEnd", &payment_reports, 500, false, {1}, "06-10-1995", "12-31-1999"},
        Scenario{"PaymentsRangeOfWholePages",
                 &payment_reports,
                 600,
                 false,
                 {1},
                 "02-01-1994",
                 "03-12-1994"},
        Scenario{"PaymentsTwoPagesEndingTheFile",
                 &payment_reports,
                 500,
                 false,
                 {1},
                 "05-13-1995",
                 "12-31-1999"},
        Scenario{"PaymentsRangeWithoutRecords",
                 &payment_reports,
                 400,
                 false,
                 {1},
                 "01-01-2001",
                 "12-31-2001"},
        Scenario{"PaymentsRangeOutOfOrder",
                 &payment_reports,
                 600,
                 true,
                 {1, 2, 0},
                 "03-01-1994",
                 "06-28-1994"},
        Scenario{"ArrearsCompleteFile", &arrears_reports, 400, false, {1, 2}, "", ""},
        Scenario{"ArrearsSparse",
                 &arrears_reports,
                 700,
                 false,
                 {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2},
                 "",
                 ""},
        Scenario{
            "ArrearsRange", &arrears_reports, 700, false, {1, 1, 2}, "02-01-1994", "11-30-1994"},
        Scenario{"ArrearsRangeOutOfOrder",
                 &arrears_reports,
                 700,
                 true,
                 {1, 2, 0},
                 "02-01-1994",
                 "11-30-1994"},
        Scenario{"ArrearsNone", &arrears_reports, 300, false, {1}, "", ""}),
    [](const auto& i) { return std::string(i.param.about); });

}  // namespace
}  // namespace varnel::reports::testing
