#include <shell/binding/binding.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

namespace varnel::shell {
namespace {

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// The exported name that matches a table name: the exact spelling when there is one,
// else the first that differs in case only.
const std::string* match_export(const std::vector<std::string>& exports, std::string_view name) {
    const std::string* found = nullptr;
    for (const std::string& e : exports) {
        if (e == name) return &e;
        if (!found && equal_ignoring_case(e, name)) found = &e;
    }
    return found;
}

}  // namespace

std::optional<BindingTable> parse_binding_table(std::string_view text) {
    BindingTable table;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);

        const std::string_view word = trim(line);
        if (word.empty() || word.front() == '#') continue;
        if (word.find_first_of(" \t") != std::string_view::npos) return std::nullopt;
        const bool indented = line.front() == ' ' || line.front() == '\t';
        if (!indented) {
            table.push_back({std::string(word), {}});
        } else {
            if (table.empty()) return std::nullopt;
            table.back().procedures.emplace_back(word);
        }
    }
    if (table.empty()) return std::nullopt;
    for (const ModuleBinding& m : table)
        if (m.procedures.empty()) return std::nullopt;
    return table;
}

std::string platform_module_name(std::string_view table_file) {
    const auto dot = table_file.rfind('.');
    const std::string_view base =
        dot == std::string_view::npos ? table_file : table_file.substr(0, dot);
    return std::string(base) + ".so";
}

std::string find_file_ignoring_case(const std::string& folder, std::string_view file_name) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name == file_name) return it->path().string();
        if (found.empty() && equal_ignoring_case(name, file_name)) found = it->path().string();
    }
    return found;
}

std::string module_folder() {
    if (const char* dir = std::getenv("VARNEL_MODULE_DIR"); dir && *dir) return dir;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return VARNEL_MODULE_SUBDIR;
    return (exe.parent_path() / ".." / VARNEL_MODULE_SUBDIR).lexically_normal().string();
}

Binding::~Binding() {
    unload();
}

void Binding::fail(std::string caption, std::string text) {
    failure_ = BindingFailure{caption, text};
    host().message_box(caption, text, MessageIcon::error);
}

bool Binding::bind(const BindingTable& table, const std::string& folder) {
    failure_.reset();
    for (const ModuleBinding& module : table) {
        const std::string path = find_file_ignoring_case(folder, platform_module_name(module.file));
        void* handle = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            if (path.empty())
                std::cerr << "vrn21: " << platform_module_name(module.file) << " not found in "
                          << folder << "\n";
            else
                std::cerr << "vrn21: " << dlerror() << "\n";
            fail("Can't Load Module", module.file);
            return false;
        }
        modules_.push_back({module.file, handle});

        const std::vector<std::string> exports =
            exported_functions(path).value_or(std::vector<std::string>{});
        for (const std::string& procedure : module.procedures) {
            const std::string* exported = match_export(exports, procedure);
            void* address = exported ? dlsym(handle, exported->c_str()) : nullptr;
            if (!address) {
                fail("Can't Find", procedure + "\n in \n" + module.file);
                return false;
            }
            procedures_.push_back({procedure, address});
        }
    }
    return true;
}

void* Binding::procedure(std::string_view name) const {
    for (const Bound& b : procedures_)
        if (b.name == name) return b.address;
    return nullptr;
}

std::vector<std::string> Binding::loaded_modules() const {
    std::vector<std::string> files;
    for (const Loaded& m : modules_) files.push_back(m.file);
    return files;
}

void Binding::unload() {
    procedures_.clear();
    for (Loaded& m : modules_) dlclose(m.handle);
    modules_.clear();
}

namespace {

template <typename F>
bool take(const Binding& binding, std::string_view name, F& slot) {
    // A bound address is converted back to the procedure type it was exported with.
    slot = reinterpret_cast<F>(binding.procedure(name));
    return slot != nullptr;
}

}  // namespace

bool fill_service_slots(const Binding& b, ServiceSlots& s) {
    bool ok = true;
    ok &= take(b, "Filebox", s.Filebox);
    ok &= take(b, "set_chosen_object", s.set_chosen_object);
    ok &= take(b, "Sort_a_Cardfile", s.Sort_a_Cardfile);
    ok &= take(b, "Compact_a_Cardfile", s.Compact_a_Cardfile);
    ok &= take(b, "PrintBox", s.PrintBox);
    ok &= take(b, "Initialize_Printer", s.Initialize_Printer);
    ok &= take(b, "Start_Print_Document", s.Start_Print_Document);
    ok &= take(b, "End_Print_Document", s.End_Print_Document);
    ok &= take(b, "Print_a_Card", s.Print_a_Card);
    ok &= take(b, "get_the_date", s.get_the_date);
    ok &= take(b, "assemble_date", s.assemble_date);
    ok &= take(b, "Load_Sound", s.Load_Sound);
    ok &= take(b, "Play_Loaded_sound", s.Play_Loaded_sound);
    ok &= take(b, "Eject_Loaded_Sound", s.Eject_Loaded_Sound);
    ok &= take(b, "copy_text_from_text", s.copy_text_from_text);
    ok &= take(b, "Text_to____2_Billion", s.Text_to____2_Billion);
    ok &= take(b, "Text_to____32767", s.Text_to____32767);
    ok &= take(b, "Copy_a_File", s.Copy_a_File);
    ok &= take(b, "Clear_a_List", s.Clear_a_List);
    return ok;
}

bool fill_module_entries(const Binding& b, ModuleEntries& e) {
    bool ok = true;
    ok &= take(b, "Reports___Payment", e.payment_reports);
    ok &= take(b, "Reports___Arrears", e.arrears_reports);
    ok &= take(b, "VRN_2_1___Child_Info_Rpt", e.child_info_report);
    ok &= take(b, "VRN_2_1___Payee_Info_Rpt", e.payee_info_report);
    ok &= take(b, "VRN_2_1___PayInsStRpt", e.payee_insurance_status);
    ok &= take(b, "VRN_2_1___RecipInfRpt", e.recipient_info_report);
    ok &= take(b, "VRN_2_1___PML", e.payee_mailing_labels);
    ok &= take(b, "VRN_2_1___RML", e.recipient_mailing_labels);
    ok &= take(b, "VRN_2_1___About", e.about);
    return ok;
}

}  // namespace varnel::shell
