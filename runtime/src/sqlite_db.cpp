#include "sqlite_db.h"

#include <sqlite3.h>

#include <utility>

namespace varnel::sqlite {

static_assert(code::busy == SQLITE_BUSY && code::corrupt == SQLITE_CORRUPT &&
              code::notadb == SQLITE_NOTADB && code::cantopen == SQLITE_CANTOPEN &&
              code::readonly == SQLITE_READONLY && code::full == SQLITE_FULL &&
              code::ioerr == SQLITE_IOERR && code::toobig == SQLITE_TOOBIG &&
              code::perm == SQLITE_PERM && code::locked == SQLITE_LOCKED &&
              code::nomem == SQLITE_NOMEM && code::constraint == SQLITE_CONSTRAINT);
static_assert(open_flag::readonly == SQLITE_OPEN_READONLY &&
              open_flag::readwrite == SQLITE_OPEN_READWRITE &&
              open_flag::create == SQLITE_OPEN_CREATE &&
              open_flag::nomutex == SQLITE_OPEN_NOMUTEX &&
              open_flag::nofollow == SQLITE_OPEN_NOFOLLOW &&
              open_flag::exrescode == SQLITE_OPEN_EXRESCODE);
static_assert(static_cast<int>(Statement::Type::integer) == SQLITE_INTEGER &&
              static_cast<int>(Statement::Type::real) == SQLITE_FLOAT &&
              static_cast<int>(Statement::Type::text) == SQLITE_TEXT &&
              static_cast<int>(Statement::Type::blob) == SQLITE_BLOB &&
              static_cast<int>(Statement::Type::null) == SQLITE_NULL);

namespace dbconfig {
const int defensive = SQLITE_DBCONFIG_DEFENSIVE;
const int trusted_schema = SQLITE_DBCONFIG_TRUSTED_SCHEMA;
const int enable_trigger = SQLITE_DBCONFIG_ENABLE_TRIGGER;
const int enable_view = SQLITE_DBCONFIG_ENABLE_VIEW;
const int dqs_ddl = SQLITE_DBCONFIG_DQS_DDL;
const int dqs_dml = SQLITE_DBCONFIG_DQS_DML;
}  // namespace dbconfig

namespace limit_id {
const int length = SQLITE_LIMIT_LENGTH;
const int sql_length = SQLITE_LIMIT_SQL_LENGTH;
const int column = SQLITE_LIMIT_COLUMN;
const int expr_depth = SQLITE_LIMIT_EXPR_DEPTH;
const int compound_select = SQLITE_LIMIT_COMPOUND_SELECT;
const int function_arg = SQLITE_LIMIT_FUNCTION_ARG;
const int attached = SQLITE_LIMIT_ATTACHED;
const int like_pattern_length = SQLITE_LIMIT_LIKE_PATTERN_LENGTH;
const int variable_number = SQLITE_LIMIT_VARIABLE_NUMBER;
const int trigger_depth = SQLITE_LIMIT_TRIGGER_DEPTH;
const int worker_threads = SQLITE_LIMIT_WORKER_THREADS;
}  // namespace limit_id

// ---------------------------------------------------------------------------------------
// Database

Database::Database(const std::string& path, int flags) : path_(path) {
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_EXRESCODE, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw SqliteError(rc, path + " could not be opened: " + message + ".");
    }
}

Database::Database(Database&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), path_(std::move(other.path_)) {}

Database& Database::operator=(Database&& other) noexcept {
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
        path_ = std::move(other.path_);
    }
    return *this;
}

Database::~Database() {
    close();
}

void Database::close() {
    if (db_) {
        // close_v2 finalizes lazily should a statement still be alive; statements are
        // owned by the store and normally finalized first.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

void Database::fail(int result, std::string_view doing) const {
    std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(result);
    std::string sentence = path_;
    sentence += ": ";
    sentence += doing;
    sentence += " failed: ";
    sentence += message;
    sentence += ".";
    throw SqliteError(result, sentence);
}

void Database::exec(const char* sql) {
    char* error = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        rc = sqlite3_extended_errcode(db_);
        throw SqliteError(rc, path_ + ": " + message + ".");
    }
}

std::string Database::query_text(const char* sql) {
    Statement st(*this, sql);
    if (!st.step()) return {};
    return st.column_text(0);
}

std::uint32_t Database::change_counter() const {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file ||
        !file->pMethods)
        fail(SQLITE_ERROR, "reading its header");
    unsigned char b[4] = {0, 0, 0, 0};
    // A file shorter than its header (one not written yet) reads as zeros.
    const int rc = file->pMethods->xRead(file, b, 4, 24);
    if (rc != SQLITE_OK && rc != SQLITE_IOERR_SHORT_READ) fail(rc, "reading its header");
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           b[3];
}

bool Database::reading_only() const {
    return sqlite3_txn_state(db_, "main") == SQLITE_TXN_READ;
}

std::optional<std::uint32_t> Database::data_version_of_file() const {
    unsigned int version = 0;
    if (sqlite3_file_control(db_, "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK)
        return std::nullopt;
    return version;
}

std::int64_t Database::query_int(const char* sql) {
    Statement st(*this, sql);
    if (!st.step()) return 0;
    return st.column_int(0);
}

void Database::busy_timeout(int milliseconds) {
    sqlite3_busy_timeout(db_, milliseconds);
}

void Database::config(int option, bool on) {
    int now = -1;
    int rc = sqlite3_db_config(db_, option, on ? 1 : 0, &now);
    if (rc != SQLITE_OK || now != (on ? 1 : 0))
        fail(rc == SQLITE_OK ? SQLITE_ERROR : rc, "setting up the connection");
}

int Database::limit(int id, int value) {
    return sqlite3_limit(db_, id, value);
}

bool Database::readonly() const {
    return sqlite3_db_readonly(db_, "main") == 1;
}

std::int64_t Database::last_insert_id() const {
    return sqlite3_last_insert_rowid(db_);
}

int Database::changes() const {
    return sqlite3_changes(db_);
}

void Database::backup_into(Database& dest) {
    sqlite3_backup* b = sqlite3_backup_init(dest.db_, "main", db_, "main");
    if (!b) dest.fail(sqlite3_extended_errcode(dest.db_), "starting a copy");
    const int stepped = sqlite3_backup_step(b, -1);
    const int finished = sqlite3_backup_finish(b);
    if (stepped != SQLITE_DONE) fail(stepped, "copying");
    if (finished != SQLITE_OK) dest.fail(finished, "copying");
}

// ---------------------------------------------------------------------------------------
// Statement

Statement::Statement(Database& db, std::string_view sql) : db_(&db) {
    int rc = sqlite3_prepare_v3(db.handle(), sql.data(), static_cast<int>(sql.size()),
                                SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        db.fail(sqlite3_extended_errcode(db.handle()), "preparing a query");
    }
    if (!stmt_) db.fail(SQLITE_ERROR, "preparing an empty query");
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement& Statement::bind(int index, std::int64_t value) {
    int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK) db_->fail(rc, "binding a value");
    return *this;
}

Statement& Statement::bind(int index, double value) {
    int rc = sqlite3_bind_double(stmt_, index, value);
    if (rc != SQLITE_OK) db_->fail(rc, "binding a value");
    return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
    int rc =
        sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) db_->fail(rc, "binding a value");
    return *this;
}

Statement& Statement::bind_null(int index) {
    int rc = sqlite3_bind_null(stmt_, index);
    if (rc != SQLITE_OK) db_->fail(rc, "binding a value");
    return *this;
}

bool Statement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    rc = sqlite3_extended_errcode(db_->handle());
    sqlite3_reset(stmt_);
    db_->fail(rc, "reading or writing");
}

void Statement::run() {
    while (step()) {
    }
    reset();
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

Statement::Type Statement::column_type(int column) const {
    return static_cast<Type>(sqlite3_column_type(stmt_, column));
}

std::int64_t Statement::column_int(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double Statement::column_double(int column) const {
    return sqlite3_column_double(stmt_, column);
}

std::string Statement::column_text(int column) const {
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    if (!text) return {};
    int bytes = sqlite3_column_bytes(stmt_, column);
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes));
}

int Statement::column_count() const {
    return sqlite3_column_count(stmt_);
}

// ---------------------------------------------------------------------------------------
// Transaction

Transaction::Transaction(Database& db) : db_(db) {
    db_.exec("BEGIN IMMEDIATE");
    open_ = true;
}

Transaction::~Transaction() {
    if (open_ && sqlite3_get_autocommit(db_.handle()) == 0) {
        sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void Transaction::commit() {
    db_.exec("COMMIT");
    open_ = false;
}

}  // namespace varnel::sqlite
