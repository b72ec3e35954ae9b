#pragma once

// Names of the case card, its fields and its buttons, as the card file defines them.
namespace varnel::cases {

inline constexpr const char* case_card_name = "CPR-Card";

namespace field {
inline constexpr const char* child_name = "CPR Child Name";
inline constexpr const char* child_ssn = "CPR Child SSN";
inline constexpr const char* payee_name = "CPR Payee Name";
inline constexpr const char* payee_address = "CPR Payee Address";
inline constexpr const char* payee_city = "CPR Payee City/St/Zip";
inline constexpr const char* recipient_name = "CPR Recipient Name";
inline constexpr const char* recipient_address = "CPR Recipient Address";
inline constexpr const char* recipient_city = "CPR Recipient C/S/Z";
inline constexpr const char* payee_ssn = "CPR Payee SSN";
inline constexpr const char* recipient_ssn = "CPR Recipient SSN";
inline constexpr const char* payment_amount = "CPR Payment Amount";
inline constexpr const char* case_number = "CPR Case Number";
inline constexpr const char* file_number = "CPR File Number";
inline constexpr const char* civil_number = "CPR Civil Number";
inline constexpr const char* order_date = "CPR Order Date";
inline constexpr const char* health_insurance = "CPR Health Insurance";
inline constexpr const char* notes = "CPR Notes";
inline constexpr const char* payment_frequency = "CPR Pmt Freq";
inline constexpr const char* child_status = "CPR Child Status";
inline constexpr const char* paid_to = "CPR Pmt Pd To";
}  // namespace field

// The blank forms of the masked fields: what an untouched field holds.
inline constexpr const char* blank_ssn = "   -  -    ";
inline constexpr const char* blank_order_date = "  -  -    ";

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
