#include "statement_csv.h"

#include <varnel/csv.h>

namespace varnel::statement {

// By the program's CSV rules (docs/csv.md): the kind of row first, the dates as ISO dates.
std::string statement_csv(const Statement& s) {
    const auto iso = [](const CalendarDate& d) { return csv::iso_date(d.year, d.month, d.day); };
    csv::Table t({"Kind", "Case Number", "Date", "Entry", "Due", "Paid", "Found Owed", "Balance"});
    for (const LedgerLine& l : s.lines) {
        const bool subtotal = l.kind == LedgerLine::Kind::year_subtotal;
        t.row(
            {subtotal ? csv::subtotal : csv::entry, s.order.case_number,
             subtotal ? std::string() : iso(l.date), l.what, csv::plain_amount(l.due),
             csv::plain_amount(l.paid),
             l.kind == LedgerLine::Kind::arrears_note ? csv::plain_amount(l.noted) : std::string(),
             csv::plain_amount(l.balance)});
    }
    t.row({csv::total, s.order.case_number, iso(s.through), "Total", csv::plain_amount(s.total_due),
           csv::plain_amount(s.total_paid), "", csv::plain_amount(s.balance())});
    return t.text();
}

}  // namespace varnel::statement
