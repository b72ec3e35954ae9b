#pragma once

#include <string_view>

#include <shell/program.h>
#include <varnel/record_names.h>

namespace varnel::cases {

// The eleven fields a case file can be sorted by, in their standard order.
inline constexpr std::string_view sort_fields[] = {
    varnel::case_field::child_name,     varnel::case_field::child_ssn,
    varnel::case_field::payee_name,     varnel::case_field::payee_ssn,
    varnel::case_field::recipient_name, varnel::case_field::recipient_ssn,
    varnel::case_field::case_number,    varnel::case_field::file_number,
    varnel::case_field::civil_number,   varnel::case_field::order_date,
    varnel::case_field::payment_amount,
};

// The case card's sort button: the person builds a sort list on CPR-Sort-Card and the
// case file is sorted by it on Exit. The lists stay on the card for the next time.
void choose_sort_order(shell::Program& program);

}  // namespace varnel::cases
