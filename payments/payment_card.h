#pragma once

// Names of the payment card, its fields and its buttons, as the card file defines them.
namespace varnel::payments {

inline constexpr const char* payment_card_name = "PMT-Card";

namespace field {
inline constexpr const char* date = "PMT-Date";
inline constexpr const char* amount_to_pay = "PMT-PmtAmt";
inline constexpr const char* transaction_amount = "PMT-TransAmt";
inline constexpr const char* notes = "PMT-Doc";
inline constexpr const char* kind = "PMT-PmtArrChkBox";  // 1 payment, 2 arrears, 0 neither
inline constexpr const char* payee_name = "PMT-PayeeName";
inline constexpr const char* support_for = "PMT-SupportFor";
inline constexpr const char* sort_date = "PMT-SortDate";
inline constexpr const char* month = "PMT-MM";
inline constexpr const char* day = "PMT-DD";
inline constexpr const char* year = "PMT-YYYY";
}  // namespace field

// What an untouched transaction date holds.
inline constexpr const char* blank_date = "  -  -    ";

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
