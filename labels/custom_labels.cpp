// The custom label card R-CustomMailLbl: the label information box shows one record's
// label, found by moving through the file or by the label search; its name goes onto the
// print list, and Print Labels prints a label for every record carrying a listed name.
#include <string>

#include <varnel/flow/label_sheet.h>
#include <varnel/flow/option_search.h>
#include <varnel/flow/print_job.h>
#include <varnel/record_names.h>
#include <varnel/status.h>
#include <varnel/text_rules.h>
#include <varnel/windows.h>

#include <labels/label_messages.h>
#include <labels/label_module.h>
#include <labels/label_steps.h>

namespace varnel::labels {
namespace {

constexpr const char* show_list = "R-PCML-ShowList";
constexpr const char* print_list = "R-PCML-PrtList";
constexpr const char* list_count = "R-PCML-#OfPrtLstItems";
constexpr int print_list_lines = 100;
constexpr int text_list_kind = 7;
constexpr int alphabetical = 2;

// Over the options card's window, which it mostly covers.
constexpr Rect custom_window{-140, -78, 436, 262};
constexpr Point custom_origin{8, 7};

// One custom label card run, with the module's file, record card and table at hand.
class CustomLabels {
  public:
    CustomLabels(LabelModule& module, const LabelModuleTable& table)
        : module_(module),
          table_(table),
          file_(module.file()),
          record_(module.cards.card(card::record)),
          card_(module.cards.card(card::custom)) {}

    void run() {
        clear_card(card_);
        const WindowId window = open_card_window({"", 0, custom_window, custom_origin});
        if (window == 0) return;  // sixteen windows stacked already
        Event event;
        do {
            run_card(card_, event);
            act(event);
            // The count after every event, whatever it was.
            int selected = 0;
            int count = 0;
            get_list_selection(selected, count);
            card_.set_number(list_count, count);
        } while (!event.clicked("R-PCML-ExitBtn"));
        close_card_window(window);
    }

  private:
    void act(const Event& event) {
        if (event.clicked("R-PCML-BOFBtn")) move_and_show(move_mode::first);
        if (event.clicked("R-PCML-PrevBtn")) move_and_show(move_mode::previous);
        if (event.clicked("R-PCML-BrowseBtn")) browse();
        if (event.clicked("R-PCML-NextBtn")) move_and_show(move_mode::next);
        if (event.clicked("R-PCML-EOFBtn")) move_and_show(move_mode::end);
        if (event.clicked("R-PCML-Add2PrtLstBtn")) add_to_print_list();
        if (event.clicked("R-PCML-DelListItemBtn")) delete_selected_item();
        if (event.clicked("R-PCML-ClearLstBtn")) clear_list(print_list);
        if (event.clicked("R-PCML-PrintLabelsBtn")) print_labels();
    }

    void clear_list(const char* list) { module_.bbx.Clear_a_List(card_, list, current_window()); }

    void get_list_selection(int& selected, int& count) const {
        selected = card_.selection(print_list);
        count = card_.list_count(print_list);
    }

    // The box emptied, then the move. Last goes to the end and one back. The end position
    // is never shown: a next from the last record steps back onto it, so the box and the
    // current record stay on the last record (previous on the first stays there). The box
    // is filled only from a record read, so an empty file leaves it empty.
    void move_and_show(int mode) {
        clear_list(show_list);
        if (mode == move_mode::end) {
            move_record(move_mode::end, file_);
            move_record(move_mode::previous, file_);
        } else {
            move_record(mode, file_);
            if (mode == move_mode::next && file_.at_end()) move_record(move_mode::previous, file_);
        }
        if (read_record(file_) == status::done) show(record_);
    }

    void show(const Card& record) {
        const LabelPerson& p = table_.person;
        card_.set_list_item(show_list, 1, record.text(p.name));
        card_.set_list_item(show_list, 2, record.text(p.address));
        card_.set_list_item(show_list, 3, record.text(p.city));
    }

    // The label search: the box emptied, then filled from the record found, which stays
    // the current record.
    void browse() {
        clear_list(show_list);
        flow::run_option_search(
            module_, table_.search,
            {message::no_search_option, message::record_not_found, message::search_window}, file_,
            record_, [this](const Card& found) { show(found); });
    }

    // The name the box shows goes onto the first empty line (line 100 when all are taken),
    // then the list is sorted. The box is only ever filled from a record read, so its name
    // is that of the record on screen, wherever a print run or a search left the file.
    void add_to_print_list() {
        const std::string name = card_.list_item(show_list, 1);
        if (name.empty()) {
            tell(module_, message::select_valid_label);
            return;
        }
        int line = print_list_lines;
        for (int i = 1; i <= print_list_lines; ++i) {
            if (card_.list_item(print_list, i).empty()) {
                line = i;
                break;
            }
        }
        card_.set_list_item(print_list, line, name);
        module_.bbx.Sort_a_List(text_list_kind, card_, print_list, alphabetical, current_window());
    }

    // Nothing highlighted removes nothing.
    void delete_selected_item() {
        int selected = 0;
        int count = 0;
        get_list_selection(selected, count);
        if (selected >= 1) card_.remove_list_item(print_list, selected);
    }

    void print_labels() {
        if (card_.list_item(print_list, 1).empty()) {
            tell(module_, message::no_labels_to_print);
            return;
        }
        int selected = 0;
        int count = 0;
        get_list_selection(selected, count);
        if (!flow::printer_chosen(module_)) return;
        flow::start_print_job(module_);
        custom_print_run(count);
        flow::end_print_job(module_);
    }

    // For every line of the print list, a pass over the whole file: each record whose
    // name equals the line (whole texts, letter case ignored) gets a label, twenty to a
    // page, and a last page takes what is left. Only records read are compared.
    void custom_print_run(int lines) {
        const long records = count_records(file_);
        flow::LabelSheet sheet(module_, module_.cards.card(card::sheet), file_);
        sheet.clear();
        for (int index = 1; index <= lines; ++index) {
            const std::string key = search_key(module_, card_.list_item(print_list, index));
            move_record(move_mode::first, file_);
            for (long scanned = 0; scanned < records; ++scanned) {
                if (read_record(file_) != status::done) break;
                if (text::equal(record_.text(table_.person.name), key)) {
                    fill_label(sheet, record_, table_.person);
                    if (sheet.full()) {
                        print_sheet(module_, sheet);
                        sheet.clear();
                    }
                }
                move_record(move_mode::next, file_);
            }
        }
        if (sheet.used() > 0) print_sheet(module_, sheet);
    }

    LabelModule& module_;
    const LabelModuleTable& table_;
    Cardfile& file_;
    Card& record_;
    Card& card_;
};

}  // namespace

std::string search_key(LabelModule& module, const std::string& line) {
    const WindowId window = current_window();
    std::string key;
    std::string character;
    const std::string entry = line;
    int length = 0;
    module.bbx.GET_TEXT_OBJECT_LENGTH(entry, length, window);
    for (int position = 1; position <= length; ++position) {
        module.bbx.copy_text_from_text(entry, position, work_text_capacity, character, 1, 1,
                                       window);
        int code = 0;
        module.bbx.GET_CHARACTER_S_VALUE(work_text_capacity, character, 1, code, window);
        if (code >= 32) {
            int key_length = 0;
            module.bbx.GET_TEXT_OBJECT_LENGTH(key, key_length, window);
            module.bbx.copy_text_from_text(character, 1, work_text_capacity, key, key_length + 1, 1,
                                           window);
        }
        character.clear();
    }
    return key;
}

void run_custom_labels(LabelModule& module, const LabelModuleTable& table) {
    CustomLabels(module, table).run();
}

}  // namespace varnel::labels
