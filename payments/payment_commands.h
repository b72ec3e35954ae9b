#pragma once

#include <string>

#include <shell/program.h>

namespace varnel::payments {

// File menu: "New &Payment/Arrears File" and "Open P&ayment/Arrears File".
void new_payment_file(shell::Program& program);
void open_payment_file(shell::Program& program);
// Open without the dialog, for the file the program is started with (vrn21 FILE).
void open_payment_file_named(shell::Program& program, const std::string& name);

// The payment card loop over program.payment_file; closes the file when the card is left.
void payment_card_loop(shell::Program& program);

}  // namespace varnel::payments
