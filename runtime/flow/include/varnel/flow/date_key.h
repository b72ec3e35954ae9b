#pragma once

#include <cstdint>
#include <string>

#include <varnel/flow/services.h>

namespace varnel::flow {

// The date key of a month-day-year text ("MM-DD-YYYY"): the number whose digits are year,
// month and day. It is built as the payment card stores PMT-SortDate: characters 7-10,
// 1-2 and 4-5 copied into an emptied scratch text as its characters 1-4, 5-6 and 7-8,
// which Text_to____2_Billion reads from position 1. A date typed only in part gives what
// these conversions give for the characters in their places (digits up to the first
// other character).
std::int32_t date_key(const Services& bbx, const std::string& date);

}  // namespace varnel::flow
