#include <gtest/gtest.h>
TEST(PeriodReports, Builds) {}
