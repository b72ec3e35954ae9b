// VRN21-03: the payee information report module.
#include <varnel/flow/module_entry.h>

#include <reports/info/info_module.h>

namespace {
varnel::info::InfoReportModule loaded(varnel::info::payee_report());
}  // namespace

VARNEL_MODULE_ENTRY VRN_2_1___PAYEE_INFO_RPT(varnel::WindowId parent) {
    loaded.enter(parent);
}
