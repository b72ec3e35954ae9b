// VRN21-08: the payee mailing labels module. It binds its own services and loads its own
// cards when it is loaded; its entry runs the label flow over the payee's fields.
#include <varnel/card.h>
#include <varnel/embedded_cards.h>
#include <varnel/flow/binding.h>
#include <varnel/flow/module_entry.h>

#include <labels/label_module.h>

namespace {

const varnel::flow::ModuleServices bound(varnel::labels::binding_table());
varnel::labels::LabelModule label_module(bound.services(),
                                         varnel::CardSet::from_embedded(varnel::embedded_cards()));

}  // namespace

VARNEL_MODULE_ENTRY VRN_2_1___PML(varnel::WindowId parent) {
    if (!bound.bound()) return;  // the program stops at the failure it was told of
    varnel::offer_module_cards(varnel::labels::payee_labels.module, label_module.cards);
    varnel::labels::run_label_module(label_module, varnel::labels::payee_labels, parent);
}
