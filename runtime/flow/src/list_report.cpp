#include <varnel/flow/list_report.h>

#include <optional>

#include <varnel/flow/print_job.h>
#include <varnel/flow/progress.h>
#include <varnel/windows.h>

namespace varnel::flow {

void print_card_as_page(Module& module, Cardfile& file, const Card& card) {
    if (!printer_chosen(module)) return;
    start_print_job(module);
    module.bbx.Print_a_Card(card, file, whole_page_option, page_mode::ends_page, 0,
                            current_window());
    end_print_job(module);
}

namespace {

int list_pages(Module& module, Cardfile& file, const ListPageCard& page,
               const ProgressPlace* progress, const std::function<void(int line)>& fill_line) {
    const long count = count_records(file);
    long printed = 0;
    int pages = 0;
    page.card.set_number(page.page_object, 0);
    move_record(move_mode::first, file);
    std::optional<ProgressWindow> window;
    if (progress) window.emplace(progress->card, progress->rect, progress->origin);
    if (window && count <= 0) window->show(0, 0);
    do {
        for (const std::string& list : page.lists)
            module.bbx.Clear_a_List(page.card, list, current_window());
        put_report_date(module, page.card, page.date_object);
        page.card.set_number(page.page_object, page.card.number(page.page_object) + 1);
        int line = 0;
        while (line < lines_per_printed_list_page && printed < count) {
            read_record(file);
            ++printed;
            fill_line(++line);
            if (window) window->show(printed, count);
            move_record(move_mode::next, file);
        }
        module.bbx.Print_a_Card(page.card, file, whole_page_option, page_mode::ends_page, 0,
                                current_window());
        ++pages;
    } while (printed < count);
    window.reset();
    return pages;
}

}  // namespace

int print_list_pages(Module& module, Cardfile& file, const ListPageCard& page,
                     const ProgressPlace& progress,
                     const std::function<void(int line)>& fill_line) {
    return list_pages(module, file, page, &progress, fill_line);
}

int print_list_pages(Module& module, Cardfile& file, const ListPageCard& page,
                     const std::function<void(int line)>& fill_line) {
    return list_pages(module, file, page, nullptr, fill_line);
}

}  // namespace varnel::flow
