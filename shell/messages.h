#pragma once

#include <string_view>

#include <shell/program.h>

namespace varnel::shell {

inline constexpr const char* attention_sound = "sound002.wav";
inline constexpr const char* success_sound = "sound003.wav";

// The three windows of the message card: information over the case card, information
// over the payment card, stop over the search and print options cards.
enum class MessageVariant { case_card, payment_card, stop };

// What the message card needs: the cards that carry UserMsgCard and DeleteCard, the sound
// services and the one sound slot. The main program passes its own (Program overloads);
// a module passes its own copies of the cards and the services it bound itself.
struct MessageParts {
    CardSet& cards;
    decltype(&::Load_Sound) load_sound;
    decltype(&::Play_Loaded_sound) play_sound;
    decltype(&::Eject_Loaded_Sound) eject_sound;
    int& sound;
};
MessageParts message_parts(Program& program);

void show_message(const MessageParts& parts, std::string_view text, std::string_view sound,
                  MessageVariant variant);
bool confirm_deletion(const MessageParts& parts, MessageVariant variant);

// Shows text on UserMsgCard with a sound, in the window of the variant, until OK (or
// any event that ends the run). A sound that cannot be loaded gives the beep instead.
void show_message(Program& program, std::string_view text, std::string_view sound,
                  MessageVariant variant);

// Asks on DeleteCard until Yes or No; true on Yes.
bool confirm_deletion(Program& program, MessageVariant variant);

}  // namespace varnel::shell
