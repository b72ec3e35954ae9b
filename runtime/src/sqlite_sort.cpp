// Sorting a cardfile: the whole file by a list of fields, or the one record out of place
// moved where a full sort would put it; the file remembers what it is sorted by.
#include <cstdint>
#include <exception>
#include <limits>
#include <string>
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
    return true;
}

void SqliteStore::sort(const std::vector<std::string>& names) {
    check_open();
    release();  // a write takes the file lock for itself
    const std::vector<int> keys = sort_keys_of(names);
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

}  // namespace varnel
