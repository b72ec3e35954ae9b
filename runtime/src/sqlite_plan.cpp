#include "sqlite_plan.h"

#include <algorithm>

#include <varnel/text_rules.h>

#include "sqlite_schema.h"

namespace varnel {
namespace {

using Op = RecordTest::Op;
using Bind = IndexPlan::Bind;

constexpr std::size_t compare_buffer = 80;  // characters a prefix compare copies at most

Bind integer(std::int64_t v) {
    Bind b;
    b.type = Bind::Type::integer;
    b.integer = v;
    return b;
}
Bind real(double v) {
    Bind b;
    b.type = Bind::Type::real;
    b.real = v;
    return b;
}
Bind text(std::string v) {
    Bind b;
    b.type = Bind::Type::text;
    b.text = std::move(v);
    return b;
}

// What one condition gives as a term on its field's place in an index.
struct Term {
    enum class Shape { unusable, none, equal, range } shape = Shape::unusable;
    bool exact = false;
    std::string sql;  // with parameters ?A, ?B for the plan to number
    std::vector<Bind> binds;
};

Term term_for(const RecordTest::Condition& c, const StoredField& field) {
    const std::string col = column(static_cast<std::size_t>(c.field));
    Term t;
    switch (sort_rule(field)) {
        case SortRule::text:
            if (c.op == Op::text_equals) {
                t = {Term::Shape::equal, true, col + " = ?A COLLATE NOCASE", {text(c.text)}};
            } else if (c.op == Op::prefix_equals) {
                // The first L characters equal the entry: never when the entry is longer;
                // the whole text when it is shorter; else every text that begins with it.
                const std::size_t length = std::min(c.length, compare_buffer);
                const std::size_t entry = text::length(c.text);
                if (entry > length)
                    t.shape = Term::Shape::none;
                else if (entry < length)
                    t = {Term::Shape::equal, true, col + " = ?A COLLATE NOCASE", {text(c.text)}};
                else if (length > 0) {
                    auto [low, high] = nocase_prefix_range(c.text);
                    t = {Term::Shape::range,
                         true,
                         col + " >= ?A COLLATE NOCASE AND " + col + " < ?B COLLATE NOCASE",
                         {text(std::move(low)), text(std::move(high))}};
                }
            }
            break;
        case SortRule::date: {
            const std::string key = date_key_sql(col);
            if (c.op == Op::text_equals)  // texts equal have equal keys; the test tells the rest
                t = {Term::Shape::equal, false, key + " = ?A", {integer(date_key(c.text))}};
            else if (c.op == Op::date_key_between && c.low > c.high)
                t.shape = Term::Shape::none;
            else if (c.op == Op::date_key_between)
                t = {Term::Shape::range,
                     true,
                     key + " BETWEEN ?A AND ?B",
                     {integer(c.low), integer(c.high)}};
            else if (c.op == Op::date_key_above)
                t = {Term::Shape::range, true, key + " > ?A", {integer(c.high)}};
            break;
        }
        case SortRule::number:
            if (c.op == Op::number_equals || c.op == Op::choice_is)
                t = {Term::Shape::equal, true, col + " = ?A", {real(c.number)}};
            break;
    }
    return t;
}

int rank(Term::Shape s) {
    return s == Term::Shape::equal ? 2 : s == Term::Shape::range ? 1 : 0;
}

// The plan on one index: an equal term for each of its fields in turn, then at most one
// range; its worth counts the terms (a range half an equal one).
IndexPlan plan_on(const RecordTest& test, const std::vector<StoredField>& fields,
                  const IndexFields& index, int& worth) {
    const auto& conditions = test.conditions();
    std::vector<bool> used(conditions.size(), false);
    IndexPlan plan;
    bool exact = true;
    worth = 0;
    for (const int f : index) {
        Term best;
        std::size_t which = conditions.size();
        for (std::size_t i = 0; i < conditions.size(); ++i) {
            if (used[i] || conditions[i].field != f || static_cast<std::size_t>(f) >= fields.size())
                continue;
            Term t = term_for(conditions[i], fields[static_cast<std::size_t>(f)]);
            if (t.shape == Term::Shape::none) {
                plan.way = IndexPlan::Way::none;
                worth = 1 << 20;
                return plan;
            }
            if (rank(t.shape) > rank(best.shape) ||
                (rank(t.shape) == rank(best.shape) && t.exact && !best.exact)) {
                best = std::move(t);
                which = i;
            }
        }
        if (best.shape == Term::Shape::unusable) break;
        used[which] = true;
        exact = exact && best.exact;
        // Number the term's parameters after those before it.
        for (const char* mark : {"?A", "?B"}) {
            const std::size_t at = best.sql.find(mark);
            if (at != std::string::npos)
                best.sql.replace(
                    at, 2, "?" + std::to_string(plan.binds.size() + 1 + (mark[1] == 'B' ? 1 : 0)));
        }
        plan.where += (plan.where.empty() ? "" : " AND ") + best.sql;
        for (Bind& b : best.binds) plan.binds.push_back(std::move(b));
        worth += best.shape == Term::Shape::equal ? 2 : 1;
        if (best.shape == Term::Shape::range) break;
    }
    if (plan.where.empty()) return IndexPlan{};
    plan.way = IndexPlan::Way::index;
    plan.index = index_name(index);
    plan.exact = exact && std::all_of(used.begin(), used.end(), [](bool u) { return u; });
    return plan;
}

}  // namespace

std::pair<std::string, std::string> nocase_prefix_range(std::string prefix) {
    for (char& ch : prefix)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    std::string high = prefix;
    if (!high.empty()) {
        // NOCASE makes A-Z small before it compares: the byte after '@' that it can meet
        // is '['.
        char& last = high.back();
        last = static_cast<char>(static_cast<unsigned char>(last) + 1);
        if (last >= 'A' && last <= 'Z') last = '[';
    }
    return {std::move(prefix), std::move(high)};
}

IndexPlan plan_for(const RecordTest& test, const std::vector<StoredField>& fields,
                   const std::vector<IndexFields>& indexes) {
    IndexPlan best;
    int best_worth = 0;
    for (const IndexFields& index : indexes) {
        // An index serves only a test with a condition on its first field.
        const auto& conditions = test.conditions();
        if (index.empty() ||
            std::none_of(conditions.begin(), conditions.end(),
                         [&](const RecordTest::Condition& c) { return c.field == index.front(); }))
            continue;
        int worth = 0;
        IndexPlan plan = plan_on(test, fields, index, worth);
        if (plan.way != IndexPlan::Way::scan &&
            (worth > best_worth || (worth == best_worth && plan.exact && !best.exact))) {
            best = std::move(plan);
            best_worth = worth;
        }
    }
    return best;
}

}  // namespace varnel
