#pragma once

// The frame both period-report modules share (VRN21-06 payment reports, VRN21-07 arrears
// reports): the file box, the options card and its checks, the report views with their
// paging, and the printed reports. What sets the two modules apart is data (tables.cpp)
// and the steps of report_view.cpp that ask which report they build.

#include <cstdint>
#include <optional>
#include <string>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/flow/binding.h>
#include <varnel/flow/messages.h>
#include <varnel/flow/module.h>
#include <varnel/flow/paged_view.h>
#include <varnel/flow/printed_report.h>
#include <varnel/flow/report_file.h>
#include <varnel/geometry.h>
#include <varnel/host.h>

namespace varnel::reports {

enum class Report { payments, arrears };
enum class Range { complete_file, date_range };

// The objects of one report view card, by role.
struct ViewNames {
    const char* card;
    const char* dates;  // the four lists, left to right
    const char* names;
    const char* amounts1;  // payments: arrears;  arrears: normal payment
    const char* amounts2;  // payments: payments; arrears: arrears
    const char* total1;    // payments: arrears grand total; arrears: none
    const char* total2;    // payments: payments grand total; arrears: arrears grand total
    const char* date;
    const char* page;
    const char* file;
    const char* from;  // date-range views only
    const char* to;
    flow::PagingButtons paging;
    const char* print_list;
    const char* print_totals;
    const char* print_subtotals;
    const char* exit;
    int list_option;    // Print_a_Card option of " Print &Current List": 66 or 82
    Point card_origin;  // in the view window
};

// The printed cards of one report.
struct PrintNames {
    const char* header;
    const char* header_date;
    const char* header_page;
    const char* header_from;  // date-range headers only
    const char* header_to;
    const char* detail;
    const char* detail_date;
    const char* detail_name;
    const char* detail_amount1;  // as the view's amounts1 and amounts2
    const char* detail_amount2;
    const char* subtotal;
    const char* subtotal_year;
    const char* subtotal1;  // payments: arrears; arrears: none
    const char* subtotal2;
    const char* total;
    const char* total1;  // payments: arrears; arrears: none
    const char* total2;
};

// One module: its name, what it reports and where its windows stand, its two views and
// their printed cards.
struct ModuleTable {
    const char* name;  // "VRN21-06"
    Report report;
    Rect options_window;
    ViewNames complete_view;
    ViewNames range_view;
    PrintNames complete_print;
    PrintNames range_print;
    const ViewNames& view(Range r) const {
        return r == Range::complete_file ? complete_view : range_view;
    }
    const PrintNames& print(Range r) const {
        return r == Range::complete_file ? complete_print : range_print;
    }
};

extern const ModuleTable payment_reports;
extern const ModuleTable arrears_reports;

// Everything a module keeps from one call of its entry procedure to the next.
struct ReportState {
    flow::ReportFile payments;  // the payment file (and the name chosen last), in file order
    Cardfile& file() { return payments.file(); }
    flow::PagePosition at;
    long skipped = 0;  // payment date-range paging: out-of-range records passed
    // After " >I" of the payment date-range view the records passed are those later than
    // this date key: counted only when " <" needs them (skipped_count).
    std::optional<std::int32_t> skipped_later_than;
    long skipped_count();         // report_view.cpp
    std::int32_t record_key = 0;  // date key of the payment record in PMT-Card
};

// A period-report module: its bound services, its own cards and its state.
class PeriodReports {
  public:
    PeriodReports(const ModuleTable& table, flow::Module& module);
    virtual ~PeriodReports() = default;

    // The entry procedure: the file box, the file opened, the options card until its
    // Exit, the file closed.
    void enter(WindowId parent);

    const ModuleTable& table() const { return table_; }
    flow::Module& module() { return module_; }
    ReportState& state() { return state_; }

  protected:
    // A report view of the kind, built and run until its Exit.
    virtual void show_view(Range range);

  private:
    void options_check(Card& options, Event& event);

    const ModuleTable& table_;
    flow::Module& module_;
    ReportState state_;
};

// The message window of both modules, over the options card (or the caller's window when
// the file could not be opened).
inline constexpr flow::MessageWindow message_window{
    {17, 31, 316, 104}, {46, 15}, window_style::icon_stop};

namespace message {
inline constexpr const char* no_option = "         Please select an option.";
inline constexpr const char* no_from_date = "    Please enter a valid From date.";
inline constexpr const char* no_to_date = "      Please enter a valid To date.";
inline constexpr const char* inverted_range = "  To date is greater than From date.";
// The chosen file is not a payment file that can be read (missing, damaged, another
// kind of file).
inline constexpr const char* not_a_payment_file = "  This payment file cannot be opened.";
static_assert(flow::fit_the_message_line({no_option, no_from_date, no_to_date, inverted_range,
                                          not_a_payment_file}),
              "a message is longer than the message line");
}  // namespace message

// The report's own steps without a person (the command line), as a function of its options:
// the payment file open in file order in reports.state().payments (ReportFile::open with no
// order), the report kind, the From and To dates as typed (MM-DD-YYYY, date range only) and
// whether yearly subtotals are printed. The grand totals are worked out as the view does,
// then every qualifying record is printed as a detail line under page headers, with the
// subtotal and total lines, into the print job the caller has started and ends. rows, when
// given, gets each detail line's cells as printed (date, name, then the two amount columns
// as plain numbers). No window or dialog is opened.
struct ReportOptions {
    Range range = Range::complete_file;
    std::string from;
    std::string to;
    bool subtotals = false;
};
void print_period_report(PeriodReports& reports, const ReportOptions& options,
                         const flow::Rows& rows = {});

}  // namespace varnel::reports
