// The utility pack: file copy and list clearing, under their exported names.
#include <varnel/bbx.h>
#include <varnel/services.h>
#include <varnel/status.h>

using namespace varnel;

#define VARNEL_EXPORT extern "C" __attribute__((visibility("default")))

VARNEL_EXPORT int Copy_a_File(const std::string& from, const std::string& to, WindowId window) {
    (void)window;
    return services::copy_file(from, to);
}

VARNEL_EXPORT int Clear_a_List(Card& card, const std::string& list, WindowId window) {
    (void)window;
    if (card.def().find(list) < 0) return status::bad_argument;
    card.clear_list(list);
    return status::done;
}
