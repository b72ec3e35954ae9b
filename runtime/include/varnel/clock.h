#pragma once

#include <functional>

namespace varnel {

struct Date {
    int year = 0;
    int month = 0;    // 1-12
    int day = 0;      // 1-31
    int weekday = 0;  // 0 = Sunday
};

// Today's date from the system clock, or from the clock a test has set.
Date today();
// Replaces the clock (tests); an empty function restores the system clock.
void set_clock(std::function<Date()> clock);

}  // namespace varnel
