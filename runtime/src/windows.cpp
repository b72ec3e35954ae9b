#include <varnel/windows.h>

#include <algorithm>
#include <vector>

#include <varnel/cardfile.h>
#include <varnel/status.h>

namespace varnel {

namespace {
struct WindowStack {
    WindowId main = 0;
    WindowId current = 0;
    std::vector<WindowId> open;      // card windows, bottom first
    std::vector<std::string> cards;  // the card that last ran in each, "" before one has
};
WindowStack& stack() {
    static WindowStack s;
    return s;
}
}  // namespace

void set_main_window(WindowId window) {
    stack().main = window;
    stack().current = window;
}
WindowId main_window() {
    return stack().main;
}
WindowId current_window() {
    return stack().current;
}
void set_current_window(WindowId window) {
    stack().current = window;
}

WindowId open_card_window(const WindowSpec& spec) {
    WindowStack& s = stack();
    if (static_cast<int>(s.open.size()) >= max_stacked_windows) return 0;
    const WindowId parent = s.current;
    const WindowId w = host().open_window(parent, spec);
    if (w == 0) return 0;
    s.open.push_back(w);
    s.cards.emplace_back();
    s.current = w;
    return w;
}

void close_card_window(WindowId window) {
    WindowStack& s = stack();
    auto it = std::find(s.open.begin(), s.open.end(), window);
    if (it == s.open.end()) return;
    host().close_window(window);
    s.cards.erase(s.cards.begin() + (it - s.open.begin()));
    s.open.erase(it);
    s.current = s.open.empty() ? s.main : s.open.back();
}

std::vector<std::string> cards_in_front() {
    const WindowStack& s = stack();
    return {s.cards.rbegin(), s.cards.rend()};
}

void run_card(Card& card, Event& event) {
    WindowStack& s = stack();
    const auto at = std::find(s.open.begin(), s.open.end(), s.current);
    if (at != s.open.end()) s.cards[static_cast<std::size_t>(at - s.open.begin())] = card.name();
    release_cardfiles();  // the person may work for a while: let other programs write
    event = host().run_card(current_window(), card);
    if (event.kind == Event::Kind::button && event.card.empty()) event.card = card.name();
    card.take_chosen_object();
}

void draw_card(const Card& card) {
    host().draw_card(current_window(), card);
}

void wait_event(WindowId main, Event& event) {
    release_cardfiles();
    event = host().wait_event(main);
}

int set_chosen_object(Card& card, const std::string& object, Event& event) {
    (void)event;  // the card's event variable: the request applies to that card's next run
    if (card.def().find(object) < 0) return status::bad_argument;
    card.choose_object(object);
    if (has_host()) host().focus_requested(card, object);
    return status::done;
}

void clear_card(Card& card) {
    card.clear();
}

void beep() {
    host().beep();
}

}  // namespace varnel
