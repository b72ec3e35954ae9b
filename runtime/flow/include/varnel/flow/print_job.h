#pragma once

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
void end_print_job(Module& module);

}  // namespace varnel::flow
