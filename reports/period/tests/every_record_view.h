#pragma once

#include <varnel/record_names.h>

#include "period_reports.h"
#include "report_view.h"

namespace varnel::reports::testing {

// The reference: the views as the reports describe them, every scan reading one record
// after another into PMT-Card instead of asking the store to count, total and find.
class EveryRecordView : public ReportView {
  public:
    using ReportView::ReportView;

  private:
    void totals_pass() override {
        const bool two = table_.report == Report::payments;
        if (two) view_.set_number(names_.total1, 0);
        view_.set_number(names_.total2, 0);
        flow::PagePosition& at = state_.at;
        at.record_counter = 0;
        at.record_count = count_records(file_);
        if (at.record_count == 0) return;
        move_record(move_mode::first, file_);
        do {
            ++at.record_counter;
            read();
            if (qualifies()) {
                const int k = record_.choice(field::kind);
                const double amount = record_.number(field::transaction);
                const bool summed = !two || k == kind::payment || k == kind::arrears;
                if (!summed || !counted(amount, file_.current_record())) {
                    // neither kind, or left out of the totals
                } else if (!two) {
                    view_.set_number(names_.total2, view_.number(names_.total2) + amount);
                } else if (k == kind::payment) {
                    view_.set_number(names_.total2, view_.number(names_.total2) + amount);
                } else {
                    view_.set_number(names_.total1, view_.number(names_.total1) + amount);
                }
            }
            move_record(move_mode::next, file_);
        } while (at.record_counter < at.record_count);
    }
    // Every record is read: nothing is passed at once.
    void skip_to_qualifying(long*) override {}
    void move_back(long records) override {
        for (long step = 0; step < records; ++step) move_record(move_mode::previous, file_);
    }
    // Page after page from the first record until every record is passed; the last page
    // stays. The payment date-range view counts, over the whole run, the records later
    // than the To date that it passes.
    void last_page() override {
        flow::PagePosition& at = state_.at;
        const bool count_later = table_.report == Report::payments;
        if (count_later && range_ == Range::complete_file) {
            paged_.fill_pages_to_the_end([this] { next_page(); });
            return;
        }
        if (count_later) state_.skipped = 0;
        paged_.fill_pages_to_the_end([&] {
            row_ = 0;
            do {
                ++at.record_counter;
                if (at.record_counter <= at.record_count) {
                    read();
                    if (qualifies())
                        write_row(++row_);
                    else if (count_later && later_than_range())
                        ++state_.skipped;
                }
                move_record(move_mode::next, file_);
            } while (row_ < flow::rows_per_view_page && at.record_counter < at.record_count);
        });
    }
};

class EveryRecordReports : public PeriodReports {
  public:
    using PeriodReports::PeriodReports;

  private:
    void show_view(Range range) override {
        EveryRecordView view(*this, range);
        view.build();
        view.run();
    }
};

}  // namespace varnel::reports::testing
