#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The words after a command's name: its options (--name VALUE, --name=VALUE, or a flag
// --name) and the rest in their order. "--" ends the options; "-" alone is no option (it
// stands for standard input or output).
namespace varnel::cli {

struct OptionSpec {
    std::string_view name;   // "--csv"
    std::string_view value;  // what the value stands for ("PATH|-"), "" for a flag
    std::string_view help;   // one line for the command's help
};

class Arguments {
  public:
    std::vector<std::string> operands;

    bool has(std::string_view option) const { return values_.count(option) != 0; }
    // The value given with an option, nullptr when it was not given.
    const std::string* value(std::string_view option) const;
    void set(std::string_view option, std::string value);

  private:
    std::map<std::string, std::string, std::less<>> values_;
};

// Throws UsageError for an option the command does not know, one given twice, or one
// without its value.
Arguments parse_arguments(std::span<const std::string> words, std::span<const OptionSpec> options);

// Whether the words ask for help (--help or -h before any "--").
bool asks_for_help(std::span<const std::string> words);

}  // namespace varnel::cli
