#pragma once

#include <varnel/host.h>

#include <reports/info/info_report.h>

namespace varnel::info {

// The module's entry into its report: its cards offered to whoever watches the program,
// then a run with the caller's window.
void enter_report(const Report& report, WindowId parent);

}  // namespace varnel::info
