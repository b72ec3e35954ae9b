#include "case_payments.h"

#include <varnel/record_test.h>
#include <varnel/status.h>

namespace varnel::statement {

int read_case_payments(Cardfile& file, const CaseOrder& order, std::vector<CasePayment>& payments) {
    payments.clear();
    if (!file.is_open() || !file.card()) return status::not_open;
    const CardDef& def = file.card()->def();
    RecordTest the_case;
    the_case.text_equals(def, "PMT-SupportFor", order.child_name)
        .text_equals(def, "PMT-PayeeName", order.payee_name);
    const int st =
        each_record_passing(file, {the_case}, {"PMT-PmtArrChkBox", "PMT-TransAmt"}, {"PMT-Date"},
                            [&](CardfileStore::Id, unsigned, const std::vector<double>& n,
                                const std::vector<std::string>& t) {
                                payments.push_back({t[0], static_cast<int>(n[0]), n[1]});
                            });
    if (st != status::done) payments.clear();
    return st;
}

}  // namespace varnel::statement
