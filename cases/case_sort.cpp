#include <cases/case_sort.h>

#include <string>

#include <varnel/card.h>
#include <varnel/event.h>
#include <varnel/text_list.h>
#include <varnel/windows.h>

namespace varnel::cases {
namespace {

constexpr const char* sort_card_name = "CPR-Sort-Card";
constexpr const char* options_list = "CPR-SortChoiceList";
constexpr const char* sort_list = "CPR-SortList";
constexpr const char* add_button = "CPR-SortAddBtn";
constexpr const char* remove_button = "CPR-SortRemoveBtn";
constexpr const char* reset_button = "CPR-SortResetBtn";
constexpr const char* exit_button = "CPR-SortExitBtn";

// Position of the first empty entry, counting from 1; a position behind the last entry
// reads as the empty text.
int first_empty_entry(const Card& card, const char* list) {
    int position = 1;
    while (!card.list_item(list, position).empty()) ++position;
    return position;
}

// Moves the highlighted entry of one list to the end of the other. With nothing
// highlighted the entry read is the empty text: writing it into an empty entry leaves
// that entry empty, and there is nothing to remove.
void move_highlighted(Card& card, const char* from, const char* to) {
    const int highlighted = card.selection(from);
    const std::string entry = card.list_item(from, highlighted);
    const int target = first_empty_entry(card, to);
    if (!entry.empty()) card.set_list_item(to, target, entry);
    card.remove_list_item(from, highlighted);
}

void add_command(Card& card, const Event& event) {
    if (event.clicked(add_button)) move_highlighted(card, options_list, sort_list);
}

void remove_command(Card& card, const Event& event) {
    if (event.clicked(remove_button)) move_highlighted(card, sort_list, options_list);
}

void reset_command(shell::Program& program, Card& card, const Event& event) {
    if (!event.clicked(reset_button)) return;
    program.bbx.Clear_a_List(card, options_list, current_window());
    program.bbx.Clear_a_List(card, sort_list, current_window());
    int position = 1;
    for (std::string_view name : sort_fields) card.set_list_item(options_list, position++, name);
}

// The sort list's entries, main key first, up to its first empty entry.
TextList sort_keys(const Card& card) {
    TextList keys;
    for (int position = 1; !card.list_item(sort_list, position).empty(); ++position)
        keys.set_item(position, card.list_item(sort_list, position));
    return keys;
}

}  // namespace

void choose_sort_order(shell::Program& program) {
    Card& card = program.cards.card(sort_card_name);
    const WindowId window = open_card_window({"", 0, {114, 74, 475, 314}, {6, 4}});
    if (window == 0) return;  // sixteen windows stacked already
    Event event;
    do {
        run_card(card, event);
        add_command(card, event);
        remove_command(card, event);
        reset_command(program, card, event);
    } while (!event.clicked(exit_button));

    // Whatever the list holds, an empty one too; the result is not examined.
    program.bbx.Sort_a_Cardfile(program.case_file, sort_keys(card), flow::sort_option::main_program,
                                current_window());
    close_card_window(window);
}

}  // namespace varnel::cases
