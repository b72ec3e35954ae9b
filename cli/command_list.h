#pragma once

#include "commands.h"

// The commands of the table, each defined beside its own steps.
namespace varnel::cli {

Command report_command();  // report_command.cpp
Command export_command();  // export_command.cpp
Command import_command();  // import_command.cpp

}  // namespace varnel::cli
