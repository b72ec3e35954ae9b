// VRN21-04: the payee insurance status report module.
#include <varnel/flow/module_entry.h>

#include <reports/info/info_module.h>

namespace {
varnel::info::InfoReportModule loaded(varnel::info::payee_insurance_report());
}  // namespace

VARNEL_MODULE_ENTRY VRN_2_1___PAYINSSTRPT(varnel::WindowId parent) {
    loaded.enter(parent);
}
