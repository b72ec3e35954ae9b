#pragma once

#include <functional>
#include <memory>
#include <string>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/status.h>

namespace varnel::testing {

// Makes a new cardfile of the card at path holding `count` records in that order, each the
// card cleared and then filled by fill(card, index from 0), added as the card commands add
// one (no sort). "" when done, else why not.
inline std::string write_cardfile(const std::string& path, std::shared_ptr<const CardDef> def,
                                  std::size_t count,
                                  const std::function<void(Card&, std::size_t)>& fill) {
    Card card(std::move(def));
    Cardfile file;
    if (open_cardfile(open_mode::create, file, path, card) != status::done) return file.reason();
    for (std::size_t i = 0; i < count; ++i) {
        card.clear();
        fill(card, i);
        if (add_record(file) != status::done) return file.reason();
    }
    return {};
}

}  // namespace varnel::testing
