#pragma once

#include <string_view>

#include <varnel/flow/file_messages.h>

// Every line the case commands show on the message card, in one place. Each fits the
// 40-character message line; the leading spaces centre it there.
namespace varnel::cases::message {

// Required fields of a case record.
inline constexpr std::string_view enter_case_number = "     Please enter a case number.";
inline constexpr std::string_view enter_order_date = "      Please enter an order date.";
inline constexpr std::string_view amount_not_zero = "  Payment amount cannot be zero.";
inline constexpr std::string_view select_frequency = "Please select a payment frequency.";
inline constexpr std::string_view select_insurance = " Please select an insurance option.";

// Done.
inline constexpr std::string_view record_added = "             Record added to file.";
inline constexpr std::string_view record_modified = "                Record modified.";
inline constexpr std::string_view record_deleted = "                 Record deleted.";

// Search.
inline constexpr std::string_view no_search_option = "  A search option was not selected.";
inline constexpr std::string_view record_not_found = "                Record not found.";

// Failures of the case file. The operation's reason text is longer than one line, so
// the person is told what did not happen; nothing already stored is lost by any of them.
inline constexpr std::string_view file_not_created = "   The case file could not be created.";
inline constexpr std::string_view file_not_opened = "   The case file could not be opened.";
inline constexpr std::string_view file_not_reopened = "  The case file could not be reopened.";
inline constexpr std::string_view copy_not_made = "     The copy could not be made.";
inline constexpr std::string_view record_not_added = "    The record could not be added.";
inline constexpr std::string_view record_not_modified = "   The record could not be modified.";
inline constexpr std::string_view record_not_deleted = "    The record could not be deleted.";
inline constexpr std::string_view no_record_to_change = " There is no current record to change.";
inline constexpr std::string_view no_record_to_delete = " There is no current record to delete.";
// Why a file was refused, and another program's change: the lines every flow shares.
using flow::file_message::changed_elsewhere;
using flow::file_message::copy_target_open;
using flow::file_message::removed_elsewhere;

static_assert(flow::fit_the_message_line({enter_case_number, enter_order_date, amount_not_zero,
                                          select_frequency, select_insurance, record_added,
                                          record_modified, record_deleted, no_search_option,
                                          record_not_found, file_not_created, file_not_opened,
                                          file_not_reopened, copy_not_made, record_not_added,
                                          record_not_modified, record_not_deleted,
                                          no_record_to_change, no_record_to_delete}),
              "a case message is longer than the message line");

}  // namespace varnel::cases::message
