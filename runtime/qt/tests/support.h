#pragma once

#include <memory>
#include <string>

#include <QTest>

#include <varnel/card.h>

namespace qthost_test {

inline std::shared_ptr<const varnel::CardDef> fixture_card(const std::string& name) {
    return varnel::load_card_file(std::string(QTHOST_FIXTURES) + "/" + name + ".json");
}

}  // namespace qthost_test
