#pragma once

#include <shell/program.h>

namespace varnel::shell {

// The print button of a record card: Print-Recs-Card until Exit, printing the current
// card or every record of file, cards_per_page to a page, with the progress card.
void print_records(Program& program, Card& card, Cardfile& file, int cards_per_page);

}  // namespace varnel::shell
