// Compiled into each of the four information modules, with the module's own cards.
#include <reports/info/info_module.h>

#include <varnel/card.h>
#include <varnel/embedded_cards.h>

namespace varnel::info {

InfoReportModule::InfoReportModule(const Report& report)
    : report_(report),
      loaded_(report.module, services_table(), CardSet::from_embedded(embedded_cards())) {}

void InfoReportModule::enter(WindowId parent) {
    if (loaded_.enter(parent)) run_report(loaded_.module(), run_, report_, parent);
}

}  // namespace varnel::info
