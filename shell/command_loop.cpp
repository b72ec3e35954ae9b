#include <shell/command_loop.h>

#include <varnel/windows.h>

#include <shell/main_menu.h>

namespace varnel::shell {
namespace {

// A report module is entered with the main window as its caller; it opens its own windows
// above it and returns when the person leaves it.
void enter_module(Program& program, const ModuleScope& scope, const char* module,
                  ModuleEntry entry) {
    const auto enter = [&] {
        if (entry) entry(program.main_window);
    };
    if (scope)
        scope(module, enter);
    else
        enter();
    set_current_window(program.main_window);
}

void run_file_command(Program& program, const std::function<void(Program&)>& command) {
    if (command) command(program);
}

}  // namespace

void help_topics(Program& program) {
    program.help_context = help_context_main;
    call_help(program);
}

void help_request(Program& program) {
    if (!program.help_enabled) return;
    // F1 opens the topic of the card in front: the case card's or the payment card's, also
    // from a card either opened above it (its search, its print options); in front of
    // anything else (the main window, a report) the topic set last. F1 sets no topic.
    int context = program.help_context;
    for (const std::string& card : cards_in_front()) {
        if (card != "CPR-Card" && card != "PMT-Card") continue;
        context = card == "CPR-Card" ? help_context_case_card : help_context_payment_card;
        break;
    }
    host().open_help(program.help_file, context, program.main_window);
    program.help_used = true;
}

void run_command_loop(Program& program, const FileCommands& files, const ModuleEntries& modules,
                      const ModuleScope& scope) {
    namespace c = command;
    auto is = [](const Event& e, c::Position p) { return e.is_menu(p.menu, p.item); };

    // Tested in this order; exactly one command matches an event.
    const std::vector<std::pair<c::Position, std::function<void()>>> commands = {
        {c::new_case_file, [&] { run_file_command(program, files.new_case_file); }},
        {c::new_payment_file, [&] { run_file_command(program, files.new_payment_file); }},
        {c::open_case_file, [&] { run_file_command(program, files.open_case_file); }},
        {c::open_payment_file, [&] { run_file_command(program, files.open_payment_file); }},
        {c::payment_reports,
         [&] { enter_module(program, scope, "VRN21-06", modules.payment_reports); }},
        {c::arrears_reports,
         [&] { enter_module(program, scope, "VRN21-07", modules.arrears_reports); }},
        {c::child_info_report,
         [&] { enter_module(program, scope, "VRN21-02", modules.child_info_report); }},
        {c::payee_info_report,
         [&] { enter_module(program, scope, "VRN21-03", modules.payee_info_report); }},
        {c::payee_insurance_status,
         [&] { enter_module(program, scope, "VRN21-04", modules.payee_insurance_status); }},
        {c::recipient_info_report,
         [&] { enter_module(program, scope, "VRN21-05", modules.recipient_info_report); }},
        {c::payee_mailing_labels,
         [&] { enter_module(program, scope, "VRN21-08", modules.payee_mailing_labels); }},
        {c::recipient_mailing_labels,
         [&] { enter_module(program, scope, "VRN21-09", modules.recipient_mailing_labels); }},
        {c::statement_of_account,
         [&] { enter_module(program, scope, "VRN21-10", modules.statement_of_account); }},
        {c::help_topics, [&] { shell::help_topics(program); }},
        {c::about, [&] { enter_module(program, scope, "VRN21-01", modules.about); }},
    };

    Event event;
    for (;;) {
        wait_event(program.main_window, event);
        for (const auto& [position, run] : commands) {
            if (is(event, position)) {
                run();
                break;
            }
        }
        if (is(event, c::exit) || event.is_close()) break;
    }
}

}  // namespace varnel::shell
