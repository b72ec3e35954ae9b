#include <varnel/flow/today.h>

#include <varnel/windows.h>

namespace varnel::flow {

std::string todays_date(Module& module, DateForm form) {
    const WindowId w = current_window();
    int month = 0, day = 0, year = 0, weekday = 0;
    module.bbx.get_the_date(month, day, year, weekday, w);
    std::string date;
    module.bbx.assemble_date(month, day, year, weekday, static_cast<int>(form), 0, date, w);
    return date;
}

}  // namespace varnel::flow
