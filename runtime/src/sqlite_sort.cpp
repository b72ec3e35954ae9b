// Sorting a cardfile: the whole file by a list of fields, or the one record out of place
// moved where a full sort would put it; the file remembers what it is sorted by.
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "sqlite_connection.h"
#include "sqlite_schema.h"
#include "sqlite_statements.h"
#include "sqlite_store.h"

namespace varnel {

using sqlite::SqliteError;
using sqlite::Statement;
using sqlite::Transaction;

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

NewPlace place_between(bool has_before, std::int64_t before, bool has_after, std::int64_t after,
                       std::int64_t mine, std::int64_t gap) {
    if ((!has_before || before < mine) && (!has_after || mine < after)) return {NewPlace::in_place};
    if (has_before && has_after) {
        if (after - before < 2) return {NewPlace::renumber};
        return {NewPlace::move, before + (after - before) / 2};
    }
    return {NewPlace::move, has_before ? before + gap : after - gap};
}

std::string encode_sort_keys(const std::vector<StoredField>& fields, const std::vector<int>& keys) {
    std::string s;
    for (int k : keys) {
        if (!s.empty()) s += ',';
        switch (sort_rule(fields[static_cast<std::size_t>(k)])) {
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

std::string SqliteStore::encode_keys(const std::vector<int>& keys) const {
    return encode_sort_keys(fields_, keys);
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

namespace {

// The sort keys of every record as one byte string each, ordered as memcmp orders them
// exactly as SQLite's ORDER BY orders the keys: a text by NOCASE (A-Z made small, compared
// up to a NUL, then the longer after the shorter), an integer or a real by its value; then
// the record's place and id, so that ties keep the present order.
class SortKeys {
  public:
    void text(const unsigned char* t, std::size_t n) {
        const std::size_t at = bytes_.size();
        bytes_.resize(at + n);
        char* out = bytes_.data() + at;
        std::size_t i = 0;
        for (; i < n && t[i] != 0; ++i)
            out[i] = static_cast<char>(t[i] >= 'A' && t[i] <= 'Z' ? t[i] + 32 : t[i]);
        bytes_.resize(at + i);
        bytes_.push_back('\0');  // below any byte that can follow: the shorter first
        unsigned_number(n, 4);
    }
    void integer(std::int64_t v) {
        unsigned_number(static_cast<std::uint64_t>(v) ^ (1ull << 63), 8);
    }
    void real(double v) {
        std::uint64_t u = 0;
        std::memcpy(&u, &v, sizeof u);
        unsigned_number(u & (1ull << 63) ? ~u : u | (1ull << 63), 8);
    }
    // Ends the key of one record.
    void end_row() { starts_.push_back(bytes_.size()); }

    // The rows, by key: sorted by the keys' first 8 bytes, then each run of rows that tie
    // there by their next 8, and so on, so that a comparison is always of two integers and
    // the bytes of a key are fetched once a round. No two keys tie to their end (the id
    // ends each), nor is one the start of another (each spells the same fields in turn).
    std::vector<std::uint32_t> order() const {
        const std::size_t n = starts_.size();
        std::vector<Entry> entries(n);
        for (std::size_t r = 0; r < n; ++r)
            entries[r] = {word(r, 0), static_cast<std::uint32_t>(r)};
        struct Run {
            std::size_t from, to, depth;  // entries [from, to) tie on their first depth bytes
        };
        std::vector<Run> runs{{0, n, 0}};
        while (!runs.empty()) {
            const Run run = runs.back();
            runs.pop_back();
            const auto first = entries.begin() + static_cast<std::ptrdiff_t>(run.from);
            const auto last = entries.begin() + static_cast<std::ptrdiff_t>(run.to);
            if (run.depth > 0) {
                for (auto e = first; e != last; ++e) e->head = word(e->row, run.depth);
            }
            std::sort(first, last, [](const Entry& a, const Entry& b) { return a.head < b.head; });
            for (auto a = first; a != last;) {
                auto b = a + 1;
                while (b != last && b->head == a->head) ++b;
                if (b - a > 1 && length(a->row) > run.depth + 8) {
                    runs.push_back({static_cast<std::size_t>(a - entries.begin()),
                                    static_cast<std::size_t>(b - entries.begin()), run.depth + 8});
                }
                a = b;
            }
        }
        std::vector<std::uint32_t> rows(n);
        for (std::size_t i = 0; i < n; ++i) rows[i] = entries[i].row;
        return rows;
    }

  private:
    void unsigned_number(std::uint64_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) bytes_.push_back(static_cast<char>(v >> (8 * i)));
    }
    struct Entry {
        std::uint64_t head;  // 8 bytes of the key, as memcmp compares them
        std::uint32_t row;
    };
    std::size_t start(std::size_t r) const { return r == 0 ? 0 : starts_[r - 1]; }
    std::size_t length(std::size_t r) const { return starts_[r] - start(r); }
    // The 8 bytes of row r's key from byte `at`, as one number; past its end, zeros.
    std::uint64_t word(std::size_t r, std::size_t at) const {
        const std::size_t from = start(r) + at;
        const std::size_t to = starts_[r];
        unsigned char b[8] = {};
        if (from < to) std::memcpy(b, bytes_.data() + from, std::min<std::size_t>(8, to - from));
        std::uint64_t w = 0;
        for (const unsigned char c : b) w = w << 8 | c;
        return w;
    }
    std::string bytes_;
    std::vector<std::size_t> starts_;  // where each row's key ends
};

// The place the sort gives each record, looked up by id while the table is rewritten.
// Ids given by AUTOINCREMENT lie close together and are looked up in a table of them;
// ids set far apart by another program, in a map.
struct Places {
    std::int64_t first_id = 0;
    std::vector<std::int64_t> by_id;  // place of first_id + i (0: no such record)
    std::unordered_map<std::int64_t, std::int64_t> sparse;

    void make(const std::vector<std::int64_t>& ids, const std::vector<std::uint32_t>& order) {
        if (ids.empty()) return;
        const auto [low, high] = std::minmax_element(ids.begin(), ids.end());
        const auto span = static_cast<std::uint64_t>(*high) - static_cast<std::uint64_t>(*low);
        const bool close = span < 4 * static_cast<std::uint64_t>(ids.size()) + 1024;
        first_id = *low;
        if (close) by_id.assign(static_cast<std::size_t>(span + 1), 0);
        for (std::size_t rank = 0; rank < order.size(); ++rank) {
            const std::int64_t id = ids[order[rank]];
            const std::int64_t place = static_cast<std::int64_t>(rank + 1) * SqliteStore::gap;
            if (close)
                by_id[static_cast<std::size_t>(id - first_id)] = place;
            else
                sparse[id] = place;
        }
    }
    // 0 when the record has no place.
    std::int64_t of(std::int64_t id) const {
        if (by_id.empty()) {
            const auto it = sparse.find(id);
            return it == sparse.end() ? 0 : it->second;
        }
        if (id < first_id || static_cast<std::uint64_t>(id - first_id) >= by_id.size()) return 0;
        return by_id[static_cast<std::size_t>(id - first_id)];
    }
};

// Lets SQLite's sorter use worker threads while it lives (the limit is what PRAGMA threads
// sets); the connection otherwise runs on its caller's thread alone.
class SorterThreads {
  public:
    explicit SorterThreads(sqlite::Database& db) : db_(db) {
        const unsigned cores = std::thread::hardware_concurrency();
        const int helpers = static_cast<int>(std::clamp(cores / 2, 1u, 4u) - 1);
        before_ = db_.limit(sqlite::limit_id::worker_threads, helpers);
    }
    ~SorterThreads() { db_.limit(sqlite::limit_id::worker_threads, before_); }
    SorterThreads(const SorterThreads&) = delete;
    SorterThreads& operator=(const SorterThreads&) = delete;

  private:
    sqlite::Database& db_;
    int before_ = 0;
};

void place_function(sqlite3_context* ctx, int, sqlite3_value** argv) {
    const auto* places =
        static_cast<const Places*>(*static_cast<const void* const*>(sqlite3_user_data(ctx)));
    const std::int64_t place = places ? places->of(sqlite3_value_int64(argv[0])) : 0;
    if (place == 0) {
        sqlite3_result_error(ctx, "varnel_place: no place for the record", -1);
        return;
    }
    sqlite3_result_int64(ctx, place);
}

}  // namespace

void SqliteStore::register_place_function() {
    const int rc =
        sqlite3_create_function_v2(db_.handle(), "varnel_place", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                   &sort_places_, place_function, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) throw sqlite::SqliteError(rc, say(path_, "cannot be sorted."));
}

void SqliteStore::renumber() {
    full_sort({});
}

// The whole file in the order of the keys, then its present order: the keys of every
// record read once, sorted here by SQLite's own rules (NOCASE, the date expression,
// numbers), and the order column rewritten in one pass over the table, its index made
// afresh after it. One transaction, as every write.
void SqliteStore::full_sort(const std::vector<int>& keys) {
    enum class Type { text, integer, real };
    std::vector<Type> types;
    std::string select = "SELECT id";
    for (const int k : keys) {
        const auto f = static_cast<std::size_t>(k);
        const SortRule rule = sort_rule(fields_[f]);
        types.push_back(rule == SortRule::text          ? Type::text
                        : rule == SortRule::date        ? Type::integer
                        : fields_[f].kind == Kind::real ? Type::real
                                                        : Type::integer);
        select += ", " + (rule == SortRule::date ? key_expr(k, "") : column(f));
    }
    select += ", pos FROM records";

    SortKeys sort_keys;
    std::vector<std::int64_t> ids;
    {
        sqlite3* db = db_.handle();
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, select.c_str(), -1, &st, nullptr) != SQLITE_OK)
            db_.fail(sqlite3_extended_errcode(db), "sorting it");
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            ids.push_back(sqlite3_column_int64(st, 0));
            int c = 1;
            for (const Type type : types) {
                if (type == Type::text)
                    sort_keys.text(sqlite3_column_text(st, c),
                                   static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
                else if (type == Type::integer)
                    sort_keys.integer(sqlite3_column_int64(st, c));
                else
                    sort_keys.real(sqlite3_column_double(st, c));
                ++c;
            }
            sort_keys.integer(sqlite3_column_int64(st, c));
            sort_keys.integer(ids.back());
            sort_keys.end_row();
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) db_.fail(sqlite3_extended_errcode(db), "sorting it");
    }
    const std::vector<std::uint32_t> order = sort_keys.order();
    sort_keys = SortKeys{};

    Places places;
    places.make(ids, order);

    // The index would be kept entry by entry in no useful order: it is made again instead,
    // its entries sorted by SQLite on worker threads beside this one.
    sort_places_ = &places;
    try {
        db_.exec("DROP INDEX records_by_pos");
        db_.exec("UPDATE records SET pos = varnel_place(id)");
        const SorterThreads threads(db_);
        db_.exec("CREATE INDEX records_by_pos ON records(pos)");
    } catch (...) {
        sort_places_ = nullptr;
        throw;
    }
    sort_places_ = nullptr;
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

        const NewPlace place = place_between(has_before, lo, has_after, hi, mine, gap);
        if (place.what == NewPlace::in_place) return;
        if (place.what == NewPlace::renumber) {
            renumber();
            continue;
        }
        set.bind(1, id).bind(2, place.to).run();
        return;
    }
    // Renumbering leaves gaps of `gap`, so the second attempt always finds room.
    throw StoreError(say(path_, "could not be put in order."));
}

std::vector<int> SqliteStore::sort_keys_of(const std::vector<std::string>& names) const {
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
    note_shape(0, last_sort_path_ == SortPath::full ? 1 : unknown_dense);
    return true;
}

void SqliteStore::sort(const std::vector<std::string>& names) {
    check_open();
    end_reading();  // a write takes the file lock for itself
    const std::vector<int> keys = sort_keys_of(names);
    if (keys.empty()) {
        last_sort_path_ = SortPath::none;
        return;
    }
    try {
        Transaction tx(db_);
        const CleanWrite before = clean_before_write();
        if (!put_in_order(keys)) return;  // the transaction ends unchanged
        keep_clean(before, true);
        tx.commit();
    } catch (const SqliteError& e) {
        rethrow(e, "sorting it");
    }
}

}  // namespace varnel
