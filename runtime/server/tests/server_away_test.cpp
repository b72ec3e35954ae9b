// The server stopped, killed and started again under a running program: each operation
// that needed it says so in one line, nothing confirmed is lost, and the program goes on
// when the server is back without opening its file again. Each test has a server of its
// own, since it stops it.

#include <atomic>
#include <cstdlib>
#include <thread>

#include <gmock/gmock.h>

#include <varnel/record_names.h>
#include "server_fixture.h"

namespace varnel::testing {
namespace {

using namespace move_mode;

class ServerAway : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string why = why_no_test_server(); !why.empty()) GTEST_SKIP() << why;
        ASSERT_EQ(script("start"), 0);
        home = std::make_shared<server::ServerFiles>("host=" + folder +
                                                     " dbname=postgres user=varnel_test");
        set_file_home(home);
        set_busy_wait_ms(500);
    }
    void TearDown() override {
        set_file_home(nullptr);
        script("stop");
    }
    int script(const char* what) {
        const std::string command =
            std::string(VARNEL_TEST_SERVER_SCRIPT) + " " + what + " " + folder + " >/dev/null 2>&1";
        return std::system(command.c_str());
    }
    std::string folder = test_server_folder() + "-away-" + std::to_string(::getpid());
    std::shared_ptr<server::ServerFiles> home;
};

TEST_F(ServerAway, EachActionThatNeedsTheServerSaysSoInOneLineAndGoesOnWhenItIsBack) {
    Card card(case_card_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::create, file, "c.CPR", card), status::done) << file.reason();
    card.set_text(varnel::case_field::child_name, "Ann");
    ASSERT_EQ(add_record(file), status::done);
    release_cardfiles();

    ASSERT_EQ(script("kill"), 0);
    card.set_text(varnel::case_field::child_name, "Ben");
    // The add meets the connection the server dropped: told in one line, which says what
    // is known of the add.
    EXPECT_EQ(add_record(file), status::failed);
    EXPECT_THAT(file.reason(), ::testing::AnyOf(::testing::HasSubstr("cannot be reached"),
                                                ::testing::HasSubstr("may have been stored")));
    EXPECT_EQ(file.reason().find('\n'), std::string::npos) << file.reason();
    // Once it is known to be away, every action says it cannot be reached.
    EXPECT_EQ(add_record(file), status::failed);
    EXPECT_THAT(file.reason(), ::testing::HasSubstr("cannot be reached"));
    EXPECT_EQ(move_record(first, file), status::failed);
    EXPECT_EQ(count_records(file), 0);

    ASSERT_EQ(script("restart"), 0);
    // The same open file goes on: its mark and its notices come back with the connection.
    ASSERT_EQ(move_record(first, file), status::done) << file.reason();
    ASSERT_EQ(read_record(file), status::done) << file.reason();
    EXPECT_EQ(card.text(varnel::case_field::child_name), "Ann");
    card.set_text(varnel::case_field::child_name, "Ben");
    EXPECT_EQ(add_record(file), status::done) << file.reason();
    EXPECT_EQ(count_records(file), 2);
    Cardfile other;
    Card other_card(case_card_def());
    EXPECT_EQ(open_cardfile(open_mode::create, other, "c.CPR", other_card), status::open_elsewhere);
}

TEST_F(ServerAway, AServerKilledDuringWritesAndSortsLosesNoConfirmedChange) {
    Card card(case_card_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::create, file, "c.CPR", card), status::done);
    std::vector<std::string> confirmed;
    std::atomic<bool> killed{false};
    std::thread killer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        script("kill");
        killed = true;
    });
    int failures = 0;
    for (int i = 0; i < 4000 && !(killed && failures > 3); ++i) {
        card.set_text(varnel::case_field::child_name, "Child " + std::to_string(i));
        const int st = add_record(file);
        if (st == status::done) {
            confirmed.push_back(card.text(varnel::case_field::child_name));
            if (i % 50 == 0) sort_cardfile(file, {varnel::case_field::child_name});
        } else {
            ++failures;
        }
        release_cardfiles();
    }
    killer.join();
    ASSERT_GT(failures, 0) << "the server was not killed during the writes";
    ASSERT_FALSE(confirmed.empty());
    ASSERT_EQ(script("restart"), 0);
    std::vector<std::string> stored;
    ASSERT_EQ(move_record(first, file), status::done) << file.reason();
    for (; read_record(file) == status::done; move_record(next, file))
        stored.push_back(card.text(varnel::case_field::child_name));
    for (const std::string& c : confirmed) EXPECT_THAT(stored, ::testing::Contains(c));
    EXPECT_LE(stored.size(), confirmed.size() + 1) << "at most the add the kill cut short";
}

}  // namespace
}  // namespace varnel::testing
