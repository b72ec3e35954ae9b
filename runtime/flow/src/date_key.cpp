#include <varnel/flow/date_key.h>

#include <varnel/record_names.h>
#include <varnel/windows.h>

namespace varnel::flow {

std::int32_t date_key(const Services& bbx, const std::string& date) {
    const WindowId w = current_window();
    std::string scratch;
    std::int32_t key = 0;
    bbx.copy_text_from_text(date, 7, work_text_capacity, scratch, 1, 4, w);
    bbx.copy_text_from_text(date, 1, work_text_capacity, scratch, 5, 2, w);
    bbx.copy_text_from_text(date, 4, work_text_capacity, scratch, 7, 2, w);
    bbx.Text_to____2_Billion(scratch, 1, key, w);
    return key;
}

}  // namespace varnel::flow
