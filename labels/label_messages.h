#pragma once

#include <string_view>

#include <varnel/flow/messages.h>
#include <varnel/host.h>

// Every line the label modules show on their message card, and where. Each fits the
// 40-character message line; the leading spaces centre it there.
namespace varnel::labels::message {

inline constexpr std::string_view select_print_option = "       Please select a print option.";
inline constexpr std::string_view select_valid_label = "        Please select a valid label.";
inline constexpr std::string_view no_labels_to_print = "               No labels to print.";

// The label search.
inline constexpr std::string_view no_search_option = "  A search option was not selected.";
inline constexpr std::string_view record_not_found = "                Record not found.";

// Failures of the case file. The operation's reason is longer than one line, so the
// person is told what did not happen.
inline constexpr std::string_view file_not_opened = "   The case file could not be opened.";
inline constexpr std::string_view file_not_sorted = "   The case file could not be sorted.";

// The label card messages (and the failures) over the card that runs; the label search
// in the stop window of the search cards.
inline constexpr flow::MessageWindow label_window{
    {101, 90, 400, 163}, {46, 13}, window_style::icon_stop};
inline constexpr flow::MessageWindow search_window{
    {-29, 18, 270, 91}, {46, 13}, window_style::icon_stop};

static_assert(flow::fit_the_message_line({select_print_option, select_valid_label,
                                          no_labels_to_print, no_search_option, record_not_found,
                                          file_not_opened, file_not_sorted}),
              "a label message is longer than the message line");

}  // namespace varnel::labels::message
