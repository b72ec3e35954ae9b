#pragma once

#include <string>

#include <shell/program.h>

namespace varnel::cases {

// File menu: "New &CPR File" and "Open CP&R File". A cancelled dialog does nothing.
void new_case_file(shell::Program& program);
void open_case_file(shell::Program& program);
// Open without the dialog, for the file the program is started with (vrn21 FILE).
void open_case_file_named(shell::Program& program, const std::string& name);

// The case card loop over program.case_file, already opened (or created) under
// program.case_file_name; closes the file when the card is left. Also entered from the
// payment card's Get Payment Information.
void case_card_loop(shell::Program& program);

}  // namespace varnel::cases
