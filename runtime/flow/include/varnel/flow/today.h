#pragma once

#include <string>

#include <varnel/flow/module.h>

// Today's date through the module's date services (get_the_date, assemble_date), in the
// forms the program shows it.
namespace varnel::flow {

enum class DateForm {
    entry = 1,   // MM-DD-YYYY, as a date field's mask holds it (a payment's date, a through date)
    header = 2,  // MM/DD/YYYY, as report headers and views show it
};

std::string todays_date(Module& module, DateForm form);

}  // namespace varnel::flow
