// VRN21-05: the recipient information report module.
#include <varnel/flow/module_entry.h>

#include <reports/info/info_module.h>

namespace {
varnel::info::InfoReportModule loaded(varnel::info::recipient_report());
}  // namespace

VARNEL_MODULE_ENTRY VRN_2_1___RECIPINFRPT(varnel::WindowId parent) {
    loaded.enter(parent);
}
