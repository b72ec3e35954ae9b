// Reading a server file in an order of one handle's own: by some of its fields with the
// sort's comparisons (server_store.cpp key_expr), ties in file order, without writing
// anything, so that a report never reorders a file that others have open. A place in the
// order is a record's key values as the server computes them, its file position and its
// id; the moves are keyset queries beyond a place, the first batch small (a page) and each
// next one eight times larger. The handle remembers how it landed (first, last, after the
// record a next came from, before the one a previous came from, at a record it was put on);
// after the program waited, when it goes on, the place is found again that way (settle),
// as the file now is, so that a report never repeats or skips a record.
#include <cmath>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include <varnel/record_test.h>

#include "server_store.h"

namespace varnel::server {
namespace {

constexpr long first_batch = 32;
constexpr long largest_batch = 65536;

enum How { first_of = 0, last_of = 1, after = 2, before = 3, at = 4 };

}  // namespace

struct ServerStore::Order {
    std::vector<int> keys;
    std::string encoded;
    struct Place {
        std::vector<std::string> key;  // as the server gives the key expressions, in text
        std::int64_t pos = 0;
        Id id = end;
    };
    struct Row {
        Place place;
        Seen seen;
        std::vector<Value> values;
    };
    struct Walk {
        bool forward = true;
        std::deque<Row> rows;
        Place last;  // the place of the last row handed out
        long batch = 0;
        bool complete = false;
        bool active = false;
    };
    struct Landing {
        Id id = end;
        Place place;
        int how = first_of;
        Place anchor;
    };
    Landing landing;
    Walk forward, backward;
    bool waited = false;  // the program waited since the landing: the file may have changed

    void forget_walks() {
        forward = Walk{};
        backward = Walk{};
    }
};

void ServerStore::DropOrder::operator()(Order* o) const {
    delete o;
}

std::vector<int> ServerStore::field_indices(const std::vector<std::string>& names,
                                            const char* doing) const {
    std::vector<int> keys;
    for (const std::string& name : names) {
        std::size_t i = 0;
        while (i < card_.fields.size() && card_.fields[i].name != name) ++i;
        if (i == card_.fields.size())
            throw StoreError(say("has no field named \"" + name + "\" to " + doing + "."));
        keys.push_back(static_cast<int>(i));
    }
    return keys;
}

void ServerStore::order_waits() {
    order_->waited = true;
    order_->forget_walks();
}

void ServerStore::read_in_order(const std::vector<std::string>& names) {
    std::vector<int> keys = field_indices(names, "read by");
    order_.reset();
    release();
    if (keys.empty()) return;
    std::unique_ptr<Order, DropOrder> o(new Order);
    o->encoded = encode_keys(keys);
    o->keys = std::move(keys);
    order_ = std::move(o);
}

bool ServerStore::sorted_by(const std::vector<std::string>& names) {
    const std::vector<int> keys = field_indices(names, "sort by");
    if (keys.empty()) return true;
    return guarded("reading", [&] {
        pg::Result r =
            exec("SELECT sort_keys, sort_misplaced IS NULL FROM varnel.files WHERE id = $1",
                 pg::Params().int64(file_id_));
        return r.rows() == 1 && r.text(0, 0) == encode_keys(keys) && r.boolean(0, 1);
    });
}

// "k0, k1, ..., pos, id" in the order's terms, as the sort compares them.
std::string ServerStore::ordered_terms(const char* prefix) const {
    return order_terms(order_->keys, prefix);
}

namespace {

// The key expressions cast to text, to carry a place from one query to the next.
std::string key_columns(const std::vector<std::string>& exprs) {
    std::string s;
    for (const std::string& e : exprs) s += ", (" + e + ")::text";
    return s;
}

}  // namespace

// The place of the record $1 in the order, as a row f(k0.., pos, id) of a query.
static std::string place_cte(const ServerStore& s, const std::vector<std::string>& exprs,
                             const std::string& table, const char* name, int param) {
    std::string cols;
    for (std::size_t i = 0; i < exprs.size(); ++i)
        cols += exprs[i] + " AS k" + std::to_string(i) + ", ";
    (void)s;
    return std::string(name) + " AS (SELECT " + cols + "r.pos, r.id FROM " + table +
           " r WHERE r.id = $" + std::to_string(param) + ")";
}

// The rows of the order beyond a place (or from its start), with their key values.
static std::string beyond_sql(const std::vector<std::string>& exprs,
                              const std::vector<std::string>& casts, const char* op,
                              std::size_t first_param) {
    std::string left, right;
    for (std::size_t i = 0; i < exprs.size(); ++i) {
        left += exprs[i] + ", ";
        right += "$" + std::to_string(first_param + i) + "::" + casts[i] + ", ";
    }
    const std::size_t n = exprs.size();
    return "(" + left + "r.pos, r.id) " + op + " (" + right + "$" +
           std::to_string(first_param + n) + "::bigint, $" + std::to_string(first_param + n + 1) +
           "::bigint)";
}

CardfileStore::Id ServerStore::ordered_move(int how, Id id) {
    return guarded("reading", [&]() -> Id {
        Order& o = *order_;
        prefetched_.id = end;
        std::vector<std::string> exprs, casts;
        for (int k : o.keys) {
            exprs.push_back(key_expr(k, "r."));
            const SortRule rule = sort_rule(card_.fields[static_cast<std::size_t>(k)]);
            casts.push_back(rule == SortRule::text   ? "text COLLATE \"C\""
                            : rule == SortRule::date ? "bigint"
                                                     : "double precision");
        }
        const auto place_of = [&](Id of, Order::Place& out) {
            if (of == o.landing.id && !o.waited) {
                out = o.landing.place;
                return true;
            }
            pg::Result r = exec(
                "SELECT r.pos" + key_columns(exprs) + " FROM " + table() + " r WHERE r.id = $1",
                pg::Params().int64(of));
            if (r.rows() == 0) return false;
            out.id = of;
            out.pos = r.int64(0, 0);
            out.key.clear();
            for (std::size_t i = 0; i < exprs.size(); ++i)
                out.key.emplace_back(r.text(0, static_cast<int>(i) + 1));
            return true;
        };
        // A batch of the walk beyond its last place (or from the start of the order).
        const auto fetch = [&](Order::Walk& w, const Order::Place* from, bool inclusive) {
            pg::Params p;
            std::string sql = "SELECT r.id, r.ver, r.pos" + key_columns(exprs) + columns("r.") +
                              " FROM " + table() + " r";
            if (from) {
                for (const std::string& k : from->key) p.text(k);
                p.int64(from->pos).int64(from->id);
                sql +=
                    " WHERE " +
                    beyond_sql(exprs, casts,
                               w.forward ? (inclusive ? ">=" : ">") : (inclusive ? "<=" : "<"), 1);
            }
            std::string order;
            for (int k : o.keys) order += key_expr(k, "r.") + (w.forward ? ", " : " DESC, ");
            order += w.forward ? "r.pos, r.id" : "r.pos DESC, r.id DESC";
            sql += " ORDER BY " + order + " LIMIT " + std::to_string(w.batch);
            pg::Result r = exec(sql, p);
            const int nk = static_cast<int>(exprs.size());
            for (int i = 0; i < r.rows(); ++i) {
                Order::Row row;
                row.place.id = r.int64(i, 0);
                row.seen = Seen{r.int64(i, 1), r.int64(i, 2)};
                row.place.pos = r.int64(i, 2);
                for (int k = 0; k < nk; ++k) row.place.key.emplace_back(r.text(i, 3 + k));
                row.values = row_values(r, i, 3 + nk);
                w.rows.push_back(std::move(row));
            }
            w.complete = r.rows() < w.batch;
        };
        const auto step = [&](Order::Walk& w) -> Id {
            if (w.rows.empty() && !w.complete) {
                w.batch = std::min(w.batch * 8, largest_batch);
                const Order::Place from = w.last;
                fetch(w, &from, false);
            }
            if (w.rows.empty()) {
                w.active = false;
                return end;
            }
            Order::Row row = std::move(w.rows.front());
            w.rows.pop_front();
            w.last = row.place;
            prefetched_ = Row{row.place.id, row.seen, std::move(row.values)};
            return row.place.id;
        };
        const auto land = [&](Id to, const Order::Place& place, int landed_how,
                              const Order::Place& anchor) {
            o.landing = Order::Landing{to, to == end ? Order::Place{} : place, landed_how, anchor};
            o.waited = false;
            return to;
        };
        // A fresh walk: from the start or end of the order, or from a place. A place whose
        // record still stands there with the same keys is taken at its file position now
        // (another program may have sorted the file meanwhile).
        const auto walk_to = [&](int landed_how, Order::Place* anchor) -> Id {
            const bool fwd = landed_how != last_of && landed_how != before;
            Order::Place now;
            if (anchor && anchor->id != end && o.waited && place_of(anchor->id, now) &&
                now.key == anchor->key)
                anchor->pos = now.pos;
            Order::Walk& w = fwd ? o.forward : o.backward;
            w = Order::Walk{};
            w.forward = fwd;
            w.active = true;
            w.batch = first_batch;
            fetch(w, anchor, landed_how == at);
            const Id to = step(w);
            return land(to, w.last, landed_how, anchor ? *anchor : Order::Place{});
        };

        switch (how) {
            case first_of:
            case last_of:
                return walk_to(how, nullptr);
            case after:
            case before: {
                Order::Walk& w = how == after ? o.forward : o.backward;
                Order::Place from;
                if (w.active && w.last.id == id && !o.waited) {
                    from = w.last;
                    const Id to = step(w);
                    return land(to, w.last, how, from);
                }
                if (!place_of(id, from)) return end;
                return walk_to(how, &from);
            }
            default: {  // settle: the landing found again as the file now is
                Order::Place anchor = o.landing.anchor;
                const int landed_how = o.landing.how;
                return walk_to(landed_how,
                               landed_how == first_of || landed_how == last_of ? nullptr : &anchor);
            }
        }
    });
}

// A record the handle is put on (return_to_position): its place is where it is now.
bool ServerStore::ordered_exists(Id id) {
    return guarded("reading", [&] {
        Order& o = *order_;
        std::string cols;
        for (int k : o.keys) cols += ", (" + key_expr(k, "r.") + ")::text";
        pg::Result r = exec("SELECT r.pos" + cols + " FROM " + table() + " r WHERE r.id = $1",
                            pg::Params().int64(id));
        if (r.rows() == 0) return false;
        Order::Place p;
        p.id = id;
        p.pos = r.int64(0, 0);
        for (std::size_t i = 0; i < o.keys.size(); ++i)
            p.key.emplace_back(r.text(0, static_cast<int>(i) + 1));
        o.landing = Order::Landing{id, p, at, p};
        o.waited = false;
        o.forget_walks();
        return true;
    });
}

// The records at a place of the order and beyond: "(keys, pos, id) >= (f.k0, .., f.pos, f.id)".
static std::string from_place(const std::vector<std::string>& exprs, const char* op,
                              const char* f) {
    std::string left, right;
    for (std::size_t i = 0; i < exprs.size(); ++i) {
        left += exprs[i] + ", ";
        right += std::string(f) + ".k" + std::to_string(i) + ", ";
    }
    return "(" + left + "r.pos, r.id) " + op + " (" + right + f + ".pos, " + f + ".id)";
}

std::vector<std::string> ServerStore::ordered_exprs() const {
    std::vector<std::string> exprs;
    for (int k : order_->keys) exprs.push_back(key_expr(k, "r."));
    return exprs;
}

CardfileStore::Id ServerStore::ordered_find(Id from, const RecordTest& test) {
    return guarded("reading", [&] {
        const std::vector<std::string> exprs = ordered_exprs();
        pg::Params p;
        p.int64(from);
        const std::string where = condition(test, p);
        pg::Result r =
            exec("WITH " + place_cte(*this, exprs, table(), "f", 1) + " SELECT r.id FROM " +
                     table() + " r, f WHERE " + from_place(exprs, ">=", "f") + " AND " + where +
                     " ORDER BY " + ordered_terms("r.") + " LIMIT 1",
                 p);
        return r.rows() == 1 ? r.int64(0, 0) : end;
    });
}

long ServerStore::ordered_count_between(Id from, Id to) {
    return guarded("reading", [&] {
        const std::vector<std::string> exprs = ordered_exprs();
        pg::Params p;
        p.int64(from);
        std::string sql = "WITH " + place_cte(*this, exprs, table(), "f", 1);
        std::string where = from_place(exprs, ">=", "f");
        std::string tables = table() + " r, f";
        if (to != end) {
            p.int64(to);
            sql += ", " + place_cte(*this, exprs, table(), "t", 2);
            where += " AND " + from_place(exprs, "<", "t");
            tables += ", t";
        }
        pg::Result r = exec(sql + " SELECT count(*) FROM " + tables + " WHERE " + where, p);
        return static_cast<long>(r.int64(0, 0));
    });
}

CardfileStore::Id ServerStore::ordered_nth(long k) {
    return guarded("reading", [&] {
        pg::Result r = exec("SELECT r.id FROM " + table() + " r ORDER BY " + ordered_terms("r.") +
                                " OFFSET $1::bigint LIMIT 1",
                            pg::Params().int64(k));
        return r.rows() == 1 ? r.int64(0, 0) : end;
    });
}

CardfileStore::Id ServerStore::settle(Id id) {
    if (!order_ || id == end || id != order_->landing.id || !order_->waited) return id;
    return ordered_move(-1, id);
}

}  // namespace varnel::server
