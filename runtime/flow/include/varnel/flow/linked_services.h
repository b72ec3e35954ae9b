#pragma once

#include <varnel/flow/services.h>

namespace varnel::flow {

// Fills every slot from the BBXLIB and bbxpwr the caller is linked with. For tests and
// benchmarks of flows: the program and its modules bind by name at start-up instead, so
// that they have no link-time dependency on the libraries they bind.
void bind_linked_services(Services& services);

}  // namespace varnel::flow
