#include <varnel/money_text.h>

namespace varnel {

namespace {
MoneySigns& signs() {
    static MoneySigns s;
    return s;
}
}  // namespace

void set_money_signs(const MoneySigns& s) {
    signs() = s;
}

const MoneySigns& money_signs() {
    return signs();
}

std::string money_text(std::int64_t cents) {
    return money_text(cents, signs());
}

std::string money_text(std::int64_t cents, const MoneySigns& signs) {
    const bool negative = cents < 0;
    const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(cents)
                                                  : static_cast<unsigned long long>(cents);
    const std::string digits = std::to_string(magnitude / 100);
    std::string out = negative ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += signs.thousands;
        out += digits[i];
    }
    const unsigned fraction = static_cast<unsigned>(magnitude % 100);
    return out + signs.decimal + static_cast<char>('0' + fraction / 10) +
           static_cast<char>('0' + fraction % 10);
}

}  // namespace varnel
