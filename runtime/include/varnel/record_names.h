#pragma once

// The case and payment records as the program names them: the fields of the case card
// (CPR-Card) and of the payment card (PMT-Card), the values of their choices, the blank
// forms of their masked fields, and the size of the work texts the flows copy into. Named
// once here for the program, the modules, the data generator, the fuzzers and the tests.
namespace varnel {

namespace case_field {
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
}  // namespace case_field

namespace payment_field {
inline constexpr const char* date = "PMT-Date";
inline constexpr const char* amount_to_pay = "PMT-PmtAmt";
inline constexpr const char* transaction_amount = "PMT-TransAmt";
inline constexpr const char* notes = "PMT-Doc";
inline constexpr const char* kind = "PMT-PmtArrChkBox";  // payment_kind, 0 neither
inline constexpr const char* payee_name = "PMT-PayeeName";
inline constexpr const char* support_for = "PMT-SupportFor";
inline constexpr const char* sort_date = "PMT-SortDate";
inline constexpr const char* month = "PMT-MM";
inline constexpr const char* day = "PMT-DD";
inline constexpr const char* year = "PMT-YYYY";
}  // namespace payment_field

// The choices of the records, as the cards number them (0: none chosen).
namespace frequency_choice {
inline constexpr int monthly = 1;
inline constexpr int weekly = 2;
inline constexpr int other = 3;
}  // namespace frequency_choice
namespace insurance_choice {
inline constexpr int provided = 1;
inline constexpr int not_provided = 2;
}  // namespace insurance_choice
namespace payment_kind {
inline constexpr int payment = 1;
inline constexpr int arrears = 2;
}  // namespace payment_kind

// What a masked field holds with no digit typed: the mask itself.
namespace blank {
inline constexpr const char* date = "  -  -    ";  // CPR Order Date, PMT-Date
inline constexpr const char* ssn = "   -  -    ";  // the three SSN fields
}  // namespace blank

// The characters of a work text of the flows and of a path the file box takes.
inline constexpr int work_text_capacity = 80;
inline constexpr int path_capacity = 80;

}  // namespace varnel
