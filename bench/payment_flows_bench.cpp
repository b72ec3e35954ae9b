// The flows over payment files beside the same work done with raw SQLite in the same run:
//
//   CompleteFileView  building the payment reports' complete-file view: the grand totals of
//                     both kinds and the first page of twenty rows
//   YearView          building the date-range view over one year (2010)
//   LastPage          " >I" on the complete-file view, and on the one-year view
//   PaymentSearch     the payment card's search by payee name with an entry no record has
//   ReadEveryPayment  every record read into the card in file order
//
// Each runs over 10k, 100k and 1M payments. The baselines work on a plain table of the payment
// record's columns with an order column and the indexes a competent engineer would add
// (payment_files.h), on the same generated records in the same order: one aggregate query for
// the totals and the rows of the page (the year's through the date-key index); the row count
// and the rows of the last page read backwards from the end (ORDER BY pos DESC LIMIT, never
// OFFSET); one query for the first match (a range of the NOCASE index on the payee's name)
// and, as it finds none, the last row read as the card then shows it, in one read
// transaction.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/flow/linked_services.h>
#include <varnel/record_names.h>
#include <varnel/status.h>
#include <varnel/windows.h>

#include <payments/payment_search.h>
#include <shell/program.h>
#include <test_host.h>

#include "payment_files.h"
#include "period_reports.h"
#include "report_view.h"

namespace {

using namespace varnel;
using namespace varnel::bench;

constexpr std::uint32_t seed = 20100101;
constexpr const char* absent_payee = "QQQQQ";  // no generated name begins with Q
constexpr int year_from = 20100101;
constexpr int year_to = 20101231;

PaymentFiles& files() {
    static PaymentFiles f(seed);
    return f;
}

// The payment reports module with its file open, on the scripted host.
struct Reports {
    explicit Reports(const std::string& path) {
        module.cards = CardSet::from_folder(VARNEL_CARDS_DIR);
        flow::bind_linked_services(module.bbx);
        set_main_window(1);
        if (!reports.state().payments.open(module.cards.card("PMT-Card"), {}, path))
            throw std::runtime_error(reports.state().file().reason());
        Card& options = module.cards.card("R-Options");
        options.set_text("R-Opt-FromDt", "01-01-2010");
        options.set_text("R-Opt-ToDt", "12-31-2010");
        options.set_number("R-Opt-FmDtComp", year_from);
        options.set_number("R-Opt-ToDtComp", year_to);
    }
    ~Reports() { reports.state().payments.close(); }

    testing::ScriptedHost host;
    testing::HostGuard guard{host};
    flow::Module module;
    reports::PeriodReports reports{reports::payment_reports, module};
};

void ViewBuild_Varnel(benchmark::State& state, reports::Range range) {
    Reports r(files().get(state.range(0)).cardfile);
    for (auto _ : state) {
        reports::ReportView view(r.reports, range);
        view.build();
    }
    const reports::ViewNames& v = reports::payment_reports.view(range);
    state.counters["rows"] = r.module.cards.card(v.card).list_count(v.names);
    state.counters["payments"] = r.module.cards.card(v.card).number(v.total2);
}

void CompleteFileView_Varnel(benchmark::State& state) {
    ViewBuild_Varnel(state, reports::Range::complete_file);
}
void YearView_Varnel(benchmark::State& state) {
    ViewBuild_Varnel(state, reports::Range::date_range);
}

// Totals in one aggregate query, then the twenty rows of the page.
void ViewBuild_RawSqlite(benchmark::State& state, bool year) {
    Raw raw(files().get(state.range(0)).raw);
    const std::string where = year ? " WHERE sortdate BETWEEN ?1 AND ?2" : "";
    sqlite3_stmt* totals = raw.prepare(("SELECT total(CASE WHEN kind = 1 THEN amount END), "
                                        "total(CASE WHEN kind = 2 THEN amount END)"
                                        " FROM payments" +
                                        where)
                                           .c_str());
    sqlite3_stmt* page = raw.prepare(
        ("SELECT date, payee, kind, amount FROM payments" + where + " ORDER BY pos LIMIT 20")
            .c_str());
    double payments = 0;
    int rows = 0;
    for (auto _ : state) {
        for (sqlite3_stmt* st : {totals, page}) {
            sqlite3_bind_int(st, 1, year_from);
            sqlite3_bind_int(st, 2, year_to);
        }
        sqlite3_step(totals);
        payments = sqlite3_column_double(totals, 0);
        benchmark::DoNotOptimize(sqlite3_column_double(totals, 1));
        sqlite3_reset(totals);
        rows = 0;
        while (sqlite3_step(page) == SQLITE_ROW) {
            std::string date(reinterpret_cast<const char*>(sqlite3_column_text(page, 0)));
            std::string payee(reinterpret_cast<const char*>(sqlite3_column_text(page, 1)));
            benchmark::DoNotOptimize(sqlite3_column_double(page, 3));
            ++rows;
        }
        sqlite3_reset(page);
    }
    sqlite3_finalize(totals);
    sqlite3_finalize(page);
    state.counters["rows"] = rows;
    state.counters["payments"] = payments;
}

void CompleteFileView_RawSqlite(benchmark::State& state) {
    ViewBuild_RawSqlite(state, false);
}
void YearView_RawSqlite(benchmark::State& state) {
    ViewBuild_RawSqlite(state, true);
}

// " >I" on a view just built; the building is not timed.
void LastPage_Varnel(benchmark::State& state, reports::Range range) {
    Reports r(files().get(state.range(0)).cardfile);
    const reports::ViewNames& v = reports::payment_reports.view(range);
    const Event last = Event::button(v.card, v.paging.last);
    for (auto _ : state) {
        state.PauseTiming();
        reports::ReportView view(r.reports, range);
        view.build();
        state.ResumeTiming();
        view.page(last);
    }
    state.counters["page"] = r.module.cards.card(v.card).number(v.page);
    state.counters["rows"] = r.module.cards.card(v.card).list_count(v.names);
}

void LastPage_Varnel_CompleteFile(benchmark::State& state) {
    LastPage_Varnel(state, reports::Range::complete_file);
}
void LastPage_Varnel_Year(benchmark::State& state) {
    LastPage_Varnel(state, reports::Range::date_range);
}

// The number of rows, then the rows of the last page, read backwards from the end. The
// pages are those the view counts: twenty rows each, and an empty last page after twenty
// full ones of the date range unless the last of their rows is the file's last record.
void LastPage_RawSqlite(benchmark::State& state, bool year) {
    Raw raw(files().get(state.range(0)).raw);
    const std::string where = year ? " WHERE sortdate BETWEEN ?1 AND ?2" : "";
    sqlite3_stmt* count = raw.prepare(("SELECT count(*) FROM payments" + where).c_str());
    sqlite3_stmt* last_in =
        raw.prepare("SELECT sortdate BETWEEN ?1 AND ?2 FROM payments ORDER BY pos DESC LIMIT 1");
    sqlite3_stmt* page = raw.prepare(
        ("SELECT date, payee, kind, amount FROM payments" + where + " ORDER BY pos DESC LIMIT ?3")
            .c_str());
    long pages = 0;
    int rows = 0;
    for (auto _ : state) {
        sqlite3_bind_int(count, 1, year_from);
        sqlite3_bind_int(count, 2, year_to);
        sqlite3_step(count);
        const long n = sqlite3_column_int64(count, 0);
        sqlite3_reset(count);
        pages = n == 0 ? 1 : (n + 19) / 20;
        if (year && n > 0 && n % 20 == 0) {
            sqlite3_bind_int(last_in, 1, year_from);
            sqlite3_bind_int(last_in, 2, year_to);
            if (sqlite3_step(last_in) == SQLITE_ROW && sqlite3_column_int(last_in, 0) == 0) ++pages;
            sqlite3_reset(last_in);
        }
        sqlite3_bind_int(page, 1, year_from);
        sqlite3_bind_int(page, 2, year_to);
        sqlite3_bind_int64(page, 3, n - (pages - 1) * 20);
        std::vector<std::pair<std::string, std::string>> shown;
        while (sqlite3_step(page) == SQLITE_ROW) {
            shown.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(page, 0)),
                               reinterpret_cast<const char*>(sqlite3_column_text(page, 1)));
            benchmark::DoNotOptimize(sqlite3_column_double(page, 3));
        }
        std::reverse(shown.begin(), shown.end());
        rows = static_cast<int>(shown.size());
        sqlite3_reset(page);
    }
    sqlite3_finalize(count);
    sqlite3_finalize(last_in);
    sqlite3_finalize(page);
    state.counters["page"] = static_cast<double>(pages);
    state.counters["rows"] = rows;
}

void LastPage_RawSqlite_CompleteFile(benchmark::State& state) {
    LastPage_RawSqlite(state, false);
}
void LastPage_RawSqlite_Year(benchmark::State& state) {
    LastPage_RawSqlite(state, true);
}

// ---------------------------------------------------------------------------------------

void PaymentSearch_Flow(benchmark::State& state) {
    const Dataset& d = files().get(state.range(0));
    testing::ScriptedHost host;
    testing::HostGuard guard{host};
    shell::Program program;
    program.cards = CardSet::from_folder(VARNEL_CARDS_DIR);
    flow::bind_linked_services(program.bbx);
    shell::set_initial_settings(program);
    program.main_window = 1;
    set_main_window(1);
    if (open_cardfile(open_mode::existing, program.payment_file, d.cardfile,
                      program.cards.card("PMT-Card")) != status::done) {
        state.SkipWithError(program.payment_file.reason().c_str());
        return;
    }
    bool found_nothing = true;
    for (auto _ : state) {
        state.PauseTiming();
        host.clear_log();
        host.answer_run([](Card& c) {
            c.set_choice("PMTFS-Options", 2);
            return Event::button(c.name(), "PMTFS-ContBtn");
        });
        host.answer_run([](Card& c) {
            c.set_text("SPPN-PayeeName", absent_payee);
            return Event::button(c.name(), "SPPN-ContBtn");
        });
        host.click("MsgOkBtn");
        state.ResumeTiming();
        payments::search_payments(program);
        // Looked at untimed in all but name: pausing the clock costs more than the look.
        found_nothing = found_nothing && host.messages().size() == 1;
    }
    if (!found_nothing) state.SkipWithError("the search did not end with its not-found message");
    close_cardfile(program.payment_file);
}

// The first row in file order whose payee's name begins with the entry, case-blind: a
// range of the NOCASE index on the name. A search that finds nothing leaves the file's
// last payment on the card, so the baseline reads that row too (the last by the order
// index, every column taken out), in the same read transaction: one file lock, as the
// program takes.
void PaymentSearch_RawSqliteQuery(benchmark::State& state) {
    Raw raw(files().get(state.range(0)).raw);
    sqlite3_stmt* find = raw.prepare(
        "SELECT id FROM payments WHERE payee >= ?1 COLLATE NOCASE AND payee < ?2 COLLATE NOCASE"
        " ORDER BY pos LIMIT 1");
    sqlite3_stmt* last = raw.prepare("SELECT * FROM payments ORDER BY pos DESC LIMIT 1");
    sqlite3_stmt* begin = raw.prepare("BEGIN");
    sqlite3_stmt* commit = raw.prepare("COMMIT");
    const auto [low, high] = prefix_range(absent_payee);
    bool last_shown = true;
    for (auto _ : state) {
        sqlite3_step(begin);
        sqlite3_reset(begin);
        sqlite3_bind_text(find, 1, low.data(), static_cast<int>(low.size()), SQLITE_STATIC);
        sqlite3_bind_text(find, 2, high.data(), static_cast<int>(high.size()), SQLITE_STATIC);
        if (sqlite3_step(find) != SQLITE_ROW) {
            last_shown = last_shown && sqlite3_step(last) == SQLITE_ROW;
            take_columns(last, 2, 12);
            sqlite3_reset(last);
        }
        sqlite3_reset(find);
        sqlite3_step(commit);
        sqlite3_reset(commit);
    }
    if (!last_shown) state.SkipWithError("the last row was not read");
    for (sqlite3_stmt* st : {find, last, begin, commit}) sqlite3_finalize(st);
}

// Every payment read into the card in file order, beside one statement stepping through
// the same rows in the same order taking every column out.
void ReadEveryPayment_Varnel(benchmark::State& state) {
    Card card(payment_def());
    Cardfile file;
    if (open_cardfile(open_mode::existing, file, files().get(state.range(0)).cardfile, card) !=
        status::done) {
        state.SkipWithError(file.reason().c_str());
        return;
    }
    for (auto _ : state) {
        long n = 0;
        move_record(move_mode::first, file);
        while (read_record(file) == status::done) {
            benchmark::DoNotOptimize(card.text(varnel::payment_field::payee_name).size());
            ++n;
            move_record(move_mode::next, file);
        }
        if (n != state.range(0)) state.SkipWithError("the read saw the wrong number of records");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ReadEveryPayment_RawSqlite(benchmark::State& state) {
    Raw raw(files().get(state.range(0)).raw);
    sqlite3_stmt* st = raw.prepare("SELECT * FROM payments ORDER BY pos");
    for (auto _ : state) {
        if (take_every_row(st, 2, 12) != state.range(0))
            state.SkipWithError("the scan saw the wrong number of records");
    }
    sqlite3_finalize(st);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

#define REPORT ->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)
BENCHMARK(CompleteFileView_Varnel) REPORT;
BENCHMARK(CompleteFileView_RawSqlite) REPORT;
BENCHMARK(YearView_Varnel) REPORT;
BENCHMARK(YearView_RawSqlite) REPORT;
BENCHMARK(LastPage_Varnel_CompleteFile) REPORT->Iterations(30);
BENCHMARK(LastPage_RawSqlite_CompleteFile) REPORT->Iterations(30);
BENCHMARK(LastPage_Varnel_Year) REPORT->Iterations(30);
BENCHMARK(LastPage_RawSqlite_Year) REPORT->Iterations(30);
BENCHMARK(PaymentSearch_Flow) REPORT;
BENCHMARK(PaymentSearch_RawSqliteQuery) REPORT;
BENCHMARK(ReadEveryPayment_Varnel) REPORT;
BENCHMARK(ReadEveryPayment_RawSqlite) REPORT;

}  // namespace

BENCHMARK_MAIN();
