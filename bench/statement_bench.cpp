// The statement of account of one case over a payment file of 1,000,000 records, beside
// the same selection done with raw SQLite in the same run:
//
//   Statement_Varnel        the case's payments asked of the open payment file (child's and
//                           payee's names whole, A-Z case-blind) and the ledger built from
//                           them: instalments, payments, running balance, yearly totals
//   Statement_RawSqlite     one query over the baseline's plain table of the same rows in
//                           the same order: the same case's date, kind and amount, names
//                           compared whole with NOCASE (A-Z case-blind, as the program does),
//                           in file order; no ledger
//
// The case is the one of the record in the middle of the file; its order runs monthly
// from the file's first year. Both sides have their file open and their statement
// prepared before the timing starts.
//
// Interest, against the statement without it in the same run, on a case of 25 years of
// weekly instalments (1305 of 123.45 from 01-05-1994) whose 1305 payments (100.00 most
// weeks, none every tenth) are spread through a payment file of 1,000,000 records:
//
//   StatementLong_NoInterest   the case's payments asked of the file and the statement
//                              under the rule set none (the statement as without interest)
//   StatementLong_Interest     the same under California's rules: interest on every
//                              instalment, each payment split, posted monthly for 25 years
//   LedgerLong_NoInterest,     the same two statements from the payments already read: the
//   LedgerLong_Interest        interest ledger's own cost

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/record_names.h>
#include <varnel/status.h>

#include "case_payments.h"
#include "interest.h"
#include "ledger.h"
#include "payment_files.h"

namespace {

using namespace varnel;
using namespace varnel::bench;
using namespace varnel::statement;

constexpr std::uint32_t seed = 20100101;
constexpr long file_size = 1000000;
const CalendarDate through{2030, 12, 31};

PaymentFiles& files() {
    static PaymentFiles f(seed);
    return f;
}

// The case of the record in the middle of the file.
const CaseOrder& the_case() {
    static const CaseOrder order = [] {
        Card card(payment_def());
        Cardfile file;
        if (open_cardfile(open_mode::existing, file, files().get(file_size).cardfile, card) !=
            status::done)
            throw std::runtime_error(file.reason());
        return_to_position(file, {nth_record(file, file_size / 2), false});
        read_record(file);
        CaseOrder c{"CV-1",
                    card.text(varnel::payment_field::support_for),
                    card.text(varnel::payment_field::payee_name),
                    "",
                    "01-15-1994",
                    card.number(varnel::payment_field::amount_to_pay),
                    Frequency::monthly};
        close_cardfile(file);
        return c;
    }();
    return order;
}

void Statement_Varnel(benchmark::State& state) {
    const CaseOrder& order = the_case();
    Card card(payment_def());
    Cardfile file;
    if (open_cardfile(open_mode::existing, file, files().get(file_size).cardfile, card) !=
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
    const CaseOrder& order = the_case();
    Raw raw(files().get(file_size).raw);
    sqlite3_stmt* st = raw.prepare(
        "SELECT date, kind, amount FROM payments NOT INDEXED"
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

// The payment file with the long case's payments in it, made once for the run.
class LongCaseFile {
  public:
    static constexpr int weeks = 1305;

    LongCaseFile() {
        dir_ = std::filesystem::temp_directory_path() /
               ("varnel-statement-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        std::vector<std::vector<Value>> rows = payment_records(file_size, seed);
        Card card(payment_def());
        const CalendarDate first{1994, 1, 5};
        for (int k = 0; k < weeks; ++k) {
            const CalendarDate d = add_days(first, 7 * k);
            card.clear();
            card.set_text(varnel::payment_field::date, format_date(d));
            card.set_number(varnel::payment_field::amount_to_pay, 123.45);
            card.set_number(varnel::payment_field::transaction_amount, k % 10 == 9 ? 0 : 100);
            card.set_choice(varnel::payment_field::kind, 1);
            card.set_text(varnel::payment_field::payee_name, order().payee_name);
            card.set_text(varnel::payment_field::support_for, order().child_name);
            card.set_number(varnel::payment_field::sort_date,
                            d.year * 10000 + d.month * 100 + d.day);
            card.set_number(varnel::payment_field::month, d.month);
            card.set_number(varnel::payment_field::day, d.day);
            card.set_number(varnel::payment_field::year, d.year);
            std::vector<Value>& row = rows[static_cast<std::size_t>(k) * (file_size / weeks)];
            row.clear();
            for (int f : card.def().fields()) row.push_back(card.get(f));
        }
        write_payment_files(rows, path(), (dir_ / "long.db").string());
    }
    ~LongCaseFile() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string path() const { return (dir_ / "long.PMT").string(); }
    static const CaseOrder& order() {
        static const CaseOrder o{"CV-25",      "Zoë Whitfield", "Marcus Whitfield", "",
                                 "01-05-1994", 123.45,          Frequency::weekly};
        return o;
    }

  private:
    std::filesystem::path dir_;
};

LongCaseFile& long_case_file() {
    static LongCaseFile f;
    return f;
}

const CalendarDate long_through{2018, 12, 31};

StatementTerms long_terms(bool interest) {
    StatementTerms terms;
    if (interest) terms.rules = *shipped_rule_set("california");
    return terms;
}

void count_statement(benchmark::State& state, const Statement& s, std::size_t payments) {
    state.counters["records"] = static_cast<double>(payments);
    state.counters["lines"] = static_cast<double>(s.lines.size());
    state.counters["balance"] = static_cast<double>(s.balance()) / 100.0;
    state.counters["interest"] = static_cast<double>(s.total_interest) / 100.0;
}

void statement_long(benchmark::State& state, bool interest) {
    Card card(payment_def());
    Cardfile file;
    if (open_cardfile(open_mode::existing, file, long_case_file().path(), card) != status::done) {
        state.SkipWithError(file.reason().c_str());
        return;
    }
    const StatementTerms terms = long_terms(interest);
    Statement s;
    std::size_t payments = 0;
    for (auto _ : state) {
        std::vector<CasePayment> paid;
        if (read_case_payments(file, LongCaseFile::order(), paid) != status::done) {
            state.SkipWithError(file.reason().c_str());
            break;
        }
        s = make_case_statement(LongCaseFile::order(), terms, paid, long_through);
        payments = paid.size();
        benchmark::DoNotOptimize(s.lines.data());
    }
    close_cardfile(file);
    count_statement(state, s, payments);
}

void ledger_long(benchmark::State& state, bool interest) {
    Card card(payment_def());
    Cardfile file;
    std::vector<CasePayment> paid;
    if (open_cardfile(open_mode::existing, file, long_case_file().path(), card) != status::done ||
        read_case_payments(file, LongCaseFile::order(), paid) != status::done) {
        state.SkipWithError(file.reason().c_str());
        return;
    }
    close_cardfile(file);
    const StatementTerms terms = long_terms(interest);
    Statement s;
    for (auto _ : state) {
        s = make_case_statement(LongCaseFile::order(), terms, paid, long_through);
        benchmark::DoNotOptimize(s.lines.data());
    }
    count_statement(state, s, paid.size());
}

void StatementLong_NoInterest(benchmark::State& state) {
    statement_long(state, false);
}
void StatementLong_Interest(benchmark::State& state) {
    statement_long(state, true);
}
void LedgerLong_NoInterest(benchmark::State& state) {
    ledger_long(state, false);
}
void LedgerLong_Interest(benchmark::State& state) {
    ledger_long(state, true);
}

#define REPORT ->Unit(benchmark::kMillisecond)
BENCHMARK(Statement_Varnel) REPORT;
BENCHMARK(Statement_RawSqlite) REPORT;
BENCHMARK(StatementLong_NoInterest) REPORT;
BENCHMARK(StatementLong_Interest) REPORT;
BENCHMARK(LedgerLong_NoInterest)->Unit(benchmark::kMicrosecond);
BENCHMARK(LedgerLong_Interest)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
