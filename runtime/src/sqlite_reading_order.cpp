// Reading a cardfile in an order of one handle's own: by some of its fields, ties in file
// order, without writing anything, so that a report never reorders a file that others
// have open. The moves walk the order with keyset queries, the records after (or before) a
// place a batch at a time, each batch larger than the one before; never an offset. A file
// whose own order is that order already (its sort state says so) is walked through the
// file order's index instead, which gives the same records in the same order.
//
// A place in the order is a record's key values as stored, its file position and its id.
// SQLite sorts a walk's first batch (the top of the order: a page); the rest of the order,
// beyond the batch's last place, is selected in one pass and sorted here with the very
// comparison SQLite's NOCASE collation makes, which without an index on the keys is several
// times quicker than SQLite's own sorter.
// The handle remembers where it landed and how (after the record a next came from, before
// the one a previous came from, first, last, or at a record it was put on), so that when
// another program changed the file since, the place is found again the way it was found
// (settle), and a report goes on from where it was, never repeating or skipping a record.
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "sqlite_store.h"

namespace varnel {

using sqlite::SqliteError;
using sqlite::Statement;

namespace {

// Rows a walk's first statement asks for (a page and more); after them a walk takes the
// rest of the order at once.
constexpr long first_batch = 32;

enum class Bound { none, strict, inclusive };

}  // namespace

struct SqliteStore::Order {
    std::vector<int> keys;  // fields, main key first
    std::string encoded;    // the key list as the sort state writes it
    bool on_index = false;  // the file has an index on the main key as the order compares it

    struct Key {
        bool text = false;
        std::string s;
        double n = 0;
        bool operator==(const Key&) const = default;
    };
    struct Place {
        std::vector<Key> key;
        std::int64_t pos = 0;
        Id id = end;
    };
    enum class From { first, last, after, before, at };
    // The file as a landing saw it: other programs' commits and this connection's writes.
    struct Version {
        std::int64_t others = -1;
        std::int64_t own = -1;
        bool operator==(const Version&) const = default;
    };
    struct Landing {
        Id id = end;  // the record landed on
        Place place;  // its place then
        From from = From::first;
        Place anchor;  // the place it was found from (after, before, at)
        Version version;
    };
    // A walk through the order: a statement stepping through a batch, then the rest of
    // the order sorted here.
    struct Walk {
        Statement* st = nullptr;
        bool forward = true;
        bool wide = false;  // its rows hold the fields too
        long batch = 0;     // rows asked for; -1: the rest
        long taken = 0;
        Place at;  // the place of the last row it gave
        std::vector<Place> rest;
        std::size_t in_rest = 0;  // the next of rest
        bool on_rest = false;
        bool active() const { return st != nullptr || on_rest; }
    };

    Landing landing;
    Walk forward;
    Walk backward;
    std::map<int, Statement> statements;  // by shape, prepared on first use
    Statement place_of;
    Statement data_version;
    // What the read snapshot knows: -1 until asked.
    int sorted_now = -1;
    std::int64_t others_now = -1;

    // --- SQL ---------------------------------------------------------------------------

    // The key expressions as the order compares them (texts NOCASE), and as stored.
    static std::string terms(const SqliteStore& s, const std::vector<int>& keys, bool keyed,
                             const char* dir) {
        std::string out;
        if (keyed)
            for (int k : keys) out += s.key_expr(k, "r.") + dir + ", ";
        return out + "r.pos" + dir + ", r.id" + dir;
    }
    std::string stored_keys(const SqliteStore& s) const {
        std::string out;
        for (int k : keys)
            out += ", " + (sort_rule(s.fields_[static_cast<std::size_t>(k)]) == SortRule::date
                               ? s.key_expr(k, "r.")
                               : "r.f" + std::to_string(k + 1));
        return out;
    }
    // "(terms) > (?first, ...)": the records beyond a place, in the direction of the walk.
    std::string beyond(const SqliteStore& s, bool keyed, const char* op, int first) const {
        std::string params;
        const std::size_t n = (keyed ? keys.size() : 0) + 2;
        for (std::size_t i = 0; i < n; ++i)
            params += (i ? ", ?" : "?") + std::to_string(first + static_cast<int>(i));
        return "(" + terms(s, keys, keyed, "") + ") " + op + " (" + params + ")";
    }
    // Binds a place from index first on; returns the next index.
    static int bind(Statement& st, const Place& p, bool keyed, int first) {
        if (keyed)
            for (const Key& k : p.key) {
                if (k.text)
                    st.bind(first++, std::string_view(k.s));
                else
                    st.bind(first++, k.n);
            }
        st.bind(first++, p.pos);
        st.bind(first++, p.id);
        return first;
    }
    static int bind(sqlite3_stmt* st, const Place& p, bool keyed, int first) {
        if (keyed)
            for (const Key& k : p.key) {
                if (k.text)
                    sqlite3_bind_text(st, first++, k.s.data(), static_cast<int>(k.s.size()),
                                      SQLITE_TRANSIENT);
                else
                    sqlite3_bind_double(st, first++, k.n);
            }
        sqlite3_bind_int64(st, first++, p.pos);
        sqlite3_bind_int64(st, first++, p.id);
        return first;
    }

    // The statement of a walk's batch; sorted false: the places beyond a bound, in no order.
    Statement& statement(SqliteStore& s, bool fwd, Bound bound, bool keyed, bool sorted = true) {
        const int shape =
            (fwd ? 1 : 0) | static_cast<int>(bound) << 1 | (keyed ? 8 : 0) | (sorted ? 0 : 16);
        auto it = statements.find(shape);
        if (it != statements.end()) return it->second;
        // A walk in the order of keys sorts what it selects: the records' places alone,
        // each record then read by its id. A walk through the file order's index takes the
        // fields along, as the file order's own walk does.
        std::string sql = "SELECT r.id, r.ver, r.pos" + stored_keys(s);
        if (!keyed)
            for (std::size_t i = 0; i < s.fields_.size(); ++i)
                sql += ", r.f" + std::to_string(i + 1);
        sql += " FROM records r";
        int limit = 1;
        if (bound != Bound::none) {
            const char* op =
                fwd ? (bound == Bound::strict ? ">" : ">=") : (bound == Bound::strict ? "<" : "<=");
            sql += " WHERE " + beyond(s, keyed, op, 1);
            limit += static_cast<int>((keyed ? keys.size() : 0) + 2);
        }
        if (!sorted) return statements.emplace(shape, Statement(s.db_, sql)).first->second;
        sql += " ORDER BY " + terms(s, keys, keyed, fwd ? "" : " DESC") + " LIMIT ?" +
               std::to_string(limit);
        return statements.emplace(shape, Statement(s.db_, sql)).first->second;
    }

    // --- places ------------------------------------------------------------------------

    // The place of the record id as the file holds it now; false when it is not there.
    bool look_up(SqliteStore& s, Id id, Place& out) {
        if (!place_of.column_count()) {
            std::string sql = "SELECT r.pos" + stored_keys(s) + " FROM records r WHERE r.id = ?1";
            place_of = Statement(s.db_, sql);
        }
        place_of.bind(1, id);
        const bool found = place_of.step();
        if (found) {
            out.id = id;
            out.pos = place_of.column_int(0);
            out.key = keys_of(s, place_of, 1);
        }
        place_of.reset();
        return found;
    }
    std::vector<Key> keys_of(const SqliteStore& s, const Statement& st, int column) const {
        std::vector<Key> out;
        for (std::size_t j = 0; j < keys.size(); ++j) {
            const int c = column + static_cast<int>(j);
            Key k;
            k.text = sort_rule(s.fields_[static_cast<std::size_t>(keys[j])]) == SortRule::text;
            if (k.text)
                k.s = st.column_text(c);
            else
                k.n = st.column_double(c);
            out.push_back(std::move(k));
        }
        return out;
    }
    // Whether the record of a place still stands there with the same keys; its file
    // position is then taken as it is now (the file may have been renumbered meanwhile).
    bool holds(SqliteStore& s, Place& p) {
        Place now;
        if (!look_up(s, p.id, now) || now.key != p.key) return false;
        p.pos = now.pos;
        return true;
    }
    // The place of id: where the handle found it, when it stands on it; else as it is now.
    bool place_of_id(SqliteStore& s, Id id, Place& out) {
        if (id == landing.id && id != end) {
            out = landing.place;
            return true;
        }
        return look_up(s, id, out);
    }

    // --- the snapshot ------------------------------------------------------------------

    bool sorted(SqliteStore& s) {
        if (sorted_now < 0) {
            const SortState state = s.load_sort_state();
            sorted_now = state.keys == encoded && state.misplaced == end ? 1 : 0;
        }
        return sorted_now == 1;
    }
    Version version(SqliteStore& s) {
        if (others_now < 0) {
            if (!data_version.column_count())
                data_version = Statement(s.db_, "PRAGMA data_version");
            others_now = data_version.step() ? data_version.column_int(0) : 0;
            data_version.reset();
        }
        return {others_now, sqlite3_total_changes64(s.db_.handle())};
    }
    void forget_snapshot() {
        for (Walk* w : {&forward, &backward}) {
            if (w->st) w->st->reset();
            w->st = nullptr;
            w->on_rest = false;
            w->rest = {};
        }
        sorted_now = -1;
        others_now = -1;
    }

    // --- walks -------------------------------------------------------------------------

    void start(SqliteStore& s, Walk& w, bool fwd, Bound bound, Place* from, long batch) {
        const bool in_place = from == nullptr || holds(s, *from);
        const bool keyed = !(in_place && sorted(s));
        if (w.st) w.st->reset();
        Statement& st = statement(s, fwd, from ? bound : Bound::none, keyed);
        st.reset();
        const int next = from ? bind(st, *from, keyed, 1) : 1;
        st.bind(next, static_cast<std::int64_t>(batch));
        w = Walk{&st, fwd, !keyed, batch, 0, {}, {}, 0, false};
    }
    // Whether a sorts before b in the order (forward), as SQLite's terms would sort them.
    bool before(const Place& a, const Place& b) const {
        for (std::size_t j = 0; j < a.key.size(); ++j) {
            const Key& x = a.key[j];
            const Key& y = b.key[j];
            if (x.text) {
                const std::size_t n = std::min(x.s.size(), y.s.size());
                int c = sqlite3_strnicmp(x.s.data(), y.s.data(), static_cast<int>(n));
                if (c == 0) c = x.s.size() < y.s.size() ? -1 : x.s.size() > y.s.size() ? 1 : 0;
                if (c != 0) return c < 0;
            } else if (x.n != y.n) {
                return x.n < y.n;
            }
        }
        return a.pos != b.pos ? a.pos < b.pos : a.id < b.id;
    }
    // The rest of the order beyond the walk's last place, selected in one pass and sorted.
    void take_rest(SqliteStore& s, Walk& w) {
        Place from = w.at;
        holds(s, from);
        Statement& st = statement(s, w.forward, Bound::strict, true, false);
        st.reset();
        bind(st, from, true, 1);
        std::vector<Place> rest;
        while (st.step())
            rest.push_back(Place{keys_of(s, st, 3), st.column_int(2), st.column_int(0)});
        st.reset();
        const bool fwd = w.forward;
        std::sort(rest.begin(), rest.end(), [&](const Place& a, const Place& b) {
            return fwd ? before(a, b) : before(b, a);
        });
        w.st = nullptr;
        w.rest = std::move(rest);
        w.in_rest = 0;
        w.on_rest = true;
    }
    // The next row of the walk (asking for the next batch when one ends full), landed on.
    Id step(SqliteStore& s, Walk& w) {
        if (w.on_rest) {
            if (w.in_rest == w.rest.size()) {
                w.on_rest = false;
                w.rest = {};
                return end;
            }
            w.at = std::move(w.rest[w.in_rest++]);  // each is taken once
            return w.at.id;
        }
        while (w.st) {
            if (w.st->step()) {
                ++w.taken;
                Statement& st = *w.st;
                const Id id = st.column_int(0);
                w.at = Place{keys_of(s, st, 3), st.column_int(2), id};
                if (w.wide) {
                    s.prefetched_seen_ = Seen{st.column_int(1), st.column_int(2)};
                    s.prefetched_ = s.row_values(st, 3 + static_cast<int>(keys.size()));
                    s.prefetched_id_ = id;
                }
                return id;
            }
            w.st->reset();
            if (w.batch < 0 || w.taken < w.batch) {
                w.st = nullptr;
                break;
            }
            // Beyond the first batch: the rest through the main key's index as SQLite walks
            // it, or else selected at once and sorted here.
            if (!w.wide && !on_index) {
                take_rest(s, w);
                return step(s, w);
            }
            Place from = w.at;
            start(s, w, w.forward, Bound::strict, &from, -1);
        }
        return end;
    }
    // Lands by a fresh walk: from the start or end of the order, or from a place.
    Id walk_to(SqliteStore& s, From how, Place* anchor) {
        const bool fwd = how != From::last && how != From::before;
        Walk& w = fwd ? forward : backward;
        start(s, w, fwd, how == From::at ? Bound::inclusive : Bound::strict, anchor, first_batch);
        const Id id = step(s, w);
        note(s, id, w.at, how, anchor);
        return id;
    }
    void note(SqliteStore& s, Id id, const Place& at, From how, const Place* anchor) {
        landing.anchor = anchor ? *anchor : Place{};
        note(s, id, at, how);
    }
    void note(SqliteStore& s, Id id, const Place& at, From how) {
        landing.id = id;
        landing.place = id == end ? Place{} : at;
        landing.from = how;
        landing.version = version(s);
    }
    // A next (or previous) from id: the walk steps on when it stands on id.
    Id move(SqliteStore& s, Id id, bool fwd) {
        Walk& w = fwd ? forward : backward;
        const From how = fwd ? From::after : From::before;
        if (w.active() && w.at.id == id) {
            // The place of id, where the handle found it, is the anchor of the next landing.
            Place from = id == landing.id ? std::move(landing.place) : w.at;
            const Id to = step(s, w);
            landing.anchor = std::move(from);
            note(s, to, w.at, how);
            return to;
        }
        Place from;
        if (!place_of_id(s, id, from)) return end;
        return walk_to(s, how, &from);
    }
};

void SqliteStore::DropOrder::operator()(Order* o) const {
    delete o;
}

std::vector<int> SqliteStore::field_indices(const std::vector<std::string>& names) const {
    std::vector<int> keys;
    for (const std::string& name : names) {
        std::size_t i = 0;
        while (i < fields_.size() && fields_[i].name != name) ++i;
        if (i == fields_.size())
            throw StoreError(path_ + " has no field named \"" + name + "\" to read by.");
        keys.push_back(static_cast<int>(i));
    }
    return keys;
}

void SqliteStore::read_in_order(const std::vector<std::string>& names) {
    check_open();
    std::vector<int> keys = field_indices(names);
    order_.reset();
    release();  // a walk of the file order stops here
    if (keys.empty()) return;
    std::unique_ptr<Order, DropOrder> order(new Order);
    order->encoded = encode_keys(keys);
    order->on_index = has_index_on(keys.front());
    order->keys = std::move(keys);
    order_ = std::move(order);
}

bool SqliteStore::sorted_by(const std::vector<std::string>& names) {
    check_open();
    const std::vector<int> keys = field_indices(names);
    begin_reading();
    try {
        const SortState state = load_sort_state();
        return keys.empty() || (state.keys == encode_keys(keys) && state.misplaced == end);
    } catch (const SqliteError& e) {
        rethrow(e, "reading it");
    }
}

void SqliteStore::forget_order_walks() {
    order_->forget_snapshot();
}

CardfileStore::Id SqliteStore::ordered_first() {
    try {
        return order_->walk_to(*this, Order::From::first, nullptr);
    } catch (const SqliteError& e) {
        rethrow(e, "reading it");
    }
}

CardfileStore::Id SqliteStore::ordered_last() {
    try {
        return order_->walk_to(*this, Order::From::last, nullptr);
    } catch (const SqliteError& e) {
        rethrow(e, "reading it");
    }
}

CardfileStore::Id SqliteStore::ordered_next(Id id) {
    try {
        return order_->move(*this, id, true);
    } catch (const SqliteError& e) {
        rethrow(e, "reading it");
    }
}

CardfileStore::Id SqliteStore::ordered_previous(Id id) {
    try {
        return order_->move(*this, id, false);
    } catch (const SqliteError& e) {
        rethrow(e, "reading it");
    }
}

// A record the handle is put on (return_to_position): its place is where it is now.
bool SqliteStore::ordered_exists(Id id) {
    try {
        Order& o = *order_;
        Order::Place at;
        if (!o.look_up(*this, id, at)) return false;
        o.note(*this, id, at, Order::From::at, &at);
        return true;
    } catch (const SqliteError& e) {
        rethrow(e, "reading it");
    }
}

CardfileStore::Id SqliteStore::settle(Id id) {
    if (!order_ || id == end || !db_.is_open()) return id;
    Order& o = *order_;
    if (id != o.landing.id) return id;
    begin_reading();
    try {
        if (o.version(*this) == o.landing.version) return id;
        Order::Place anchor = o.landing.anchor;
        const bool from_a_place =
            o.landing.from != Order::From::first && o.landing.from != Order::From::last;
        return o.walk_to(*this, o.landing.from, from_a_place ? &anchor : nullptr);
    } catch (const SqliteError& e) {
        rethrow(e, "reading it");
    }
}

bool SqliteStore::order_by_pos(Id from) {
    Order& o = *order_;
    if (!o.sorted(*this)) return false;
    if (from == end) return true;
    Order::Place p;
    if (!o.place_of_id(*this, from, p)) return false;
    return o.holds(*this, p);
}

bool SqliteStore::ordered_range(Id from, bool strict, int first_param, OrderedRange& out) {
    Order& o = *order_;
    Order::Place p;
    if (!o.place_of_id(*this, from, p)) return false;
    o.holds(*this, p);
    out.where = o.beyond(*this, true, strict ? ">" : ">=", first_param);
    out.order = Order::terms(*this, o.keys, true, "");
    out.bind = [p, first_param](sqlite3_stmt* st) { Order::bind(st, p, true, first_param); };
    return true;
}

}  // namespace varnel
