#pragma once

#include <functional>
#include <string>
#include <vector>

#include <varnel/card.h>
#include <varnel/geometry.h>
#include <varnel/host.h>

#include <shell/command_loop.h>
#include <shell/main_menu.h>

// Start-up, the run and shutdown of the main program, apart from the platform: what
// needs the windowing system beyond the host (the main window itself, the locale) is
// asked of a MainWindowPort, which the program implements on its Qt host.
namespace varnel::shell {

enum class ShowCommand { hidden, minimized, maximized };

// How the main window is first shown, from the show command the program was started
// with (VARNEL_SHOW): "hidden"/0 and "minimized"/2 stand; everything else, no value
// included, becomes maximized.
ShowCommand show_command_from(const char* value);
const char* show_command_name(ShowCommand show);  // "hidden", "minimized", "maximized"

// Where the title picture is drawn in the main window's client area: 481 by 150.
inline constexpr Rect title_picture_rect{167, 199, 648, 349};

class MainWindowPort {
  public:
    virtual ~MainWindowPort() = default;
    // The thousands separator and decimal sign from the system's settings.
    virtual void read_international_settings() = 0;
    // Opens the main window with its menus, shown as asked; help_request is called for
    // every F1, wherever the person presses it.
    virtual WindowId open_main_window(const std::string& title, const std::vector<Menu>& menus,
                                      ShowCommand show, std::function<void()> help_request) = 0;
    virtual void draw_title_picture(WindowId main_window, Rect rect) = 0;
    virtual void close_main_window(WindowId main_window) = 0;
};

// What the program brings to its run.
struct ProgramParts {
    std::string binding_table;            // the table's text (program_binding_table())
    std::string module_folder;            // module_folder()
    std::function<CardSet()> load_cards;  // the program's own cards
    FileCommands files;
    ShowCommand show = ShowCommand::maximized;
    // Told of the program's state once its cards are loaded (the automation driver reads
    // the cards through it).
    std::function<void(Program&)> cards_loaded;
    ModuleScope module_scope;  // around every entry into a module
    // A file to open on its card before the command loop (vrn21 FILE), "" for none.
    std::string start_file;
};

// Where help, sounds and pictures are: VARNEL_DATA_DIR when set, else
// <program dir>/../share/varnel.
std::string data_folder();

// Exit codes of the program. 3 and 4 are the automation driver's: a script action that
// cannot be carried out, and a script that ends while the program waits.
namespace exit_code {
inline constexpr int ok = 0;
inline constexpr int no_binding_table = 1;  // the compiled-in table cannot be read or used
inline constexpr int binding_failed = 2;    // "Can't Load Module" or "Can't Find" was shown
inline constexpr int script_unusable = 5;   // --script names a script that cannot be read
}  // namespace exit_code

// Binds, opens the main window, runs the command loop until the person exits and shuts
// down. A binding failure has shown its message box when this returns; nothing else
// ends the program early.
int run_program(MainWindowPort& port, const ProgramParts& parts);

}  // namespace varnel::shell
