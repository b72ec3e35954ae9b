#include <cases/case_card_commands.h>

#include <string>
#include <string_view>
#include <vector>

#include <varnel/cardfile.h>
#include <varnel/status.h>
#include <varnel/value.h>
#include <varnel/windows.h>

#include <varnel/flow/file_messages.h>
#include <varnel/flow/record_card.h>

#include <cases/case_card.h>
#include <cases/case_messages.h>
#include <cases/case_search.h>
#include <shell/messages.h>

namespace varnel::cases {
namespace {

// The rules of a condition: the right operand takes the left one's kind.
bool same(const Value& left, const Value& right) {
    return values_equal(left, right);
}

struct RequiredField {
    const char* field;
    std::string_view message;
    bool (*missing)(const Card& card);
};

// In the order they are tested; the message shown is that of the last one missing.
const RequiredField required_fields[] = {
    {field::case_number, message::enter_case_number,
     [](const Card& c) {
         return same(Value::of_text(c.text(field::case_number)), Value::of_text(""));
     }},
    {field::order_date, message::enter_order_date,
     [](const Card& c) {
         return same(Value::of_text(c.text(field::order_date)), Value::of_text(blank_order_date));
     }},
    {field::payment_amount, message::amount_not_zero,
     [](const Card& c) {
         return same(Value::of_number(c.number(field::payment_amount)), Value::of_number(0));
     }},
    {field::payment_frequency, message::select_frequency,
     [](const Card& c) { return c.choice(field::payment_frequency) == 0; }},
    {field::health_insurance, message::select_insurance,
     [](const Card& c) { return c.choice(field::health_insurance) == 0; }},
};

void tell(shell::Program& program, std::string_view text, std::string_view sound) {
    shell::show_message(program, text, sound, shell::message_window::case_card);
}

void tell_failure(shell::Program& program, std::string_view text) {
    tell(program, text, shell::attention_sound);
}

using flow::focus_on;

// After every add and change the file goes back into the default case order.
void sort_by_default_order(shell::Program& program) {
    program.bbx.Sort_a_Cardfile(program.case_file, program.default_case_sort,
                                flow::sort_option::main_program, current_window());
}

constexpr flow::NavigationButtons navigation_buttons{button::first, button::previous,
                                                     button::search, button::next, button::last};

}  // namespace

void navigation_group(shell::Program& program, Card& card, Event& event) {
    flow::navigation_group(program.case_file, navigation_buttons, event,
                           [&] { search_case_file(program, card); });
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

    if (const int added = add_record(program.case_file); added != status::done) {
        tell_failure(program, flow::file_message::refused_write(program.case_file, added,
                                                                message::record_not_added));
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
        tell_failure(program, done == status::no_record ? message::no_record_to_change
                                                        : flow::file_message::refused_write(
                                                              done, message::record_not_modified));
        // Another user's change is shown: the record as it now is, or the one in its place.
        if (flow::file_message::changed_by_another(done)) read_record(program.case_file);
        return;
    }
    sort_by_default_order(program);
    tell(program, message::record_modified, shell::success_sound);
}

void delete_command(shell::Program& program, const Event& event) {
    if (!event.clicked(button::remove)) return;
    if (!shell::confirm_deletion(program, shell::message_window::case_card)) return;

    const int done = delete_record(program.case_file);
    if (done != status::done) {
        tell_failure(program, done == status::no_record ? message::no_record_to_delete
                                                        : flow::file_message::refused_write(
                                                              done, message::record_not_deleted));
        if (flow::file_message::changed_by_another(done)) read_record(program.case_file);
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
