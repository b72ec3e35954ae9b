// Runs the program on each case of e2e/ with its automation driver and checks the
// transcript: see e2e/README.md for the case format.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "test_server.h"

extern char** environ;

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

struct ProgramRun {
    int exit_code = -1;
    std::vector<json> events;
    std::string transcript;  // as written, for failure messages
    std::string output;      // the program's standard error
};

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Runs vrn21 in work with the given extra environment and words after the script's; gives
// up after a minute so that a program that hangs fails its case instead of the whole run.
ProgramRun run_program(const fs::path& work, const fs::path& script,
                       const std::map<std::string, std::string>& env,
                       std::vector<std::string> args = {}) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string kv = *e;
        const auto eq = kv.find('=');
        if (eq != std::string::npos) vars[kv.substr(0, eq)] = kv.substr(eq + 1);
    }
    vars.erase("VARNEL_MODULE_DIR");
    vars.erase("VARNEL_SHOW");
    vars["QT_QPA_PLATFORM"] = "offscreen";
    vars["VARNEL_SOUND"] = "silent";  // sounds load as on a machine with a sound device
    vars["HOME"] = work.string();
    vars["XDG_RUNTIME_DIR"] = (work / "run").string();
    fs::create_directories(work / "run");
    fs::permissions(work / "run", fs::perms::owner_all, fs::perm_options::replace);
    for (const auto& [k, v] : env) vars[k] = v;
    std::vector<std::string> flat;
    for (const auto& [k, v] : vars) flat.push_back(k + "=" + v);
    std::vector<char*> envp;
    for (std::string& s : flat) envp.push_back(s.data());
    envp.push_back(nullptr);

    const fs::path transcript = work / "transcript.jsonl";
    const fs::path errors = work / "stderr.txt";
    std::string program = VARNEL_PROGRAM;
    args.insert(args.begin(),
                {program, "--script", script.string(), "--transcript", transcript.string()});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const std::string cwd = work.string();
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

    ProgramRun run;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return run;
    }
    int status = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > give_up) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the program did not end within a minute";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.transcript = read_file(transcript);
    run.output = read_file(errors);
    std::istringstream lines(run.transcript);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        json event = json::parse(line, nullptr, false);
        if (event.is_discarded())
            ADD_FAILURE() << "not a JSON line: " << line;
        else
            run.events.push_back(std::move(event));
    }
    return run;
}

// An expected event matches when the transcript event has each of its fields, equal; a
// field whose expected value is an object (a card's values) matches when the event's
// object has each of its members, equal, so a case names only the objects it checks.
// "includes" says the same for the objects it holds.
bool matches(const json& expected, const json& event) {
    for (const auto& [key, value] : expected.items()) {
        if (key == "includes") {
            if (!matches(value, event)) return false;
            continue;
        }
        if (!event.contains(key)) return false;
        if (value.is_object() && event[key].is_object()) {
            if (!matches(value, event[key])) return false;
        } else if (event[key] != value) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> case_names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(VARNEL_E2E_CASES))
        if (entry.is_directory() && fs::exists(entry.path() / "case.json"))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The folder of modules a case runs on: the staged one, or a copy with files taken out
// or replaced by the module that lacks its entry procedure.
std::string module_folder(const json& modules, const fs::path& work) {
    if (modules.is_null()) return VARNEL_STAGED_MODULES;
    const fs::path copy = work / "modules";
    fs::copy(VARNEL_STAGED_MODULES, copy, fs::copy_options::recursive);
    for (const auto& name : modules.value("remove", json::array()))
        EXPECT_TRUE(fs::remove(copy / name.get<std::string>())) << name;
    for (const auto& name : modules.value("no_entry", json::array()))
        fs::copy_file(VARNEL_NO_ENTRY_MODULE, copy / name.get<std::string>(),
                      fs::copy_options::overwrite_existing);
    return copy.string();
}

// The files a case starts from, written into its working folder by the data generator:
// {"name": "p.PMT", "card": "PMT", "records": [{field: value}, ...]} in that order, or
// {"name": "c.CPR", "generate": "cases", "count": 100, "seed": 7} of made-up records.
void make_files(const json& files, const fs::path& work) {
    for (const json& f : files) {
        const fs::path target = work / f.at("name").get<std::string>();
        std::string command;
        if (f.contains("records")) {
            const fs::path records = work / (f.at("name").get<std::string>() + ".records.json");
            std::ofstream(records) << f.at("records").dump();
            command = std::string(VARNEL_DATAGEN) + " json " + f.at("card").get<std::string>() +
                      " '" + records.string() + "' '" + target.string() + "'";
        } else {
            command = std::string(VARNEL_DATAGEN) + " " + f.at("generate").get<std::string>() +
                      " " + std::to_string(f.at("count").get<long>()) + " '" + target.string() +
                      "' " + std::to_string(f.value("seed", 1995));
        }
        ASSERT_EQ(std::system((command + " >/dev/null").c_str()), 0) << command;
    }
}

// What a file the run wrote holds: its text (a PDF's text as pdftotext reads it) must
// hold each of the strings, in that order.
void check_outputs(const json& outputs, const fs::path& work) {
    for (const json& o : outputs) {
        const fs::path file = work / o.at("name").get<std::string>();
        SCOPED_TRACE(file.string());
        if (!fs::exists(file)) {
            ADD_FAILURE() << "the run wrote no " << file;
            continue;
        }
        std::string text = read_file(file);
        if (file.extension() == ".pdf") {
            const fs::path as_text = work / (file.filename().string() + ".txt");
            const std::string command =
                "pdftotext -layout '" + file.string() + "' '" + as_text.string() + "'";
            EXPECT_EQ(std::system(command.c_str()), 0) << command;
            text = read_file(as_text);
        }
        std::size_t at = 0;
        for (const json& wanted : o.value("contains", json::array())) {
            const std::size_t found = text.find(wanted.get<std::string>(), at);
            if (found == std::string::npos) {
                ADD_FAILURE() << "missing, or out of order: " << wanted << "\n" << text;
                break;
            }
            at = found + 1;
        }
    }
}

// Run with --varnel-store=server, a case keeps its files on a database of its own on the
// tests' server: the files it starts from are uploaded there with `vrn21 upload` and
// removed from the working folder, and the program runs with VARNEL_SERVER set.
bool on_server() {
    static const bool server = [] {
        for (const std::string& a : ::testing::internal::GetArgvs())
            if (a == "--varnel-store=server") return true;
        return false;
    }();
    return server;
}

// Uploads the case's cardfiles from work to the server and removes them there: the files
// named *.CPR or *.PMT and those the case makes on a card, whatever their names.
void move_files_to_server(const fs::path& work, const std::string& conninfo, const json& made) {
    std::string command =
        "VARNEL_SERVER='" + conninfo + "' '" + std::string(VARNEL_PROGRAM) + "' upload";
    std::vector<std::string> cardfiles;
    for (const json& f : made)
        if (f.contains("card")) cardfiles.push_back(f.value("name", std::string()));
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(work)) {
        const std::string ext = entry.path().extension().string();
        const bool made_on_a_card = std::find(cardfiles.begin(), cardfiles.end(),
                                              entry.path().filename().string()) != cardfiles.end();
        if (entry.is_regular_file() && (ext == ".CPR" || ext == ".PMT" || made_on_a_card)) {
            files.push_back(entry.path());
            command += " '" + entry.path().string() + "'";
        }
    }
    if (files.empty()) return;
    const std::string log = (work / "upload.txt").string();
    ASSERT_EQ(std::system((command + " 2>'" + log + "'").c_str()), 0) << read_file(log);
    for (const fs::path& f : files) fs::remove(f);
}

class EndToEnd : public ::testing::TestWithParam<std::string> {};

TEST_P(EndToEnd, TranscriptShowsWhatTheCaseExpects) {
    const fs::path dir = fs::path(VARNEL_E2E_CASES) / GetParam();
    if (on_server() && !varnel::testing::why_no_test_server().empty())
        GTEST_SKIP() << varnel::testing::why_no_test_server();
    const json test_case = json::parse(read_file(dir / "case.json"));
    json variants = test_case.value("variants", json::array());
    if (variants.empty()) variants.push_back(json::object());

    for (const json& variant : variants) {
        const std::string name = variant.value("name", std::string("run"));
        SCOPED_TRACE(GetParam() + " / " + name);
        auto pick = [&](const char* key) {
            return variant.contains(key) ? variant[key] : test_case.value(key, json());
        };

        const fs::path work = fs::temp_directory_path() / ("varnel-e2e-" + GetParam() + "-" + name +
                                                           "-" + std::to_string(getpid()));
        fs::remove_all(work);
        fs::create_directories(work);
        // Files the program could not make itself (damaged ones, older formats) are laid out
        // in the working folder first.
        if (fs::is_directory(dir / "files"))
            fs::copy(dir / "files", work, fs::copy_options::recursive);

        std::map<std::string, std::string> env;
        const json extra = pick("env");
        for (const auto& [k, v] : extra.items())
            env[k] = replace_all(v.get<std::string>(), "${WORK}", work.string());
        env["VARNEL_MODULE_DIR"] = module_folder(pick("modules"), work);
        make_files(pick("files"), work);
        if (HasFatalFailure()) return;
        std::unique_ptr<varnel::testing::TestDatabase> server;
        if (on_server()) {
            server = std::make_unique<varnel::testing::TestDatabase>();
            move_files_to_server(work, server->conninfo(), pick("files"));
            if (HasFatalFailure()) return;
            env["VARNEL_SERVER"] = server->conninfo();
        }
        const fs::path script = work / "script.txt";
        std::ofstream(script) << replace_all(read_file(dir / "script.txt"), "${WORK}",
                                             work.string());

        std::vector<std::string> args;
        for (const json& word : pick("args"))
            args.push_back(replace_all(word.get<std::string>(), "${WORK}", work.string()));

        const ProgramRun run = run_program(work, script, env, args);
        const std::string context =
            "transcript:\n" + run.transcript + "\nstandard error:\n" + run.output;

        const json exit_code = pick("exit");
        EXPECT_EQ(run.exit_code, exit_code.is_null() ? 0 : exit_code.get<int>()) << context;

        // The expected events, in order, each after the one before.
        std::size_t at = 0;
        const json expect = pick("expect");
        for (const json& expected : expect) {
            while (at < run.events.size() && !matches(expected, run.events[at])) ++at;
            if (at == run.events.size()) {
                ADD_FAILURE() << "missing, or out of order: " << expected.dump() << "\n" << context;
                break;
            }
            ++at;
        }
        // The program's standard error holds its own lines only (none on a good run).
        const json errors = pick("stderr");
        if (errors.is_string()) {
            EXPECT_EQ(run.output, errors.get<std::string>()) << context;
        }
        check_outputs(pick("outputs"), work);
        const json absent = pick("absent");
        for (const json& unwanted : absent)
            for (const json& event : run.events)
                EXPECT_FALSE(matches(unwanted, event)) << "unexpected " << event.dump() << "\n"
                                                       << context;

        if (!HasFailure()) fs::remove_all(work);
    }
}

// A script that cannot be read is no binding failure and no script action: it has an exit
// code of its own, and the program shows no window.
TEST(ExitCodes, AScriptThatCannotBeReadEndsWithItsOwnCode) {
    const fs::path work =
        fs::temp_directory_path() / ("varnel-e2e-exit-" + std::to_string(getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    const ProgramRun run = run_program(work, work / "no-such-script.txt",
                                       {{"VARNEL_MODULE_DIR", VARNEL_STAGED_MODULES}});
    EXPECT_EQ(run.exit_code, 5) << run.output;
    EXPECT_NE(run.output.find("cannot be read"), std::string::npos) << run.output;
    for (const json& event : run.events) EXPECT_NE(event.value("ev", ""), "start");
    fs::remove_all(work);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndToEnd, ::testing::ValuesIn(case_names()), [](const auto& test) {
    std::string n = test.param;
    std::replace(n.begin(), n.end(), '-', '_');
    return n;
});

}  // namespace
