#include "sqlite_connection.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>

namespace varnel {

namespace fs = std::filesystem;
using sqlite::Database;
using sqlite::SqliteError;
namespace code = sqlite::code;

namespace {

int busy_wait_from_environment() {
    const char* v = std::getenv("VARNEL_BUSY_WAIT_MS");
    if (!v || !*v) return 3000;
    char* end = nullptr;
    const long ms = std::strtol(v, &end, 10);
    if (*end != '\0' || ms < 0) return 3000;
    return static_cast<int>(std::min(ms, 600'000L));
}

std::atomic<int>& busy_wait() {
    static std::atomic<int> ms{busy_wait_from_environment()};
    return ms;
}

}  // namespace

std::string say(const std::string& path, std::string_view rest) {
    std::string s = path;
    s += ' ';
    s += rest;
    return s;
}

void harden(Database& db) {
    db.config(sqlite::dbconfig::defensive, true);
    db.config(sqlite::dbconfig::trusted_schema, false);
    db.config(sqlite::dbconfig::enable_trigger, false);
    db.config(sqlite::dbconfig::enable_view, false);
    db.config(sqlite::dbconfig::dqs_ddl, false);
    db.config(sqlite::dbconfig::dqs_dml, false);
    namespace lim = sqlite::limit_id;
    // Every value a file can hold is read (a text longer than its field, a 1 MB note, is
    // cut to the card's size like any other); only our own statements run, so no SQL can
    // build a large value.
    db.limit(lim::length, 1'000'000'000);
    db.limit(lim::sql_length, 100'000);
    db.limit(lim::column, 256);
    db.limit(lim::expr_depth, 100);
    db.limit(lim::compound_select, 4);
    db.limit(lim::function_arg, 8);
    db.limit(lim::attached, 0);
    db.limit(lim::like_pattern_length, 100);
    db.limit(lim::variable_number, most_variables);
    db.limit(lim::trigger_depth, 1);
    db.limit(lim::worker_threads, 0);
    db.busy_timeout(busy_wait_ms());
    db.exec("PRAGMA cell_size_check=ON; PRAGMA mmap_size=0");
}

// The failure of SQLite on path while doing something ("saving the record"), as a
// sentence and its kind.
StoreError reason_for(const SqliteError& e, const std::string& path, const char* doing) {
    using P = FileProblem;
    switch (e.primary()) {
        case code::busy:
        case code::locked:
            return StoreError(say(path, "is in use by another program; try again in a moment."),
                              P::busy);
        case code::readonly:
        case code::perm:
            return StoreError(say(path, "is read-only and cannot be changed."), P::read_only);
        case code::full:
            return StoreError("The disk holding " + path + " is full.");
        case code::ioerr:
            return StoreError(
                say(path, std::string("could not be read or written while ") + doing + "."));
        case code::corrupt:
            return StoreError(say(path, "is damaged and cannot be opened."), P::damaged);
        case code::notadb:
            return StoreError(say(path, "is not a Varnel cardfile."), P::not_cardfile);
        case code::cantopen:
            return StoreError(say(path, "cannot be opened."));
        case code::toobig:
            return StoreError(say(path, "cannot hold a value that large."));
        case code::nomem:
            return StoreError("There is not enough memory to use " + path + ".");
        default:
            return StoreError(e.what());
    }
}

void fsync_path(const std::string& path, bool folder) {
    int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string folder_of(const std::string& path) {
    fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

int busy_wait_ms() {
    return busy_wait().load();
}

void set_busy_wait_ms(int milliseconds) {
    busy_wait().store(milliseconds < 0 ? 0 : milliseconds);
}

}  // namespace varnel
