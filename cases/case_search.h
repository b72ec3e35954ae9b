#pragma once

#include <varnel/card.h>

#include <shell/program.h>

namespace varnel::cases {

// The case card's search button: the person picks one of eleven fields on CPR-Srch-Main,
// enters a value on that field's own card, and the case file is scanned from its first
// record until a record matches. The match (or, when none matches, the last record read)
// is left on the case card.
void search_case_file(shell::Program& program, Card& case_card);

}  // namespace varnel::cases
