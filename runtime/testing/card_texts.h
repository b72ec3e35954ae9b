#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <varnel/card.h>

namespace varnel::testing {

// A static text as shown: a "&" only marks the mnemonic letter after it.
inline std::string shown(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// The card's static texts in card order, as shown.
inline std::vector<std::string> label_texts(const CardDef& def) {
    std::vector<std::string> out;
    for (const ObjectDef& o : def.objects)
        if (o.kind == Kind::label) out.push_back(shown(o.label));
    return out;
}

}  // namespace varnel::testing
