#pragma once

#include <string>

#include <varnel/card.h>
#include <varnel/cardfile.h>

// Opening the case and payment files a command works on, and telling in the program's own
// words (with the exit code that goes with it) why one cannot be used.
namespace varnel::cli {

inline constexpr const char* case_card = "CPR-Card";
inline constexpr const char* payment_card = "PMT-Card";

// Opens path as a file of card; throws Failure when it cannot be used: 66 when it does not
// exist, 65 when it is no file of that card (or none at all, damaged, newer), 75 while
// another program holds it busy, 73 when it would have to be written and cannot be.
void open_file_of(Cardfile& file, const std::string& path, Card& card);

// Opens path as a case file or a payment file, whichever it is; the card it was opened
// with is file.card().
void open_case_or_payment_file(Cardfile& file, const std::string& path, CardSet& cards);

// The exit code for a file that was refused for this reason.
int exit_code_for(FileProblem problem);

// "NAME: the line the windows show" (their leading spaces trimmed), or the store's own
// sentence when the windows have no line for it.
std::string refusal_line(const Cardfile& file, const std::string& path);

// A text with its leading spaces trimmed: the windows centre their lines with them.
std::string trimmed(std::string_view line);

}  // namespace varnel::cli
