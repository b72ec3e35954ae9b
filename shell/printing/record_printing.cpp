// The print button of the record cards: the print options card, run until Exit, prints
// either the card as it stands or every record of the file as cards, several to a page,
// with the progress card drawn while the records go out.
#include <shell/printing/record_printing.h>

#include <varnel/flow/print_job.h>
#include <varnel/flow/printed_report.h>
#include <varnel/flow/progress.h>
#include <varnel/status.h>
#include <varnel/windows.h>

#include <shell/messages.h>

namespace varnel::shell {
namespace {

constexpr int option_current_record = 1;
constexpr int option_all_records = 2;
constexpr int print_option = 50;  // passed with every card to Print_a_Card

constexpr const char* no_option_message = "       Please select a print option.";

void print_card(Program& program, Card& card, Cardfile& file, int mode) {
    program.bbx.Print_a_Card(card, file, print_option, mode, 0, current_window());
}

void print_current_card(Program& program, Card& card, Cardfile& file) {
    if (!flow::printer_chosen(program)) return;
    flow::start_print_job(program);
    print_card(program, card, file, flow::page_mode::ends_page);
    flow::end_print_job(program);
}

// One card image per record, cards_per_page to a page. The progress shows the share of
// cards started, before each card; on an empty file one card is printed with the values
// the card keeps after the read that finds no record.
void print_all_records(Program& program, Card& card, Cardfile& file, int cards_per_page) {
    if (!flow::printer_chosen(program)) return;

    const long count = count_records(file);
    move_record(move_mode::first, file);
    long counter = 1;
    int on_this_page = 1;

    flow::start_print_job(program);
    flow::ProgressWindow progress(program.cards.card("PrintProgress"), {-26, 23, 203, 83}, {14, 7});
    do {
        progress.show(counter, count);
        read_record(file);
        if (on_this_page < cards_per_page) {
            print_card(program, card, file, flow::page_mode::keeps_room);
            ++on_this_page;
        } else {
            print_card(program, card, file, flow::page_mode::ends_page);
            on_this_page = 1;
        }
        move_record(move_mode::next, file);
        ++counter;
    } while (counter <= count);
    progress.close();

    flow::end_print_job(program);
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
            show_message(program, no_option_message, attention_sound, message_window::stop);
    } while (!event.clicked("PR-ExitBtn"));

    close_card_window(window);
}

}  // namespace varnel::shell
