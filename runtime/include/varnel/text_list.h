#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varnel {

// A free-standing list of texts (the default sort lists). Items count from 1; an item
// past the end reads as the empty text.
class TextList {
  public:
    TextList() = default;
    explicit TextList(std::vector<std::string> items) : items_(std::move(items)) {}

    int count() const { return static_cast<int>(items_.size()); }
    std::string item(int index) const;
    void set_item(int index, std::string_view text);  // grows the list when needed
    void clear() { items_.clear(); }
    const std::vector<std::string>& items() const { return items_; }

  private:
    std::vector<std::string> items_;
};

// create_text_list: a list of count empty items.
void create_text_list(TextList& list, int count);
// set_list_item on a free-standing list.
void set_list_item(TextList& list, int index, std::string_view text);

}  // namespace varnel
