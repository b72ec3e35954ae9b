// The date key as the payment card builds it, also from dates typed only in part.
#include <gtest/gtest.h>

#include <varnel/flow/date_key.h>
#include <varnel/flow/linked_services.h>
#include <varnel/record_names.h>

namespace varnel::flow {
namespace {

TEST(DateKey, YearMonthDayAndWhatPartlyTypedDatesGive) {
    Services bbx;
    bind_linked_services(bbx);
    const struct {
        const char* date;
        std::int32_t key;
    } cases[] = {
        {"12-31-1995", 19951231}, {"01-01-1996", 19960101},
        {varnel::blank::date, 0},                            // nothing typed: no digit at the start
        {"06-15-    ", 0},                                   // the year is read first
        {"06-  -1995", 199506},                              // digits up to the first blank
        {"1 -15-2020", 20201},    {"02-30-2021", 20210230},  // not a calendar date, kept as typed
    };
    for (const auto& c : cases) EXPECT_EQ(date_key(bbx, c.date), c.key) << c.date;
    EXPECT_LT(date_key(bbx, "12-31-1995"), date_key(bbx, "01-01-1996"));
}

}  // namespace
}  // namespace varnel::flow
