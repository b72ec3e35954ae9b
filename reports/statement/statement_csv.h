#pragma once

#include <string>

#include "ledger.h"

namespace varnel::statement {

// The statement as a CSV file by the program's rules (varnel::csv, docs/csv.md): a header
// row, an "entry" row per ledger line with its ISO date, a "subtotal" row after each
// year (no date, the entry "Total YYYY"), a closing "total" row on the through date;
// amounts plain ("1234.50"), the amount an arrears record found owed in a column of its
// own.
std::string statement_csv(const Statement& statement);

}  // namespace varnel::statement
