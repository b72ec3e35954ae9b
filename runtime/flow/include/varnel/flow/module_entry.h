#pragma once

#include <varnel/host.h>

// A module's entry procedure: exported under its name in capitals, called by the main
// program with the handle of its current window; the only symbol a module exports.
#define VARNEL_MODULE_ENTRY extern "C" __attribute__((visibility("default"))) void
