// VRN21-04: the payee insurance status report module.
#include <varnel/flow/module_entry.h>

#include <reports/info/info_module.h>

VARNEL_MODULE_ENTRY VRN_2_1___PAYINSSTRPT(varnel::WindowId parent) {
    varnel::info::enter_report(varnel::info::payee_insurance_report(), parent);
}
