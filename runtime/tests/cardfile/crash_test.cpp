// A writer killed at random moments: after every kill the file is whole and holds every
// record whose add had returned.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <set>
#include <sstream>

#include "sqlite_db.h"
#include "test_support.h"

extern char** environ;

namespace varnel {
namespace {

using Clock = std::chrono::steady_clock;

// Starts the writer, lets it run for `run`, kills it and returns the tags it printed.
std::vector<std::string> run_and_kill(const std::string& path, const std::string& prefix,
                                      unsigned seed, std::chrono::milliseconds run) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::string seed_text = std::to_string(seed);
    const char* child = VARNEL_CRASH_CHILD;
    char* args[] = {const_cast<char*>(child), const_cast<char*>(path.c_str()),
                    const_cast<char*>(prefix.c_str()), const_cast<char*>(seed_text.c_str()), nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, child, &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    EXPECT_EQ(rc, 0);
    std::string out;
    char buf[4096];
    const auto until = Clock::now() + run;
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) break;
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) > 0) {
            ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) break;  // the writer stopped on its own: its status says why
            out.append(buf, static_cast<std::size_t>(n));
        }
    }
    if (rc == 0) ::kill(pid, SIGKILL);
    int wstatus = 0;
    if (rc == 0) ::waitpid(pid, &wstatus, 0);
    EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == SIGKILL)
        << "the writer ended by itself with status " << wstatus;
    // What it wrote before it died is still in the pipe.
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    std::vector<std::string> tags;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) tags.push_back(line);
    return tags;
}

TEST(CardfileCrash, AKilledWriterLeavesAWholeFileWithEveryReturnedAdd) {
    testing::ScratchDir dir;
    const std::string path = dir.file("crash.CPR");
    {
        Card card(testing::case_card_def());
        Cardfile file;
        ASSERT_EQ(open_cardfile(open_mode::create, file, path, card), status::done);
    }
    std::mt19937 rng(424242);
    std::set<std::string> returned;
    const auto deadline = Clock::now() + std::chrono::seconds(15);
    int rounds = 0;
    for (; rounds < 30 && Clock::now() < deadline; ++rounds) {
        auto run = std::chrono::milliseconds(5 + rng() % 150);
        std::string prefix = "round";
        prefix += std::to_string(rounds);
        for (auto& t : run_and_kill(path, prefix, rng(), run)) returned.insert(t);

        {
            sqlite::Database db(path, sqlite::open_flag::readwrite);
            ASSERT_EQ(db.query_text("PRAGMA integrity_check"), "ok") << "round " << rounds;
        }
        Card card(testing::case_card_def());
        Cardfile file;
        ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done)
            << "round " << rounds << ": " << file.reason();
        std::vector<std::string> tags = testing::column_in_order(file, "CPR Case Number");
        std::set<std::string> present(tags.begin(), tags.end());
        EXPECT_EQ(present.size(), tags.size()) << "a record appears twice in the file order";
        EXPECT_EQ(static_cast<long>(tags.size()), count_records(file));
        for (const std::string& t : returned) {
            ASSERT_TRUE(present.count(t)) << "round " << rounds << ": record " << t << " was lost";
        }
    }
    EXPECT_GE(rounds, 10);
    EXPECT_GT(returned.size(), 50u) << "the writer hardly ran; the test proved little";
}

}  // namespace
}  // namespace varnel
