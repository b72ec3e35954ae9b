#include "commands.h"

#include <cstdio>

#include "command_list.h"
#include "exit_codes.h"
#include "input_files.h"
#include "say.h"

#ifndef VARNEL_VERSION
#error "VARNEL_VERSION is set by the build"
#endif

namespace varnel::cli {
namespace {

void print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

std::string padded(std::string_view text, std::size_t width) {
    std::string s(text);
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

// "Usage: vrn21 ..." with one line per form, the later ones under the first.
std::string usage_lines(std::string_view forms) {
    std::string out;
    bool first = true;
    while (!forms.empty()) {
        const std::size_t end = forms.find('\n');
        out += first ? "Usage: vrn21 " : "       vrn21 ";
        out += forms.substr(0, end);
        out += '\n';
        first = false;
        forms = end == std::string_view::npos ? std::string_view() : forms.substr(end + 1);
    }
    return out;
}

// Words of text on lines of at most 79 characters, each but the first indented so.
std::string wrapped(std::string_view text, std::size_t indent) {
    constexpr std::size_t width = 79;
    std::string out, line;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        if (!line.empty() && indent + line.size() + 1 + word.size() > width) {
            out += line + "\n" + std::string(indent, ' ');
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += word;
    }
    return out + line;
}

std::string exit_codes_text() {
    std::string out = "Exit codes:\n";
    for (const ExitCodeLine& l : exit_code_lines())
        out += "  " + padded(std::to_string(l.code), 4) + wrapped(l.meaning, 6) + "\n";
    return out;
}

}  // namespace

const std::vector<Command>& command_table() {
    static const std::vector<Command> table{report_command(), export_command(), import_command(),
                                            upload_command(), download_command()};
    return table;
}

const Command* find_command(std::string_view name) {
    for (const Command& c : command_table())
        if (c.name == name) return &c;
    return nullptr;
}

const std::vector<ExitCodeLine>& exit_code_lines() {
    static const std::vector<ExitCodeLine> lines{
        {exit_code::done, "done"},
        {exit_code::usage,
         "wrong usage: an unknown command or option, a missing or extra argument, a date that "
         "is no date, options the report's own checks refuse"},
        {exit_code::bad_input,
         "the input is not what was asked for: not a Varnel file, a file of the other kind, a "
         "CSV line that cannot be imported, a case number not in the file"},
        {exit_code::no_input, "an input file does not exist or cannot be read"},
        {exit_code::cannot_write, "an output cannot be written"},
        {exit_code::busy, "a file is busy in another program: try again later"},
    };
    return lines;
}

std::string version_text() {
    return "vrn21 " VARNEL_VERSION "\n";
}

std::string program_help() {
    std::string out =
        "Usage: vrn21 [--script SCRIPT [--transcript FILE]]\n"
        "       vrn21 COMMAND [OPTION]... [ARGUMENT]...\n"
        "       vrn21 --help | --version\n"
        "\n"
        "Varnel keeps case files (*.CPR) and payment files (*.PMT) of court-ordered child\n"
        "support. Without a command it opens its windows; a command does one job without a\n"
        "window or a display, for scripts, cron and other programs: data on standard output,\n"
        "messages on standard error.\n"
        "\n"
        "Commands:\n";
    std::size_t width = 0;
    for (const Command& c : command_table()) width = std::max(width, c.name.size());
    for (const Command& c : command_table())
        out += "  " + padded(c.name, width + 2) + std::string(c.summary) + "\n";
    out +=
        "\n"
        "'vrn21 COMMAND --help' tells more of each. A DATE is MM-DD-YYYY or YYYY-MM-DD.\n"
        "\n"
        "Options:\n"
        "  --help             this text\n"
        "  --version          the program's version\n"
        "  --server CONNINFO  the files, the windows' and every command's, on an office's\n"
        "                     server (else VARNEL_SERVER, or server= in the settings)\n"
        "\n";
    out += exit_codes_text();
    return out;
}

std::string command_help(const Command& command) {
    std::string out = usage_lines(command.usage);
    out += "\n";
    out += command.about;
    if (!command.about.empty() && command.about.back() != '\n') out += '\n';
    out += "\nOptions:\n";
    std::vector<std::pair<std::string, std::string_view>> rows;
    std::size_t width = 0;
    for (const OptionSpec& o : command.options) {
        std::string left(o.name);
        if (!o.value.empty()) left += " " + std::string(o.value);
        width = std::max(width, left.size());
        rows.emplace_back(left, o.help);
    }
    rows.emplace_back("--help", "this text");
    width = std::max<std::size_t>(width, 6);
    for (const auto& [left, help] : rows)
        out += "  " + padded(left, width + 2) + std::string(help) + "\n";
    out += "\n";
    out += exit_codes_text();
    return out;
}

bool is_command_line(const std::vector<std::string>& words) {
    if (words.empty()) return false;
    const std::string& first = words.front();
    return first == "--help" || first == "-h" || first == "--version" || find_command(first);
}

int run_command_line(const std::vector<std::string>& words, const Context& context) {
    if (words.empty()) return exit_code::usage;
    const std::string& first = words.front();
    if (first == "--help" || first == "-h") {
        print(program_help());
        return exit_code::done;
    }
    if (first == "--version") {
        print(version_text());
        return exit_code::done;
    }
    const Command* command = find_command(first);
    if (!command) {
        say("there is no command " + first + " (see vrn21 --help).");
        return exit_code::usage;
    }
    const std::span<const std::string> rest(words.data() + 1, words.size() - 1);
    if (asks_for_help(rest)) {
        print(command_help(*command));
        return exit_code::done;
    }
    try {
        const Invocation invocation{*command, parse_arguments(rest, command->options), context};
        return command->run(invocation);
    } catch (const UsageError& e) {
        std::string line = e.what();
        if (!line.empty() && line.back() == '.') line.pop_back();
        say(std::string(command->name) + ": " + line + " (see vrn21 " + std::string(command->name) +
            " --help).");
        return e.code();
    } catch (const Failure& e) {
        say(e.what());
        return e.code();
    } catch (const StoreError& e) {
        say(e.what());
        return exit_code_for(e.problem());
    } catch (const std::exception& e) {
        say(std::string("a fault of the program itself: ") + e.what());
        return exit_code::software;
    }
}

}  // namespace varnel::cli
