#pragma once

#include <string_view>

#include <varnel/cardfile.h>
#include <varnel/flow/messages.h>
#include <varnel/status.h>

// Lines every flow shows about its files, when a file or record operation did not report
// done: one line each, centred on the 40-character message line by its leading spaces.
namespace varnel::flow::file_message {

// Why a file was not opened or created, when the reason is known.
inline constexpr std::string_view payment_not_case_file =
    "This is a payment file, not a case file.";
inline constexpr std::string_view case_not_payment_file =
    "This is a case file, not a payment file.";
inline constexpr std::string_view not_varnel_file = "       This is not a Varnel file.";
inline constexpr std::string_view newer_format = "     A newer Varnel made this file.";
inline constexpr std::string_view damaged = " The file is damaged and cannot be used.";
inline constexpr std::string_view missing = "        The file does not exist.";
inline constexpr std::string_view in_use = "     The file is in use; try again.";
inline constexpr std::string_view outdated_read_only = " The file is read-only and out of date.";
inline constexpr std::string_view open_elsewhere = "That file is open elsewhere: kept as is.";
inline constexpr std::string_view mark_unusable = "Not replaced: its lock file is unusable.";

// Save As onto a file another program has open.
inline constexpr std::string_view copy_target_open = " No copy: that file is open elsewhere.";
inline constexpr std::string_view copy_target_unguarded = " No copy: that file's lock is unusable.";

// An add refused because the file's record numbers are used up.
inline constexpr std::string_view no_more_records = "  The file can take no more records.";

// Change or delete refused: another program changed or removed the record since it was
// shown; the card then shows the record as it now is, or the one in its place.
inline constexpr std::string_view changed_elsewhere = "   Another user changed this record.";
inline constexpr std::string_view removed_elsewhere = "   Another user removed this record.";

static_assert(fit_the_message_line({payment_not_case_file, case_not_payment_file, not_varnel_file,
                                    newer_format, damaged, missing, in_use, outdated_read_only,
                                    open_elsewhere, mark_unusable, copy_target_open,
                                    copy_target_unguarded, no_more_records, changed_elsewhere,
                                    removed_elsewhere}),
              "a file message is longer than the message line");

// The line for a file that did not open (or was not created): its reason when it has a
// line of its own, else otherwise. A file of the other card is named for what it holds.
inline std::string_view refused_file(const Cardfile& file, std::string_view otherwise) {
    switch (file.problem()) {
        case FileProblem::other_card:
            if (file.problem_card() == "CPR-Card") return case_not_payment_file;
            if (file.problem_card() == "PMT-Card") return payment_not_case_file;
            return otherwise;
        case FileProblem::not_cardfile:
            return not_varnel_file;
        case FileProblem::newer_format:
            return newer_format;
        case FileProblem::damaged:
            return damaged;
        case FileProblem::missing:
            return missing;
        case FileProblem::busy:
            return in_use;
        case FileProblem::outdated_read_only:
            return outdated_read_only;
        case FileProblem::open_elsewhere:
            return open_elsewhere;
        case FileProblem::mark_unusable:
            return mark_unusable;
        default:
            return otherwise;
    }
}

// Whether a refused change or delete met another program's change: the card should then
// show the record as the file now holds it.
inline bool changed_by_another(int status) {
    return status == status::changed_elsewhere || status == status::removed_elsewhere;
}

// The line for a refused write: another program's change or delete, else otherwise.
inline std::string_view refused_write(int status, std::string_view otherwise) {
    if (status == status::changed_elsewhere) return changed_elsewhere;
    if (status == status::removed_elsewhere) return removed_elsewhere;
    return otherwise;
}
// The same, with what the file says of the failure: a file that takes no more records.
inline std::string_view refused_write(const Cardfile& file, int status,
                                      std::string_view otherwise) {
    if (status != status::done && file.problem() == FileProblem::no_more_records)
        return no_more_records;
    return refused_write(status, otherwise);
}

// The line for a Save As copy that was not made: onto a file open elsewhere or whose
// lock is unusable, else otherwise.
inline std::string_view refused_copy(int status, std::string_view otherwise) {
    if (status == status::open_elsewhere) return copy_target_open;
    if (status == status::mark_unusable) return copy_target_unguarded;
    return otherwise;
}

}  // namespace varnel::flow::file_message
