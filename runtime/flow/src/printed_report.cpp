#include <varnel/flow/printed_report.h>

#include <varnel/windows.h>

namespace varnel::flow {

void put_report_date(Module& module, Card& card, const char* object) {
    constexpr int header_form = 2;
    const WindowId w = current_window();
    card.set_text(object, "");
    int month = 0, day = 0, year = 0, weekday = 0;
    module.bbx.get_the_date(month, day, year, weekday, w);
    std::string date;
    module.bbx.assemble_date(month, day, year, weekday, header_form, 0, date, w);
    card.set_text(object, date);
}

PrintedReport::PrintedReport(Module& module, Cardfile& file, ReportHeader header,
                             ProgressPlace progress)
    : module_(module), file_(file), header_(header), progress_(progress) {}

void PrintedReport::print(const std::function<void()>& record,
                          const std::function<void()>& closing) {
    count_ = count_records(file_);
    printed_ = 0;
    lines_ = 0;
    header_.card.set_number(header_.page_object, 0);

    move_record(move_mode::first, file_);
    ProgressWindow window(progress_.card, progress_.rect, progress_.origin);
    header();
    while (printed_ < count_) {
        ++printed_;
        read_record(file_);
        record();
        window.show(printed_, count_);
        move_record(move_mode::next, file_);
    }
    closing();
    window.close();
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
