// Programs on a server file, each driven by a script. Two clerks: the second clerk's change
// reaches the first clerk's idle card, a change typed over a record changed meanwhile is
// refused with the program's line and the card then shows the record as it now is, New
// over the file open elsewhere is refused, and the server's history holds each change
// under the clerk who made it. And the server killed and started again under a running
// program: the add that needed it is told in one line, the next one is done, without a
// restart.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "test_server.h"

extern char** environ;

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// One program started on a script, with its files on the server as the given role.
struct Clerk {
    Clerk(const fs::path& work, const std::string& name, const std::string& script,
          const std::string& conninfo)
        : folder(work / name) {
        fs::create_directories(folder / "run");
        fs::permissions(folder / "run", fs::perms::owner_all, fs::perm_options::replace);
        std::ofstream(folder / "script.txt") << script;
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back("QT_QPA_PLATFORM=offscreen");
        env.push_back("VARNEL_SOUND=silent");
        env.push_back("HOME=" + folder.string());
        env.push_back("XDG_RUNTIME_DIR=" + (folder / "run").string());
        env.push_back("VARNEL_MODULE_DIR=" VARNEL_STAGED_MODULES);
        env.push_back("VARNEL_SERVER=" + conninfo);
        std::vector<char*> envp;
        for (std::string& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string program = VARNEL_PROGRAM, a1 = "--script",
                    a2 = (folder / "script.txt").string(), a3 = "--transcript",
                    a4 = (folder / "transcript.jsonl").string();
        char* argv[] = {program.data(), a1.data(), a2.data(), a3.data(), a4.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string errors = (folder / "stderr.txt").string();
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT, 0644);
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    // Waits for the program to end (two minutes at most); its transcript's events.
    std::vector<json> finish() {
        int status = 0;
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (pid > 0 && waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > give_up) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ADD_FAILURE() << "the program did not end";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        transcript = read_file(folder / "transcript.jsonl");
        std::vector<json> events;
        std::istringstream lines(transcript);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) events.push_back(json::parse(line));
        return events;
    }
    fs::path folder;
    pid_t pid = -1;
    int exit_code = -1;
    std::string transcript;
};

// The first event at or after `from` whose fields include those of `wanted`; its index,
// or events.size().
std::size_t find(const std::vector<json>& events, const json& wanted, std::size_t from = 0) {
    for (std::size_t i = from; i < events.size(); ++i) {
        bool all = true;
        for (const auto& [k, v] : wanted.items()) {
            if (!events[i].contains(k)) {
                all = false;
            } else if (v.is_object()) {
                for (const auto& [kk, vv] : v.items())
                    if (!events[i][k].contains(kk) || events[i][k][kk] != vv) all = false;
            } else if (events[i][k] != v) {
                all = false;
            }
        }
        if (all) return i;
    }
    return events.size();
}

// Typing a whole case into the case card and adding it.
std::string a_case(const std::string& child) {
    return "type \"CPR Child Name\" \"" + child +
           "\"\ntype \"CPR Payee Name\" \"Pat Doe\"\ntype \"CPR Case Number\" CV-1\n"
           "type \"CPR Order Date\" 01022003\ntype \"CPR Payment Amount\" 150\n"
           "choose \"CPR Pmt Freq\" 1\nchoose \"CPR Health Insurance\" 2\n"
           "click CPR-AddRecBtn\nclick MsgOkBtn\n";
}

TEST(TwoClerks, ShareAServerFileAsClerksShareOneFileAndLearnOfEachOthersChanges) {
    if (const std::string why = varnel::testing::why_no_test_server(); !why.empty())
        GTEST_SKIP() << why;
    varnel::testing::TestDatabase db;
    const fs::path work =
        fs::temp_directory_path() / ("varnel-two-clerks-" + std::to_string(getpid()));
    fs::remove_all(work);
    // The office's owner makes the file with two cases.
    {
        Clerk owner(work, "owner",
                    "menu \"New CPR File\"\nfile c.CPR\n" + a_case("Ann Doe") + a_case("Zed Doe") +
                        "click CPR-ExitBtn\nmenu Exit\n",
                    db.conninfo());
        owner.finish();
        ASSERT_EQ(owner.exit_code, 0) << owner.transcript;
    }
    // Ann shows the first case and leaves the card alone; Ben changes it meanwhile. Ann's
    // card shows Ben's change; she types over it while Ben changes it again: her Change
    // is refused and her card shows Ben's. Ben's New over the file Ann has open is
    // refused (Ann keeps it open for a while after her last look).
    Clerk ann(work, "ann",
              "menu \"Open CPR File\"\nfile /no/such/folder/c.CPR\nclick CPR-BOFBtn\n"
              "sleep 5000\ndump CPR-Card\n"
              "type \"CPR Child Name\" \"Ann typed this\"\nsleep 5000\n"
              "click CPR-ChgRecBtn\nclick MsgOkBtn\ndump CPR-Card\n"
              "sleep 8000\nclick CPR-ExitBtn\nmenu Exit\n",
              db.conninfo("clerk_ann"));
    Clerk ben(work, "ben",
              "sleep 1500\nmenu \"Open CPR File\"\nfile c.CPR\nclick CPR-BOFBtn\n"
              "type \"CPR Child Name\" \"Ann Dee\"\nclick CPR-ChgRecBtn\nclick MsgOkBtn\n"
              "sleep 5000\ntype \"CPR Child Name\" \"Ann Deere\"\nclick CPR-ChgRecBtn\n"
              "click MsgOkBtn\nclick CPR-ExitBtn\n"
              "sleep 3000\nmenu \"New CPR File\"\nfile c.CPR\nclick MsgOkBtn\nmenu Exit\n",
              db.conninfo("clerk_ben"));
    const std::vector<json> a = ann.finish();
    const std::vector<json> b = ben.finish();
    ASSERT_EQ(ann.exit_code, 0) << ann.transcript;
    ASSERT_EQ(ben.exit_code, 0) << ben.transcript;

    // Ann's idle card was drawn again with Ben's change before she looked.
    const std::size_t drawn = find(
        a, {{"ev", "draw"}, {"card", "CPR-Card"}, {"values", {{"CPR Child Name", "Ann Dee"}}}});
    ASSERT_LT(drawn, a.size()) << ann.transcript;
    const std::size_t looked =
        find(a, {{"ev", "dump"}, {"values", {{"CPR Child Name", "Ann Dee"}}}}, drawn);
    EXPECT_LT(looked, a.size()) << ann.transcript;
    const std::size_t refused =
        find(a, {{"ev", "message"}, {"text", "   Another user changed this record."}}, looked);
    EXPECT_LT(refused, a.size()) << ann.transcript;
    EXPECT_LT(find(a, {{"ev", "dump"}, {"values", {{"CPR Child Name", "Ann Deere"}}}}, refused),
              a.size())
        << ann.transcript;
    EXPECT_LT(find(b, {{"ev", "message"}, {"text", "That file is open elsewhere: kept as is."}}),
              b.size())
        << ben.transcript;

    // The history: the owner's adds, Ben's two changes, nothing of Ann's refused one.
    EXPECT_EQ(db.admin("SELECT string_agg(action || ' ' || who || ' ' || (after->>'f1'), '; ' "
                       "ORDER BY n) FROM varnel.history"),
              "add varnel_owner Ann Doe; add varnel_owner Zed Doe; change clerk_ben Ann Dee; "
              "change clerk_ben Ann Deere");
    if (!HasFailure()) fs::remove_all(work);
}

// Waits until the program's transcript holds the text (a minute at most).
bool shows(const Clerk& c, const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < until) {
        if (read_file(c.folder / "transcript.jsonl").find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TEST(ServerUnderAProgram, StoppedAndStartedAgainIsToldAndTheProgramGoesOn) {
    if (const std::string why = varnel::testing::why_no_test_server(); !why.empty())
        GTEST_SKIP() << why;
    const std::string folder =
        varnel::testing::test_server_folder() + "-program-" + std::to_string(getpid());
    const auto server = [&](const char* what) {
        return std::system((std::string(VARNEL_TEST_SERVER_SCRIPT) + " " + what + " " + folder +
                            " >/dev/null 2>&1")
                               .c_str());
    };
    ASSERT_EQ(server("start"), 0);
    const std::string conninfo = "host=" + folder + " dbname=postgres user=varnel_test";
    const fs::path work = fs::temp_directory_path() / ("varnel-away-" + std::to_string(getpid()));
    fs::remove_all(work);
    Clerk clerk(work, "clerk",
                "menu \"New CPR File\"\nfile c.CPR\n" + a_case("Ann Doe") + "sleep 4000\n" +
                    a_case("Ben Doe") + "sleep 6000\n" + a_case("Cal Doe") +
                    "click CPR-BOFBtn\nclick CPR-NextRecBtn\ndump CPR-Card\n"
                    "click CPR-ExitBtn\nmenu Exit\n",
                conninfo);
    // Killed once the first add is done; started again once the second has been told.
    EXPECT_TRUE(shows(clerk, "Record added to file."));
    EXPECT_EQ(server("kill"), 0);
    EXPECT_TRUE(shows(clerk, "The record could not be added."));
    EXPECT_EQ(server("restart"), 0);
    const std::vector<json> events = clerk.finish();
    server("stop");
    ASSERT_EQ(clerk.exit_code, 0) << clerk.transcript;
    const std::size_t refused =
        find(events, {{"ev", "message"}, {"text", "    The record could not be added."}});
    ASSERT_LT(refused, events.size()) << clerk.transcript;
    EXPECT_LT(
        find(events, {{"ev", "message"}, {"text", "             Record added to file."}}, refused),
        events.size())
        << "the add after the server came back";
    // The file holds the first and the last case, in name order; Ben's add was not stored.
    EXPECT_LT(find(events, {{"ev", "dump"}, {"values", {{"CPR Child Name", "Cal Doe"}}}}),
              events.size())
        << clerk.transcript;
    if (!HasFailure()) fs::remove_all(work);
}

// The server stopped under a program that only reads: the Next that needed it is told in one
// line (the message box the run time shows for a read), the card keeps what it showed, and
// once the server is back the next Next goes on from there.
TEST(ServerUnderAProgram, ANextWithTheServerAwayIsToldAndTheNextOneGoesOn) {
    if (const std::string why = varnel::testing::why_no_test_server(); !why.empty())
        GTEST_SKIP() << why;
    const std::string folder =
        varnel::testing::test_server_folder() + "-reader-" + std::to_string(getpid());
    const auto server = [&](const char* what) {
        return std::system((std::string(VARNEL_TEST_SERVER_SCRIPT) + " " + what + " " + folder +
                            " >/dev/null 2>&1")
                               .c_str());
    };
    ASSERT_EQ(server("start"), 0);
    const std::string conninfo = "host=" + folder + " dbname=postgres user=varnel_test";
    const fs::path work = fs::temp_directory_path() / ("varnel-reader-" + std::to_string(getpid()));
    fs::remove_all(work);
    Clerk clerk(work, "clerk",
                "menu \"New CPR File\"\nfile c.CPR\n" + a_case("Ann Doe") + a_case("Ben Doe") +
                    a_case("Cal Doe") +
                    "click CPR-BOFBtn\ndump CPR-Card\nsleep 4000\nclick CPR-NextRecBtn\nok\n"
                    "dump CPR-Card\nsleep 6000\nclick CPR-NextRecBtn\ndump CPR-Card\n"
                    "click CPR-ExitBtn\nmenu Exit\n",
                conninfo);
    // Stopped once the first case is shown; started again once the Next has been told.
    EXPECT_TRUE(shows(clerk, "\"Ann Doe\""));
    EXPECT_EQ(server("kill"), 0);
    EXPECT_TRUE(shows(clerk, "\"msgbox\""));
    EXPECT_EQ(server("restart"), 0);
    const std::vector<json> events = clerk.finish();
    server("stop");
    ASSERT_EQ(clerk.exit_code, 0) << clerk.transcript;
    const std::size_t told = find(events, {{"ev", "msgbox"}});
    ASSERT_LT(told, events.size()) << clerk.transcript;
    const std::string line = events[told]["text"];
    EXPECT_NE(line.find("cannot be reached"), std::string::npos) << line;
    EXPECT_NE(line.find("c.CPR"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_EQ(find(events, {{"ev", "msgbox"}}, told + 1), events.size())
        << "one line for the action: " << clerk.transcript;
    // The card kept the case it showed; the Next after the server came back shows Ben's.
    const std::size_t kept =
        find(events, {{"ev", "dump"}, {"values", {{"CPR Child Name", "Ann Doe"}}}}, told);
    ASSERT_LT(kept, events.size()) << clerk.transcript;
    EXPECT_LT(find(events, {{"ev", "dump"}, {"values", {{"CPR Child Name", "Ben Doe"}}}}, kept),
              events.size())
        << clerk.transcript;
    if (!HasFailure()) fs::remove_all(work);
}

}  // namespace
