#include <varnel/event.h>

namespace varnel {

const char* event_kind_name(Event::Kind k) {
    switch (k) {
        case Event::Kind::button:
            return "button";
        case Event::Kind::menu:
            return "menu";
        case Event::Kind::close:
            return "close";
        case Event::Kind::empty:
            return "empty";
        case Event::Kind::none:
            break;
    }
    return "none";
}

}  // namespace varnel
