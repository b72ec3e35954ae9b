#include <varnel/print_model.h>

namespace varnel {

void PrintJob::place(const Card& card, int option, int page_mode, const std::string& file) {
    if (!page_open) {
        open_page = PrintedPage{};
        page_open = true;
        next_y = 0;
    }
    PrintedCard printed;
    printed.def = card.shared_def();
    printed.values.reserve(card.def().objects.size());
    for (std::size_t i = 0; i < card.def().objects.size(); ++i)
        printed.values.push_back(card.get(static_cast<int>(i)));
    printed.option = option;
    printed.mode = page_mode;
    printed.y = next_y;
    printed.font = font;
    printed.file = file;
    open_page.cards.push_back(std::move(printed));
    next_y += card.def().height;
    if (page_mode == 1) finish();
}

void PrintJob::finish() {
    if (!page_open) return;
    pages.push_back(std::move(open_page));
    open_page = PrintedPage{};
    page_open = false;
    next_y = 0;
}

}  // namespace varnel
