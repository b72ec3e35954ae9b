// The server store against the same work done with raw libpq in the same run, on a server
// of the benchmark's own (tools/test-server.sh, a Unix socket), and the same operations on
// a local file beside them:
//
//   Open        open the 100k-case file and show its first record, then close it: as the
//               second file of a running program (the connection a closed file left), and
//               as the program's first (OpenCold: a new connection)
//   Step        Next and Previous (a step, and the read of the record it lands on); the
//               counter round_trips is the statements the store sent per step
//   Add, Change one record, with its history row and its notice
//   SearchNone  a search of the child's name that finds nothing
//   Sort2       sort by two keys (payee, order date, and back the other way round)
//   Report      the complete-file payment report's grand totals over 1M payments
//   Statement   the payments of one case of 1M payments
//
// The raw baseline does what the store must do, as a competent engineer would with
// libpq alone: each file a plain table of the record's columns with a version and a place
// in the file order (indexed), the keys the program searches by in a narrow table beside
// it, one index each (an index on the records table itself would make every sort rewrite
// it), a history row and a notice with each write, an open mark and the notices' LISTEN
// with an open, the totals added on the server in file order. It holds its current
// record's place in the client.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/file_home.h>
#include <varnel/record_names.h>
#include <varnel/record_test.h>
#include <varnel/server/server_files.h>
#include <varnel/status.h>

#include "case_files.h"
#include "payment_files.h"
#include "server_store.h"

namespace {

using namespace varnel;
using namespace varnel::bench;
namespace fs = std::filesystem;

constexpr long cases = 100'000;
constexpr long payments = 1'000'000;

// ---- the benchmark's server and the raw baseline's connection ----

class Server {
  public:
    Server() {
        folder_ = "/tmp/varnel-server-bench-" + std::to_string(::getpid());
        if (std::system((script() + " start " + folder_ + " >/dev/null").c_str()) != 0)
            throw std::runtime_error("the benchmark's server did not start");
        if (fs::exists(folder_ + "/absent"))
            throw std::runtime_error("PostgreSQL is not installed");
        raw("postgres").exec("CREATE DATABASE bench OWNER varnel_owner");
    }
    ~Server() {
        // VARNEL_BENCH_KEEP_SERVER keeps the server and its files for a look with psql.
        if (std::getenv("VARNEL_BENCH_KEEP_SERVER")) {
            std::fprintf(stderr,
                         "The benchmark's server is kept: psql -h %s -U varnel_owner bench\n",
                         folder_.c_str());
            return;
        }
        const int stopped = std::system((script() + " stop " + folder_ + " >/dev/null").c_str());
        (void)stopped;  // nothing more to do at the end of the run
    }
    std::string conninfo(const std::string& db = "bench",
                         const std::string& user = "varnel_owner") {
        return "host=" + folder_ + " dbname=" + db + " user=" + user;
    }
    struct Raw {
        PGconn* c = nullptr;
        ~Raw() { PQfinish(c); }
        PGresult* exec(const std::string& sql) {
            PGresult* r = PQexec(c, sql.c_str());
            if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
                throw std::runtime_error(sql.substr(0, 60) + ": " + PQerrorMessage(c));
            return r;
        }
        void run(const std::string& sql) { PQclear(exec(sql)); }
        // One statement with text parameters; its result (to be cleared).
        PGresult* params(const std::string& sql, const std::vector<std::string>& p) {
            std::vector<const char*> v;
            for (const std::string& s : p) v.push_back(s.c_str());
            PGresult* r = PQexecParams(c, sql.c_str(), static_cast<int>(v.size()), nullptr,
                                       v.data(), nullptr, nullptr, 0);
            if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
                throw std::runtime_error(sql.substr(0, 60) + ": " + PQerrorMessage(c));
            return r;
        }
    };
    Raw raw(const std::string& db = "bench") {
        Raw r;
        r.c = PQconnectdb(conninfo(db, db == "postgres" ? "varnel_test" : "varnel_owner").c_str());
        if (PQstatus(r.c) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(r.c));
        return r;
    }

  private:
    static std::string script() { return VARNEL_TEST_SERVER_SCRIPT; }
    std::string folder_;
};

Server& server() {
    static Server s;
    return s;
}

std::shared_ptr<server::ServerFiles>& home() {
    static auto h = std::make_shared<server::ServerFiles>(server().conninfo());
    return h;
}

// In COPY's text format.
std::string copy_value(const Value& v) {
    if (v.type != Value::Type::text) {
        char buf[40];
        if (v.number == static_cast<double>(static_cast<long long>(v.number)))
            std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v.number));
        else
            std::snprintf(buf, sizeof buf, "%.17g", v.number);
        return buf;
    }
    std::string s;
    for (const char ch : v.text) {
        if (ch == '\\' || ch == '\t' || ch == '\n' || ch == '\r') s += '\\';
        s += ch == '\t' ? 't' : ch == '\n' ? 'n' : ch == '\r' ? 'r' : ch;
    }
    return s;
}

void copy_rows(Server::Raw& raw, const std::string& table, const std::string& columns,
               const std::vector<std::vector<Value>>& rows) {
    PQclear(PQexec(raw.c, ("COPY " + table + " (pos, " + columns + ") FROM STDIN").c_str()));
    std::string chunk;
    long pos = 0;
    for (const auto& r : rows) {
        chunk += std::to_string(pos += 1024);
        for (const Value& v : r) chunk += '\t' + copy_value(v);
        chunk += '\n';
        if (chunk.size() > (1 << 20)) {
            PQputCopyData(raw.c, chunk.data(), static_cast<int>(chunk.size()));
            chunk.clear();
        }
    }
    PQputCopyData(raw.c, chunk.data(), static_cast<int>(chunk.size()));
    PQputCopyEnd(raw.c, nullptr);
    while (PGresult* r = PQgetResult(raw.c)) {
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            throw std::runtime_error("COPY " + table + ": " + PQerrorMessage(raw.c));
        PQclear(r);
    }
}

const char* const case_columns =
    "child, child_ssn, payee, payee_addr, payee_csz, recip, recip_addr, recip_csz, payee_ssn, "
    "recip_ssn, amount, case_no, file_no, civil_no, order_date, insurance, notes, freq, status, "
    "paid_to";
const char* const payment_columns =
    "date, to_pay, amount, notes, kind, payee, support_for, sortdate, mm, dd, yyyy";
// The keys of a case the program searches by, as the raw baseline folds them (A-Z only).
const char* const case_keys =
    "upper(child COLLATE \"C\") AS child, upper(payee COLLATE \"C\") AS payee, upper(recip "
    "COLLATE \"C\") AS recip, upper(payee_csz COLLATE \"C\") AS payee_csz, upper(recip_csz "
    "COLLATE \"C\") AS recip_csz, child_ssn COLLATE \"C\" AS child_ssn, payee_ssn COLLATE "
    "\"C\" AS payee_ssn, recip_ssn COLLATE \"C\" AS recip_ssn, upper(case_no COLLATE \"C\") AS "
    "case_no, upper(file_no COLLATE \"C\") AS file_no, upper(civil_no COLLATE \"C\") AS "
    "civil_no, order_date COLLATE \"C\" AS order_date, amount";

// The files of the run: the cases and the payments on the server (store and raw table) and
// as local files.
struct Files {
    std::string local_cases, local_payments;
    Files() {
        const fs::path dir =
            fs::temp_directory_path() / ("varnel-server-bench-files-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        local_cases = (dir / "cases.CPR").string();
        local_payments = (dir / "payments.PMT").string();
        const auto c = records(cases, 19960101);
        const auto p = payment_records(payments, 19960101);
        for (const bool on_server : {false, true}) {
            set_file_home(on_server ? home() : nullptr);
            Card cpr(case_def()), pmt(payment_def());
            Cardfile cf, pf;
            if (open_cardfile(open_mode::create, cf, on_server ? "cases.CPR" : local_cases, cpr) !=
                    1 ||
                open_cardfile(open_mode::create, pf, on_server ? "payments.PMT" : local_payments,
                              pmt) != 1)
                throw std::runtime_error(cf.reason() + pf.reason());
            for (std::size_t at = 0; at < c.size(); at += 20000)
                add_records(cf, {c.begin() + static_cast<long>(at),
                                 c.begin() + static_cast<long>(std::min(c.size(), at + 20000))});
            sort_cardfile(cf, {"CPR Child Name"});
            for (std::size_t at = 0; at < p.size(); at += 20000)
                add_records(pf, {p.begin() + static_cast<long>(at),
                                 p.begin() + static_cast<long>(std::min(p.size(), at + 20000))});
        }
        set_file_home(nullptr);
        Server::Raw raw = server().raw();
        raw.run(
            "CREATE TABLE history(n bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, file_id "
            "bigint NOT NULL, file_name text NOT NULL, record bigint NOT NULL, action text NOT "
            "NULL, who text NOT NULL, at timestamptz NOT NULL, before jsonb, after jsonb); "
            "CREATE INDEX ON history(file_id, record, n)");
        raw.run(
            "CREATE TABLE cases(id bigserial PRIMARY KEY, pos bigint NOT NULL, ver bigint NOT "
            "NULL DEFAULT 1, child text, child_ssn text, payee text, payee_addr text, payee_csz "
            "text, recip text, recip_addr text, recip_csz text, payee_ssn text, recip_ssn text, "
            "amount float8, case_no text, file_no text, civil_no text, order_date text, "
            "insurance int, notes text, freq int, status int, paid_to int); "
            "CREATE INDEX cases_order ON cases(pos, id)");
        // The raw file is in child-name order, as the case file.
        std::vector<std::vector<Value>> sorted = c;
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            return text::compare(a[0].text, b[0].text) < 0;
        });
        copy_rows(raw, "cases", case_columns, sorted);
        raw.run(std::string("CREATE TABLE case_keys AS SELECT id, ") + case_keys +
                " FROM cases; ALTER TABLE case_keys ADD PRIMARY KEY (id)");
        for (const char* k :
             {"child", "payee", "recip", "payee_csz", "recip_csz", "child_ssn", "payee_ssn",
              "recip_ssn", "case_no", "file_no", "civil_no", "order_date", "amount"})
            raw.run(std::string("CREATE INDEX ON case_keys(") + k + ")");
        raw.run(
            "CREATE TABLE payments(id bigserial PRIMARY KEY, pos bigint NOT NULL, ver bigint NOT "
            "NULL DEFAULT 1, date text, to_pay float8, amount float8, notes text, kind int, "
            "payee text, support_for text, sortdate int, mm int, dd int, yyyy int); "
            "CREATE INDEX payments_order ON payments(pos, id)");
        copy_rows(raw, "payments", payment_columns, p);
        raw.run(
            "CREATE TABLE payment_keys AS SELECT id, upper(date COLLATE \"C\") AS date, "
            "upper(payee COLLATE \"C\") AS payee, upper(support_for COLLATE \"C\") AS "
            "support_for, to_pay, amount FROM payments; ALTER TABLE payment_keys ADD PRIMARY KEY "
            "(id); CREATE INDEX ON payment_keys(date); CREATE INDEX ON payment_keys(payee); "
            "CREATE INDEX ON payment_keys(support_for, payee); CREATE INDEX ON "
            "payment_keys(to_pay); CREATE INDEX ON payment_keys(amount)");
        raw.run("VACUUM ANALYZE");
        first_case = sorted.front();
        home_case = p[p.size() / 2];
    }
    std::vector<Value> home_case;   // a payment of the case the statement is of
    std::vector<Value> first_case;  // the values the raw add sends
};

Files& files() {
    static Files f;
    return f;
}

// ---- the store, on the server or a local file ----

struct Open {
    Open(bool on_server, const std::string& what = "cases",
         std::shared_ptr<server::ServerFiles> where = home())
        : card(what == "cases" ? case_def() : payment_def()) {
        set_file_home(on_server ? where : nullptr);
        const std::string name = what == "cases"
                                     ? (on_server ? "cases.CPR" : files().local_cases)
                                     : (on_server ? "payments.PMT" : files().local_payments);
        if (open_cardfile(open_mode::existing, file, name, card) != status::done)
            throw std::runtime_error(file.reason());
        set_file_home(nullptr);
    }
    long trips() {
        auto* s = dynamic_cast<server::ServerStore*>(file.store());
        return s ? s->round_trips() : 0;
    }
    Card card;
    Cardfile file;
};

void Open_Store(benchmark::State& state, bool on_server) {
    files();
    for (auto _ : state) {
        Open o(on_server);
        move_record(move_mode::first, o.file);
        read_record(o.file);
        benchmark::DoNotOptimize(o.card.text("CPR Child Name"));
    }
}
void Open_Server(benchmark::State& s) {
    Open_Store(s, true);
}
void Open_Local(benchmark::State& s) {
    Open_Store(s, false);
}
// The open mark, the notices and the first record on a connection kept open, and the
// close that ends the mark and the notices.
void Open_RawLibpq(benchmark::State& state) {
    files();
    Server::Raw raw = server().raw();
    for (auto _ : state) {
        PQclear(raw.exec(
            "SELECT pg_advisory_lock_shared(1); LISTEN cases; SELECT * FROM cases ORDER BY pos, "
            "id LIMIT 1"));
        raw.run("UNLISTEN *; SELECT pg_advisory_unlock_all()");
    }
}
// The first file of a program: a connection of its own.
void OpenCold_Server(benchmark::State& state) {
    files();
    long n = 0;
    for (auto _ : state) {
        auto where = std::make_shared<server::ServerFiles>(
            server().conninfo() + " application_name=cold" + std::to_string(n++));
        Open o(true, "cases", where);
        move_record(move_mode::first, o.file);
        read_record(o.file);
        benchmark::DoNotOptimize(o.card.text("CPR Child Name"));
    }
}
void OpenCold_RawLibpq(benchmark::State& state) {
    files();
    for (auto _ : state) {
        Server::Raw raw = server().raw();
        PQclear(raw.exec(
            "SELECT pg_advisory_lock_shared(1); LISTEN cases; SELECT * FROM cases ORDER BY pos, "
            "id LIMIT 1"));
    }
}

void Step_Store(benchmark::State& state, bool on_server) {
    Open o(on_server);
    move_record(move_mode::first, o.file);
    for (int i = 0; i < 1000; ++i) move_record(move_mode::next, o.file);
    read_record(o.file);
    release_cardfiles();
    long steps = 0;
    const long before = o.trips();
    for (auto _ : state) {
        move_record(steps % 2 ? move_mode::previous : move_mode::next, o.file);
        read_record(o.file);
        release_cardfiles();  // each step is a person's: the program waits between them
        ++steps;
    }
    state.counters["round_trips"] =
        static_cast<double>(o.trips() - before) / static_cast<double>(std::max(steps, 1L));
}
void Step_Server(benchmark::State& s) {
    Step_Store(s, true);
}
void Step_Local(benchmark::State& s) {
    Step_Store(s, false);
}
void Step_RawLibpq(benchmark::State& state) {
    files();
    Server::Raw raw = server().raw();
    PGresult* at = raw.exec("SELECT pos, id FROM cases ORDER BY pos, id OFFSET 1000 LIMIT 1");
    std::string pos = PQgetvalue(at, 0, 0), id = PQgetvalue(at, 0, 1);
    PQclear(at);
    long steps = 0;
    for (auto _ : state) {
        PGresult* r = raw.params(steps % 2 ? "SELECT * FROM cases WHERE (pos, id) < ($1, $2) ORDER "
                                             "BY pos DESC, id DESC LIMIT 1"
                                           : "SELECT * FROM cases WHERE (pos, id) > ($1, $2) ORDER "
                                             "BY pos, id LIMIT 1",
                                 {pos, id});
        pos = PQgetvalue(r, 0, 1);
        id = PQgetvalue(r, 0, 0);
        PQclear(r);
        ++steps;
    }
}

void Add_Store(benchmark::State& state, bool on_server) {
    Open o(on_server);
    move_record(move_mode::first, o.file);
    read_record(o.file);
    for (auto _ : state) {
        if (add_record(o.file) != status::done) state.SkipWithError(o.file.reason().c_str());
        release_cardfiles();
    }
}
void Add_Server(benchmark::State& s) {
    Add_Store(s, true);
}
void Add_Local(benchmark::State& s) {
    Add_Store(s, false);
}
// The record, its keys and its history row in one statement, and the notice.
void Add_RawLibpq(benchmark::State& state) {
    files();
    Server::Raw raw = server().raw();
    std::vector<std::string> values;
    std::string params;
    for (const Value& v : files().first_case) {
        values.push_back(v.type == Value::Type::text ? v.text : copy_value(v));
        params += (params.empty() ? "$" : ", $") + std::to_string(values.size()) +
                  (v.type == Value::Type::text ? "::text" : "::float8");
    }
    const std::string sql =
        "WITH c AS (INSERT INTO cases(pos, " + std::string(case_columns) +
        ") SELECT coalesce(max(pos), 0) + 1024, " + params +
        " FROM cases RETURNING *), k AS (INSERT INTO case_keys SELECT id, " + case_keys +
        " FROM c), h AS (INSERT INTO history(file_id, file_name, record, action, who, at, after) "
        "SELECT 1, 'cases', id, 'add', session_user, now(), to_jsonb(c) - 'pos' FROM c) SELECT "
        "id, pg_notify('cases', 'a') FROM c";
    for (auto _ : state) PQclear(raw.params(sql, values));
}

void Change_Store(benchmark::State& state, bool on_server) {
    Open o(on_server);
    move_record(move_mode::first, o.file);
    read_record(o.file);
    long n = 0;
    for (auto _ : state) {
        o.card.set_text("CPR Notes", "changed " + std::to_string(n++));
        if (change_record(o.file) != status::done) state.SkipWithError(o.file.reason().c_str());
        release_cardfiles();
    }
}
void Change_Server(benchmark::State& s) {
    Change_Store(s, true);
}
void Change_Local(benchmark::State& s) {
    Change_Store(s, false);
}
// Only while the record is the version read; the record before and after in the history
// row, and the notice.
void Change_RawLibpq(benchmark::State& state) {
    files();
    Server::Raw raw = server().raw();
    PGresult* v = raw.exec("SELECT ver FROM cases WHERE id = 2");
    std::string ver = PQgetvalue(v, 0, 0);
    PQclear(v);
    long n = 0;
    for (auto _ : state) {
        PGresult* r = raw.params(
            "WITH o AS (SELECT * FROM cases WHERE id = 2), c AS (UPDATE cases SET notes = $1, "
            "ver = ver + 1 WHERE id = 2 AND ver = $2 RETURNING *), h AS (INSERT INTO "
            "history(file_id, file_name, record, action, who, at, before, after) SELECT 1, "
            "'cases', c.id, 'change', session_user, now(), to_jsonb(o) - 'pos', to_jsonb(c) - "
            "'pos' FROM o, c) SELECT ver, pg_notify('cases', 'c 2') FROM c",
            {"changed " + std::to_string(n++), ver});
        if (PQntuples(r) != 1)
            state.SkipWithError("the raw change found another version");
        else
            ver = PQgetvalue(r, 0, 0);
        PQclear(r);
    }
}
// The update alone, without history or notice, for comparison.
void Change_RawUpdateOnly(benchmark::State& state) {
    files();
    Server::Raw raw = server().raw();
    long n = 0;
    for (auto _ : state)
        PQclear(raw.params("UPDATE cases SET notes = $1 WHERE id = 3",
                           {"changed " + std::to_string(n++)}));
}

void SearchNone_Store(benchmark::State& state, bool on_server) {
    Open o(on_server);
    RecordTest test;
    test.prefix_equals(case_def().operator*(), "CPR Child Name", "Zzzzz", 5);
    for (auto _ : state) {
        if (find_record(o.file, nth_record(o.file, 0), test) != CardfileStore::end)
            state.SkipWithError("found");
        release_cardfiles();
    }
}
void SearchNone_Server(benchmark::State& s) {
    SearchNone_Store(s, true);
}
void SearchNone_Local(benchmark::State& s) {
    SearchNone_Store(s, false);
}
void SearchNone_RawLibpq(benchmark::State& state) {
    files();
    Server::Raw raw = server().raw();
    for (auto _ : state)
        PQclear(raw.params(
            "SELECT id FROM cases WHERE id IN (SELECT id FROM case_keys WHERE child ^@ $1) ORDER "
            "BY pos, id LIMIT 1",
            {"ZZZZZ"}));
}

// Each run sorts the other way round from the run before, repetitions too: a sort by the
// keys the file is already sorted by is kept and costs nothing.
void Sort2_Store(benchmark::State& state, bool on_server) {
    Open o(on_server);
    static long runs[2];
    long& n = runs[on_server ? 1 : 0];
    for (auto _ : state) {
        const int st = n++ % 2 ? sort_cardfile(o.file, {"CPR Order Date", "CPR Payee Name"})
                               : sort_cardfile(o.file, {"CPR Payee Name", "CPR Order Date"});
        if (st != status::done) state.SkipWithError(o.file.reason().c_str());
        release_cardfiles();
    }
}
void Sort2_Server(benchmark::State& s) {
    Sort2_Store(s, true);
}
void Sort2_Local(benchmark::State& s) {
    Sort2_Store(s, false);
}
// The places given anew by the two keys: the payee case-blind, the order date by year,
// month and day.
void Sort2_RawLibpq(benchmark::State& state) {
    files();
    Server::Raw raw = server().raw();
    const std::string date =
        "substr(order_date, 7, 4) COLLATE \"C\", substr(order_date, 1, 2) COLLATE \"C\", "
        "substr(order_date, 4, 2) COLLATE \"C\"";
    static long n = 0;
    for (auto _ : state) {
        const std::string keys =
            n++ % 2 ? date + ", lower(payee COLLATE \"C\")" : "lower(payee COLLATE \"C\"), " + date;
        raw.run(
            "UPDATE cases AS c SET pos = o.rn * 1024 FROM (SELECT id, row_number() OVER "
            "(ORDER BY " +
            keys +
            ", pos, id) AS rn FROM cases) AS o WHERE c.id = o.id AND "
            "c.pos <> o.rn * 1024");
    }
}

// The grand totals of the complete-file payment report: payments and arrears apart.
void Report_Store(benchmark::State& state, bool on_server) {
    Open o(on_server, "payments");
    const CardDef& d = *payment_def();
    std::vector<RecordTest> kinds(2);
    kinds[0].choice_is(d, "PMT-PmtArrChkBox", 1);
    kinds[1].choice_is(d, "PMT-PmtArrChkBox", 2);
    for (auto _ : state) {
        CardfileStore::PassTotals totals;
        if (total_records_passing(o.file, RecordTest{}, kinds,
                                  varnel::payment_field::transaction_amount,
                                  totals) != status::done)
            state.SkipWithError(o.file.reason().c_str());
        benchmark::DoNotOptimize(totals.sums);
        release_cardfiles();
    }
}
void Report_Server(benchmark::State& s) {
    Report_Store(s, true);
}
void Report_Local(benchmark::State& s) {
    Report_Store(s, false);
}
// The same sums: added in file order by one process.
void Report_RawLibpq(benchmark::State& state) {
    files();
    Server::Raw raw = server().raw();
    raw.run("SET max_parallel_workers_per_gather = 0");
    for (auto _ : state)
        PQclear(raw.exec(
            "SELECT sum(amount) FILTER (WHERE kind = 1 AND abs(amount) <= 9999999999999.99), "
            "sum(amount) FILTER (WHERE kind = 2 AND abs(amount) <= 9999999999999.99) FROM "
            "(SELECT amount, kind FROM payments ORDER BY pos, id) s"));
}
// Sums split among workers, for comparison: their last digits differ from the file
// order's (and from one run to the next), so the program does not use them.
void Report_RawUnordered(benchmark::State& state) {
    files();
    Server::Raw raw = server().raw();
    for (auto _ : state)
        PQclear(raw.exec(
            "SELECT sum(amount) FILTER (WHERE kind = 1), sum(amount) FILTER (WHERE kind = 2) "
            "FROM payments"));
}
// The pass the report made before it asked for the totals: every payment's amounts to
// the program.
void ReportPass_Server(benchmark::State& state) {
    Open o(true, "payments");
    for (auto _ : state) {
        double total = 0;
        each_record_passing(o.file, {RecordTest{}},
                            {"PMT-TransAmt", "PMT-PmtAmt", "PMT-PmtArrChkBox"},
                            [&](CardfileStore::Id, unsigned, const std::vector<double>& n) {
                                total += n[0] + n[1] + n[2];
                            });
        benchmark::DoNotOptimize(total);
        release_cardfiles();
    }
}

void Statement_Store(benchmark::State& state, bool on_server) {
    Open o(on_server, "payments");
    const CardDef& d = *payment_def();
    RecordTest the_case;
    the_case.text_equals(d, varnel::payment_field::support_for, files().home_case[6].text)
        .text_equals(d, varnel::payment_field::payee_name, files().home_case[5].text);
    for (auto _ : state) {
        long n = 0;
        each_record_passing(
            o.file, {the_case},
            {varnel::payment_field::transaction_amount, varnel::payment_field::sort_date},
            [&](CardfileStore::Id, unsigned, const std::vector<double>&) { ++n; });
        if (n == 0) state.SkipWithError("the case has no payments");
        release_cardfiles();
    }
}
void Statement_Server(benchmark::State& s) {
    Statement_Store(s, true);
}
void Statement_Local(benchmark::State& s) {
    Statement_Store(s, false);
}
void Statement_RawLibpq(benchmark::State& state) {
    files();
    Server::Raw raw = server().raw();
    for (auto _ : state)
        PQclear(raw.params(
            "SELECT id, amount, sortdate FROM payments WHERE id IN (SELECT id FROM payment_keys "
            "WHERE support_for = upper($1 COLLATE \"C\") AND payee = upper($2 COLLATE \"C\")) "
            "ORDER BY pos, id",
            {files().home_case[6].text, files().home_case[5].text}));
}

}  // namespace

#define THREE(op)                                            \
    BENCHMARK(op##_Server)->Unit(benchmark::kMillisecond);   \
    BENCHMARK(op##_RawLibpq)->Unit(benchmark::kMillisecond); \
    BENCHMARK(op##_Local)->Unit(benchmark::kMillisecond)
THREE(Open);
BENCHMARK(OpenCold_Server)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenCold_RawLibpq)->Unit(benchmark::kMillisecond);
THREE(Step);
THREE(Add);
THREE(Change);
BENCHMARK(Change_RawUpdateOnly)->Unit(benchmark::kMillisecond);
THREE(SearchNone);
THREE(Sort2);
THREE(Report);
BENCHMARK(Report_RawUnordered)->Unit(benchmark::kMillisecond);
BENCHMARK(ReportPass_Server)->Unit(benchmark::kMillisecond);
THREE(Statement);

BENCHMARK_MAIN();
