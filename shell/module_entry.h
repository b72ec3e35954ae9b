#pragma once

#include <varnel/card.h>
#include <varnel/host.h>

// A module's entry procedure: exported under its name in capitals, called by the main
// program with the handle of its current window; the only symbol a module exports.
#define VARNEL_MODULE_ENTRY extern "C" __attribute__((visibility("default"))) void

// Offered by the program, which exports it (shell/program.exports): a module tells it of
// its own cards so that the automation driver can read them. Loaded anywhere else (a
// test of binding), the module finds no such procedure and goes on without it.
extern "C" __attribute__((weak, visibility("default"))) void varnel_module_cards(
    const char* module, varnel::CardSet* cards);

namespace varnel::shell {

// Called by a module at its first entry, once the program has set up its own cards.
inline void offer_module_cards(const char* module, CardSet& cards) {
    if (&varnel_module_cards != nullptr) varnel_module_cards(module, &cards);
}

}  // namespace varnel::shell
