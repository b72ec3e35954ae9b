#include "record_columns.h"

#include <varnel/csv.h>
#include <varnel/record_test.h>
#include <varnel/text_rules.h>

#include "dates.h"

namespace varnel::cli {
namespace {

// Two, two and four entry places split by one fixed character: a month-day-year date.
bool is_date_mask(const std::string& mask) {
    if (mask.size() != 10) return false;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        const bool entry = i != 2 && i != 5;
        if ((mask[i] == ' ') != entry) return false;
    }
    return mask[2] == mask[5];
}

// Whether text has the mask's length, its fixed characters in their places and nothing
// the card would change.
bool holds_mask(const std::string& text, const std::string& mask) {
    if (text.size() != mask.size()) return false;
    for (std::size_t i = 0; i < mask.size(); ++i)
        if (mask[i] != ' ' && text[i] != mask[i]) return false;
    return kept_as_stored(text);
}

}  // namespace

RecordColumns::RecordColumns(const CardDef& def) : names_{"Kind"} {
    for (const int index : def.fields()) {
        const ObjectDef& o = def.objects[static_cast<std::size_t>(index)];
        Form form = Form::text;
        switch (o.kind) {
            case Kind::text:
                form = is_date_mask(o.mask) ? Form::date
                       : o.mask.empty()     ? Form::text
                                            : Form::masked;
                break;
            case Kind::real:
                form = o.format == "money" ? Form::money : Form::real;
                break;
            case Kind::long_int:
            case Kind::short_int:
                form = Form::whole;
                break;
            case Kind::choice:
                form = Form::choice;
                break;
            default:
                continue;
        }
        names_.push_back(o.name);
        columns_.push_back({&o, form, o.mask.empty() ? std::string() : apply_mask(o.mask, "")});
    }
}

void RecordColumns::append_row(std::string& out, const std::vector<Value>& fields) const {
    out += csv::entry;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        out += ',';
        const Column& c = columns_[i];
        const ObjectDef& o = *c.object;
        const Value& v = i < fields.size() ? fields[i] : Value{};
        switch (c.form) {
            case Form::text:
                if (kept_as_stored(v.text) &&
                    text::length(v.text) <= static_cast<std::size_t>(o.size))
                    csv::append_field(out, v.text);
                else
                    csv::append_field(out, fitted_text(o, v.text));
                break;
            case Form::masked:
            case Form::date: {
                // A stored text that already holds the mask's fixed characters is shown as it is.
                const std::string shown =
                    holds_mask(v.text, o.mask) ? v.text : fitted_text(o, v.text);
                if (shown == c.blank) break;  // nothing typed
                if (c.form == Form::date)
                    if (const auto date = parse_date(shown)) {
                        out += iso_date(*date);
                        break;
                    }
                csv::append_field(out, shown);
                break;
            }
            case Form::money:
                out += csv::plain_amount(fitted_number(o, v.number));
                break;
            case Form::real:
                out += text::number_to_text(fitted_number(o, v.number));
                break;
            case Form::whole:
                out += std::to_string(static_cast<long long>(fitted_number(o, v.number)));
                break;
            case Form::choice: {
                const int n = fitted_choice(o, v.number);
                if (n >= 1) csv::append_field(out, o.choices[static_cast<std::size_t>(n - 1)]);
                break;
            }
        }
    }
    out += "\r\n";
}

}  // namespace varnel::cli
