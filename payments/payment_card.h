#pragma once

#include <varnel/record_names.h>

// Names of the payment card, its fields and its buttons, as the card file defines them.
namespace varnel::payments {

inline constexpr const char* payment_card_name = "PMT-Card";

// The record's fields (record_names.h) and what an untouched transaction date holds.
namespace field = varnel::payment_field;
inline constexpr const char* blank_date = varnel::blank::date;

namespace button {
inline constexpr const char* get_payment_information = "PMT-GetPmtInfoBtn";
inline constexpr const char* clear = "PMT-ClearBtn";
inline constexpr const char* first = "PMT-BOFBtn";
inline constexpr const char* previous = "PMT-PrevRecBtn";
inline constexpr const char* search = "PMT-BrowseBtn";
inline constexpr const char* next = "PMT-NextRecBtn";
inline constexpr const char* last = "PMT-EOFBtn";
inline constexpr const char* add = "PMT-AddRecBtn";
inline constexpr const char* change = "PMT-ChgRecBtn";
inline constexpr const char* remove = "PMT-DelRecBtn";
inline constexpr const char* save_copy = "PMT-SaveBtn";
inline constexpr const char* print = "PMT-PrintBtn";
inline constexpr const char* help = "PMT-HelpBtn";
inline constexpr const char* exit = "PMT-ExitBtn";
}  // namespace button

}  // namespace varnel::payments
