#pragma once

namespace varnel {

// A module binds its own services when it is loaded. A failure it meets (shown to the
// person already) is noted here, in the run-time library that every module shares, so
// that the program loading the module stops binding and ends.
void note_binding_failure();
bool binding_failed();
void clear_binding_failure();

}  // namespace varnel
