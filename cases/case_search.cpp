#include <cases/case_search.h>

#include <varnel/flow/option_search.h>

#include <cases/case_card.h>
#include <cases/case_messages.h>
#include <shell/messages.h>

namespace varnel::cases {
namespace {

using flow::Compare;
using flow::SearchOption;

constexpr int prefix = 5;  // characters of a name or number compared
constexpr Rect name_window{21, 79, 195, 173};
constexpr Point name_origin{14, 4};
constexpr Rect date_window{28, 86, 188, 162};
constexpr Point date_origin{8, 3};

// Option k of CPRFS-Options is options[k - 1].
// clang-format off
constexpr SearchOption options[] = {
    {"CPR-Srch-Cname", "SCN-ChildName", "SCN-ContBtn", "SCN-CancelBtn", field::child_name,
     Compare::prefix, prefix, name_window, name_origin},
    {"CPR-Srch-Pname", "SPN-PayeeName", "SPN-ContBtn", "SPN-CancelBtn", field::payee_name,
     Compare::prefix, prefix, name_window, name_origin},
    {"CPR-Srch-Rname", "SRN-RecipientName", "SRN-ContBtn", "SRN-CancelBtn", field::recipient_name,
     Compare::prefix, prefix, name_window, name_origin},
    {"CPR-Srch-CSSN", "SCS-ChildSSN", "SCS-ContBtn", "SCS-CancelBtn", field::child_ssn,
     Compare::whole_text, 0, {2, 79, 212, 157}, {2, 3}},
    {"CPR-Srch-PSSN", "SPS-PayeeSSN", "SPS-ContBtn", "SPS-CancelBtn", field::payee_ssn,
     Compare::whole_text, 0, {-5, 79, 221, 157}, {9, 3}},
    {"CPR-Srch-RSSN", "SRS-RecipientSSN", "SRS-ContBtn", "SRS-CancelBtn", field::recipient_ssn,
     Compare::whole_text, 0, {-11, 80, 231, 158}, {10, 3}},
    {"CPR-Srch-Case#", "SC#-Case#", "SC#-ContBtn", "SC#-CancelBtn", field::case_number,
     Compare::prefix, prefix, name_window, name_origin},
    {"CPR-Srch-File#", "SF#-File#", "SF#-ContBtn", "SF#-CancelBtn", field::file_number,
     Compare::prefix, prefix, name_window, name_origin},
    {"CPR-Srch-Civil#", "SCV#-Civil#", "SCV#-ContBtn", "SCV#-CancelBtn", field::civil_number,
     Compare::prefix, prefix, name_window, name_origin},
    {"CPR-Srch-OrdrDt", "SOD-OrderDt", "SOD-ContBtn", "SOD-CancelBtn", field::order_date,
     Compare::whole_text, 0, date_window, date_origin},
    {"CPR-Srch-PmtAmt", "SPA-PmtAmt", "SPA-ContBtn", "SPA-CancelBtn", field::payment_amount,
     Compare::number, 0, date_window, date_origin},
};
// clang-format on

constexpr flow::SearchTable table{"CPR-Srch-Main",
                                  "CPRFS-Options",
                                  "CPRFS-ContBtn",
                                  "CPRFS-CancelBtn",
                                  {190, 62, 411, 330},
                                  {22, 3},
                                  flow::NoOptionRule::unless_cancel,
                                  options};

}  // namespace

void search_case_file(shell::Program& program, Card& case_card) {
    flow::run_option_search(
        program, table,
        {message::no_search_option, message::record_not_found, shell::message_window::stop},
        program.case_file, case_card);
}

}  // namespace varnel::cases
