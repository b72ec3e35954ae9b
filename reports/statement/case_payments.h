#pragma once

#include <optional>
#include <vector>

#include <varnel/cardfile.h>

#include "ledger.h"

namespace varnel::statement {

// The records of an open payment file that belong to the case (belongs_to: child's and
// payee's names whole, A-Z case-blind), in file order, with their date, kind and amount as
// the payment card would hold them after a read. Asked of the store in one pass: neither
// the file's position nor its card changes. Returns the status of the query; on a failure
// the file's reason() says why and payments is empty.
int read_case_payments(Cardfile& file, const CaseOrder& order, std::vector<CasePayment>& payments);

// Every case of an open case file, read into its card in child-name order whatever order
// the file is in (the handle is put in that order).
std::vector<CaseOrder> read_cases(Cardfile& file);

// The statement of the case chosen among cases, from its payments through a date: the
// ledger, the note of a child's name on other cases, and the note of a through date after
// today (when today is known).
Statement assemble_statement(const std::vector<CaseOrder>& cases, const CaseOrder& chosen,
                             const std::vector<CasePayment>& payments, const CalendarDate& through,
                             const std::optional<CalendarDate>& today);

}  // namespace varnel::statement
