#pragma once

#include <string>
#include <string_view>

namespace varnel {

// What ended a card run or the main window's wait.
struct Event {
    enum class Kind { none, button, menu, close, empty };
    Kind kind = Kind::none;
    std::string card;    // button: the card that ran
    std::string object;  // button: the button clicked
    int menu = 0;        // menu: menu number from 1
    int item = 0;        // menu: item number from 1, separators counted

    static Event button(std::string card, std::string object) {
        return {Kind::button, std::move(card), std::move(object), 0, 0};
    }
    static Event menu_command(int m, int i) { return {Kind::menu, {}, {}, m, i}; }
    static Event close_box() { return {Kind::close, {}, {}, 0, 0}; }
    static Event empty() { return {Kind::empty, {}, {}, 0, 0}; }

    bool clicked(std::string_view button_name) const {
        return kind == Kind::button && object == button_name;
    }
    bool is_menu(int m, int i) const { return kind == Kind::menu && menu == m && item == i; }
    bool is_close() const { return kind == Kind::close; }

    // Same kind, and same card and object or the same menu and item.
    bool operator==(const Event& o) const {
        if (kind != o.kind) return false;
        if (kind == Kind::button) return card == o.card && object == o.object;
        if (kind == Kind::menu) return menu == o.menu && item == o.item;
        return true;
    }

    void clear() { *this = Event{}; }
};

const char* event_kind_name(Event::Kind k);  // "button", "menu", "close", "empty", "none"

}  // namespace varnel
