// Whole-file questions answered by SQLite: a record test runs inside the query as a
// function of our own (varnel_test, varnel_gather) on the values the card would hold, so
// the rules are the run time's exactly (record_test.h). The statements name only our own
// columns; the test reaches the function through the connection's own slot, set only
// while our statement runs, never through SQL text or a value a file could hold.
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include <varnel/record_test.h>

#include "sqlite_plan.h"
#include "sqlite_statements.h"
#include "sqlite_store.h"

namespace varnel {
namespace {

using sqlite::SqliteError;
using sqlite::Statement;

// Records walked through the order index, testing each, before a search turns to one
// pass over the whole table: a match close by is found without that pass.
constexpr int walk_before_scan = 256;

bool plain(const unsigned char* s, int n) {
    for (int i = 0; i < n; ++i)
        if (s[i] < 0x20 || s[i] > 0x7E) return false;
    return true;
}

// A condition on the value of one column, as a read would hand it to the card.
bool holds(const RecordTest::Condition& c, sqlite3_value* v) {
    if (c.object.kind == Kind::text) {
        const auto* t = sqlite3_value_text(v);
        const int n = sqlite3_value_bytes(v);
        if (!t) return RecordTest::holds(c, std::string_view());
        const std::string_view raw(reinterpret_cast<const char*>(t), static_cast<std::size_t>(n));
        if (plain(t, n) || kept_as_stored(raw)) return RecordTest::holds(c, raw);
        return RecordTest::holds(c, stored_text(std::string(raw)));
    }
    const double d = sqlite3_value_double(v);
    return RecordTest::holds(c, std::isnan(d) ? 0.0 : d);
}

bool passes(const RecordTest& test, sqlite3_value** args) {
    const auto& conditions = test.conditions();
    for (std::size_t i = 0; i < conditions.size(); ++i)
        if (!holds(conditions[i], args[i])) return false;
    return true;
}

struct Gather;

// What our statement hands the functions while it runs.
struct Slot {
    const RecordTest* test = nullptr;
    Gather* gather = nullptr;
};

// Sets the slot for one statement and empties it again.
struct InSlot {
    InSlot(Slot& s, const RecordTest* t, Gather* g) : slot(s) {
        slot.test = t;
        slot.gather = g;
    }
    ~InSlot() { slot = Slot{}; }
    Slot& slot;
};

// varnel_test(column of each condition...): 1 when the record passes.
void test_function(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    const RecordTest* test = static_cast<Slot*>(sqlite3_user_data(ctx))->test;
    if (!test || static_cast<std::size_t>(argc) != test->conditions().size()) {
        sqlite3_result_error(ctx, "varnel_test: no record test", -1);
        return;
    }
    sqlite3_result_int(ctx, passes(*test, argv) ? 1 : 0);
}

// What varnel_gather collects: for each record passing any test, its place in file order,
// its id, the tests it passes and the numbers of the fields asked for.
struct Gather {
    const std::vector<RecordTest>* tests = nullptr;
    std::size_t fields = 0;
    std::vector<std::int64_t> pos;
    std::vector<std::int64_t> ids;
    std::vector<unsigned> passed;
    std::vector<double> numbers;  // fields per record
    std::size_t text_fields = 0;
    std::vector<std::string> texts;  // text_fields per record, as read() gives them
    std::vector<long> counts;        // per test, the records that pass it
    bool filtered = false;           // the query passes only the records of the one test
    bool failed = false;
};

// varnel_gather(pos, id, columns of every condition of every test..., fields..., text fields...)
void gather_step(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    Gather* g = static_cast<Slot*>(sqlite3_user_data(ctx))->gather;
    if (!g) {
        sqlite3_result_error(ctx, "varnel_gather: no gather", -1);
        return;
    }
    int at = 2;
    unsigned passed = g->filtered ? 1u : 0u;
    for (std::size_t t = 0; !g->filtered && t < g->tests->size(); ++t) {
        const RecordTest& test = (*g->tests)[t];
        const int n = static_cast<int>(test.conditions().size());
        if (at + n > argc) {
            g->failed = true;
            return;
        }
        if (passes(test, argv + at)) {
            passed |= 1u << t;
            ++g->counts[t];
        }
        at += n;
    }
    if ((passed & 1u) == 0) return;
    g->pos.push_back(sqlite3_value_int64(argv[0]));
    g->ids.push_back(sqlite3_value_int64(argv[1]));
    g->passed.push_back(passed);
    for (std::size_t f = 0; f < g->fields; ++f) {
        const double d = at + static_cast<int>(f) < argc
                             ? sqlite3_value_double(argv[at + static_cast<int>(f)])
                             : 0;
        g->numbers.push_back(std::isnan(d) ? 0.0 : d);
    }
    at += static_cast<int>(g->fields);
    for (std::size_t f = 0; f < g->text_fields; ++f) {
        const int a = at + static_cast<int>(f);
        const auto* t = a < argc ? sqlite3_value_text(argv[a]) : nullptr;
        if (!t) {
            g->texts.emplace_back();
            continue;
        }
        const int n = sqlite3_value_bytes(argv[a]);
        std::string raw(reinterpret_cast<const char*>(t), static_cast<std::size_t>(n));
        g->texts.push_back(plain(t, n) || kept_as_stored(raw) ? std::move(raw)
                                                              : stored_text(std::move(raw)));
    }
}

void gather_final(sqlite3_context* ctx) {
    sqlite3_result_null(ctx);
}

std::string column(int field) {
    return "f" + std::to_string(field + 1);
}

// The column of each condition, in order: after other arguments (", f1, f5"), or as the
// first ("f1, f5").
std::string test_columns(const RecordTest& test, bool after = true) {
    std::string s;
    for (const auto& c : test.conditions())
        s += (after || !s.empty() ? ", " : "") + column(c.field);
    return s;
}

}  // namespace

// Statements prepared on first use, by their text (which holds only column names).
struct SqliteStore::Queries {
    explicit Queries(sqlite3* connection) : db(connection) {}
    ~Queries() {
        for (auto& [sql, st] : cache) sqlite3_finalize(st);
    }
    sqlite3_stmt* get(const std::string& sql) {
        auto it = cache.find(sql);
        if (it != cache.end()) return it->second;
        // Our own queries pass a function one column per condition: allow more arguments
        // than files' own SQL gets while they are prepared.
        const int kept = sqlite3_limit(db, SQLITE_LIMIT_FUNCTION_ARG, 127);
        sqlite3_stmt* st = nullptr;
        const int rc =
            sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        sqlite3_limit(db, SQLITE_LIMIT_FUNCTION_ARG, kept);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st);
            throw SqliteError(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
        }
        return cache.emplace(sql, st).first->second;
    }
    sqlite3* db;
    std::map<std::string, sqlite3_stmt*> cache;
    Slot slot;
};

void SqliteStore::DropQueries::operator()(Queries* q) const {
    delete q;
}

SqliteStore::Queries& SqliteStore::queries() {
    if (!queries_) {
        sqlite3* db = db_.handle();
        std::unique_ptr<Queries, DropQueries> q(new Queries(db));
        constexpr int flags = SQLITE_UTF8 | SQLITE_DIRECTONLY;
        int rc = sqlite3_create_function_v2(db, "varnel_test", -1, flags, &q->slot, test_function,
                                            nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            rc = sqlite3_create_function_v2(db, "varnel_gather", -1, flags, &q->slot, nullptr,
                                            gather_step, gather_final, nullptr);
        if (rc != SQLITE_OK) throw SqliteError(rc, say_unreadable());
        queries_ = std::move(q);
    }
    return *queries_;
}

namespace {

// Steps a statement to its first row; the caller reads it before the statement is reset.
bool first_row(sqlite3* db, sqlite3_stmt* st) {
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    const int code = sqlite3_extended_errcode(db);
    const std::string what = sqlite3_errmsg(db);
    sqlite3_reset(st);
    throw SqliteError(code, what);
}

struct Reset {
    sqlite3_stmt* st;
    ~Reset() {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

void bind_plan(sqlite3_stmt* st, const IndexPlan& plan) {
    int i = 1;
    for (const IndexPlan::Bind& b : plan.binds) {
        switch (b.type) {
            case IndexPlan::Bind::Type::integer:
                sqlite3_bind_int64(st, i, b.integer);
                break;
            case IndexPlan::Bind::Type::real:
                sqlite3_bind_double(st, i, b.real);
                break;
            case IndexPlan::Bind::Type::text:
                sqlite3_bind_text(st, i, b.text.data(), static_cast<int>(b.text.size()),
                                  SQLITE_TRANSIENT);
                break;
        }
        ++i;
    }
}

// The records of a plan on its index: "FROM records INDEXED BY ... WHERE terms", with the
// record test itself when the terms are not exact.
std::string from_plan(const IndexPlan& plan, const RecordTest& test) {
    std::string sql = " FROM records INDEXED BY " + plan.index + " WHERE " + plan.where;
    if (!plan.exact) sql += " AND varnel_test(" + test_columns(test, false) + ")";
    return sql;
}

}  // namespace

// A plan on the file's indexes, when the clean mark says that they answer as the card
// would (else every record is tested).
bool SqliteStore::has_index_on(int field) const {
    if (sort_rule(fields_[static_cast<std::size_t>(field)]) == SortRule::date) return false;
    for (const IndexFields& index : in_file_)
        if (index.front() == field) return true;
    return false;
}

IndexPlan SqliteStore::plan(const RecordTest& test) {
    if (in_file_.empty() || !clean()) return {};
    return plan_for(test, fields_, in_file_);
}

std::string SqliteStore::say_unreadable() const {
    return path_ + " could not be read.";
}

CardfileStore::Id SqliteStore::find(Id from, const RecordTest& test) {
    check_open();
    begin_reading();
    if (from == end) return end;
    try {
        if (order_ && !order_by_pos(from)) return ordered_find(from, test);
        Queries& q = queries();
        sqlite3* db = db_.handle();
        const IndexPlan p = plan(test);
        if (p.way == IndexPlan::Way::none) return end;
        if (p.way == IndexPlan::Way::index) {
            // The first record the index gives at or after `from` in file order.
            const std::string at = std::to_string(p.binds.size() + 1);
            sqlite3_stmt* st = q.get("SELECT id" + from_plan(p, test) +
                                     " AND (pos, id) >= (SELECT pos, id FROM records WHERE id = ?" +
                                     at + ") ORDER BY pos, id LIMIT 1");
            const InSlot in(q.slot, &test, nullptr);
            Reset r{st};
            bind_plan(st, p);
            sqlite3_bind_int64(st, static_cast<int>(p.binds.size() + 1), from);
            return first_row(db, st) ? sqlite3_column_int64(st, 0) : end;
        }
        const std::string cols = test_columns(test);
        // The walk: the next records in file order, each tested.
        sqlite3_stmt* walk = q.get(
            "SELECT id FROM (SELECT r.id AS id, r.pos AS pos" +
            [&] {
                std::string s;
                for (const auto& c : test.conditions())
                    s += ", r." + column(c.field) + " AS c" +
                         std::to_string(&c - test.conditions().data());
                return s;
            }() +
            " FROM records r, records f WHERE f.id = ?2 AND (r.pos, r.id) >= (f.pos, f.id)"
            " ORDER BY r.pos, r.id LIMIT ?3) WHERE varnel_test(" +
            [&] {
                std::string s;
                for (std::size_t i = 0; i < test.conditions().size(); ++i)
                    s += (i ? ", c" : "c") + std::to_string(i);
                return s;
            }() +
            ") ORDER BY pos, id LIMIT 1");
        const InSlot in(q.slot, &test, nullptr);
        {
            Reset r{walk};
            sqlite3_bind_int64(walk, 2, from);
            sqlite3_bind_int(walk, 3, walk_before_scan);
            if (first_row(db, walk)) return sqlite3_column_int64(walk, 0);
        }
        // Not close by: one pass over the table for the first passing record from there on
        // (from the first record, no record needs its place compared).
        std::int64_t from_pos = 0;
        {
            sqlite3_stmt* place = q.get("SELECT pos FROM records WHERE id = ?1");
            Reset r{place};
            sqlite3_bind_int64(place, 1, from);
            if (!first_row(db, place)) return end;
            from_pos = sqlite3_column_int64(place, 0);
        }
        const bool from_first = from == nth(0);
        sqlite3_stmt* scan = q.get(
            "SELECT id FROM records NOT INDEXED WHERE varnel_test(" + test_columns(test, false) +
            ")" + (from_first ? "" : " AND (pos > ?1 OR (pos = ?1 AND id >= ?2))") +
            " ORDER BY pos, id LIMIT 1");
        Reset r{scan};
        if (!from_first) {
            sqlite3_bind_int64(scan, 1, from_pos);
            sqlite3_bind_int64(scan, 2, from);
        }
        return first_row(db, scan) ? sqlite3_column_int64(scan, 0) : end;
    } catch (const SqliteError& e) {
        rethrow(e, "reading it");
    }
}

long SqliteStore::count_between(Id from, Id to) {
    check_open();
    begin_reading();
    if (from == end) return 0;
    try {
        if (order_ && !(order_by_pos(from) && order_by_pos(to)))
            return ordered_count_between(from, to);
        // A `to` that is not in the file, or not after `from`, is never met: up to the end.
        const std::int64_t f = place_of(from);
        if (f == 0 && !exists(from)) return 0;
        if (to != end) {
            const std::int64_t t = place_of(to);
            if ((t == 0 && !exists(to)) || t < f || (t == f && to < from)) to = end;
        }
        if (dense()) {
            // Places gap apart from gap on: counted from the places themselves.
            const std::int64_t t = to == end ? (count() + 1) * gap : place_of(to);
            return static_cast<long>((t - f) / gap);
        }
        Queries& q = queries();
        sqlite3_stmt* st =
            to == end
                ? q.get(
                      "SELECT count(*) FROM records r, records f WHERE f.id = ?1 AND r.pos >= f.pos"
                      " AND (r.pos, r.id) >= (f.pos, f.id)")
                : q.get(
                      "SELECT count(*) FROM records r, records f, records t WHERE f.id = ?1"
                      " AND t.id = ?2 AND r.pos BETWEEN f.pos AND t.pos"
                      " AND (r.pos, r.id) >= (f.pos, f.id) AND (r.pos, r.id) < (t.pos, t.id)");
        Reset r{st};
        sqlite3_bind_int64(st, 1, from);
        sqlite3_bind_int64(st, 2, to);
        return first_row(db_.handle(), st) ? static_cast<long>(sqlite3_column_int64(st, 0)) : 0;
    } catch (const SqliteError& e) {
        rethrow(e, "reading it");
    }
}

// The place of a record in the order column, 0 when it is not in the file.
std::int64_t SqliteStore::place_of(Id id) {
    Statement& st = st_->own_pos;
    st.bind(1, id);
    const std::int64_t p = st.step() ? st.column_int(0) : 0;
    st.reset();
    return p;
}

long SqliteStore::count_passing(const RecordTest& test) {
    check_open();
    begin_reading();
    try {
        Queries& q = queries();
        const IndexPlan p = plan(test);
        if (p.way == IndexPlan::Way::none) return 0;
        if (p.way == IndexPlan::Way::scan && test.conditions().empty()) return count();
        sqlite3_stmt* st =
            p.way == IndexPlan::Way::index
                ? q.get("SELECT count(*)" + from_plan(p, test))
                : q.get("SELECT count(*) FROM records NOT INDEXED WHERE varnel_test(" +
                        test_columns(test, false) + ")");
        const InSlot in(q.slot, &test, nullptr);
        Reset r{st};
        bind_plan(st, p);
        return first_row(db_.handle(), st) ? static_cast<long>(sqlite3_column_int64(st, 0)) : 0;
    } catch (const SqliteError& e) {
        rethrow(e, "reading it");
    }
}

CardfileStore::Id SqliteStore::nth(long k) {
    check_open();
    begin_reading();
    if (k < 0) return end;
    try {
        // In a reading order of its own: the walk, stepped k times.
        if (order_ && !order_by_pos()) return CardfileStore::nth(k);
        const long n = count();
        if (k >= n) return end;
        if (dense()) {
            Statement& at = st_->at_pos;
            at.bind(1, (static_cast<std::int64_t>(k) + 1) * gap);
            const Id id = at.step() ? at.column_int(0) : end;
            at.reset();
            return id;
        }
        // From whichever end is nearer, never stepping over more than half the file.
        const bool back = k >= n / 2;
        sqlite3_stmt* st = queries().get(
            back ? "SELECT id FROM records ORDER BY pos DESC, id DESC LIMIT 1 OFFSET ?1"
                 : "SELECT id FROM records ORDER BY pos, id LIMIT 1 OFFSET ?1");
        Reset r{st};
        sqlite3_bind_int64(st, 1, back ? n - 1 - k : k);
        return first_row(db_.handle(), st) ? sqlite3_column_int64(st, 0) : end;
    } catch (const SqliteError& e) {
        rethrow(e, "reading it");
    }
}

namespace {

// Visits what a gather collected in file order (by order column, then id).
void visit_in_order(const Gather& g, const CardfileStore::VisitTexts& visit) {
    const std::size_t n = g.ids.size();
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    const auto before = [&](std::size_t a, std::size_t b) {
        return g.pos[a] != g.pos[b] ? g.pos[a] < g.pos[b] : g.ids[a] < g.ids[b];
    };
    bool in_order = true;
    for (std::size_t i = 1; in_order && i < n; ++i) in_order = before(i - 1, i);
    if (!in_order) std::sort(order.begin(), order.end(), before);
    for (const std::size_t i : order)
        visit(g.ids[i], g.passed[i], g.numbers.data() + i * g.fields,
              g.texts.data() + i * g.text_fields);
}

// A text column as read() gives it.
std::string taken_text(sqlite3_stmt* st, int c) {
    const auto* t = sqlite3_column_text(st, c);
    if (!t) return {};
    const int n = sqlite3_column_bytes(st, c);
    std::string raw(reinterpret_cast<const char*>(t), static_cast<std::size_t>(n));
    return plain(t, n) || kept_as_stored(raw) ? raw : stored_text(std::move(raw));
}

// Steps a planned statement: place, id, the other tests' columns, numbers, texts.
void gather_rows(sqlite3* db, sqlite3_stmt* st, const std::vector<RecordTest>& tests,
                 std::size_t fields, std::size_t text_fields, Gather& g) {
    for (int rc = sqlite3_step(st); rc != SQLITE_DONE; rc = sqlite3_step(st)) {
        if (rc != SQLITE_ROW) throw SqliteError(sqlite3_extended_errcode(db), sqlite3_errmsg(db));
        int c = 2;
        unsigned passed = 1;
        for (std::size_t t = 1; t < tests.size(); ++t) {
            bool ok = true;
            for (const auto& cond : tests[t].conditions())
                ok = holds(cond, sqlite3_column_value(st, c++)) && ok;
            if (ok) passed |= 1u << t;
        }
        g.pos.push_back(sqlite3_column_int64(st, 0));
        g.ids.push_back(sqlite3_column_int64(st, 1));
        g.passed.push_back(passed);
        for (std::size_t f = 0; f < fields; ++f) {
            const double d = sqlite3_column_double(st, c++);
            g.numbers.push_back(std::isfinite(d) ? d : 0.0);
        }
        for (std::size_t f = 0; f < text_fields; ++f) g.texts.push_back(taken_text(st, c++));
    }
}

}  // namespace

// One pass over the table in storage order, or through an index for the first test; the
// records that pass are then taken in file order (by order column, then id), which for a
// file filled in date order is the order they came in.
void SqliteStore::each_passing_with_texts(const std::vector<RecordTest>& tests,
                                          const std::vector<int>& fields,
                                          const std::vector<int>& text_fields,
                                          const VisitTexts& visit, std::vector<long>* counts) {
    check_open();
    begin_reading();
    if (order_ && !order_by_pos())
        return CardfileStore::each_passing_with_texts(tests, fields, text_fields, visit, counts);
    if (counts) counts->assign(std::min<std::size_t>(tests.size(), 32), 0);
    if (tests.empty()) return;
    std::vector<RecordTest> used(
        tests.begin(), tests.begin() + static_cast<long>(std::min<std::size_t>(tests.size(), 32)));
    Gather g;
    g.tests = &used;
    g.fields = fields.size();
    g.text_fields = text_fields.size();
    g.counts.assign(used.size(), 0);
    try {
        const IndexPlan p = plan(used[0]);
        if (p.way != IndexPlan::Way::scan) {
            // The records of the first test through its plan: their place, id, the columns
            // the other tests look at, then the numbers and texts asked for.
            if (p.way == IndexPlan::Way::index) {
                std::string sql = "SELECT pos, id";
                for (std::size_t t = 1; t < used.size(); ++t) sql += test_columns(used[t]);
                for (int f : fields) sql += ", " + column(f);
                for (int f : text_fields) sql += ", " + column(f);
                sql += from_plan(p, used[0]);
                Queries& q = queries();
                sqlite3_stmt* st = q.get(sql);
                const InSlot in(q.slot, &used[0], nullptr);
                Reset r{st};
                bind_plan(st, p);
                gather_rows(db_.handle(), st, used, fields.size(), text_fields.size(), g);
            }
            g.counts[0] = static_cast<long>(g.ids.size());
            for (std::size_t t = 1; t < used.size(); ++t) g.counts[t] = count_passing(used[t]);
            if (counts) *counts = g.counts;
            visit_in_order(g, visit);
            return;
        }
        // One test filters the rows before they are gathered, so the columns of the others
        // are not even decoded.
        const bool one = used.size() == 1;
        std::string sql = "SELECT varnel_gather(pos, id";
        if (!one)
            for (const RecordTest& t : used) sql += test_columns(t);
        for (int f : fields) sql += ", " + column(f);
        for (int f : text_fields) sql += ", " + column(f);
        sql += ") FROM records NOT INDEXED";
        const bool every = one && used[0].conditions().empty();
        if (one && !every) sql += " WHERE varnel_test(" + test_columns(used[0], false) + ")";
        g.filtered = one;
        if (every) {
            // Every record is gathered: room for them all at once.
            const auto n = static_cast<std::size_t>(count());
            g.pos.reserve(n);
            g.ids.reserve(n);
            g.passed.reserve(n);
            g.numbers.reserve(n * fields.size());
            g.texts.reserve(n * text_fields.size());
        }
        Queries& q = queries();
        sqlite3_stmt* st = q.get(sql);
        const InSlot in(q.slot, one ? &used[0] : nullptr, &g);
        Reset r{st};
        first_row(db_.handle(), st);
    } catch (const SqliteError& e) {
        rethrow(e, "reading it");
    }
    if (g.failed) throw StoreError(say_unreadable());
    if (g.filtered) g.counts[0] = static_cast<long>(g.ids.size());
    if (counts) *counts = g.counts;
    visit_in_order(g, visit);
}

// In a reading order of the handle's own (not the file's): one pass over the table for the
// first record at or after the place of `from` that passes, by the order's terms.
CardfileStore::Id SqliteStore::ordered_find(Id from, const RecordTest& test) {
    OrderedRange range;
    if (!ordered_range(from, false, 1, range)) return end;
    Queries& q = queries();
    sqlite3_stmt* st =
        q.get("SELECT r.id FROM records r WHERE " + range.where + " AND varnel_test(" +
              test_columns(test, false) + ") ORDER BY " + range.order + " LIMIT 1");
    const InSlot in(q.slot, &test, nullptr);
    Reset r{st};
    range.bind(st);
    return first_row(db_.handle(), st) ? sqlite3_column_int64(st, 0) : end;
}

// The records from the place of `from` up to, not including, the place of `to`.
long SqliteStore::ordered_count_between(Id from, Id to) {
    OrderedRange after_from;
    if (!ordered_range(from, false, 1, after_from)) return 0;
    OrderedRange after_to;
    const bool bounded = to != end && ordered_range(to, false, 100, after_to);
    sqlite3_stmt* st = queries().get("SELECT count(*) FROM records r WHERE " + after_from.where +
                                     (bounded ? " AND NOT " + after_to.where : ""));
    Reset r{st};
    after_from.bind(st);
    if (bounded) after_to.bind(st);
    return first_row(db_.handle(), st) ? static_cast<long>(sqlite3_column_int64(st, 0)) : 0;
}

}  // namespace varnel
