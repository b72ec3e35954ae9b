#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dates.h"

// The lines of a CSV file of payments, each checked as the payment card checks what is
// typed into it: a date of the calendar (MM-DD-YYYY or YYYY-MM-DD), an amount of at most
// 13 digits before the dot and 2 after it, not negative where the card's amount cannot be,
// the kind Payment or Arrears, the names and the note no longer than the card holds, UTF-8
// text.
namespace varnel::cli {

struct PaymentLine {
    long line = 0;  // where the row starts in the CSV file, from 1
    CalendarDate date;
    std::string payee;
    std::string child;
    int kind = 0;  // 1 Payment, 2 Arrears (PMT-PmtArrChkBox)
    std::int64_t cents = 0;
    std::string note;
    std::string problem;  // why the line cannot be imported ("; " between reasons), or ""

    // Its fields as one text: what its fingerprint is made from.
    std::string canonical() const;
};

// The header row: which column holds which field. The columns date, payee, child, kind
// and amount are needed, note may be left out, in any order; names are trimmed and A-Z
// case-blind. Throws Failure (65) naming the source for a header that cannot be used.
class PaymentColumns {
  public:
    // negative: whether the card's amount takes a minus sign.
    PaymentColumns(const std::vector<std::string>& header, const std::string& source,
                   bool negative = false);

    // A row of the file, checked; fields with surrounding spaces trimmed (not the note).
    PaymentLine read(const std::vector<std::string>& fields, long line) const;

  private:
    std::size_t count_ = 0;
    bool negative_ = false;
    int date_ = -1, payee_ = -1, child_ = -1, kind_ = -1, amount_ = -1, note_ = -1;
};

// The card's capacities for the imported texts.
inline constexpr std::size_t name_characters = 30;
inline constexpr std::size_t note_characters = 225;

// Whole cents from an amount as a CSV holds it ("1234.50", "12", "0.5"), or the reason it
// is no amount of the payment card.
struct AmountText {
    std::int64_t cents = 0;
    std::string problem;
};
AmountText read_amount(const std::string& text, bool negative = false);

}  // namespace varnel::cli
