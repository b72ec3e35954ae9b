// A run of a label module: the case file chosen, opened and read in payee-name order
// through the module's own handle, the options card until " E&xit", then the file left in
// child-name order and closed. The entire-file print lives here too.
#include <labels/label_module.h>

#include <varnel/flow/file_order.h>
#include <varnel/flow/messages.h>
#include <varnel/flow/print_job.h>
#include <varnel/flow/progress.h>
#include <varnel/status.h>
#include <varnel/windows.h>

#include <labels/label_messages.h>
#include <labels/label_steps.h>

namespace varnel::labels {
namespace {

constexpr int name_capacity = 80;

// Both modules print in payee-name order, the recipient module too, and leave the file in
// the order of the main program.
constexpr const char* print_order = "CPR Payee Name";
constexpr const char* program_order = "CPR Child Name";

constexpr Rect options_window{240, 120, 446, 240};
constexpr Point options_origin{8, 5};
// The progress card over the options card's window while labels are placed.
constexpr Rect progress_window{-26, 23, 203, 83};
constexpr Point progress_origin{14, 7};

void options_loop(LabelModule& module, const LabelModuleTable& table) {
    Card& options = module.cards.card(card::options);
    const WindowId window = open_card_window({"", 0, options_window, options_origin});
    if (window == 0) return;  // sixteen windows stacked already
    Event event;
    do {
        run_card(options, event);
        if (!event.clicked("R-MLO-ContBtn")) continue;
        switch (options.choice("R-MLO-Options")) {
            case 1:
                run_custom_labels(module, table);
                break;
            case 2:
                print_entire_file(module, table);
                break;
            default:
                tell(module, message::select_print_option);
                break;
        }
    } while (!event.clicked("R-MLO-ExitBtn"));
    close_card_window(window);
}

}  // namespace

void tell(LabelModule& module, std::string_view text) {
    flow::show_message(module, text, flow::attention_sound, message::label_window);
}

void fill_label(flow::LabelSheet& sheet, const Card& record, const LabelPerson& person) {
    sheet.add(record.text(person.name), record.text(person.address), record.text(person.city));
}

void print_sheet(LabelModule& module, flow::LabelSheet& sheet) {
    module.bbx.Set_Printer_Font(label_font, current_window());
    sheet.print();
}

void print_entire_file(LabelModule& module, const LabelModuleTable& table) {
    Cardfile& file = module.case_file;
    const long records = count_records(file);
    // An empty file has no label to print: said at once, without a print dialog for a page
    // that would stay blank.
    if (records == 0) {
        tell(module, message::no_labels_to_print);
        return;
    }
    if (!flow::printer_chosen(module)) return;
    flow::start_print_job(module, false);

    Card& record = module.cards.card(card::record);
    flow::LabelSheet sheet(module, module.cards.card(card::sheet), file);
    move_record(move_mode::first, file);
    long placed = 0;
    bool readable = true;
    {
        flow::ProgressWindow progress(module.cards.card(card::progress), progress_window,
                                      progress_origin);
        progress.show(placed, records);
        while (readable && placed < records) {
            sheet.clear();
            while (!sheet.full() && placed < records) {
                // A record that cannot be read (the file got shorter meanwhile) ends the
                // run: no label is made from what the card held before.
                if (read_record(file) != status::done) {
                    readable = false;
                    break;
                }
                ++placed;
                fill_label(sheet, record, table.person);
                move_record(move_mode::next, file);
                progress.show(placed, records);
            }
            if (sheet.used() > 0) print_sheet(module, sheet);
        }
    }
    flow::end_print_job(module);
}

void run_label_module(LabelModule& module, const LabelModuleTable& table, WindowId parent) {
    set_current_window(parent);
    std::string& name = module.file_name;
    if (module.bbx.Filebox(filebox_kind::open, "File to create labels from...", "*.CPR",
                           name_capacity, name, parent) == status::cancelled)
        return;

    Card& record = module.cards.card(card::record);
    Cardfile& file = module.case_file;
    // Not a case file, another card's file, missing or busy: no card runs on it. The labels
    // come in payee-name order through this handle; the file's own order, which other
    // programs see, stays as it is.
    if (open_cardfile(open_mode::existing, file, name, record) != status::done ||
        !flow::read_in_report_order(file, print_order)) {
        tell(module, message::file_not_opened);
        close_cardfile(file);
        return;
    }
    // The record card is only ever a buffer of this file: nothing another file left in it
    // can reach a label.
    clear_card(record);

    options_loop(module, table);

    if (!flow::leave_sorted_by(module, file, program_order)) tell(module, message::file_not_sorted);
    close_cardfile(file);
}

}  // namespace varnel::labels
