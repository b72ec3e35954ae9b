// VRN21-08: the payee mailing labels module: the label flow over the payee's fields.
#include <varnel/card.h>
#include <varnel/embedded_cards.h>
#include <varnel/flow/module_entry.h>
#include <varnel/flow/module_kit.h>

#include <labels/label_module.h>

namespace {

varnel::labels::LabelModule label_module;
varnel::flow::LoadedModule loaded(varnel::labels::payee_labels.module,
                                  varnel::labels::binding_table(),
                                  varnel::CardSet::from_embedded(varnel::embedded_cards()),
                                  label_module);

}  // namespace

VARNEL_MODULE_ENTRY VRN_2_1___PML(varnel::WindowId parent) {
    if (loaded.enter(parent))
        varnel::labels::run_label_module(label_module, varnel::labels::payee_labels, parent);
}
