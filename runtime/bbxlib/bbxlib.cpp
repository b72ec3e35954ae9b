// The service library: each procedure under its exported name, as programs bind it.
#include <varnel/bbx.h>
#include <varnel/clock.h>
#include <varnel/services.h>
#include <varnel/status.h>
#include <varnel/windows.h>

using namespace varnel;

#define VARNEL_EXPORT extern "C" __attribute__((visibility("default")))

VARNEL_EXPORT int Filebox(int kind, const std::string& title, const std::string& mask, int capacity,
                          std::string& name, WindowId window) {
    (void)capacity;  // paths are never cut: a cut path would name another file
    release_cardfiles();
    std::string chosen;
    const int s = host().filebox(kind, title, mask, chosen, window);
    if (s == status::done) name = chosen;
    return s;
}

VARNEL_EXPORT int set_chosen_object(Card& card, const std::string& object, Event& event,
                                    WindowId window) {
    (void)window;
    return varnel::set_chosen_object(card, object, event);
}

VARNEL_EXPORT int Sort_a_Cardfile(Cardfile& file, const TextList& keys, int option,
                                  WindowId window) {
    (void)option;
    (void)window;
    std::vector<std::string> names;
    for (const std::string& k : keys.items())
        if (!k.empty()) names.push_back(k);
    return sort_cardfile(file, names);
}

VARNEL_EXPORT int Compact_a_Cardfile(Cardfile& file, const std::string& name, WindowId window) {
    (void)name;
    (void)window;
    return compact_cardfile(file);
}

VARNEL_EXPORT int PrintBox(std::string& first, std::string& second, WindowId window) {
    (void)first;
    (void)second;
    release_cardfiles();
    return host().printbox(window);
}

VARNEL_EXPORT int Initialize_Printer(WindowId window) {
    (void)window;
    return status::done;
}

VARNEL_EXPORT int Start_Print_Document(const std::string& name, WindowId window) {
    (void)window;
    services::start_print_document(name);
    return status::done;
}

VARNEL_EXPORT int End_Print_Document(WindowId window) {
    (void)window;
    return services::end_print_document();
}

VARNEL_EXPORT int Print_a_Card(const Card& card, Cardfile& file, int option, int page_mode,
                               int reserved, WindowId window) {
    (void)reserved;
    (void)window;
    services::print_card(card, option, page_mode, file.name());
    return status::done;
}

VARNEL_EXPORT int Set_Printer_Font(const std::string& font, WindowId window) {
    (void)window;
    services::set_printer_font(font);
    return status::done;
}

VARNEL_EXPORT int get_the_date(int& month, int& day, int& year, int& weekday, WindowId window) {
    (void)window;
    const Date d = today();
    month = d.month;
    day = d.day;
    year = d.year;
    weekday = d.weekday;
    return status::done;
}

VARNEL_EXPORT int assemble_date(int month, int day, int year, int weekday, int format, int reserved,
                                std::string& text, WindowId window) {
    (void)weekday;
    (void)reserved;
    (void)window;
    text = services::assemble_date(month, day, year, format);
    return status::done;
}

VARNEL_EXPORT int Load_Sound(const std::string& file, int& sound, WindowId window) {
    (void)window;
    return host().load_sound(file, sound);
}

VARNEL_EXPORT int Play_Loaded_sound(int sound, WindowId window) {
    (void)window;
    host().play_sound(sound);
    return status::done;
}

VARNEL_EXPORT int Wait_For_Completed_Sound(WindowId window) {
    (void)window;
    host().wait_sound();
    return status::done;
}

VARNEL_EXPORT int Eject_Loaded_Sound(int sound, WindowId window) {
    (void)window;
    host().eject_sound(sound);
    return status::done;
}

VARNEL_EXPORT int copy_text_from_text(const std::string& source, int start, int capacity,
                                      std::string& target, int target_start, int count,
                                      WindowId window) {
    (void)window;
    services::copy_text(source, start, capacity, target, target_start, count);
    return status::done;
}

VARNEL_EXPORT int compare_text_to_text(const std::string& a, int start_a, const std::string& b,
                                       int start_b, int count, int one, int& result,
                                       WindowId window) {
    (void)one;
    (void)window;
    result = services::compare_text(a, start_a, b, start_b, count) ? 1 : 2;
    return status::done;
}

VARNEL_EXPORT int Text_to____2_Billion(const std::string& text, int start, std::int32_t& number,
                                       WindowId window) {
    (void)window;
    number = services::text_to_long(text, start);
    return status::done;
}

VARNEL_EXPORT int Text_to____32767(const std::string& text, int start, std::int16_t& number,
                                   WindowId window) {
    (void)window;
    number = services::text_to_short(text, start);
    return status::done;
}

VARNEL_EXPORT int Find_First_File(const std::string& path, int reserved, int capacity,
                                  std::string& name, WindowId window) {
    (void)reserved;
    (void)capacity;
    (void)window;
    name = services::find_first_file(path);
    return name.empty() ? status::failed : status::done;
}

VARNEL_EXPORT int Sort_a_List(int seven, Card& card, const std::string& list, int two,
                              WindowId window) {
    (void)seven;
    (void)two;
    (void)window;
    if (card.def().find(list) < 0) return status::bad_argument;
    services::sort_list(card, list);
    return status::done;
}

VARNEL_EXPORT int GET_TEXT_OBJECT_LENGTH(const std::string& text, int& length, WindowId window) {
    (void)window;
    length = services::text_length(text);
    return status::done;
}

VARNEL_EXPORT int GET_CHARACTER_S_VALUE(int capacity, const std::string& text, int position,
                                        int& code, WindowId window) {
    (void)window;
    code = (capacity > 0 && position > capacity) ? 0 : services::character_value(text, position);
    return status::done;
}

VARNEL_EXPORT int create_text_list(TextList& list, int count, WindowId window) {
    (void)window;
    varnel::create_text_list(list, count);
    return status::done;
}

VARNEL_EXPORT int set_list_item(Card& card, const std::string& list, int index,
                                const std::string& text, WindowId window) {
    (void)window;
    if (card.def().find(list) < 0) return status::bad_argument;
    return card.set_list_item(list, index, text);
}

VARNEL_EXPORT int get_list_selection(const Card& card, const std::string& list, int& index,
                                     int& count, WindowId window) {
    (void)window;
    if (card.def().find(list) < 0) return status::bad_argument;
    index = card.selection(list);
    count = card.list_count(list);
    return status::done;
}

VARNEL_EXPORT int remove_list_item(Card& card, const std::string& list, int index,
                                   WindowId window) {
    (void)window;
    if (card.def().find(list) < 0) return status::bad_argument;
    return card.remove_list_item(list, index);
}
