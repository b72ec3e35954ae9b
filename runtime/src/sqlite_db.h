#pragma once

// A small RAII layer over the SQLite C API. The header keeps sqlite3.h out of its
// includers: connections and statements are opaque pointers. Every failure becomes a
// SqliteError carrying SQLite's result code and a sentence that names the file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <varnel/cardfile.h>

struct sqlite3;
struct sqlite3_stmt;

namespace varnel::sqlite {

// Result codes this layer and its callers look at (the values of SQLite's primary codes).
namespace code {
inline constexpr int ok = 0;
inline constexpr int error = 1;
inline constexpr int perm = 3;
inline constexpr int busy = 5;
inline constexpr int locked = 6;
inline constexpr int nomem = 7;
inline constexpr int readonly = 8;
inline constexpr int ioerr = 10;
inline constexpr int corrupt = 11;
inline constexpr int full = 13;
inline constexpr int cantopen = 14;
inline constexpr int toobig = 18;
inline constexpr int constraint = 19;
inline constexpr int notadb = 26;
}  // namespace code

class SqliteError : public StoreError {
  public:
    SqliteError(int result, const std::string& sentence) : StoreError(sentence), result_(result) {}
    int result() const { return result_; }          // extended result code
    int primary() const { return result_ & 0xff; }  // primary result code
  private:
    int result_;
};

namespace open_flag {
inline constexpr int readonly = 0x00000001;
inline constexpr int readwrite = 0x00000002;
inline constexpr int create = 0x00000004;
inline constexpr int nomutex = 0x00008000;
inline constexpr int nofollow = 0x01000000;
inline constexpr int exrescode = 0x02000000;
}  // namespace open_flag

// One connection. Movable, not copyable; closed in its destructor.
class Database {
  public:
    Database() = default;
    // Opens path with the given open_flag values. Throws SqliteError.
    Database(const std::string& path, int flags);
    Database(Database&& other) noexcept;
    Database& operator=(Database&& other) noexcept;
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    bool is_open() const { return db_ != nullptr; }
    const std::string& path() const { return path_; }
    sqlite3* handle() const { return db_; }

    // Runs one or more statements without results.
    void exec(const char* sql);
    // Runs a statement expected to give one row and returns its first column as text
    // ("" when there is no row or the value is NULL). For pragmas.
    std::string query_text(const char* sql);
    std::int64_t query_int(const char* sql);

    void busy_timeout(int milliseconds);
    // sqlite3_db_config with an on/off option (SQLITE_DBCONFIG_DEFENSIVE and friends).
    void config(int option, bool on);
    // sqlite3_limit; returns the previous value.
    int limit(int id, int value);
    bool readonly() const;
    std::int64_t last_insert_id() const;
    int changes() const;
    // The file change counter of the database's header as the file now holds it (read
    // from the file, not the page cache): SQLite raises it by one with every transaction
    // that changes the file, whoever writes. Only while this connection holds a lock on
    // the file (inside a transaction that has read), so that no writer is between.
    std::uint32_t change_counter() const;
    // Whether the connection holds a read transaction on its file (one that has read, so
    // it holds the file's lock), and none that writes.
    bool reading_only() const;
    // SQLite's data version of the file (the pager's own): raised by every commit of this
    // connection and whenever, taking the lock, it finds that another has committed.
    std::optional<std::uint32_t> data_version_of_file() const;
    // Copies the whole database into dest (SQLite's backup API, in one step, so within one
    // read transaction of this connection: a consistent snapshot). Throws SqliteError.
    void backup_into(Database& dest);
    void close();

    // A sentence for the connection's current error, used by Statement as well.
    [[noreturn]] void fail(int result, std::string_view doing) const;

  private:
    sqlite3* db_ = nullptr;
    std::string path_;
};

// A prepared statement. Bind indices count from 1 and columns from 0, as in SQLite.
class Statement {
  public:
    Statement() = default;
    Statement(Database& db, std::string_view sql);
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, std::int64_t{value}); }
    Statement& bind(int index, double value);
    Statement& bind(int index, std::string_view text);
    Statement& bind_null(int index);

    // Advances: true when a row is ready, false when the statement is done.
    bool step();
    // Steps a statement that returns no rows, then resets it.
    void run();
    void reset();  // also clears the bindings

    enum class Type { integer = 1, real = 2, text = 3, blob = 4, null = 5 };
    Type column_type(int column) const;
    std::int64_t column_int(int column) const;
    double column_double(int column) const;
    std::string column_text(int column) const;  // "" for NULL
    bool column_null(int column) const { return column_type(column) == Type::null; }
    int column_count() const;
    bool prepared() const { return stmt_ != nullptr; }

  private:
    Database* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// A write transaction (BEGIN IMMEDIATE, so that a busy file is noticed before any work).
// Rolled back in the destructor unless committed.
class Transaction {
  public:
    explicit Transaction(Database& db);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void commit();

  private:
    Database& db_;
    bool open_ = false;
};

// The dbconfig and limit ids used by the store, so its code needs no sqlite3.h either.
namespace dbconfig {
extern const int defensive;
extern const int trusted_schema;
extern const int enable_trigger;
extern const int enable_view;
extern const int dqs_ddl;
extern const int dqs_dml;
}  // namespace dbconfig

namespace limit_id {
extern const int length;
extern const int sql_length;
extern const int column;
extern const int expr_depth;
extern const int compound_select;
extern const int function_arg;
extern const int attached;
extern const int like_pattern_length;
extern const int variable_number;
extern const int trigger_depth;
extern const int worker_threads;
}  // namespace limit_id

}  // namespace varnel::sqlite
