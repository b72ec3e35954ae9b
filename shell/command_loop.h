#pragma once

#include <functional>
#include <string>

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
    // Open without the dialog, for the file the program is started with.
    std::function<void(Program&, const std::string&)> open_case_file_named;
    std::function<void(Program&, const std::string&)> open_payment_file_named;
};

// Wraps each entry into a module, named by its file ("VRN21-06"): enter() calls the
// module's entry procedure (the automation driver notes which module runs).
using ModuleScope =
    std::function<void(const std::string& module, const std::function<void()>& enter)>;

// Waits for the next event of the main window and runs the one command it selects,
// until "E&xit" or the main window's close box. Events that select no command (another
// kind of event, an item that is a separator) are ignored.
void run_command_loop(Program& program, const FileCommands& files, const ModuleEntries& modules,
                      const ModuleScope& scope = {});

// "&Help Topics": the help call at the main topic, which becomes the current context.
void help_topics(Program& program);

// F1 anywhere in the program: the help call at the current context, when help is enabled.
void help_request(Program& program);

}  // namespace varnel::shell
