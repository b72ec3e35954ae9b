#include <varnel/flow/file_order.h>

#include <string>

#include <varnel/status.h>
#include <varnel/text_list.h>
#include <varnel/windows.h>

namespace varnel::flow {

bool read_in_report_order(Cardfile& file, std::string_view field) {
    return read_in_order(file, {std::string(field)}) == status::done;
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
