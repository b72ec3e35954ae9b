// The entry procedure both period-report modules run: the file box, the payment file
// opened with the module's own PMT-Card, the options card and its checks, a report view
// per Continue, and the file closed when the person leaves the options card.
#include <string>

#include <varnel/flow/date_key.h>
#include <varnel/record_names.h>
#include <varnel/status.h>
#include <varnel/windows.h>

#include "period_reports.h"
#include "report_view.h"

namespace varnel::reports {
namespace {

constexpr Point options_origin{11, 9};
constexpr const char* blank_date = varnel::blank::date;

namespace option {
inline constexpr const char* kind = "R-Opt-DRCF";
inline constexpr const char* from = "R-Opt-FromDt";
inline constexpr const char* to = "R-Opt-ToDt";
inline constexpr const char* from_key = "R-Opt-FmDtComp";
inline constexpr const char* to_key = "R-Opt-ToDtComp";
inline constexpr const char* go_on = "R-Opt-ContBtn";
inline constexpr const char* exit = "R-Opt-ExitBtn";
inline constexpr int date_range = 1;
}  // namespace option

}  // namespace

PeriodReports::PeriodReports(const ModuleTable& table, flow::Module& module)
    : table_(table), module_(module) {}

void PeriodReports::enter(WindowId parent) {
    set_current_window(parent);
    if (!state_.payments.choose(module_, "Database To Report On", "*.PMT", parent)) return;

    Card& options = module_.cards.card("R-Options");
    clear_card(options);
    // No options card runs on a file that is not there to report on: told why. The payment
    // file is read in its own order, by date as the payment card keeps it.
    if (!state_.payments.open(module_, module_.cards.card("PMT-Card"), {},
                              message::not_a_payment_file, message_window))
        return;

    const WindowId window = open_card_window({"", 0, table_.options_window, options_origin});
    if (window != 0) {
        Event event;
        do {
            run_card(options, event);
            if (!event.clicked(option::exit)) options_check(options, event);
        } while (!event.clicked(option::exit));
        close_card_window(window);
    }
    state_.payments.close();
}

// The checks in their order; the first that fails tells the person and puts the focus on
// the field to mend. Only an untouched date is refused: a date typed in part goes on to
// its date key as the conversions read it.
void PeriodReports::options_check(Card& options, Event& event) {
    const auto refuse = [&](const char* text, const char* focus) {
        flow::show_message(module_, text, flow::attention_sound, message_window);
        flow::focus_on(module_, options, focus, event);
    };
    if (options.choice(option::kind) == 0) return refuse(message::no_option, option::kind);
    if (options.choice(option::kind) != option::date_range) return show_view(Range::complete_file);
    if (options.text(option::from) == blank_date)
        return refuse(message::no_from_date, option::from);
    if (options.text(option::to) == blank_date) return refuse(message::no_to_date, option::to);
    options.set_number(option::from_key, 0);
    options.set_number(option::to_key, 0);
    options.set_number(option::from_key, flow::date_key(module_.bbx, options.text(option::from)));
    options.set_number(option::to_key, flow::date_key(module_.bbx, options.text(option::to)));
    if (options.number(option::from_key) > options.number(option::to_key)) {
        flow::show_message(module_, message::inverted_range, flow::attention_sound, message_window);
        options.set_text(option::from, "");
        options.set_text(option::to, "");
        flow::focus_on(module_, options, option::from, event);
        return;
    }
    show_view(Range::date_range);
}

void PeriodReports::show_view(Range range) {
    ReportView view(*this, range);
    view.build();
    view.run();
}

}  // namespace varnel::reports
