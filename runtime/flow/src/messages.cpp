#include <varnel/flow/messages.h>

#include <string>

#include <varnel/status.h>
#include <varnel/windows.h>

namespace varnel::flow {
namespace {

constexpr Point delete_card_origin{50, 21};

// Loads the sound into the module's one sound slot and starts it; the flow does not wait
// for its end. A sound that cannot be loaded gives the beep instead.
void start_sound(Module& module, std::string_view sound) {
    const WindowId window = current_window();
    const int loaded = module.bbx.Load_Sound(std::string(sound), module.sound, window);
    if (loaded == status::sound_not_loaded)
        beep();
    else
        module.bbx.Play_Loaded_sound(module.sound, window);
}

void release_sound(Module& module) {
    module.bbx.Eject_Loaded_Sound(module.sound, current_window());
}

}  // namespace

void show_message(Module& module, std::string_view text, std::string_view sound,
                  const MessageWindow& window) {
    Card& card = module.cards.card("UserMsgCard");
    card.set_text("UserMsg", "");
    card.set_text("UserMsg", text);

    start_sound(module, sound);

    const WindowId opened = open_card_window({"", window.icon, window.rect, window.card_origin});
    if (opened != 0) {
        Event event;
        run_card(card, event);
        close_card_window(opened);
    }
    release_sound(module);
}

bool confirm_deletion(Module& module, const MessageWindow& window) {
    Card& card = module.cards.card("DeleteCard");

    start_sound(module, attention_sound);

    bool yes = false;
    const WindowId opened = open_card_window({"", window.icon, window.rect, delete_card_origin});
    if (opened != 0) {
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
        close_card_window(opened);
    }
    release_sound(module);
    return yes;
}

void refusal_sound(Module& module) {
    const WindowId window = current_window();
    const int loaded = module.bbx.Load_Sound(attention_sound, module.sound, window);
    module.bbx.Play_Loaded_sound(module.sound, window);
    module.bbx.Wait_For_Completed_Sound(window);
    module.bbx.Eject_Loaded_Sound(module.sound, window);
    if (loaded == status::sound_not_loaded) beep();
}

void focus_on(Module& module, Card& card, const char* object, Event& event) {
    module.bbx.set_chosen_object(card, object, event, current_window());
}

}  // namespace varnel::flow
