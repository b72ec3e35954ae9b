#include <varnel/flow/linked_services.h>

namespace varnel::flow {

void bind_linked_services(Services& services) {
#define VARNEL_LINK_SLOT(name) services.name = &::name;
    VARNEL_SERVICES(VARNEL_LINK_SLOT)
#undef VARNEL_LINK_SLOT
}

}  // namespace varnel::flow
