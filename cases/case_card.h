#pragma once

#include <varnel/record_names.h>

// Names of the case card, its fields and its buttons, as the card file defines them.
namespace varnel::cases {

inline constexpr const char* case_card_name = "CPR-Card";

// The record's fields and the blank forms of its masked fields (record_names.h).
namespace field = varnel::case_field;
inline constexpr const char* blank_ssn = varnel::blank::ssn;
inline constexpr const char* blank_order_date = varnel::blank::date;

namespace button {
inline constexpr const char* first = "CPR-BOFBtn";
inline constexpr const char* previous = "CPR-PrevRecBtn";
inline constexpr const char* search = "CPR-BrowseBtn";
inline constexpr const char* next = "CPR-NextRecBtn";
inline constexpr const char* last = "CPR-EOFBtn";
inline constexpr const char* add = "CPR-AddRecBtn";
inline constexpr const char* change = "CPR-ChgRecBtn";
inline constexpr const char* remove = "CPR-DelRecBtn";
inline constexpr const char* sort = "CPR-SortBtn";
inline constexpr const char* save_as = "CPR-FileSaveBtn";
inline constexpr const char* print = "CPR-PrintRecBtn";
inline constexpr const char* help = "CPR-HelpBtn";
inline constexpr const char* exit = "CPR-ExitBtn";
inline constexpr const char* clear = "CPR-ClearBtn";
}  // namespace button

}  // namespace varnel::cases
