#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varnel::qt {

// One line of an automation script: an action and its arguments. Tokens are separated by
// blanks; a token with blanks is written in double quotes, with \" and \\ as escapes.
struct ScriptAction {
    int line = 0;      // from 1
    std::string verb;  // "menu", "click", "type", ...
    std::vector<std::string> args;
    std::string problem;  // why the line cannot be an action ("" when it can)
};

// Parses a script. Blank lines and lines whose first non-blank character is '#' give no
// action. A malformed line (an unknown action, a wrong number of arguments, an unclosed
// quote) still gives an action, with its problem set, so that it is reported when the
// run reaches it.
std::vector<ScriptAction> parse_script(std::string_view text);

// Splits one line into tokens; false (and why) when a quote is not closed.
bool split_tokens(std::string_view line, std::vector<std::string>& tokens, std::string& problem);

}  // namespace varnel::qt
