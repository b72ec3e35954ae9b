// The case flows at 10k and 100k records beside the same work done with raw SQLite:
//
//   CaseAdd     the case card's Add: required fields, add, re-sort into child-name order,
//               the message (answered by the scripted host), the card cleared
//   CaseSearch  the case search by child name with an entry that no record has, so the
//               scan reads every record once (the longest search there is)
//
// Raw SQLite baselines use a plain table of the twenty columns with an order column and an
// index on the child's name, the same durability settings (journal_mode=DELETE,
// synchronous=FULL) and the same generated records: an INSERT in its own transaction for
// the add; for the search both a query (first row in file order whose name begins with the
// entry) and a step through every row in file order comparing in C++, which is the work
// the scan does.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <unistd.h>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/status.h>
#include <varnel/text_rules.h>
#include <varnel/windows.h>

#include <cases/case_card_commands.h>
#include <cases/case_search.h>
#include <shell/program.h>
#include <test_host.h>
#include <varnel/flow/linked_services.h>

#include "case_files.h"
#include "sqlite_store.h"

namespace {

using namespace varnel;
using namespace varnel::bench;
namespace fs = std::filesystem;

constexpr std::uint32_t seed = 20261222;
constexpr const char* absent_name = "QQQQQ";  // no generated name begins with Q

// Each benchmark works on its own copy of the generated files (CaseFiles::copy).
CaseFiles& files() {
    static CaseFiles f("varnel-case-bench", seed);
    return f;
}

// The main program's state with the scripted host answering every card run.
struct Flows {
    Flows() {
        program.cards = CardSet::from_folder(VARNEL_CARDS_DIR);
        flow::bind_linked_services(program.bbx);
        shell::set_initial_settings(program);
        program.main_window = 1;
        set_main_window(1);
    }
    Card& case_card() { return program.cards.card("CPR-Card"); }

    testing::ScriptedHost host;
    testing::HostGuard guard{host};
    shell::Program program;
};

// ---------------------------------------------------------------------------------------

void CaseAdd_Flow(benchmark::State& state) {
    const Dataset d = files().copy(state.range(0), "add");
    const auto extra = records(256, seed + 1);
    Flows flows;
    Card& card = flows.case_card();
    if (open_cardfile(open_mode::existing, flows.program.case_file, d.cardfile, card) !=
        status::done) {
        state.SkipWithError(flows.program.case_file.reason().c_str());
        return;
    }
    flows.program.case_file_name = d.cardfile;
    const std::vector<int> fields = card.def().fields();
    const long before = count_records(flows.program.case_file);
    Event add = Event::button("CPR-Card", "CPR-AddRecBtn");
    std::size_t k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto& row = extra[k++ % extra.size()];
        for (std::size_t i = 0; i < fields.size(); ++i) card.set(fields[i], row[i]);
        flows.host.clear_log();
        flows.host.click("MsgOkBtn");
        state.ResumeTiming();
        cases::add_command(flows.program, card, add);
    }
    const long added = count_records(flows.program.case_file) - before;
    if (added != static_cast<long>(state.iterations()))
        state.SkipWithError("not every add was done");
    close_cardfile(flows.program.case_file);
}

void CaseAdd_RawSqlite(benchmark::State& state) {
    const Dataset d = files().copy(state.range(0), "add");
    const auto extra = records(256, seed + 1);
    Raw raw(d.raw);
    sqlite3_stmt* insert = raw.prepare(raw_insert);
    sqlite3_stmt* top = raw.prepare("SELECT max(pos) FROM cases");
    std::size_t k = 0;
    for (auto _ : state) {
        // The name index keeps the order; the record is appended in one transaction.
        check(sqlite3_exec(raw.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), raw.db, "begin");
        sqlite3_step(top);
        const sqlite3_int64 pos = sqlite3_column_int64(top, 0) + 1024;
        sqlite3_reset(top);
        bind_record(insert, extra[k++ % extra.size()], pos);
        check(sqlite3_step(insert), raw.db, "insert");
        sqlite3_reset(insert);
        check(sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr), raw.db, "commit");
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(top);
}

void CaseSearch_Flow(benchmark::State& state) {
    const Dataset d = files().copy(state.range(0), "search");
    Flows flows;
    Card& card = flows.case_card();
    if (open_cardfile(open_mode::existing, flows.program.case_file, d.cardfile, card) !=
        status::done) {
        state.SkipWithError(flows.program.case_file.reason().c_str());
        return;
    }
    bool found_nothing = true;
    for (auto _ : state) {
        state.PauseTiming();
        flows.host.clear_log();
        flows.host.answer_run([](Card& c) {
            c.set_choice("CPRFS-Options", 1);
            return Event::button(c.name(), "CPRFS-ContBtn");
        });
        flows.host.answer_run([](Card& c) {
            c.set_text("SCN-ChildName", absent_name);
            return Event::button(c.name(), "SCN-ContBtn");
        });
        flows.host.click("MsgOkBtn");
        state.ResumeTiming();
        cases::search_case_file(flows.program, card);
        state.PauseTiming();
        found_nothing = found_nothing && flows.host.messages().size() == 1;
        state.ResumeTiming();
    }
    if (!found_nothing) state.SkipWithError("the search did not end with its not-found message");
    state.SetItemsProcessed(state.iterations() * state.range(0));
    close_cardfile(flows.program.case_file);
}

void CaseSearch_RawSqliteQuery(benchmark::State& state) {
    const Dataset d = files().copy(state.range(0), "search");
    Raw raw(d.raw);
    sqlite3_stmt* find = raw.prepare(
        "SELECT id FROM cases WHERE substr(child, 1, 5) = ?1 COLLATE NOCASE ORDER BY pos LIMIT 1");
    for (auto _ : state) {
        sqlite3_bind_text(find, 1, absent_name, -1, SQLITE_STATIC);
        benchmark::DoNotOptimize(sqlite3_step(find));
        sqlite3_reset(find);
    }
    sqlite3_finalize(find);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void CaseSearch_RawSqliteStep(benchmark::State& state) {
    const Dataset d = files().copy(state.range(0), "search");
    Raw raw(d.raw);
    sqlite3_stmt* all = raw.prepare("SELECT * FROM cases ORDER BY pos");
    for (auto _ : state) {
        bool match = false;
        while (!match && sqlite3_step(all) == SQLITE_ROW) {
            std::vector<Value> row;  // the whole record, as a read into the card takes it
            for (int c = 2; c < 22; ++c) {
                if (sqlite3_column_type(all, c) == SQLITE_TEXT)
                    row.push_back(
                        Value::of_text(reinterpret_cast<const char*>(sqlite3_column_text(all, c))));
                else
                    row.push_back(Value::of_number(sqlite3_column_double(all, c)));
            }
            match = text::equal(text::cut(row[0].text, 5), absent_name);
        }
        sqlite3_reset(all);
        benchmark::DoNotOptimize(match);
    }
    sqlite3_finalize(all);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

#define VARNEL_SIZES ->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)

BENCHMARK(CaseAdd_Flow) VARNEL_SIZES;
BENCHMARK(CaseAdd_RawSqlite) VARNEL_SIZES;
BENCHMARK(CaseSearch_Flow) VARNEL_SIZES;
BENCHMARK(CaseSearch_RawSqliteQuery) VARNEL_SIZES;
BENCHMARK(CaseSearch_RawSqliteStep) VARNEL_SIZES;

}  // namespace

BENCHMARK_MAIN();
