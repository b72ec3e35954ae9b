// VRN21-08: the payee mailing labels module. Its label flow comes with a later piece of work; until
// then entering the module returns at once to the main window.
#include <varnel/flow/module_entry.h>

VARNEL_MODULE_ENTRY VRN_2_1___PML(varnel::WindowId parent) {
    (void)parent;
}
