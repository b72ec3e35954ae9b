#pragma once

#include <string_view>

#include <varnel/cardfile.h>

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
inline constexpr std::string_view copy_target_open = " No copy: that file is open elsewhere.";

// Change or delete refused: another program changed or removed the record since it was
// shown; the card then shows the record as it now is, or the one in its place.
inline constexpr std::string_view changed_elsewhere = "   Another user changed this record.";
inline constexpr std::string_view removed_elsewhere = "   Another user removed this record.";

// Why a file was not opened or created, when the reason is known.
inline constexpr std::string_view payment_not_case_file =
    "This is a payment file, not a case file.";
inline constexpr std::string_view not_varnel_file = "       This is not a Varnel file.";
inline constexpr std::string_view newer_format = "     A newer Varnel made this file.";
inline constexpr std::string_view damaged = " The file is damaged and cannot be used.";
inline constexpr std::string_view missing = "        The file does not exist.";
inline constexpr std::string_view in_use = "     The file is in use; try again.";
inline constexpr std::string_view outdated_read_only = " The file is read-only and out of date.";
inline constexpr std::string_view open_elsewhere = "That file is open elsewhere: kept as is.";

inline constexpr std::size_t line_width = 40;

inline constexpr std::string_view all[] = {
    enter_case_number, enter_order_date,   amount_not_zero,     select_frequency,
    select_insurance,  record_added,       record_modified,     record_deleted,
    no_search_option,  record_not_found,   file_not_created,    file_not_opened,
    file_not_reopened, copy_not_made,      record_not_added,    record_not_modified,
    record_not_deleted, no_record_to_change, no_record_to_delete, copy_target_open,
    changed_elsewhere, removed_elsewhere, payment_not_case_file,
    not_varnel_file,   newer_format,       damaged,             missing,
    in_use,            outdated_read_only, open_elsewhere,
};

constexpr bool all_fit_the_line() {
    for (std::string_view m : all)
        if (m.size() > line_width) return false;
    return true;
}
static_assert(all_fit_the_line(), "a case message is longer than the message line");

// The line for a file that did not open (or was not created): its reason when it has a
// line of its own, else otherwise.
inline std::string_view open_failure(const Cardfile& file, std::string_view otherwise) {
    switch (file.problem()) {
    case FileProblem::other_card:
        if (file.problem_card() == "PMT-Card") return payment_not_case_file;
        return otherwise;
    case FileProblem::not_cardfile: return not_varnel_file;
    case FileProblem::newer_format: return newer_format;
    case FileProblem::damaged: return damaged;
    case FileProblem::missing: return missing;
    case FileProblem::busy: return in_use;
    case FileProblem::outdated_read_only: return outdated_read_only;
    case FileProblem::open_elsewhere: return open_elsewhere;
    default: return otherwise;
    }
}

}  // namespace varnel::cases::message
