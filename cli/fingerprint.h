#pragma once

#include <cstdint>
#include <string_view>

namespace varnel::cli {

// A fingerprint of bytes: a 64-bit hash that spreads every input bit over the whole value
// (multiply and shift rounds over 8-byte words, then a final mix). Two different lines
// share one by chance about once in 2^64 pairs. Files keep fingerprints: the function
// never changes, or lines imported before would no longer be known.
std::int64_t fingerprint64(std::string_view bytes);

}  // namespace varnel::cli
