// Texts as a read hands them to the card.
#include "sqlite_store.h"

namespace varnel {

namespace {

// Replaces bytes that are not well-formed UTF-8 (and NULs) so that a hand-edited file
// cannot hand malformed text to the card.
std::string clean_utf8(std::string s) {
    // Most texts are plain ASCII without NULs: pass over them at once.
    std::size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) - 1u < 0x7Fu) ++i;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80           ? 1
                  : (c >> 5) == 0x6  ? 2
                  : (c >> 4) == 0xE  ? 3
                  : (c >> 3) == 0x1E ? 4
                                     : 0;
        bool ok = len > 0 && i + static_cast<std::size_t>(len) <= s.size();
        for (int k = 1; ok && k < len; ++k) {
            ok = (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0xC0) == 0x80;
        }
        if (ok && len == 2) ok = c >= 0xC2;
        if (ok && len == 3) {
            auto c1 = static_cast<unsigned char>(s[i + 1]);
            ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
        }
        if (ok && len == 4) {
            auto c1 = static_cast<unsigned char>(s[i + 1]);
            ok = c <= 0xF4 && !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
        }
        if (!ok) {
            s[i] = '?';
            ++i;
        } else {
            if (c == 0) s[i] = ' ';
            i += static_cast<std::size_t>(len);
        }
    }
    return s;
}

}  // namespace

std::string stored_text(std::string s) {
    return clean_utf8(std::move(s));
}

}  // namespace varnel
