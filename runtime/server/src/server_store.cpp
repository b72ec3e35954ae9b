#include "server_store.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <mutex>
#include <utility>

#include <varnel/card.h>
#include <varnel/text_rules.h>

#include "server_schema.h"

namespace varnel::server {
namespace {

// Positions above this are renumbered before records are added after them, so that no
// position ever overflows.
constexpr std::int64_t top_allowed = std::numeric_limits<std::int64_t>::max() / 2;
// A walk (next after next) fetches this many records at a time.
constexpr int walk_batch = 256;

// The kinds a field may have, by the names the file's fields table keeps.
const char* kind_word(Kind k) {
    return k == Kind::text || k == Kind::real || k == Kind::long_int || k == Kind::short_int ||
                   k == Kind::choice
               ? kind_name(k)
               : "";
}

const char* column_type(Kind k) {
    switch (k) {
        case Kind::text:
            return "text";
        case Kind::real:
            return "double precision";
        default:
            return "bigint";
    }
}

// The type of a column as the server numbers it (its built-in types' numbers never change).
int column_type_oid(Kind k) {
    switch (k) {
        case Kind::text:
            return 25;
        case Kind::real:
            return 701;
        default:
            return 20;
    }
}

// The id each file had when this process last opened it, by server and name, so that a new
// connection asks for the file's first record in the open's own round trip.
std::mutex known_ids_mutex;
std::map<std::string, std::string>& known_ids() {
    static auto* ids = new std::map<std::string, std::string>;
    return *ids;
}

std::string column(std::size_t field) {
    return "f" + std::to_string(field + 1);
}

std::string param(std::size_t n, Kind k) {
    return "$" + std::to_string(n) + "::" + column_type(k);
}

std::int64_t next_version(std::int64_t v) {
    return v == std::numeric_limits<std::int64_t>::max() ? 1 : v + 1;
}

// The object a field stands for, for the card's own fitting of values.
ObjectDef object_of(const StoredField& f) {
    ObjectDef o;
    o.name = f.name;
    o.kind = f.kind;
    o.size = f.size;
    o.mask = f.mask;
    return o;
}

// A value as the store keeps it: texts well-formed, without NULs, masked and cut as the
// card would hold them; numbers finite, integers truncated into their kind's range. The
// server's comparisons then see exactly what a card would.
std::string stored_text_of(const StoredField& f, const std::string& text) {
    return fitted_text(object_of(f), stored_text(text));
}

double stored_number_of(const StoredField& f, double v) {
    if (!std::isfinite(v)) return 0;
    switch (f.kind) {
        case Kind::real:
            return v;
        case Kind::short_int:
            return text::to_short(v);
        default:
            return text::to_long(v);
    }
}

// A text[] or integer[] literal of the values.
std::string array_literal(const std::vector<std::string>& values) {
    std::string s = "{";
    for (const std::string& v : values) {
        if (s.size() > 1) s += ',';
        s += '"';
        for (const char ch : v) {
            if (ch == '"' || ch == '\\') s += '\\';
            s += ch;
        }
        s += '"';
    }
    return s + "}";
}

// One value in COPY's text format.
void copy_text(std::string& out, std::string_view s) {
    for (const char ch : s) {
        switch (ch) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += ch;
        }
    }
}

}  // namespace

std::int64_t open_mark_key(std::int64_t file_id) {
    return (std::int64_t{0x56524E4C} << 32) | (file_id & 0xFFFFFFFF);
}

ServerStore::ServerStore(ServerPlace place, std::string name, StoreCard card)
    : place_(std::move(place)), name_(std::move(name)), card_(std::move(card)) {}

ServerStore::~ServerStore() {
    close();
}

void ServerStore::close() {
    forget_reads();
    first_fresh_ = false;
    // The open mark and the notices end with the file; the connection is kept for the next
    // file opened on the server (or closed, when it is broken).
    pg::Connection::give_back(place_.conninfo, std::move(conn_));
    conn_.close();
}

std::string ServerStore::table() const {
    return "varnel.r" + std::to_string(file_id_);
}

std::string ServerStore::columns(const char* prefix) const {
    std::string s;
    for (std::size_t i = 0; i < card_.fields.size(); ++i)
        s += ", " + std::string(prefix) + column(i);
    return s;
}

void ServerStore::forget_reads() {
    prefetched_.id = end;
    walk_.clear();
    walk_after_ = end;
    walk_complete_ = false;
}

void ServerStore::release() {
    forget_reads();
    first_fresh_ = false;
    opened_first_ = Row{};
    last_next_ = end;
    // The program waits (or writes): the file may change before the next read.
    if (order_) order_waits();
}

// ---------------------------------------------------------------------------------------
// Connecting

void ServerStore::hear(std::vector<pg::Notice> notices) {
    const std::string channel = "varnel_" + std::to_string(file_id_);
    for (pg::Notice& n : notices) {
        if (n.pid == conn_.backend_pid() || n.channel != channel || n.payload.size() < 3) continue;
        heard_.push_back(std::strtoll(n.payload.c_str() + 2, nullptr, 10));
    }
}

pg::Connection& ServerStore::connection() {
    if (conn_.is_open()) {
        // A server that went away while we waited has closed the connection: reading what
        // it sent finds that out without a round trip (and keeps its notices).
        hear(conn_.notices());
        if (conn_.ok()) return conn_;
        conn_.close();
        forget_reads();
    }
    attach();
    first_fresh_ = false;  // the first record is read again where it is asked for
    return conn_;
}

void ServerStore::attach() {
    // A connection kept from a file closed before, else a new one; a kept one that the
    // server dropped meanwhile (it restarted) is replaced by a new one once.
    for (int attempt = 0;; ++attempt) {
        bool kept = false;
        conn_ = attempt == 0 ? pg::Connection::take(place_.conninfo, &kept)
                             : pg::Connection(place_.conninfo);
        if (!kept) ++round_trips_;  // a new connection's own
        try {
            open_on_server();
            return;
        } catch (const pg::PgError& e) {
            conn_.close();
            if (!e.lost() || attempt > 0) throw;
        } catch (...) {
            close();
            throw;
        }
    }
}

namespace {

// The items of a one-dimensional array in the server's text form ({a,"b c",NULL}).
std::vector<std::string> array_items(std::string_view a) {
    std::vector<std::string> items;
    if (a.size() < 2 || a.front() != '{') return items;
    std::size_t i = 1;
    while (i < a.size() && a[i] != '}') {
        std::string item;
        if (a[i] == '"') {
            for (++i; i < a.size() && a[i] != '"'; ++i) {
                if (a[i] == '\\' && i + 1 < a.size()) ++i;
                item += a[i];
            }
            ++i;  // the closing quote
        } else {
            for (; i < a.size() && a[i] != ',' && a[i] != '}'; ++i) item += a[i];
        }
        items.push_back(std::move(item));
        if (i < a.size() && a[i] == ',') ++i;
    }
    return items;
}

}  // namespace

// Finds the file by its name, marks it open, checks that it is a cardfile of this card,
// listens to its notices and keeps its first record for the first move: one round trip
// when this process opened the file before (on any connection), two the first time. The
// layout is brought up to date first when it is older.
void ServerStore::open_on_server() {
    std::vector<std::string> names, kinds, sizes, masks, idx, cols = {"id", "pos", "ver"},
                                                              types = {"20", "20", "20"};
    for (std::size_t i = 0; i < card_.fields.size(); ++i) {
        const StoredField& f = card_.fields[i];
        names.push_back(f.name);
        kinds.push_back(kind_word(f.kind));
        sizes.push_back(std::to_string(f.kind == Kind::text ? f.size : 0));
        masks.push_back(f.mask);
        idx.push_back(std::to_string(i + 1));
        cols.push_back(column(i));
        types.push_back(std::to_string(column_type_oid(f.kind)));
    }
    const auto list = [](const std::vector<std::string>& v, const char* type) {
        return pg::escaped_literal(array_literal(v)) + "::" + type;
    };
    const std::string name = pg::escaped_literal(name_);
    const std::string n = std::to_string(card_.fields.size());
    // The open mark, waited for while a replace holds it; then, with a snapshot of its own,
    // whether the name is still the file marked, and whether that is a cardfile of this
    // card: its card, its fields, the columns of its records table (names, types, none
    // that may be empty), and which fields have search keys, each table read once.
    // Several statements in one round trip, as the server's own (no function of ours
    // runs, so a new session has nothing of ours to load first); the look is prepared on
    // the connection the first time, so that an open on a kept connection is not planned
    // again.
    const std::string wait =
        "SET LOCAL lock_timeout = " + std::to_string(std::max(busy_wait_ms(), 1)) + ";";
    const char* const mark =
        "SELECT id, pg_advisory_lock_shared(varnel.open_mark_key(id)) FROM varnel.files WHERE "
        "name = $1 AND ($2 = 0 OR id = $2)";
    const std::string mark_args = "(" + name + ", " + std::to_string(file_id_) + ");";
    const std::string look =
        "SELECT (SELECT value FROM varnel.meta WHERE key = 'schema_version'), f.id, f.card, "
        "f.records, coalesce(d.same, " +
        n +
        " = 0), coalesce(c.same, false), d.keyed FROM (SELECT 1) AS one LEFT JOIN "
        "varnel.files f ON f.name = $1 LEFT JOIN LATERAL (SELECT array_agg(idx ORDER BY idx) = " +
        list(idx, "integer[]") + " AND array_agg(name ORDER BY idx) = " + list(names, "text[]") +
        " AND array_agg(kind ORDER BY idx) = " + list(kinds, "text[]") +
        " AND array_agg(CASE WHEN kind = 'text' THEN size ELSE 0 END ORDER BY idx) = " +
        list(sizes, "integer[]") +
        " AS same, array_agg(idx ORDER BY idx) FILTER (WHERE varnel.keyed(kind, size, mask) AND "
        "mask = (" +
        list(masks, "text[]") +
        ")[idx] AND to_regclass('varnel.k' || f.id) IS NOT NULL) AS keyed FROM varnel.fields "
        "WHERE file_id = f.id) d ON true LEFT JOIN LATERAL (SELECT array_agg(attname::text ORDER "
        "BY attnum) = " +
        list(cols, "text[]") +
        " AND array_agg(atttypid::integer ORDER BY attnum) = " + list(types, "integer[]") +
        " AND bool_and(attnotnull AND atttypmod = -1) AS same FROM pg_attribute WHERE attrelid "
        "= to_regclass('varnel.r' || f.id) AND attnum > 0 AND NOT attisdropped) c ON true";
    std::string& look_name = conn_.note("look " + look);
    if (look_name.empty()) {
        std::string& looks = conn_.note("looks");
        looks = std::to_string(std::atol(looks.c_str()) + 1);
        look_name = "look_" + looks;
    }
    std::size_t at = 2;  // the look's result
    // The first record is asked in the same round trip, for the id the name had when this
    // process last opened it; a connection that had the file open has its statement.
    std::string& known = conn_.note("id of " + name_);
    const std::string process_key = place_.conninfo + '\n' + name_;
    if (known.empty()) {
        std::lock_guard<std::mutex> hold(known_ids_mutex);
        const auto it = known_ids().find(process_key);
        if (it != known_ids().end()) known = it->second;
    }
    const bool guessing = !known.empty() && (file_id_ == 0 || known == std::to_string(file_id_));
    const bool preparing_first = guessing && !conn_.prepared("first_" + known);
    const std::string guess =
        guessing ? "LISTEN varnel_" + known + ";" +
                       (preparing_first ? "PREPARE first_" + known + " AS " + first_sql(known) + ";"
                                        : "") +
                       "EXECUTE first_" + known + ";"
                 : "";
    std::vector<pg::Result> rs;
    std::size_t mark_at = 1;  // the mark's result
    for (int tries = 0;; ++tries) {
        ++round_trips_;
        // The mark and the look, each prepared in the round trip of its first run; a
        // PREPARE that was run stays, whatever failed after it.
        std::string sql = wait;
        std::size_t k = 1, mark_prepare_at = 0, look_prepare_at = 0;
        if (!conn_.prepared("varnel_mark")) {
            sql += "PREPARE varnel_mark(text, bigint) AS " + std::string(mark) + ";";
            mark_prepare_at = k++;
        }
        sql += "EXECUTE varnel_mark" + mark_args;
        mark_at = k++;
        if (!conn_.prepared(look_name)) {
            sql += "PREPARE " + look_name + "(text) AS " + look + ";";
            look_prepare_at = k++;
        }
        sql += "EXECUTE " + look_name + "(" + name + ");";
        at = k++;
        rs = conn_.exec_each(sql + guess);
        for (const auto& [prepare_at, prepared] :
             {std::pair{mark_prepare_at, std::string("varnel_mark")},
              std::pair{look_prepare_at, look_name}})
            if (prepare_at != 0 && rs.size() > prepare_at && !rs[prepare_at].failed())
                conn_.prepared_by_sql(prepared);
        const std::size_t failed = rs.back().failed() ? rs.size() - 1 : rs.size();
        if (failed > at && rs[at].int64(0, 0) == schema_version) break;
        if (failed <= at) {
            const pg::Result& e = rs.back();
            if (e.sqlstate() == pg::state::lock_not_available)
                throw StoreError(
                    say("is being replaced by another program; try again in a moment."),
                    FileProblem::busy);
            // No layout yet, an older one, or one this role may not read: the layout's own
            // check says which.
            if (tries > 0 || (e.sqlstate() != pg::state::undefined_function &&
                              e.sqlstate() != pg::state::undefined_table &&
                              e.sqlstate() != pg::state::invalid_schema &&
                              e.sqlstate() != pg::state::insufficient_privilege))
                throw pg::PgError(e.message(), e.sqlstate(), false);
        } else if (tries > 0) {
            throw StoreError(say("on " + place_.label + " cannot be opened: its layout is not " +
                                 std::to_string(schema_version) + "."),
                             FileProblem::damaged);
        }
        ensure_schema(conn_, place_.label);
    }
    const pg::Result& marked = rs[mark_at];
    const pg::Result& r = rs[at];
    const std::int64_t id = r.rows() == 1 && !r.null(0, 1) ? r.int64(0, 1) : 0;
    if (id == 0 || (file_id_ != 0 && id != file_id_))
        throw StoreError(file_id_ == 0 ? say("does not exist on " + place_.label + ".")
                                       : say("is no longer on " + place_.label +
                                             ": another program replaced or removed it."),
                         FileProblem::missing);
    if (marked.rows() != 1 || marked.int64(0, 0) != id) {
        // Replaced between the mark and the look: the new file is marked in a next try.
        if (marked.rows() == 1)
            conn_.exec("SELECT pg_advisory_unlock_shared(varnel.open_mark_key(" +
                       std::to_string(marked.int64(0, 0)) + "))");
        if (++replaced_while_opening_ > 5)
            throw StoreError(say("is being replaced by another program; try again in a moment."),
                             FileProblem::busy);
        return open_on_server();
    }
    replaced_while_opening_ = 0;
    file_id_ = id;
    const std::string file_card(r.text(0, 2));
    if (file_card != card_.name) {
        std::string file_records(r.text(0, 3));
        if (file_records.empty()) file_records = "records of " + file_card;
        throw StoreError(say("holds " + file_records + " (" + file_card + "), not " +
                             card_.records + " (" + card_.name + ")."),
                         FileProblem::other_card, file_card);
    }
    if (!r.boolean(0, 4))
        throw StoreError(say("was made with a different " + card_.name + " and cannot be read."),
                         FileProblem::other_card);
    if (!r.boolean(0, 5))
        throw StoreError(say("on " + place_.label + " is damaged and cannot be opened."),
                         FileProblem::damaged);
    keyed_.assign(card_.fields.size(), false);
    if (!r.null(0, 6))
        for (const std::string& k : array_items(r.text(0, 6))) {
            const long f = std::strtol(k.c_str(), nullptr, 10) - 1;
            if (f >= 0 && static_cast<std::size_t>(f) < keyed_.size())
                keyed_[static_cast<std::size_t>(f)] = true;
        }
    build_statements();
    // The first record as the open saw it, for the first move; the notices from now on.
    const std::string mine = std::to_string(id);
    first_fresh_ = true;
    const std::size_t first_at = at + (preparing_first ? 3 : 2);
    if (preparing_first && rs.size() > at + 2 && !rs[at + 2].failed())
        conn_.prepared_by_sql("first_" + known);
    if (!guess.empty() && known == mine && rs.size() == first_at + 1 && !rs[first_at].failed()) {
        opened_first_ = rs[first_at].rows() == 1 ? row_at(rs[first_at], 0) : Row{};
    } else {
        pg::Result first = run_first("LISTEN varnel_" + mine);
        opened_first_ = first.rows() == 1 ? row_at(first, 0) : Row{};
    }
    known = mine;
    std::lock_guard<std::mutex> hold(known_ids_mutex);
    known_ids()[process_key] = mine;
}

// The statement of a file's first record.
std::string ServerStore::first_sql(const std::string& id) const {
    return "SELECT id, ver, pos" + columns() + " FROM varnel.r" + id + " ORDER BY pos, id LIMIT 1";
}

// The file's first record, after the statement `before` in the same round trip.
pg::Result ServerStore::run_first(const std::string& before) {
    ++round_trips_;
    for (const auto& [name, sql] : statements_)
        if (name == "first")
            return conn_.run(name + "_" + std::to_string(file_id_), sql, {}, false, before);
    throw StoreError(say("has no statement first."));
}

// The statements of the file, prepared on a connection the first time each is run there,
// under names of the file's own (a kept connection may serve several files).
void ServerStore::build_statements() {
    const std::string t = table();
    const std::string c = columns();
    const std::string rc = columns("r.");
    const std::string id = std::to_string(file_id_);
    const std::size_t n = card_.fields.size();
    std::string fields_in, sets;
    for (std::size_t i = 0; i < n; ++i) {
        fields_in += ", " + param(i + 1, card_.fields[i].kind);
        sets += ", " + column(i) + " = " + param(i + 3, card_.fields[i].kind);
    }
    statements_.clear();
    const auto add = [&](const char* name, std::string body) {
        statements_.emplace_back(name, std::move(body));
    };
    add("first", first_sql(id));
    add("last", "SELECT id, ver, pos" + c + " FROM " + t + " ORDER BY pos DESC, id DESC LIMIT 1");
    add("next", "SELECT x.* FROM (SELECT pos, id FROM " + t +
                    " WHERE id = $1::bigint) c CROSS JOIN LATERAL (SELECT r.id, r.ver, r.pos" + rc +
                    " FROM " + t +
                    " r WHERE (r.pos, r.id) > (c.pos, c.id) ORDER BY r.pos, r.id "
                    "LIMIT $2::integer) x");
    add("previous", "SELECT x.* FROM (SELECT pos, id FROM " + t +
                        " WHERE id = $1::bigint) c CROSS JOIN LATERAL (SELECT r.id, r.ver, r.pos" +
                        rc + " FROM " + t +
                        " r WHERE (r.pos, r.id) < (c.pos, c.id) ORDER BY r.pos DESC, r.id DESC "
                        "LIMIT 1) x");
    add("read", "SELECT id, ver, pos" + c + " FROM " + t + " WHERE id = $1::bigint");
    add("exists", "SELECT 1 FROM " + t + " WHERE id = $1::bigint");
    add("count", "SELECT count(*) FROM " + t);
    add("nth", "SELECT id FROM " + t + " ORDER BY pos, id OFFSET $1::bigint LIMIT 1");
    add("at_or_after", "SELECT id FROM " + t + " WHERE pos >= $1::bigint ORDER BY pos, id LIMIT 1");
    // Every write of the file takes its writers' lock shared, which a sort takes exclusively.
    const std::string lock = "l AS (SELECT " + writers_lock(false) + ")";
    // A new record takes the next id and goes after the highest place given, as the file's
    // row says when the add has it locked; the sort state notes it.
    add("insert", "WITH " + lock +
                      ", f AS (UPDATE varnel.files SET next_id = next_id + 1, top_pos = "
                      "greatest(top_pos, (SELECT coalesce(max(pos), 0) FROM " +
                      t + ")) + " + std::to_string(gap) +
                      ", sort_keys = CASE WHEN sort_misplaced IS NULL THEN sort_keys ELSE '' "
                      "END, sort_misplaced = CASE WHEN sort_keys = '' THEN sort_misplaced WHEN "
                      "sort_misplaced IS NULL THEN next_id END WHERE id = " +
                      id +
                      " AND EXISTS (SELECT 1 FROM l) RETURNING next_id - 1 AS id, top_pos AS pos) "
                      "INSERT INTO " +
                      t + "(id, pos, ver" + c + ") SELECT f.id, f.pos, 1" + fields_in +
                      " FROM f RETURNING id, pos");
    // Only while the record is still the version the card read (the last parameter). The
    // file's row is written only when the change alters the sort state: a sorted file with
    // no record out of place gets this one; one with another gets none.
    const std::string seen_ver = "$" + std::to_string(n + 3) + "::bigint";
    add("change", "WITH " + lock + ", c AS (UPDATE " + t + " SET ver = $2::bigint" + sets +
                      " WHERE id = $1::bigint AND ver = " + seen_ver +
                      " AND EXISTS (SELECT 1 FROM l) RETURNING pos), u AS (UPDATE varnel.files "
                      "SET sort_keys = CASE WHEN sort_misplaced IS NULL THEN sort_keys ELSE '' "
                      "END, sort_misplaced = CASE WHEN sort_misplaced IS NULL THEN $1::bigint "
                      "END WHERE id = " +
                      id +
                      " AND sort_keys <> '' AND sort_misplaced IS DISTINCT FROM $1::bigint AND "
                      "EXISTS (SELECT 1 FROM c)) SELECT pos FROM c");
    add("remove", "WITH " + lock + ", d AS (DELETE FROM " + t +
                      " WHERE id = $1::bigint AND ver = $2::bigint AND EXISTS (SELECT 1 FROM l) "
                      "RETURNING id), u AS (UPDATE varnel.files SET sort_misplaced = NULL "
                      "WHERE id = " +
                      id +
                      " AND sort_misplaced = $1::bigint AND EXISTS (SELECT 1 FROM d)) "
                      "SELECT count(*) FROM d");
    add("own_pos", "SELECT pos FROM " + t + " WHERE id = $1::bigint");
    add("first_other", "SELECT pos FROM " + t + " WHERE id <> $1::bigint ORDER BY pos, id LIMIT 1");
    add("last_other",
        "SELECT pos FROM " + t + " WHERE id <> $1::bigint ORDER BY pos DESC, id DESC LIMIT 1");
    add("before_pos", "SELECT pos FROM " + t +
                          " WHERE pos < $1::bigint AND id <> $2::bigint ORDER BY pos DESC, id "
                          "DESC LIMIT 1");
    add("set_pos", "UPDATE " + t + " SET pos = $2::bigint WHERE id = $1::bigint");
}

// The lock the writers of the file share and a sort holds alone, to the end of the
// transaction (a lock in memory: nothing is written for it).
std::string ServerStore::writers_lock(bool exclusive) const {
    return std::string(exclusive ? "pg_advisory_xact_lock" : "pg_advisory_xact_lock_shared") +
           "(1448234573, " + std::to_string(file_id_ & 0x7FFFFFFF) + ")";
}

// ---------------------------------------------------------------------------------------
// Failures

void ServerStore::fail(const pg::PgError& e, const char* doing, bool sent) {
    if (e.lost() && sent)
        throw StoreError(place_.label + " went away (" + e.what() + ") while " + doing + " " +
                             name_ +
                             "; it may have been stored: look again when the server is back.",
                         FileProblem::unreachable);
    if (e.lost())
        throw StoreError(place_.label + " cannot be reached (" + e.what() + ") while " + doing +
                             " " + name_ + "; try again when it is back.",
                         FileProblem::unreachable);
    if (e.sqlstate() == pg::state::insufficient_privilege)
        throw StoreError(say("on " + place_.label + " may not be changed by " + conn_.user() + "."),
                         FileProblem::read_only);
    if (e.sqlstate() == pg::state::lock_not_available || e.sqlstate() == pg::state::deadlock ||
        e.sqlstate() == pg::state::serialization_failure)
        throw StoreError(say("is in use by another program; try again in a moment."),
                         FileProblem::busy);
    if (e.sqlstate() == pg::state::undefined_table)
        throw StoreError(say("is no longer on " + place_.label + "."), FileProblem::missing);
    throw StoreError(say("on " + place_.label + ": " + e.what() + " (while " + doing + ")."));
}

pg::Result ServerStore::run(const char* statement, const pg::Params& params) {
    ++round_trips_;
    for (const auto& [name, sql] : statements_)
        if (name == statement) return conn_.run(name + "_" + std::to_string(file_id_), sql, params);
    throw StoreError(say("has no statement " + std::string(statement) + "."));
}

pg::Result ServerStore::exec(const std::string& sql, const pg::Params& params, bool binary) {
    ++round_trips_;
    return conn_.exec(sql, params, binary);
}

// ---------------------------------------------------------------------------------------
// Reading

std::vector<Value> ServerStore::row_values(const pg::Result& r, int row, int first) const {
    std::vector<Value> values;
    values.reserve(card_.fields.size());
    for (std::size_t i = 0; i < card_.fields.size(); ++i) {
        const int c = first + static_cast<int>(i);
        if (card_.fields[i].kind == Kind::text) {
            values.push_back(Value::of_text(std::string(r.text(row, c))));
        } else {
            const double v = r.float8(row, c);
            values.push_back(Value::of_number(std::isnan(v) ? 0.0 : v));  // as a local file
        }
    }
    return values;
}

ServerStore::Row ServerStore::row_at(const pg::Result& r, int row) const {
    return Row{r.int64(row, 0), Seen{r.int64(row, 1), r.int64(row, 2)}, row_values(r, row, 3)};
}

CardfileStore::Id ServerStore::land(pg::Result r) {
    if (r.rows() == 0) return end;
    prefetched_ = row_at(r, 0);
    return prefetched_.id;
}

CardfileStore::Id ServerStore::first() {
    if (order_) return ordered_move(0, end);
    if (first_fresh_) {
        // The open's own look at the file, from the same moment: the first record until the
        // program waits or writes (release), as a record read ahead is.
        forget_reads();
        prefetched_ = opened_first_;
        return prefetched_.id;
    }
    return guarded("reading", [&] {
        forget_reads();
        return land(run("first", {}));
    });
}

CardfileStore::Id ServerStore::last() {
    if (order_) return ordered_move(1, end);
    return guarded("reading", [&] {
        forget_reads();
        return land(run("last", {}));
    });
}

// A step of a person fetches one record; a walk (next after next) fetches the records
// after it a batch at a time and hands them out until the program waits again.
CardfileStore::Id ServerStore::next(Id id) {
    if (id == end) return end;
    if (order_) return ordered_move(2, id);
    return guarded("reading", [&]() -> Id {
        const bool walking = id == last_next_;
        prefetched_.id = end;
        if (id != walk_after_) {
            walk_.clear();
            walk_complete_ = false;
            const int n = walking ? walk_batch : 1;
            pg::Result r = run("next", pg::Params().int64(id).int64(n));
            for (int i = 0; i < r.rows(); ++i) walk_.push_back(row_at(r, i));
            walk_complete_ = r.rows() < n;
        } else if (walk_.empty() && !walk_complete_) {
            pg::Result r = run("next", pg::Params().int64(id).int64(walk_batch));
            for (int i = 0; i < r.rows(); ++i) walk_.push_back(row_at(r, i));
            walk_complete_ = r.rows() < walk_batch;
        }
        if (walk_.empty()) {
            walk_after_ = end;
            last_next_ = end;
            return end;
        }
        prefetched_ = std::move(walk_.front());
        walk_.pop_front();
        walk_after_ = prefetched_.id;
        last_next_ = prefetched_.id;
        return prefetched_.id;
    });
}

CardfileStore::Id ServerStore::previous(Id id) {
    if (id == end) return end;
    if (order_) return ordered_move(3, id);
    return guarded("reading", [&] {
        forget_reads();
        return land(run("previous", pg::Params().int64(id)));
    });
}

bool ServerStore::exists(Id id) {
    if (id == end) return false;
    if (order_) return ordered_exists(id);
    if (id == prefetched_.id) return true;
    return guarded("reading", [&] { return run("exists", pg::Params().int64(id)).rows() == 1; });
}

long ServerStore::count() {
    return guarded("reading", [&] { return static_cast<long>(run("count", {}).int64(0, 0)); });
}

std::vector<Value> ServerStore::read(Id id, Seen* seen) {
    if (id != end && id == prefetched_.id) {
        prefetched_.id = end;
        if (seen) *seen = prefetched_.seen;
        return std::move(prefetched_.values);
    }
    return guarded("reading", [&] {
        pg::Result r = run("read", pg::Params().int64(id));
        if (r.rows() == 0) throw StoreError(say("no longer holds that record."));
        Row row = row_at(r, 0);
        if (seen) *seen = row.seen;
        return std::move(row.values);
    });
}

CardfileStore::Id ServerStore::in_place_of(const Seen& seen) {
    return guarded("reading", [&] {
        pg::Result r = run("at_or_after", pg::Params().int64(seen.place));
        if (r.rows() == 1) return r.int64(0, 0);
        pg::Result l = run("last", {});
        return l.rows() == 1 ? l.int64(0, 0) : end;
    });
}

std::vector<CardfileStore::Id> ServerStore::changed_elsewhere() {
    if (conn_.is_open()) hear(conn_.notices());
    return std::exchange(heard_, {});
}

// ---------------------------------------------------------------------------------------
// Writing

pg::Params& ServerStore::add_fields(pg::Params& p, const std::vector<Value>& values) const {
    if (values.size() != card_.fields.size())
        throw StoreError(
            say("expects " + std::to_string(card_.fields.size()) + " fields in a record."));
    for (std::size_t i = 0; i < values.size(); ++i) {
        const StoredField& f = card_.fields[i];
        if (f.kind == Kind::text)
            p.text(stored_text_of(f, values[i].text));
        else if (f.kind == Kind::real)
            p.float8(stored_number_of(f, values[i].number));
        else
            p.int64(static_cast<std::int64_t>(stored_number_of(f, values[i].number)));
    }
    return p;
}

CardfileStore::Id ServerStore::add(const std::vector<Value>& values, Seen* seen) {
    release();
    pg::Params p;
    add_fields(p, values);
    return guarded("adding a record to", [&] {
        pg::Result r = run("insert", p);
        const Id id = r.int64(0, 0);
        const std::int64_t pos = r.int64(0, 1);
        if (pos > top_allowed) {
            pg::Transaction tx(conn_);
            exec("SELECT " + writers_lock(true), {});
            lock_file();
            renumber();
            tx.commit();
        }
        if (seen) *seen = Seen{1, pos};
        return id;
    });
}

// Inside a write transaction with the file's row locked: the records appended after the
// last, in their order, their ids the file's next ones. Returns the first id.
CardfileStore::Id ServerStore::append_records(
    const std::vector<const std::vector<Value>*>& records) {
    for (const std::vector<Value>* values : records)
        if (values->size() != card_.fields.size())
            throw StoreError(
                say("expects " + std::to_string(card_.fields.size()) + " fields in a record."));
    pg::Result top = exec("SELECT f.next_id, greatest(f.top_pos, coalesce((SELECT max(pos) FROM " +
                              table() + "), 0)) FROM varnel.files f WHERE f.id = $1",
                          pg::Params().int64(file_id_));
    const Id first_id = top.int64(0, 0);
    std::int64_t pos = top.int64(0, 1);
    const auto n = static_cast<std::int64_t>(records.size());
    if (pos > top_allowed || (top_allowed - pos) / gap < n) {
        renumber();
        pos = exec("SELECT coalesce(max(pos), 0) FROM " + table(), {}).int64(0, 0);
    }
    std::size_t at = 0;
    Id id = first_id - 1;
    char number[40];
    ++round_trips_;
    conn_.copy_in(
        "COPY " + table() + " (id, pos, ver" + columns() + ") FROM STDIN", [&](std::string& chunk) {
            while (at < records.size() && chunk.size() < (1u << 20)) {
                ++id;
                pos += gap;
                chunk += std::to_string(id) + '\t' + std::to_string(pos) + "\t1";
                const std::vector<Value>& values = *records[at++];
                for (std::size_t i = 0; i < values.size(); ++i) {
                    const StoredField& f = card_.fields[i];
                    chunk += '\t';
                    if (f.kind == Kind::text) {
                        copy_text(chunk, stored_text_of(f, values[i].text));
                    } else if (f.kind == Kind::real) {
                        std::snprintf(number, sizeof number, "%.17g",
                                      stored_number_of(f, values[i].number));
                        chunk += number;
                    } else {
                        chunk += std::to_string(
                            static_cast<std::int64_t>(stored_number_of(f, values[i].number)));
                    }
                }
                chunk += '\n';
            }
            return !chunk.empty();
        });
    exec("UPDATE varnel.files SET next_id = $2, top_pos = greatest(top_pos, $3) WHERE id = $1",
         pg::Params().int64(file_id_).int64(id + 1).int64(pos));
    return first_id;
}

CardfileStore::Id ServerStore::add_batch(const std::vector<std::vector<Value>>& records) {
    release();
    if (records.empty()) return end;
    for (const auto& values : records)
        if (values.size() != card_.fields.size())
            throw StoreError(
                say("expects " + std::to_string(card_.fields.size()) + " fields in a record."));
    return guarded("adding records to", [&] {
        // Many records at once: the file's writers wait meanwhile.
        pg::Transaction tx(conn_);
        exec("SELECT " + writers_lock(true), {});
        SortState state = lock_file();
        std::vector<const std::vector<Value>*> rows;
        for (const auto& values : records) rows.push_back(&values);
        const Id id = append_records(rows) + static_cast<Id>(records.size()) - 1;
        if (records.size() == 1 && !state.keys.empty()) {
            if (state.misplaced == end)
                state.misplaced = id;
            else
                state = SortState{};
        } else if (records.size() > 1) {
            state = SortState{};
        }
        save_sort_state(state);
        tx.commit();
        return id;
    });
}

// After a change or delete that found the record not as it was seen: says whether another
// program changed it or removed it, and which record to show.
void ServerStore::refuse(Id id, const Seen& seen) {
    if (run("exists", pg::Params().int64(id)).rows() == 1)
        throw RecordChanged(
            say("holds a newer version of that record: another program changed it."), false, id);
    Id now = end;
    pg::Result r = run("at_or_after", pg::Params().int64(seen.place));
    if (r.rows() == 1) {
        now = r.int64(0, 0);
    } else {
        pg::Result l = run("last", {});
        if (l.rows() == 1) now = l.int64(0, 0);
    }
    throw RecordChanged(say("no longer holds that record: another program removed it."), true, now);
}

CardfileStore::Seen ServerStore::change(Id id, const std::vector<Value>& values, const Seen& seen) {
    release();
    const Seen after{next_version(seen.version), seen.place};
    pg::Params p;
    p.int64(id).int64(after.version);
    add_fields(p, values);
    p.int64(seen.version);
    return guarded("changing a record of", [&] {
        pg::Result r = run("change", p);
        if (r.rows() != 1) refuse(id, seen);
        return Seen{after.version, r.int64(0, 0)};
    });
}

void ServerStore::remove(Id id, const Seen& seen) {
    release();
    guarded("deleting a record of", [&] {
        pg::Result r = run("remove", pg::Params().int64(id).int64(seen.version));
        if (r.int64(0, 0) != 1) refuse(id, seen);
    });
}

void ServerStore::compact() {
    // The server reclaims the room of deleted records itself (autovacuum).
}

// ---------------------------------------------------------------------------------------
// Sorting: the rules and the one-record-out-of-place shortcut of the local store, in SQL.

ServerStore::SortState ServerStore::lock_file() {
    pg::Result r =
        exec("SELECT sort_keys, sort_misplaced FROM varnel.files WHERE id = $1 FOR UPDATE",
             pg::Params().int64(file_id_));
    if (r.rows() != 1)
        throw StoreError(say("is no longer on " + place_.label + "."), FileProblem::missing);
    return SortState{std::string(r.text(0, 0)), r.null(0, 1) ? end : r.int64(0, 1)};
}

void ServerStore::save_sort_state(const SortState& state) {
    pg::Params p;
    p.int64(file_id_).text(state.keys);
    if (state.misplaced == end)
        exec("UPDATE varnel.files SET sort_keys = $2, sort_misplaced = NULL WHERE id = $1", p);
    else
        exec("UPDATE varnel.files SET sort_keys = $2, sort_misplaced = $3 WHERE id = $1",
             p.int64(state.misplaced));
}

std::string ServerStore::encode_keys(const std::vector<int>& keys) const {
    return encode_sort_keys(card_.fields, keys);
}

// The expression a field sorts by: texts with A-Z folded and then by bytes, dates by
// year, month and day as the numbers they spell, numbers as numbers.
std::string ServerStore::key_expr(int field, const char* prefix) const {
    const auto f = static_cast<std::size_t>(field);
    const std::string c = std::string(prefix) + column(f);
    switch (sort_rule(card_.fields[f])) {
        case SortRule::text:
            return "varnel.sort_text(" + c + ") COLLATE \"C\"";
        case SortRule::date:
            return sort_date_expr(c);
        case SortRule::number:
            return c;
    }
    return c;
}

std::string ServerStore::order_terms(const std::vector<int>& keys, const char* prefix) const {
    std::string s;
    for (int k : keys) s += key_expr(k, prefix) + ", ";
    return s + prefix + "pos, " + prefix + "id";
}

void ServerStore::renumber() {
    exec("UPDATE " + table() + " AS r SET pos = o.rn * " + std::to_string(gap) +
             " FROM (SELECT id, row_number() OVER (ORDER BY pos, id) AS rn FROM " + table() +
             ") AS o WHERE r.id = o.id AND r.pos <> o.rn * " + std::to_string(gap),
         {});
    note_top();
}

// After places were given anew, under the writers' lock held alone: the highest of them.
void ServerStore::note_top() {
    exec("UPDATE varnel.files SET top_pos = (SELECT coalesce(max(pos), 0) FROM " + table() +
             ") WHERE id = $1",
         pg::Params().int64(file_id_));
}

void ServerStore::full_sort(const std::vector<int>& keys) {
    // Records already where the order puts them are not written again.
    exec("UPDATE " + table() + " AS r SET pos = o.rn * " + std::to_string(gap) +
             " FROM (SELECT id, row_number() OVER (ORDER BY " + order_terms(keys, "") +
             ") AS rn FROM " + table() + ") AS o WHERE r.id = o.id AND r.pos <> o.rn * " +
             std::to_string(gap),
         {});
}

// Puts the one record out of place where a full sort would, by bisecting the positions
// of the others, which are in order (see the local store's move_into_place).
void ServerStore::move_into_place(const std::vector<int>& keys, Id id) {
    std::string right, x_cols;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        x_cols += key_expr(keys[i], "") + " AS k" + std::to_string(i) + ", ";
        right += "x.k" + std::to_string(i) +
                 (sort_rule(card_.fields[static_cast<std::size_t>(keys[i])]) == SortRule::text
                      ? " COLLATE \"C\", "
                      : ", ");
    }
    const std::string probe = "SELECT r.pos, (" + order_terms(keys, "r.") + ") < (" + right +
                              "x.pos, x.id) FROM " + table() + " r, (SELECT " + x_cols +
                              "pos, id FROM " + table() +
                              " WHERE id = $1) AS x WHERE r.id <> $1 AND r.pos >= $2 "
                              "ORDER BY r.pos, r.id LIMIT 1";
    const auto one = [&](const char* statement, const pg::Params& p, std::int64_t& out) {
        pg::Result r = run(statement, p);
        if (r.rows() == 0) return false;
        out = r.int64(0, 0);
        return true;
    };
    constexpr std::int64_t far = std::numeric_limits<std::int64_t>::max() / 4;
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::int64_t mine = 0, low = 0, high = 0;
        if (!one("own_pos", pg::Params().int64(id), mine)) return;
        if (!one("first_other", pg::Params().int64(id), low)) return;
        one("last_other", pg::Params().int64(id), high);
        if (low < -far || high > far) {
            renumber();
            continue;
        }
        ++high;
        while (low < high) {
            const std::int64_t mid = low + (high - low) / 2;
            pg::Result r = exec(probe, pg::Params().int64(id).int64(mid));
            const bool before = r.rows() == 1 && r.boolean(0, 1);
            if (before)
                low = r.int64(0, 0) + 1;
            else
                high = mid;
        }
        pg::Result at = exec(probe, pg::Params().int64(id).int64(low));
        const bool has_after = at.rows() == 1;
        const std::int64_t hi = has_after ? at.int64(0, 0) : 0;
        std::int64_t lo = 0;
        const bool has_before = has_after ? one("before_pos", pg::Params().int64(hi).int64(id), lo)
                                          : one("last_other", pg::Params().int64(id), lo);
        const NewPlace place = place_between(has_before, lo, has_after, hi, mine, gap);
        if (place.what == NewPlace::in_place) return;
        if (place.what == NewPlace::renumber) {
            renumber();
            continue;
        }
        run("set_pos", pg::Params().int64(id).int64(place.to));
        return;
    }
    throw StoreError(say("could not be put in order."));
}

void ServerStore::sort(const std::vector<std::string>& names) {
    release();
    std::vector<int> keys;
    for (const std::string& name : names) {
        int found = -1;
        for (std::size_t i = 0; i < card_.fields.size(); ++i)
            if (card_.fields[i].name == name) {
                found = static_cast<int>(i);
                break;
            }
        if (found < 0) throw StoreError(say("has no field named \"" + name + "\" to sort by."));
        keys.push_back(found);
    }
    if (keys.empty()) {
        last_sort_path_ = SortPath::none;
        return;
    }
    const std::string wanted = encode_keys(keys);
    guarded("sorting", [&] {
        pg::Transaction tx(conn_);
        exec("SELECT " + writers_lock(true), {});
        const SortState state = lock_file();
        if (state.keys == wanted && state.misplaced == end) {
            last_sort_path_ = SortPath::kept;
            return;
        }
        if (state.keys == wanted) {
            move_into_place(keys, state.misplaced);
            last_sort_path_ = SortPath::moved_one;
        } else {
            full_sort(keys);
            last_sort_path_ = SortPath::full;
        }
        note_top();
        save_sort_state(SortState{wanted, end});
        tx.commit();
    });
}

// ---------------------------------------------------------------------------------------
// Opening and creating

std::unique_ptr<ServerStore> ServerStore::open(const ServerPlace& place, const std::string& name,
                                               const StoreCard& card) {
    if (name.empty()) throw StoreError("No file name was given.");
    std::unique_ptr<ServerStore> store(new ServerStore(place, name, card));
    try {
        store->attach();
    } catch (const pg::PgError& e) {
        store->conn_.close();
        store->fail(e, "opening");
    }
    return store;
}

std::unique_ptr<ServerStore> ServerStore::create(const ServerPlace& place, const std::string& name,
                                                 const StoreCard& card, bool replace) {
    if (name.empty()) throw StoreError("No file name was given.");
    std::unique_ptr<ServerStore> store(new ServerStore(place, name, card));
    pg::Connection& c = store->conn_;
    try {
        c = pg::Connection::take(place.conninfo);
        ensure_schema(c, place.label);
        // A file of that name is replaced only when no other program has it open: its
        // open mark is taken exclusively, or the New is refused.
        pg::Result old =
            c.exec("SELECT id FROM varnel.files WHERE name = $1", pg::Params().text(name));
        const std::int64_t old_id = old.rows() == 1 ? old.int64(0, 0) : 0;
        if (old_id != 0 && !replace)
            throw StoreError(name + " is already on " + place.label + ".", FileProblem::other);
        if (old_id != 0 &&
            !c.exec("SELECT pg_try_advisory_lock($1)", pg::Params().int64(open_mark_key(old_id)))
                 .boolean(0, 0))
            throw StoreError(name + " is open in another program and is not replaced.",
                             FileProblem::open_elsewhere);
        std::vector<std::string> names, kinds, sizes, masks;
        for (const StoredField& f : card.fields) {
            if (*kind_word(f.kind) == '\0')
                throw StoreError(name +
                                 " cannot be created: the card has a field of no "
                                 "storable kind.");
            names.push_back(f.name);
            kinds.push_back(kind_word(f.kind));
            sizes.push_back(std::to_string(f.kind == Kind::text ? f.size : 0));
            masks.push_back(f.mask);
        }
        {
            pg::Transaction tx(c);
            if (old_id != 0) c.exec("SELECT varnel.drop_file($1)", pg::Params().int64(old_id));
            pg::Result made = c.exec(
                "SELECT varnel.create_file($1, $2, $3, $4::text[], $5::text[], $6::integer[], "
                "$7::text[])",
                pg::Params()
                    .text(name)
                    .text(card.name)
                    .text(card.records)
                    .text(array_literal(names))
                    .text(array_literal(kinds))
                    .text(array_literal(sizes))
                    .text(array_literal(masks)));
            const std::int64_t id = made.int64(0, 0);
            // Marked open here before anyone else can see it.
            c.exec("SELECT pg_advisory_lock_shared($1)", pg::Params().int64(open_mark_key(id)));
            tx.commit();
            store->file_id_ = id;
        }
        if (old_id != 0)
            c.exec("SELECT pg_advisory_unlock($1)", pg::Params().int64(open_mark_key(old_id)));
        // Opened as any file is: checked, listened to, its (empty) first record known.
        store->open_on_server();
    } catch (const pg::PgError& e) {
        c.close();
        if (e.sqlstate() == pg::state::unique_violation)
            throw StoreError(name + " is being made by another program; try again in a moment.",
                             FileProblem::busy);
        store->fail(e, "creating");
    } catch (...) {
        c.close();
        throw;
    }
    return store;
}

}  // namespace varnel::server
