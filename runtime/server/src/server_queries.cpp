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

// A field's column of the records table, as r.
std::string column(int field) {
    return "r.f" + std::to_string(field + 1);
}

// The characters of a well-formed text.
std::size_t characters(std::string_view s) {
    std::size_t n = 0;
    for (const char ch : s)
        if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
    return n;
}

// The smallest text above every text that starts with s, in the byte order of UTF-8
// (which is the order of code points): s with its last character raised by one (past the
// surrogates), characters at U+10FFFF dropped first; empty when there is none. s is
// well-formed.
std::string after_prefix(std::string_view s) {
    std::string p(s);
    while (!p.empty()) {
        std::size_t at = p.size() - 1;
        while (at > 0 && (static_cast<unsigned char>(p[at]) & 0xC0) == 0x80) --at;
        const auto lead = static_cast<unsigned char>(p[at]);
        const std::size_t len = p.size() - at;
        char32_t cp = len == 1   ? lead
                      : len == 2 ? lead & 0x1F
                      : len == 3 ? lead & 0x0F
                                 : lead & 0x07;
        for (std::size_t i = at + 1; i < p.size(); ++i)
            cp = (cp << 6) | (static_cast<unsigned char>(p[i]) & 0x3F);
        p.resize(at);
        if (cp >= 0x10FFFF) continue;
        cp = cp == 0xD7FF ? 0xE000 : cp + 1;
        if (cp < 0x80) {
            p += static_cast<char>(cp);
        } else if (cp < 0x800) {
            p += static_cast<char>(0xC0 | (cp >> 6));
            p += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            p += static_cast<char>(0xE0 | (cp >> 12));
            p += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            p += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            p += static_cast<char>(0xF0 | (cp >> 18));
            p += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            p += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            p += static_cast<char>(0x80 | (cp & 0x3F));
        }
        return p;
    }
    return p;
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

// The number a card's object holds for the stored number: a real as stored (not a
// number as 0), integers within their kind's range.
std::string held_number(const RecordTest::Condition& c) {
    const std::string col = column(c.field);
    switch (c.object.kind) {
        case Kind::long_int:
            return "least(greatest(" + col + ", -2147483648), 2147483647)";
        case Kind::short_int:
            return "least(greatest(" + col + ", -32768), 32767)";
        case Kind::real:
            return "(CASE WHEN " + col + " = 'NaN' THEN 0 ELSE " + col + " END)";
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

// The condition on the field's search key (server_schema.h: k<ID>), when the file keeps
// one for it, of the card's object as the file was made, and the test is one the key
// answers: "" otherwise. The key is the text the card holds, folded, so a whole text is
// the key itself and a prefix of n characters is either the key whole (an entry shorter
// than n) or the start of the key (an entry of n).
std::string ServerStore::key_condition(const RecordTest::Condition& c, pg::Params& params) const {
    const auto f = static_cast<std::size_t>(c.field);
    const StoredField& stored = card_.fields[f];
    if (f >= keyed_.size() || !keyed_[f] || c.object.kind != stored.kind ||
        c.object.mask != stored.mask || (stored.kind == Kind::text && c.object.size != stored.size))
        return {};
    Sql sql{params};
    const std::string key = "k.f" + std::to_string(f + 1);
    if (stored.kind == Kind::real) {
        if (c.op != Op::number_equals) return {};
        if (!std::isfinite(c.number)) return "FALSE";
        return key + " = " + sql.number(c.number);
    }
    if (stored.kind != Kind::text) return {};
    if (c.op == Op::text_equals) {
        if (!storable(c.text)) return "FALSE";
        return key + " = " + sql.arg(fold(c.text), "text");
    }
    if (c.op != Op::prefix_equals) return {};
    const std::size_t n = std::min(c.length, prefix_capacity);
    if (n == 0) return {};
    if (!storable(c.text)) return "FALSE";
    const std::size_t m = characters(c.text);
    if (m > n) return "FALSE";
    const std::string entry = fold(c.text);
    if (m < n) return key + " = " + sql.arg(entry, "text");
    if (!conn_.utf8()) return key + " ^@ " + sql.arg(entry, "text");
    // The texts that start with the entry as a range of the key's index (bytes, COLLATE
    // "C"): planned in half the time of a starts-with, whose estimate looks at the index.
    const std::string above = after_prefix(entry);
    const std::string from = key + " >= " + sql.arg(entry, "text") + " COLLATE \"C\"";
    if (above.empty()) return from;
    return "(" + from + " AND " + key + " < " + sql.arg(above, "text") + " COLLATE \"C\")";
}

std::string ServerStore::condition(const RecordTest& test, pg::Params& params) const {
    const std::size_t given = params.size();
    const auto never = [&] {
        params.resize(given);  // no value of a condition that holds for no record is sent
        return std::string("FALSE");
    };
    Sql sql{params};
    std::string s, keys;
    for (const RecordTest::Condition& c : test.conditions()) {
        if (c.field < 0 || static_cast<std::size_t>(c.field) >= card_.fields.size()) return never();
        std::string one = key_condition(c, params);
        if (!one.empty()) {
            if (one == "FALSE") return never();
            keys += (keys.empty() ? "" : " AND ") + one;
            continue;
        }
        const bool text_field = card_.fields[static_cast<std::size_t>(c.field)].kind == Kind::text;
        one = text_field ? text_condition(c, sql) : number_condition(c, sql);
        if (one == "FALSE") return never();
        s += (s.empty() ? "(" : " AND (") + one + ")";
    }
    if (!keys.empty())
        s = "r.id IN (SELECT k.id FROM varnel.k" + std::to_string(file_id_) + " k WHERE " + keys +
            ")" + (s.empty() ? "" : " AND " + s);
    return s.empty() ? "TRUE" : s;
}

CardfileStore::Id ServerStore::find(Id from, const RecordTest& test) {
    if (from == end) return end;
    if (order_) return ordered_find(from, test);
    return guarded("reading", [&] {
        pg::Params p;
        p.int64(from);
        const std::string where = condition(test, p);
        // The place searched from as a subquery run once, which plans in less time than a
        // join of it.
        pg::Result r = exec(
            "SELECT r.id FROM " + table() + " r WHERE (r.pos, r.id) >= (SELECT pos, id FROM " +
                table() + " WHERE id = $1::bigint) AND " + where + " ORDER BY r.pos, r.id LIMIT 1",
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
            exec("SELECT count(*) FROM " + table() + " r WHERE " + where, p).int64(0, 0));
    });
}

CardfileStore::Id ServerStore::nth(long k) {
    if (k < 0) return end;
    if (order_) return ordered_nth(k);
    return guarded("reading", [&] {
        pg::Result r = run("nth", pg::Params().int64(k));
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
        std::string select = "SELECT r.id, 1";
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
        exec("DECLARE varnel_pass NO SCROLL CURSOR FOR " + select + " FROM " + table() +
                 " r WHERE " + where + " ORDER BY " +
                 (order_ ? ordered_terms("r.") : std::string("r.pos, r.id")),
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
                    numbers[f] = std::isnan(v) ? 0.0 : v;  // an infinite one kept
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
            pg::Result c = exec(sql + " FROM " + table() + " r", q);
            for (std::size_t t = 1; t < n; ++t)
                (*counts)[t] = static_cast<long>(c.int64(0, static_cast<int>(t)));
        }
        if (counts) (*counts)[0] = passing;
        tx.commit();
    });
}

// The amounts added one at a time from 0 in the order of the pass, on the server: a plain
// sum over the rows of a subquery in that order, run by one process (a sum split among
// workers would add them in another order and could differ in the last digits). The
// amount is the number the card's object holds (a real as stored, no number as 0; an
// integer within its kind's range); 0 is added last so that a sum of nothing but -0 is 0
// as in the client.
bool ServerStore::total_passing(const RecordTest& test, const std::vector<RecordTest>& groups,
                                int field, const ObjectDef& object, PassTotals& totals) {
    const std::size_t n = groups.size();
    if (n == 0 || field < 0 || static_cast<std::size_t>(field) >= card_.fields.size() ||
        object.kind == Kind::text || object.kind == Kind::choice)
        return false;
    release();
    return guarded("reading through", [&] {
        const std::string col = column(field);
        std::string amount = col + "::double precision";
        if (object.kind == Kind::real)
            amount = "CASE WHEN " + col + " = 'NaN' THEN 0 ELSE " + col + " END";
        else if (object.kind == Kind::long_int)
            amount = "least(greatest(" + col + ", -2147483648), 2147483647)::double precision";
        else if (object.kind == Kind::short_int)
            amount = "least(greatest(" + col + ", -32768), 32767)::double precision";
        pg::Params p;
        std::string inner = "SELECT r.id, " + amount + " AS a";
        for (std::size_t g = 0; g < n; ++g)
            inner += ", (" + condition(groups[g], p) + ") AS g" + std::to_string(g);
        const std::string where = condition(test, p);
        p.float8(-text::largest_money).float8(text::largest_money);
        const std::string ok = "(a BETWEEN $" + std::to_string(p.size() - 1) +
                               "::double precision AND $" + std::to_string(p.size()) +
                               "::double precision)";
        inner += " FROM " + table() + " r WHERE " + where + " ORDER BY " +
                 (order_ ? ordered_terms("r.") : std::string("r.pos, r.id"));
        std::string outer = "SELECT ";
        std::string any;
        for (std::size_t g = 0; g < n; ++g) {
            const std::string gs = "g" + std::to_string(g);
            outer += "coalesce(sum(a) FILTER (WHERE " + gs + " AND " + ok +
                     "), 0) + '0'::double precision, count(*) FILTER (WHERE " + gs + " AND NOT " +
                     ok + "), ";
            any += (any.empty() ? "" : " OR ") + gs;
        }
        outer += "(array_agg(id) FILTER (WHERE NOT " + ok + " AND (" + any + ")))[1] FROM (" +
                 inner + ") s";
        pg::Transaction tx(conn_);
        ++round_trips_;
        conn_.exec("SET LOCAL max_parallel_workers_per_gather = 0");
        pg::Result r = exec(outer, p, true);
        tx.commit();
        totals.sums.assign(n, 0.0);
        totals.uncounted.assign(n, 0);
        for (std::size_t g = 0; g < n; ++g) {
            totals.sums[g] = r.float8(0, static_cast<int>(2 * g));
            totals.uncounted[g] = static_cast<long>(r.int64(0, static_cast<int>(2 * g + 1)));
        }
        totals.first_uncounted =
            r.null(0, static_cast<int>(2 * n)) ? end : r.int64(0, static_cast<int>(2 * n));
        return true;
    });
}

}  // namespace varnel::server
