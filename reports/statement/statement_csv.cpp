#include "statement_csv.h"

#include <cstdlib>

namespace varnel::statement {
namespace {

std::string field(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

void row(std::string& out, std::initializer_list<std::string> fields) {
    bool first = true;
    for (const std::string& f : fields) {
        if (!first) out += ',';
        out += field(f);
        first = false;
    }
    out += "\r\n";
}

}  // namespace

std::string statement_csv(const Statement& s) {
    std::string out = "\xEF\xBB\xBF";
    if (!s.interest) {
        row(out, {"Case Number", "Date", "Entry", "Due", "Paid", "Found Owed", "Balance"});
        for (const LedgerLine& l : s.lines) {
            const bool subtotal = l.kind == LedgerLine::Kind::year_subtotal;
            row(out,
                {s.order.case_number, subtotal ? std::string() : format_date(l.date), l.what,
                 plain_amount(l.due), plain_amount(l.paid),
                 l.kind == LedgerLine::Kind::arrears_note ? plain_amount(l.noted) : std::string(),
                 plain_amount(l.balance)});
        }
        row(out, {s.order.case_number, format_date(s.through), "Total", plain_amount(s.total_due),
                  plain_amount(s.total_paid), "", plain_amount(s.balance())});
        return out;
    }
    // With interest: the same first seven columns, then the interest, what each payment paid
    // of what, and the support and interest owed after each line.
    row(out, {"Case Number", "Date", "Entry", "Due", "Paid", "Found Owed", "Balance", "Interest",
              "To Current", "To Interest", "To Earlier", "Support Owed", "Interest Owed"});
    for (const LedgerLine& l : s.lines) {
        const bool subtotal = l.kind == LedgerLine::Kind::year_subtotal;
        row(out, {s.order.case_number, subtotal ? std::string() : format_date(l.date), l.what,
                  plain_amount(l.due), plain_amount(l.paid),
                  l.kind == LedgerLine::Kind::arrears_note ? plain_amount(l.noted) : std::string(),
                  plain_amount(l.balance), plain_amount(l.interest), plain_amount(l.to_current),
                  plain_amount(l.to_interest), plain_amount(l.to_principal),
                  plain_amount(l.principal_owed), plain_amount(l.interest_owed)});
    }
    row(out,
        {s.order.case_number, format_date(s.through), "Total", plain_amount(s.total_due),
         plain_amount(s.total_paid), "", plain_amount(s.balance()), plain_amount(s.total_interest),
         "", "", "", plain_amount(s.principal_owed), plain_amount(s.interest_owed)});
    return out;
}

}  // namespace varnel::statement
