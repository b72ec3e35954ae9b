// VRN21-02: the child information report module.
#include <varnel/flow/module_entry.h>

#include <reports/info/info_module.h>

namespace {
varnel::info::InfoReportModule loaded(varnel::info::child_report());
}  // namespace

VARNEL_MODULE_ENTRY VRN_2_1___CHILD_INFO_RPT(varnel::WindowId parent) {
    loaded.enter(parent);
}
