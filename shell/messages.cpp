#include <shell/messages.h>

#include <string>

#include <varnel/status.h>
#include <varnel/windows.h>

namespace varnel::shell {
namespace {

// Every message window is 299 by 73, without caption; the rectangle is in the client
// coordinates of the window it opens over.
Rect message_rect(MessageVariant variant) {
    switch (variant) {
        case MessageVariant::case_card:
            return {137, 139, 436, 212};
        case MessageVariant::payment_card:
            return {108, 95, 407, 168};
        case MessageVariant::stop:
            return {-29, 18, 270, 91};
    }
    return {137, 139, 436, 212};
}

unsigned message_icon(MessageVariant variant) {
    return variant == MessageVariant::stop ? window_style::icon_stop
                                           : window_style::icon_information;
}

// Loads the sound into the program's one sound slot and starts it; the flow does not
// wait for its end. A sound that cannot be loaded gives the beep instead.
void start_sound(Program& program, std::string_view sound) {
    const WindowId window = current_window();
    const int loaded = program.bbx.Load_Sound(std::string(sound), program.sound, window);
    if (loaded == status::sound_not_loaded)
        beep();
    else
        program.bbx.Play_Loaded_sound(program.sound, window);
}

void release_sound(Program& program) {
    program.bbx.Eject_Loaded_Sound(program.sound, current_window());
}

}  // namespace

void show_message(Program& program, std::string_view text, std::string_view sound,
                  MessageVariant variant) {
    Card& card = program.cards.card("UserMsgCard");
    card.set_text("UserMsg", "");
    card.set_text("UserMsg", text);

    start_sound(program, sound);

    const WindowId window =
        open_card_window({"", message_icon(variant), message_rect(variant), {46, 13}});
    if (window != 0) {
        Event event;
        run_card(card, event);
        close_card_window(window);
    }
    release_sound(program);
}

bool confirm_deletion(Program& program, MessageVariant variant) {
    Card& card = program.cards.card("DeleteCard");

    start_sound(program, attention_sound);

    bool yes = false;
    const WindowId window =
        open_card_window({"", message_icon(variant), message_rect(variant), {50, 21}});
    if (window != 0) {
        Event event;
        // Only the two buttons end the question; Esc and anything else show it again.
        for (;;) {
            run_card(card, event);
            if (event.clicked("DelYesBtn")) {
                yes = true;
                break;
            }
            if (event.clicked("DelNoBtn")) break;
        }
        close_card_window(window);
    }
    release_sound(program);
    return yes;
}

}  // namespace varnel::shell
