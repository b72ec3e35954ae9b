#include <varnel/qt/script.h>

#include <map>

namespace varnel::qt {

bool split_tokens(std::string_view line, std::vector<std::string>& tokens, std::string& problem) {
    tokens.clear();
    std::size_t i = 0;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (i < line.size()) {
        while (i < line.size() && blank(line[i])) ++i;
        if (i >= line.size()) break;
        std::string token;
        if (line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                const char c = line[i++];
                if (c == '\\' && i < line.size() && (line[i] == '"' || line[i] == '\\')) {
                    token += line[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    token += c;
                }
            }
            if (!closed) {
                problem = "a quoted token is not closed";
                return false;
            }
        } else {
            while (i < line.size() && !blank(line[i])) token += line[i++];
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

std::vector<ScriptAction> parse_script(std::string_view text) {
    // How many arguments each action takes: at least, at most.
    static const std::map<std::string, std::pair<std::size_t, std::size_t>, std::less<>> arity = {
        {"menu", {1, 1}},   {"close", {0, 0}},  {"click", {1, 1}}, {"type", {2, 2}},
        {"choose", {2, 2}}, {"select", {2, 2}}, {"key", {1, 1}},   {"file", {1, 1}},
        {"print", {1, 1}},  {"ok", {0, 0}},     {"dump", {1, 1}},  {"sleep", {1, 1}},
        {"shot", {1, 2}}};
    // A byte order mark that an editor put at the start is not part of the first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<ScriptAction> out;
    int number = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        ++number;
        start = end + 1;
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string_view::npos || line[first] == '#') {
            if (end == text.size()) break;
            continue;
        }
        ScriptAction a;
        a.line = number;
        std::vector<std::string> tokens;
        if (!split_tokens(line, tokens, a.problem)) {
            a.verb = "?";
        } else {
            a.verb = tokens.front();
            a.args.assign(tokens.begin() + 1, tokens.end());
            const auto it = arity.find(a.verb);
            if (it == arity.end())
                a.problem = "unknown action \"" + a.verb + "\"";
            else if (a.args.size() < it->second.first || a.args.size() > it->second.second) {
                const auto [low, high] = it->second;
                a.problem = "\"" + a.verb + "\" takes " + std::to_string(low) +
                            (high > low ? " or " + std::to_string(high) : std::string()) +
                            " argument" + (high == 1 ? "" : "s") + ", not " +
                            std::to_string(a.args.size());
            }
        }
        out.push_back(std::move(a));
        if (end == text.size()) break;
    }
    return out;
}

}  // namespace varnel::qt
