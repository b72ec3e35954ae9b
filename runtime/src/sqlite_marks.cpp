// The marks of where records came from, in the marks table of a cardfile (format 3 on),
// and records added with them in one transaction, in the file's order.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "sqlite_connection.h"
#include "sqlite_schema.h"
#include "sqlite_statements.h"
#include "sqlite_store.h"

namespace varnel {

using sqlite::SqliteError;
using sqlite::Statement;
using sqlite::Transaction;

namespace {

// Records of an import placed one at a time when there are this many records of the file
// for each of them at least; a larger share is put in order with the whole file at once.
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
    const std::vector<int> keys = sort_keys_of(sort_keys);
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

}  // namespace varnel
