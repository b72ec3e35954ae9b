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

#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/status.h>
#include <varnel/text_rules.h>
#include <varnel/windows.h>

#include <cases/case_card_commands.h>
#include <cases/case_search.h>
#include <shell/program.h>
#include <shell/service_slots.h>
#include <test_host.h>

#include "datagen/records.h"
#include "sqlite_store.h"

namespace {

using namespace varnel;
namespace fs = std::filesystem;

constexpr std::uint32_t seed = 20261222;
constexpr const char* absent_name = "QQQQQ";  // no generated name begins with Q

std::shared_ptr<const CardDef> case_def() {
    static auto def = load_card_file(std::string(VARNEL_CARDS_DIR) + "/CPR-Card.json");
    return def;
}

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

const char* const raw_schema =
    "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
    "CREATE TABLE cases(id INTEGER PRIMARY KEY, pos INTEGER NOT NULL, child TEXT, child_ssn TEXT,"
    " payee TEXT, payee_addr TEXT, payee_csz TEXT, recip TEXT, recip_addr TEXT, recip_csz TEXT,"
    " payee_ssn TEXT, recip_ssn TEXT, amount REAL, case_no TEXT, file_no TEXT, civil_no TEXT,"
    " order_date TEXT, insurance INTEGER, notes TEXT, freq INTEGER, status INTEGER, paid_to INTEGER);"
    "CREATE INDEX cases_pos ON cases(pos);"
    "CREATE INDEX cases_child ON cases(child COLLATE NOCASE);";
const char* const raw_insert =
    "INSERT INTO cases(pos, child, child_ssn, payee, payee_addr, payee_csz, recip, recip_addr,"
    " recip_csz, payee_ssn, recip_ssn, amount, case_no, file_no, civil_no, order_date, insurance,"
    " notes, freq, status, paid_to) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12,"
    " ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21)";

void bind_record(sqlite3_stmt* st, const std::vector<Value>& v, sqlite3_int64 pos) {
    sqlite3_bind_int64(st, 1, pos);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const int p = static_cast<int>(i) + 2;
        if (v[i].type == Value::Type::text)
            sqlite3_bind_text(st, p, v[i].text.data(), static_cast<int>(v[i].text.size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_double(st, p, v[i].number);
    }
}

std::vector<std::vector<Value>> records(long n, std::uint32_t from_seed) {
    Card card(case_def());
    datagen::RecordMaker maker(from_seed);
    const std::vector<int> fields = card.def().fields();
    std::vector<std::vector<Value>> rows;
    rows.reserve(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) {
        maker.make_case(card);
        std::vector<Value> v;
        for (int f : fields) v.push_back(card.get(f));
        rows.push_back(std::move(v));
    }
    return rows;
}

// Each benchmark works on its own copy of the generated files.
struct Dataset {
    std::string cardfile;  // sorted by child name, as the program keeps a case file
    std::string raw;
};

class Files {
public:
    ~Files() {
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }

    Dataset copy(long n, const std::string& use) {
        const Dataset& master = make(n);
        Dataset d{(dir_ / (use + "-" + std::to_string(n) + ".CPR")).string(),
                  (dir_ / (use + "-" + std::to_string(n) + ".db")).string()};
        fs::copy_file(master.cardfile, d.cardfile, fs::copy_options::overwrite_existing);
        fs::copy_file(master.raw, d.raw, fs::copy_options::overwrite_existing);
        return d;
    }

private:
    const Dataset& make(long n) {
        auto it = sets_.find(n);
        if (it != sets_.end()) return it->second;
        if (dir_.empty()) {
            dir_ = fs::temp_directory_path() / ("varnel-case-bench-" + std::to_string(::getpid()));
            fs::create_directories(dir_);
        }
        Dataset d{(dir_ / ("cases-" + std::to_string(n) + ".CPR")).string(),
                  (dir_ / ("raw-" + std::to_string(n) + ".db")).string()};
        const auto rows = records(n, seed);

        Card card(case_def());
        Cardfile file;
        if (open_cardfile(open_mode::create, file, d.cardfile, card) != status::done)
            throw std::runtime_error(file.reason());
        dynamic_cast<SqliteStore&>(*file.store()).add_batch(rows);
        if (sort_cardfile(file, {"CPR Child Name"}) != status::done) throw std::runtime_error(file.reason());
        close_cardfile(file);

        sqlite3* db = nullptr;
        check(sqlite3_open(d.raw.c_str(), &db), db, "open");
        check(sqlite3_exec(db, raw_schema, nullptr, nullptr, nullptr), db, "schema");
        check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, raw_insert, -1, &st, nullptr), db, "prepare");
        sqlite3_int64 pos = 0;
        for (const auto& r : rows) {
            bind_record(st, r, pos += 1024);
            check(sqlite3_step(st), db, "insert");
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        sqlite3_close(db);
        return sets_.emplace(n, d).first->second;
    }

    fs::path dir_;
    std::map<long, Dataset> sets_;
};

Files& files() {
    static Files f;
    return f;
}

// The main program's state with the scripted host answering every card run.
struct Flows {
    Flows() {
        program.cards = CardSet::from_folder(VARNEL_CARDS_DIR);
        shell::bind_linked_services(program.bbx);
        shell::set_initial_settings(program);
        program.main_window = 1;
        set_main_window(1);
    }
    Card& case_card() { return program.cards.card("CPR-Card"); }

    testing::ScriptedHost host;
    testing::HostGuard guard{host};
    shell::Program program;
};

struct Raw {
    explicit Raw(const std::string& path) {
        check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
        sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    }
    ~Raw() { sqlite3_close(db); }
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, sql);
        return st;
    }
    sqlite3* db = nullptr;
};

// ---------------------------------------------------------------------------------------

void CaseAdd_Flow(benchmark::State& state) {
    const Dataset d = files().copy(state.range(0), "add");
    const auto extra = records(256, seed + 1);
    Flows flows;
    Card& card = flows.case_card();
    if (open_cardfile(open_mode::existing, flows.program.case_file, d.cardfile, card) != status::done) {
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
    if (added != static_cast<long>(state.iterations())) state.SkipWithError("not every add was done");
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
    if (open_cardfile(open_mode::existing, flows.program.case_file, d.cardfile, card) != status::done) {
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
                    row.push_back(Value::of_text(reinterpret_cast<const char*>(sqlite3_column_text(all, c))));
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
