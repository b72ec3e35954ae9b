#include <varnel/flow/services.h>

namespace varnel::flow {

bool set_service(Services& services, std::string_view name, void* address) {
    // A bound address is converted back to the procedure type it was exported with.
#define VARNEL_SET_SLOT(slot)                                               \
    if (name == #slot) {                                                    \
        services.slot = reinterpret_cast<decltype(services.slot)>(address); \
        return true;                                                        \
    }
    VARNEL_SERVICES(VARNEL_SET_SLOT)
#undef VARNEL_SET_SLOT
    return false;
}

bool is_service(std::string_view name) {
#define VARNEL_IS_SLOT(slot) \
    if (name == #slot) return true;
    VARNEL_SERVICES(VARNEL_IS_SLOT)
#undef VARNEL_IS_SLOT
    return false;
}

}  // namespace varnel::flow
