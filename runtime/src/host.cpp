#include <stdexcept>

#include <varnel/binding_failure.h>
#include <varnel/host.h>

namespace varnel {

namespace {
Host* installed = nullptr;
bool failed_binding = false;
}  // namespace

Host& host() {
    if (!installed) throw std::logic_error("no host is installed");
    return *installed;
}

void set_host(Host* h) {
    installed = h;
}
bool has_host() {
    return installed != nullptr;
}

void note_binding_failure() {
    failed_binding = true;
}
bool binding_failed() {
    return failed_binding;
}
void clear_binding_failure() {
    failed_binding = false;
}

}  // namespace varnel
