// A module for tests of binding: a shared object that loads but lacks the entry
// procedure it is copied in for.
#include <varnel/flow/module_entry.h>

VARNEL_MODULE_ENTRY VRN_2_1___NOT_THE_ENTRY(varnel::WindowId parent) {
    (void)parent;
}
