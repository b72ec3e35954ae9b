// libFuzzer harness: any text as a card file. It must load as a card or be refused with a
// card error naming the file; a card that loads can be made and cleared.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <varnel/card.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        auto def = varnel::parse_card(std::string_view(reinterpret_cast<const char*>(data), size),
                                      "fuzz.json");
        varnel::Card card(def);
        card.clear();
    } catch (const varnel::CardError& e) {
        if (std::string_view(e.what()).substr(0, 11) != "fuzz.json: ") __builtin_trap();
    }
    return 0;
}
