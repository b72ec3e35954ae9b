// The About box module: AboutCard in a window without caption or close box over the
// calling window, until its OK button.
#include <varnel/card.h>
#include <varnel/embedded_cards.h>
#include <varnel/flow/module_entry.h>
#include <varnel/flow/module_kit.h>
#include <varnel/windows.h>

namespace {

using namespace varnel;

// The About box binds no service.
flow::LoadedModule loaded("VRN21-01", {}, CardSet::from_embedded(embedded_cards()));

}  // namespace

VARNEL_MODULE_ENTRY VRN_2_1___ABOUT(WindowId parent) {
    if (!loaded.enter(parent)) return;
    Card& card = loaded.module().cards.card("AboutCard");
    const WindowId window = open_card_window({"About Varnel", 0, {268, 228, 504, 338}, {0, 0}});
    if (window == 0) return;
    // Only OK closes the box; Esc and other clicks show it again.
    Event event;
    do {
        run_card(card, event);
    } while (!event.clicked("A-OKBtn"));
    close_card_window(window);
}
