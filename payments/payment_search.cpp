// Payment search: pick a field on PMT-Srch-Main, type the value on that field's input
// card, and scan the payment file from its first record until a record matches.
#include <payments/payment_search.h>

#include <varnel/flow/option_search.h>

#include <payments/payment_card.h>
#include <shell/messages.h>

namespace varnel::payments {
namespace {

using flow::Compare;
using flow::SearchOption;

constexpr const char* no_option_message = "  A search option was not selected.";
constexpr const char* not_found_message = "                Record not found.";
constexpr int name_prefix = 5;

// clang-format off
constexpr SearchOption options[] = {
    {"PMT-Srch-TranDt", "PTD-TranDt", "PTD-ContBtn", "PTD-CancelBtn", field::date,
     Compare::whole_text, 0, {28, 86, 188, 162}, {1, 2}},
    {"PMT-Srch-Pname", "SPPN-PayeeName", "SPPN-ContBtn", "SPPN-CancelBtn", field::payee_name,
     Compare::prefix, name_prefix, {21, 79, 195, 173}, {1, 4}},
    {"PMT-Srch-SptFor", "SSF-SupportFor", "SSF-ContBtn", "SSF-CancelBtn", field::support_for,
     Compare::prefix, name_prefix, {21, 79, 195, 173}, {1, 4}},
    {"PMT-Srch-Amt2P", "SAP-Amt2Pay", "SAP-ContBtn", "SAP-CancelBtn", field::amount_to_pay,
     Compare::number, 0, {11, 28, 173, 104}, {1, 2}},
    {"PMT-Srch-TrnAmt", "STA-TransAmt", "STA-ContBtn", "STA-CancelBtn", field::transaction_amount,
     Compare::number, 0, {11, 28, 173, 104}, {1, 2}},
};
// clang-format on

constexpr flow::SearchTable table{"PMT-Srch-Main",
                                  "PMTFS-Options",
                                  "PMTFS-ContBtn",
                                  "PMTFS-CancelBtn",
                                  {179, 71, 370, 223},
                                  {8, 4},
                                  flow::NoOptionRule::unless_cancel,
                                  options};

}  // namespace

void search_payments(shell::Program& program) {
    flow::run_option_search(program, table,
                            {no_option_message, not_found_message, shell::message_window::stop},
                            program.payment_file, program.cards.card(payment_card_name));
}

}  // namespace varnel::payments
