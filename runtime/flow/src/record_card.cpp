#include <varnel/flow/record_card.h>

#include <varnel/flow/file_messages.h>
#include <varnel/host.h>
#include <varnel/record_names.h>
#include <varnel/status.h>
#include <varnel/windows.h>

namespace varnel::flow {

void show_first_record(Cardfile& file) {
    move_record(move_mode::first, file);
    read_record(file);
}

void show_previous_record(Cardfile& file) {
    move_record(move_mode::previous, file);
    read_record(file);
}

void show_next_record(Cardfile& file) {
    move_record(move_mode::next, file);
    read_record(file);
}

void show_last_record(Cardfile& file) {
    move_record(move_mode::end, file);
    move_record(move_mode::previous, file);
    read_record(file);
}

void navigation_group(Cardfile& file, const NavigationButtons& buttons, const Event& event,
                      const std::function<void()>& search) {
    if (event.clicked(buttons.first)) show_first_record(file);
    if (event.clicked(buttons.previous)) show_previous_record(file);
    if (event.clicked(buttons.search) && search) search();
    if (event.clicked(buttons.next)) show_next_record(file);
    if (event.clicked(buttons.last)) show_last_record(file);
}

bool save_copy(Module& module, Cardfile& file, const std::string& file_name, Card& card,
               const char* mask, const SaveCopyMessages& messages) {
    std::string copy_name;
    if (module.bbx.Filebox(filebox_kind::save_as, "Save As...", mask, path_capacity, copy_name,
                           current_window()) == status::cancelled)
        return file.is_open();

    close_cardfile(file);
    const int copied = module.bbx.Copy_a_File(file_name, copy_name, current_window());
    const int reopened = open_cardfile(open_mode::existing, file, file_name, card);
    if (copied != status::done)
        messages.tell(file_message::refused_copy(copied, messages.copy_not_made));
    if (reopened != status::done) messages.tell(messages.file_not_reopened);
    return reopened == status::done;
}

}  // namespace varnel::flow
