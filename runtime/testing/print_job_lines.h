#pragma once

#include <string>
#include <vector>

#include <varnel/print_model.h>
#include <varnel/text_rules.h>

namespace varnel::testing {

// A print job as lines of text, one for each printed card: its page, card, option, page mode
// and values in object order, so that two jobs compare with a readable difference.
inline std::vector<std::string> job_lines(const PrintJob& job) {
    std::vector<std::string> out;
    for (std::size_t p = 0; p < job.pages.size(); ++p)
        for (const PrintedCard& c : job.pages[p].cards) {
            std::string line = "page " + std::to_string(p + 1) + " " + c.def->name + " option " +
                               std::to_string(c.option) + " mode " + std::to_string(c.mode) +
                               " font " + c.font + ":";
            for (const Value& v : c.values) {
                line += " [" + v.text + text::number_to_text(v.number);
                for (const std::string& t : v.texts) line += "|" + t;
                for (double n : v.numbers) line += "|" + text::number_to_text(n);
                line += "]";
            }
            out.push_back(std::move(line));
        }
    return out;
}

}  // namespace varnel::testing
