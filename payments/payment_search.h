#pragma once

#include <shell/program.h>

namespace varnel::payments {

// The payment card's search button: PMT-Srch-Main, then the input card of the picked
// option, then a scan of the payment file from its first record for the first match,
// which is left current and shown on PMT-Card.
void search_payments(shell::Program& program);

}  // namespace varnel::payments
