#pragma once

// The program's commands for an office's server: `vrn21 upload FILE...` and
// `vrn21 download NAME PATH`, with the server chosen by --server, VARNEL_SERVER or the
// settings file (server_files.h). A command dispatch calls run_server_command first; it
// answers for these two commands only.

#include <optional>
#include <string>
#include <vector>

namespace varnel::app {

// The exit status of `args` (the program's arguments without --server) when it is one of
// the server's commands, told in lines on stderr; nothing when it is not.
std::optional<int> run_server_command(const std::vector<std::string>& args,
                                      const std::string& server);

}  // namespace varnel::app
