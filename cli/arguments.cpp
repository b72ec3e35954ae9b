#include "arguments.h"

#include "exit_codes.h"

namespace varnel::cli {

const std::string* Arguments::value(std::string_view option) const {
    const auto it = values_.find(option);
    return it == values_.end() ? nullptr : &it->second;
}

void Arguments::set(std::string_view option, std::string value) {
    values_.insert_or_assign(std::string(option), std::move(value));
}

Arguments parse_arguments(std::span<const std::string> words, std::span<const OptionSpec> options) {
    Arguments out;
    bool options_ended = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (options_ended || word.size() < 2 || word[0] != '-') {
            out.operands.push_back(word);
            continue;
        }
        if (word == "--") {
            options_ended = true;
            continue;
        }
        const std::size_t eq = word.find('=');
        const std::string name = word.substr(0, eq);
        const OptionSpec* spec = nullptr;
        for (const OptionSpec& o : options)
            if (o.name == name) spec = &o;
        if (!spec) throw UsageError("unknown option " + name + ".");
        if (out.has(name)) throw UsageError(name + " is given twice.");
        if (spec->value.empty()) {
            if (eq != std::string::npos) throw UsageError(name + " takes no value.");
            out.set(name, "");
            continue;
        }
        if (eq != std::string::npos) {
            out.set(name, word.substr(eq + 1));
            continue;
        }
        if (i + 1 >= words.size())
            throw UsageError(name + " needs a value (" + std::string(spec->value) + ").");
        out.set(name, words[++i]);
    }
    return out;
}

bool asks_for_help(std::span<const std::string> words) {
    for (const std::string& word : words) {
        if (word == "--") return false;
        if (word == "--help" || word == "-h") return true;
    }
    return false;
}

}  // namespace varnel::cli
