#pragma once

// CSV as spreadsheets and other programs read it (RFC 4180): fields split by commas,
// rows ended by CR LF, a field quoted when it holds a comma, a quote or a line break,
// quotes inside doubled. Text is UTF-8.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::csv {

// The UTF-8 byte order mark a file for a spreadsheet starts with.
inline constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// Appends one field to out, quoted when it needs to be.
void append_field(std::string& out, std::string_view text);
// One row of fields, ended by CR LF.
void append_row(std::string& out, const std::vector<std::string>& fields);

// Whole cents as a plain decimal with a dot and two decimals ("1234.50", "-0.75").
std::string plain_amount(std::int64_t cents);
// An amount as a plain decimal with a dot and two decimals, rounded half away from zero;
// an amount beyond whole cents (more than 15 digits) is written with all its digits.
std::string plain_amount(double amount);

// Reads rows from a text, one after another. A row may span several lines when a quoted
// field holds line breaks; rows end at LF or CR LF. A byte order mark at the start is
// skipped. An empty last line ends the text, it is no row.
class Reader {
  public:
    explicit Reader(std::string_view text);

    // The next row into fields; false at the end of the text. A row that cannot be read
    // (a quote inside a field that is not quoted, text after a closing quote, a quoted
    // field never closed) gives true with problem() set; its fields are those read so far.
    bool next(std::vector<std::string>& fields);
    // The line the row last read starts on, from 1.
    long line() const { return line_; }
    // Why the last row could not be read, or "" when it was read whole.
    const std::string& problem() const { return problem_; }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
    long next_line_ = 1;
    long line_ = 0;
    std::string problem_;
};

// ---- A table for a spreadsheet --------------------------------------------------------
// Every table the program writes as a CSV file follows these rules (docs/csv.md), so that a
// spreadsheet opens it right and a sum counts each amount once:
//   - UTF-8 with the byte order mark, one header row naming the columns, then the rows,
//     each as long as the header (fields and rows as above);
//   - a first column "Kind" telling entries from totals: "entry", "subtotal" (part of the
//     table, a year), "total" (all of it);
//   - dates in a column of their own as ISO dates (2000-06-28), which spreadsheets read as
//     dates and sort by day; a row without a date leaves it empty;
//   - amounts as plain_amount writes them, whatever the money format of the screens.

// The kinds of row, for the first column.
inline constexpr const char* entry = "entry";
inline constexpr const char* subtotal = "subtotal";
inline constexpr const char* total = "total";

// "2000-06-28" for a full date; "" when a part is 0 or out of range, or the day is not in
// its month.
std::string iso_date(int year, int month, int day);
// The same from a date as the cards hold it, "06-28-2000" (MM-DD-YYYY, or with "/"): ""
// when it is not a full date.
std::string iso_date(std::string_view mm_dd_yyyy);

// A table's text: the byte order mark and the header, then each row added.
class Table {
  public:
    explicit Table(const std::vector<std::string>& header);
    // Throws std::logic_error for a row not as long as the header (a programming error).
    void row(const std::vector<std::string>& fields);
    const std::string& text() const { return text_; }

  private:
    std::string text_;
    std::size_t columns_;
};

}  // namespace varnel::csv
