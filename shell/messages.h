#pragma once

#include <varnel/flow/messages.h>

#include <shell/program.h>

// The message windows of the main program: information over the case card, information
// over the payment card, stop over the search and print options cards. Each is 299 by 73,
// in the client coordinates of the window it opens over.
namespace varnel::shell {

using flow::attention_sound;
using flow::confirm_deletion;
using flow::MessageWindow;
using flow::show_message;
using flow::success_sound;

namespace message_window {
inline constexpr MessageWindow case_card{
    {137, 139, 436, 212}, {46, 13}, window_style::icon_information};
inline constexpr MessageWindow payment_card{
    {108, 95, 407, 168}, {46, 13}, window_style::icon_information};
inline constexpr MessageWindow stop{{-29, 18, 270, 91}, {46, 13}, window_style::icon_stop};
}  // namespace message_window

}  // namespace varnel::shell
