#include <cases/case_search.h>

#include <string>

#include <varnel/cardfile.h>
#include <varnel/event.h>
#include <varnel/value.h>
#include <varnel/windows.h>

#include <cases/case_card.h>
#include <cases/case_messages.h>
#include <shell/messages.h>

namespace varnel::cases {
namespace {

constexpr const char* main_card_name = "CPR-Srch-Main";
constexpr const char* options_object = "CPRFS-Options";
constexpr const char* continue_button = "CPRFS-ContBtn";
constexpr const char* cancel_button = "CPRFS-CancelBtn";

enum class Compare {
    first_five,  // the first five characters of the field, as text
    whole_text,  // the whole field, as text
    amount,      // the payment amount, as a number
};

// One search option: its card, entry object, buttons, the field it is compared with,
// and where its window stands over the search main card.
struct SearchOption {
    const char* card;
    const char* entry;
    const char* continue_button;
    const char* cancel_button;
    const char* field;
    Compare compare;
    Rect window;
    Point origin;
};

constexpr Rect name_window{21, 79, 195, 173};
constexpr Point name_origin{14, 4};
constexpr Rect date_window{28, 86, 188, 162};
constexpr Point date_origin{8, 3};

// Option k of CPRFS-Options is options[k - 1].
const SearchOption options[] = {
    {"CPR-Srch-Cname", "SCN-ChildName", "SCN-ContBtn", "SCN-CancelBtn", field::child_name,
     Compare::first_five, name_window, name_origin},
    {"CPR-Srch-Pname", "SPN-PayeeName", "SPN-ContBtn", "SPN-CancelBtn", field::payee_name,
     Compare::first_five, name_window, name_origin},
    {"CPR-Srch-Rname", "SRN-RecipientName", "SRN-ContBtn", "SRN-CancelBtn", field::recipient_name,
     Compare::first_five, name_window, name_origin},
    {"CPR-Srch-CSSN", "SCS-ChildSSN", "SCS-ContBtn", "SCS-CancelBtn", field::child_ssn,
     Compare::whole_text, {2, 79, 212, 157}, {2, 3}},
    {"CPR-Srch-PSSN", "SPS-PayeeSSN", "SPS-ContBtn", "SPS-CancelBtn", field::payee_ssn,
     Compare::whole_text, {-5, 79, 221, 157}, {9, 3}},
    {"CPR-Srch-RSSN", "SRS-RecipientSSN", "SRS-ContBtn", "SRS-CancelBtn", field::recipient_ssn,
     Compare::whole_text, {-11, 80, 231, 158}, {10, 3}},
    {"CPR-Srch-Case#", "SC#-Case#", "SC#-ContBtn", "SC#-CancelBtn", field::case_number,
     Compare::first_five, name_window, name_origin},
    {"CPR-Srch-File#", "SF#-File#", "SF#-ContBtn", "SF#-CancelBtn", field::file_number,
     Compare::first_five, name_window, name_origin},
    {"CPR-Srch-Civil#", "SCV#-Civil#", "SCV#-ContBtn", "SCV#-CancelBtn", field::civil_number,
     Compare::first_five, name_window, name_origin},
    {"CPR-Srch-OrdrDt", "SOD-OrderDt", "SOD-ContBtn", "SOD-CancelBtn", field::order_date,
     Compare::whole_text, date_window, date_origin},
    {"CPR-Srch-PmtAmt", "SPA-PmtAmt", "SPA-ContBtn", "SPA-CancelBtn", field::payment_amount,
     Compare::amount, date_window, date_origin},
};
constexpr int option_count = static_cast<int>(sizeof options / sizeof options[0]);

void tell(shell::Program& program, std::string_view text) {
    shell::show_message(program, text, shell::attention_sound, shell::MessageVariant::stop);
}

// What the entry is compared with: the first five characters of the record's field (the
// compare buffer), the whole field, or the amount.
Value record_value(shell::Program& program, const SearchOption& option, const Card& case_card) {
    if (option.compare == Compare::amount) return Value::of_number(case_card.number(option.field));
    if (option.compare == Compare::whole_text) return Value::of_text(case_card.text(option.field));
    std::string buffer;
    program.bbx.copy_text_from_text(case_card.text(option.field), 1, 80, buffer, 1, 5,
                                    current_window());
    return Value::of_text(buffer);
}

Value entry_value(const SearchOption& option, const Card& option_card) {
    if (option.compare == Compare::amount) return Value::of_number(option_card.number(option.entry));
    return Value::of_text(option_card.text(option.entry));
}

// From the first record on, every record read at most once, until one matches or the
// count of records taken at the start is reached; the scan never wraps around.
void scan(shell::Program& program, const SearchOption& option, const Card& option_card,
          Card& case_card) {
    Cardfile& file = program.case_file;
    const Value entry = entry_value(option, option_card);
    const long records = count_records(file);
    long counter = 0;
    bool match = false;

    move_record(move_mode::first, file);
    do {
        read_record(file);
        const Value record = record_value(program, option, case_card);
        ++counter;
        match = values_equal(entry, record);
        if (!match) move_record(move_mode::next, file);
    } while (!match && counter < records);

    if (!match) tell(program, message::record_not_found);
}

// The option's own card, over the search main card, until its Continue or Cancel.
void run_option(shell::Program& program, const SearchOption& option, Card& case_card) {
    Card& card = program.cards.card(option.card);
    Event event;
    program.bbx.set_chosen_object(card, option.entry, event, current_window());

    const WindowId window = open_card_window({"", 0, option.window, option.origin});
    if (window == 0) return;  // sixteen windows stacked already
    do {
        run_card(card, event);
        if (event.clicked(option.continue_button)) scan(program, option, card, case_card);
    } while (!event.clicked(option.continue_button) && !event.clicked(option.cancel_button));
    close_card_window(window);
}

}  // namespace

void search_case_file(shell::Program& program, Card& case_card) {
    Card& card = program.cards.card(main_card_name);
    const WindowId window = open_card_window({"", 0, {190, 62, 411, 330}, {22, 3}});
    if (window == 0) return;  // sixteen windows stacked already
    Event event;
    do {
        run_card(card, event);
        const int picked = card.choice(options_object);
        if (picked >= 1 && picked <= option_count && event.clicked(continue_button))
            run_option(program, options[picked - 1], case_card);
        if (picked == 0 && !event.clicked(cancel_button)) tell(program, message::no_search_option);
    } while (!event.clicked(continue_button) && !event.clicked(cancel_button));
    close_card_window(window);
}

}  // namespace varnel::cases
