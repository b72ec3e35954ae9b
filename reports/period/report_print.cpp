// The period reports on paper: the page shown (Print Current List) and the Grand Totals and
// Subtotals/GT reports, with a person after the printer dialog, or as the report's own steps
// without one.
#include <optional>
#include <string>
#include <vector>

#include <varnel/flow/date_key.h>
#include <varnel/flow/print_job.h>
#include <varnel/flow/printed_report.h>
#include <varnel/status.h>
#include <varnel/windows.h>

#include "report_view.h"

namespace varnel::reports {
namespace {

constexpr Rect progress_window{126, 162, 355, 222};
constexpr Point progress_origin{14, 9};

}  // namespace

void ReportView::print_list() {
    if (!flow::printer_chosen(module_)) return;
    flow::start_print_job(module_);
    module_.bbx.Print_a_Card(view_, file_, names_.list_option, flow::page_mode::ends_page, 0,
                             current_window());
    flow::end_print_job(module_);
}

// Both amounts 0 first, so a payment record of neither kind prints 0 in both columns.
void ReportView::fill_detail(Card& detail) {
    detail.set_text(print_.detail_date, "");
    detail.set_text(print_.detail_name, "");
    detail.set_number(print_.detail_amount1, 0);
    detail.set_number(print_.detail_amount2, 0);
    detail.set_text(print_.detail_date, record_.text(field::date));
    detail.set_text(print_.detail_name, record_.text(field::payee));
    if (table_.report == Report::arrears) {
        detail.set_number(print_.detail_amount1, record_.number(field::amount_to_pay));
        detail.set_number(print_.detail_amount2, record_.number(field::transaction));
        return;
    }
    const int k = record_.choice(field::kind);
    if (k == kind::arrears)
        detail.set_number(print_.detail_amount1, record_.number(field::transaction));
    if (k == kind::payment)
        detail.set_number(print_.detail_amount2, record_.number(field::transaction));
}

// The Grand Totals report, or with subtotals the Subtotals/GT report, after the printer
// dialog, with the progress card. Afterwards the file stands where the view left it and the
// card shows what it showed, so " <" and " >" go on from the page shown.
void ReportView::print_report(bool subtotals) {
    if (!flow::printer_chosen(module_)) return;
    const FilePosition kept_at = file_position(file_);
    const std::vector<Value> kept_record = [&] {
        std::vector<Value> values;
        for (int f : record_.def().fields()) values.push_back(record_.get(f));
        return values;
    }();

    flow::start_print_job(module_);
    const flow::ProgressPlace progress{module_.cards.card("PrintProgress"), progress_window,
                                       progress_origin};
    write_report(subtotals, &progress, {});
    flow::end_print_job(module_);

    return_to_position(file_, kept_at);
    const std::vector<int>& fields = record_.def().fields();
    for (std::size_t i = 0; i < fields.size(); ++i) record_.set(fields[i], kept_record[i]);
}

// Every record of the report as a detail line under page headers, a subtotal line after
// each run of one year, then the grand totals computed when the view was built; the
// progress card when a person watches, each detail's cells to rows when given.
void ReportView::write_report(bool subtotals, const flow::ProgressPlace* progress,
                              const flow::Rows& rows) {
    Card& header = module_.cards.card(print_.header);
    Card& detail = module_.cards.card(print_.detail);
    Card& subtotal = module_.cards.card(print_.subtotal);
    Card& total = module_.cards.card(print_.total);
    const bool two = table_.report == Report::payments;

    if (range_ == Range::date_range) {
        header.set_text(print_.header_from, view_.text(names_.from));
        header.set_text(print_.header_to, view_.text(names_.to));
    }
    if (two) {
        total.set_number(print_.total1, 0);
        total.set_number(print_.total1, view_.number(names_.total1));
    }
    total.set_number(print_.total2, 0);
    total.set_number(print_.total2, view_.number(names_.total2));
    // The year is emptied before every Subtotals/GT report, so the closing subtotal line of
    // a report without any detail shows no year rather than one left from an earlier one.
    long group = 0;
    if (subtotals) {
        if (two) subtotal.set_number(print_.subtotal1, 0);
        subtotal.set_number(print_.subtotal2, 0);
        subtotal.set_text(print_.subtotal_year, "");
    }
    // A year's subtotal line counts as one line in the complete-file payment report and
    // as two in the others.
    const int subtotal_lines = two && range_ == Range::complete_file ? 1 : 2;

    std::optional<flow::PrintedReport> printing;
    const flow::ReportHeader page_header{header, print_.header_date, print_.header_page};
    if (progress)
        printing.emplace(module_, file_, page_header, *progress);
    else
        printing.emplace(module_, file_, page_header);
    flow::PrintedReport& report = *printing;
    const WindowId w = current_window();
    const auto detail_line = [&] {
        fill_detail(detail);
        if (rows)
            rows({detail.text(print_.detail_date), detail.text(print_.detail_name),
                  flow::plain_money(detail.number(print_.detail_amount1)),
                  flow::plain_money(detail.number(print_.detail_amount2))});
    };
    report.print(
        [&] {
            if (range_ == Range::date_range)
                state_.record_key = flow::date_key(module_.bbx, record_.text(field::date));
            if (!qualifies()) return;
            if (!subtotals) {
                detail_line();
                report.detail(detail);
                return;
            }
            report.add_lines(1);
            ++group;
            detail_line();
            const bool room = report.room();
            int same_year = 0;
            module_.bbx.compare_text_to_text(record_.text(field::date), 7,
                                             subtotal.text(print_.subtotal_year), 1, 4, 1,
                                             same_year, w);
            if (same_year != 1 && group > 1) {
                report.add_lines(subtotal_lines);
                report.line(subtotal, flow::page_mode::keeps_room);
                if (two) subtotal.set_number(print_.subtotal1, 0);
                subtotal.set_number(print_.subtotal2, 0);
            }
            std::string year = subtotal.text(print_.subtotal_year);
            module_.bbx.copy_text_from_text(record_.text(field::date), 7, 4, year, 1, 4, w);
            subtotal.set_text(print_.subtotal_year, year);
            const double amount = record_.number(field::transaction);
            const int k = record_.choice(field::kind);
            if (!two)
                subtotal.set_number(print_.subtotal2, subtotal.number(print_.subtotal2) + amount);
            else if (k == kind::payment)
                subtotal.set_number(print_.subtotal2, subtotal.number(print_.subtotal2) + amount);
            else if (k == kind::arrears)
                subtotal.set_number(print_.subtotal1, subtotal.number(print_.subtotal1) + amount);
            report.detail(detail, room);
        },
        [&] {
            if (subtotals) report.line_or_break(subtotal);
            report.line(total, flow::page_mode::ends_page);
        });
}

void print_period_report(PeriodReports& reports, const ReportOptions& options,
                         const flow::Rows& rows) {
    Card& card = reports.module().cards.card("R-Options");
    clear_card(card);
    card.set_choice("R-Opt-DRCF", options.range == Range::date_range ? 1 : 2);
    if (options.range == Range::date_range) {
        card.set_text("R-Opt-FromDt", options.from);
        card.set_text("R-Opt-ToDt", options.to);
        flow::Services& bbx = reports.module().bbx;
        card.set_number("R-Opt-FmDtComp", flow::date_key(bbx, card.text("R-Opt-FromDt")));
        card.set_number("R-Opt-ToDtComp", flow::date_key(bbx, card.text("R-Opt-ToDt")));
    }
    ReportView view(reports, options.range);
    view.build();
    view.write_report(options.subtotals, nullptr, rows);
}

}  // namespace varnel::reports
