// A run of a label module: the case file chosen, opened and read in payee-name order
// through the module's own handle, the options card until " E&xit", then the file left in
// child-name order and closed. The entire-file print lives here too, with its steps
// without a person.
#include <labels/label_module.h>

#include <varnel/flow/messages.h>
#include <varnel/flow/print_job.h>
#include <varnel/flow/progress.h>
#include <varnel/record_names.h>
#include <varnel/status.h>
#include <varnel/windows.h>

#include <labels/label_messages.h>
#include <labels/label_steps.h>

namespace varnel::labels {
namespace {

// Both modules leave the file in the order of the main program.
constexpr const char* program_order = varnel::case_field::child_name;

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

namespace {

// A label for every record from the first in label order, twenty to a sheet, each sheet
// printed in the label font; progress, when given, is drawn after each label. A record that
// cannot be read (another program shortened the file meanwhile) ends the run: no label is
// made from what the card held before.
long place_every_label(LabelModule& module, const LabelModuleTable& table,
                       flow::ProgressWindow* progress, const flow::Rows& rows) {
    Cardfile& file = module.file();
    const long records = count_records(file);
    Card& record = module.cards.card(card::record);
    flow::LabelSheet sheet(module, module.cards.card(card::sheet), file);
    move_record(move_mode::first, file);
    long placed = 0;
    bool readable = true;
    while (readable && placed < records) {
        sheet.clear();
        while (!sheet.full() && placed < records) {
            if (read_record(file) != status::done) {
                readable = false;
                break;
            }
            ++placed;
            fill_label(sheet, record, table.person);
            if (rows)
                rows({record.text(table.person.name), record.text(table.person.address),
                      record.text(table.person.city)});
            move_record(move_mode::next, file);
            if (progress) progress->show(placed, records);
        }
        if (sheet.used() > 0) print_sheet(module, sheet);
    }
    return placed;
}

}  // namespace

void print_entire_file(LabelModule& module, const LabelModuleTable& table) {
    const long records = count_records(module.file());
    // An empty file has no label to print: said at once, without a print dialog for a page
    // that would stay blank.
    if (records == 0) {
        tell(module, message::no_labels_to_print);
        return;
    }
    if (!flow::printer_chosen(module)) return;
    flow::start_print_job(module, false);
    {
        flow::ProgressWindow progress(module.cards.card(card::progress), progress_window,
                                      progress_origin);
        progress.show(0, records);
        place_every_label(module, table, &progress, {});
    }
    flow::end_print_job(module);
}

long print_every_label(LabelModule& module, const LabelModuleTable& table, const flow::Rows& rows) {
    return place_every_label(module, table, nullptr, rows);
}

void run_label_module(LabelModule& module, const LabelModuleTable& table, WindowId parent) {
    set_current_window(parent);
    Card& record = module.cards.card(card::record);
    // Not a case file, another card's file, missing or busy: told why, and no card runs on
    // it. The labels come in payee-name order through this handle; the file's own order,
    // which other programs see, stays as it is.
    if (!module.case_file.choose(module, "File to create labels from...", "*.CPR", parent) ||
        !module.case_file.open(module, record, {label_order}, message::file_not_opened,
                               message::label_window))
        return;
    // The record card is only ever a buffer of this file: nothing another file left in it
    // can reach a label.
    clear_card(record);

    options_loop(module, table);

    module.case_file.close_sorted_by(module, program_order, message::file_not_sorted,
                                     message::label_window);
}

}  // namespace varnel::labels
