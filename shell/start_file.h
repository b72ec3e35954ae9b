#pragma once

#include <string>
#include <vector>

#include <shell/command_loop.h>
#include <shell/program.h>

// The file the program is started with (vrn21 FILE, as the desktop starts it for a file
// opened there): opened on its card as the File menu's Open opens it, before the main
// window's command loop.
namespace varnel::shell {

enum class StartCard { case_card, payment_card };

// The card a started file opens on: the one it was made with when that is the case or
// the payment card (whatever the file is called), else the one its name says (*.PMT the
// payment card, any other name the case card), whose Open then tells why it cannot open.
// card_in_file is card_of_cardfile(path).
StartCard start_card_for(const std::string& path, const std::string& card_in_file);

// Opens the file on its card and runs the card until the person leaves it; a file that
// cannot be opened is told in one line. Either way the main window goes on as usual.
void open_start_file(Program& program, const FileCommands& files, const std::string& path);

// The file named on a command line (its first word that is neither an option nor the
// value of --script or --transcript), "" when none is.
std::string start_file_argument(const std::vector<std::string>& arguments);

}  // namespace varnel::shell
