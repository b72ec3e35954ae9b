#pragma once

#include <string>
#include <string_view>

namespace varnel::cli {

// The SHA-256 digest of bytes, as 64 lower-case hexadecimal digits: a fingerprint that
// two different lines of any source will not share.
std::string sha256_hex(std::string_view bytes);

}  // namespace varnel::cli
