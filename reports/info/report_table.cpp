// The table of the four information reports: what makes each module its own.
#include <reports/info/info_report.h>

namespace varnel::info {

const Report& child_report() {
    static const Report r{
        "VRN21-02", "CPR Child Name", false, "R-ChildInfo-V", "R-ChildInfo-P",
        "R-CI-Date", "R-CI-Pg#", "R-CI-Filename",
        {"R-CI-BORBtn", "R-CI-PrevBtn", "R-CI-NextBtn", "R-CI-EORBtn"},
        "R-CI-PrtDisplayedList", "R-CI-PrtEntireFile", "R-CI-ExitBtn",
        "R-CIP-Date", "R-CIP-Pg#",
        {
            {"R-CI-CnameList", "R-CIP-CnameList", Source::text, "CPR Child Name"},
            {"R-CI-CSSNList", "R-CIP-CSSNList", Source::text, "CPR Child SSN"},
            {"R-CI-Case#List", "R-CIP-Case#List", Source::text, "CPR Case Number"},
            {"R-CI-SupportAmtList", "R-CIP-SupportAmtList", Source::amount},
            {"R-CI-SupportFreqList", "R-CIP-SupportFreqList", Source::frequency},
        }};
    return r;
}

const Report& payee_report() {
    static const Report r{
        "VRN21-03", "CPR Payee Name", true, "R-PayeeInfo-V", "R-PayeeInfo-P",
        "R-PI-Date", "R-PI-Pg#", "R-PI-Filename",
        {"R-PI-BORBtn", "R-PI-PrevListBtn", "R-PI-NextListBtn", "R-PI-EORBtn"},
        "R-PI-PrtDispListBtn", "R-PI-PrtEntFileBtn", "R-PI-ExitBtn",
        "R-PIP-Date", "R-PIP-Pg#",
        {
            {"R-PI-PnameList", "R-PIP-PnameList", Source::text, "CPR Payee Name"},
            {"R-PI-PSSNList", "R-PIP-PSSNList", Source::text, "CPR Payee SSN"},
            {"R-PI-PCase#List", "R-PIP-PCase#List", Source::text, "CPR Case Number"},
            {"R-PI-OrderDtList", "R-PIP-OrderDtList", Source::text, "CPR Order Date"},
            {"R-PI-PSupportAmtList", "R-PIP-PSupportAmtList", Source::amount},
            {"R-PI-PFreqList", "R-PIP-PFreqList", Source::frequency},
        }};
    return r;
}

const Report& payee_insurance_report() {
    static const Report r{
        "VRN21-04", "CPR Payee Name", true, "R-PayeeIns-V", "R-PayeeIns-P",
        "R-PINS-Date", "R-PINS-Pg#", "R-PINS-Filename",
        {"R-PINS-BORBtn", "R-PINS-PrevBtn", "R-PINS-NextBtn", "R-PINS-EORBtn"},
        "R-PINS-PrtDispListBtn", "R-PINS-PrtEntFileBtn", "R-PINS-ExitBtn",
        "R-PINSP-Date", "R-PINSP-Pg#",
        {
            {"R-PINS-PnameList", "R-PINSP-PnameList", Source::text, "CPR Payee Name"},
            {"R-PINS-Case#List", "R-PINSP-Case#List", Source::text, "CPR Case Number"},
            {"R-PINS-OrderDtList", "R-PINSP-OrderDtList", Source::text, "CPR Order Date"},
            {"R-PINS-InsStatusList", "R-PINSP-InsStatusList", Source::insurance},
        }};
    return r;
}

const Report& recipient_report() {
    static const Report r{
        "VRN21-05", "CPR Recipient Name", true, "R-RecipInfo-V", "R-RecipInfo-P",
        "R-RI-Date", "R-RI-Pg#", "R-RI-Filename",
        {"R-RI-BORBtn", "R-RI-PrevBtn", "R-RI-NextBtn", "R-RI-EORBtn"},
        "R-RI-PrtDispListBtn", "R-RI-PrtEntFileBtn", "R-RI-ExitBtn",
        "R-RIP-Date", "R-RIP-Pg#",
        {
            {"R-RI-RnameList", "R-RIP-RnameList", Source::text, "CPR Recipient Name"},
            {"R-RI-CnameList", "R-RIP-CnameList", Source::text, "CPR Child Name"},
            {"R-RI-OrderDtList", "R-RIP-OrderDtList", Source::text, "CPR Order Date"},
            {"R-RI-SupportAmtList", "R-RIP-SupportAmtList", Source::amount},
            {"R-RI-FreqList", "R-RIP-FreqList", Source::frequency},
        }};
    return r;
}

const std::vector<const Report*>& all_reports() {
    static const std::vector<const Report*> reports = {&child_report(), &payee_report(),
                                                       &payee_insurance_report(),
                                                       &recipient_report()};
    return reports;
}

const flow::BindingTable& services_table() {
    static const flow::BindingTable table = {
        {"BBXLIB.DLL",
         {"Filebox", "Sort_a_Cardfile", "get_the_date", "assemble_date", "Find_First_File",
          "Load_Sound", "Play_Loaded_sound", "Wait_For_Completed_Sound", "Eject_Loaded_Sound",
          "PrintBox", "Start_Print_Document", "Initialize_Printer", "Print_a_Card",
          "End_Print_Document"}},
        {"bbxpwr.dll", {"Clear_a_List"}},
    };
    return table;
}

}  // namespace varnel::info
