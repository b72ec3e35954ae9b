#include "fingerprint.h"

#include <cstring>

namespace varnel::cli {

std::int64_t fingerprint64(std::string_view bytes) {
    constexpr std::uint64_t m = 0xc6a4a7935bd1e995ULL;
    constexpr int r = 47;
    constexpr std::uint64_t seed = 0x5661726e656c2121ULL;
    std::uint64_t h = seed ^ (bytes.size() * m);
    const std::size_t words = bytes.size() / 8;
    for (std::size_t i = 0; i < words; ++i) {
        std::uint64_t k = 0;
        for (int b = 7; b >= 0; --b)  // the same value on every machine: bytes in this order
            k = k << 8 | static_cast<unsigned char>(bytes[i * 8 + static_cast<std::size_t>(b)]);
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }
    const std::size_t rest = bytes.size() % 8;
    if (rest) {
        std::uint64_t k = 0;
        for (std::size_t b = rest; b-- > 0;)
            k = k << 8 | static_cast<unsigned char>(bytes[words * 8 + b]);
        h ^= k;
        h *= m;
    }
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return static_cast<std::int64_t>(h);
}

}  // namespace varnel::cli
