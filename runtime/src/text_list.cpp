#include <varnel/text_list.h>

#include <varnel/text_rules.h>

namespace varnel {

std::string TextList::item(int index) const {
    if (index < 1 || index > count()) return {};
    return items_[static_cast<std::size_t>(index - 1)];
}

void TextList::set_item(int index, std::string_view text) {
    if (index < 1) return;
    if (index > count()) items_.resize(static_cast<std::size_t>(index));
    items_[static_cast<std::size_t>(index - 1)] = text::sanitize(text);
}

void create_text_list(TextList& list, int count) {
    list.clear();
    for (int i = 1; i <= count; ++i) list.set_item(i, "");
}

void set_list_item(TextList& list, int index, std::string_view text) {
    list.set_item(index, text);
}

}  // namespace varnel
