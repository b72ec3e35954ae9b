#include "sqlite_clean.h"

#include <cmath>
#include <set>

#include <varnel/record_test.h>
#include <varnel/text_rules.h>

#include "sqlite_schema.h"

namespace varnel {

bool clean_text(const StoredField& field, std::string_view s) {
    if (!field.mask.empty()) {
        if (s.size() != field.mask.size()) return false;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c < 0x20 || c > 0x7E) return false;
            if (field.mask[i] != ' ' && field.mask[i] != s[i]) return false;
        }
        return true;
    }
    return kept_as_stored(s) &&
           (field.size <= 0 || text::length(s) <= static_cast<std::size_t>(field.size));
}

bool clean_number(const StoredField& field, double d) {
    switch (field.kind) {
        case Kind::real:
            return std::isfinite(d);
        case Kind::long_int:
            return d == text::to_long(d);
        case Kind::short_int:
            return d == text::to_short(d);
        case Kind::choice: {
            const int n = text::to_long(d);
            return d == (n >= 1 && n <= field.choices ? n : 0);
        }
        default:
            return false;
    }
}

bool clean_value(const StoredField& field, const Value& v) {
    if (field.kind == Kind::text) return v.type == Value::Type::text && clean_text(field, v.text);
    return v.type == Value::Type::number && clean_number(field, v.number);
}

bool indexed_fields_clean(sqlite::Database& db, const std::vector<StoredField>& fields,
                          const std::vector<IndexFields>& indexes) {
    std::set<int> used;
    for (const IndexFields& index : indexes) used.insert(index.begin(), index.end());
    if (used.empty()) return true;
    std::string cols;
    for (const int f : used)
        cols += (cols.empty() ? "" : ", ") + column(static_cast<std::size_t>(f));
    sqlite::Statement st(db, "SELECT " + cols + " FROM records");
    while (st.step()) {
        int c = 0;
        for (const int f : used) {
            const StoredField& field = fields[static_cast<std::size_t>(f)];
            const bool ok = field.kind == Kind::text ? clean_text(field, st.column_text(c))
                                                     : clean_number(field, st.column_double(c));
            if (!ok) return false;
            ++c;
        }
    }
    return true;
}

}  // namespace varnel
