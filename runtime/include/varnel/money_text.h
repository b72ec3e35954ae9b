#pragma once

#include <cstdint>
#include <string>

namespace varnel {

// The signs amounts are shown with on screen and on paper: the system's thousands
// separator and decimal sign, which the host sets when it starts ("," and "." until then),
// so that an amount written into a text by a flow (a note, a line of a report) reads as
// the amounts of the fields beside it.
struct MoneySigns {
    std::string thousands = ",";
    std::string decimal = ".";
};
void set_money_signs(const MoneySigns& signs);
const MoneySigns& money_signs();

// Whole cents in the money format: "1,234,567.89", "-0.75" (with the signs set).
std::string money_text(std::int64_t cents);
// The same with the signs given, for a view or a page shown with signs of its own.
std::string money_text(std::int64_t cents, const MoneySigns& signs);

}  // namespace varnel
