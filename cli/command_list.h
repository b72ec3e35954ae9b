#pragma once

#include "commands.h"

// The commands of the table, each defined beside its own steps.
namespace varnel::cli {

Command report_command();                      // report_command.cpp
std::vector<std::string_view> report_kinds();  // "payments", "arrears", ...
Command export_command();                      // export_command.cpp
Command import_command();                      // import_command.cpp
Command upload_command();                      // server_commands.cpp
Command download_command();                    // server_commands.cpp

}  // namespace varnel::cli
