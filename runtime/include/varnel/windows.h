#pragma once

#include <string>
#include <vector>

#include <varnel/card.h>
#include <varnel/event.h>
#include <varnel/host.h>

// Card windows and card runs: the run time keeps the stack of open windows, the topmost
// being the current window, and hands the real work to the host.
namespace varnel {

inline constexpr int max_stacked_windows = 16;

// The main window is registered once by the program; it is the bottom of the stack.
void set_main_window(WindowId window);
WindowId main_window();
WindowId current_window();
void set_current_window(WindowId window);  // a module's entry makes its caller's window current

// Opens a card window over the current window; it becomes current. Returns 0 when 16
// windows are already stacked.
WindowId open_card_window(const WindowSpec& spec);
// Closes a window; the one below becomes current again.
void close_card_window(WindowId window);

// The names of the cards that ran last in the open card windows, topmost window first
// ("" for a window where none has run yet): what the person has in front.
std::vector<std::string> cards_in_front();

// Runs card in the current window until one event, stored in event.
void run_card(Card& card, Event& event);
// Draws card in the current window without a run.
void draw_card(const Card& card);
// The next menu command or close box of the main window.
void wait_event(WindowId main, Event& event);

// set_chosen_object: object gets the input focus when card next runs.
int set_chosen_object(Card& card, const std::string& object, Event& event);

void clear_card(Card& card);
void beep();

}  // namespace varnel
