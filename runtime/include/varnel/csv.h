#pragma once

// The rules every CSV file Varnel writes follows, so that a spreadsheet opens it right
// (docs/csv.md):
//   - UTF-8 with a byte order mark, which spreadsheets take as the sign of UTF-8;
//   - RFC 4180: fields separated by commas, lines ended by CR LF, a field quoted when it
//     holds a comma, a quote, a line break or begins or ends with a space, quotes inside
//     doubled;
//   - one header row naming the columns;
//   - a first column "Kind" telling entries from totals ("entry", "subtotal", "total"), so
//     that a sum over the entries counts each amount once;
//   - dates in a column of their own as ISO dates (2000-06-28), which spreadsheets read as
//     dates and sort by day; a row without a date leaves it empty;
//   - amounts as plain numbers: a dot, two decimals, no grouping, a leading minus (1234.50,
//     -0.75), whatever the locale's money format.
#include <string>
#include <string_view>
#include <vector>

namespace varnel::csv {

inline constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// The kinds of row, for the first column.
inline constexpr const char* entry = "entry";
inline constexpr const char* subtotal = "subtotal";
inline constexpr const char* total = "total";

// A field as written: quoted when it must be.
std::string field(std::string_view text);

// An amount in cents as "1234.50"; in a double, rounded half away from zero to the cent.
std::string amount(long long cents);
std::string amount(double value);

// "2000-06-28" for a full date; "" when any part is 0 or the date is not a day.
std::string iso_date(int year, int month, int day);
// The same from a date as the cards hold it, "06-28-2000" (MM-DD-YYYY; "/" too): "" when
// it is not a full date.
std::string iso_date(std::string_view mm_dd_yyyy);

// A file's text: the byte order mark and the header, then each row added.
class Table {
  public:
    explicit Table(const std::vector<std::string>& header);
    void row(const std::vector<std::string>& fields);
    const std::string& text() const { return text_; }

  private:
    std::string text_;
    std::size_t columns_;
};

}  // namespace varnel::csv
