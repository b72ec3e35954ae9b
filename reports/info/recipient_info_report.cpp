// VRN21-05: the recipient information report module. Its report flow comes with a later piece of
// work; until then entering the module returns at once to the main window.
#include <varnel/flow/module_entry.h>

VARNEL_MODULE_ENTRY VRN_2_1___RECIPINFRPT(varnel::WindowId parent) {
    (void)parent;
}
