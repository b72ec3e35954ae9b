#include <varnel/flow/report_file.h>

#include <varnel/flow/file_messages.h>
#include <varnel/status.h>
#include <varnel/text_list.h>
#include <varnel/windows.h>

namespace varnel::flow {

bool ReportFile::choose(Module& module, const char* title, const char* mask, WindowId parent) {
    return module.bbx.Filebox(filebox_kind::open, title, mask, path_capacity, path_, parent) !=
           status::cancelled;
}

bool ReportFile::open_as(Cardfile& file, Card& record) {
    return open_cardfile(open_mode::existing, file, path_, record) == status::done &&
           read_in_order(file, order_) == status::done;
}

bool ReportFile::open(Module& module, Card& record, const std::vector<std::string>& order,
                      std::string_view refused, const MessageWindow& window) {
    order_ = order;
    if (open_as(file_, record)) return true;
    show_message(module, file_message::refused_file(file_, refused), attention_sound, window);
    close_cardfile(file_);
    return false;
}

bool ReportFile::open(Card& record, const std::vector<std::string>& order,
                      const std::string& path) {
    path_ = path;
    order_ = order;
    return open_as(file_, record);
}

bool ReportFile::open_pass(Cardfile& pass) {
    return file_.card() && open_as(pass, *file_.card());
}

void ReportFile::close_sorted_by(Module& module, const char* field, std::string_view not_sorted,
                                 const MessageWindow& window) {
    if (!leave_sorted_by(module, file_, field))
        show_message(module, not_sorted, attention_sound, window);
    close();
}

void ReportFile::close() {
    close_cardfile(file_);
}

std::string ReportFile::bare_name(Module& module) const {
    std::string name;
    module.bbx.Find_First_File(path_, 0, path_capacity, name, current_window());
    return name;
}

bool leave_sorted_by(Module& module, Cardfile& file, std::string_view field) {
    if (file_sorted_by(file, {std::string(field)})) return true;
    TextList keys;
    create_text_list(keys, 1);
    set_list_item(keys, 1, field);
    return module.bbx.Sort_a_Cardfile(file, keys, sort_option::report_module, current_window()) ==
           status::done;
}

}  // namespace varnel::flow
