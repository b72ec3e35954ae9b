#pragma once

#include <varnel/card.h>
#include <varnel/flow/services.h>

namespace varnel::flow {

// What every flow works with: the services its module bound, the module's own copies of
// its cards (loaded once, kept for the run) and its one sound slot. The main program is
// one (shell::Program); each report module keeps one for the whole run.
struct Module {
    Services bbx;
    CardSet cards;
    int sound = 0;
};

}  // namespace varnel::flow
