#pragma once

#include <vector>

#include <varnel/flow/module.h>

#include "ledger.h"

namespace varnel::statement {

// How many ledger lines go on each printed page: a full page under the page header, and
// room on the last page for the totals, the notes and the signature lines.
std::vector<int> page_lines(int lines, int per_page, int on_last_page);

// Prints the statement after the printer dialog: a page header on every page (title,
// "Page n of m", the case, the order, the through date and the date printed, the column
// headings), the ledger lines, and the totals with the balance set off at the end.
void print_statement(flow::Module& module, const Statement& statement);

// The same pages without a person (the command line), into the print job the caller has
// started and ends; no window or dialog is opened. Its rows are statement_csv's.
void write_statement(flow::Module& module, const Statement& statement);

}  // namespace varnel::statement
