// The table of the four information reports: what makes each module its own.
#include <reports/info/info_report.h>
#include <varnel/record_names.h>

namespace varnel::info {

// Built on the first call and then kept, so each caller gets the same Report and its address stays
// good for all_reports(). The designated initializers have to follow the order in which Report
// declares its members. A column is a view list, a print list, a source and, for Source::text, the
// record field it shows; amount, frequency and insurance columns leave the field at its default.
// The first column shows the sort key, and the tests read it as the name column.
const Report& child_report() {
    static const Report r{
        .module = "VRN21-02",
        .sort_key = varnel::case_field::child_name,
        .view_card = "R-ChildInfo-V",
        .print_card = "R-ChildInfo-P",
        .view_date = "R-CI-Date",
        .view_page = "R-CI-Pg#",
        .view_file = "R-CI-Filename",
        .paging = {"R-CI-BORBtn", "R-CI-PrevBtn", "R-CI-NextBtn", "R-CI-EORBtn"},
        .print_shown = "R-CI-PrtDisplayedList",
        .print_all = "R-CI-PrtEntireFile",
        .exit = "R-CI-ExitBtn",
        .print_date = "R-CIP-Date",
        .print_page = "R-CIP-Pg#",
        .columns =
            {
                {"R-CI-CnameList", "R-CIP-CnameList", Source::text, varnel::case_field::child_name},
                {"R-CI-CSSNList", "R-CIP-CSSNList", Source::text, varnel::case_field::child_ssn},
                {"R-CI-Case#List", "R-CIP-Case#List", Source::text,
                 varnel::case_field::case_number},
                {"R-CI-SupportAmtList", "R-CIP-SupportAmtList", Source::amount},
                {"R-CI-SupportFreqList", "R-CIP-SupportFreqList", Source::frequency},
            },
    };
    return r;
}

// The view objects start with R-PI- and their print twins with R-PIP-, but the rest can't be
// worked out from another report: the paging buttons here are PrevListBtn and NextListBtn, where
// the child report has PrevBtn and NextBtn. Each name has to match an object on its card.
const Report& payee_report() {
    static const Report r{
        .module = "VRN21-03",
        .sort_key = varnel::case_field::payee_name,
        .view_card = "R-PayeeInfo-V",
        .print_card = "R-PayeeInfo-P",
        .view_date = "R-PI-Date",
        .view_page = "R-PI-Pg#",
        .view_file = "R-PI-Filename",
        .paging = {"R-PI-BORBtn", "R-PI-PrevListBtn", "R-PI-NextListBtn", "R-PI-EORBtn"},
        .print_shown = "R-PI-PrtDispListBtn",
        .print_all = "R-PI-PrtEntFileBtn",
        .exit = "R-PI-ExitBtn",
        .print_date = "R-PIP-Date",
        .print_page = "R-PIP-Pg#",
        .columns =
            {
                {"R-PI-PnameList", "R-PIP-PnameList", Source::text, varnel::case_field::payee_name},
                {"R-PI-PSSNList", "R-PIP-PSSNList", Source::text, varnel::case_field::payee_ssn},
                {"R-PI-PCase#List", "R-PIP-PCase#List", Source::text,
                 varnel::case_field::case_number},
                {"R-PI-OrderDtList", "R-PIP-OrderDtList", Source::text,
                 varnel::case_field::order_date},
                {"R-PI-PSupportAmtList", "R-PIP-PSupportAmtList", Source::amount},
                {"R-PI-PFreqList", "R-PIP-PFreqList", Source::frequency},
            },
    };
    return r;
}

// Shares its sort key with payee_report(), so both list the cases in the same order. The last
// column turns the insurance choice into words instead of copying a field: choice 1 shows as
// "Provided", 2 as "NOT Provided", and no choice leaves the cell empty.
const Report& payee_insurance_report() {
    static const Report r{
        .module = "VRN21-04",
        .sort_key = varnel::case_field::payee_name,
        .view_card = "R-PayeeIns-V",
        .print_card = "R-PayeeIns-P",
        .view_date = "R-PINS-Date",
        .view_page = "R-PINS-Pg#",
        .view_file = "R-PINS-Filename",
        .paging = {"R-PINS-BORBtn", "R-PINS-PrevBtn", "R-PINS-NextBtn", "R-PINS-EORBtn"},
        .print_shown = "R-PINS-PrtDispListBtn",
        .print_all = "R-PINS-PrtEntFileBtn",
        .exit = "R-PINS-ExitBtn",
        .print_date = "R-PINSP-Date",
        .print_page = "R-PINSP-Pg#",
        .columns =
            {
                {"R-PINS-PnameList", "R-PINSP-PnameList", Source::text,
                 varnel::case_field::payee_name},
                {"R-PINS-Case#List", "R-PINSP-Case#List", Source::text,
                 varnel::case_field::case_number},
                {"R-PINS-OrderDtList", "R-PINSP-OrderDtList", Source::text,
                 varnel::case_field::order_date},
                {"R-PINS-InsStatusList", "R-PINSP-InsStatusList", Source::insurance},
            },
    };
    return r;
}

// Sorted by recipient, so the recipient leads and the child's name is an ordinary second column. A
// file kept in child-name order is therefore shown here in another order than its own.
const Report& recipient_report() {
    static const Report r{
        .module = "VRN21-05",
        .sort_key = varnel::case_field::recipient_name,
        .view_card = "R-RecipInfo-V",
        .print_card = "R-RecipInfo-P",
        .view_date = "R-RI-Date",
        .view_page = "R-RI-Pg#",
        .view_file = "R-RI-Filename",
        .paging = {"R-RI-BORBtn", "R-RI-PrevBtn", "R-RI-NextBtn", "R-RI-EORBtn"},
        .print_shown = "R-RI-PrtDispListBtn",
        .print_all = "R-RI-PrtEntFileBtn",
        .exit = "R-RI-ExitBtn",
        .print_date = "R-RIP-Date",
        .print_page = "R-RIP-Pg#",
        .columns =
            {
                {"R-RI-RnameList", "R-RIP-RnameList", Source::text,
                 varnel::case_field::recipient_name},
                {"R-RI-CnameList", "R-RIP-CnameList", Source::text, varnel::case_field::child_name},
                {"R-RI-OrderDtList", "R-RIP-OrderDtList", Source::text,
                 varnel::case_field::order_date},
                {"R-RI-SupportAmtList", "R-RIP-SupportAmtList", Source::amount},
                {"R-RI-FreqList", "R-RIP-FreqList", Source::frequency},
            },
    };
    return r;
}

// The pointers refer to the function-local statics above, so the vector owns nothing and they
// never dangle. A new report has to be added here to be covered by the tests that loop over this
// list.
const std::vector<const Report*>& all_reports() {
    static const std::vector<const Report*> reports = {
        &child_report(), &payee_report(), &payee_insurance_report(), &recipient_report()};
    return reports;
}

// Groups the service names by the library they are listed under: Clear_a_List alone under the
// second, the others under the first. Like the reports, the table is built once and handed out by
// reference.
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
