// The payment file commands and the payment card loop: PMT-Card in its own window,
// reacting to its buttons until the person leaves it, which closes the payment file.
#include <payments/payment_commands.h>

#include <cstdint>
#include <string>
#include <string_view>

#include <varnel/flow/date_key.h>
#include <varnel/flow/record_card.h>
#include <varnel/flow/today.h>
#include <varnel/record_names.h>
#include <varnel/status.h>
#include <varnel/text_rules.h>
#include <varnel/windows.h>

#include <cases/case_commands.h>
#include <payments/failure_messages.h>
#include <payments/payment_card.h>
#include <payments/payment_search.h>
#include <shell/messages.h>
#include <shell/printing/record_printing.h>

namespace varnel::payments {
namespace {

using shell::Program;

constexpr int cards_per_printed_page = 3;

constexpr const char* added_message = "             Record added to file.";
constexpr const char* changed_message = "                Record changed.";
constexpr const char* deleted_message = "                 Record deleted.";
constexpr const char* valid_date_message = "         Please enter a valid date.";

constexpr flow::NavigationButtons navigation_buttons{button::first, button::previous,
                                                     button::search, button::next, button::last};

Card& payment_card(Program& program) {
    return program.cards.card(payment_card_name);
}

void tell(Program& program, std::string_view text, std::string_view sound) {
    shell::show_message(program, text, sound, shell::message_window::payment_card);
}

void tell_failure(Program& program, std::string_view text) {
    tell(program, text, shell::attention_sound);
}

// Opens (mode 2) or creates (mode 3) the payment file under its chosen name and runs
// the card; a file that cannot be opened is named to the person and no card runs.
void open_and_run(Program& program, int mode, std::string_view failure) {
    if (open_cardfile(mode, program.payment_file, program.payment_file_name,
                      payment_card(program)) != status::done) {
        tell_failure(program, flow::file_message::refused_file(program.payment_file, failure));
        return;
    }
    payment_card_loop(program);
}

void put_todays_date(Program& program, Card& card) {
    card.set_text(field::date, flow::todays_date(program, flow::DateForm::entry));
}

// --- add and change ---------------------------------------------------------------

bool date_is_blank(const Card& card) {
    return text::equal(card.text(field::date), blank_date);
}

void refuse_blank_date(Program& program, Card& card, Event& event) {
    tell_failure(program, valid_date_message);
    flow::focus_on(program, card, field::date, event);
}

// Copies count characters of the date from start into an emptied work text and reads
// them as a short integer into the field.
void read_date_part(Program& program, Card& card, int start, int count, const char* part) {
    const WindowId w = current_window();
    std::string work;
    program.bbx.copy_text_from_text(card.text(field::date), start, work_text_capacity, work, 1,
                                    count, w);
    std::int16_t number = 0;
    program.bbx.Text_to____32767(work, 1, number, w);
    card.set_number(part, number);
}

// PMT-SortDate, PMT-MM, PMT-DD and PMT-YYYY from the date (month at 1-2, day at 4-5,
// year at 7-10), as the text services read the characters in those positions.
void derive_date_fields(Program& program, Card& card) {
    card.set_number(field::sort_date, 0);
    card.set_number(field::sort_date, flow::date_key(program.bbx, card.text(field::date)));

    card.set_number(field::month, 0);
    card.set_number(field::day, 0);
    card.set_number(field::year, 0);
    read_date_part(program, card, 1, 2, field::month);
    read_date_part(program, card, 4, 2, field::day);
    read_date_part(program, card, 7, 4, field::year);
}

void sort_payment_file(Program& program) {
    program.bbx.Sort_a_Cardfile(program.payment_file, program.default_payment_sort,
                                flow::sort_option::main_program, current_window());
}

// Add and change differ only in the record operation, the failure line and what follows
// a success: the blank date refused, the derived fields set, the record written, the file
// sorted back into date order whatever the write reported.
bool store_payment(Program& program, Card& card, Event& event, int (*write)(Cardfile&),
                   std::string_view failure) {
    if (date_is_blank(card)) {
        refuse_blank_date(program, card, event);
        return false;
    }
    derive_date_fields(program, card);
    const int written = write(program.payment_file);
    const std::string_view refusal =
        flow::file_message::refused_write(program.payment_file, written, failure);
    sort_payment_file(program);
    if (written != status::done) {
        tell_failure(program, refusal);
        // Another user's change is shown: the record as it now is, or the one in its place.
        if (flow::file_message::changed_by_another(written)) read_record(program.payment_file);
        return false;
    }
    return true;
}

void add_command(Program& program, Card& card, Event& event) {
    if (!event.clicked(button::add)) return;
    if (!store_payment(program, card, event, &add_record, failure_message::record_not_added))
        return;
    tell(program, added_message, shell::success_sound);
    clear_card(card);
    flow::focus_on(program, card, field::date, event);
}

void change_command(Program& program, Card& card, Event& event) {
    if (!event.clicked(button::change)) return;
    if (!store_payment(program, card, event, &change_record, failure_message::record_not_changed))
        return;
    tell(program, changed_message, shell::success_sound);
}

// --- delete -----------------------------------------------------------------------

void delete_command(Program& program, const Event& event) {
    if (!event.clicked(button::remove)) return;
    if (!shell::confirm_deletion(program, shell::message_window::payment_card)) return;
    const int deleted = delete_record(program.payment_file);
    if (deleted != status::done) {
        tell_failure(program, flow::file_message::refused_write(
                                  deleted, failure_message::record_not_deleted));
        if (flow::file_message::changed_by_another(deleted)) read_record(program.payment_file);
        return;
    }
    program.bbx.Compact_a_Cardfile(program.payment_file, program.payment_file_name,
                                   current_window());
    tell(program, deleted_message, shell::attention_sound);
    read_record(program.payment_file);
}

// --- save copy, print, help -------------------------------------------------------

// The person goes on in the file that was open before; when it cannot be opened again
// the card goes on and every write on it is refused with its own line.
void save_copy_command(Program& program, Card& card, const Event& event) {
    if (!event.clicked(button::save_copy)) return;
    flow::save_copy(program, program.payment_file, program.payment_file_name, card, "*.PMT",
                    {failure_message::copy_not_made, failure_message::payment_file_not_opened,
                     [&](std::string_view text) { tell_failure(program, text); }});
}

void print_command(Program& program, Card& card, const Event& event) {
    if (event.clicked(button::print))
        shell::print_records(program, card, program.payment_file, cards_per_printed_page);
}

void help_command(Program& program, const Event& event) {
    if (!event.clicked(button::help)) return;
    program.help_context = shell::help_context_payment_card;
    shell::call_help(program);
}

// --- get payment information ------------------------------------------------------

// Runs the case card over a case file the person picks, then takes the payee, the child
// and the amount the case card showed when it was left, saved or not.
void get_payment_information_command(Program& program, Card& card, Event& event) {
    if (!event.clicked(button::get_payment_information)) return;
    if (program.bbx.Filebox(filebox_kind::open, "Open CPR Database", "*.CPR", path_capacity,
                            program.case_file_name, current_window()) == status::cancelled)
        return;
    if (open_cardfile(open_mode::existing, program.case_file, program.case_file_name,
                      program.cards.card("CPR-Card")) != status::done) {
        tell_failure(program, flow::file_message::refused_file(
                                  program.case_file, failure_message::case_file_not_opened));
        return;
    }
    cases::case_card_loop(program);

    const Program::RememberedCase& remembered = program.remembered;
    card.set_text(field::payee_name, "");
    card.set_text(field::payee_name, remembered.payee_name);
    card.set_text(field::support_for, "");
    card.set_text(field::support_for, remembered.child_name);
    card.set_number(field::amount_to_pay, 0);
    card.set_number(field::amount_to_pay, remembered.amount);
    card.set_number(field::transaction_amount, 0);
    card.set_number(field::transaction_amount, remembered.amount);
    flow::focus_on(program, card, field::kind, event);
}

void clear_command(Program& program, Card& card, Event& event) {
    if (!event.clicked(button::clear)) return;
    clear_card(card);
    flow::focus_on(program, card, field::date, event);
}

bool leaves_card(const Event& event) {
    return event.clicked(button::exit) || event.is_close();
}

}  // namespace

void new_payment_file(Program& program) {
    if (program.bbx.Filebox(filebox_kind::create, "New Payment Database", "*.PMT", path_capacity,
                            program.payment_file_name, current_window()) == status::cancelled)
        return;
    open_and_run(program, open_mode::create, failure_message::payment_file_not_created);
}

void open_payment_file(Program& program) {
    if (program.bbx.Filebox(filebox_kind::open, "Open Payment Database", "*.PMT", path_capacity,
                            program.payment_file_name, current_window()) == status::cancelled)
        return;
    open_and_run(program, open_mode::existing, failure_message::payment_file_not_opened);
}

void open_payment_file_named(Program& program, const std::string& name) {
    program.payment_file_name = name;
    open_and_run(program, open_mode::existing, failure_message::payment_file_not_opened);
}

void payment_card_loop(Program& program) {
    Card& card = payment_card(program);
    Cardfile& file = program.payment_file;
    put_todays_date(program, card);

    const WindowId window = open_card_window({program.payment_file_name,
                                              window_style::caption | window_style::close_box,
                                              {126, 113, 675, 437},
                                              {0, 0}});
    if (window == 0) {
        close_cardfile(file);
        return;
    }

    Event event;
    do {
        run_card(card, event);
        flow::navigation_group(file, navigation_buttons, event, [&] { search_payments(program); });
        add_command(program, card, event);
        change_command(program, card, event);
        delete_command(program, event);
        save_copy_command(program, card, event);
        print_command(program, card, event);
        help_command(program, event);
        get_payment_information_command(program, card, event);
        clear_command(program, card, event);
    } while (!leaves_card(event));

    close_cardfile(file);
    close_card_window(window);
}

}  // namespace varnel::payments
