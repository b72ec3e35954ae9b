#include <shell/start_file.h>

#include <algorithm>
#include <cctype>

#include <varnel/cardfile.h>

namespace varnel::shell {
namespace {

bool ends_with_case_blind(const std::string& text, std::string_view tail) {
    if (text.size() < tail.size()) return false;
    return std::equal(tail.begin(), tail.end(), text.end() - static_cast<long>(tail.size()),
                      [](char a, char b) {
                          return std::tolower(static_cast<unsigned char>(a)) ==
                                 std::tolower(static_cast<unsigned char>(b));
                      });
}

}  // namespace

StartCard start_card_for(const std::string& path, const std::string& card_in_file) {
    if (card_in_file == "CPR-Card") return StartCard::case_card;
    if (card_in_file == "PMT-Card") return StartCard::payment_card;
    return ends_with_case_blind(path, ".PMT") ? StartCard::payment_card : StartCard::case_card;
}

void open_start_file(Program& program, const FileCommands& files, const std::string& path) {
    const auto& open = start_card_for(path, card_of_cardfile(path)) == StartCard::payment_card
                           ? files.open_payment_file_named
                           : files.open_case_file_named;
    if (open) open(program, path);
}

std::string start_file_argument(const std::vector<std::string>& arguments) {
    bool options = true;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        if (options && word == "--") {
            options = false;
        } else if (options && (word == "--script" || word == "--transcript")) {
            ++i;
        } else if (!options || word.empty() || word[0] != '-') {
            return word;
        }
    }
    return "";
}

}  // namespace varnel::shell
