#include "report_rows.h"

#include <cstdlib>
#include <map>
#include <stdexcept>

#include <varnel/csv.h>
#include <varnel/text_rules.h>

#include "dates.h"

namespace varnel::cli {
namespace {

// A text as a spreadsheet should take it: a date of the calendar as YYYY-MM-DD, a text of
// nothing but blanks and a mask's dashes empty, anything else as printed.
std::string cell_text(const std::string& text) {
    if (text.find_first_not_of(" -/") == std::string::npos) return {};
    if (text.size() == 10)
        if (const auto date = parse_date(text)) return iso_date(*date);
    return text;
}

std::string cell(const ObjectDef& o, const Value& v) {
    switch (o.kind) {
        case Kind::text:
            return cell_text(v.text);
        case Kind::real:
            return o.format == "money" ? csv::plain_amount(v.number)
                                       : text::number_to_text(v.number);
        case Kind::long_int:
        case Kind::short_int:
            return std::to_string(static_cast<long long>(v.number));
        case Kind::choice: {
            const auto n = static_cast<std::size_t>(v.number);
            return n >= 1 && n <= o.choices.size() ? o.choices[n - 1] : std::string();
        }
        default:
            return {};
    }
}

const std::string* kind_of(const ReportRows& rows, const std::string& card) {
    for (const ReportRows::Role& r : rows.roles)
        if (r.card == card) return &r.kind;
    return nullptr;
}

// Every printed card of the job, in page order, the pages read back one at a time.
template <typename Visit>
void each_card(const PrintJob& job, Visit visit) {
    const bool read = job.each_page([&](const PrintedPage& page, int) {
        for (const PrintedCard& card : page.cards) visit(card);
        return true;
    });
    if (!read) throw std::runtime_error("a printed page could not be read back");
}

// The rows of line cards: a column per heading (an object's label), in the order the
// headings first come in the cards of the roles.
std::string line_card_rows(const PrintJob& job, const ReportRows& rows,
                           const std::vector<std::shared_ptr<const CardDef>>& defs) {
    std::vector<std::string> headings{"Kind"};
    std::map<std::string, std::size_t> column;
    for (const auto& def : defs)
        for (const int f : def->fields()) {
            const std::string& label = def->objects[static_cast<std::size_t>(f)].label;
            if (!label.empty() && column.emplace(label, headings.size()).second)
                headings.push_back(label);
        }
    std::string out;
    csv::append_row(out, headings);
    each_card(job, [&](const PrintedCard& printed) {
        const std::string* kind = kind_of(rows, printed.def->name);
        if (!kind) return;
        std::vector<std::string> row(headings.size());
        row[0] = *kind;
        for (const int f : printed.def->fields()) {
            const ObjectDef& o = printed.def->objects[static_cast<std::size_t>(f)];
            const auto at = column.find(o.label);
            if (at != column.end())
                row[at->second] = cell(o, printed.values[static_cast<std::size_t>(f)]);
        }
        csv::append_row(out, row);
    });
    return out;
}

// The heading printed over a column list: the label just above it that starts where it does.
std::string heading_of(const CardDef& def, const ObjectDef& list) {
    const ObjectDef* best = nullptr;
    for (const ObjectDef& o : def.objects) {
        if (o.kind != Kind::label || o.box.y >= list.box.y) continue;
        if (std::abs(o.box.x - list.box.x) > 12) continue;
        if (!best || o.box.y > best->box.y) best = &o;
    }
    return best ? best->label : list.name;
}

std::string list_item(const ObjectDef& o, const Value& v, std::size_t i) {
    if (o.numeric) {
        if (i >= v.numbers.size()) return {};
        return o.format == "money" ? csv::plain_amount(v.numbers[i])
                                   : text::number_to_text(v.numbers[i]);
    }
    return i < v.texts.size() ? cell_text(v.texts[i]) : std::string();
}

std::vector<std::size_t> lists_of(const CardDef& def) {
    std::vector<std::size_t> lists;
    for (std::size_t i = 0; i < def.objects.size(); ++i)
        if (def.objects[i].kind == Kind::list) lists.push_back(i);
    return lists;
}

std::size_t items_in(const Value& v) {
    return std::max(v.texts.size(), v.numbers.size());
}

}  // namespace

std::string report_csv(const PrintJob& job, const ReportRows& rows) {
    // The cards of the roles, as the job printed them.
    std::vector<std::shared_ptr<const CardDef>> defs;
    for (const ReportRows::Role& r : rows.roles)
        each_card(job, [&](const PrintedCard& printed) {
            if (printed.def->name != r.card) return;
            for (const auto& d : defs)
                if (d == printed.def) return;
            defs.push_back(printed.def);
        });
    if (rows.shape == ReportRows::Shape::card_per_row) return line_card_rows(job, rows, defs);

    std::string out;
    std::vector<std::string> headings{"Kind"};
    if (rows.shape == ReportRows::Shape::list_rows) {
        if (!defs.empty())
            for (const std::size_t l : lists_of(*defs.front()))
                headings.push_back(heading_of(*defs.front(), defs.front()->objects[l]));
    } else {
        std::size_t lines = 0;
        for (const auto& d : defs)
            for (const std::size_t l : lists_of(*d))
                lines = std::max(lines, static_cast<std::size_t>(d->objects[l].rows));
        for (std::size_t i = 1; i <= lines; ++i) headings.push_back("Line " + std::to_string(i));
    }
    csv::append_row(out, headings);
    each_card(job, [&](const PrintedCard& printed) {
        const std::string* kind = kind_of(rows, printed.def->name);
        if (!kind) return;
        const CardDef& def = *printed.def;
        const std::vector<std::size_t> lists = lists_of(def);
        if (rows.shape == ReportRows::Shape::list_rows) {
            std::size_t count = 0;
            for (const std::size_t l : lists) count = std::max(count, items_in(printed.values[l]));
            for (std::size_t i = 0; i < count; ++i) {
                std::vector<std::string> row{*kind};
                bool any = false;
                for (const std::size_t l : lists) {
                    row.push_back(list_item(def.objects[l], printed.values[l], i));
                    any = any || !row.back().empty();
                }
                if (any) csv::append_row(out, row);
            }
            return;
        }
        for (const std::size_t l : lists) {
            std::vector<std::string> row{*kind};
            bool any = false;
            for (std::size_t i = 1; i < headings.size(); ++i) {
                row.push_back(list_item(def.objects[l], printed.values[l], i - 1));
                any = any || !row.back().empty();
            }
            if (any) csv::append_row(out, row);
        }
    });
    return out;
}

}  // namespace varnel::cli
