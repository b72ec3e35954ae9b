#pragma once

#include <varnel/flow/messages.h>
#include <varnel/flow/module.h>

// The steps around every print job: the printer dialog, then the job opened under the
// version banner and the printer prepared, the cards, and the job ended.
namespace varnel::flow {

inline constexpr const char* version_banner = "VRNW 2.0";

// The printer dialog. Its two texts keep what the dialog left in them for the whole run,
// so it opens the next time as it was last left. False when the person cancelled.
bool printer_chosen(Module& module);

// Start_Print_Document with the version banner, then Initialize_Printer unless told not to.
void start_print_job(Module& module, bool initialize_printer = true);

// End_Print_Document. When the job could not be printed, the person is told so in one
// line (job_not_printed, with the attention sound, in the stop window over the current
// window) and the result is false.
bool end_print_job(Module& module);

inline constexpr const char* job_not_printed = "     The job could not be printed.";
static_assert(fit_the_message_line({job_not_printed}), "longer than the message line");

}  // namespace varnel::flow
