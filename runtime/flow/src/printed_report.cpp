#include <varnel/flow/printed_report.h>

#include <cmath>

#include <varnel/flow/today.h>

#include <varnel/windows.h>

namespace varnel::flow {

void put_report_date(Module& module, Card& card, const char* object) {
    card.set_text(object, "");
    card.set_text(object, todays_date(module, DateForm::header));
}

std::string plain_money(double amount) {
    const long long cents = std::isfinite(amount) ? std::llround(amount * 100.0) : 0;
    const unsigned long long magnitude = cents < 0 ? 0ULL - static_cast<unsigned long long>(cents)
                                                   : static_cast<unsigned long long>(cents);
    std::string fraction = std::to_string(magnitude % 100);
    if (fraction.size() < 2) fraction.insert(0, "0");
    return (cents < 0 ? "-" : "") + std::to_string(magnitude / 100) + "." + fraction;
}

PrintedReport::PrintedReport(Module& module, Cardfile& file, ReportHeader header,
                             ProgressPlace progress)
    : module_(module), file_(file), header_(header), progress_(progress) {}

PrintedReport::PrintedReport(Module& module, Cardfile& file, ReportHeader header)
    : module_(module), file_(file), header_(header) {}

void PrintedReport::print(const std::function<void()>& record,
                          const std::function<void()>& closing) {
    count_ = count_records(file_);
    printed_ = 0;
    lines_ = 0;
    header_.card.set_number(header_.page_object, 0);

    move_record(move_mode::first, file_);
    std::optional<ProgressWindow> window;
    if (progress_) window.emplace(progress_->card, progress_->rect, progress_->origin);
    header();
    while (printed_ < count_) {
        ++printed_;
        read_record(file_);
        record();
        if (window) window->show(printed_, count_);
        move_record(move_mode::next, file_);
    }
    closing();
    window.reset();
}

void PrintedReport::header() {
    put_report_date(module_, header_.card, header_.date_object);
    header_.card.set_number(header_.page_object, header_.card.number(header_.page_object) + 1);
    module_.bbx.Print_a_Card(header_.card, file_, print_option::heading, page_mode::keeps_room, 0,
                             current_window());
    lines_ = header_lines;
}

void PrintedReport::detail(const Card& card) {
    ++lines_;
    detail(card, room());
}

void PrintedReport::detail(const Card& card, bool room_before) {
    if (room_before) {
        module_.bbx.Print_a_Card(card, file_, print_option::detail, page_mode::keeps_room, 0,
                                 current_window());
        return;
    }
    module_.bbx.Print_a_Card(card, file_, print_option::detail, page_mode::ends_page, 0,
                             current_window());
    header();
}

void PrintedReport::line(const Card& card, int mode) {
    module_.bbx.Print_a_Card(card, file_, print_option::heading, mode, 0, current_window());
}

void PrintedReport::line_or_break(const Card& card) {
    if (room()) return line(card, page_mode::keeps_room);
    line(card, page_mode::ends_page);
    header();
}

}  // namespace varnel::flow
