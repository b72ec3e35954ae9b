#include <cases/case_card_commands.h>

#include <string>
#include <string_view>
#include <vector>

#include <varnel/cardfile.h>
#include <varnel/status.h>
#include <varnel/value.h>
#include <varnel/windows.h>

#include <cases/case_card.h>
#include <cases/case_messages.h>
#include <cases/case_search.h>
#include <shell/messages.h>

namespace varnel::cases {
namespace {

using shell::MessageVariant;

// The rules of a condition: the right operand takes the left one's kind.
bool same(const Value& left, const Value& right) { return values_equal(left, right); }

struct RequiredField {
    const char* field;
    std::string_view message;
    bool (*missing)(const Card& card);
};

// In the order they are tested; the message shown is that of the last one missing.
const RequiredField required_fields[] = {
    {field::case_number, message::enter_case_number,
     [](const Card& c) { return same(Value::of_text(c.text(field::case_number)), Value::of_text("")); }},
    {field::order_date, message::enter_order_date,
     [](const Card& c) {
         return same(Value::of_text(c.text(field::order_date)), Value::of_text(blank_order_date));
     }},
    {field::payment_amount, message::amount_not_zero,
     [](const Card& c) { return same(Value::of_number(c.number(field::payment_amount)), Value::of_number(0)); }},
    {field::payment_frequency, message::select_frequency,
     [](const Card& c) { return c.choice(field::payment_frequency) == 0; }},
    {field::health_insurance, message::select_insurance,
     [](const Card& c) { return c.choice(field::health_insurance) == 0; }},
};

void tell(shell::Program& program, std::string_view text, std::string_view sound) {
    shell::show_message(program, text, sound, MessageVariant::case_card);
}

void tell_failure(shell::Program& program, std::string_view text) {
    tell(program, text, shell::attention_sound);
}

void focus_on(shell::Program& program, Card& card, const char* object, Event& event) {
    program.bbx.set_chosen_object(card, object, event, current_window());
}

// After every add and change the file goes back into the default case order.
void sort_by_default_order(shell::Program& program) {
    program.bbx.Sort_a_Cardfile(program.case_file, program.default_case_sort, 2, current_window());
}

void first_record(shell::Program& program) {
    move_record(move_mode::first, program.case_file);
    read_record(program.case_file);
}

void previous_record(shell::Program& program) {
    move_record(move_mode::previous, program.case_file);
    read_record(program.case_file);
}

void next_record(shell::Program& program) {
    move_record(move_mode::next, program.case_file);
    read_record(program.case_file);
}

// Behind the last record, then one back: the last record.
void last_record(shell::Program& program) {
    move_record(move_mode::end, program.case_file);
    move_record(move_mode::previous, program.case_file);
    read_record(program.case_file);
}

}  // namespace

void navigation_group(shell::Program& program, Card& card, Event& event) {
    if (event.clicked(button::first)) first_record(program);
    if (event.clicked(button::previous)) previous_record(program);
    if (event.clicked(button::search)) search_case_file(program, card);
    if (event.clicked(button::next)) next_record(program);
    if (event.clicked(button::last)) last_record(program);
}

bool required_fields_present(shell::Program& program, Card& card, Event& event) {
    std::string text;
    std::vector<const RequiredField*> missing;
    for (const RequiredField& rule : required_fields) {
        if (rule.missing(card)) {
            text = rule.message;
            missing.push_back(&rule);
        }
    }
    if (missing.empty()) return true;

    tell(program, text, shell::attention_sound);
    for (const RequiredField* rule : missing) focus_on(program, card, rule->field, event);
    return false;
}

void add_command(shell::Program& program, Card& card, Event& event) {
    if (!event.clicked(button::add)) return;
    if (!required_fields_present(program, card, event)) return;

    if (add_record(program.case_file) != status::done) {
        tell_failure(program, message::record_not_added);
        return;
    }
    sort_by_default_order(program);
    tell(program, message::record_added, shell::success_sound);
    clear_card(card);
    focus_on(program, card, field::child_name, event);
}

void change_command(shell::Program& program, Card& card, Event& event) {
    if (!event.clicked(button::change)) return;
    if (!required_fields_present(program, card, event)) return;

    const int done = change_record(program.case_file);
    if (done != status::done) {
        tell_failure(program, done == status::no_record           ? message::no_record_to_change
                              : done == status::changed_elsewhere ? message::changed_elsewhere
                              : done == status::removed_elsewhere ? message::removed_elsewhere
                                                                  : message::record_not_modified);
        // Another user's change is shown: the record as it now is, or the one in its place.
        if (done == status::changed_elsewhere || done == status::removed_elsewhere)
            read_record(program.case_file);
        return;
    }
    sort_by_default_order(program);
    tell(program, message::record_modified, shell::success_sound);
}

void delete_command(shell::Program& program, const Event& event) {
    if (!event.clicked(button::remove)) return;
    if (!shell::confirm_deletion(program, MessageVariant::case_card)) return;

    const int done = delete_record(program.case_file);
    if (done != status::done) {
        tell_failure(program, done == status::no_record           ? message::no_record_to_delete
                              : done == status::changed_elsewhere ? message::changed_elsewhere
                              : done == status::removed_elsewhere ? message::removed_elsewhere
                                                                  : message::record_not_deleted);
        if (done == status::changed_elsewhere || done == status::removed_elsewhere)
            read_record(program.case_file);
        return;
    }
    program.bbx.Compact_a_Cardfile(program.case_file, program.case_file_name, current_window());
    tell(program, message::record_deleted, shell::attention_sound);
    read_record(program.case_file);
}

void help_command(shell::Program& program, const Event& event) {
    if (!event.clicked(button::help)) return;
    program.help_context = shell::help_context_case_card;
    shell::call_help(program);
}

void clear_command(shell::Program& program, Card& card, Event& event) {
    if (!event.clicked(button::clear)) return;
    clear_card(card);
    focus_on(program, card, field::child_name, event);
}

}  // namespace varnel::cases
