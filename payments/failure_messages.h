#pragma once

#include <string_view>

#include <varnel/flow/file_messages.h>

// What the payment card tells the person when a file or record operation does not report
// done: one line each, centred on the 40-character message line by its leading spaces,
// shown with the attention sound over the payment card. Nothing already stored is lost.
namespace varnel::payments::failure_message {

inline constexpr std::string_view payment_file_not_created =
    "  The payment file cannot be created.";
inline constexpr std::string_view payment_file_not_opened = "   The payment file cannot be opened.";
inline constexpr std::string_view case_file_not_opened = "     The case file cannot be opened.";
inline constexpr std::string_view record_not_added = "     The record could not be added.";
inline constexpr std::string_view record_not_changed = "   The record could not be changed.";
inline constexpr std::string_view record_not_deleted = "   The record could not be deleted.";
inline constexpr std::string_view copy_not_made = "     The copy could not be made.";
// Why a file was refused, and another program's change: the lines every flow shares.
using flow::file_message::changed_elsewhere;
using flow::file_message::copy_target_open;
using flow::file_message::removed_elsewhere;

static_assert(flow::fit_the_message_line({payment_file_not_created, payment_file_not_opened,
                                          case_file_not_opened, record_not_added,
                                          record_not_changed, record_not_deleted, copy_not_made}),
              "a failure line is longer than the message line");

}  // namespace varnel::payments::failure_message
