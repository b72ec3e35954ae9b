#pragma once

#include <string_view>

#include <varnel/cardfile.h>
#include <varnel/flow/module.h>

// A report's own order, and the order a module leaves a case file in. A report reads the
// file in its order through its own handle and never sorts a file that other programs may
// have open; when the module ends, the file is in the main program's order (sorted once,
// only when its last sort did not leave it so).
namespace varnel::flow {

// Reads file in the order of field (ties in file order) through this handle only. False
// when the order could not be taken (the file is not open, field is no field of its card).
bool read_in_report_order(Cardfile& file, std::string_view field);

// Leaves file sorted by field: Sort_a_Cardfile with a one-item sort list and the report
// modules' option, only when the file's last sort did not leave it in that order. False
// when it had to be sorted and the sort was not done; the file then keeps its order.
bool leave_sorted_by(Module& module, Cardfile& file, std::string_view field);

}  // namespace varnel::flow
