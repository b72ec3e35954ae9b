#include "sqlite_store.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

#include "checked_files.h"
#include "sqlite_clean.h"
#include "sqlite_connection.h"
#include "sqlite_schema.h"
#include "sqlite_statements.h"

namespace varnel {

namespace fs = std::filesystem;
using sqlite::Database;
using sqlite::SqliteError;
using sqlite::Statement;
using sqlite::Transaction;
namespace code = sqlite::code;

namespace {

// Positions above this are renumbered before a record is added after them, so that no
// position ever overflows.
constexpr std::int64_t top_allowed = std::numeric_limits<std::int64_t>::max() / 2;

std::int64_t next_version(std::int64_t v) {
    return v == std::numeric_limits<std::int64_t>::max() ? 1 : v + 1;
}

}  // namespace

std::string records_of(const CardDef& def) {
    return def.records.empty() ? "records of " + def.name : def.records;
}

// ---------------------------------------------------------------------------------------

SqliteStore::SqliteStore(std::string path, CardName card, std::vector<StoredField> fields,
                         std::vector<IndexFields> indexes)
    : path_(std::move(path)),
      card_(std::move(card.name)),
      records_(std::move(card.records)),
      mark_of_card_(std::move(card.mark)),
      fields_(std::move(fields)),
      indexes_(std::move(indexes)) {}

SqliteStore::~SqliteStore() {
    close();
}

void SqliteStore::close() {
    if (db_.is_open() && st_) {
        remember_from_ns_ = 0;
        release();
        save_checked_files();
    }
    end_reading();
    order_.reset();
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
        if (st_)
            st_->begin.run();
        else
            db_.exec("BEGIN");
    } catch (const SqliteError& e) {
        rethrow(e, "reading it");
    }
    reading_ = true;
}

void SqliteStore::release() {
    remember_state();
    end_reading();
}

void SqliteStore::end_reading() {
    prefetched_id_ = end;
    clean_ = Clean::unknown;
    if (walk_at_ != end) {
        walk_at_ = end;
        if (st_) st_->walk.reset();
    }
    if (order_) forget_order_walks();
    if (!reading_) return;
    reading_ = false;
    try {
        if (st_)
            st_->commit.run();
        else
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
                                               const std::vector<StoredField>& fields,
                                               const std::vector<IndexFields>& indexes) {
    std::unique_ptr<SqliteStore> store(new SqliteStore(path, card, fields, indexes));
    store->open_existing(OpenMark{});
    return store;
}

void SqliteStore::open_existing(OpenMark mark) {
    if (path_.empty()) throw StoreError("No file name was given.");
    // A link is opened as the file it leads to, marked open beside that file, so that
    // programs that reach it by its own name or through links all see one mark.
    file_ = file_behind(path_);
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
    mark_ = mark.held() ? std::move(mark) : OpenMark::hold(file_, busy_wait_ms());
    try {
        // One thread uses a connection: SQLite's own locking of it is not needed.
        db_ = Database(file_, sqlite::open_flag::readwrite | sqlite::open_flag::nofollow |
                                  sqlite::open_flag::nomutex);
        harden(db_);

        // Nothing but the integrity check and the header fields is read before the
        // schema has been matched exactly.
        check_whole_file();
        if (db_.query_int("PRAGMA application_id") != application_id) throw not_ours;
        const int version = format_of_header(db_.query_int("PRAGMA user_version"));
        if (version > cardfile_format_version) {
            throw StoreError(say(path_, "was written by a newer version of Varnel."),
                             FileProblem::newer_format);
        }
        if (version < 1) throw not_ours;
        format_ = cardfile_format_version;
        if (version < cardfile_format_version) {
            try {
                upgrade(version);
            } catch (const StoreError& e) {
                // A file of format 4 that cannot be written is read as it is: it only lacks
                // the indexes, which nothing but speed needs.
                if (e.problem() != FileProblem::outdated_read_only || version < 4) throw;
                format_ = version;
            }
        }
        check_file(format_);
        if (open_check_ == OpenCheck::full) mark_clean_if_so();
        // No replace of this name can be going on while it is marked open here.
        remove_leftovers(file_);
        remove_stale_leftovers(file_);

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

// The check of the whole file that an open makes, in one read transaction with the look
// at the file's state: skipped when the memory of checked files knows the file sound in
// exactly this state. SQLite's data version, taken in the same transaction, tells later
// whether another program has written the file since.
void SqliteStore::check_whole_file() {
    db_.exec("BEGIN");
    try {
        db_.query_int("PRAGMA application_id");  // takes the file's lock, reads its header
        const std::optional<FileState> state = file_state(file_, db_.change_counter());
        if (state && checked_before(*state)) {
            open_check_ = OpenCheck::remembered;
            state_told_ = true;
        } else {
            if (db_.query_text("PRAGMA quick_check(1)") != "ok")
                throw StoreError(say(path_, "is damaged and cannot be opened."),
                                 FileProblem::damaged);
            open_check_ = OpenCheck::full;
            state_told_ = state && remember_checked(*state);
        }
        checked_version_ = db_.query_int("PRAGMA data_version");
        db_.exec("COMMIT");
    } catch (...) {
        try {
            db_.exec("ROLLBACK");
        } catch (const SqliteError&) {
        }
        throw;
    }
}

// When only this program has written the file since it was known sound, the memory of
// checked files learns how it now stands, so that the next open need not check it again.
void SqliteStore::remember_state() {
    if (checked_version_ < 0 || state_told_ || !db_.is_open()) return;
    // A state too recent to be trusted is remembered once it can be (or at the close), not
    // on every release meanwhile.
    if (checked_files_clock_ns() < remember_from_ns_) return;
    const bool was_reading = reading_;
    try {
        begin_reading();
        // The file's lock, should nothing hold it yet.
        if (st_) {
            st_->application_id.step();
            st_->application_id.reset();
        } else {
            db_.query_int("PRAGMA application_id");
        }
        const std::int64_t version = st_ ? data_version() : db_.query_int("PRAGMA data_version");
        if (version != checked_version_) {
            checked_version_ = -1;  // another program wrote it: the next open checks it
        } else if (const auto state = file_state(file_, db_.change_counter())) {
            state_told_ = remember_checked(*state);
            if (!state_told_) remember_from_ns_ = trusted_from_ns(*state);
        }
    } catch (const StoreError&) {
        // Nothing is remembered; the next open checks the whole file.
    }
    if (!was_reading) end_reading();
}

// After a check of the whole file: a file whose records are all clean but whose mark does
// not say so (another program wrote it) is marked again. A file that cannot be written
// now (read-only, busy) is left as it is: its queries read every record.
void SqliteStore::mark_clean_if_so() {
    if (format_ < 5 || in_file_.empty() || db_.readonly()) return;
    try {
        Transaction tx(db_);
        const CleanWrite before = clean_before_write();
        if (!before.held && indexed_fields_clean(db_, fields_, in_file_))
            set_clean_mark(db_, before.counter);
        tx.commit();
    } catch (const SqliteError&) {
    }
}

bool SqliteStore::clean() {
    check_open();
    if (in_file_.empty()) return false;
    if (clean_ == Clean::unknown) {
        begin_reading();
        try {
            const std::optional<std::uint32_t> change = file_change();
            if (change && clean_seen_.clean != Clean::unknown && clean_seen_.change == *change) {
                clean_ = clean_seen_.clean;
            } else {
                clean_ = clean_mark_held() ? Clean::yes : Clean::no;
                if (change) clean_seen_ = CleanSeen{*change, clean_};
            }
        } catch (const SqliteError& e) {
            rethrow(e, "reading it");
        }
    }
    return clean_ == Clean::yes;
}

// Once the read transaction holds the file's lock (the data version's statement takes it),
// SQLite has compared the file's header with what it last saw; never inside a write.
std::optional<std::uint32_t> SqliteStore::file_change() {
    if (!st_ || !reading_) return std::nullopt;
    if (!db_.reading_only()) data_version();
    if (!db_.reading_only()) return std::nullopt;
    return db_.data_version_of_file();
}

// Through the prepared statement once the store has its statements (each read
// transaction asks again).
bool SqliteStore::clean_mark_held() {
    return st_ ? clean_mark_holds(db_, st_->meta_get) : clean_mark_holds(db_);
}

SqliteStore::CleanWrite SqliteStore::clean_before_write() {
    if (format_ < 5) return {};
    return CleanWrite{clean_mark_held(), db_.change_counter()};
}

void SqliteStore::keep_clean(const CleanWrite& before, bool values_clean) {
    if (before.held && values_clean) set_clean_mark(db_, before.counter);
    state_told_ = false;
}

bool SqliteStore::values_clean(const std::vector<Value>& values) const {
    for (const IndexFields& index : in_file_)
        for (const int f : index) {
            const auto i = static_cast<std::size_t>(f);
            if (i >= values.size() || !clean_value(fields_[i], values[i])) return false;
        }
    return true;
}

std::unique_ptr<SqliteStore> SqliteStore::create(const std::string& path, const CardName& card,
                                                 const std::vector<StoredField>& fields,
                                                 const std::vector<IndexFields>& indexes) {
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
    remove_stale_leftovers(path);
    // The new file never has wider permissions than the one it replaces.
    TemporaryFile temp(path, inherited_mode(path));
    if (!temp.ok()) throw StoreError(cannot + ": " + std::strerror(temp.error()) + ".");
    try {
        Database db(temp.name(), sqlite::open_flag::readwrite | sqlite::open_flag::nofollow);
        harden(db);
        write_schema(db, card, fields, indexes);
        db.close();
    } catch (const SqliteError& e) {
        temp.discard();
        throw reason_for(e, path, "creating it");
    }

    // A journal left by the file being replaced would otherwise be played back into the
    // new file; it goes before the new file takes the name.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::error_code ignored;
        fs::remove(path + suffix, ignored);
    }
    if (!temp.rename_over(path)) throw StoreError(cannot + ": " + std::strerror(errno) + ".");
    fsync_path(folder, true);
    mark.keep_open();
    std::unique_ptr<SqliteStore> store(new SqliteStore(path, card, fields, indexes));
    store->open_existing(std::move(mark));
    return store;
}

void SqliteStore::prepare() {
    register_place_function();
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
    s.data_version = Statement(db_, "PRAGMA data_version");
    // A read transaction is begun and ended once per question the program asks.
    s.begin = Statement(db_, "BEGIN");
    s.commit = Statement(db_, "COMMIT");
    s.application_id = Statement(db_, "PRAGMA application_id");
    s.not_by_gap = Statement(
        db_, "SELECT EXISTS (SELECT 1 FROM records WHERE pos % " + std::to_string(gap) + " <> 0)");
    s.min_pos = Statement(db_, "SELECT min(pos) FROM records");
    s.at_pos = Statement(db_, "SELECT id FROM records WHERE pos = ?1");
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
            values.push_back(Value::of_text(stored_text(st.column_text(c))));
        } else {
            double v = st.column_double(c);
            values.push_back(Value::of_number(std::isnan(v) ? 0.0 : v));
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
    if (order_) return ordered_first();
    return land(st_->first);
}

CardfileStore::Id SqliteStore::last() {
    check_open();
    begin_reading();
    if (order_) return ordered_last();
    return land(st_->last);
}

// Next after next (a scan) steps one statement on through the file instead of seeking
// afresh each time; the walk holds only within one read snapshot.
CardfileStore::Id SqliteStore::next(Id id) {
    check_open();
    begin_reading();
    if (id == end) return end;
    if (order_) return ordered_next(id);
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
    if (order_) return ordered_previous(id);
    st_->previous.bind(1, id);
    return land(st_->previous);
}

bool SqliteStore::exists(Id id) {
    check_open();
    begin_reading();
    if (id == end) return false;
    if (order_) return ordered_exists(id);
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
        Shape& known = shape();
        if (known.count < 0) {
            Statement& st = st_->count;
            known.count = st.step() ? static_cast<long>(st.column_int(0)) : 0;
            st.reset();
        }
        return known.count;
    } catch (const SqliteError& e) {
        rethrow(e, "reading it");
    }
}

std::int64_t SqliteStore::data_version() {
    Statement& st = st_->data_version;
    const std::int64_t v = st.step() ? st.column_int(0) : -1;
    st.reset();
    return v;
}

SqliteStore::Shape& SqliteStore::shape() {
    const std::int64_t v = data_version();
    if (v != shape_.version) shape_ = Shape{v, -1, -1};
    return shape_;
}

// Dense places are known from the record count, the lowest place and one pass over the
// order index for a place off the gaps; the pass is made once per state of the file.
bool SqliteStore::dense() {
    // Only the program's own writes, which never give two records one place, since the
    // file was last checked.
    if (!clean()) return false;
    Shape& known = shape();
    if (known.dense < 0) {
        const long n = count();
        const auto one = [](Statement& st) {
            const std::int64_t v = st.step() && !st.column_null(0) ? st.column_int(0) : 0;
            st.reset();
            return v;
        };
        Statement& last = st_->max_pos;
        const std::int64_t top = one(last);
        known.dense =
            n > 0 && top == n * gap && one(st_->min_pos) == gap && one(st_->not_by_gap) == 0;
    }
    return known.dense == 1;
}

void SqliteStore::note_shape(long added, int dense_after) {
    const std::int64_t v = data_version();
    if (v != shape_.version) {
        shape_ = Shape{v, -1, -1};  // another program wrote meanwhile: nothing is known
        return;
    }
    if (shape_.count >= 0) shape_.count += added;
    if (dense_after == unknown_dense) shape_.dense = -1;
    if (dense_after >= 0) shape_.dense = dense_after;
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
                st.bind(p, std::isnan(v.number) ? 0.0 : v.number);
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
    end_reading();  // a write takes the file lock for itself
    try {
        Transaction tx(db_);
        const CleanWrite before = clean_before_write();
        const std::int64_t pos = top_position(1) + gap;
        Statement& st = st_->insert;
        st.bind(1, pos);
        bind_fields(st, values, 2);
        st.run();
        Id id = db_.last_insert_id();
        note_written(id);
        keep_clean(before, values_clean(values));
        note_shape(1, keep_dense);  // appended one gap after the last
        tx.commit();
        if (seen) *seen = Seen{1, pos};
        return id;
    } catch (const SqliteError& e) {
        refuse_when_numbers_used_up(e);
        rethrow(e, "adding the record");
    }
}

CardfileStore::Id SqliteStore::add_batch(const std::vector<std::vector<Value>>& records) {
    check_open();
    end_reading();  // a write takes the file lock for itself
    try {
        Transaction tx(db_);
        const CleanWrite before = clean_before_write();
        bool clean = true;
        std::int64_t pos = top_position(static_cast<std::int64_t>(records.size()));
        Id id = end;
        Statement& st = st_->insert;
        for (const auto& values : records) {
            pos += gap;
            st.bind(1, pos);
            bind_fields(st, values, 2);
            st.run();
            id = db_.last_insert_id();
            clean = clean && values_clean(values);
        }
        keep_clean(before, clean);
        note_shape(static_cast<long>(records.size()), keep_dense);
        if (records.size() == 1) {
            note_written(id);
        } else if (!records.empty()) {
            save_sort_state(SortState{});
        }
        tx.commit();
        return id;
    } catch (const SqliteError& e) {
        refuse_when_numbers_used_up(e);
        rethrow(e, "adding the records");
    }
}

// An add that failed because the file is full: when that is because its record numbers
// are used up (a record numbered as high as a number goes, which AUTOINCREMENT never goes
// past), no record can ever be added again, and the person is told so.
void SqliteStore::refuse_when_numbers_used_up(const SqliteError& e) {
    if (e.primary() != code::full) return;
    try {
        const std::int64_t top = db_.query_int(
            "SELECT max(coalesce((SELECT seq FROM sqlite_sequence WHERE name = 'records'), 0), "
            "coalesce((SELECT max(id) FROM records), 0))");
        if (top < std::numeric_limits<std::int64_t>::max()) return;
    } catch (const SqliteError&) {
        return;
    }
    throw StoreError(say(path_, "can take no more records: its record numbers are used up."),
                     FileProblem::no_more_records);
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
    end_reading();  // a write takes the file lock for itself
    try {
        Transaction tx(db_);
        const CleanWrite before = clean_before_write();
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
        keep_clean(before, values_clean(values));
        tx.commit();
        return after;
    } catch (const SqliteError& e) {
        rethrow(e, "changing the record");
    }
}

void SqliteStore::remove(Id id, const Seen& seen) {
    check_open();
    end_reading();  // a write takes the file lock for itself
    try {
        Transaction tx(db_);
        const CleanWrite before = clean_before_write();
        Statement& st = st_->remove;
        st.bind(1, id).bind(2, seen.version);
        st.run();
        if (db_.changes() != 1) refuse(id, seen);
        remove_record_terms(db_, id);
        SortState state = load_sort_state();
        if (state.misplaced == id) {
            state.misplaced = end;
            save_sort_state(state);
        }
        keep_clean(before, true);
        note_shape(-1, unknown_dense);
        tx.commit();
    } catch (const SqliteError& e) {
        rethrow(e, "deleting the record");
    }
}

void SqliteStore::compact() {
    check_open();
    end_reading();  // a write takes the file lock for itself
    // VACUUM builds the compacted copy in an attached temporary database; attaching is
    // allowed for just that long.
    // The clean mark is kept when no other program writes between the look at it and the
    // new mark after the VACUUM, which SQLite's data version tells.
    CleanWrite before;
    std::int64_t version = 0;
    db_.limit(sqlite::limit_id::attached, 1);
    try {
        {
            Transaction look(db_);
            before = clean_before_write();
            version = db_.query_int("PRAGMA data_version");
            look.commit();
        }
        // The marks of records no longer in the file count for nothing: they go first.
        db_.exec(
            "DELETE FROM marks WHERE NOT EXISTS (SELECT 1 FROM records WHERE id = marks.record)");
        db_.exec("VACUUM");
        db_.limit(sqlite::limit_id::attached, 0);
        Transaction tx(db_);
        const CleanWrite after = clean_before_write();
        if (before.held && db_.query_int("PRAGMA data_version") == version)
            set_clean_mark(db_, after.counter);
        state_told_ = false;
        tx.commit();
    } catch (const SqliteError& e) {
        db_.limit(sqlite::limit_id::attached, 0);
        rethrow(e, "compacting it");
    }
}

}  // namespace varnel
