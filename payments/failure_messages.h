#pragma once

#include <string_view>

#include <varnel/cardfile.h>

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
inline constexpr std::string_view copy_target_open = " No copy: that file is open elsewhere.";

// Change or delete refused: another program changed or removed the record since it was
// shown; the card then shows the record as it now is, or the one in its place.
inline constexpr std::string_view changed_elsewhere = "   Another user changed this record.";
inline constexpr std::string_view removed_elsewhere = "   Another user removed this record.";

// Why a payment file (or, for Get Payment Information, a case file) was not opened or
// created, when the reason is known.
inline constexpr std::string_view case_not_payment_file =
    "This is a case file, not a payment file.";
inline constexpr std::string_view payment_not_case_file =
    "This is a payment file, not a case file.";
inline constexpr std::string_view not_varnel_file = "       This is not a Varnel file.";
inline constexpr std::string_view newer_format = "     A newer Varnel made this file.";
inline constexpr std::string_view damaged = " The file is damaged and cannot be used.";
inline constexpr std::string_view missing = "        The file does not exist.";
inline constexpr std::string_view in_use = "     The file is in use; try again.";
inline constexpr std::string_view outdated_read_only = " The file is read-only and out of date.";
inline constexpr std::string_view open_elsewhere = "That file is open elsewhere: kept as is.";

inline constexpr std::string_view all[] = {
    payment_file_not_created, payment_file_not_opened, case_file_not_opened,  record_not_added,
    record_not_changed,       record_not_deleted,      copy_not_made,         copy_target_open,
    changed_elsewhere,        removed_elsewhere,       case_not_payment_file, payment_not_case_file,
    not_varnel_file,          newer_format,            damaged,               missing,
    in_use,                   outdated_read_only,      open_elsewhere};

constexpr bool fit_message_line() {
    for (std::string_view line : all)
        if (line.size() > 40 || line.find('\n') != std::string_view::npos) return false;
    return true;
}
static_assert(fit_message_line(), "every failure line fits the 40-character message line");

// The line for a file that did not open (or was not created): its reason when it has a
// line of its own, else otherwise.
inline std::string_view open_failure(const Cardfile& file, std::string_view otherwise) {
    switch (file.problem()) {
    case FileProblem::other_card:
        if (file.problem_card() == "CPR-Card") return case_not_payment_file;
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

}  // namespace varnel::payments::failure_message
