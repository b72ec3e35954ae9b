#pragma once

#include <stdexcept>
#include <string>

// The exit codes of the commands (the sysexits.h numbers), and the failure a command
// ends with: one sentence for standard error and the code it leaves with.
namespace varnel::cli {

namespace exit_code {
inline constexpr int done = 0;
inline constexpr int usage = 64;         // wrong usage: an unknown option, a missing argument
inline constexpr int bad_input = 65;     // the input is not what was asked for
inline constexpr int no_input = 66;      // an input file that does not exist
inline constexpr int cannot_write = 73;  // an output that cannot be written
inline constexpr int busy = 75;          // a file busy elsewhere: try again later
inline constexpr int software = 70;      // a fault of the program itself (never expected)
}  // namespace exit_code

class Failure : public std::runtime_error {
  public:
    Failure(int code, const std::string& sentence) : std::runtime_error(sentence), code_(code) {}
    int code() const { return code_; }

  private:
    int code_;
};

// Wrong usage of a command; the line tells how to get its help.
class UsageError : public Failure {
  public:
    explicit UsageError(const std::string& sentence) : Failure(exit_code::usage, sentence) {}
};

}  // namespace varnel::cli
