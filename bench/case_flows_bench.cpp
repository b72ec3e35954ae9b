// The case flows at 10k, 100k and 1M records beside the same work done with raw SQLite:
//
//   CaseAdd        the case card's Add: required fields, add, re-sort into child-name order,
//                  the message (answered by the scripted host), the card cleared
//   CaseSearch     the case search by child name with an entry that no record has (the
//                  longest search there was while it read every record)
//   CaseSearchSSN  the case search by payee SSN for the SSN of the case in the middle of
//                  the file, which it finds
//
// Raw SQLite baselines use a plain table of the twenty columns with an order column and
// the indexes a competent engineer would add for these questions (case_files.h), the same
// durability settings (journal_mode=DELETE, synchronous=FULL) and the same generated
// records: an INSERT in its own transaction for the add; for the searches one query, the
// first row in file order whose name begins with the entry (a range of the NOCASE index on
// the name) or whose SSN is the entry (the NOCASE index on it), and, where it finds none,
// the last row read as the card then shows it, both in one read transaction.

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

// The payee SSN of the record in the middle of a case file.
std::string middle_ssn(const std::string& path) {
    Card card(case_def());
    Cardfile file;
    if (open_cardfile(open_mode::existing, file, path, card) != status::done)
        throw std::runtime_error(file.reason());
    return_to_position(file, {nth_record(file, count_records(file) / 2), false});
    read_record(file);
    std::string ssn = card.text("CPR Payee SSN");
    close_cardfile(file);
    return ssn;
}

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

// One search of the case card: option `option` of the search card, `entry` typed on its
// input card; the search must end as `found` says (the record shown, or the not-found line).
void case_search(benchmark::State& state, int option, const char* input, const char* button,
                 const std::string& entry, bool found) {
    const Dataset d = files().copy(state.range(0), "search");
    Flows flows;
    Card& card = flows.case_card();
    if (open_cardfile(open_mode::existing, flows.program.case_file, d.cardfile, card) !=
        status::done) {
        state.SkipWithError(flows.program.case_file.reason().c_str());
        return;
    }
    bool as_expected = true;
    for (auto _ : state) {
        state.PauseTiming();
        flows.host.clear_log();
        flows.host.answer_run([option](Card& c) {
            c.set_choice("CPRFS-Options", option);
            return Event::button(c.name(), "CPRFS-ContBtn");
        });
        flows.host.answer_run([&](Card& c) {
            c.set_text(input, entry);
            return Event::button(c.name(), button);
        });
        if (!found) flows.host.click("MsgOkBtn");
        state.ResumeTiming();
        cases::search_case_file(flows.program, card);
        // Looked at untimed in all but name: pausing the clock costs more than the look.
        as_expected = as_expected && flows.host.messages().size() == (found ? 0u : 1u);
    }
    if (!as_expected) state.SkipWithError("the search did not end as it should");
    close_cardfile(flows.program.case_file);
}

void CaseSearch_Flow(benchmark::State& state) {
    case_search(state, 1, "SCN-ChildName", "SCN-ContBtn", absent_name, false);
}

// The first row in file order whose child's name begins with the entry, case-blind: a
// range of the NOCASE index on the name. A search that finds nothing leaves the file's
// last record on the card, so the baseline reads that row too (the last by the order
// index, every column taken out), in the same read transaction: one file lock, as the
// program takes.
void CaseSearch_RawSqlite(benchmark::State& state) {
    const Dataset d = files().copy(state.range(0), "search");
    Raw raw(d.raw);
    sqlite3_stmt* find = raw.prepare(
        "SELECT id FROM cases WHERE child >= ?1 COLLATE NOCASE AND child < ?2 COLLATE NOCASE"
        " ORDER BY pos LIMIT 1");
    sqlite3_stmt* last = raw.prepare("SELECT * FROM cases ORDER BY pos DESC LIMIT 1");
    sqlite3_stmt* begin = raw.prepare("BEGIN");
    sqlite3_stmt* commit = raw.prepare("COMMIT");
    const auto [low, high] = prefix_range(absent_name);
    bool last_shown = true;
    for (auto _ : state) {
        sqlite3_step(begin);
        sqlite3_reset(begin);
        sqlite3_bind_text(find, 1, low.data(), static_cast<int>(low.size()), SQLITE_STATIC);
        sqlite3_bind_text(find, 2, high.data(), static_cast<int>(high.size()), SQLITE_STATIC);
        if (sqlite3_step(find) != SQLITE_ROW) {
            last_shown = last_shown && sqlite3_step(last) == SQLITE_ROW;
            take_columns(last, 2, 21);
            sqlite3_reset(last);
        }
        sqlite3_reset(find);
        sqlite3_step(commit);
        sqlite3_reset(commit);
    }
    if (!last_shown) state.SkipWithError("the last row was not read");
    for (sqlite3_stmt* st : {find, last, begin, commit}) sqlite3_finalize(st);
}

void CaseSearchSSN_Flow(benchmark::State& state) {
    const std::string ssn = middle_ssn(files().get(state.range(0)).cardfile);
    case_search(state, 5, "SPS-PayeeSSN", "SPS-ContBtn", ssn, true);
}

void CaseSearchSSN_RawSqlite(benchmark::State& state) {
    const std::string ssn = middle_ssn(files().get(state.range(0)).cardfile);
    const Dataset d = files().copy(state.range(0), "search");
    Raw raw(d.raw);
    sqlite3_stmt* find =
        raw.prepare("SELECT * FROM cases WHERE payee_ssn = ?1 COLLATE NOCASE ORDER BY pos LIMIT 1");
    bool found = true;
    for (auto _ : state) {
        sqlite3_bind_text(find, 1, ssn.data(), static_cast<int>(ssn.size()), SQLITE_STATIC);
        found = found && sqlite3_step(find) == SQLITE_ROW;
        take_columns(find, 2, 21);
        sqlite3_reset(find);
    }
    if (!found) state.SkipWithError("the SSN was not found");
    sqlite3_finalize(find);
}

#define VARNEL_SIZES ->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)

BENCHMARK(CaseAdd_Flow) VARNEL_SIZES;
BENCHMARK(CaseAdd_RawSqlite) VARNEL_SIZES;
BENCHMARK(CaseSearch_Flow) VARNEL_SIZES;
BENCHMARK(CaseSearch_RawSqlite) VARNEL_SIZES;
BENCHMARK(CaseSearchSSN_Flow) VARNEL_SIZES;
BENCHMARK(CaseSearchSSN_RawSqlite) VARNEL_SIZES;

}  // namespace

BENCHMARK_MAIN();
