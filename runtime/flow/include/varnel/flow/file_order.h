#pragma once

#include <string_view>

#include <varnel/cardfile.h>
#include <varnel/flow/module.h>

// A case file put into the order of one field, as the report and label modules do when
// they open it (the order they print in) and before they return (child-name order).
namespace varnel::flow {

// Sort_a_Cardfile with a one-item sort list holding field, passing the report modules'
// option. True when the sort was done; otherwise the file keeps its records and order.
bool sort_by_field(Module& module, Cardfile& file, std::string_view field);

}  // namespace varnel::flow
