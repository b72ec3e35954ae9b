// Fingerprints of lines: near-identical lines differ, and a fingerprint stays what files
// imported before keep (a change of the function would make every earlier import unknown).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <cli/fingerprint.h>

namespace varnel::cli {
namespace {

TEST(Fingerprint, NearlyTheSameLinesDiffer) {
    std::set<std::int64_t> seen;
    std::size_t lines = 0;
    const std::string base =
        "2025-12-15\x1fZoë Adams\x1fLiam Adams\x1f"
        "1\x1f";
    for (int cents = 0; cents < 20000; ++cents)
        for (const char* end : {"",
                                "\x1e"
                                "0",
                                "\x1e"
                                "1",
                                " "}) {
            seen.insert(fingerprint64(base + std::to_string(cents) + end));
            ++lines;
        }
    for (std::size_t n = 0; n <= 17; ++n) {  // every length about the 8-byte words
        seen.insert(fingerprint64(std::string(n, 'a')));
        seen.insert(fingerprint64(std::string(n, '\0')));
        lines += 2;
    }
    EXPECT_EQ(seen.size(), lines - 1) << "only the two empty texts are the same";
}

TEST(Fingerprint, StaysWhatEarlierImportsKept) {
    EXPECT_EQ(fingerprint64(""), static_cast<std::int64_t>(0x275d06f95ca57ea5ULL));
    EXPECT_EQ(fingerprint64("2025-12-15\x1fZoë Adams\x1fLiam Adams\x1f"
                            "1\x1f"
                            "12550\x1f\x1e"
                            "0"),
              static_cast<std::int64_t>(0x88c4ac75e8990b16ULL));
}

}  // namespace
}  // namespace varnel::cli
