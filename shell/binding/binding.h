#pragma once

#include <string>
#include <string_view>

#include <varnel/flow/binding.h>
#include <varnel/host.h>

// The main program's binding: its own table, compiled in, bound at start-up with the
// flow library's binder (varnel/flow/binding.h).
namespace varnel::shell {

using flow::Binding;
using flow::BindingTable;

// The program's own table, compiled in from binding_table.txt.
std::string_view program_binding_table();

// Where the modules are: VARNEL_MODULE_DIR when set, else <program dir>/../lib/varnel.
std::string module_folder();

// The entry procedure of a module: called with the handle of the calling window.
using ModuleEntry = void (*)(WindowId parent);

// The bound entries of the nine modules, by the commands that enter them.
struct ModuleEntries {
    ModuleEntry payment_reports = nullptr;           // Reports___Payment
    ModuleEntry arrears_reports = nullptr;           // Reports___Arrears
    ModuleEntry child_info_report = nullptr;         // VRN_2_1___Child_Info_Rpt
    ModuleEntry payee_info_report = nullptr;         // VRN_2_1___Payee_Info_Rpt
    ModuleEntry payee_insurance_status = nullptr;    // VRN_2_1___PayInsStRpt
    ModuleEntry recipient_info_report = nullptr;     // VRN_2_1___RecipInfRpt
    ModuleEntry payee_mailing_labels = nullptr;      // VRN_2_1___PML
    ModuleEntry recipient_mailing_labels = nullptr;  // VRN_2_1___RML
    ModuleEntry statement_of_account = nullptr;      // VRN_2_1___Statement
    ModuleEntry about = nullptr;                     // VRN_2_1___About
};

// Copies the bound entry addresses into entries; false when one is not bound.
bool fill_module_entries(const Binding& binding, ModuleEntries& entries);

}  // namespace varnel::shell
