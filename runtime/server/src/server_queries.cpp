// Whole-file questions answered by the server. A record test becomes a condition in SQL
// on the stored values, which the store keeps exactly as a card would hold them (see
// stored_text_of), with the program's own comparisons as SQL functions of the schema:
// texts whole and A-Z case-blind, prefixes in characters, date keys, numbers as reals,
// choices in range. The entries reach the server as parameters, never as SQL text.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <varnel/record_test.h>
#include <varnel/text_rules.h>

#include "server_store.h"

namespace varnel::server {
namespace {

using Op = RecordTest::Op;

constexpr std::size_t prefix_capacity = 80;  // the compare buffer of a prefix
constexpr int fetch_rows = 50000;            // rows fetched at a time by a pass

std::string fold(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// A text the server can hold: well-formed UTF-8 without NULs. No stored text is anything
// else, so an entry that is not can equal none.
bool storable(std::string_view s) {
    return s.find('\0') == std::string_view::npos && text::well_formed(s);
}

std::string column(int field) {
    return "f" + std::to_string(field + 1);
}

struct Sql {
    pg::Params& params;
    std::string arg(std::string_view text, const char* type) {
        params.text(text);
        return "$" + std::to_string(params.size()) + "::" + type;
    }
    std::string number(double v) {
        params.float8(v);
        return "$" + std::to_string(params.size()) + "::double precision";
    }
};

// A pattern that a text already in the mask matches: fixed characters in their places,
// one character that is no line break or tab at each entry position.
std::string mask_pattern(std::string_view mask) {
    std::string p = "^";
    for (std::size_t i = 0; i < mask.size(); ++i) {
        const auto ch = static_cast<unsigned char>(mask[i]);
        if (ch == ' ')
            p += "[^\n\r\t]";
        else if (ch < 0x80 && !std::isalnum(ch))
            p += std::string("\\") + static_cast<char>(ch);
        else
            p += static_cast<char>(ch);
    }
    return p + "$";
}

// The text a card's object holds for the stored text: put into its mask or cut to its
// size (what the store writes is so already; a value edited on the server by hand may not
// be, and is compared as the card would show it).
std::string held_text(const RecordTest::Condition& c, Sql& sql) {
    const std::string col = column(c.field);
    if (!c.object.mask.empty())
        return "(CASE WHEN " + col + " ~ " + sql.arg(mask_pattern(c.object.mask), "text") +
               " THEN " + col + " ELSE varnel.fit_mask(" + col + ", " +
               sql.arg(c.object.mask, "text") + ") END)";
    if (c.object.size > 0) return "left(" + col + ", " + std::to_string(c.object.size) + ")";
    return col;
}

// The number a card's object holds for the stored number: finite, and integers within
// their kind's range.
std::string held_number(const RecordTest::Condition& c) {
    const std::string col = column(c.field);
    switch (c.object.kind) {
        case Kind::long_int:
            return "least(greatest(" + col + ", -2147483648), 2147483647)";
        case Kind::short_int:
            return "least(greatest(" + col + ", -32768), 32767)";
        case Kind::real:
            return "(CASE WHEN " + col + " IN ('NaN', 'Infinity', '-Infinity') THEN 0 ELSE " + col +
                   " END)";
        default:
            return col;
    }
}

// The condition on a text field.
std::string text_condition(const RecordTest::Condition& c, Sql& sql) {
    const std::string col = held_text(c, sql);
    switch (c.op) {
        case Op::text_equals:
            if (!storable(c.text)) return "FALSE";
            return "varnel.fold(" + col + ") = " + sql.arg(fold(c.text), "text");
        case Op::prefix_equals: {
            const std::size_t n = std::min(c.length, prefix_capacity);
            if (n == 0) return c.text.empty() ? "TRUE" : "FALSE";
            if (!storable(c.text)) return "FALSE";
            return "varnel.fold(left(" + col + ", " + std::to_string(n) +
                   ")) = " + sql.arg(fold(c.text), "text");
        }
        case Op::number_equals:
            if (!std::isfinite(c.number)) return "FALSE";
            return "varnel.text_number(" + col + ") = " + sql.number(c.number);
        case Op::choice_is:
            return "FALSE";
        case Op::date_key_between:
            return "varnel.date_key(" + col + ") BETWEEN " + std::to_string(c.low) + " AND " +
                   std::to_string(c.high);
        case Op::date_key_above:
            return "varnel.date_key(" + col + ") > " + std::to_string(c.high);
    }
    return "FALSE";
}

// The condition on a number field.
std::string number_condition(const RecordTest::Condition& c, Sql& sql) {
    const std::string col = held_number(c);
    switch (c.op) {
        case Op::choice_is:
            if (c.object.kind == Kind::choice) {
                // The choice a card holds: the stored number when it names a choice, else 0.
                const int k = static_cast<int>(c.number);
                const std::string count = std::to_string(c.object.choices.size());
                if (k == 0) return "NOT (" + col + " BETWEEN 1 AND " + count + ")";
                if (k < 0 || static_cast<std::size_t>(k) > c.object.choices.size()) return "FALSE";
                return col + " = " + std::to_string(k);
            }
            [[fallthrough]];
        case Op::number_equals:
            if (!std::isfinite(c.number)) return "FALSE";
            return col + " = " + sql.number(c.number);
        case Op::text_equals: {
            // The number whose shortest text is the entry, if there is one.
            const std::string entry = c.text;
            if (!storable(entry) || entry.empty()) return "FALSE";
            char* stop = nullptr;
            const double v = std::strtod(entry.c_str(), &stop);
            if (stop != entry.c_str() + entry.size() || !std::isfinite(v) ||
                !text::equal(text::number_to_text(v), entry))
                return "FALSE";
            if (v == 0)
                return std::signbit(v)
                           ? col + "::double precision::text = '-0'"
                           : col + " = 0 AND " + col + "::double precision::text <> '-0'";
            return col + " = " + sql.number(v);
        }
        default:
            return "FALSE";
    }
}

}  // namespace

std::string ServerStore::condition(const RecordTest& test, pg::Params& params) const {
    Sql sql{params};
    std::string s;
    for (const RecordTest::Condition& c : test.conditions()) {
        if (c.field < 0 || static_cast<std::size_t>(c.field) >= card_.fields.size()) return "FALSE";
        if (!s.empty()) s += " AND ";
        const bool text_field = card_.fields[static_cast<std::size_t>(c.field)].kind == Kind::text;
        s += "(" + (text_field ? text_condition(c, sql) : number_condition(c, sql)) + ")";
    }
    return s.empty() ? "TRUE" : s;
}

CardfileStore::Id ServerStore::find(Id from, const RecordTest& test) {
    if (from == end) return end;
    if (order_) return ordered_find(from, test);
    return guarded("reading", [&] {
        pg::Params p;
        p.int64(from);
        const std::string where = condition(test, p);
        pg::Result r = exec("SELECT x.id FROM (SELECT pos, id FROM " + table() +
                                " WHERE id = $1::bigint) c CROSS JOIN LATERAL (SELECT r.id FROM " +
                                table() + " r WHERE (r.pos, r.id) >= (c.pos, c.id) AND " + where +
                                " ORDER BY r.pos, r.id LIMIT 1) x",
                            p);
        return r.rows() == 1 ? r.int64(0, 0) : end;
    });
}

long ServerStore::count_between(Id from, Id to) {
    if (from == end) return 0;
    if (order_) return ordered_count_between(from, to);
    return guarded("reading", [&] {
        pg::Params p;
        p.int64(from);
        std::string sql =
            "SELECT (SELECT count(*) FROM " + table() + " r WHERE (r.pos, r.id) >= (f.pos, f.id)";
        if (to != end) {
            p.int64(to);
            sql += " AND (r.pos, r.id) < (t.pos, t.id)) FROM (SELECT pos, id FROM " + table() +
                   " WHERE id = $1::bigint) f, (SELECT pos, id FROM " + table() +
                   " WHERE id = $2::bigint) t";
        } else {
            sql += ") FROM (SELECT pos, id FROM " + table() + " WHERE id = $1::bigint) f";
        }
        pg::Result r = exec(sql, p);
        return r.rows() == 1 ? static_cast<long>(r.int64(0, 0)) : 0L;
    });
}

long ServerStore::count_passing(const RecordTest& test) {
    return guarded("reading", [&] {
        pg::Params p;
        const std::string where = condition(test, p);
        return static_cast<long>(
            exec("SELECT count(*) FROM " + table() + " WHERE " + where, p).int64(0, 0));
    });
}

CardfileStore::Id ServerStore::nth(long k) {
    if (k < 0) return end;
    if (order_) return ordered_nth(k);
    return guarded("reading", [&] {
        pg::Result r =
            exec("SELECT id FROM " + table() + " ORDER BY pos, id OFFSET $1::bigint LIMIT 1",
                 pg::Params().int64(k));
        return r.rows() == 1 ? r.int64(0, 0) : end;
    });
}

// The records that pass the first test come from one query in file order, fetched a batch
// at a time through a cursor, with the bits of the other tests they pass; the counts of
// the other tests over the whole file come from one more.
void ServerStore::each_passing_with_texts(const std::vector<RecordTest>& tests,
                                          const std::vector<int>& fields,
                                          const std::vector<int>& text_fields,
                                          const VisitTexts& visit, std::vector<long>* counts) {
    const std::size_t n = std::min<std::size_t>(tests.size(), 32);
    if (counts) counts->assign(n, 0);
    if (n == 0) return;
    release();
    guarded("reading through", [&] {
        pg::Params p;
        std::string select = "SELECT id, 1";
        std::vector<std::string> others;
        for (std::size_t t = 1; t < n; ++t) {
            others.push_back(condition(tests[t], p));
            select += " | CASE WHEN " + others.back() + " THEN " + std::to_string(1u << t) +
                      " ELSE 0 END";
        }
        for (int f : fields) select += ", " + column(f) + "::double precision";
        for (int f : text_fields) select += ", " + column(f);
        const std::string where = condition(tests[0], p);
        pg::Transaction tx(conn_);
        // The whole result is wanted, not its first rows soon: planned as for a query.
        ++round_trips_;
        conn_.exec("SET LOCAL cursor_tuple_fraction = 1");
        exec("DECLARE varnel_pass NO SCROLL CURSOR FOR " + select + " FROM " + table() + " WHERE " +
                 where + " ORDER BY " + (order_ ? ordered_terms("") : std::string("pos, id")),
             p);
        std::vector<double> numbers(fields.size());
        std::vector<std::string> texts(text_fields.size());
        long passing = 0;
        for (;;) {
            pg::Result r =
                exec("FETCH " + std::to_string(fetch_rows) + " FROM varnel_pass", {}, true);
            for (int row = 0; row < r.rows(); ++row) {
                const Id id = r.int64(row, 0);
                const auto passed = static_cast<unsigned>(r.int64(row, 1));
                int col = 2;
                for (std::size_t f = 0; f < fields.size(); ++f) {
                    const double v = r.float8(row, col++);
                    numbers[f] = std::isfinite(v) ? v : 0.0;
                }
                for (std::size_t f = 0; f < text_fields.size(); ++f)
                    texts[f].assign(r.text(row, col++));
                visit(id, passed, numbers.data(), texts.data());
            }
            passing += r.rows();
            if (r.rows() < fetch_rows) break;
        }
        exec("CLOSE varnel_pass", {});
        if (counts && n > 1) {
            pg::Params q;
            std::string sql = "SELECT 0";
            for (std::size_t t = 1; t < n; ++t)
                sql += ", count(*) FILTER (WHERE " + condition(tests[t], q) + ")";
            pg::Result c = exec(sql + " FROM " + table(), q);
            for (std::size_t t = 1; t < n; ++t)
                (*counts)[t] = static_cast<long>(c.int64(0, static_cast<int>(t)));
        }
        if (counts) (*counts)[0] = passing;
        tx.commit();
    });
}

}  // namespace varnel::server
