// VRN21-07: the arrears reports module. Its report flow comes with a later piece of work; until
// then entering the module returns at once to the main window.
#include <varnel/flow/module_entry.h>

VARNEL_MODULE_ENTRY REPORTS___ARREARS(varnel::WindowId parent) {
    (void)parent;
}
