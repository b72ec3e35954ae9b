#include <shell/binding/binding.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace varnel::shell {

std::string module_folder() {
    if (const char* dir = std::getenv("VARNEL_MODULE_DIR"); dir && *dir) return dir;
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return VARNEL_MODULE_SUBDIR;
    return (exe.parent_path() / ".." / VARNEL_MODULE_SUBDIR).lexically_normal().string();
}

namespace {

bool take(const Binding& binding, std::string_view name, ModuleEntry& slot) {
    // A bound address is converted back to the procedure type it was exported with.
    slot = reinterpret_cast<ModuleEntry>(binding.procedure(name));
    return slot != nullptr;
}

}  // namespace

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
    ok &= take(b, "VRN_2_1___Statement", e.statement_of_account);
    ok &= take(b, "VRN_2_1___About", e.about);
    return ok;
}

}  // namespace varnel::shell
