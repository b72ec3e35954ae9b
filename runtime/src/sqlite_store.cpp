#include "sqlite_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace varnel {

namespace fs = std::filesystem;
using sqlite::Database;
using sqlite::SqliteError;
using sqlite::Statement;
using sqlite::Transaction;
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

const char* const meta_sql =
    "CREATE TABLE meta(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) STRICT, "
    "WITHOUT ROWID";
const char* const fields_sql =
    "CREATE TABLE fields(idx INTEGER PRIMARY KEY, name TEXT NOT NULL, kind TEXT NOT NULL, "
    "size INTEGER NOT NULL, mask TEXT NOT NULL) STRICT";
const char* const index_sql = "CREATE INDEX records_by_pos ON records(pos)";
const char* const sequence_sql = "CREATE TABLE sqlite_sequence(name,seq)";
// From format 3: where records came from (an import keeps a 64-bit fingerprint of each
// source line), kept in order of the mark, which a batch of marks in that order fills at
// the end of its pages. A mark counts while its record is in the file; Compact drops the
// others.
const char* const marks_sql =
    "CREATE TABLE marks(mark INTEGER PRIMARY KEY, record INTEGER NOT NULL, note TEXT NOT NULL) "
    "STRICT";
// The records table up to its first field column, by format version.
const char* records_head(int version) {
    return version == 1 ? "CREATE TABLE records(id INTEGER PRIMARY KEY, pos INTEGER NOT NULL"
                        : "CREATE TABLE records(id INTEGER PRIMARY KEY AUTOINCREMENT, pos INTEGER "
                          "NOT NULL, ver INTEGER NOT NULL";
}
const char* const records_tail = ") STRICT";

// Positions above this are renumbered before a record is added after them, so that no
// position ever overflows.
constexpr std::int64_t top_allowed = std::numeric_limits<std::int64_t>::max() / 2;

std::int64_t next_version(std::int64_t v) {
    return v == std::numeric_limits<std::int64_t>::max() ? 1 : v + 1;
}

const char* kind_word(Kind k) {
    switch (k) {
        case Kind::text:
            return "text";
        case Kind::real:
            return "real";
        case Kind::long_int:
            return "long";
        case Kind::short_int:
            return "short";
        case Kind::choice:
            return "choice";
        default:
            return "";
    }
}

const char* column_type(Kind k) {
    switch (k) {
        case Kind::text:
            return "TEXT";
        case Kind::real:
            return "REAL";
        default:
            return "INTEGER";
    }
}

std::string records_sql(const std::vector<StoredField>& fields) {
    std::string sql = records_head(cardfile_format_version);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        sql += ", f" + std::to_string(i + 1) + " " + column_type(fields[i].kind) + " NOT NULL";
    }
    sql += records_tail;
    return sql;
}

std::string column(std::size_t field) {
    return "f" + std::to_string(field + 1);
}

// "f1, f2, ..., fN" (prefix before each name), or "" for no fields.
std::string columns(std::size_t n, const char* prefix = "") {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        if (i) s += ", ";
        s += prefix + column(i);
    }
    return s;
}

// Upgrade steps, applied in order when an older file is opened, all in one transaction:
// each brings a file of format version `from` to `from + 1`.
struct Upgrade {
    int from;
    std::string (*sql)(const std::vector<StoredField>& fields);
};
const Upgrade upgrades[] = {
    // 1 -> 2: ids by AUTOINCREMENT (the highest id so far is where it goes on from) and a
    // version for every record. The old table is moved aside so that the new one is made
    // under its own name, with exactly the definition the schema check expects.
    {1,
     [](const std::vector<StoredField>& fields) {
         const std::string cols = columns(fields.size());
         const std::string sep = cols.empty() ? "" : ", ";
         return "ALTER TABLE records RENAME TO records_v1; " + records_sql(fields) +
                "; INSERT INTO records(id, pos, ver" + sep + cols + ") SELECT id, pos, 1" + sep +
                cols + " FROM records_v1 ORDER BY id; DROP TABLE records_v1; " + index_sql;
     }},
    // 2 -> 3: the marks of where records came from.
    {2, [](const std::vector<StoredField>&) { return std::string(marks_sql); }},
};

std::string say(const std::string& path, std::string_view rest) {
    std::string s = path;
    s += ' ';
    s += rest;
    return s;
}

// Replaces bytes that are not well-formed UTF-8 (and NULs) so that a hand-edited file
// cannot hand malformed text to the card.
std::string clean_utf8(std::string s) {
    // Most texts are plain ASCII without NULs: pass over them at once.
    std::size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) - 1u < 0x7Fu) ++i;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80           ? 1
                  : (c >> 5) == 0x6  ? 2
                  : (c >> 4) == 0xE  ? 3
                  : (c >> 3) == 0x1E ? 4
                                     : 0;
        bool ok = len > 0 && i + static_cast<std::size_t>(len) <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            ok = (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0xC0) == 0x80;
        }
        if (ok && len == 2) ok = c >= 0xC2;
        if (ok && len == 3) {
            auto c1 = static_cast<unsigned char>(s[i + 1]);
            ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
        }
        if (ok && len == 4) {
            auto c1 = static_cast<unsigned char>(s[i + 1]);
            ok = c <= 0xF4 && !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
        }
        if (!ok) {
            s[i] = '?';
            ++i;
        } else {
            if (c == 0) s[i] = ' ';
            i += static_cast<std::size_t>(len);
        }
    }
    return s;
}

}  // namespace

std::string stored_text(std::string s) {
    return clean_utf8(std::move(s));
}

namespace {

// The parameters a statement may have (a query of our own needs few; a file's own SQL
// never runs).
constexpr int most_variables = 300;

// Sets up a connection for a file that may come from anywhere.
void harden(Database& db) {
    db.config(sqlite::dbconfig::defensive, true);
    db.config(sqlite::dbconfig::trusted_schema, false);
    db.config(sqlite::dbconfig::enable_trigger, false);
    db.config(sqlite::dbconfig::enable_view, false);
    db.config(sqlite::dbconfig::dqs_ddl, false);
    db.config(sqlite::dbconfig::dqs_dml, false);
    namespace lim = sqlite::limit_id;
    db.limit(lim::length, 1'000'000);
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

}  // namespace

bool is_date_mask(const std::string& mask) {
    if (mask.size() != 10) return false;
    char sep = mask[2];
    if (sep == ' ' || mask[5] != sep) return false;
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u, 8u, 9u}) {
        if (mask[i] != ' ') return false;
    }
    return true;
}

SortRule sort_rule(const StoredField& field) {
    if (field.kind != Kind::text) return SortRule::number;
    return is_date_mask(field.mask) ? SortRule::date : SortRule::text;
}

std::string records_of(const CardDef& def) {
    return def.records.empty() ? "records of " + def.name : def.records;
}

// ---------------------------------------------------------------------------------------

struct SqliteStore::Statements {
    Statement first, last, walk, previous, exists, count, read, max_pos, insert, update, remove,
        meta_get, meta_set, at_or_after;
    // Moving one record into place.
    Statement first_other, last_other, before_pos, own_pos, set_pos;
    std::string probe_keys;  // the key list probe was prepared for
    Statement probe;
    std::map<std::size_t, Statement> inserts;  // inserting many records at once, by rows
};

SqliteStore::SqliteStore(std::string path, CardName card, std::vector<StoredField> fields)
    : path_(std::move(path)),
      card_(std::move(card.name)),
      records_(std::move(card.records)),
      fields_(std::move(fields)) {}

SqliteStore::~SqliteStore() {
    close();
}

void SqliteStore::close() {
    release();
    queries_.reset();
    st_.reset();
    db_.close();
    mark_.release();
}

void SqliteStore::check_open() {
    prefetched_id_ = end;
    if (!db_.is_open()) throw StoreError(say(path_, "is not open."));
}

// Reads between two waits for the person share one read transaction: one file lock for a
// whole scan instead of one per statement, and a consistent view of the file. The run time
// ends it (release) before the program waits, so other programs can write meanwhile.
void SqliteStore::begin_reading() {
    if (reading_) return;
    try {
        db_.exec("BEGIN");
    } catch (const SqliteError& e) {
        rethrow(e, "reading it");
    }
    reading_ = true;
}

void SqliteStore::release() {
    prefetched_id_ = end;
    if (walk_at_ != end) {
        walk_at_ = end;
        if (st_) st_->walk.reset();
    }
    if (!reading_) return;
    reading_ = false;
    try {
        db_.exec("COMMIT");
    } catch (const SqliteError&) {
        // Nothing was written in a read transaction; drop it whatever the reason.
        try {
            db_.exec("ROLLBACK");
        } catch (const SqliteError&) {
        }
    }
}

void SqliteStore::rethrow(const SqliteError& e, const char* doing) const {
    throw reason_for(e, path_, doing);
}

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& path, const CardName& card,
                                               const std::vector<StoredField>& fields) {
    std::unique_ptr<SqliteStore> store(new SqliteStore(path, card, fields));
    store->open_existing(OpenMark{});
    return store;
}

void SqliteStore::open_existing(OpenMark mark) {
    if (path_.empty()) throw StoreError("No file name was given.");
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
            throw StoreError(say(path_, "does not exist."), FileProblem::missing);
        }
        throw StoreError(
            say(path_, std::string("cannot be opened: ") + std::strerror(errno) + "."));
    }
    if (S_ISDIR(info.st_mode)) {
        throw StoreError(say(path_, "is a folder, not a cardfile."), FileProblem::not_cardfile);
    }
    if (!S_ISREG(info.st_mode)) {
        throw StoreError(say(path_, "is not a Varnel cardfile."), FileProblem::not_cardfile);
    }

    const StoreError not_ours(say(path_, "is not a Varnel cardfile."), FileProblem::not_cardfile);
    const StoreError damaged(say(path_, "is damaged and cannot be opened."), FileProblem::damaged);
    // Marked as open here before anything else, so that no other program replaces the
    // file while it is in use.
    mark_ = mark.held() ? std::move(mark) : OpenMark::hold(path_, busy_wait_ms());
    try {
        // One thread uses a connection: SQLite's own locking of it is not needed.
        db_ = Database(path_, sqlite::open_flag::readwrite | sqlite::open_flag::nofollow |
                                  sqlite::open_flag::nomutex);
        harden(db_);

        // Nothing but the integrity check and the header fields is read before the
        // schema has been matched exactly.
        std::string check = db_.query_text("PRAGMA quick_check(1)");
        if (check != "ok") throw damaged;
        if (db_.query_int("PRAGMA application_id") != application_id) throw not_ours;
        std::int64_t version = db_.query_int("PRAGMA user_version");
        if (version > cardfile_format_version) {
            throw StoreError(say(path_, "was written by a newer version of Varnel."),
                             FileProblem::newer_format);
        }
        if (version < 1) throw not_ours;
        if (version < cardfile_format_version) upgrade(static_cast<int>(version));
        check_file(cardfile_format_version);
        // No replace of this name can be going on while it is marked open here.
        remove_leftovers(path_);

        // A page cache of 16 MiB keeps a walk through a large file off the disk.
        db_.exec("PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; PRAGMA cache_size=-16384");
        prepare();
    } catch (const SqliteError& e) {
        close();
        if (e.primary() == code::notadb) throw not_ours;
        if (e.primary() == code::corrupt) throw damaged;
        throw reason_for(e, path_, "opening it");
    } catch (...) {
        close();
        throw;
    }
}

void SqliteStore::check_file(int version) {
    const StoreError not_ours(say(path_, "is not a Varnel cardfile."), FileProblem::not_cardfile);
    const StoreError damaged(say(path_, "is damaged and cannot be opened."), FileProblem::damaged);

    // The schema: exactly our tables and index, with their exact definitions (from format
    // 2 on SQLite's table of AUTOINCREMENT counters, from format 3 the marks and their
    // index); the records table has one typed column per field, f1..fN.
    Statement schema(db_, "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY name");
    int objects = 0;
    std::string records_def;
    while (schema.step()) {
        std::string type = schema.column_text(0);
        std::string name = schema.column_text(1);
        std::string table = schema.column_text(2);
        std::string sql = schema.column_text(3);
        bool ok = false;
        if (type == "table" && name == table) {
            if (name == "meta")
                ok = sql == meta_sql;
            else if (name == "fields")
                ok = sql == fields_sql;
            else if (name == "sqlite_sequence")
                ok = version >= 2 && sql == sequence_sql;
            else if (name == "marks")
                ok = version >= 3 && sql == marks_sql;
            else if (name == "records") {
                ok = true;
                records_def = sql;
            }
        } else if (type == "index" && name == "records_by_pos" && table == "records") {
            ok = sql == index_sql;
        }
        if (!ok) throw not_ours;
        ++objects;
    }
    if (objects != (version >= 3 ? 6 : version == 2 ? 5 : 4)) throw not_ours;
    // The records definition: head, then ", fK TYPE NOT NULL" for K = 1.., then tail.
    std::string_view rest = records_def;
    auto take = [&rest](std::string_view s) {
        if (rest.substr(0, s.size()) != s) return false;
        rest.remove_prefix(s.size());
        return true;
    };
    if (!take(records_head(version))) throw not_ours;
    std::vector<std::string> file_types;
    while (!rest.empty() && rest.front() == ',') {
        std::string col = ", f" + std::to_string(file_types.size() + 1) + " ";
        if (!take(col)) throw not_ours;
        std::string type;
        for (const char* t : {"TEXT", "REAL", "INTEGER"}) {
            if (take(std::string(t) + " NOT NULL")) {
                type = t;
                break;
            }
        }
        if (type.empty()) throw not_ours;
        file_types.push_back(type);
    }
    if (rest != records_tail) throw not_ours;

    // The card the file belongs to and its format version as recorded in it.
    Statement meta(db_, "SELECT value FROM meta WHERE key = ?1");
    auto meta_value = [&meta](std::string_view key) {
        meta.bind(1, key);
        std::string v = meta.step() ? meta.column_text(0) : std::string("\x01");
        meta.reset();
        return v;
    };
    if (meta_value("format_version") != std::to_string(version)) throw damaged;
    std::string file_card = meta_value("card");
    if (file_card != card_) {
        // What the file's records are called, as the file keeps it.
        std::string file_records = meta_value("records");
        if (file_records == "\x01" || file_records.empty())
            file_records = "records of " + file_card;
        throw StoreError(say(path_, "holds " + file_records + " (" + file_card + "), not " +
                                        records_ + " (" + card_ + ")."),
                         FileProblem::other_card, file_card);
    }
    Statement fields(db_, "SELECT idx, name, kind, size FROM fields ORDER BY idx");
    std::size_t n = 0;
    const StoreError other_card(
        say(path_, "was made with a different " + card_ + " and cannot be read."),
        FileProblem::other_card);
    while (fields.step()) {
        if (n >= fields_.size()) throw other_card;
        const StoredField& f = fields_[n];
        if (fields.column_int(0) != static_cast<std::int64_t>(n + 1) ||
            fields.column_text(1) != f.name || fields.column_text(2) != kind_word(f.kind) ||
            (f.kind == Kind::text && fields.column_int(3) != f.size)) {
            throw other_card;
        }
        ++n;
    }
    if (n != fields_.size() || file_types.size() != n) throw other_card;
    for (std::size_t i = 0; i < n; ++i) {
        if (file_types[i] != column_type(fields_[i].kind)) throw other_card;
    }
}

// Brings a file of an older format up to date, all steps in one transaction: a crash or
// a failure leaves it as it was. Two programs opening it at once: the second finds it done.
void SqliteStore::upgrade(int version) {
    const StoreError cannot(say(path_,
                                "was written by an older version of Varnel and, being read-only, "
                                "cannot be brought up to date."),
                            FileProblem::outdated_read_only);
    if (db_.readonly()) throw cannot;
    try {
        Transaction tx(db_);
        int now = static_cast<int>(db_.query_int("PRAGMA user_version"));
        if (now < version || now > cardfile_format_version) {
            throw StoreError(say(path_, "is damaged and cannot be opened."), FileProblem::damaged);
        }
        if (now < cardfile_format_version) {
            check_file(now);
            // Renaming a table is allowed only while the upgrade runs.
            for (const Upgrade& step : upgrades) {
                if (step.from >= now) db_.exec(step.sql(fields_).c_str());
            }
            db_.exec(("PRAGMA user_version=" + std::to_string(cardfile_format_version)).c_str());
            Statement bump(db_, "UPDATE meta SET value = ?1 WHERE key = 'format_version'");
            bump.bind(1, std::to_string(cardfile_format_version)).run();
        }
        tx.commit();
    } catch (const SqliteError& e) {
        const int p = e.primary();
        if (p == code::readonly || p == code::perm || p == code::cantopen) throw cannot;
        throw reason_for(e, path_, "bringing it up to date");
    }
}

std::unique_ptr<SqliteStore> SqliteStore::create(const std::string& path, const CardName& card,
                                                 const std::vector<StoredField>& fields) {
    if (path.empty()) throw StoreError("No file name was given.");
    const std::string cannot = say(path, "cannot be created");
    std::string folder = folder_of(path);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        if (fs::exists(folder, ec)) throw StoreError(cannot + ": " + folder + " is not a folder.");
        throw StoreError(cannot + ": the folder " + folder + " does not exist.");
    }
    if (fs::is_directory(path, ec)) throw StoreError(say(path, "is a folder, not a cardfile."));
    for (const StoredField& f : fields) {
        if (*kind_word(f.kind) == '\0')
            throw StoreError(cannot + ": the card has a field of no storable kind.");
    }

    // No other program may have the file open while it is replaced; the mark is held until
    // the new file is open here.
    OpenMark mark = OpenMark::take_for_replace(path);
    remove_leftovers(path);
    const std::string temp = temporary_name(path);
    auto remove_temp = [&temp] {
        std::error_code ignored;
        fs::remove(temp, ignored);
        fs::remove(temp + "-journal", ignored);
    };
    remove_temp();
    try {
        Database db(temp, sqlite::open_flag::readwrite | sqlite::open_flag::create |
                              sqlite::open_flag::nofollow);
        harden(db);
        db.exec(("PRAGMA application_id=" + std::to_string(application_id) +
                 "; PRAGMA user_version=" + std::to_string(cardfile_format_version) +
                 "; PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL")
                    .c_str());
        Transaction tx(db);
        db.exec(meta_sql);
        db.exec(fields_sql);
        db.exec(records_sql(fields).c_str());
        db.exec(index_sql);
        db.exec(marks_sql);
        Statement meta(db, "INSERT INTO meta(key, value) VALUES (?1, ?2)");
        meta.bind(1, std::string_view("card")).bind(2, card.name).run();
        meta.bind(1, std::string_view("records")).bind(2, card.records).run();
        meta.bind(1, std::string_view("format_version"))
            .bind(2, std::to_string(cardfile_format_version))
            .run();
        meta.bind(1, std::string_view("sort_keys")).bind(2, std::string_view("")).run();
        meta.bind(1, std::string_view("sort_misplaced")).bind(2, std::string_view("")).run();
        Statement field(
            db, "INSERT INTO fields(idx, name, kind, size, mask) VALUES (?1, ?2, ?3, ?4, ?5)");
        for (std::size_t i = 0; i < fields.size(); ++i) {
            field.bind(1, static_cast<std::int64_t>(i + 1))
                .bind(2, fields[i].name)
                .bind(3, std::string_view(kind_word(fields[i].kind)))
                .bind(4, fields[i].kind == Kind::text ? fields[i].size : 0)
                .bind(5, fields[i].mask)
                .run();
        }
        meta = Statement();
        field = Statement();
        tx.commit();
        db.close();
    } catch (const SqliteError& e) {
        remove_temp();
        throw reason_for(e, path, "creating it");
    } catch (...) {
        remove_temp();
        throw;
    }

    fsync_path(temp, false);
    // A journal left by the file being replaced would otherwise be played back into the
    // new file; it goes before the new file takes the name.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::error_code ignored;
        fs::remove(path + suffix, ignored);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        int err = errno;
        remove_temp();
        throw StoreError(cannot + ": " + std::strerror(err) + ".");
    }
    fsync_path(folder, true);
    mark.keep_open();
    std::unique_ptr<SqliteStore> store(new SqliteStore(path, card, fields));
    store->open_existing(std::move(mark));
    return store;
}

void SqliteStore::prepare() {
    st_ = std::make_unique<Statements>();
    Statements& s = *st_;
    const std::size_t n = fields_.size();
    const std::string cols = columns(n);
    std::string params;
    std::string sets;
    for (std::size_t i = 0; i < n; ++i) {
        params += ", ?" + std::to_string(i + 2);
        sets += ", " + column(i) + " = ?" + std::to_string(i + 3);
    }
    // Moves fetch the record they land on with its id, version and place (see prefetched_).
    const std::string r_cols = "r.id, r.ver, r.pos" + std::string(n ? ", " : "") + columns(n, "r.");
    s.first = Statement(db_, "SELECT " + r_cols + " FROM records r ORDER BY r.pos, r.id LIMIT 1");
    s.last = Statement(
        db_, "SELECT " + r_cols + " FROM records r ORDER BY r.pos DESC, r.id DESC LIMIT 1");
    // The records after one, in file order: stepped again for each next of a walk.
    s.walk = Statement(db_, "SELECT " + r_cols +
                                " FROM records r, records c WHERE c.id = ?1 "
                                "AND (r.pos, r.id) > (c.pos, c.id) ORDER BY r.pos, r.id");
    s.previous =
        Statement(db_, "SELECT " + r_cols +
                           " FROM records r, records c WHERE c.id = ?1 AND (r.pos, r.id) < "
                           "(c.pos, c.id) ORDER BY r.pos DESC, r.id DESC LIMIT 1");
    s.exists = Statement(db_, "SELECT 1 FROM records WHERE id = ?1");
    s.count = Statement(db_, "SELECT count(*) FROM records");
    s.read = Statement(
        db_, "SELECT ver, pos" + std::string(n ? ", " : "") + cols + " FROM records WHERE id = ?1");
    s.max_pos = Statement(db_, "SELECT max(pos) FROM records");
    s.insert = Statement(db_, "INSERT INTO records(pos, ver" + std::string(n ? ", " : "") + cols +
                                  ") VALUES (?1, 1" + params + ")");
    // Only while the record is still the version the card read (the last parameter).
    s.update = Statement(db_, "UPDATE records SET ver = ?2" + sets + " WHERE id = ?1 AND ver = ?" +
                                  std::to_string(n + 3));
    s.remove = Statement(db_, "DELETE FROM records WHERE id = ?1 AND ver = ?2");
    s.at_or_after =
        Statement(db_, "SELECT id FROM records WHERE pos >= ?1 ORDER BY pos, id LIMIT 1");
    s.meta_get = Statement(db_, "SELECT value FROM meta WHERE key = ?1");
    s.meta_set = Statement(db_, "UPDATE meta SET value = ?2 WHERE key = ?1");
    s.first_other =
        Statement(db_, "SELECT pos FROM records WHERE id <> ?1 ORDER BY pos, id LIMIT 1");
    s.last_other =
        Statement(db_, "SELECT pos FROM records WHERE id <> ?1 ORDER BY pos DESC, id DESC LIMIT 1");
    s.before_pos = Statement(db_,
                             "SELECT pos FROM records WHERE pos < ?1 AND id <> ?2 "
                             "ORDER BY pos DESC, id DESC LIMIT 1");
    s.own_pos = Statement(db_, "SELECT pos FROM records WHERE id = ?1");
    s.set_pos = Statement(db_, "UPDATE records SET pos = ?2 WHERE id = ?1");
}

// ---------------------------------------------------------------------------------------
// Reading

namespace {
CardfileStore::Id single_id(Statement& st) {
    CardfileStore::Id id = st.step() ? st.column_int(0) : CardfileStore::end;
    st.reset();
    return id;
}
}  // namespace

std::vector<Value> SqliteStore::row_values(const Statement& st, int first) const {
    std::vector<Value> values;
    values.reserve(fields_.size());
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        int c = first + static_cast<int>(i);
        if (fields_[i].kind == Kind::text) {
            values.push_back(Value::of_text(clean_utf8(st.column_text(c))));
        } else {
            double v = st.column_double(c);
            values.push_back(Value::of_number(std::isfinite(v) ? v : 0.0));
        }
    }
    return values;
}

CardfileStore::Id SqliteStore::land(Statement& st) {
    try {
        Id id = end;
        if (st.step()) {
            id = st.column_int(0);
            prefetched_seen_ = Seen{st.column_int(1), st.column_int(2)};
            prefetched_ = row_values(st, 3);
            prefetched_id_ = id;
        }
        st.reset();
        return id;
    } catch (const SqliteError& e) {
        st.reset();
        rethrow(e, "reading it");
    } catch (...) {
        st.reset();
        throw;
    }
}

CardfileStore::Id SqliteStore::first() {
    check_open();
    begin_reading();
    return land(st_->first);
}

CardfileStore::Id SqliteStore::last() {
    check_open();
    begin_reading();
    return land(st_->last);
}

// Next after next (a scan) steps one statement on through the file instead of seeking
// afresh each time; the walk holds only within one read snapshot.
CardfileStore::Id SqliteStore::next(Id id) {
    check_open();
    begin_reading();
    if (id == end) return end;
    Statement& st = st_->walk;
    try {
        if (walk_at_ != id) {
            st.reset();
            st.bind(1, id);
        }
        walk_at_ = end;
        if (!st.step()) {
            st.reset();
            return end;
        }
        walk_at_ = st.column_int(0);
        prefetched_seen_ = Seen{st.column_int(1), st.column_int(2)};
        prefetched_ = row_values(st, 3);
        prefetched_id_ = walk_at_;
        return walk_at_;
    } catch (const SqliteError& e) {
        st.reset();
        rethrow(e, "reading it");
    }
}

CardfileStore::Id SqliteStore::previous(Id id) {
    check_open();
    begin_reading();
    if (id == end) return end;
    st_->previous.bind(1, id);
    return land(st_->previous);
}

bool SqliteStore::exists(Id id) {
    check_open();
    begin_reading();
    if (id == end) return false;
    try {
        st_->exists.bind(1, id);
        return single_id(st_->exists) != end;
    } catch (const SqliteError& e) {
        rethrow(e, "reading it");
    }
}

long SqliteStore::count() {
    check_open();
    begin_reading();
    try {
        Statement& st = st_->count;
        long n = st.step() ? static_cast<long>(st.column_int(0)) : 0;
        st.reset();
        return n;
    } catch (const SqliteError& e) {
        rethrow(e, "reading it");
    }
}

std::vector<Value> SqliteStore::read(Id id, Seen* seen) {
    if (db_.is_open() && id != end && id == prefetched_id_) {
        prefetched_id_ = end;
        if (seen) *seen = prefetched_seen_;
        return std::move(prefetched_);
    }
    check_open();
    begin_reading();
    Statement& st = st_->read;
    try {
        st.bind(1, id);
        if (!st.step()) {
            st.reset();
            throw StoreError(say(path_, "no longer holds that record."));
        }
        if (seen) *seen = Seen{st.column_int(0), st.column_int(1)};
        std::vector<Value> values = row_values(st, 2);
        st.reset();
        return values;
    } catch (const SqliteError& e) {
        st.reset();
        rethrow(e, "reading a record");
    }
}

// ---------------------------------------------------------------------------------------
// Writing

void SqliteStore::bind_fields(Statement& st, const std::vector<Value>& values, int first) {
    if (values.size() != fields_.size()) {
        throw StoreError(
            say(path_, "expects " + std::to_string(fields_.size()) + " fields in a record."));
    }
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        int p = first + static_cast<int>(i);
        const Value& v = values[i];
        switch (fields_[i].kind) {
            case Kind::text:
                st.bind(p, std::string_view(v.text));
                break;
            case Kind::real:
                st.bind(p, std::isfinite(v.number) ? v.number : 0.0);
                break;
            default: {
                double n = std::isfinite(v.number) ? std::trunc(v.number) : 0.0;
                constexpr double top = 9.2e18;
                n = n > top ? top : n < -top ? -top : n;
                st.bind(p, static_cast<std::int64_t>(n));
            }
        }
    }
}

SqliteStore::SortState SqliteStore::load_sort_state() {
    SortState state;
    Statement& st = st_->meta_get;
    st.bind(1, std::string_view("sort_keys"));
    if (st.step()) state.keys = st.column_text(0);
    st.reset();
    st.bind(1, std::string_view("sort_misplaced"));
    std::string misplaced = st.step() ? st.column_text(0) : std::string();
    st.reset();
    if (!misplaced.empty()) {
        try {
            state.misplaced = std::stoll(misplaced);
        } catch (const std::exception&) {
            state.keys.clear();  // a mark we cannot read: the order is not known
        }
    }
    return state;
}

void SqliteStore::save_sort_state(const SortState& state) {
    Statement& st = st_->meta_set;
    st.bind(1, std::string_view("sort_keys")).bind(2, state.keys).run();
    st.bind(1, std::string_view("sort_misplaced"))
        .bind(2, state.misplaced == end ? std::string() : std::to_string(state.misplaced))
        .run();
}

// A record was added or changed: a file sorted by some list is now sorted except for
// that record; a second record out of place makes the order unknown.
void SqliteStore::note_written(Id id) {
    SortState state = load_sort_state();
    if (state.keys.empty()) return;
    if (state.misplaced == end)
        state.misplaced = id;
    else if (state.misplaced != id)
        state = SortState{};
    save_sort_state(state);
}

// The highest position, with room above it for at least `room` more records: positions
// too high for that (a hostile file) are renumbered first. 0 for an empty file.
std::int64_t SqliteStore::top_position(std::int64_t room) {
    auto top = [this] {
        Statement& st = st_->max_pos;
        std::int64_t pos = st.step() && !st.column_null(0) ? st.column_int(0) : 0;
        st.reset();
        return pos;
    };
    std::int64_t pos = top();
    if (pos > top_allowed || (top_allowed - pos) / gap < room) {
        renumber();
        pos = top();
    }
    return pos;
}

CardfileStore::Id SqliteStore::add(const std::vector<Value>& values, Seen* seen) {
    check_open();
    release();  // a write takes the file lock for itself
    try {
        Transaction tx(db_);
        const std::int64_t pos = top_position(1) + gap;
        Statement& st = st_->insert;
        st.bind(1, pos);
        bind_fields(st, values, 2);
        st.run();
        Id id = db_.last_insert_id();
        note_written(id);
        tx.commit();
        if (seen) *seen = Seen{1, pos};
        return id;
    } catch (const SqliteError& e) {
        rethrow(e, "adding the record");
    }
}

CardfileStore::Id SqliteStore::add_batch(const std::vector<std::vector<Value>>& records) {
    check_open();
    release();  // a write takes the file lock for itself
    try {
        Transaction tx(db_);
        std::int64_t pos = top_position(static_cast<std::int64_t>(records.size()));
        Id id = end;
        Statement& st = st_->insert;
        for (const auto& values : records) {
            pos += gap;
            st.bind(1, pos);
            bind_fields(st, values, 2);
            st.run();
            id = db_.last_insert_id();
        }
        if (records.size() == 1) {
            note_written(id);
        } else if (!records.empty()) {
            save_sort_state(SortState{});
        }
        tx.commit();
        return id;
    } catch (const SqliteError& e) {
        rethrow(e, "adding the records");
    }
}

// Records of an import placed one at a time when there are this many records of the file
// for each of them at least; a larger share is put in order with the whole file at once.
namespace {
constexpr std::size_t records_per_placed_one = 64;
// Rows written by one INSERT of many records or marks: far fewer statements to run, within
// the limit of parameters.
std::size_t rows_per_insert(std::size_t parameters_per_row) {
    return std::max<std::size_t>(1, static_cast<std::size_t>(most_variables) / parameters_per_row);
}
}  // namespace

// The marks of where records came from (format 3 on): an import keeps one per record it
// writes, so that a second import of the same lines is told instead of adding them twice.
// Only a mark whose record is still in the file counts.
std::map<std::int64_t, std::string> SqliteStore::find_marks(
    const std::vector<std::int64_t>& marks) {
    check_open();
    begin_reading();
    std::map<std::int64_t, std::string> found;
    try {
        if (db_.query_int("SELECT count(*) FROM (SELECT 1 FROM marks LIMIT 1)") == 0) return found;
        // Asked in the order they are kept, so that one page serves many.
        std::vector<std::int64_t> order(marks);
        std::sort(order.begin(), order.end());
        Statement st(
            db_, "SELECT m.note FROM marks m JOIN records r ON r.id = m.record WHERE m.mark = ?1");
        for (const std::int64_t m : order) {
            st.bind(1, m);
            if (st.step()) found.emplace(m, st.column_text(0));
            st.reset();
        }
    } catch (const SqliteError& e) {
        rethrow(e, "reading it");
    }
    return found;
}

// The number a field is stored as (integers truncated, as bind_fields stores them).
double SqliteStore::stored_number(std::size_t field, double v) const {
    if (!std::isfinite(v)) return 0.0;
    return fields_[field].kind == Kind::real ? v : std::trunc(v);
}

// The order a full sort by keys would give records not yet stored, ties in their order:
// numbers as numbers, texts A-Z case-blind and bytes otherwise, as SQLite's NOCASE
// compares them. Nothing for a key of the date rule, which only SQL reckons.
std::optional<std::vector<std::size_t>> SqliteStore::order_of(
    const std::vector<int>& keys, const std::vector<std::vector<Value>>& records) const {
    for (const int k : keys)
        if (sort_rule(fields_[static_cast<std::size_t>(k)]) == SortRule::date) return std::nullopt;
    const auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    const auto before = [&](std::size_t a, std::size_t b) {
        for (const int k : keys) {
            const auto f = static_cast<std::size_t>(k);
            const Value& x = records[a][f];
            const Value& y = records[b][f];
            if (fields_[f].kind == Kind::text) {
                const std::size_t n = std::min(x.text.size(), y.text.size());
                for (std::size_t i = 0; i < n; ++i) {
                    const int cx = fold(static_cast<unsigned char>(x.text[i]));
                    const int cy = fold(static_cast<unsigned char>(y.text[i]));
                    if (cx != cy) return cx < cy;
                }
                if (x.text.size() != y.text.size()) return x.text.size() < y.text.size();
                continue;
            }
            const double nx = stored_number(f, x.number), ny = stored_number(f, y.number);
            if (nx != ny) return nx < ny;
        }
        return false;
    };
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Lists from other systems mostly come in date order already.
    if (!std::is_sorted(order.begin(), order.end(), before))
        std::stable_sort(order.begin(), order.end(), before);
    return order;
}

CardfileStore::Id SqliteStore::add_marked(const std::vector<std::vector<Value>>& records,
                                          const std::vector<Mark>& marks,
                                          const std::vector<std::string>& sort_keys) {
    if (marks.size() != records.size())
        throw std::invalid_argument("add_marked: one mark for each record");
    check_open();
    release();  // a write takes the file lock for itself
    const std::vector<int> keys = field_indices(sort_keys);
    try {
        Transaction tx(db_);
        Statement& st_count = st_->count;
        const auto before = static_cast<std::size_t>(st_count.step() ? st_count.column_int(0) : 0);
        st_count.reset();
        const SortState state = load_sort_state();
        const std::string wanted = keys.empty() ? std::string() : encode_keys(keys);
        const bool in_order = before == 0 || (state.keys == wanted && state.misplaced == end);

        // In the order they will stand, when that can be told before they are stored.
        std::vector<std::size_t> order(records.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        bool ordered = false;
        if (!keys.empty())
            if (auto o = order_of(keys, records)) {
                order = std::move(*o);
                ordered = true;
            }

        Statement& insert = st_->insert;
        std::int64_t pos = top_position(static_cast<std::int64_t>(records.size()));
        Id last_old = end;
        if (before > 0) {
            Statement& last = st_->last;
            last_old = last.step() ? last.column_int(0) : end;
            last.reset();
        }
        std::vector<Id> ids(records.size(), end);
        // How the file comes to be in order: appended after the last record, each of a few
        // placed one by one, or the whole file sorted afterwards.
        enum class Placing { appended, one_by_one, whole_file } placing = Placing::whole_file;
        if (keys.empty()) placing = Placing::appended;
        std::size_t n = 0;
        while (n < order.size()) {
            if (n > 0 && placing != Placing::one_by_one) {
                // The others in rows of many to a statement, positions and ids in their order.
                const std::size_t rows =
                    std::min(order.size() - n, rows_per_insert(fields_.size() + 1));
                Statement& many = insert_statement(rows);
                const int per_row = static_cast<int>(fields_.size()) + 1;
                for (std::size_t r = 0; r < rows; ++r) {
                    const int first = static_cast<int>(r) * per_row + 1;
                    many.bind(first, pos += gap);
                    bind_fields(many, records[order[n + r]], first + 1);
                }
                many.run();
                const Id last = db_.last_insert_id();
                for (std::size_t r = 0; r < rows; ++r)
                    ids[order[n + r]] = last - static_cast<Id>(rows - 1 - r);
                n += rows;
                continue;
            }
            const std::size_t i = order[n];
            if (placing == Placing::one_by_one) pos = top_position(1);
            insert.bind(1, pos += gap);
            bind_fields(insert, records[i], 2);
            insert.run();
            ids[i] = db_.last_insert_id();
            if (n == 0 && !keys.empty() && in_order) {
                if (ordered && sorts_after(keys, ids[i], last_old))
                    placing = Placing::appended;
                else if (records.size() * records_per_placed_one <= before)
                    placing = Placing::one_by_one;
            }
            // Every other record is in order, so this one goes where a full sort would put it.
            if (placing == Placing::one_by_one) move_into_place(keys, ids[i]);
            ++n;
        }
        add_marks(marks, ids);

        if (keys.empty()) {
            if (records.size() == 1)
                note_written(ids.front());
            else if (!records.empty())
                save_sort_state(SortState{});
        } else if (!records.empty()) {
            if (placing == Placing::whole_file) {
                save_sort_state(SortState{});  // appended out of order: the order is unknown
                put_in_order(keys);
            } else {
                save_sort_state(SortState{wanted, end});
                last_sort_path_ =
                    placing == Placing::appended ? SortPath::appended : SortPath::moved_one;
            }
        }
        tx.commit();
        return order.empty() ? end : ids[order.back()];
    } catch (const SqliteError& e) {
        rethrow(e, "adding the records");
    }
}

// Inside a write: the i-th mark for the record ids[i], in the order marks are kept. A mark
// left by a record since deleted is taken over; one whose record is in the file is held,
// and then nothing is written (MarkHeld).
void SqliteStore::add_marks(const std::vector<Mark>& marks, const std::vector<Id>& ids) {
    std::vector<std::size_t> by_mark(marks.size());
    std::iota(by_mark.begin(), by_mark.end(), std::size_t{0});
    std::sort(by_mark.begin(), by_mark.end(),
              [&](std::size_t a, std::size_t b) { return marks[a].mark < marks[b].mark; });
    // Rows of many to a statement; each row is written unless its mark is held, so fewer
    // changes than rows tell a mark held.
    const auto statement = [this](std::size_t rows) {
        std::string sql = "INSERT INTO marks(mark, record, note) VALUES (?, ?, ?)";
        for (std::size_t r = 1; r < rows; ++r) sql += ", (?, ?, ?)";
        sql +=
            " ON CONFLICT(mark) DO UPDATE SET record = excluded.record, note = excluded.note "
            "WHERE NOT EXISTS (SELECT 1 FROM records WHERE id = marks.record)";
        return Statement(db_, sql);
    };
    const std::size_t most = rows_per_insert(3);
    Statement many = statement(most);
    for (std::size_t n = 0; n < by_mark.size();) {
        const std::size_t rows = std::min(by_mark.size() - n, most);
        Statement rest;
        if (rows < most) rest = statement(rows);
        Statement& put = rows == most ? many : rest;
        for (std::size_t r = 0; r < rows; ++r) {
            const std::size_t i = by_mark[n + r];
            const int first = static_cast<int>(r) * 3 + 1;
            put.bind(first, marks[i].mark).bind(first + 1, ids[i]).bind(first + 2, marks[i].note);
        }
        put.run();
        if (db_.changes() != static_cast<int>(rows))
            throw MarkHeld(say(path_,
                               "already holds records of these lines: another program "
                               "added them meanwhile."));
        n += rows;
    }
}

// A statement inserting rows records at once, made when first needed: rows of a position,
// version 1 and the fields.
sqlite::Statement& SqliteStore::insert_statement(std::size_t rows) {
    auto& made = st_->inserts[rows];
    if (!made.prepared()) {
        std::string values = "(?, 1";
        for (std::size_t i = 0; i < fields_.size(); ++i) values += ", ?";
        values += ")";
        std::string sql = "INSERT INTO records(pos, ver" +
                          std::string(fields_.empty() ? "" : ", ") + columns(fields_.size()) +
                          ") VALUES " + values;
        for (std::size_t r = 1; r < rows; ++r) sql += ", " + values;
        made = Statement(db_, sql);
    }
    return made;
}

// Whether the stored record id sorts after the record other (end: there is none), as a
// full sort by keys orders them.
bool SqliteStore::sorts_after(const std::vector<int>& keys, Id id, Id other) {
    if (other == end) return true;
    Statement probe(db_, "SELECT (" + order_terms(keys, "o.") + ") < (" + order_terms(keys, "n.") +
                             ") FROM records o, records n WHERE o.id = ?1 AND n.id = ?2");
    probe.bind(1, other).bind(2, id);
    return probe.step() && probe.column_int(0) != 0;
}

// Inside the transaction of a change or delete that found the record not as it was
// seen: says whether another program changed it or removed it, and which record to show.
void SqliteStore::refuse(Id id, const Seen& seen) {
    st_->exists.bind(1, id);
    if (single_id(st_->exists) != end) {
        throw RecordChanged(
            say(path_, "holds a newer version of that record: another program changed it."), false,
            id);
    }
    st_->at_or_after.bind(1, seen.place);
    Id now = single_id(st_->at_or_after);
    if (now == end) {
        Statement& last = st_->last;
        now = last.step() ? last.column_int(0) : end;
        last.reset();
    }
    throw RecordChanged(say(path_, "no longer holds that record: another program removed it."),
                        true, now);
}

CardfileStore::Seen SqliteStore::change(Id id, const std::vector<Value>& values, const Seen& seen) {
    check_open();
    release();  // a write takes the file lock for itself
    try {
        Transaction tx(db_);
        Seen after{next_version(seen.version), seen.place};
        Statement& st = st_->update;
        st.bind(1, id).bind(2, after.version);
        bind_fields(st, values, 3);
        st.bind(static_cast<int>(fields_.size()) + 3, seen.version);
        st.run();
        if (db_.changes() != 1) refuse(id, seen);
        st_->own_pos.bind(1, id);
        if (st_->own_pos.step()) after.place = st_->own_pos.column_int(0);
        st_->own_pos.reset();
        note_written(id);
        tx.commit();
        return after;
    } catch (const SqliteError& e) {
        rethrow(e, "changing the record");
    }
}

void SqliteStore::remove(Id id, const Seen& seen) {
    check_open();
    release();  // a write takes the file lock for itself
    try {
        Transaction tx(db_);
        Statement& st = st_->remove;
        st.bind(1, id).bind(2, seen.version);
        st.run();
        if (db_.changes() != 1) refuse(id, seen);
        SortState state = load_sort_state();
        if (state.misplaced == id) {
            state.misplaced = end;
            save_sort_state(state);
        }
        tx.commit();
    } catch (const SqliteError& e) {
        rethrow(e, "deleting the record");
    }
}

// ---------------------------------------------------------------------------------------
// Sorting

std::string SqliteStore::encode_keys(const std::vector<int>& keys) const {
    std::string s;
    for (int k : keys) {
        if (!s.empty()) s += ',';
        switch (sort_rule(fields_[static_cast<std::size_t>(k)])) {
            case SortRule::text:
                s += 't';
                break;
            case SortRule::date:
                s += 'd';
                break;
            case SortRule::number:
                s += 'n';
                break;
        }
        s += std::to_string(k + 1);
    }
    return s;
}

// The expression a field sorts by. Only column names of our own making appear in it.
std::string SqliteStore::key_expr(int field, const char* table) const {
    auto f = static_cast<std::size_t>(field);
    std::string c = std::string(table) + column(f);
    switch (sort_rule(fields_[f])) {
        case SortRule::text:
            return c + " COLLATE NOCASE";
        case SortRule::date:
            // month-day-year: year, then month, then day, each as the number it spells
            return "(CAST(substr(" + c + ", 7, 4) AS INTEGER) * 10000 + CAST(substr(" + c +
                   ", 1, 2) AS INTEGER) * 100 + CAST(substr(" + c + ", 4, 2) AS INTEGER))";
        case SortRule::number:
            return c;
    }
    return c;
}

std::string SqliteStore::order_terms(const std::vector<int>& keys, const char* table) const {
    std::string s;
    for (int k : keys) s += key_expr(k, table) + ", ";
    s += std::string(table) + "pos, " + table + "id";
    return s;
}

void SqliteStore::renumber() {
    db_.exec(("UPDATE records SET pos = o.rn * " + std::to_string(gap) +
              " FROM (SELECT id, row_number() OVER (ORDER BY pos, id) AS rn FROM records) AS o "
              "WHERE records.id = o.id")
                 .c_str());
}

void SqliteStore::full_sort(const std::vector<int>& keys) {
    db_.exec(("UPDATE records SET pos = o.rn * " + std::to_string(gap) +
              " FROM (SELECT id, row_number() OVER (ORDER BY " + order_terms(keys, "") +
              ") AS rn FROM records) AS o WHERE records.id = o.id")
                 .c_str());
}

// Puts the one record out of place where a full sort would: every other record is in
// order of (keys, pos, id), so it goes right before the first of them that does not sort
// before it. That record is found by bisecting the order column's values through its
// index, a few dozen lookups however large the file.
void SqliteStore::move_into_place(const std::vector<int>& keys, Id id) {
    Statements& s = *st_;
    const std::string wanted = encode_keys(keys);
    if (s.probe_keys != wanted) {
        std::string right;
        std::string x_cols;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            auto f = static_cast<std::size_t>(keys[i]);
            // The record's own key values, without a collation: the left side's applies.
            std::string e =
                sort_rule(fields_[f]) == SortRule::text ? column(f) : key_expr(keys[i], "");
            x_cols += e + " AS k" + std::to_string(i) + ", ";
            right += "x.k" + std::to_string(i) + ", ";
        }
        // The first other record at or after a position, and whether it sorts before ours.
        s.probe_keys.clear();
        s.probe =
            Statement(db_, "SELECT r.pos, (" + order_terms(keys, "r.") + ") < (" + right +
                               "x.pos, x.id) FROM records r, (SELECT " + x_cols +
                               "pos, id FROM records WHERE id = ?1) AS x "
                               "WHERE r.id <> ?1 AND r.pos >= ?2 ORDER BY r.pos, r.id LIMIT 1");
        s.probe_keys = wanted;
    }
    Statement& probe = s.probe;
    Statement& first_other = s.first_other;
    Statement& last_other = s.last_other;
    Statement& before_pos = s.before_pos;
    Statement& own = s.own_pos;
    Statement& set = s.set_pos;
    auto one = [](Statement& st, std::int64_t& out) {
        bool found = st.step();
        if (found) out = st.column_int(0);
        st.reset();
        return found;
    };
    constexpr std::int64_t far = std::numeric_limits<std::int64_t>::max() / 4;

    for (int attempt = 0; attempt < 2; ++attempt) {
        std::int64_t mine = 0;
        std::int64_t low = 0;
        std::int64_t high = 0;
        own.bind(1, id);
        if (!one(own, mine)) return;
        first_other.bind(1, id);
        if (!one(first_other, low)) return;  // the only record is always in place
        last_other.bind(1, id);
        one(last_other, high);
        if (low < -far || high > far) {  // positions this far out leave no room to bisect
            renumber();
            continue;
        }
        ++high;
        // Smallest position whose first record (if any) does not sort before ours.
        while (low < high) {
            std::int64_t mid = low + (high - low) / 2;
            probe.bind(1, id).bind(2, mid);
            bool found = probe.step();
            std::int64_t at = found ? probe.column_int(0) : 0;
            bool before = found && probe.column_int(1) != 0;
            probe.reset();
            if (before)
                low = at + 1;
            else
                high = mid;
        }
        probe.bind(1, id).bind(2, low);
        bool has_after = probe.step();
        std::int64_t hi = has_after ? probe.column_int(0) : 0;
        probe.reset();
        std::int64_t lo = 0;
        bool has_before;
        if (has_after) {
            before_pos.bind(1, hi).bind(2, id);
            has_before = one(before_pos, lo);
        } else {
            last_other.bind(1, id);
            has_before = one(last_other, lo);
        }

        if ((!has_before || lo < mine) && (!has_after || mine < hi)) return;  // in place
        std::int64_t target;
        if (has_before && has_after) {
            if (hi - lo < 2) {
                renumber();
                continue;
            }
            target = lo + (hi - lo) / 2;
        } else if (has_before) {
            target = lo + gap;
        } else {
            target = hi - gap;
        }
        set.bind(1, id).bind(2, target).run();
        return;
    }
    // Renumbering leaves gaps of `gap`, so the second attempt always finds room.
    throw StoreError(say(path_, "could not be put in order."));
}

std::vector<int> SqliteStore::field_indices(const std::vector<std::string>& names) const {
    std::vector<int> keys;
    for (const std::string& name : names) {
        int found = -1;
        for (std::size_t i = 0; i < fields_.size(); ++i) {
            if (fields_[i].name == name) {
                found = static_cast<int>(i);
                break;
            }
        }
        if (found < 0)
            throw StoreError(say(path_, "has no field named \"" + name + "\" to sort by."));
        keys.push_back(found);
    }
    return keys;
}

// Inside a write transaction: the file in order of keys, by the cheapest way its sort
// state allows. Returns false when it was in that order already.
bool SqliteStore::put_in_order(const std::vector<int>& keys) {
    const std::string wanted = encode_keys(keys);
    SortState state = load_sort_state();
    if (state.keys == wanted && state.misplaced == end) {
        last_sort_path_ = SortPath::kept;
        return false;
    }
    if (state.keys == wanted) {
        move_into_place(keys, state.misplaced);
        last_sort_path_ = SortPath::moved_one;
    } else {
        full_sort(keys);
        last_sort_path_ = SortPath::full;
    }
    save_sort_state(SortState{wanted, end});
    return true;
}

void SqliteStore::sort(const std::vector<std::string>& names) {
    check_open();
    release();  // a write takes the file lock for itself
    const std::vector<int> keys = field_indices(names);
    if (keys.empty()) {
        last_sort_path_ = SortPath::none;
        return;
    }
    try {
        Transaction tx(db_);
        if (!put_in_order(keys)) return;  // the transaction ends unchanged
        tx.commit();
    } catch (const SqliteError& e) {
        rethrow(e, "sorting it");
    }
}

void SqliteStore::compact() {
    check_open();
    release();  // a write takes the file lock for itself
    // VACUUM builds the compacted copy in an attached temporary database; attaching is
    // allowed for just that long.
    db_.limit(sqlite::limit_id::attached, 1);
    try {
        // The marks of records no longer in the file count for nothing: they go first.
        db_.exec(
            "DELETE FROM marks WHERE NOT EXISTS (SELECT 1 FROM records WHERE id = marks.record)");
        db_.exec("VACUUM");
        db_.limit(sqlite::limit_id::attached, 0);
    } catch (const SqliteError& e) {
        db_.limit(sqlite::limit_id::attached, 0);
        rethrow(e, "compacting it");
    }
}

// ---------------------------------------------------------------------------------------
// Copying

void copy_database(const std::string& from, const std::string& to) {
    try {
        // Read-write when it may be, so that a journal left by a crashed writer is rolled
        // back before the copy is taken; else read-only.
        Database source;
        try {
            source = Database(from, sqlite::open_flag::readwrite | sqlite::open_flag::nofollow);
        } catch (const SqliteError& e) {
            const int p = e.primary();
            if (p != code::readonly && p != code::perm && p != code::cantopen) throw;
            source = Database(from, sqlite::open_flag::readonly | sqlite::open_flag::nofollow);
        }
        harden(source);
        Database copy(to, sqlite::open_flag::readwrite | sqlite::open_flag::create |
                              sqlite::open_flag::nofollow);
        harden(copy);
        // The read transaction holds the file still for the whole copy: a writer in another
        // program waits (up to its busy wait) instead of changing pages under the copy.
        source.exec("BEGIN");
        source.query_int("SELECT count(*) FROM sqlite_schema");
        source.backup_into(copy);
        source.exec("COMMIT");
        source.close();
        if (copy.query_text("PRAGMA integrity_check(1)") != "ok") {
            throw StoreError(say(from, "is damaged; no copy was made."), FileProblem::damaged);
        }
        copy.close();
    } catch (const SqliteError& e) {
        if (e.primary() == code::notadb)
            throw StoreError(say(from, "is not a database."), FileProblem::not_cardfile);
        if (e.primary() == code::corrupt) {
            throw StoreError(say(from, "is damaged; no copy was made."), FileProblem::damaged);
        }
        throw reason_for(e, from, "copying it");
    }
}

int busy_wait_ms() {
    return busy_wait().load();
}

void set_busy_wait_ms(int milliseconds) {
    busy_wait().store(milliseconds < 0 ? 0 : milliseconds);
}

}  // namespace varnel
