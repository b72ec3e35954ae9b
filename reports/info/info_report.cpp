#include <reports/info/info_report.h>

#include <algorithm>
#include <functional>
#include <string_view>

#include <varnel/flow/list_report.h>
#include <varnel/flow/messages.h>
#include <varnel/flow/print_job.h>
#include <varnel/flow/printed_report.h>
#include <varnel/record_names.h>
#include <varnel/status.h>
#include <varnel/windows.h>

namespace varnel::info {
namespace {

constexpr int view_lines = flow::rows_per_view_page;
constexpr const char* child_name_key = varnel::case_field::child_name;
constexpr const char* amount_field = varnel::case_field::payment_amount;
constexpr const char* frequency_field = varnel::case_field::payment_frequency;
constexpr const char* insurance_field = varnel::case_field::health_insurance;

static_assert(flow::fit_the_message_line({message::file_not_opened, message::order_not_restored}),
              "a message is longer than the message line");

// Messages come before the view window opens or after it has closed, so they stand over
// the caller's window.
constexpr flow::MessageWindow message_window{
    {160, 150, 459, 223}, {46, 13}, window_style::icon_information};

// Where the view window stands over the caller's window: its card fills it.
constexpr Point view_corner{40, 30};

// The progress card's window, over the middle of the view window.
constexpr int progress_width = 240;
constexpr int progress_height = 66;
constexpr Point progress_origin{14, 4};

// Line `line` of card's column lists from the case record in record. A frequency or
// insurance cell whose choice is none is not set: it keeps what the last emptying left.
void fill_line(const Report& report, const Card& record, Card& card, bool on_view, int line) {
    for (const Column& c : report.columns) {
        const char* list = on_view ? c.view_list : c.print_list;
        switch (c.source) {
            case Source::text:
                // An SSN never typed reads blank, as on the printed case card.
                card.set_list_item(
                    list, line, text_as_read(record.def().object(c.field), record.text(c.field)));
                break;
            case Source::amount:
                card.set_list_number(list, line, record.number(amount_field));
                break;
            case Source::frequency: {
                const int choice = record.choice(frequency_field);
                if (choice >= 1 && choice <= static_cast<int>(std::size(frequency_texts)))
                    card.set_list_item(list, line, frequency_texts[choice - 1]);
                break;
            }
            case Source::insurance: {
                const int choice = record.choice(insurance_field);
                if (choice >= 1 && choice <= static_cast<int>(std::size(insurance_texts)))
                    card.set_list_item(list, line, insurance_texts[choice - 1]);
                break;
            }
        }
    }
}

// The cells of line `line` of the print card as printed: amounts as plain numbers.
std::vector<std::string> printed_cells(const Report& report, const Card& print, int line) {
    std::vector<std::string> cells;
    for (const Column& c : report.columns)
        cells.push_back(
            c.source == Source::amount
                ? flow::plain_money(
                      print.list_numbers(c.print_list).at(static_cast<std::size_t>(line - 1)))
                : print.list_item(c.print_list, line));
    return cells;
}

// The lists of the print card, for emptying before each page.
std::vector<std::string> print_lists_of(const Report& report) {
    std::vector<std::string> lists;
    for (const Column& c : report.columns) lists.emplace_back(c.print_list);
    return lists;
}

// One run of one report in one module.
class ReportRun {
  public:
    ReportRun(flow::Module& module, Run& run, const Report& report)
        : m_(module),
          run_(run),
          report_(report),
          record_(m_.cards.card("CPR-Card")),
          view_(m_.cards.card(report.view_card)),
          print_(m_.cards.card(report.print_card)) {
        for (const Column& c : report.columns) view_lists_.emplace_back(c.view_list);
    }

    void run(WindowId parent);

  private:
    void tell(const char* text) {
        flow::show_message(m_, text, flow::attention_sound, message_window);
    }
    void empty_view_lists();
    void fill_first_page();
    void fill_next_page();
    void fill_previous_page();
    bool reads_on();
    void settle_counter();
    void print_report();

    flow::Module& m_;
    Run& run_;
    const Report& report_;
    Card& record_;
    Card& view_;
    Card& print_;
    std::vector<std::string> view_lists_;
};

void ReportRun::empty_view_lists() {
    for (const std::string& list : view_lists_) m_.bbx.Clear_a_List(view_, list, current_window());
}

// Page 1 from the first record: at most 20 lines, and the records passed are the lines
// shown (the record count when the file fits on one page). The lists are emptied first,
// so that a cell a record leaves unset never shows another record's text.
void ReportRun::fill_first_page() {
    empty_view_lists();
    flow::PagePosition& at = run_.at;
    at.record_count = count_records(run_.case_file.file());
    at.record_counter = 0;
    int line = 0;
    move_record(move_mode::first, run_.case_file.file());
    while (line < view_lines && reads_on()) {
        ++at.record_counter;
        fill_line(report_, record_, view_, true, ++line);
        move_record(move_mode::next, run_.case_file.file());
    }
    run_.lines_shown = line;
    settle_counter();
}

// The next 20 records from the current one, into lists the view has emptied: records
// passed go up by 20 whatever the page holds, and the file moves on 20 times, reaching
// the end position after the last record.
void ReportRun::fill_next_page() {
    flow::PagePosition& at = run_.at;
    at.record_count = count_records(run_.case_file.file());
    int shown = 0;
    for (int line = 1; line <= view_lines; ++line) {
        ++at.record_counter;
        if (reads_on()) {
            fill_line(report_, record_, view_, true, line);
            shown = line;
        }
        move_record(move_mode::next, run_.case_file.file());
    }
    run_.lines_shown = shown;
    settle_counter();
}

// The current record is the one after the page on screen (or the end position): back by
// the lines on screen and 20 more is the first record of the page before. The lines on
// screen are those the fill wrote, so a record with an empty name counts as well.
void ReportRun::fill_previous_page() {
    for (int i = 0; i < run_.lines_shown + view_lines; ++i)
        move_record(move_mode::previous, run_.case_file.file());
    empty_view_lists();
    int shown = 0;
    for (int line = 1; line <= view_lines; ++line) {
        if (!reads_on()) break;
        fill_line(report_, record_, view_, true, line);
        shown = line;
        move_record(move_mode::next, run_.case_file.file());
    }
    run_.at.record_counter -= view_lines;
    run_.lines_shown = shown;
    settle_counter();
}

// The record the file stands on, read into CPR-Card; false at the end of the report's
// order. The lines follow the order as the file now is: a record another program removed
// or moved meanwhile gives its place to the one now there, never a line of another's values.
bool ReportRun::reads_on() {
    return !run_.case_file.file().at_end() && read_record(run_.case_file.file()) == status::done;
}

// The view may go on while records follow the page shown. The count of records passed says
// so (it is what the counting gave, for a file nobody else changes), also when another
// program added or removed records before the page since the count was taken.
void ReportRun::settle_counter() {
    flow::PagePosition& at = run_.at;
    if (run_.case_file.file().at_end())
        at.record_counter = std::max(at.record_counter, at.record_count);
    else
        at.record_counter = std::min(at.record_counter, at.record_count - 1);
}

// Every record in the report's order, 64 to a printed page, whatever page the view shows,
// read through a handle of the print's own: the view, its page number, its counters and
// the record it stands on stay as they were, so that paging goes on from there.
void ReportRun::print_report() {
    if (!flow::printer_chosen(m_)) return;
    Cardfile pass;
    if (!run_.case_file.open_pass(pass)) {
        tell(message::file_not_opened);
        return;
    }
    flow::start_print_job(m_);
    const CardDef& shown = view_.def();
    const int left = (shown.width - progress_width) / 2;
    const int top = (shown.height - progress_height) / 2;
    flow::print_list_pages(
        m_, pass, {print_, report_.print_date, report_.print_page, print_lists_of(report_)},
        {m_.cards.card("PrintProgress"),
         {left, top, left + progress_width, top + progress_height},
         progress_origin},
        [this](int line) { fill_line(report_, record_, print_, false, line); });
    flow::end_print_job(m_);
}

void ReportRun::run(WindowId parent) {
    set_current_window(parent);
    flow::ReportFile& file = run_.case_file;
    // No view runs on no file: told in one line why, and the run ends. The file is read in
    // the report's order through this handle; its own order, which others see, stays.
    if (!file.choose(m_, "Database To Report On", "*.CPR", parent) ||
        !file.open(m_, record_, {report_.sort_key}, message::file_not_opened, message_window))
        return;

    flow::put_report_date(m_, view_, report_.view_date);
    view_.set_text(report_.view_file, "");
    view_.set_text(report_.view_file, file.bare_name(m_));  // the card keeps 12 characters

    view_.set_number(report_.view_page, 1);
    run_.at.pages_before = 0;
    fill_first_page();

    flow::PagedView* self = nullptr;
    flow::PagedView view(
        m_, file.file(), view_, report_.view_page, view_lists_, report_.paging, run_.at,
        {[this] { fill_first_page(); }, [this] { fill_previous_page(); },
         [this] { fill_next_page(); },
         [this, &self] { self->fill_pages_to_the_end([this] { fill_next_page(); }); }});
    self = &view;
    const CardDef& shown = view_.def();
    flow::run_view(
        view,
        {"",
         0,
         {view_corner.x, view_corner.y, view_corner.x + shown.width, view_corner.y + shown.height},
         {0, 0}},
        {{report_.print_shown,
          [this] { flow::print_card_as_page(m_, run_.case_file.file(), view_); }},
         {report_.print_all, [this] { print_report(); }}},
        report_.exit);

    file.close_sorted_by(m_, child_name_key, message::order_not_restored, message_window);
}

}  // namespace

void run_report(flow::Module& module, Run& run, const Report& report, WindowId parent) {
    ReportRun(module, run, report).run(parent);
}

int print_report_pages(flow::Module& module, const Report& report, Cardfile& file,
                       const flow::Rows& rows) {
    Card& record = module.cards.card("CPR-Card");
    Card& print = module.cards.card(report.print_card);
    return flow::print_list_pages(
        module, file, {print, report.print_date, report.print_page, print_lists_of(report)},
        [&](int line) {
            fill_line(report, record, print, false, line);
            if (rows) rows(printed_cells(report, print, line));
        });
}

}  // namespace varnel::info
