#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <varnel/flow/services.h>

// Binding by name: every module of a binding table is loaded in table order and every
// procedure it names is looked up in that module's exported names, letter case ignored.
// The first failure is shown in a system message box and stops the binding. The main
// program binds its table at start-up; each module binds its own table of services when
// it is loaded.
namespace varnel::flow {

struct ModuleBinding {
    std::string file;                     // as the table spells it: "VRN21-06.DLL"
    std::vector<std::string> procedures;  // as the table spells them, in lookup order
};
using BindingTable = std::vector<ModuleBinding>;

// Reads a table: a module file name at the start of a line, its procedures on the
// indented lines below it; '#' starts a comment line. Nothing when the text is not a
// table (no module, a module without procedures, a procedure before any module).
std::optional<BindingTable> parse_binding_table(std::string_view text);

// "VRN21-06.DLL" -> "VRN21-06.so": the same base name with this platform's extension.
std::string platform_module_name(std::string_view table_file);

// The entry in folder whose name equals file_name, letter case ignored ("" when none).
// An exact match wins over one that differs in case only.
std::string find_file_ignoring_case(const std::string& folder, std::string_view file_name);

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
    // shows the message box (error icon), stops and returns false; the modules loaded so
    // far stay loaded until unload(). A module whose own binding failed while it was
    // being loaded (it showed its message) stops the binding too.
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

// Puts every procedure of the table that names a service into its slot. False when the
// table names a procedure of BBXLIB or bbxpwr that is no service of the list.
bool take_services(const Binding& binding, const BindingTable& table, Services& services);

// The folder a module is loaded from: VARNEL_MODULE_DIR when set, else the folder of the
// shared object this code is linked into (the module itself).
std::string this_module_folder();

// A module's own binding, made when the module is loaded: its table of services bound
// by name from the module folder. A failure is shown as the program shows its own and
// noted for the program (binding_failure.h); the slots then stay empty.
class ModuleServices {
  public:
    explicit ModuleServices(const BindingTable& table);
    const Services& services() const { return services_; }
    bool bound() const { return bound_; }

  private:
    Binding binding_;
    Services services_;
    bool bound_ = false;
};

}  // namespace varnel::flow
