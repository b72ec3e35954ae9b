#include "case_payments.h"

#include <varnel/card.h>
#include <varnel/record_names.h>
#include <varnel/record_test.h>
#include <varnel/status.h>

namespace varnel::statement {

int read_case_payments(Cardfile& file, const CaseOrder& order, std::vector<CasePayment>& payments) {
    payments.clear();
    if (!file.is_open() || !file.card()) return status::not_open;
    const CardDef& def = file.card()->def();
    RecordTest the_case;
    the_case.text_equals(def, varnel::payment_field::support_for, order.child_name)
        .text_equals(def, varnel::payment_field::payee_name, order.payee_name);
    const int st = each_record_passing(
        file, {the_case}, {varnel::payment_field::kind, varnel::payment_field::transaction_amount},
        {varnel::payment_field::date},
        [&](CardfileStore::Id, unsigned, const std::vector<double>& n,
            const std::vector<std::string>& t) {
            payments.push_back({t[0], static_cast<int>(n[0]), n[1]});
        });
    if (st != status::done) payments.clear();
    return st;
}

std::vector<CaseOrder> read_cases(Cardfile& file, std::vector<CardfileStore::Id>* records) {
    std::vector<CaseOrder> cases;
    if (!file.card() || read_in_order(file, {varnel::case_field::child_name}) != status::done)
        return cases;
    const Card& card = *file.card();
    const long count = count_records(file);
    move_record(move_mode::first, file);
    for (long i = 0; i < count; ++i) {
        if (read_record(file) != status::done) break;
        cases.push_back({card.text(varnel::case_field::case_number),
                         card.text(varnel::case_field::child_name),
                         card.text(varnel::case_field::payee_name),
                         card.text(varnel::case_field::recipient_name),
                         card.text(varnel::case_field::order_date),
                         card.number(varnel::case_field::payment_amount),
                         frequency_of_choice(card.choice(varnel::case_field::payment_frequency))});
        if (records) records->push_back(file.current_record());
        move_record(move_mode::next, file);
    }
    return cases;
}

}  // namespace varnel::statement
