#include <shell/program.h>

#include <varnel/record_names.h>
#include <varnel/windows.h>

namespace varnel::shell {

void set_initial_settings(Program& program) {
    program.help_file = "vrn21-h.hlp";
    program.help_context = help_context_main;
    program.help_enabled = true;

    create_text_list(program.default_case_sort, 1);
    set_list_item(program.default_case_sort, 1, varnel::case_field::child_name);
    create_text_list(program.default_payment_sort, 2);
    set_list_item(program.default_payment_sort, 1, varnel::payment_field::sort_date);
    set_list_item(program.default_payment_sort, 2, varnel::payment_field::payee_name);
}

void call_help(Program& program) {
    host().open_help(program.help_file, program.help_context, program.main_window);
    program.help_used = true;
}

}  // namespace varnel::shell
