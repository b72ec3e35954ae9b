#include <cases/case_commands.h>

#include <string>

#include <varnel/cardfile.h>
#include <varnel/event.h>
#include <varnel/host.h>
#include <varnel/status.h>
#include <varnel/windows.h>

#include <varnel/flow/record_card.h>
#include <varnel/record_names.h>

#include <cases/case_card.h>
#include <cases/case_card_commands.h>
#include <cases/case_messages.h>
#include <cases/case_sort.h>
#include <shell/messages.h>
#include <shell/printing/record_printing.h>

namespace varnel::cases {
namespace {

constexpr int cards_per_printed_page = 2;

Card& case_card(shell::Program& program) {
    return program.cards.card(case_card_name);
}

// File failures are shown in the information window over whatever window is current:
// the case card window when it is open, the main (or payment card) window before that.
void tell_failure(shell::Program& program, std::string_view text) {
    shell::show_message(program, text, shell::attention_sound, shell::message_window::case_card);
}

// The file dialog, then the case file opened (or created) under the chosen name, then the
// card loop. A cancelled dialog does nothing; a file that cannot be opened as a case file
// is told in one line and the card is not shown.
void open_and_run(shell::Program& program, const std::string& name, int mode,
                  std::string_view failure) {
    program.case_file_name = name;
    if (open_cardfile(mode, program.case_file, program.case_file_name, case_card(program)) !=
        status::done) {
        tell_failure(program, flow::file_message::refused_file(program.case_file, failure));
        return;
    }
    case_card_loop(program);
}

void choose_and_open(shell::Program& program, int dialog_kind, const char* title, int mode,
                     std::string_view failure) {
    std::string name;
    if (program.bbx.Filebox(dialog_kind, title, "*.CPR", path_capacity, name, current_window()) ==
        status::cancelled)
        return;
    open_and_run(program, name, mode, failure);
}

void remember_case_values(shell::Program& program, const Card& card) {
    shell::Program::RememberedCase& r = program.remembered;
    r.child_name.clear();
    r.payee_name.clear();
    r.amount = 0;
    r.child_name = card.text(field::child_name);
    r.payee_name = card.text(field::payee_name);
    r.amount = card.number(field::payment_amount);
}

void sort_command(shell::Program& program, const Event& event) {
    if (event.clicked(button::sort)) choose_sort_order(program);
}

// A copy of the case file under another name; the person goes on in the same file. When
// the file does not open again the loop ends after the message (it runs only on an open
// file).
void save_as_command(shell::Program& program, Card& card, const Event& event) {
    if (!event.clicked(button::save_as)) return;
    flow::save_copy(program, program.case_file, program.case_file_name, card, "*.CPR",
                    {message::copy_not_made, message::file_not_reopened,
                     [&](std::string_view text) { tell_failure(program, text); }});
}

void print_command(shell::Program& program, Card& card, const Event& event) {
    if (event.clicked(button::print))
        shell::print_records(program, card, program.case_file, cards_per_printed_page);
}

bool leaves_card(const Event& event) {
    return event.clicked(button::exit) || event.is_close();
}

}  // namespace

void new_case_file(shell::Program& program) {
    choose_and_open(program, filebox_kind::create, "New CPR Database", open_mode::create,
                    message::file_not_created);
}

void open_case_file(shell::Program& program) {
    choose_and_open(program, filebox_kind::open, "Open CPR Database", open_mode::existing,
                    message::file_not_opened);
}

void open_case_file_named(shell::Program& program, const std::string& name) {
    open_and_run(program, name, open_mode::existing, message::file_not_opened);
}

void case_card_loop(shell::Program& program) {
    // The card never runs on no file: the payment card's Get Payment Information comes
    // here with a file that may not have opened.
    if (!program.case_file.is_open()) {
        tell_failure(program, message::file_not_opened);
        return;
    }
    Card& card = case_card(program);
    const WindowId window = open_card_window({program.case_file_name,
                                              window_style::caption | window_style::close_box,
                                              {109, 55, 716, 467},
                                              {0, 0}});
    if (window != 0) {
        Event event;
        do {
            run_card(card, event);
            navigation_group(program, card, event);
            remember_case_values(program, card);
            add_command(program, card, event);
            change_command(program, card, event);
            delete_command(program, event);
            sort_command(program, event);
            save_as_command(program, card, event);
            print_command(program, card, event);
            help_command(program, event);
            clear_command(program, card, event);
        } while (!leaves_card(event) && program.case_file.is_open());
    }
    close_cardfile(program.case_file);
    if (window != 0) close_card_window(window);
}

}  // namespace varnel::cases
