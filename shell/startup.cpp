#include <shell/startup.h>

#include <cstdlib>
#include <filesystem>
#include <string_view>

#include <varnel/cardfile.h>
#include <varnel/windows.h>

#include <shell/binding/binding.h>
#include <shell/start_file.h>

namespace varnel::shell {

ShowCommand show_command_from(const char* value) {
    const std::string_view v = value ? value : "";
    if (v == "hidden" || v == "0") return ShowCommand::hidden;
    if (v == "minimized" || v == "2") return ShowCommand::minimized;
    return ShowCommand::maximized;
}

const char* show_command_name(ShowCommand show) {
    switch (show) {
        case ShowCommand::hidden:
            return "hidden";
        case ShowCommand::minimized:
            return "minimized";
        case ShowCommand::maximized:
            return "maximized";
    }
    return "maximized";
}

std::string data_folder() {
    if (const char* dir = std::getenv("VARNEL_DATA_DIR"); dir && *dir) return dir;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return VARNEL_DATA_SUBDIR;
    return (exe.parent_path() / ".." / VARNEL_DATA_SUBDIR).lexically_normal().string();
}

int run_program(MainWindowPort& port, const ProgramParts& parts) {
    // The table is compiled in; one that cannot be read ends the program silently.
    const std::optional<BindingTable> table = flow::parse_binding_table(parts.binding_table);
    if (!table) return exit_code::no_binding_table;

    Binding binding;
    if (!binding.bind(*table, parts.module_folder)) return exit_code::binding_failed;

    Program program;
    ModuleEntries modules;
    if (!flow::take_services(binding, *table, program.bbx) ||
        !fill_module_entries(binding, modules))
        return exit_code::no_binding_table;  // the table lacks a procedure the program calls

    port.read_international_settings();

    if (parts.load_cards) program.cards = parts.load_cards();
    if (parts.cards_loaded) parts.cards_loaded(program);
    // The sort card starts from the values it was designed with.
    if (program.cards.has("CPR-Sort-Card")) clear_card(program.cards.card("CPR-Sort-Card"));

    program.main_window = port.open_main_window(main_window_title, main_menu(), parts.show,
                                                [&program] { help_request(program); });
    set_main_window(program.main_window);

    port.draw_title_picture(program.main_window, title_picture_rect);
    set_initial_settings(program);

    if (!parts.start_file.empty()) open_start_file(program, parts.files, parts.start_file);
    run_command_loop(program, parts.files, modules, parts.module_scope);

    // Shutdown. The help viewer is told to close only when it was used.
    if (program.help_used) host().close_help(program.help_file);
    port.close_main_window(program.main_window);
    set_main_window(0);
    close_cardfile(program.case_file);
    close_cardfile(program.payment_file);
    program.cards = CardSet{};
    binding.unload();
    return exit_code::ok;
}

}  // namespace varnel::shell
