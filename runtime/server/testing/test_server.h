#pragma once

// The tests' own PostgreSQL server (tools/test-server.sh, started once per test run by
// CTest's fixture server_start and stopped by server_stop), and a database of its own for
// each test.

#include <string>

namespace varnel::testing {

// The folder of the tests' server (VARNEL_TEST_SERVER_DIR), "" when the tests run
// without one.
std::string test_server_folder();
// Why the server's tests cannot run: no server was started for them, or PostgreSQL is not
// installed here. "" when they can.
std::string why_no_test_server();

// A database of its own on the tests' server, owned by the office's owner role
// (varnel_owner), removed afterwards with every connection to it.
class TestDatabase {
  public:
    TestDatabase();
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // How a program connects to it as a role (the owner, or a clerk: clerk_ann, clerk_ben).
    std::string conninfo(const std::string& user = "varnel_owner") const;
    const std::string& name() const { return name_; }
    // Runs SQL as the server's superuser in this database; the first value of the first
    // row, or "" (throws std::runtime_error with the server's message on failure).
    std::string admin(const std::string& sql) const;
    // The same as another role; on failure the server's SQLSTATE, prefixed with "error ".
    std::string as(const std::string& user, const std::string& sql) const;

  private:
    std::string name_;
};

}  // namespace varnel::testing
