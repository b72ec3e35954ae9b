#pragma once

// Shared helpers of the cardfile tests: the real record cards, a scratch folder, and
// reading a file's order without moving its current record.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/status.h>

#include "server_store.h"
#include "sqlite_store.h"
#include "test_server.h"

namespace varnel::testing {

class TestDatabase;
// Whether this run of the suite keeps its files on the tests' server (store_choice.cpp).
bool on_server();
// The test's own database on the server, nullptr for local files.
const TestDatabase* test_database();

// Skips a test of what only a local file has (its bytes, SQLite's own checks), in a run
// on the server.
#define VARNEL_LOCAL_FILES_ONLY()                                                         \
    do {                                                                                  \
        if (::varnel::testing::on_server()) GTEST_SKIP() << "a test of local files only"; \
    } while (0)

inline std::shared_ptr<const CardDef> case_card_def() {
    static auto def = load_card_file(std::string(VARNEL_CARDS_DIR) + "/CPR-Card.json");
    return def;
}

inline std::shared_ptr<const CardDef> payment_card_def() {
    static auto def = load_card_file(std::string(VARNEL_CARDS_DIR) + "/PMT-Card.json");
    return def;
}

// A folder of its own for each test, removed afterwards.
class ScratchDir {
  public:
    ScratchDir() {
        static std::atomic<int> serial{0};
        path_ = std::filesystem::temp_directory_path() /
                ("varnel-cardfile-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path_))
            names.push_back(e.path().filename().string());
        return names;
    }

  private:
    std::filesystem::path path_;
};

inline std::string slurp(const std::string& path) {
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
        std::fclose(f);
    }
    return bytes;
}

inline void spit(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

// Field values of every record in file order, read through the store so that the
// file's current record stays where it is.
inline std::vector<std::vector<Value>> records_in_order(Cardfile& file) {
    std::vector<std::vector<Value>> out;
    CardfileStore* store = file.store();
    if (!store) return out;
    for (auto id = store->first(); id != CardfileStore::end; id = store->next(id)) {
        out.push_back(store->read(id));
    }
    return out;
}

// The texts of one field of every record, in file order.
inline std::vector<std::string> column_in_order(Cardfile& file, const std::string& object) {
    const CardDef& def = file.card()->def();
    std::vector<int> fields = def.fields();
    std::size_t k = 0;
    while (k < fields.size() && def.objects[static_cast<std::size_t>(fields[k])].name != object)
        ++k;
    std::vector<std::string> out;
    for (auto& r : records_in_order(file)) out.push_back(r.at(k).text);
    return out;
}

// The crash child (crash_child.cpp) as a second program on a file: started with its
// arguments, read line by line, killed at the end.
class Writer {
  public:
    explicit Writer(std::vector<std::string> args) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addclose(&actions, fds[1]);
        args.insert(args.begin(), VARNEL_CRASH_CHILD);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, VARNEL_CRASH_CHILD, &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    ~Writer() {
        kill();
        if (out_ >= 0) ::close(out_);
    }
    bool started() const { return pid_ > 0; }

    // The next line it wrote; false when it wrote none within `within` or has stopped.
    bool next_line(std::string& line, std::chrono::milliseconds within = std::chrono::seconds(20)) {
        const auto until = std::chrono::steady_clock::now() + within;
        for (;;) {
            const std::size_t nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                line = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  until - std::chrono::steady_clock::now())
                                  .count();
            if (left <= 0 || !fill(static_cast<int>(left))) return false;
        }
    }
    // Every line written so far, without waiting.
    std::vector<std::string> lines_so_far() {
        while (fill(0)) {
        }
        std::vector<std::string> out;
        for (std::string line; next_line(line, std::chrono::milliseconds(0));) out.push_back(line);
        return out;
    }
    // Kills it with SIGKILL; true when it was still running (it died of the signal).
    bool kill() {
        if (pid_ <= 0) return false;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

  private:
    // Reads what is there (waiting up to ms); false at the end of its output or on timeout.
    bool fill(int ms) {
        pollfd p{out_, POLLIN, 0};
        if (out_ < 0 || ::poll(&p, 1, ms) <= 0) return false;
        char buf[4096];
        const ssize_t n = ::read(out_, buf, sizeof buf);
        if (n <= 0) return false;
        buffer_.append(buf, static_cast<std::size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    std::string buffer_;
};

// The id of an open file on the server (0 for a local file), for edits made there by hand.
inline std::int64_t file_id_on_server(Cardfile& file) {
    auto* store = dynamic_cast<server::ServerStore*>(file.store());
    return store ? store->file_id() : 0;
}

inline SqliteStore::SortPath last_sort_path(Cardfile& file) {
    if (auto* store = dynamic_cast<server::ServerStore*>(file.store()))
        return static_cast<SqliteStore::SortPath>(store->last_sort_path());
    auto* store = dynamic_cast<SqliteStore*>(file.store());
    return store ? store->last_sort_path() : SqliteStore::SortPath::none;
}

}  // namespace varnel::testing
