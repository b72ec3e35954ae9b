#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>

#include <varnel/event.h>
#include <varnel/flow/module.h>
#include <varnel/geometry.h>
#include <varnel/host.h>

// The message card UserMsgCard and the delete card DeleteCard, shown in a captionless
// window over the current window with an icon and a sound. Each flow names the window:
// the main program has three, a report module brings its own.
namespace varnel::flow {

// The message line of UserMsgCard holds 40 characters: a longer line would be cut. Every
// line a flow shows is checked against it where the flow names it:
//   static_assert(flow::fit_the_message_line({line, ...}), "...");
inline constexpr std::size_t message_line_width = 40;
constexpr bool fit_the_message_line(std::initializer_list<std::string_view> lines) {
    for (std::string_view line : lines)
        if (line.size() > message_line_width || line.find('\n') != std::string_view::npos)
            return false;
    return true;
}

inline constexpr const char* attention_sound = "sound002.wav";
inline constexpr const char* success_sound = "sound003.wav";

// Where a message window opens, in the client coordinates of the current window, where
// the card lies in it, and the icon it shows (window_style::icon_information or
// window_style::icon_stop).
struct MessageWindow {
    Rect rect;
    Point card_origin{46, 13};
    unsigned icon = window_style::icon_information;
};

// Shows text on UserMsgCard with a sound, in window, until OK (or any event that ends the
// run). A sound that cannot be loaded gives the beep instead; the flow does not wait for
// the sound, which is released when the window closes.
void show_message(Module& module, std::string_view text, std::string_view sound,
                  const MessageWindow& window);

// Asks on DeleteCard, in window with the card at (50,21), until Yes or No; true on Yes.
bool confirm_deletion(Module& module, const MessageWindow& window);

// The refusal sound of a view: the attention sound played to its end, then released; a
// beep after it when it could not be loaded. Nothing is shown.
void refusal_sound(Module& module);

// set_chosen_object through the module's service: object gets the focus when card next runs.
void focus_on(Module& module, Card& card, const char* object, Event& event);

}  // namespace varnel::flow
