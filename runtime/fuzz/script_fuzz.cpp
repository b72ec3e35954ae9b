// libFuzzer harness: any bytes as an automation script. Every line gives an action or
// nothing, numbered in order; an action without a verb says what is wrong with it; and
// nothing may crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include <varnel/qt/script.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto actions =
        varnel::qt::parse_script(std::string_view(reinterpret_cast<const char*>(data), size));
    int line = 0;
    for (const auto& a : actions) {
        if (a.line <= line || (a.verb.empty() && a.problem.empty())) __builtin_trap();
        line = a.line;
    }
    return 0;
}
