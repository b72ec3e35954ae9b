#pragma once

#include <string_view>

#include <shell/program.h>

namespace varnel::cases {

// The eleven fields a case file can be sorted by, in their standard order.
inline constexpr std::string_view sort_fields[] = {
    "CPR Child Name",     "CPR Child SSN",     "CPR Payee Name",     "CPR Payee SSN",
    "CPR Recipient Name", "CPR Recipient SSN", "CPR Case Number",    "CPR File Number",
    "CPR Civil Number",   "CPR Order Date",    "CPR Payment Amount",
};

// The case card's sort button: the person builds a sort list on CPR-Sort-Card and the
// case file is sorted by it on Exit. The lists stay on the card for the next time.
void choose_sort_order(shell::Program& program);

}  // namespace varnel::cases
