// The payee information report over 10k, 100k and 1M cases, as it runs now (reading the
// file in payee-name order through its own handle) beside the way it ran before (sorting
// the file itself by payee name and back) and beside raw SQLite, in the same run:
//
//   InfoReportOpen      the file dialog answered, the case file opened, today's date and the
//                       file name on the view, page 1 filled
//   InfoReportLeave     leaving the view: the file left in child-name order and closed
//   InfoReportPrint     Print Entire Report: every record on list pages of 64 lines
//   ChildReportOpen     the same opening for the child report, whose order is the file's
//
// Each _Flow iteration is one whole run of the report module (the scripted host answers
// the file dialog, the printer dialog and the view's buttons); the part not measured is
// paused. _SortInPlace is the way the module worked before, through the same run time and
// the same module: the file sorted by payee name in place on opening (a write of the whole
// file's order), page 1 and the print read in the file's order, and the file sorted back
// into child-name order on leaving. Both start on a file in child-name order, as the
// program keeps a case file, and leave it so.
// The raw baseline keeps the same records in a plain table with an order column and an
// index on each name (case_files.h), with the same durability settings: it opens the
// database and reads the first 20 rows in payee-name order (then file order) through the
// payee index, without changing the file; leaving is closing it, as nothing needs to be
// put back.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/flow/linked_services.h>
#include <varnel/status.h>
#include <varnel/windows.h>

#include <reports/info/info_report.h>
#include <test_host.h>

#include "case_files.h"

namespace {

using namespace varnel;
using namespace varnel::bench;

constexpr std::uint32_t seed = 20261224;

CaseFiles& files() {
    static CaseFiles f("varnel-info-bench", seed);
    return f;
}

// An information module with the scripted host answering its dialogs and runs.
struct Module {
    Module() {
        info.module.cards = CardSet::from_folder(VARNEL_CARDS_DIR);
        flow::bind_linked_services(info.module.bbx);
        set_main_window(1);
    }
    ~Module() { set_main_window(0); }

    testing::ScriptedHost host;
    testing::HostGuard guard{host};
    info::InfoModule info;
};

enum class Part { open, leave, print };
enum class Way { in_order, sorted_in_place };

// One run of the report module per iteration: page 1 shown (the end of the opening), then,
// for the print, Print Entire Report, then Exit (the leaving). The way before is the same
// run on a file first sorted in place by the report's key, timed with the opening: the
// module then reads it in its own order, the file order, as it did, and its leaving sorts
// the file back into child-name order.
void run_flow(benchmark::State& state, const info::Report& report, Part part, Way way) {
    const Dataset d = files().copy(state.range(0), way == Way::in_order ? "flow" : "in-place");
    Module m;
    Card& view = m.info.module.cards.card(report.view_card);
    Card record(m.info.module.cards.card("CPR-Card").shared_def());
    bool shown = true;
    for (auto _ : state) {
        if (part != Part::open) state.PauseTiming();
        if (way == Way::sorted_in_place) {
            Cardfile file;
            if (open_cardfile(open_mode::existing, file, d.cardfile, record) != status::done ||
                sort_cardfile(file, {report.sort_key}) != status::done)
                state.SkipWithError(file.reason().c_str());
        }
        m.host.clear_log();
        m.host.answer_file(d.cardfile);
        m.host.answer_run([&](Card& card) {
            shown = shown && card.list_count(report.columns[0].view_list) == 20;
            if (part == Part::open) state.PauseTiming();
            if (part == Part::print) {
                state.ResumeTiming();
                m.host.answer_printer(true);
                m.host.answer_run([&](Card& again) {
                    state.PauseTiming();
                    return Event::button(again.name(), report.exit);
                });
                return Event::button(card.name(), report.print_all);
            }
            if (part == Part::leave) state.ResumeTiming();
            return Event::button(card.name(), report.exit);
        });
        info::run_report(m.info, report, 1);
        if (part != Part::leave) state.ResumeTiming();
    }
    if (!shown || view.number(report.view_page) != 1)
        state.SkipWithError("page 1 was not shown whole");
    if (!m.host.messages().empty()) state.SkipWithError(m.host.messages().front().c_str());
    if (part == Part::print &&
        (m.host.jobs().empty() ||
         static_cast<long>(m.host.jobs().back().pages.size()) != (state.range(0) + 63) / 64))
        state.SkipWithError("the report was not printed whole");
}

void InfoReportOpen_Flow(benchmark::State& state) {
    run_flow(state, info::payee_report(), Part::open, Way::in_order);
}
void InfoReportOpen_SortInPlace(benchmark::State& state) {
    run_flow(state, info::payee_report(), Part::open, Way::sorted_in_place);
}
void InfoReportLeave_Flow(benchmark::State& state) {
    run_flow(state, info::payee_report(), Part::leave, Way::in_order);
}
void InfoReportLeave_SortInPlace(benchmark::State& state) {
    run_flow(state, info::payee_report(), Part::leave, Way::sorted_in_place);
}
void InfoReportPrint_Flow(benchmark::State& state) {
    run_flow(state, info::payee_report(), Part::print, Way::in_order);
}
void InfoReportPrint_SortInPlace(benchmark::State& state) {
    run_flow(state, info::payee_report(), Part::print, Way::sorted_in_place);
}
void ChildReportOpen_Flow(benchmark::State& state) {
    run_flow(state, info::child_report(), Part::open, Way::in_order);
}
void ChildReportOpen_SortInPlace(benchmark::State& state) {
    run_flow(state, info::child_report(), Part::open, Way::sorted_in_place);
}

void run_raw(benchmark::State& state, Part part) {
    const Dataset d = files().copy(state.range(0), "raw");
    long rows = 0;
    for (auto _ : state) {
        if (part == Part::leave) state.PauseTiming();
        {
            Raw raw(d.raw);
            sqlite3_stmt* page =
                raw.prepare("SELECT * FROM cases ORDER BY payee COLLATE NOCASE, pos, id LIMIT 20");
            rows = 0;
            while (sqlite3_step(page) == SQLITE_ROW) {
                for (int c = 2; c < 22; ++c) benchmark::DoNotOptimize(sqlite3_column_text(page, c));
                ++rows;
            }
            sqlite3_finalize(page);
            if (part == Part::open)
                state.PauseTiming();
            else
                state.ResumeTiming();
        }
        if (part == Part::open) state.ResumeTiming();
    }
    if (rows != 20) state.SkipWithError("the first page was not read whole");
}

void InfoReportOpen_RawSqlite(benchmark::State& state) {
    run_raw(state, Part::open);
}
void InfoReportLeave_RawSqlite(benchmark::State& state) {
    run_raw(state, Part::leave);
}

#define VARNEL_SIZES ->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)

BENCHMARK(InfoReportOpen_Flow) VARNEL_SIZES;
BENCHMARK(InfoReportOpen_SortInPlace) VARNEL_SIZES;
BENCHMARK(InfoReportOpen_RawSqlite) VARNEL_SIZES;
BENCHMARK(InfoReportLeave_Flow) VARNEL_SIZES;
BENCHMARK(InfoReportLeave_SortInPlace) VARNEL_SIZES;
BENCHMARK(InfoReportLeave_RawSqlite) VARNEL_SIZES;
BENCHMARK(InfoReportPrint_Flow) VARNEL_SIZES;
BENCHMARK(InfoReportPrint_SortInPlace) VARNEL_SIZES;
BENCHMARK(ChildReportOpen_Flow) VARNEL_SIZES;
BENCHMARK(ChildReportOpen_SortInPlace) VARNEL_SIZES;

}  // namespace

BENCHMARK_MAIN();
