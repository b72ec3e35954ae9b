// The frame a period-report module enters, made once per module: each module links its own
// copy of this library, so the statics below are that module's alone.
#include <varnel/embedded_cards.h>

#include "period_reports.h"

namespace varnel::reports {

PeriodReports& module_frame(const ModuleTable& table, const flow::ModuleServices& bound) {
    static flow::Module module = [&] {
        flow::Module made;
        made.bbx = bound.services();
        made.cards = CardSet::from_embedded(embedded_cards());
        return made;
    }();
    static PeriodReports reports(table, module);
    return reports;
}

}  // namespace varnel::reports
