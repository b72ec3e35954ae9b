#pragma once

#include <string>

#include "ledger.h"

namespace varnel::statement {

// The statement as CSV (RFC 4180): UTF-8 with a byte order mark so that spreadsheets
// read names like "Zoë" right, a header row, one row per ledger line and a closing total
// row, lines ended by CR LF, fields quoted when they hold a comma, a quote or a line
// break. Amounts are plain numbers with two decimals ("1234.50"), the way a spreadsheet
// reads them as numbers.
std::string statement_csv(const Statement& statement);

}  // namespace varnel::statement
