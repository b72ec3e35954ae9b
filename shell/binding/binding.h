#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <varnel/host.h>

#include <shell/service_slots.h>

// Binding by name at start-up: every module of the binding table is loaded in table
// order and every procedure it names is looked up in that module's exported names,
// letter case ignored. The first failure is shown in a system message box and stops the
// binding.
namespace varnel::shell {

struct ModuleBinding {
    std::string file;                     // as the table spells it: "VRN21-06.DLL"
    std::vector<std::string> procedures;  // as the table spells them, in lookup order
};
using BindingTable = std::vector<ModuleBinding>;

// The program's own table, compiled in from binding_table.txt.
std::string_view program_binding_table();

// Reads a table: a module file name at the start of a line, its procedures on the
// indented lines below it; '#' starts a comment line. Nothing when the text is not a
// table (no module, a module without procedures, a procedure before any module).
std::optional<BindingTable> parse_binding_table(std::string_view text);

// "VRN21-06.DLL" -> "VRN21-06.so": the same base name with this platform's extension.
std::string platform_module_name(std::string_view table_file);

// The entry in folder whose name equals file_name, letter case ignored ("" when none).
// An exact match wins over one that differs in case only.
std::string find_file_ignoring_case(const std::string& folder, std::string_view file_name);

// Where the modules are: VARNEL_MODULE_DIR when set, else <program dir>/../lib/varnel.
std::string module_folder();

// The names of the functions a shared object exports, read from its ELF dynamic symbol
// table (.dynsym/.dynstr). Nothing when the file is not a readable ELF shared object.
std::optional<std::vector<std::string>> exported_functions(const std::string& path);

// Which failure ended a binding, with the message box it showed.
struct BindingFailure {
    std::string caption;  // "Can't Load Module" or "Can't Find"
    std::string text;
};

// The modules loaded by one binding, kept loaded until unload() (or destruction), which
// unloads them in table order.
class Binding {
  public:
    Binding() = default;
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;
    ~Binding();

    // Loads and looks up everything in table order from folder. On the first failure
    // shows the message box through host() (error icon), stops and returns false; the
    // modules loaded so far stay loaded until unload().
    bool bind(const BindingTable& table, const std::string& folder);

    // The address bound for a procedure, by its table spelling; nullptr when not bound.
    void* procedure(std::string_view name) const;
    const std::optional<BindingFailure>& failure() const { return failure_; }
    // Module files in the order they were loaded.
    std::vector<std::string> loaded_modules() const;

    void unload();

  private:
    struct Loaded {
        std::string file;  // table spelling
        void* handle = nullptr;
    };
    struct Bound {
        std::string name;  // table spelling
        void* address = nullptr;
    };
    void fail(std::string caption, std::string text);

    std::vector<Loaded> modules_;
    std::vector<Bound> procedures_;
    std::optional<BindingFailure> failure_;
};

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
    ModuleEntry about = nullptr;                     // VRN_2_1___About
};

// Copies the bound addresses into the program's slots; false when one is not bound.
bool fill_service_slots(const Binding& binding, ServiceSlots& slots);
bool fill_module_entries(const Binding& binding, ModuleEntries& entries);

}  // namespace varnel::shell
