// VRN21-06: the payment reports module. It binds its own services when it is loaded,
// carries its own cards and keeps its state for the whole run; the report flow is the
// period reports' frame (period_reports.h) with the payment reports' table.
#include <varnel/flow/binding.h>
#include <varnel/flow/module_entry.h>

#include "period_reports.h"

namespace {

using namespace varnel;

const flow::BindingTable services_table = {
    {"BBXLIB.DLL",
     {"Filebox", "Load_Sound", "Play_Loaded_sound", "Eject_Loaded_Sound", "set_chosen_object",
      "copy_text_from_text", "Text_to____2_Billion", "Find_First_File", "get_the_date",
      "assemble_date", "PrintBox", "Start_Print_Document", "Initialize_Printer",
      "End_Print_Document", "Print_a_Card", "Wait_For_Completed_Sound", "compare_text_to_text"}},
    {"bbxpwr.dll", {"Copy_a_File", "Clear_a_List"}},
};
const flow::ModuleServices bound(services_table);

}  // namespace

VARNEL_MODULE_ENTRY REPORTS___PAYMENT(WindowId parent) {
    reports::module_frame(reports::payment_reports, bound).enter(parent);
}
