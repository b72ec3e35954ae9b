// Compiled into each of the four information modules: the module's own binding of its
// services and its own cards, both made when the module is loaded, and its working state.
#include <reports/info/info_module.h>

#include <varnel/card.h>
#include <varnel/embedded_cards.h>

namespace varnel::info {
namespace {

const flow::ModuleServices bound(services_table());
InfoModule loaded{{bound.services(), CardSet::from_embedded(embedded_cards()), 0}, {}};

}  // namespace

void enter_report(const Report& report, WindowId parent) {
    offer_module_cards(report.module, loaded.module.cards);
    run_report(loaded, report, parent);
}

}  // namespace varnel::info
