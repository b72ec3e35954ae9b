#include <varnel/flow/file_order.h>

#include <varnel/status.h>
#include <varnel/text_list.h>
#include <varnel/windows.h>

namespace varnel::flow {

bool sort_by_field(Module& module, Cardfile& file, std::string_view field) {
    TextList keys;
    create_text_list(keys, 1);
    set_list_item(keys, 1, field);
    return module.bbx.Sort_a_Cardfile(file, keys, sort_option::report_module, current_window()) ==
           status::done;
}

}  // namespace varnel::flow
