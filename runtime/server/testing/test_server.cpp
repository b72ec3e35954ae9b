#include "test_server.h"

#include <libpq-fe.h>

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace varnel::testing {
namespace {

std::string conninfo_for(const std::string& db, const std::string& user) {
    return "host=" + test_server_folder() + " dbname=" + db + " user=" + user;
}

// Runs sql; the first value, or the error as "error SQLSTATE" (throws when `raise`).
std::string run(const std::string& conninfo, const std::string& sql, bool raise) {
    std::unique_ptr<PGconn, decltype(&PQfinish)> c(PQconnectdb(conninfo.c_str()), &PQfinish);
    if (PQstatus(c.get()) != CONNECTION_OK)
        throw std::runtime_error("cannot reach the test server: " +
                                 std::string(PQerrorMessage(c.get())));
    PQsetNoticeProcessor(
        c.get(), [](void*, const char*) {}, nullptr);
    std::unique_ptr<PGresult, decltype(&PQclear)> r(PQexec(c.get(), sql.c_str()), &PQclear);
    const ExecStatusType st = PQresultStatus(r.get());
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
        const char* state = PQresultErrorField(r.get(), PG_DIAG_SQLSTATE);
        if (raise) throw std::runtime_error(sql + ": " + PQresultErrorMessage(r.get()));
        return std::string("error ") + (state ? state : "");
    }
    if (st == PGRES_TUPLES_OK && PQntuples(r.get()) > 0 && PQnfields(r.get()) > 0)
        return PQgetvalue(r.get(), 0, 0);
    return {};
}

}  // namespace

std::string test_server_folder() {
    const char* v = std::getenv("VARNEL_TEST_SERVER_DIR");
    return v ? v : "";
}

std::string why_no_test_server() {
    const std::string dir = test_server_folder();
    if (dir.empty()) return "no test server was started (VARNEL_TEST_SERVER_DIR is not set)";
    std::error_code ec;
    if (std::filesystem::exists(dir + "/absent", ec))
        return "PostgreSQL is not installed here, so its server cannot be started";
    return {};
}

TestDatabase::TestDatabase() {
    static std::atomic<int> serial{0};
    name_ = "varnel_t" + std::to_string(::getpid()) + "_" + std::to_string(serial++);
    run(conninfo_for("postgres", "varnel_test"),
        "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)", true);
    run(conninfo_for("postgres", "varnel_test"),
        "CREATE DATABASE " + name_ + " OWNER varnel_owner TEMPLATE template0 ENCODING 'UTF8'",
        true);
}

TestDatabase::~TestDatabase() {
    try {
        run(conninfo_for("postgres", "varnel_test"),
            "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)", true);
    } catch (const std::exception&) {
        // A server stopped by the test itself takes the database along at the run's end.
    }
}

std::string TestDatabase::conninfo(const std::string& user) const {
    return conninfo_for(name_, user);
}

std::string TestDatabase::admin(const std::string& sql) const {
    return run(conninfo("varnel_test"), sql, true);
}

std::string TestDatabase::as(const std::string& user, const std::string& sql) const {
    return run(conninfo(user), sql, false);
}

}  // namespace varnel::testing
