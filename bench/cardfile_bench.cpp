// Cardfile operations against the same work done with raw SQLite in the same run: a plain
// table of the case record's columns, prepared statements, the same durability settings
// (journal_mode=DELETE, synchronous=FULL), on the same generated records.
//
//   Open        open the file and ready it for reading
//   Scan        read every record in file order (the raw baseline in one statement in the
//               order the rows were written and in the file's own order, and stepwise, one
//               statement for the next position and one for the record)
//   AddSorted   add one case and put the file back into child-name order
//   Sort2       sort the whole file by two keys (payee's name, then order date)
//   Copy        Copy_a_File of the case file (a snapshot by SQLite's backup API, checked
//               with integrity_check, synced, renamed), beside the raw backup alone and
//               beside copying the bytes (synced, renamed), which is not safe while
//               another program writes
//
// Each runs at 1k, 10k and 100k records; the files are generated once per size with a
// fixed seed.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <fcntl.h>

#include <unistd.h>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/record_names.h>
#include <varnel/services.h>
#include <varnel/status.h>

#include "case_files.h"
#include "sqlite_store.h"

namespace {

using namespace varnel;
using namespace varnel::bench;
namespace fs = std::filesystem;

constexpr std::uint32_t seed = 19960101;

CaseFiles& files() {
    static CaseFiles f("varnel-bench", seed);
    return f;
}

// ---------------------------------------------------------------------------------------

void Open_Varnel(benchmark::State& state) {
    const Dataset& d = files().get(state.range(0));
    Card card(case_def());
    for (auto _ : state) {
        Cardfile file;
        if (open_cardfile(open_mode::existing, file, d.cardfile, card) != status::done) {
            state.SkipWithError(file.reason().c_str());
            break;
        }
        benchmark::DoNotOptimize(file.at_end());
        close_cardfile(file);
    }
}

void Open_RawSqlite(benchmark::State& state) {
    const Dataset& d = files().get(state.range(0));
    for (auto _ : state) {
        Raw raw(d.raw);
        sqlite3_stmt* st = raw.prepare("SELECT id FROM cases ORDER BY pos LIMIT 1");
        benchmark::DoNotOptimize(sqlite3_step(st));
        sqlite3_finalize(st);
    }
}

void Scan_Varnel(benchmark::State& state) {
    const Dataset& d = files().get(state.range(0));
    Card card(case_def());
    Cardfile file;
    open_cardfile(open_mode::existing, file, d.cardfile, card);
    for (auto _ : state) {
        long n = 0;
        move_record(move_mode::first, file);
        while (read_record(file) == status::done) {
            benchmark::DoNotOptimize(card.text(varnel::case_field::child_name).size());
            ++n;
            move_record(move_mode::next, file);
        }
        if (n != state.range(0)) state.SkipWithError("scan saw the wrong number of records");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One statement stepping through every row of the baseline's table, every column taken out.
void scan_raw(benchmark::State& state, const char* sql) {
    const Dataset& d = files().get(state.range(0));
    Raw raw(d.raw);
    sqlite3_stmt* st = raw.prepare(sql);
    for (auto _ : state) {
        if (take_every_row(st, 2, 21) != state.range(0))
            state.SkipWithError("scan saw the wrong number of records");
    }
    sqlite3_finalize(st);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void Scan_RawSqlite(benchmark::State& state) {
    scan_raw(state, "SELECT * FROM cases ORDER BY pos");
}

// The same one-statement scan in the order the case file keeps (child name, case-blind,
// through the baseline's name index): the records in the order a cardfile reads them,
// which is not the order they were written in.
void Scan_RawSqliteFileOrder(benchmark::State& state) {
    scan_raw(state, "SELECT * FROM cases ORDER BY child COLLATE NOCASE, pos");
}

// The same walk one record at a time, as a cardfile moves: the next position through the
// order index, then the record by its id, each a statement of its own.
void Scan_RawSqliteStepwise(benchmark::State& state) {
    const Dataset& d = files().get(state.range(0));
    Raw raw(d.raw);
    sqlite3_stmt* next =
        raw.prepare("SELECT id, pos FROM cases WHERE pos > ?1 ORDER BY pos LIMIT 1");
    sqlite3_stmt* read = raw.prepare("SELECT * FROM cases WHERE id = ?1");
    for (auto _ : state) {
        long n = 0;
        sqlite3_int64 pos = std::numeric_limits<sqlite3_int64>::min();
        for (;;) {
            sqlite3_bind_int64(next, 1, pos);
            if (sqlite3_step(next) != SQLITE_ROW) {
                sqlite3_reset(next);
                break;
            }
            sqlite3_int64 id = sqlite3_column_int64(next, 0);
            pos = sqlite3_column_int64(next, 1);
            sqlite3_reset(next);
            sqlite3_bind_int64(read, 1, id);
            if (sqlite3_step(read) == SQLITE_ROW) take_columns(read, 2, 21);
            sqlite3_reset(read);
            ++n;
        }
        if (n != state.range(0)) state.SkipWithError("scan saw the wrong number of records");
    }
    sqlite3_finalize(next);
    sqlite3_finalize(read);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One case added and the file put back into child-name order; the added case is deleted
// again outside the timing so that the file keeps its size.
void AddSorted_Varnel(benchmark::State& state) {
    const Dataset& d = files().get(state.range(0));
    auto extra = records(64, seed + 1);
    Card card(case_def());
    Cardfile file;
    open_cardfile(open_mode::existing, file, d.cardfile, card);
    std::vector<int> fields = card.def().fields();
    std::size_t k = 0;
    for (auto _ : state) {
        const auto& row = extra[k++ % extra.size()];
        for (std::size_t i = 0; i < fields.size(); ++i) card.set(fields[i], row[i]);
        if (add_record(file) != status::done ||
            sort_cardfile(file, {varnel::case_field::child_name}) != status::done) {
            state.SkipWithError(file.reason().c_str());
            break;
        }
        state.PauseTiming();
        delete_record(file);
        state.ResumeTiming();
    }
}

void AddSorted_RawSqlite(benchmark::State& state) {
    const Dataset& d = files().get(state.range(0));
    auto extra = records(64, seed + 1);
    Raw raw(d.raw);
    sqlite3_stmt* insert = raw.prepare(raw_insert);
    sqlite3_stmt* top = raw.prepare("SELECT max(pos) FROM cases");
    sqlite3_stmt* remove = raw.prepare("DELETE FROM cases WHERE id = ?1");
    std::size_t k = 0;
    for (auto _ : state) {
        // The name index keeps the order; the record is appended in one transaction.
        sqlite3_exec(raw.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_step(top);
        sqlite3_int64 pos = sqlite3_column_int64(top, 0) + 1024;
        sqlite3_reset(top);
        bind_record(insert, extra[k++ % extra.size()], pos);
        check(sqlite3_step(insert), raw.db, "insert");
        sqlite3_reset(insert);
        check(sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr), raw.db, "commit");
        state.PauseTiming();
        sqlite3_bind_int64(remove, 1, sqlite3_last_insert_rowid(raw.db));
        sqlite3_step(remove);
        sqlite3_reset(remove);
        state.ResumeTiming();
    }
    sqlite3_finalize(insert);
    sqlite3_finalize(top);
    sqlite3_finalize(remove);
}

// Two full sorts by two keys, taken in turn so that neither finds the file in order.
const std::vector<std::string> sort_a{varnel::case_field::payee_name,
                                      varnel::case_field::order_date};
const std::vector<std::string> sort_b{varnel::case_field::order_date,
                                      varnel::case_field::payee_name};

void Sort2_Varnel(benchmark::State& state) {
    const Dataset& d = files().get(state.range(0));
    Card card(case_def());
    Cardfile file;
    open_cardfile(open_mode::existing, file, d.cardfile, card);
    bool flip = false;
    for (auto _ : state) {
        if (sort_cardfile(file, (flip = !flip) ? sort_a : sort_b) != status::done) {
            state.SkipWithError(file.reason().c_str());
            break;
        }
    }
    sort_cardfile(
        file, {varnel::case_field::child_name});  // after the timed loop: back to the usual order
}

void Sort2_RawSqlite(benchmark::State& state) {
    const Dataset& d = files().get(state.range(0));
    Raw raw(d.raw);
    const char* date =
        "(CAST(substr(order_date, 7, 4) AS INTEGER) * 10000 + "
        "CAST(substr(order_date, 1, 2) AS INTEGER) * 100 + "
        "CAST(substr(order_date, 4, 2) AS INTEGER))";
    std::string a = std::string(
                        "UPDATE cases SET pos = o.rn * 1024 FROM (SELECT id, row_number() OVER "
                        "(ORDER BY payee COLLATE NOCASE, ") +
                    date + ", pos) AS rn FROM cases) AS o WHERE cases.id = o.id";
    std::string b = std::string(
                        "UPDATE cases SET pos = o.rn * 1024 FROM (SELECT id, row_number() OVER "
                        "(ORDER BY ") +
                    date +
                    ", payee COLLATE NOCASE, pos) AS rn FROM cases) AS o WHERE cases.id = o.id";
    sqlite3_stmt* sa = raw.prepare(a.c_str());
    sqlite3_stmt* sb = raw.prepare(b.c_str());
    bool flip = false;
    for (auto _ : state) {
        sqlite3_stmt* st = (flip = !flip) ? sa : sb;
        sqlite3_exec(raw.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        check(sqlite3_step(st), raw.db, "sort");
        sqlite3_reset(st);
        check(sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr), raw.db, "commit");
    }
    sqlite3_finalize(sa);
    sqlite3_finalize(sb);
}

void Copy_Varnel(benchmark::State& state) {
    const Dataset& d = files().get(state.range(0));
    const std::string to = d.cardfile + ".copy";
    for (auto _ : state) {
        std::string why;
        if (services::copy_file(d.cardfile, to, &why) != status::done) {
            state.SkipWithError(why.c_str());
            break;
        }
    }
    fs::remove(to);
}

void Copy_RawBackup(benchmark::State& state) {
    const Dataset& d = files().get(state.range(0));
    const std::string to = d.cardfile + ".raw-copy";
    for (auto _ : state) {
        fs::remove(to);
        Raw source(d.cardfile);
        sqlite3* dest = nullptr;
        sqlite3_open(to.c_str(), &dest);
        sqlite3_backup* b = sqlite3_backup_init(dest, "main", source.db, "main");
        check(sqlite3_backup_step(b, -1) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR, dest, "backup");
        sqlite3_backup_finish(b);
        sqlite3_close(dest);
        const int fd = ::open(to.c_str(), O_RDWR);
        ::fsync(fd);
        ::close(fd);
    }
    fs::remove(to);
}

void Copy_RawBytes(benchmark::State& state) {
    const Dataset& d = files().get(state.range(0));
    const std::string temp = d.cardfile + ".bytes-tmp";
    const std::string to = d.cardfile + ".bytes-copy";
    std::vector<char> buf(1 << 16);
    for (auto _ : state) {
        const int in = ::open(d.cardfile.c_str(), O_RDONLY);
        const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (ssize_t n; (n = ::read(in, buf.data(), buf.size())) > 0;) {
            if (::write(out, buf.data(), static_cast<std::size_t>(n)) != n)
                state.SkipWithError("write");
        }
        ::fsync(out);
        ::close(out);
        ::close(in);
        ::rename(temp.c_str(), to.c_str());
    }
    fs::remove(to);
}

#define VARNEL_SIZES ->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)
BENCHMARK(Open_Varnel) VARNEL_SIZES;
BENCHMARK(Open_RawSqlite) VARNEL_SIZES;
BENCHMARK(Scan_Varnel) VARNEL_SIZES;
BENCHMARK(Scan_RawSqlite) VARNEL_SIZES;
BENCHMARK(Scan_RawSqliteFileOrder) VARNEL_SIZES;
BENCHMARK(Scan_RawSqliteStepwise) VARNEL_SIZES;
BENCHMARK(AddSorted_Varnel) VARNEL_SIZES;
BENCHMARK(AddSorted_RawSqlite) VARNEL_SIZES;
BENCHMARK(Sort2_Varnel) VARNEL_SIZES;
BENCHMARK(Sort2_RawSqlite) VARNEL_SIZES;
BENCHMARK(Copy_Varnel) VARNEL_SIZES;
BENCHMARK(Copy_RawBackup) VARNEL_SIZES;
BENCHMARK(Copy_RawBytes) VARNEL_SIZES;

}  // namespace

BENCHMARK_MAIN();
