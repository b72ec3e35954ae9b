#include <varnel/flow/paged_view.h>

#include <varnel/cardfile.h>
#include <varnel/flow/messages.h>
#include <varnel/windows.h>

namespace varnel::flow {

PagedView::PagedView(Module& module, Cardfile& file, Card& card, std::string page_number_object,
                     std::vector<std::string> lists, PagingButtons buttons, PagePosition& position,
                     PagingSteps steps)
    : module_(module),
      file_(file),
      card_(card),
      page_number_object_(std::move(page_number_object)),
      lists_(std::move(lists)),
      buttons_(buttons),
      position_(position),
      steps_(std::move(steps)) {}

long PagedView::page_number() const {
    return static_cast<long>(card_.number(page_number_object_));
}

void PagedView::set_page_number(long page) {
    card_.set_number(page_number_object_, static_cast<double>(page));
}

void PagedView::empty_lists() {
    for (const std::string& list : lists_) module_.bbx.Clear_a_List(card_, list, current_window());
}

void PagedView::page(const Event& event) {
    if (event.clicked(buttons_.first)) {
        if (!can_go_back()) return refusal_sound(module_);
        steps_.first();
        set_page_number(1);
        position_.pages_before = 0;
    }
    if (event.clicked(buttons_.previous)) {
        if (!can_go_back()) return refusal_sound(module_);
        steps_.previous();
        set_page_number(page_number() - 1);
        --position_.pages_before;
    }
    if (event.clicked(buttons_.next)) {
        if (!can_go_on()) return refusal_sound(module_);
        empty_lists();
        steps_.next();
        set_page_number(page_number() + 1);
        ++position_.pages_before;
    }
    if (event.clicked(buttons_.last)) {
        if (!can_go_on()) return refusal_sound(module_);
        steps_.last();
    }
}

void PagedView::fill_pages_to_the_end(const std::function<void()>& fill_page) {
    position_.record_count = count_records(file_);
    set_page_number(0);
    position_.record_counter = 0;
    position_.pages_before = 0;
    move_record(move_mode::first, file_);
    do {
        empty_lists();
        fill_page();
        set_page_number(page_number() + 1);
        if (position_.record_counter < position_.record_count) ++position_.pages_before;
    } while (position_.record_counter < position_.record_count);
}

void run_view(PagedView& view, const WindowSpec& window, const std::vector<ViewCommand>& commands,
              const char* exit_button) {
    const WindowId opened = open_card_window(window);
    if (opened == 0) return;  // sixteen windows stacked already
    Event event;
    do {
        run_card(view.card(), event);
        view.page(event);
        for (const ViewCommand& command : commands)
            if (event.clicked(command.button)) command.run();
    } while (!event.clicked(exit_button));
    close_card_window(opened);
}

}  // namespace varnel::flow
