#pragma once

#include <string>
#include <vector>

#include <varnel/cardfile.h>
#include <varnel/flow/binding.h>
#include <varnel/flow/module.h>
#include <varnel/flow/paged_view.h>
#include <varnel/flow/printed_report.h>
#include <varnel/flow/report_file.h>
#include <varnel/geometry.h>
#include <varnel/host.h>

// The case information reports: one flow for the four modules, each a row of the table in
// report_table.cpp. A module asks for a case file, reads it in the order of its report's
// name column (never sorting the file itself), shows it twenty records to a screen page,
// prints the page on screen or the whole report at sixty-four records to a printed page,
// and leaves the file in child-name order.
namespace varnel::info {

// What fills a column's cell from the case record in the module's CPR-Card.
enum class Source {
    text,       // the field's text as stored
    amount,     // the payment amount, a number list in the money format
    frequency,  // "Monthly", "Weekly", "Other" from CPR Pmt Freq; no choice: not set
    insurance,  // "Provided", "NOT Provided" from CPR Health Insurance; no choice: not set
};

struct Column {
    const char* view_list;   // list object on the report view card
    const char* print_list;  // list object on the print card
    Source source;
    const char* field = nullptr;  // the case record field of a text column
};

// One information report: its module, sort key, cards, objects and columns. The first
// column is the name list.
struct Report {
    const char* module;      // "VRN21-03"
    const char* sort_key;    // "CPR Payee Name": the order the report reads the file in
    const char* view_card;   // "R-PayeeInfo-V"
    const char* print_card;  // "R-PayeeInfo-P"
    const char* view_date;
    const char* view_page;
    const char* view_file;
    flow::PagingButtons paging;
    const char* print_shown;  // " Print &Current List"
    const char* print_all;    // " Print &Entire Report"
    const char* exit;         // " E&xit"
    const char* print_date;
    const char* print_page;
    std::vector<Column> columns;
};

const Report& child_report();
const Report& payee_report();
const Report& payee_insurance_report();
const Report& recipient_report();
const std::vector<const Report*>& all_reports();

// The services every information module binds when it is loaded.
const flow::BindingTable& services_table();

// Texts of the frequency and insurance cells, choice 1 first.
inline constexpr const char* frequency_texts[] = {"Monthly", "Weekly", "Other"};
inline constexpr const char* insurance_texts[] = {"Provided", "NOT Provided"};

// The lines a report shows when something fails; each fits the message line.
namespace message {
inline constexpr const char* file_not_opened = "   The case file could not be opened.";
inline constexpr const char* order_not_restored = " Child-name order could not be restored.";
}  // namespace message

// A module's working state, kept for the program's run: the case file (and the name chosen
// last) and where the view stands.
struct Run {
    flow::ReportFile case_file;
    flow::PagePosition at;  // record count, records passed, pages before the one shown
    int lines_shown = 0;    // lines of the page on screen
};

// A run of the report, entered with the caller's window.
void run_report(flow::Module& module, Run& run, const Report& report, WindowId parent);

// The report's own steps without a person (the command line): every case of file, open and
// read in the report's order (flow::ReportFile::open with {report.sort_key}), on the print
// card's pages of 64 lines, each page printed with Print_a_Card into the print job the
// caller has started (flow::start_print_job) and ends (End_Print_Document hands it to the
// host as its page model). rows, when given, gets each case's cells as its printed line
// shows them (amounts as plain numbers with two decimals). No window or dialog is opened.
// Returns the pages printed.
int print_report_pages(flow::Module& module, const Report& report, Cardfile& file,
                       const flow::Rows& rows = {});

// An information module for tests and tools: its services, its cards and its state.
struct InfoModule {
    flow::Module module;
    Run run;
};
inline void run_report(InfoModule& info, const Report& report, WindowId parent) {
    run_report(info.module, info.run, report, parent);
}

}  // namespace varnel::info
