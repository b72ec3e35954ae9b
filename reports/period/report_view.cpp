// A report view: built from the payment file and paged twenty rows at a time (its printed
// reports are in report_print.cpp). The two modules share every step here; where they
// differ (which records become rows, what is totalled, how " <" finds the previous page)
// the steps say so side by side.
#include "report_view.h"

#include <algorithm>
#include <string>

#include <varnel/flow/date_key.h>
#include <varnel/status.h>
#include <varnel/text_rules.h>
#include <varnel/windows.h>

namespace varnel::reports {
namespace {

constexpr int rows = flow::rows_per_view_page;
// Records read one by one without a row before a fill asks the store where the next row is.
constexpr int misses_before_asking = 32;
// Moves back over more records than this go there at once.
constexpr long steps_before_jumping = 64;
constexpr Rect view_window{-65, -120, 428, 283};

std::vector<std::string> lists_of(const ViewNames& v) {
    return {v.dates, v.names, v.amounts1, v.amounts2};
}

// The rows of a list whose cell is not empty.
int filled_rows(const Card& view, const char* list) {
    int filled = 0;
    for (int r = 1; r <= rows; ++r)
        if (!view.list_item(list, r).empty()) ++filled;
    return filled;
}

}  // namespace

ReportView::ReportView(PeriodReports& reports, Range range)
    : reports_(reports),
      module_(reports.module()),
      table_(reports.table()),
      names_(table_.view(range)),
      print_(table_.print(range)),
      range_(range),
      file_(reports.state().file()),
      record_(module_.cards.card("PMT-Card")),
      view_(module_.cards.card(names_.card)),
      options_(module_.cards.card("R-Options")),
      state_(reports.state()),
      paged_(module_, file_, view_, names_.page, lists_of(names_), names_.paging, state_.at,
             {[this] { first_page(); }, [this] { previous_page(); }, [this] { next_page(); },
              [this] { last_page(); }}) {}

// ---------------------------------------------------------------------------------------
// The record in the card

void ReportView::read() {
    read_record(file_);
    if (range_ == Range::date_range)
        state_.record_key = flow::date_key(module_.bbx, record_.text(field::date));
}

bool ReportView::in_range() const {
    return state_.record_key >= options_.number("R-Opt-FmDtComp") &&
           state_.record_key <= options_.number("R-Opt-ToDtComp");
}

bool ReportView::later_than_range() const {
    return state_.record_key > options_.number("R-Opt-ToDtComp");
}

// Payment reports: every record of the file, or of the range. Arrears reports: only
// arrears records, of the file or of the range.
bool ReportView::qualifies() const {
    if (table_.report == Report::arrears && record_.choice(field::kind) != kind::arrears)
        return false;
    return range_ == Range::complete_file || in_range();
}

// Payment reports: the amount under "Arrears" or "Payments" by the record's kind, 0 under
// the other; a record of neither kind shows 0 in both (the row would otherwise keep the
// amounts of the record it showed before). Arrears reports: the normal payment and the
// arrears amount.
void ReportView::write_row(int row) {
    view_.set_list_item(names_.dates, row, record_.text(field::date));
    view_.set_list_item(names_.names, row, record_.text(field::payee));
    if (table_.report == Report::arrears) {
        view_.set_list_number(names_.amounts1, row, record_.number(field::amount_to_pay));
        view_.set_list_number(names_.amounts2, row, record_.number(field::transaction));
        return;
    }
    const int k = record_.choice(field::kind);
    const double amount = record_.number(field::transaction);
    view_.set_list_number(names_.amounts1, row, k == kind::arrears ? amount : 0.0);
    view_.set_list_number(names_.amounts2, row, k == kind::payment ? amount : 0.0);
}

// ---------------------------------------------------------------------------------------
// Scans

bool ReportView::counted(double amount, CardfileStore::Id id) {
    if (text::countable_money(amount)) return true;
    if (uncounted_++ == 0) first_uncounted_ = id;
    return false;
}

// The grand totals over every record of the report: payments and arrears apart in the
// payment reports, the arrears alone in the arrears reports. An empty file is not read.
void ReportView::totals_pass() {
    const bool two = table_.report == Report::payments;
    if (two) view_.set_number(names_.total1, 0);
    view_.set_number(names_.total2, 0);
    uncounted_ = 0;
    first_uncounted_ = CardfileStore::end;
    flow::PagePosition& at = state_.at;
    at.record_counter = 0;
    at.record_count = count_records(file_);
    if (at.record_count == 0) return;
    // One pass of the store over the file gives the amounts in file order, summed as
    // the record-by-record pass sums them, and the qualifying records for the first
    // page. What that pass would leave behind (the card, the position, the counter)
    // the first page sets afresh.
    // Every record makes a row of the complete-file payment view: no row needs finding.
    const RecordTest test = qualifying_test();
    const bool hints = !test.conditions().empty();
    const ObjectDef& t2 = view_.def().object(names_.total2);
    const ObjectDef* t1 = two ? &view_.def().object(names_.total1) : nullptr;
    double total1 = 0, total2 = 0;
    ahead_.clear();
    if (!hints && t2.kind == Kind::real && (!t1 || t1->kind == Kind::real)) {
        // No row to find ahead: the store adds the amounts up itself, in the same order.
        std::vector<RecordTest> groups(two ? 2 : 1);
        if (two) {
            groups[0].choice_is(record_.def(), field::kind, kind::payment);
            groups[1].choice_is(record_.def(), field::kind, kind::arrears);
        }
        CardfileStore::PassTotals sums;
        total_records_passing(file_, test, groups, field::transaction, sums);
        uncounted_ = 0;
        for (const long u : sums.uncounted) uncounted_ += u;
        first_uncounted_ = sums.first_uncounted;
        view_.set_number(names_.total2, sums.sums.empty() ? 0.0 : sums.sums[0]);
        if (two) view_.set_number(names_.total1, sums.sums[1]);
        ahead_at_ = 0;
        ahead_known_ = false;
        at.record_counter = at.record_count;
        return;
    }
    each_record_passing(
        file_, {test}, {field::kind, field::transaction},
        [&](CardfileStore::Id id, unsigned, const std::vector<double>& n) {
            if (hints) ahead_.push_back(id);
            // Added as the card's totals add them, one amount at a time.
            const int k = static_cast<int>(n[0]);
            if ((!two || k == kind::payment || k == kind::arrears) && !counted(n[1], id)) return;
            if (!two || k == kind::payment)
                total2 = fitted_number(t2, total2 + n[1]);
            else if (k == kind::arrears)
                total1 = fitted_number(*t1, total1 + n[1]);
        });
    view_.set_number(names_.total2, total2);
    if (two) view_.set_number(names_.total1, total1);
    ahead_at_ = 0;
    ahead_known_ = hints;
    at.record_counter = at.record_count;
}

// From the current position: each record read, the qualifying ones written as rows, until
// the page has 20 rows or the record counter reaches the record count. The position is
// left on the record after the last one examined.
void ReportView::fill_rows(long* skipped) {
    flow::PagePosition& at = state_.at;
    int misses = 0;
    do {
        if (misses >= misses_before_asking) {
            misses = 0;
            skip_to_qualifying(skipped);
            if (at.record_counter >= at.record_count) break;
        }
        ++at.record_counter;
        read();
        if (qualifies()) {
            if (ahead_known_) {
                // The hints and the file go together, or the hints are dropped.
                if (ahead_at_ < ahead_.size() && ahead_[ahead_at_] == file_position(file_).record)
                    ++ahead_at_;
                else
                    ahead_known_ = false;
            }
            write_row(++row_);
            misses = 0;
        } else {
            ++misses;
            if (skipped) ++*skipped;
        }
        move_record(move_mode::next, file_);
    } while (row_ < rows && at.record_counter < at.record_count);
}

// The first page, as built and as " I<" fills it again (the lists are not emptied).
void ReportView::fill_from_first() {
    flow::PagePosition& at = state_.at;
    at.record_count = count_records(file_);
    at.record_counter = 0;
    row_ = 0;
    if (at.record_count == 0) return;
    move_record(move_mode::first, file_);
    fill_rows();
}

// ---------------------------------------------------------------------------------------
// Paging

void ReportView::first_page() {
    fill_from_first();
}

// " >": the next page from the current position, the lists emptied by the frame.
//   payment reports, complete file: twenty passes, reading while records remain; the
//     record counter goes on counting past the last record
//   payment reports, date range: rows until 20 or the last record, counting the records
//     out of range that it passes (the skipped count, for " <")
//   arrears reports: rows until 20 or the last record
void ReportView::next_page() {
    flow::PagePosition& at = state_.at;
    at.record_count = count_records(file_);
    row_ = 0;
    if (table_.report == Report::payments && range_ == Range::complete_file) {
        do {
            ++row_;
            ++at.record_counter;
            if (at.record_counter <= at.record_count) {
                read();
                write_row(row_);
            }
            move_record(move_mode::next, file_);
        } while (row_ < rows);
        return;
    }
    if (table_.report == Report::payments) {
        state_.skipped = 0;
        state_.skipped_later_than.reset();
        fill_rows(&state_.skipped);
        return;
    }
    fill_rows();
}

// " >I": page after page from the first record until every record is passed; the last
// page stays. The payment date-range view counts, over the whole run, the records later
// than the To date that it passes.
void ReportView::last_page() {
    if (table_.report == Report::payments && range_ == Range::complete_file)
        payments_last_page_at_once();
    else
        last_page_at_once();
}

// " <": back to the previous page and fill it again.
void ReportView::previous_page() {
    if (table_.report == Report::payments)
        payments_step_back();
    else
        arrears_step_back();
}

// Payment reports count the records to step back over without reading them, which holds
// because the file is in date order: the complete file the rows shown and twenty more; a
// date range forty when the page is full, else the rows shown, the records skipped while
// it was filled and twenty more. The twenty records from there are shown as they come.
void ReportView::payments_step_back() {
    flow::PagePosition& at = state_.at;
    const int filled = filled_rows(view_, names_.names);
    if (range_ == Range::complete_file) {
        for (int i = 0; i < filled + rows; ++i) move_record(move_mode::previous, file_);
        row_ = 0;
        do {
            ++row_;
            read();
            write_row(row_);
            move_record(move_mode::next, file_);
        } while (row_ < rows);
        at.record_counter -= rows;
        return;
    }
    if (filled == rows) {
        for (int i = 0; i < 2 * rows; ++i) move_record(move_mode::previous, file_);
        at.record_counter -= 2 * rows;
    } else {
        state_.skipped = state_.skipped_count();
        state_.skipped_later_than.reset();
        const long target = filled + state_.skipped + rows;
        if (target > steps_before_jumping) {
            move_back(target);
            at.record_counter -= target;
        } else {
            for (long step = 0; step < target; ++step) {
                move_record(move_mode::previous, file_);
                --at.record_counter;
            }
        }
    }
    row_ = 0;
    do {
        read();
        ++row_;
        ++at.record_counter;
        write_row(row_);
        move_record(move_mode::next, file_);
    } while (row_ < rows);
}

// Arrears reports read their way back, counting qualifying records, to the first row of
// the previous page (forty back when the page is full, else the rows shown and twenty
// more), then fill it again from there. Reading does not stop at the first record, nor
// filling at the end of the file: a file changed by another program since the page was
// filled may lack the records counted on.
void ReportView::arrears_step_back() {
    flow::PagePosition& at = state_.at;
    const int filled = filled_rows(view_, names_.names);
    const int back = filled == rows ? 2 * rows : filled + rows;
    int counted = 0;
    while (counted < back) {
        if (move_record(move_mode::previous, file_) != status::done) break;
        read();
        --at.record_counter;
        if (qualifies()) ++counted;
    }
    row_ = 0;
    do {
        ++at.record_counter;
        read();
        if (qualifies()) write_row(++row_);
        move_record(move_mode::next, file_);
    } while (row_ < rows && !file_.at_end());
}

// ---------------------------------------------------------------------------------------
// The store's answers

RecordTest ReportView::qualifying_test() const {
    RecordTest test;
    if (table_.report == Report::arrears) test.choice_is(record_.def(), field::kind, kind::arrears);
    if (range_ == Range::date_range)
        test.date_key_between(record_.def(), field::date,
                              static_cast<std::int32_t>(options_.number("R-Opt-FmDtComp")),
                              static_cast<std::int32_t>(options_.number("R-Opt-ToDtComp")));
    return test;
}

long ReportState::skipped_count() {
    if (!skipped_later_than || !file().card()) return skipped;
    RecordTest later;
    later.date_key_above(file().card()->def(), field::date, *skipped_later_than);
    return count_records_passing(file(), later);
}

CardfileStore::Id ReportView::next_qualifying(CardfileStore::Id from) {
    if (ahead_known_) return ahead_at_ < ahead_.size() ? ahead_[ahead_at_] : CardfileStore::end;
    return find_record(file_, from, qualifying_test());
}

// The fill has read many records without a row: the store says how many more come before
// the next one. Those are passed as the fill would pass them, reading none but the last
// when no row follows within the records the fill may still read.
void ReportView::skip_to_qualifying(long* skipped) {
    flow::PagePosition& at = state_.at;
    const CardfileStore::Id from = file_position(file_).record;
    const long left = at.record_count - at.record_counter;
    if (from == CardfileStore::end || left <= 0) return;
    const CardfileStore::Id next = next_qualifying(from);
    const long passed = count_records_between(file_, from, next);
    if (next != CardfileStore::end && passed < left) {
        return_to_position(file_, {next, false});
        at.record_counter += passed;
        if (skipped) *skipped += passed;
        return;
    }
    // No row among the records left: the fill reads them all (past the end of the file it
    // reads nothing new) and stops, the last record it read in the card.
    const long read_through = next == CardfileStore::end ? std::min(passed, left) : left;
    if (read_through <= 0) return;
    land(from, read_through - 1, next == CardfileStore::end ? passed : -1);
    read();
    move_record(move_mode::next, file_);
    at.record_counter += left;
    if (skipped) *skipped += left;
}

// Makes the record `ahead` records after `from` current; records_left are the records
// from `from` to the end of the file when known (else -1).
void ReportView::land(CardfileStore::Id from, long ahead, long records_left) {
    if (ahead == 0) {
        return_to_position(file_, {from, false});
        return;
    }
    if (ahead == records_left - 1) {
        move_record(move_mode::end, file_);
        move_record(move_mode::previous, file_);
        return;
    }
    const CardfileStore::Id first = nth_record(file_, 0);
    return_to_position(
        file_, {nth_record(file_, count_records_between(file_, first, from) + ahead), false});
}

// As many moves back, at once: from the end the first move gives the last record, and at
// the first record the moves stay there.
void ReportView::move_back(long records) {
    const CardfileStore::Id at = file_position(file_).record;
    const long total = count_records(file_);
    const long place =
        at == CardfileStore::end ? total : count_records_between(file_, nth_record(file_, 0), at);
    const long to = std::max(0L, place - records);
    if (total > 0) return_to_position(file_, {nth_record(file_, to), false});
}

// " >I" of the complete-file payment view: pages of twenty records, so the last page is
// known from the record count; it is filled as " >" fills it.
void ReportView::payments_last_page_at_once() {
    flow::PagePosition& at = state_.at;
    at.record_count = count_records(file_);
    const long pages = (at.record_count + rows - 1) / rows;
    at.record_counter = (pages - 1) * rows;
    return_to_position(file_, {nth_record(file_, at.record_counter), false});
    paged_.empty_lists();
    next_page();
    paged_.set_page_number(pages);
    at.pages_before = pages - 1;
}

// " >I" of the other views: the store lists the qualifying records, so the pages before
// the last are counted, not filled: page k ends on the 20k-th qualifying record unless
// that is the file's last record, where the record count is reached. The last page is
// filled as " >" fills it; the payment date-range view's skipped count is the records
// later than the To date, all of which the pages pass, counted once " <" needs it.
void ReportView::last_page_at_once() {
    flow::PagePosition& at = state_.at;
    const bool count_later = table_.report == Report::payments;
    std::vector<CardfileStore::Id> matches;
    each_record_passing(
        file_, {qualifying_test()}, {},
        [&](CardfileStore::Id id, unsigned, const std::vector<double>&) { matches.push_back(id); });
    at.record_count = count_records(file_);
    const long m = static_cast<long>(matches.size());
    long full = m / rows;
    if (full > 0 && m % rows == 0) {
        move_record(move_mode::end, file_);
        move_record(move_mode::previous, file_);
        if (file_position(file_).record == matches.back()) --full;
    }
    if (full > 0) {
        const CardfileStore::Id last_of_pages = matches[static_cast<std::size_t>(full * rows - 1)];
        at.record_counter = count_records_between(file_, nth_record(file_, 0), last_of_pages) + 1;
        return_to_position(file_, {last_of_pages, false});
        move_record(move_mode::next, file_);
    } else {
        at.record_counter = 0;
        move_record(move_mode::first, file_);
    }
    paged_.empty_lists();
    row_ = 0;
    ahead_ = std::move(matches);
    ahead_at_ = static_cast<std::size_t>(full * rows);
    ahead_known_ = true;
    fill_rows();
    ahead_known_ = false;
    if (count_later) {
        state_.skipped = 0;
        state_.skipped_later_than = static_cast<std::int32_t>(options_.number("R-Opt-ToDtComp"));
    }
    paged_.set_page_number(full + 1);
    at.pages_before = full;
}

// ---------------------------------------------------------------------------------------
// Building and running

// Amounts of the file that cannot be counted to the cent (1e300, written by another
// program) are left out of the totals; the person is told once, with the first record's date.
void ReportView::tell_uncounted() {
    if (uncounted_ == 0) return;
    return_to_position(file_, {first_uncounted_, false});
    read();
    const std::string date = record_.text(field::date);
    const std::string line = uncounted_ == 1 ? "Not counted: the amount of " + date + "."
                                             : "Uncounted: " + date + " and " +
                                                   std::to_string(uncounted_ - 1) + " more.";
    flow::show_message(module_, line, flow::attention_sound, message_window);
}

void ReportView::build() {
    clear_card(view_);
    totals_pass();
    tell_uncounted();
    fill_from_first();
    ahead_known_ = false;
    paged_.set_page_number(1);
    state_.at.pages_before = 0;

    view_.set_text(names_.file, "");
    view_.set_text(names_.file, reports_.state().payments.bare_name(module_));
    flow::put_report_date(module_, view_, names_.date);
    if (range_ == Range::date_range) {
        view_.set_text(names_.from, options_.text("R-Opt-FromDt"));
        view_.set_text(names_.to, options_.text("R-Opt-ToDt"));
    }
}

void ReportView::run() {
    flow::run_view(paged_, {"", 0, view_window, names_.card_origin},
                   {{names_.print_list, [this] { print_list(); }},
                    {names_.print_totals, [this] { print_report(false); }},
                    {names_.print_subtotals, [this] { print_report(true); }}},
                   names_.exit);
}

}  // namespace varnel::reports
