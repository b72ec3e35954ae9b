// VRN21-03: the payee information report module. Its report flow comes with a later piece of work;
// until then entering the module returns at once to the main window.
#include <varnel/flow/module_entry.h>

VARNEL_MODULE_ENTRY VRN_2_1___PAYEE_INFO_RPT(varnel::WindowId parent) {
    (void)parent;
}
