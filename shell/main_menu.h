#pragma once

#include <string>
#include <vector>

// The main window's menu bar: three menus, items counted from 1 with separators counted.
namespace varnel::shell {

inline constexpr const char* main_window_title = "Varnel for Windows";

struct MenuItem {
    std::string text;  // "" for a separator
    int id = 0;        // 24576 + 32 * (m - 1) + (i - 1); 0 for a separator
    bool separator() const { return text.empty(); }
};

struct Menu {
    std::string text;
    std::vector<MenuItem> items;
};

constexpr int menu_command_id(int menu, int item) {
    return 24576 + 32 * (menu - 1) + (item - 1);
}

// The menus of the main window, in order.
const std::vector<Menu>& main_menu();

// Menu and item numbers of the commands.
namespace command {
struct Position {
    int menu;
    int item;
};
inline constexpr Position new_case_file{1, 1};
inline constexpr Position new_payment_file{1, 2};
inline constexpr Position open_case_file{1, 4};
inline constexpr Position open_payment_file{1, 5};
inline constexpr Position exit{1, 7};
inline constexpr Position payment_reports{2, 1};
inline constexpr Position arrears_reports{2, 2};
inline constexpr Position child_info_report{2, 4};
inline constexpr Position payee_info_report{2, 5};
inline constexpr Position payee_insurance_status{2, 6};
inline constexpr Position recipient_info_report{2, 7};
inline constexpr Position payee_mailing_labels{2, 9};
inline constexpr Position recipient_mailing_labels{2, 10};
inline constexpr Position statement_of_account{2, 12};
inline constexpr Position help_topics{3, 1};
inline constexpr Position about{3, 3};
}  // namespace command

}  // namespace varnel::shell
