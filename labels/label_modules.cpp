// The table of the two label modules: whose fields make a label, and the cards of each
// module's label search (the choice card is the same in both).
#include <labels/label_module.h>
#include <varnel/record_names.h>

namespace varnel::labels {
namespace {

using flow::Compare;
using flow::SearchOption;

constexpr int name_prefix = 5;      // letters of a name compared
constexpr int address_prefix = 10;  // characters of an address or city/state/zip

// Entry card windows over the choice card's window.
constexpr Rect name_window{18, 20, 203, 124};
constexpr Rect address_window{10, 20, 220, 124};
constexpr Point entry_origin{8, 4};

// The choice card's window over the custom label card's window.
constexpr Rect choice_window{172, 40, 397, 178};
constexpr Point choice_origin{8, 5};

// Choice k of SLPM-Options is options[k - 1]: name, address, city/state/zip.
// clang-format off
constexpr SearchOption payee_options[] = {
    {"LP-Srch-Pname", "SPN-PayeeName", "SPN-ContBtn", "SPN-CancelBtn", varnel::case_field::payee_name,
     Compare::prefix, name_prefix, name_window, entry_origin},
    {"LP-Srch-Addr", "SPA-PayeeAddr", "SPA-ContBtn", "SPA-CancelBtn", varnel::case_field::payee_address,
     Compare::prefix, address_prefix, address_window, entry_origin},
    {"LP-Srch-PCSZ", "SPC-PayeeCSZ", "SPC-ContBtn", "SPC-CancelBtn", varnel::case_field::payee_city,
     Compare::prefix, address_prefix, address_window, entry_origin},
};

constexpr SearchOption recipient_options[] = {
    {"LP-Srch-Rname", "SRN-RName", "SRN-ContBtn", "SRN-CancelBtn", varnel::case_field::recipient_name,
     Compare::prefix, name_prefix, name_window, entry_origin},
    {"LP-Srch-Addr", "SRA-RAddr", "SRA-ContBtn", "SRA-CancelBtn", varnel::case_field::recipient_address,
     Compare::prefix, address_prefix, address_window, entry_origin},
    {"LP-Srch-RCSZ", "SRC-RCSZ", "SRC-ContBtn", "SRC-CancelBtn", varnel::case_field::recipient_city,
     Compare::prefix, address_prefix, address_window, entry_origin},
};
// clang-format on

constexpr flow::SearchTable search_over(std::span<const SearchOption> options) {
    return {"LP-Srch-Main",
            "SLPM-Options",
            "SLPM-ContBtn",
            "SLPM-CancelBtn",
            choice_window,
            choice_origin,
            flow::NoOptionRule::on_continue,
            options};
}

}  // namespace

constinit const LabelModuleTable payee_labels{
    "VRN21-08",
    {varnel::case_field::payee_name, varnel::case_field::payee_address,
     varnel::case_field::payee_city},
    search_over(payee_options),
};

constinit const LabelModuleTable recipient_labels{
    "VRN21-09",
    {varnel::case_field::recipient_name, varnel::case_field::recipient_address,
     varnel::case_field::recipient_city},
    search_over(recipient_options),
};

flow::BindingTable binding_table() {
    return {
        {"BBXLIB.DLL",
         {"Filebox", "Sort_a_Cardfile", "Load_Sound", "Play_Loaded_sound", "Eject_Loaded_Sound",
          "PrintBox", "Start_Print_Document", "Initialize_Printer", "Print_a_Card",
          "End_Print_Document", "Sort_a_List", "GET_TEXT_OBJECT_LENGTH", "copy_text_from_text",
          "GET_CHARACTER_S_VALUE", "Set_Printer_Font", "set_chosen_object"}},
        {"bbxpwr.dll", {"Clear_a_List"}},
    };
}

}  // namespace varnel::labels
