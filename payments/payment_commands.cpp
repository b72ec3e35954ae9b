// The payment file commands and the payment card loop: PMT-Card in its own window,
// reacting to its buttons until the person leaves it, which closes the payment file.
#include <payments/payment_commands.h>

#include <cstdint>
#include <string>
#include <string_view>

#include <varnel/status.h>
#include <varnel/text_rules.h>
#include <varnel/windows.h>

#include <cases/case_commands.h>
#include <payments/failure_messages.h>
#include <payments/payment_search.h>
#include <shell/messages.h>
#include <shell/printing/record_printing.h>

namespace varnel::payments {
namespace {

using shell::Program;

constexpr const char* blank_date = "  -  -    ";
constexpr int name_capacity = 80;
constexpr int work_text_capacity = 80;
constexpr int main_program_sort = 2;
constexpr int cards_per_printed_page = 3;

constexpr const char* added_message = "             Record added to file.";
constexpr const char* changed_message = "                Record changed.";
constexpr const char* deleted_message = "                 Record deleted.";
constexpr const char* valid_date_message = "         Please enter a valid date.";

Card& payment_card(Program& program) {
    return program.cards.card("PMT-Card");
}

void tell(Program& program, std::string_view text, std::string_view sound) {
    shell::show_message(program, text, sound, shell::MessageVariant::payment_card);
}

void focus(Program& program, Card& card, const char* object, Event& event) {
    program.bbx.set_chosen_object(card, object, event, current_window());
}

// Opens (mode 2) or creates (mode 3) the payment file under its chosen name and runs
// the card; a file that cannot be opened is named to the person and no card runs.
void open_and_run(Program& program, int mode, std::string_view failure) {
    if (open_cardfile(mode, program.payment_file, program.payment_file_name,
                      payment_card(program)) != status::done) {
        tell(program, failure_message::open_failure(program.payment_file, failure),
             shell::attention_sound);
        return;
    }
    payment_card_loop(program);
}

void put_todays_date(Program& program, Card& card) {
    int month = 0, day = 0, year = 0, weekday = 0;
    program.bbx.get_the_date(month, day, year, weekday, current_window());
    std::string date;
    program.bbx.assemble_date(month, day, year, weekday, 1, 0, date, current_window());
    card.set_text("PMT-Date", date);
}

// --- navigation -------------------------------------------------------------------

void show_first_record(Cardfile& file) {
    move_record(move_mode::first, file);
    read_record(file);
}

void show_previous_record(Cardfile& file) {
    move_record(move_mode::previous, file);
    read_record(file);
}

void show_next_record(Cardfile& file) {
    move_record(move_mode::next, file);
    read_record(file);
}

void show_last_record(Cardfile& file) {
    move_record(move_mode::end, file);
    move_record(move_mode::previous, file);
    read_record(file);
}

// --- add and change ---------------------------------------------------------------

bool date_is_blank(const Card& card) {
    return text::equal(card.text("PMT-Date"), blank_date);
}

void refuse_blank_date(Program& program, Card& card, Event& event) {
    tell(program, valid_date_message, shell::attention_sound);
    focus(program, card, "PMT-Date", event);
}

// Copies count characters of the date from start into an emptied work text and reads
// them as a short integer into field.
void read_date_part(Program& program, Card& card, int start, int count, const char* field) {
    const WindowId w = current_window();
    std::string work;
    program.bbx.copy_text_from_text(card.text("PMT-Date"), start, work_text_capacity, work, 1,
                                    count, w);
    std::int16_t number = 0;
    program.bbx.Text_to____32767(work, 1, number, w);
    card.set_number(field, number);
}

// PMT-SortDate, PMT-MM, PMT-DD and PMT-YYYY from the date (month at 1-2, day at 4-5,
// year at 7-10), as the text services read the characters in those positions.
void derive_date_fields(Program& program, Card& card) {
    const WindowId w = current_window();
    const std::string date = card.text("PMT-Date");

    std::string work;
    card.set_number("PMT-SortDate", 0);
    program.bbx.copy_text_from_text(date, 7, work_text_capacity, work, 1, 4, w);
    program.bbx.copy_text_from_text(date, 1, work_text_capacity, work, 5, 2, w);
    program.bbx.copy_text_from_text(date, 4, work_text_capacity, work, 7, 2, w);
    std::int32_t sort_date = 0;
    program.bbx.Text_to____2_Billion(work, 1, sort_date, w);
    card.set_number("PMT-SortDate", sort_date);

    card.set_number("PMT-MM", 0);
    card.set_number("PMT-DD", 0);
    card.set_number("PMT-YYYY", 0);
    read_date_part(program, card, 1, 2, "PMT-MM");
    read_date_part(program, card, 4, 2, "PMT-DD");
    read_date_part(program, card, 7, 4, "PMT-YYYY");
}

void sort_payment_file(Program& program) {
    program.bbx.Sort_a_Cardfile(program.payment_file, program.default_payment_sort,
                                main_program_sort, current_window());
}

void add_payment(Program& program, Card& card, Event& event) {
    if (date_is_blank(card)) {
        refuse_blank_date(program, card, event);
        return;
    }
    derive_date_fields(program, card);
    const int added = add_record(program.payment_file);
    sort_payment_file(program);
    if (added != status::done) {
        tell(program, failure_message::record_not_added, shell::attention_sound);
        return;
    }
    tell(program, added_message, shell::success_sound);
    clear_card(card);
    focus(program, card, "PMT-Date", event);
}

void change_payment(Program& program, Card& card, Event& event) {
    if (date_is_blank(card)) {
        refuse_blank_date(program, card, event);
        return;
    }
    derive_date_fields(program, card);
    const int changed = change_record(program.payment_file);
    sort_payment_file(program);
    if (changed != status::done) {
        tell(program,
             changed == status::changed_elsewhere   ? failure_message::changed_elsewhere
             : changed == status::removed_elsewhere ? failure_message::removed_elsewhere
                                                    : failure_message::record_not_changed,
             shell::attention_sound);
        // Another user's change is shown: the record as it now is, or the one in its place.
        if (changed == status::changed_elsewhere || changed == status::removed_elsewhere)
            read_record(program.payment_file);
        return;
    }
    tell(program, changed_message, shell::success_sound);
}

// --- delete -----------------------------------------------------------------------

void delete_payment(Program& program) {
    if (!shell::confirm_deletion(program, shell::MessageVariant::payment_card)) return;
    const int deleted = delete_record(program.payment_file);
    if (deleted != status::done) {
        tell(program,
             deleted == status::changed_elsewhere   ? failure_message::changed_elsewhere
             : deleted == status::removed_elsewhere ? failure_message::removed_elsewhere
                                                    : failure_message::record_not_deleted,
             shell::attention_sound);
        if (deleted == status::changed_elsewhere || deleted == status::removed_elsewhere)
            read_record(program.payment_file);
        return;
    }
    program.bbx.Compact_a_Cardfile(program.payment_file, program.payment_file_name,
                                   current_window());
    tell(program, deleted_message, shell::attention_sound);
    read_record(program.payment_file);
}

// --- save copy, print, help -------------------------------------------------------

// The file is closed for the copy and opened again under its own name; the person goes
// on in the file that was open before.
void save_copy(Program& program, Card& card) {
    const WindowId w = current_window();
    std::string copy_name;
    if (program.bbx.Filebox(filebox_kind::save_as, "Save As...", "*.PMT", name_capacity, copy_name,
                            w) == status::cancelled)
        return;
    close_cardfile(program.payment_file);
    const int copied = program.bbx.Copy_a_File(program.payment_file_name, copy_name, w);
    if (copied != status::done)
        tell(program,
             copied == status::open_elsewhere ? failure_message::copy_target_open
                                              : failure_message::copy_not_made,
             shell::attention_sound);
    if (open_cardfile(open_mode::existing, program.payment_file, program.payment_file_name, card) !=
        status::done)
        tell(program, failure_message::payment_file_not_opened, shell::attention_sound);
}

void print_payments(Program& program, Card& card) {
    shell::print_records(program, card, program.payment_file, cards_per_printed_page);
}

void show_help(Program& program) {
    program.help_context = shell::help_context_payment_card;
    shell::call_help(program);
}

// --- get payment information ------------------------------------------------------

// Runs the case card over a case file the person picks, then takes the payee, the child
// and the amount the case card showed when it was left, saved or not.
void get_payment_information(Program& program, Card& card, Event& event) {
    if (program.bbx.Filebox(filebox_kind::open, "Open CPR Database", "*.CPR", name_capacity,
                            program.case_file_name, current_window()) == status::cancelled)
        return;
    if (open_cardfile(open_mode::existing, program.case_file, program.case_file_name,
                      program.cards.card("CPR-Card")) != status::done) {
        tell(program,
             failure_message::open_failure(program.case_file, failure_message::case_file_not_opened),
             shell::attention_sound);
        return;
    }
    cases::case_card_loop(program);

    const Program::RememberedCase& remembered = program.remembered;
    card.set_text("PMT-PayeeName", "");
    card.set_text("PMT-PayeeName", remembered.payee_name);
    card.set_text("PMT-SupportFor", "");
    card.set_text("PMT-SupportFor", remembered.child_name);
    card.set_number("PMT-PmtAmt", 0);
    card.set_number("PMT-PmtAmt", remembered.amount);
    card.set_number("PMT-TransAmt", 0);
    card.set_number("PMT-TransAmt", remembered.amount);
    focus(program, card, "PMT-PmtArrChkBox", event);
}

void clear_payment_card(Program& program, Card& card, Event& event) {
    clear_card(card);
    focus(program, card, "PMT-Date", event);
}

bool leaves_card(const Event& event) {
    return event.clicked("PMT-ExitBtn") || event.is_close();
}

}  // namespace

void new_payment_file(Program& program) {
    if (program.bbx.Filebox(filebox_kind::create, "New Payment Database", "*.PMT", name_capacity,
                            program.payment_file_name, current_window()) == status::cancelled)
        return;
    open_and_run(program, open_mode::create, failure_message::payment_file_not_created);
}

void open_payment_file(Program& program) {
    if (program.bbx.Filebox(filebox_kind::open, "Open Payment Database", "*.PMT", name_capacity,
                            program.payment_file_name, current_window()) == status::cancelled)
        return;
    open_and_run(program, open_mode::existing, failure_message::payment_file_not_opened);
}

void payment_card_loop(Program& program) {
    Card& card = payment_card(program);
    Cardfile& file = program.payment_file;
    put_todays_date(program, card);

    const WindowId window = open_card_window({program.payment_file_name,
                                              window_style::caption | window_style::close_box,
                                              {126, 113, 675, 437},
                                              {4, 16}});
    if (window == 0) {
        close_cardfile(file);
        return;
    }

    Event event;
    do {
        run_card(card, event);
        if (event.clicked("PMT-BOFBtn")) show_first_record(file);
        if (event.clicked("PMT-PrevRecBtn")) show_previous_record(file);
        if (event.clicked("PMT-BrowseBtn")) search_payments(program);
        if (event.clicked("PMT-NextRecBtn")) show_next_record(file);
        if (event.clicked("PMT-EOFBtn")) show_last_record(file);
        if (event.clicked("PMT-AddRecBtn")) add_payment(program, card, event);
        if (event.clicked("PMT-ChgRecBtn")) change_payment(program, card, event);
        if (event.clicked("PMT-DelRecBtn")) delete_payment(program);
        if (event.clicked("PMT-SaveBtn")) save_copy(program, card);
        if (event.clicked("PMT-PrintBtn")) print_payments(program, card);
        if (event.clicked("PMT-HelpBtn")) show_help(program);
        if (event.clicked("PMT-GetPmtInfoBtn")) get_payment_information(program, card, event);
        if (event.clicked("PMT-ClearBtn")) clear_payment_card(program, card, event);
    } while (!leaves_card(event));

    close_cardfile(file);
    close_card_window(window);
}

}  // namespace varnel::payments
