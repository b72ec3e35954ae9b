#include <varnel/flow/option_search.h>

#include <string>

#include <varnel/event.h>
#include <varnel/record_names.h>
#include <varnel/record_test.h>
#include <varnel/value.h>
#include <varnel/windows.h>

namespace varnel::flow {
namespace {

// What the entry is compared with: the first characters of the record's field (copied
// into an emptied compare buffer), the whole field, or its number.
Value record_value(Module& module, const SearchOption& option, const Card& record) {
    if (option.compare == Compare::number) return Value::of_number(record.number(option.field));
    if (option.compare == Compare::whole_text) return Value::of_text(record.text(option.field));
    std::string buffer;
    module.bbx.copy_text_from_text(record.text(option.field), 1, work_text_capacity, buffer, 1,
                                   option.prefix_length, current_window());
    return Value::of_text(buffer);
}

Value entry_value(const SearchOption& option, const Card& option_card) {
    if (option.compare == Compare::number)
        return Value::of_number(option_card.number(option.entry));
    return Value::of_text(option_card.text(option.entry));
}

// The option's own card, over the option card, until its Continue or Cancel; its
// Continue scans.
void run_option(Module& module, const SearchOption& option, const SearchMessages& messages,
                Cardfile& file, Card& record, const std::function<void(const Card&)>& found) {
    Card& card = module.cards.card(option.card);
    Event event;
    focus_on(module, card, option.entry, event);

    const WindowId window = open_card_window({"", 0, option.window, option.origin});
    if (window == 0) return;  // sixteen windows stacked already
    do {
        run_card(card, event);
        if (event.clicked(option.continue_button)) {
            if (scan_for_match(module, option, card, file, record)) {
                if (found) found(record);
            } else {
                show_message(module, messages.not_found, attention_sound, messages.window);
            }
        }
    } while (!event.clicked(option.continue_button) && !event.clicked(option.cancel_button));
    close_card_window(window);
}

}  // namespace

bool scan_for_match(Module& module, const SearchOption& option, const Card& option_card,
                    Cardfile& file, Card& record) {
    // The scan starts at the first record, found without reading it. An empty file has no
    // record to read: the entry is compared with whatever the card holds, as a scan that
    // reads every record compares it after its one read that fails.
    const CardfileStore::Id first = nth_record(file, 0);
    if (first == CardfileStore::end) {
        move_record(move_mode::first, file);
        return values_equal(entry_value(option, option_card), record_value(module, option, record));
    }
    RecordTest test;
    switch (option.compare) {
        case Compare::whole_text:
            test.text_equals(record.def(), option.field, option_card.text(option.entry));
            break;
        case Compare::prefix:
            test.prefix_equals(record.def(), option.field, option_card.text(option.entry),
                               option.prefix_length);
            break;
        case Compare::number:
            test.number_equals(record.def(), option.field, option_card.number(option.entry));
            break;
    }
    const CardfileStore::Id found = find_record(file, first, test);
    if (found != CardfileStore::end) {
        return_to_position(file, {found, false});
        read_record(file);
        return true;
    }
    // Every record read once and none matched: the last one stays in the card, the file
    // stands at its end (the move past the last record, made without asking the store).
    move_record(move_mode::end, file);
    move_record(move_mode::previous, file);
    read_record(file);
    move_record(move_mode::end, file);
    return false;
}

void run_option_search(Module& module, const SearchTable& table, const SearchMessages& messages,
                       Cardfile& file, Card& record,
                       const std::function<void(const Card&)>& found) {
    Card& card = module.cards.card(table.card);
    const WindowId window = open_card_window({"", 0, table.window, table.origin});
    if (window == 0) return;  // sixteen windows stacked already
    const int option_count = static_cast<int>(table.options.size());
    Event event;
    do {
        run_card(card, event);
        const int picked = card.choice(table.options_object);
        const bool go_on = event.clicked(table.continue_button);
        if (picked >= 1 && picked <= option_count && go_on)
            run_option(module, table.options[static_cast<std::size_t>(picked - 1)], messages, file,
                       record, found);
        const bool tell_no_option = table.no_option_rule == NoOptionRule::on_continue
                                        ? go_on
                                        : !event.clicked(table.cancel_button);
        if (picked == 0 && tell_no_option)
            show_message(module, messages.no_option, attention_sound, messages.window);
    } while (!event.clicked(table.continue_button) && !event.clicked(table.cancel_button));
    close_card_window(window);
}

}  // namespace varnel::flow
