// VRN21-06: the payment reports module. Its binding table; the report flow is the period
// reports' frame (period_reports.h) with the payment reports' table.
#include <varnel/card.h>
#include <varnel/embedded_cards.h>
#include <varnel/flow/module_entry.h>
#include <varnel/flow/module_kit.h>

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
flow::LoadedModule loaded(reports::payment_reports.name, services_table,
                          CardSet::from_embedded(embedded_cards()));
reports::PeriodReports frame(reports::payment_reports, loaded.module());

}  // namespace

VARNEL_MODULE_ENTRY REPORTS___PAYMENT(WindowId parent) {
    if (loaded.enter(parent)) frame.enter(parent);
}
