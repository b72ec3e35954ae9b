#pragma once

#include <optional>
#include <vector>

#include "interest_rules.h"
#include "ledger.h"

// Interest on unpaid support, instalment by instalment, under a rule set (docs/interest.md):
// each unpaid instalment bears interest from the day its rules say, at the rate of each day
// (actual/365: a 365th of the annual rate every day, February 29 too); the interest is
// reckoned exactly and posted in whole cents at each month's end and on the through date,
// each posting the interest so far rounded to the cent (half up) less what was posted
// before, so no fraction of a cent is lost or made. A payment pays current support,
// interest and earlier support (oldest instalment first) in the rule set's order; what is
// left puts the case ahead and pays what falls due later.
namespace varnel::statement {

// What a statement counts besides the order on the case card: the order's modifications,
// the interest rule set and the day from which interest runs (the order date when empty).
struct StatementTerms {
    std::vector<Modification> modifications;
    RuleSet rules;  // default: no rates, no interest
    std::optional<CalendarDate> interest_from;
};

// The statement of a case under its terms through the given date, from the case's payments
// in file order (read_case_payments). With a rule set that counts no interest it is exactly
// make_case_statement(order, modifications, payments, through).
Statement make_case_statement(const CaseOrder& order, const StatementTerms& terms,
                              const std::vector<CasePayment>& payments,
                              const CalendarDate& through);

// The ledger events (ledger_events) with interest: an interest line at each month's end
// that posts any and on the through date, each payment split, and what is owed after each
// line. The totals owed at the end go into principal_owed and interest_owed.
std::vector<LedgerLine> with_interest(std::vector<LedgerLine> events, const RuleSet& rules,
                                      const CalendarDate& from, const CalendarDate& through,
                                      Cents& principal_owed, Cents& interest_owed);

// The first day an instalment due on `due` bears interest under the rules.
CalendarDate interest_starts(const CalendarDate& due, const RuleSet& rules);

// The note that names the rule set, its statute and what it counted.
std::string interest_note(const RuleSet& rules, const CalendarDate& from,
                          const CalendarDate& through);

}  // namespace varnel::statement
