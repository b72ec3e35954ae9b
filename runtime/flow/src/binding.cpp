#include <varnel/flow/binding.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#include <varnel/binding_failure.h>
#include <varnel/host.h>

namespace varnel::flow {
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

bool is_service_library(std::string_view table_file) {
    const std::string name = platform_module_name(table_file);
    return equal_ignoring_case(name, "BBXLIB.so") || equal_ignoring_case(name, "bbxpwr.so");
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

Binding::~Binding() {
    unload();
}

void Binding::fail(std::string caption, std::string text) {
    failure_ = BindingFailure{caption, text};
    if (has_host())
        host().message_box(caption, text, MessageIcon::error);
    else
        std::cerr << caption << ": " << text << "\n";
}

bool Binding::bind(const BindingTable& table, const std::string& folder) {
    failure_.reset();
    for (const ModuleBinding& module : table) {
        const std::string path = find_file_ignoring_case(folder, platform_module_name(module.file));
        void* handle = path.empty() ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            if (path.empty())
                std::cerr << "varnel: " << platform_module_name(module.file) << " not found in "
                          << folder << "\n";
            else
                std::cerr << "varnel: " << dlerror() << "\n";
            fail("Can't Load Module", module.file);
            return false;
        }
        modules_.push_back({module.file, handle});
        if (binding_failed()) {
            // The module could not bind its own services; it has said so already.
            failure_ = BindingFailure{"", module.file};
            return false;
        }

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

bool take_services(const Binding& binding, const BindingTable& table, Services& services) {
    for (const ModuleBinding& module : table) {
        if (!is_service_library(module.file)) continue;
        for (const std::string& procedure : module.procedures)
            if (!set_service(services, procedure, binding.procedure(procedure))) return false;
    }
    return true;
}

std::string this_module_folder() {
    if (const char* dir = std::getenv("VARNEL_MODULE_DIR"); dir && *dir) return dir;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&this_module_folder), &info) == 0 || !info.dli_fname)
        return ".";
    return std::filesystem::path(info.dli_fname).parent_path().string();
}

ModuleServices::ModuleServices(const BindingTable& table) {
    bound_ =
        binding_.bind(table, this_module_folder()) && take_services(binding_, table, services_);
    if (!bound_) {
        services_ = Services{};
        note_binding_failure();
    }
}

}  // namespace varnel::flow
