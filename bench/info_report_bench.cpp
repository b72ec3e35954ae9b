// The payee information report over 10k, 100k and 1M cases beside the same work done with
// raw SQLite in the same run:
//
//   InfoReportOpen      the file dialog answered, the case file opened and sorted by payee
//                       name, today's date and the file name on the view, page 1 filled
//   InfoReportSortBack  leaving the view: the file sorted back into child-name order and
//                       closed
//
// Each iteration is one whole run of the report (the scripted host answers the file
// dialog and clicks the exit button); the part not measured is paused. The file starts in
// child-name order and every run leaves it so, so each iteration does both full sorts.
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

enum class Part { open, sort_back };

void run_flow(benchmark::State& state, Part part) {
    const Dataset d = files().copy(state.range(0), "flow");
    Module m;
    const info::Report& report = info::payee_report();
    Card& view = m.info.module.cards.card(report.view_card);
    bool shown = true;
    for (auto _ : state) {
        if (part == Part::sort_back) state.PauseTiming();
        m.host.clear_log();
        m.host.answer_file(d.cardfile);
        m.host.answer_run([&](Card& card) {
            shown = shown && card.list_count(report.columns[0].view_list) == 20;
            if (part == Part::open)
                state.PauseTiming();
            else
                state.ResumeTiming();
            return Event::button(card.name(), report.exit);
        });
        info::run_report(m.info, report, 1);
        if (part == Part::open) state.ResumeTiming();
    }
    if (!shown || view.number(report.view_page) != 1)
        state.SkipWithError("page 1 was not shown whole");
    if (!m.host.messages().empty()) state.SkipWithError(m.host.messages().front().c_str());
}

void InfoReportOpen_Flow(benchmark::State& state) {
    run_flow(state, Part::open);
}
void InfoReportSortBack_Flow(benchmark::State& state) {
    run_flow(state, Part::sort_back);
}

void run_raw(benchmark::State& state, Part part) {
    const Dataset d = files().copy(state.range(0), "raw");
    long rows = 0;
    for (auto _ : state) {
        if (part == Part::sort_back) state.PauseTiming();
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
void InfoReportSortBack_RawSqlite(benchmark::State& state) {
    run_raw(state, Part::sort_back);
}

#define VARNEL_SIZES ->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)

BENCHMARK(InfoReportOpen_Flow) VARNEL_SIZES;
BENCHMARK(InfoReportOpen_RawSqlite) VARNEL_SIZES;
BENCHMARK(InfoReportSortBack_Flow) VARNEL_SIZES;
BENCHMARK(InfoReportSortBack_RawSqlite) VARNEL_SIZES;

}  // namespace

BENCHMARK_MAIN();
