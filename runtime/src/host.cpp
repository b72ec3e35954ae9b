#include <stdexcept>

#include <varnel/host.h>

namespace varnel {

namespace {
Host* installed = nullptr;
}

Host& host() {
    if (!installed) throw std::logic_error("no host is installed");
    return *installed;
}

void set_host(Host* h) { installed = h; }
bool has_host() { return installed != nullptr; }

}  // namespace varnel
