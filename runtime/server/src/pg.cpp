#include "pg.h"

#include <libpq-fe.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

namespace varnel::pg {
namespace {

// The first line of a libpq or server message, without "ERROR:  " and the newline.
std::string first_line(const char* message) {
    std::string s = message ? message : "";
    const std::size_t nl = s.find('\n');
    if (nl != std::string::npos) s.erase(nl);
    for (const char* head : {"ERROR:  ", "FATAL:  ", "PANIC:  "})
        if (s.rfind(head, 0) == 0) s.erase(0, std::strlen(head));
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
    return s;
}

bool lost_state(const std::string& sqlstate) {
    return sqlstate.rfind("08", 0) == 0 || sqlstate == "57P01" || sqlstate == "57P02" ||
           sqlstate == "57P03";
}

std::uint64_t network_u64(const char* p) {
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

std::uint32_t network_u32(const char* p) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

}  // namespace

// ---- results ----

Result& Result::operator=(Result&& other) noexcept {
    if (this != &other) {
        if (r_) PQclear(r_);
        r_ = std::exchange(other.r_, nullptr);
    }
    return *this;
}

Result::~Result() {
    if (r_) PQclear(r_);
}

bool Result::failed() const {
    const ExecStatusType st = r_ ? PQresultStatus(r_) : PGRES_FATAL_ERROR;
    return st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK;
}

std::string Result::sqlstate() const {
    const char* s = r_ ? PQresultErrorField(r_, PG_DIAG_SQLSTATE) : nullptr;
    return s ? s : "";
}

std::string Result::message() const {
    return first_line(r_ ? PQresultErrorMessage(r_) : nullptr);
}

int Result::rows() const {
    return r_ ? PQntuples(r_) : 0;
}

int Result::columns() const {
    return r_ ? PQnfields(r_) : 0;
}

bool Result::null(int row, int column) const {
    return PQgetisnull(r_, row, column) != 0;
}

bool Result::binary(int column) const {
    return PQfformat(r_, column) == 1;
}

std::string_view Result::text(int row, int column) const {
    return {PQgetvalue(r_, row, column), static_cast<std::size_t>(PQgetlength(r_, row, column))};
}

std::int64_t Result::int64(int row, int column) const {
    if (null(row, column)) return 0;
    const char* v = PQgetvalue(r_, row, column);
    if (!binary(column)) return std::strtoll(v, nullptr, 10);
    switch (PQgetlength(r_, row, column)) {
        case 8:
            return static_cast<std::int64_t>(network_u64(v));
        case 4:
            return static_cast<std::int32_t>(network_u32(v));
        case 2:
            return static_cast<std::int16_t>((static_cast<unsigned char>(v[0]) << 8) |
                                             static_cast<unsigned char>(v[1]));
        default:
            return 0;
    }
}

double Result::float8(int row, int column) const {
    if (null(row, column)) return 0;
    const char* v = PQgetvalue(r_, row, column);
    if (!binary(column)) return std::strtod(v, nullptr);
    // float8 is the only 8-byte binary column we read as a real; integers come as int8
    // only through int64().
    if (PQftype(r_, column) != 701) return static_cast<double>(int64(row, column));
    const std::uint64_t bits = network_u64(v);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

bool Result::boolean(int row, int column) const {
    if (null(row, column)) return false;
    const char* v = PQgetvalue(r_, row, column);
    return binary(column) ? v[0] != 0 : v[0] == 't';
}

// ---- parameters ----

Params& Params::text(std::string_view v) {
    values_.emplace_back(v);
    return *this;
}

Params& Params::int64(std::int64_t v) {
    values_.push_back(std::to_string(v));
    return *this;
}

Params& Params::float8(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    values_.emplace_back(buf);
    return *this;
}

const char* const* Params::values() const {
    pointers_.clear();
    for (const std::string& v : values_) pointers_.push_back(v.c_str());
    return pointers_.data();
}

// ---- connections ----

Connection::Connection(const std::string& conninfo) {
    // The program's name unless the connection string gives another; texts in UTF-8.
    const char* keys[] = {"application_name", "dbname", "client_encoding", nullptr};
    const char* values[] = {"varnel", conninfo.c_str(), "UTF8", nullptr};
    c_ = PQconnectdbParams(keys, values, 1);
    if (!c_) throw PgError("There is not enough memory to reach the server.", "", true);
    if (PQstatus(c_) != CONNECTION_OK) {
        std::string why = first_line(PQerrorMessage(c_));
        PQfinish(c_);
        c_ = nullptr;
        throw PgError(why, "08001", true);
    }
    // Messages the server sends besides results (NOTICE lines) are not printed.
    PQsetNoticeProcessor(
        c_, [](void*, const char*) {}, nullptr);
}

Connection::Connection(Connection&& other) noexcept
    : c_(std::exchange(other.c_, nullptr)),
      prepared_(std::move(other.prepared_)),
      notes_(std::move(other.notes_)) {
    other.prepared_.clear();
    other.notes_.clear();
}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        close();
        c_ = std::exchange(other.c_, nullptr);
        prepared_ = std::move(other.prepared_);
        notes_ = std::move(other.notes_);
        other.prepared_.clear();
        other.notes_.clear();
    }
    return *this;
}

Connection::~Connection() {
    close();
}

void Connection::abandon() {
    c_ = nullptr;
    prepared_.clear();
    notes_.clear();
}

void Connection::close() {
    if (c_) PQfinish(c_);
    c_ = nullptr;
    prepared_.clear();
    notes_.clear();
}

bool Connection::ok() const {
    return c_ && PQstatus(c_) == CONNECTION_OK;
}

Result Connection::check(pg_result* r, const char* doing) {
    const ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) return Result(r);
    std::string sqlstate;
    std::string why;
    if (r) {
        if (const char* s = PQresultErrorField(r, PG_DIAG_SQLSTATE)) sqlstate = s;
        why = first_line(PQresultErrorMessage(r));
        PQclear(r);
    }
    if (why.empty()) why = c_ ? first_line(PQerrorMessage(c_)) : std::string(doing);
    const bool lost = !c_ || PQstatus(c_) != CONNECTION_OK || lost_state(sqlstate);
    throw PgError(why, sqlstate, lost);
}

Result Connection::exec(const std::string& sql) {
    if (!c_) throw PgError("not connected", "08003", true);
    return check(PQexec(c_, sql.c_str()), "running a statement");
}

std::vector<Result> Connection::exec_each(const std::string& sql) {
    if (!c_) throw PgError("not connected", "08003", true);
    std::vector<Result> out;
    if (PQsendQuery(c_, sql.c_str()) != 1) check(nullptr, "running statements");
    bool failed = false;
    while (pg_result* r = PQgetResult(c_)) {
        if (failed) {
            PQclear(r);
            continue;
        }
        out.emplace_back(r);
        failed = out.back().failed();
    }
    if (!ok()) throw PgError(first_line(PQerrorMessage(c_)), "08006", true);
    return out;
}

Result Connection::exec(const std::string& sql, const Params& params, bool binary) {
    if (!c_) throw PgError("not connected", "08003", true);
    return check(PQexecParams(c_, sql.c_str(), static_cast<int>(params.size()), nullptr,
                              params.values(), nullptr, nullptr, binary ? 1 : 0),
                 "running a statement");
}

void Connection::prepare(const std::string& name, const std::string& sql) {
    if (!c_) throw PgError("not connected", "08003", true);
    check(PQprepare(c_, name.c_str(), sql.c_str(), 0, nullptr), "preparing a statement");
}

Result Connection::run(const std::string& name, const Params& params, bool binary) {
    if (!c_) throw PgError("not connected", "08003", true);
    return check(PQexecPrepared(c_, name.c_str(), static_cast<int>(params.size()), params.values(),
                                nullptr, nullptr, binary ? 1 : 0),
                 "running a statement");
}

Result Connection::run(const std::string& name, const std::string& sql, const Params& params,
                       bool binary, const std::string& before) {
    if (!c_) throw PgError("not connected", "08003", true);
    if (prepared(name) && before.empty()) return run(name, params, binary);
    if (PQenterPipelineMode(c_) != 1) {
        if (!before.empty()) exec(before);
        if (!prepared(name)) prepare(name, sql);
        prepared_.insert(name);
        return run(name, params, binary);
    }
    // The preparation and the run in one pipeline: each one's result, then the end of its
    // query (a null), then the pipeline's sync.
    const auto result_of_query = [this]() -> pg_result* {
        pg_result* r = PQgetResult(c_);
        if (r)
            while (pg_result* extra = PQgetResult(c_)) PQclear(extra);
        return r;
    };
    pg_result* first = nullptr;
    pg_result* prep = nullptr;
    pg_result* out = nullptr;
    const bool preparing = !prepared(name);
    if ((before.empty() ||
         PQsendQueryParams(c_, before.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1) &&
        (!preparing || PQsendPrepare(c_, name.c_str(), sql.c_str(), 0, nullptr) == 1) &&
        PQsendQueryPrepared(c_, name.c_str(), static_cast<int>(params.size()), params.values(),
                            nullptr, nullptr, binary ? 1 : 0) == 1 &&
        PQpipelineSync(c_) == 1) {
        if (!before.empty()) first = result_of_query();
        if (preparing) prep = result_of_query();
        out = result_of_query();
        while (pg_result* r = PQgetResult(c_)) {
            const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            PQclear(r);
            if (sync) break;
        }
    }
    if (PQexitPipelineMode(c_) != 1) {
        // Whatever is left unread cannot be trusted: the connection goes.
        for (pg_result* r : {first, prep, out})
            if (r) PQclear(r);
        const std::string why = first_line(PQerrorMessage(c_));
        close();
        throw PgError(why.empty() ? "The connection to the server was lost." : why, "08006", true);
    }
    // The first failure is the one told; those after it were not run.
    const auto ok_result = [](pg_result* r) {
        return r && (PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK);
    };
    if (!before.empty() && !ok_result(first)) {
        for (pg_result* r : {prep, out})
            if (r) PQclear(r);
        check(first, "running a statement");
    }
    if (first) PQclear(first);
    if (preparing) {
        if (!ok_result(prep)) {
            if (out) PQclear(out);
            check(prep, "preparing a statement");
        }
        PQclear(prep);
        prepared_.insert(name);
    }
    return check(out, "running a statement");
}

namespace {

// Connections that closed files left, for the next file opened on the same server, with
// the process that made them: a child made by fork shares their sockets with its parent,
// so it neither uses nor closes them. Never destroyed, so that a child's exit closes none
// of its parent's (a process's own end with it).
struct Idle {
    std::string conninfo;
    Connection connection;
    pid_t owner = 0;
};
constexpr std::size_t idle_kept = 8;
std::mutex idle_mutex;

std::vector<Idle>& idle() {
    static auto* connections = new std::vector<Idle>;
    return *connections;
}

}  // namespace

Connection Connection::take(const std::string& conninfo, bool* kept) {
    if (kept) *kept = false;
    for (;;) {
        Connection c;
        {
            std::lock_guard<std::mutex> hold(idle_mutex);
            std::vector<Idle>& all = idle();
            const pid_t me = ::getpid();
            for (Idle& i : all)
                if (i.owner != me) i.connection.abandon();
            std::erase_if(all, [&](const Idle& i) { return i.owner != me; });
            auto it = std::find_if(all.rbegin(), all.rend(),
                                   [&](const Idle& i) { return i.conninfo == conninfo; });
            if (it == all.rend()) break;
            c = std::move(it->connection);
            all.erase(std::next(it).base());
        }
        // A server that went away meanwhile has closed it: reading finds that out.
        c.notices();
        if (c.ok()) {
            if (kept) *kept = true;
            return c;
        }
    }
    return Connection(conninfo);
}

void Connection::give_back(const std::string& conninfo, Connection&& c) {
    if (!c.ok() || PQtransactionStatus(c.c_) != PQTRANS_IDLE) return;
    try {
        c.exec("UNLISTEN *; SELECT pg_advisory_unlock_all()");
    } catch (const PgError&) {
        return;
    }
    c.notices();
    std::lock_guard<std::mutex> hold(idle_mutex);
    std::vector<Idle>& all = idle();
    all.push_back(Idle{conninfo, std::move(c), ::getpid()});
    if (all.size() > idle_kept) all.erase(all.begin());
}

void Connection::copy_in(const std::string& sql,
                         const std::function<bool(std::string& chunk)>& more) {
    if (!c_) throw PgError("not connected", "08003", true);
    pg_result* r = PQexec(c_, sql.c_str());
    if (!r || PQresultStatus(r) != PGRES_COPY_IN) {
        check(r, "copying records");
        throw PgError("The server did not take the records.", "", false);
    }
    PQclear(r);
    std::string chunk;
    bool sent = true;
    while (sent && more(chunk)) {
        if (!chunk.empty())
            sent = PQputCopyData(c_, chunk.data(), static_cast<int>(chunk.size())) == 1;
        chunk.clear();
    }
    if (PQputCopyEnd(c_, sent ? nullptr : "the records could not be sent") != 1)
        throw PgError(first_line(PQerrorMessage(c_)), "", !ok());
    // The COPY's own result, then the end of the command.
    pg_result* last = nullptr;
    while (pg_result* next = PQgetResult(c_)) {
        if (last) PQclear(last);
        last = next;
        if (PQresultStatus(next) != PGRES_COMMAND_OK) break;
    }
    check(last, "copying records");
}

std::vector<Notice> Connection::notices() {
    std::vector<Notice> out;
    if (!c_) return out;
    if (PQconsumeInput(c_) == 0) return out;  // a broken connection is told at the next use
    while (PGnotify* n = PQnotifies(c_)) {
        out.push_back(Notice{n->relname ? n->relname : "", n->extra ? n->extra : "", n->be_pid});
        PQfreemem(n);
    }
    return out;
}

bool Connection::utf8() const {
    const char* e = c_ ? PQparameterStatus(c_, "server_encoding") : nullptr;
    return e && std::string_view(e) == "UTF8";
}

int Connection::backend_pid() const {
    return c_ ? PQbackendPID(c_) : 0;
}

std::string Connection::user() const {
    const char* u = c_ ? PQuser(c_) : nullptr;
    return u ? u : "";
}

std::string Connection::database() const {
    const char* d = c_ ? PQdb(c_) : nullptr;
    return d ? d : "";
}

std::string Connection::host() const {
    const char* h = c_ ? PQhost(c_) : nullptr;
    return h ? h : "";
}

// ---- transactions ----

Transaction::Transaction(Connection& c) : c_(c) {
    c_.exec("BEGIN");
    open_ = true;
}

Transaction::~Transaction() {
    if (!open_) return;
    try {
        if (c_.ok()) c_.exec("ROLLBACK");
    } catch (const PgError&) {
        // A transaction that cannot be rolled back is gone with its connection.
    }
}

void Transaction::commit() {
    open_ = false;
    c_.exec("COMMIT");
}

std::string quote_identifier(std::string_view name) {
    std::string s = "\"";
    for (const char ch : name) {
        if (ch == '"') s += '"';
        s += ch;
    }
    return s + "\"";
}

std::string escaped_literal(std::string_view text) {
    std::string s = "E'";
    for (const char ch : text) {
        if (ch == '\\' || ch == '\'') s += '\\';
        s += ch;
    }
    return s + "'";
}

std::string quote_literal(std::string_view text) {
    std::string s = "'";
    for (const char ch : text) {
        if (ch == '\'') s += '\'';
        s += ch;
    }
    return s + "'";
}

}  // namespace varnel::pg
