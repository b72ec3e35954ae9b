#include "checked_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

#include <varnel/atomic_file.h>

namespace varnel {

namespace {

constexpr const char* header = "varnel checked files 1";
constexpr std::size_t most_remembered = 1000;

struct Entry {
    FileState state;
    std::int64_t remembered_ns = 0;  // when it was remembered, on the system's clock
};
using Key = std::pair<std::uint64_t, std::uint64_t>;  // device, inode

std::string default_path() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        return std::string(state) + "/varnel/checked-files";
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::string(home) + "/.local/state/varnel/checked-files";
    return {};
}

struct Memory {
    std::mutex lock;
    bool loaded = false;
    bool changed = false;
    std::string path = default_path();
    std::int64_t settle_ns = 2'000'000'000;
    std::map<Key, Entry> entries;
};

Memory& memory() {
    static Memory m;
    return m;
}

std::map<Key, Entry> read_file(const std::string& path) {
    std::map<Key, Entry> out;
    std::ifstream in(path);
    std::string line;
    if (path.empty() || !in || !std::getline(in, line) || line != header) return out;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        Entry e;
        if (fields >> e.state.device >> e.state.inode >> e.state.size >> e.state.mtime_ns >>
            e.state.ctime_ns >> e.state.counter >> e.remembered_ns)
            out[{e.state.device, e.state.inode}] = e;
    }
    return out;
}

// Adds what is in `from` and newer than what `into` holds.
void merge(std::map<Key, Entry>& into, const std::map<Key, Entry>& from) {
    for (const auto& [key, e] : from) {
        auto it = into.find(key);
        if (it == into.end() || it->second.remembered_ns < e.remembered_ns) into[key] = e;
    }
}

void load(Memory& m) {
    if (m.loaded) return;
    m.loaded = true;
    merge(m.entries, read_file(m.path));
}

std::int64_t trusted_from(const Memory& m, const FileState& state) {
    return std::max(state.mtime_ns, state.ctime_ns) + m.settle_ns;
}

bool trusted(const Memory& m, const Entry& e) {
    return trusted_from(m, e.state) <= e.remembered_ns;
}

}  // namespace

std::optional<FileState> file_state(const std::string& path, std::uint32_t counter) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    FileState s;
    s.device = static_cast<std::uint64_t>(info.st_dev);
    s.inode = static_cast<std::uint64_t>(info.st_ino);
    s.size = static_cast<std::int64_t>(info.st_size);
    s.mtime_ns =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    s.ctime_ns =
        static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec;
    s.counter = counter;
    return s;
}

bool checked_before(const FileState& state) {
    Memory& m = memory();
    const std::lock_guard<std::mutex> hold(m.lock);
    if (m.path.empty()) return false;
    load(m);
    const auto it = m.entries.find({state.device, state.inode});
    return it != m.entries.end() && it->second.state == state && trusted(m, it->second);
}

bool remember_checked(const FileState& state) {
    Memory& m = memory();
    const std::lock_guard<std::mutex> hold(m.lock);
    if (m.path.empty()) return true;
    load(m);
    Entry& e = m.entries[{state.device, state.inode}];
    e = Entry{state, checked_files_clock_ns()};
    m.changed = true;
    return trusted(m, e);
}

std::int64_t trusted_from_ns(const FileState& state) {
    Memory& m = memory();
    const std::lock_guard<std::mutex> hold(m.lock);
    return trusted_from(m, state);
}

std::int64_t checked_files_clock_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void save_checked_files() {
    Memory& m = memory();
    const std::lock_guard<std::mutex> hold(m.lock);
    if (m.path.empty() || !m.changed) return;
    // Another program of this user may have remembered files meanwhile.
    std::map<Key, Entry> all = read_file(m.path);
    merge(all, m.entries);
    std::vector<const Entry*> newest;
    for (const auto& [key, e] : all) newest.push_back(&e);
    std::sort(newest.begin(), newest.end(),
              [](const Entry* a, const Entry* b) { return a->remembered_ns > b->remembered_ns; });
    if (newest.size() > most_remembered) newest.resize(most_remembered);
    std::ostringstream out;
    out << header << '\n';
    for (const Entry* e : newest)
        out << e->state.device << ' ' << e->state.inode << ' ' << e->state.size << ' '
            << e->state.mtime_ns << ' ' << e->state.ctime_ns << ' ' << e->state.counter << ' '
            << e->remembered_ns << '\n';
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(m.path).parent_path(), ec);
    if (write_file_atomically(m.path, out.str(), 0600).empty()) m.changed = false;
}

void set_checked_files_path(const std::string& path) {
    Memory& m = memory();
    const std::lock_guard<std::mutex> hold(m.lock);
    m.path = path;
    m.entries.clear();
    m.loaded = false;
    m.changed = false;
}

std::string checked_files_path() {
    Memory& m = memory();
    const std::lock_guard<std::mutex> hold(m.lock);
    return m.path;
}

void set_checked_files_settle_ms(int ms) {
    Memory& m = memory();
    const std::lock_guard<std::mutex> hold(m.lock);
    m.settle_ns = static_cast<std::int64_t>(std::max(ms, 0)) * 1'000'000;
}

}  // namespace varnel
