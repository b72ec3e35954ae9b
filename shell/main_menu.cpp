#include <shell/main_menu.h>

namespace varnel::shell {
namespace {

Menu make_menu(int m, std::string text, const std::vector<std::string>& items) {
    Menu menu{std::move(text), {}};
    for (std::size_t i = 0; i < items.size(); ++i) {
        const bool separator = items[i].empty();
        menu.items.push_back(
            {items[i], separator ? 0 : menu_command_id(m, static_cast<int>(i) + 1)});
    }
    return menu;
}

}  // namespace

const std::vector<Menu>& main_menu() {
    static const std::vector<Menu> menus = {
        make_menu(1, "&File",
                  {"New &CPR File", "New &Payment/Arrears File", "", "Open CP&R File",
                   "Open P&ayment/Arrears File", "", "E&xit"}),
        make_menu(2, "&Reports",
                  {"&Payment Reports", "&Arrears Reports", "", "&Child Information Report",
                   "Payee &Information Report", "Payee I&nsurance Status",
                   "&Recipient Information Report", "", "Payee &Mailing Labels",
                   "Recipient Mailing &Labels", "", "Statement of &Account"}),
        make_menu(3, "&Help", {"&Help Topics", "", "&About Varnel"}),
    };
    return menus;
}

}  // namespace varnel::shell
