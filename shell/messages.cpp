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
void start_sound(const MessageParts& parts, std::string_view sound) {
    const WindowId window = current_window();
    const int loaded = parts.load_sound(std::string(sound), parts.sound, window);
    if (loaded == status::sound_not_loaded)
        beep();
    else
        parts.play_sound(parts.sound, window);
}

void release_sound(const MessageParts& parts) {
    parts.eject_sound(parts.sound, current_window());
}

}  // namespace

MessageParts message_parts(Program& program) {
    return {program.cards, program.bbx.Load_Sound, program.bbx.Play_Loaded_sound,
            program.bbx.Eject_Loaded_Sound, program.sound};
}

void show_message(Program& program, std::string_view text, std::string_view sound,
                  MessageVariant variant) {
    show_message(message_parts(program), text, sound, variant);
}

bool confirm_deletion(Program& program, MessageVariant variant) {
    return confirm_deletion(message_parts(program), variant);
}

void show_message(const MessageParts& parts, std::string_view text, std::string_view sound,
                  MessageVariant variant) {
    Card& card = parts.cards.card("UserMsgCard");
    card.set_text("UserMsg", "");
    card.set_text("UserMsg", text);

    start_sound(parts, sound);

    const WindowId window =
        open_card_window({"", message_icon(variant), message_rect(variant), {46, 13}});
    if (window != 0) {
        Event event;
        run_card(card, event);
        close_card_window(window);
    }
    release_sound(parts);
}

bool confirm_deletion(const MessageParts& parts, MessageVariant variant) {
    Card& card = parts.cards.card("DeleteCard");

    start_sound(parts, attention_sound);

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
    release_sound(parts);
    return yes;
}

}  // namespace varnel::shell
