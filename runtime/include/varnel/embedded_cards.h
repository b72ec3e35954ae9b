#pragma once

#include <span>

namespace varnel {

struct EmbeddedCard {
    const char* file;  // card file name, for messages
    const char* json;
};

// Defined in each module by varnel_embed_cards() (cmake/EmbedCards.cmake); hidden
// visibility keeps every module's table its own.
std::span<const EmbeddedCard> embedded_cards();

}  // namespace varnel
