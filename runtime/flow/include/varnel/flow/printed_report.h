#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/flow/module.h>
#include <varnel/flow/progress.h>
#include <varnel/geometry.h>

// A printed report whose pages count lines: a page header counted as 3 lines, then
// detail, subtotal and total lines. The detail that brings the line counter to 60 is the
// last of its page (page mode 1) and a new header follows it at once, so a page holds the
// header and at most 57 details. The progress card shows the share of records done.
namespace varnel::flow {

inline constexpr int header_lines = 3;
inline constexpr int page_line_limit = 60;

namespace print_option {
inline constexpr int detail = 0;   // a detail line
inline constexpr int heading = 2;  // page headers, subtotal and total lines
}  // namespace print_option

namespace page_mode {
inline constexpr int ends_page = 1;   // the page is finished after the card
inline constexpr int keeps_room = 2;  // the next card goes below it
}  // namespace page_mode

// The page header card: its date and page number objects.
struct ReportHeader {
    Card& card;
    const char* date_object;
    const char* page_object;
};

// Where the progress card's window stands over the current window.
struct ProgressPlace {
    Card& card;
    Rect rect;
    Point origin;
};

// A report's lines as it prints them, one call a line with its cells as texts, for a
// caller without a person (the command line writes them as CSV).
using Rows = std::function<void(const std::vector<std::string>& cells)>;

class PrintedReport {
  public:
    PrintedReport(Module& module, Cardfile& file, ReportHeader header, ProgressPlace progress);
    // A report printed without a person: no progress is shown.
    PrintedReport(Module& module, Cardfile& file, ReportHeader header);

    // The report over every record, inside a print job already started: the record
    // count, counters at 0 and the header's page number 0; the first record, the progress
    // window and the first page header; then record() for each record after it is read
    // (the progress drawn again after each); then closing() prints the closing cards and
    // the progress window is closed. A file without records gives the header and the
    // closing cards: no record is read at the end position.
    void print(const std::function<void()>& record, const std::function<void()>& closing);

    // Whether the page has room below the line counter (it is below 60).
    bool room() const { return lines_ < page_line_limit; }
    int lines() const { return lines_; }
    void add_lines(int n) { lines_ += n; }
    long printed() const { return printed_; }

    // A detail line: the line counter goes up by one, then the card is printed (option 0)
    // keeping the page when the counter is below 60, else ending it, and a new header
    // follows at once.
    void detail(const Card& card);
    // The same page decision taken earlier: room as it was before other lines came.
    void detail(const Card& card, bool room_before);
    // Any other card on the page, with the header's option.
    void line(const Card& card, int mode);
    // A closing line (the last subtotal) with the header's option: keeping the page when
    // the line counter is below 60, else ending it, and a new header follows at once.
    void line_or_break(const Card& card);
    // The page header: today's date, the page number up by one, printed keeping the page;
    // the line counter is then 3.
    void header();

  private:
    Module& module_;
    Cardfile& file_;
    ReportHeader header_;
    std::optional<ProgressPlace> progress_;
    long count_ = 0;
    long printed_ = 0;
    int lines_ = 0;
};

// An amount as a report's row gives it: a plain number of two decimals, without
// separators ("-1234.50").
std::string plain_money(double amount);

// Today's date as report headers show it (assemble_date form 2) into object of card, which
// is emptied first.
void put_report_date(Module& module, Card& card, const char* object);

}  // namespace varnel::flow
