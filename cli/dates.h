#pragma once

#include <optional>
#include <string>

#include <ledger.h>

// Dates as a person gives them on the command line and in a CSV file: the program's own
// MM-DD-YYYY (or MM/DD/YYYY) or ISO YYYY-MM-DD, a date of the calendar.
namespace varnel::cli {

using statement::CalendarDate;

std::optional<CalendarDate> parse_date(const std::string& text);
std::string iso_date(const CalendarDate& date);   // "2025-12-15"
std::string card_date(const CalendarDate& date);  // "12-15-2025", as PMT-Date holds it
// The number PMT-SortDate holds: year * 10000 + month * 100 + day.
long date_key(const CalendarDate& date);

}  // namespace varnel::cli
