#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <varnel/card.h>
#include <varnel/print_model.h>

#include "arguments.h"

// The program's command line: `vrn21 COMMAND ...` does one job without a window and ends
// with an exit code (exit_codes.h); `vrn21 --help` and `vrn21 --version` answer on
// standard output. Anything else starts the windows.
namespace varnel::cli {

class Output;

// What the program hands the commands.
struct Context {
    std::function<CardSet()> cards;  // the program's own cards: the case and payment cards
    std::string module_folder;       // where the report modules are
    // Puts a print job's pages into out as a PDF file, as the windows print it to one; ""
    // when done, else why not. Unset in a program that prints no PDF.
    std::function<std::string(const PrintJob& job, Output& out)> draw_pdf;
    // The office's server chosen (--server, VARNEL_SERVER, the settings), "" for none:
    // every command's files are then the server's.
    std::string server;
};

struct Invocation;

// One command of the table: its name, how it is used, what it does, its options, and the
// step that runs it. A new command is one more entry in command_table().
struct Command {
    std::string_view name;
    std::string_view usage;    // after "vrn21 ": one usage form per line
    std::string_view summary;  // one line for `vrn21 --help`
    std::string_view about;    // the text of `vrn21 COMMAND --help`, after the usage
    std::vector<OptionSpec> options;
    int (*run)(const Invocation& invocation);
};

struct Invocation {
    const Command& command;
    Arguments arguments;
    const Context& context;
};

const std::vector<Command>& command_table();
const Command* find_command(std::string_view name);

// Whether the words after the program's name are for the command line rather than for
// the windows: a command's name, --help, -h or --version first.
bool is_command_line(const std::vector<std::string>& words);

// Runs the command line (when is_command_line): the help, the version, or the command with
// its messages on standard error. Returns the exit code.
int run_command_line(const std::vector<std::string>& words, const Context& context);

std::string program_help();
std::string command_help(const Command& command);
std::string version_text();

// The exit codes as `vrn21 --help` and the man page list them.
struct ExitCodeLine {
    int code;
    std::string_view meaning;
};
const std::vector<ExitCodeLine>& exit_code_lines();

}  // namespace varnel::cli
