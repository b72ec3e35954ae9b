#include <varnel/clock.h>

#include <ctime>

namespace varnel {

namespace {
std::function<Date()>& clock_override() {
    static std::function<Date()> f;
    return f;
}
}  // namespace

Date today() {
    if (clock_override()) return clock_override()();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday};
}

void set_clock(std::function<Date()> clock) {
    clock_override() = std::move(clock);
}

}  // namespace varnel
