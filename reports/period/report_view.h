#pragma once

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/flow/paged_view.h>
#include <varnel/flow/printed_report.h>
#include <varnel/record_names.h>
#include <varnel/record_test.h>

#include "period_reports.h"

namespace varnel::reports {

// The payment record's fields as the reports read them from PMT-Card.
namespace field {
inline constexpr const char* date = varnel::payment_field::date;
inline constexpr const char* payee = varnel::payment_field::payee_name;
inline constexpr const char* amount_to_pay = varnel::payment_field::amount_to_pay;
inline constexpr const char* transaction = varnel::payment_field::transaction_amount;
inline constexpr const char* kind = varnel::payment_field::kind;
}  // namespace field

namespace kind = varnel::payment_kind;

// One report view from its building to its Exit, and the printed reports made from it.
// Its scans ask the store whole-file questions instead of reading every record into the
// card; each gives exactly what reading record after record would (the tests read so as
// their reference, overriding the scans marked virtual).
class ReportView {
  public:
    ReportView(PeriodReports& reports, Range range);
    ReportView(const ReportView&) = delete;
    ReportView& operator=(const ReportView&) = delete;
    virtual ~ReportView() = default;

    // The view card cleared, the grand totals, the first page, the file name and today's
    // date; then the view window until its Exit.
    void build();
    void run();
    // Offers an event to the paging buttons, as a run of the view card would.
    void page(const Event& event) { paged_.page(event); }
    // The printed report's own steps, into a print job already started (report_print.cpp):
    // with a person the progress card shows; rows, when given, gets each detail line's cells.
    void write_report(bool subtotals, const flow::ProgressPlace* progress, const flow::Rows& rows);

  protected:
    // The record in PMT-Card.
    void read();
    bool qualifies() const;  // becomes a row, a detail line and part of the totals
    bool in_range() const;
    bool later_than_range() const;
    void write_row(int row);

    // Scans of the file. The grand totals in one pass of the store (and the qualifying
    // records of the first page noted).
    virtual void totals_pass();
    // An amount of the totals pass that cannot be counted to the cent: left out, and the
    // first such record remembered for the line that tells it.
    bool counted(double amount, CardfileStore::Id id);
    void tell_uncounted();
    // Rows from the current position until 20 or every record passed; skipped, when given,
    // counts the records passed that make no row.
    void fill_rows(long* skipped = nullptr);
    void fill_from_first();

    // The store's answers in place of reading record after record: after many records
    // without a row, the records up to the next row passed at once; a long way back gone
    // at once.
    RecordTest qualifying_test() const;
    CardfileStore::Id next_qualifying(CardfileStore::Id from);
    virtual void skip_to_qualifying(long* skipped);
    void land(CardfileStore::Id from, long ahead, long records_left);
    virtual void move_back(long records);
    void payments_last_page_at_once();
    void last_page_at_once();

    // The paging buttons' own steps (the frame's bookkeeping is the PagedView's).
    void first_page();
    void previous_page();
    void next_page();
    // " >I": the last page found by the store, its page number and the pages before.
    virtual void last_page();
    void payments_step_back();
    void arrears_step_back();

    // Printing (report_print.cpp).
    void print_list();
    void print_report(bool subtotals);
    void fill_detail(Card& detail);

    PeriodReports& reports_;
    flow::Module& module_;
    const ModuleTable& table_;
    const ViewNames& names_;
    const PrintNames& print_;
    const Range range_;
    Cardfile& file_;
    Card& record_;
    Card& view_;
    Card& options_;
    ReportState& state_;
    flow::PagedView paged_;
    int row_ = 0;  // the row being filled, 1-20
    // The qualifying records from here on, in file order, when a pass over the file has
    // just found them (within one command, so the file cannot have changed meanwhile).
    std::vector<CardfileStore::Id> ahead_;
    std::size_t ahead_at_ = 0;
    bool ahead_known_ = false;
    long uncounted_ = 0;                                      // amounts left out of the totals
    CardfileStore::Id first_uncounted_ = CardfileStore::end;  // the first of their records
};

}  // namespace varnel::reports
