#pragma once

#include <functional>

#include <shell/binding/binding.h>
#include <shell/program.h>

namespace varnel::shell {

// The File menu's commands, run to their end inside the loop (the case and payment
// modules of the program provide them).
struct FileCommands {
    std::function<void(Program&)> new_case_file;
    std::function<void(Program&)> new_payment_file;
    std::function<void(Program&)> open_case_file;
    std::function<void(Program&)> open_payment_file;
};

// Waits for the next event of the main window and runs the one command it selects,
// until "E&xit" or the main window's close box. Events that select no command (another
// kind of event, an item that is a separator) are ignored.
void run_command_loop(Program& program, const FileCommands& files, const ModuleEntries& modules);

// "&Help Topics": the help call at the main topic, which becomes the current context.
void help_topics(Program& program);

// F1 anywhere in the program: the help call at the current context, when help is enabled.
void help_request(Program& program);

}  // namespace varnel::shell
