// The statement of account of one case over payment files of 10k, 100k and 1M records,
// beside the same selection done with raw SQLite in the same run:
//
//   Statement_Varnel        the case's payments asked of the open payment file (child's and
//                           payee's names whole, A-Z case-blind) and the ledger built from
//                           them: instalments, payments, running balance, yearly totals
//   Statement_RawSqlite     one query over the baseline's plain table of the same rows in
//                           the same order: the same case's date, kind and amount, names
//                           compared whole with NOCASE (A-Z case-blind, as the program does)
//                           through the index on the child's and the payee's names, in file
//                           order; no ledger
//
// The case is the one of the record in the middle of the file; its order runs monthly
// from the file's first year. Both sides have their file open and their statement
// prepared before the timing starts.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/status.h>

#include "case_payments.h"
#include "ledger.h"
#include "payment_files.h"

namespace {

using namespace varnel;
using namespace varnel::bench;
using namespace varnel::statement;

constexpr std::uint32_t seed = 20100101;
const CalendarDate through{2030, 12, 31};

PaymentFiles& files() {
    static PaymentFiles f(seed);
    return f;
}

// The case of the record in the middle of the file of n records.
CaseOrder the_case(long n) {
    Card card(payment_def());
    Cardfile file;
    if (open_cardfile(open_mode::existing, file, files().get(n).cardfile, card) != status::done)
        throw std::runtime_error(file.reason());
    return_to_position(file, {nth_record(file, n / 2), false});
    read_record(file);
    CaseOrder c{"CV-1",       card.text("PMT-SupportFor"), card.text("PMT-PayeeName"), "",
                "01-15-1994", card.number("PMT-PmtAmt"),   Frequency::monthly};
    close_cardfile(file);
    return c;
}

void Statement_Varnel(benchmark::State& state) {
    const CaseOrder order = the_case(state.range(0));
    Card card(payment_def());
    Cardfile file;
    if (open_cardfile(open_mode::existing, file, files().get(state.range(0)).cardfile, card) !=
        status::done) {
        state.SkipWithError(file.reason().c_str());
        return;
    }
    std::size_t payments = 0, lines = 0;
    Cents balance = 0;
    for (auto _ : state) {
        std::vector<CasePayment> paid;
        if (read_case_payments(file, order, paid) != status::done) {
            state.SkipWithError(file.reason().c_str());
            break;
        }
        const Statement s = make_case_statement(order, paid, through);
        payments = paid.size();
        lines = s.lines.size();
        balance = s.balance();
        benchmark::DoNotOptimize(balance);
    }
    close_cardfile(file);
    state.counters["records"] = static_cast<double>(payments);
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["balance"] = static_cast<double>(balance) / 100.0;
}

void Statement_RawSqlite(benchmark::State& state) {
    const CaseOrder order = the_case(state.range(0));
    Raw raw(files().get(state.range(0)).raw);
    sqlite3_stmt* st = raw.prepare(
        "SELECT date, kind, amount FROM payments"
        " WHERE support_for = ?1 COLLATE NOCASE AND payee = ?2 COLLATE NOCASE ORDER BY pos, id");
    std::size_t records = 0;
    for (auto _ : state) {
        sqlite3_bind_text(st, 1, order.child_name.data(), static_cast<int>(order.child_name.size()),
                          SQLITE_STATIC);
        sqlite3_bind_text(st, 2, order.payee_name.data(), static_cast<int>(order.payee_name.size()),
                          SQLITE_STATIC);
        std::vector<CasePayment> paid;
        while (sqlite3_step(st) == SQLITE_ROW)
            paid.push_back({std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                        static_cast<std::size_t>(sqlite3_column_bytes(st, 0))),
                            sqlite3_column_int(st, 1), sqlite3_column_double(st, 2)});
        sqlite3_reset(st);
        records = paid.size();
        benchmark::DoNotOptimize(paid.data());
    }
    sqlite3_finalize(st);
    state.counters["records"] = static_cast<double>(records);
}

#define REPORT ->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
BENCHMARK(Statement_Varnel) REPORT;
BENCHMARK(Statement_RawSqlite) REPORT;

}  // namespace

BENCHMARK_MAIN();
