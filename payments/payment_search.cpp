// Payment search: pick a field on PMT-Srch-Main, type the value on that field's input
// card, and scan the payment file from its first record until a record matches.
#include <payments/payment_search.h>

#include <string>

#include <varnel/status.h>
#include <varnel/windows.h>

#include <shell/messages.h>

namespace varnel::payments {
namespace {

constexpr const char* no_option_message = "  A search option was not selected.";
constexpr const char* not_found_message = "                Record not found.";
constexpr int work_text_capacity = 80;
constexpr int name_prefix_length = 5;

enum class Compared {
    whole_text,   // the typed text with the whole field
    name_prefix,  // the typed text with the field's first five characters
    amount,       // as numbers
};

// One option of the main search card and the input card it opens.
struct SearchInput {
    int option;
    const char* card;
    const char* entry;
    const char* continue_button;
    const char* cancel_button;
    Rect window;  // in the main search window's client area
    Point origin;
    const char* field;  // the PMT-Card field compared
    Compared compared;
};

// clang-format off
constexpr SearchInput search_inputs[] = {
    {1, "PMT-Srch-TranDt", "PTD-TranDt", "PTD-ContBtn", "PTD-CancelBtn",
     {28, 86, 188, 162}, {1, 2}, "PMT-Date", Compared::whole_text},
    {2, "PMT-Srch-Pname", "SPPN-PayeeName", "SPPN-ContBtn", "SPPN-CancelBtn",
     {21, 79, 195, 173}, {1, 4}, "PMT-PayeeName", Compared::name_prefix},
    {3, "PMT-Srch-SptFor", "SSF-SupportFor", "SSF-ContBtn", "SSF-CancelBtn",
     {21, 79, 195, 173}, {1, 4}, "PMT-SupportFor", Compared::name_prefix},
    {4, "PMT-Srch-Amt2P", "SAP-Amt2Pay", "SAP-ContBtn", "SAP-CancelBtn",
     {11, 28, 173, 104}, {1, 2}, "PMT-PmtAmt", Compared::amount},
    {5, "PMT-Srch-TrnAmt", "STA-TransAmt", "STA-ContBtn", "STA-CancelBtn",
     {11, 28, 173, 104}, {1, 2}, "PMT-TransAmt", Compared::amount},
};
// clang-format on

// The record's value as the scan compares it: for the name options the first five
// characters of the field, copied into an emptied work text.
Value record_value(shell::Program& program, const Card& record, const SearchInput& input) {
    if (input.compared != Compared::name_prefix) return record.get(input.field);
    std::string work;
    program.bbx.copy_text_from_text(record.text(input.field), 1, work_text_capacity, work, 1,
                                    name_prefix_length, current_window());
    return Value::of_text(work);
}

// From the first record on, reads each record into PMT-Card until one matches the typed
// value or every record has been read. Without a match the card shows the last record
// and the file stands at its end.
void scan(shell::Program& program, const Card& input_card, const SearchInput& input) {
    Cardfile& file = program.payment_file;
    Card& record = program.cards.card("PMT-Card");
    const Value typed = input_card.get(input.entry);

    const long count = count_records(file);
    long counter = 0;
    move_record(move_mode::first, file);
    bool same = false;
    do {
        read_record(file);
        ++counter;
        same = values_equal(typed, record_value(program, record, input));
        if (!same) move_record(move_mode::next, file);
    } while (!same && counter < count);

    if (!same)
        shell::show_message(program, not_found_message, shell::attention_sound,
                            shell::MessageVariant::stop);
}

// The input card of one option, run until its Continue or Cancel; Continue scans.
void run_search_input(shell::Program& program, const SearchInput& input) {
    Card& card = program.cards.card(input.card);
    Event event;
    program.bbx.set_chosen_object(card, input.entry, event, current_window());
    const WindowId window = open_card_window({"", 0, input.window, input.origin});
    if (window == 0) return;
    do {
        run_card(card, event);
        if (event.clicked(input.continue_button)) scan(program, card, input);
    } while (!event.clicked(input.continue_button) && !event.clicked(input.cancel_button));
    close_card_window(window);
}

}  // namespace

void search_payments(shell::Program& program) {
    Card& main = program.cards.card("PMT-Srch-Main");
    const WindowId window = open_card_window({"", 0, {179, 71, 370, 223}, {8, 4}});
    if (window == 0) return;

    Event event;
    do {
        run_card(main, event);
        const int option = main.choice("PMTFS-Options");
        for (const SearchInput& input : search_inputs)
            if (option == input.option && event.clicked("PMTFS-ContBtn"))
                run_search_input(program, input);
        if (option == 0 && !event.clicked("PMTFS-CancelBtn"))
            shell::show_message(program, no_option_message, shell::attention_sound,
                                shell::MessageVariant::stop);
    } while (!event.clicked("PMTFS-ContBtn") && !event.clicked("PMTFS-CancelBtn"));

    close_card_window(window);
}

}  // namespace varnel::payments
