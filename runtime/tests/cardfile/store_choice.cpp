// The store the suite runs against. Run with --varnel-store=server, every test gets a
// database of its own on the tests' server, installed as the file home for the test's
// length: the same tests then open, write and share files on the server by their bare
// names. Without it they use local files.
#include <cstdlib>
#include <memory>
#include <string>

#include <varnel/file_home.h>
#include <varnel/server/server_files.h>

#include "test_server.h"
#include "test_support.h"

namespace varnel::testing {
namespace {

std::unique_ptr<TestDatabase>& database() {
    static std::unique_ptr<TestDatabase> db;
    return db;
}

// Without a server every test is skipped, saying why.
class NeedsServer : public ::testing::Environment {
    void SetUp() override {
        if (on_server() && !why_no_test_server().empty()) GTEST_SKIP() << why_no_test_server();
    }
};

class StoreChoice : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override {
        if (!on_server() || !why_no_test_server().empty()) return;
        database() = std::make_unique<TestDatabase>();
        set_file_home(std::make_shared<server::ServerFiles>(database()->conninfo()));
    }
    void OnTestEnd(const ::testing::TestInfo&) override {
        set_file_home(nullptr);
        database().reset();
    }
};

const bool listening = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new StoreChoice);
    ::testing::AddGlobalTestEnvironment(new NeedsServer);
    return true;
}();

}  // namespace

bool on_server() {
    static const bool server = [] {
        for (const std::string& a : ::testing::internal::GetArgvs())
            if (a == "--varnel-store=server") return true;
        return false;
    }();
    return server;
}

const TestDatabase* test_database() {
    return database().get();
}

}  // namespace varnel::testing
