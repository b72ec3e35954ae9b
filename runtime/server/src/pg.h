#pragma once

// A small RAII layer over libpq. The header keeps libpq-fe.h out of its includers:
// connections and results are opaque pointers. Every failure becomes a PgError with the
// server's SQLSTATE and whether the connection was lost.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <varnel/cardfile.h>

struct pg_conn;
struct pg_result;

namespace varnel::pg {

class PgError : public StoreError {
  public:
    PgError(const std::string& sentence, std::string sqlstate, bool lost)
        : StoreError(sentence), sqlstate_(std::move(sqlstate)), lost_(lost) {}
    const std::string& sqlstate() const { return sqlstate_; }
    // The connection is gone (the server stopped, restarted or cannot be reached).
    bool lost() const { return lost_; }

  private:
    std::string sqlstate_;
    bool lost_;
};

// SQLSTATEs the store looks at.
namespace state {
inline constexpr const char* unique_violation = "23505";
inline constexpr const char* insufficient_privilege = "42501";
inline constexpr const char* lock_not_available = "55P03";
inline constexpr const char* query_canceled = "57014";
inline constexpr const char* undefined_table = "42P01";
inline constexpr const char* undefined_function = "42883";
inline constexpr const char* invalid_schema = "3F000";
inline constexpr const char* serialization_failure = "40001";
inline constexpr const char* deadlock = "40P01";
}  // namespace state

// The result of one statement. Values are read in the format the statement asked for:
// text, or binary (numbers in network order).
class Result {
  public:
    Result() = default;
    explicit Result(pg_result* r) : r_(r) {}
    Result(Result&& other) noexcept : r_(other.r_) { other.r_ = nullptr; }
    Result& operator=(Result&& other) noexcept;
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    ~Result();

    // A statement's failure among the results of several (Connection::exec_each).
    bool failed() const;
    std::string sqlstate() const;
    std::string message() const;

    int rows() const;
    int columns() const;
    bool null(int row, int column) const;
    std::string_view text(int row, int column) const;
    std::int64_t int64(int row, int column) const;  // int2, int4 or int8; text or binary
    double float8(int row, int column) const;       // float8 or an integer; text or binary
    bool boolean(int row, int column) const;

  private:
    bool binary(int column) const;
    pg_result* r_ = nullptr;
};

// Parameters of one statement, all sent as text (numbers exactly: integers in decimal,
// reals with 17 digits).
class Params {
  public:
    Params& text(std::string_view v);
    Params& int64(std::int64_t v);
    Params& float8(double v);
    std::size_t size() const { return values_.size(); }
    void resize(std::size_t n) { values_.resize(n); }  // drops the values after the first n
    const char* const* values() const;

  private:
    std::vector<std::string> values_;
    mutable std::vector<const char*> pointers_;
};

// A notice from LISTEN/NOTIFY.
struct Notice {
    std::string channel;
    std::string payload;
    int pid = 0;  // the server process that sent it
};

// One connection. Movable, not copyable; closed in its destructor.
class Connection {
  public:
    Connection() = default;
    // Connects with a libpq connection string or URI. Throws PgError (lost) when the
    // server cannot be reached, with libpq's reason.
    explicit Connection(const std::string& conninfo);
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    bool is_open() const { return c_ != nullptr; }
    bool ok() const;  // open and not known to be broken

    // Runs statements without parameters (simple query protocol; several at once).
    Result exec(const std::string& sql);
    // The same, with the result of each statement, in order, up to and including the first
    // that failed (failed()); a lost connection throws PgError.
    std::vector<Result> exec_each(const std::string& sql);
    // One statement with parameters ($1, ...), results in binary when asked.
    Result exec(const std::string& sql, const Params& params, bool binary = false);
    // A statement prepared once under a name on this connection, then run by it.
    void prepare(const std::string& name, const std::string& sql);
    Result run(const std::string& name, const Params& params, bool binary = false);
    // The statement of that name, prepared from sql the first time it is run on this
    // connection, in the same round trip as its run, after the statement `before` (without
    // parameters; none when empty).
    Result run(const std::string& name, const std::string& sql, const Params& params,
               bool binary = false, const std::string& before = {});
    // What a user of the connection noted on it for the next (a kept connection's), by key.
    std::string& note(const std::string& key) { return notes_[key]; }
    bool prepared(const std::string& name) const { return prepared_.count(name) > 0; }
    // A statement prepared by a PREPARE of its caller's.
    void prepared_by_sql(const std::string& name) { prepared_.insert(name); }

    // A connection to conninfo that a closed file left idle in this process (kept says
    // so), or a new one. Throws PgError as the constructor does.
    static Connection take(const std::string& conninfo, bool* kept = nullptr);
    // Keeps c for the next take of conninfo, with no open marks and no notices left, its
    // prepared statements kept; a connection that is broken or inside a transaction is
    // closed instead.
    static void give_back(const std::string& conninfo, Connection&& c);

    // COPY ... FROM STDIN: runs sql, then sends what `more` puts into its chunk until it
    // returns false. Rows in COPY's text format.
    void copy_in(const std::string& sql, const std::function<bool(std::string& chunk)>& more);

    // Reads what the server sent without waiting and hands over its notices.
    std::vector<Notice> notices();
    int backend_pid() const;
    // The database keeps its texts in UTF-8 (their bytes then sort as their characters).
    bool utf8() const;
    std::string user() const;
    std::string database() const;
    // Where the server is, for a sentence: its host or socket folder, and port.
    std::string host() const;
    void close();
    // Forgets the connection without closing it (one this process shares with another).
    void abandon();

  private:
    Result check(pg_result* r, const char* doing);
    pg_conn* c_ = nullptr;
    std::set<std::string> prepared_;
    std::map<std::string, std::string> notes_;
};

// A transaction, rolled back in its destructor unless committed.
class Transaction {
  public:
    explicit Transaction(Connection& c);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void commit();

  private:
    Connection& c_;
    bool open_ = false;
};

// A name made safe to stand in SQL as an identifier ("a""b") or a literal ('it''s').
std::string quote_identifier(std::string_view name);
std::string quote_literal(std::string_view text);
// A literal that reads the same whatever standard_conforming_strings is (E'...').
std::string escaped_literal(std::string_view text);

}  // namespace varnel::pg
