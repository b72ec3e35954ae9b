// The print button of the record cards: the print options card, run until Exit, prints
// either the card as it stands or every record of the file as cards, several to a page,
// with the progress card drawn while the records go out.
#include <shell/printing/record_printing.h>

#include <string>

#include <varnel/status.h>
#include <varnel/text_rules.h>
#include <varnel/windows.h>

#include <shell/messages.h>

namespace varnel::shell {
namespace {

constexpr int option_current_record = 1;
constexpr int option_all_records = 2;
constexpr int print_option = 50;  // passed with every card to Print_a_Card
constexpr int page_keeps_room = 2;
constexpr int page_ends = 1;

constexpr const char* no_option_message = "       Please select a print option.";

// The two texts of the printer dialog; they keep what the dialog left in them for the
// whole run, so the dialog opens the next time as it was last left.
struct PrinterDialogTexts {
    std::string first;
    std::string second;
};
PrinterDialogTexts& printer_dialog_texts() {
    static PrinterDialogTexts texts;
    return texts;
}

bool printer_dialog_confirmed(Program& program) {
    PrinterDialogTexts& texts = printer_dialog_texts();
    return program.bbx.PrintBox(texts.first, texts.second, current_window()) != status::cancelled;
}

void start_print_job(Program& program) {
    program.bbx.Start_Print_Document(version_banner, current_window());
    program.bbx.Initialize_Printer(current_window());
}

void print_current_card(Program& program, Card& card, Cardfile& file) {
    if (!printer_dialog_confirmed(program)) return;
    start_print_job(program);
    program.bbx.Print_a_Card(card, file, print_option, page_ends, 0, current_window());
    program.bbx.End_Print_Document(current_window());
}

// The share of cards started, before each card: counter / N * 100 in real numbers, cut
// to a whole number when it is stored into PJ-%. N = 0 gives 0.
void show_progress(Card& progress, long counter, long count) {
    progress.set_number(
        "PJ-%", text::divide(static_cast<double>(counter), static_cast<double>(count)) * 100.0);
    draw_card(progress);
}

void print_all_records(Program& program, Card& card, Cardfile& file, int cards_per_page) {
    if (!printer_dialog_confirmed(program)) return;

    const long count = count_records(file);
    move_record(move_mode::first, file);
    long counter = 1;
    int on_this_page = 1;

    start_print_job(program);

    Card& progress = program.cards.card("PrintProgress");
    const WindowId progress_window = open_card_window({"", 0, {-26, 23, 203, 83}, {14, 7}});
    do {
        show_progress(progress, counter, count);
        read_record(file);
        if (on_this_page < cards_per_page) {
            program.bbx.Print_a_Card(card, file, print_option, page_keeps_room, 0,
                                     current_window());
            ++on_this_page;
        } else {
            program.bbx.Print_a_Card(card, file, print_option, page_ends, 0, current_window());
            on_this_page = 1;
        }
        move_record(move_mode::next, file);
        ++counter;
    } while (counter <= count);
    if (progress_window != 0) close_card_window(progress_window);

    program.bbx.End_Print_Document(current_window());
}

}  // namespace

void print_records(Program& program, Card& card, Cardfile& file, int cards_per_page) {
    Card& options = program.cards.card("Print-Recs-Card");
    const WindowId window = open_card_window({"", 0, {211, 147, 380, 232}, {13, 6}});
    if (window == 0) return;

    Event event;
    do {
        run_card(options, event);
        const int option = options.choice("PR-Options");
        const bool go_on = event.clicked("PR-ContBtn");
        if (option == option_current_record && go_on) print_current_card(program, card, file);
        if (option == option_all_records && go_on)
            print_all_records(program, card, file, cards_per_page);
        if (option == 0 && go_on)
            show_message(program, no_option_message, attention_sound, MessageVariant::stop);
    } while (!event.clicked("PR-ExitBtn"));

    close_card_window(window);
}

}  // namespace varnel::shell
