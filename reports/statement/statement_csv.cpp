#include "statement_csv.h"

#include <varnel/csv.h>

namespace varnel::statement {

// By the program's CSV rules (docs/csv.md): the kind of row first, the dates as ISO dates,
// plain amounts; with interest, its columns after the first eight.
std::string statement_csv(const Statement& s) {
    const auto iso = [](const CalendarDate& d) { return csv::iso_date(d.year, d.month, d.day); };
    const auto amount = [](Cents c) { return csv::plain_amount(c); };
    std::vector<std::string> header{"Kind", "Case Number", "Date",       "Entry",
                                    "Due",  "Paid",        "Found Owed", "Balance"};
    if (s.interest)
        header.insert(header.end(), {"Interest", "To Current", "To Interest", "To Earlier",
                                     "Support Owed", "Interest Owed"});
    csv::Table t(header);
    for (const LedgerLine& l : s.lines) {
        const bool subtotal = l.kind == LedgerLine::Kind::year_subtotal;
        std::vector<std::string> row{
            subtotal ? csv::subtotal : csv::entry,
            s.order.case_number,
            subtotal ? std::string() : iso(l.date),
            l.what,
            amount(l.due),
            amount(l.paid),
            l.kind == LedgerLine::Kind::arrears_note ? amount(l.noted) : std::string(),
            amount(l.balance)};
        if (s.interest)
            row.insert(row.end(),
                       {amount(l.interest), amount(l.to_current), amount(l.to_interest),
                        amount(l.to_principal), amount(l.principal_owed), amount(l.interest_owed)});
        t.row(row);
    }
    std::vector<std::string> total{csv::total, s.order.case_number, iso(s.through),
                                   "Total",    amount(s.total_due), amount(s.total_paid),
                                   "",         amount(s.balance())};
    if (s.interest)
        total.insert(total.end(), {amount(s.total_interest), "", "", "", amount(s.principal_owed),
                                   amount(s.interest_owed)});
    t.row(total);
    return t.text();
}

}  // namespace varnel::statement
