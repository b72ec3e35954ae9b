// VRN21-05: the recipient information report module.
#include <varnel/flow/module_entry.h>

#include <reports/info/info_module.h>

VARNEL_MODULE_ENTRY VRN_2_1___RECIPINFRPT(varnel::WindowId parent) {
    varnel::info::enter_report(varnel::info::recipient_report(), parent);
}
