// VRN21-10: the statement of account of one case. The person picks a case file, the case
// (a list of child names to search), a payment file and the date the statement runs
// through; the statement is then shown twenty lines a page, and can be printed or saved as
// CSV. Nothing is written to either file: both are opened to be read and closed again.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <varnel/atomic_file.h>
#include <varnel/cardfile.h>
#include <varnel/embedded_cards.h>
#include <varnel/flow/file_messages.h>
#include <varnel/flow/messages.h>
#include <varnel/flow/module_entry.h>
#include <varnel/flow/module_kit.h>
#include <varnel/flow/paged_view.h>
#include <varnel/flow/report_file.h>
#include <varnel/flow/today.h>
#include <varnel/money_text.h>
#include <varnel/status.h>
#include <varnel/text_rules.h>
#include <varnel/windows.h>

#include "case_payments.h"
#include "case_terms.h"
#include "interest.h"
#include "ledger.h"
#include "statement_csv.h"
#include "statement_options.h"
#include "statement_print.h"

namespace {

using namespace varnel;
using namespace varnel::statement;

const flow::BindingTable services_table = {
    {"BBXLIB.DLL",
     {"Filebox", "set_chosen_object", "get_the_date", "assemble_date", "Load_Sound",
      "Play_Loaded_sound", "Wait_For_Completed_Sound", "Eject_Loaded_Sound", "PrintBox",
      "Start_Print_Document", "Initialize_Printer", "Print_a_Card", "End_Print_Document"}},
    {"bbxpwr.dll", {"Clear_a_List"}},
};
flow::LoadedModule loaded("VRN21-10", services_table, CardSet::from_embedded(embedded_cards()));

flow::Module& module() {
    return loaded.module();
}

namespace message {
constexpr const char* case_file_not_opened = "   The case file could not be opened.";
constexpr const char* payment_file_not_opened = "  The payment file could not be opened.";
constexpr const char* payment_file_not_read = "   The payment file could not be read.";
constexpr const char* choose_a_case = "          Please choose a case.";
constexpr const char* no_cases = "     The case file holds no cases.";
constexpr const char* name_not_found = "     No child's name begins so.";
constexpr const char* terms_not_kept = "  The choices were not kept in the file.";
constexpr const char* terms_changed = "Another window changed the case's terms.";
constexpr const char* case_removed = "   Another window deleted this case.";
constexpr const char* csv_not_saved = "    The statement was not saved.";
static_assert(flow::fit_the_message_line({case_file_not_opened, payment_file_not_opened,
                                          payment_file_not_read, choose_a_case, no_cases,
                                          name_not_found, terms_not_kept, terms_changed,
                                          case_removed, csv_not_saved}),
              "a message is longer than the message line");
}  // namespace message

void tell(std::string_view text) {
    statement::tell(module(), text);
}

// A success is told as one, with the information icon and the success sound, and names
// what was written: the file's bare name, its middle left out when the message line (40
// characters) cannot hold it.
void tell_saved(const std::string& path) {
    constexpr std::size_t room = 40 - 9;  // after "Saved as "
    std::string name = std::filesystem::path(path).filename().string();
    if (text::length(name) > room)
        name = text::cut(name, 14) + "\u2026" +
               text::substring(name, text::length(name) - (room - 15), room - 15);
    std::string line = "Saved as " + name;
    // Set in the middle of the line, as the program's other messages are.
    const std::size_t shown = text::length(line);
    if (shown < 36) line.insert(0, (36 - shown) / 2, ' ');
    flow::MessageWindow window = message_window;
    window.icon = window_style::icon_information;
    flow::show_message(module(), line, flow::success_sound, window);
}

// --- the case --------------------------------------------------------------------

// A line of the case list: the child's name, the payee's and the case number, each in
// its own column (the list's columns), so that cases of one child tell themselves apart.
std::string case_line(const CaseOrder& c) {
    return c.child_name + "\t" + c.payee_name + "\t" + c.case_number;
}

// The first case from the top whose child's name begins with the text, A-Z case-blind.
int find_child(const std::vector<CaseOrder>& cases, const std::string& start) {
    const std::size_t n = text::length(start);
    for (std::size_t i = 0; i < cases.size(); ++i)
        if (text::equal(text::cut(cases[i].child_name, n), start)) return static_cast<int>(i) + 1;
    return 0;
}

// ST-Case until Continue with a case highlighted (its index from 1) or Cancel (0).
int choose_case(const std::vector<CaseOrder>& cases) {
    flow::Module& m = module();
    Card& card = m.cards.card("ST-Case");
    card.clear_list("STC-CaseList");
    for (std::size_t i = 0; i < cases.size(); ++i)
        card.set_list_item("STC-CaseList", static_cast<int>(i) + 1, case_line(cases[i]));
    Event event;
    flow::focus_on(m, card, "STC-Find", event);
    const WindowId window = open_card_window({"", 0, {150, 60, 710, 390}, {0, 0}});
    if (window == 0) return 0;
    int chosen = 0;
    for (;;) {
        run_card(card, event);
        if (event.clicked("STC-FindBtn")) {
            const int found = find_child(cases, card.text("STC-Find"));
            if (found > 0)
                card.select("STC-CaseList", found);
            else
                tell(message::name_not_found);
        }
        if (event.clicked("STC-ContBtn")) {
            chosen = card.selection("STC-CaseList");
            if (chosen > 0) break;
            tell(message::choose_a_case);
        }
        if (event.clicked("STC-CancelBtn")) break;
    }
    close_card_window(window);
    return chosen;
}

// --- the through date ------------------------------------------------------------

// --- the case's terms -------------------------------------------------------------

// What the case file keeps beside the case's record, read or written with the file opened
// for that alone. The status of the operation; on a failure `reason` says why.
int read_kept_terms(const std::string& path, CardfileStore::Id record, RecordTerms& kept,
                    std::string& reason) {
    Cardfile file;
    int st = open_cardfile(open_mode::existing, file, path, module().cards.card("CPR-Card"));
    if (st == status::done) st = read_record_terms(file, record, kept);
    reason = file.reason();
    close_cardfile(file);
    return st;
}

int write_kept_terms(const std::string& path, CardfileStore::Id record, RecordTerms& kept) {
    Cardfile file;
    int st = open_cardfile(open_mode::existing, file, path, module().cards.card("CPR-Card"));
    if (st == status::done) st = write_record_terms(file, record, kept);
    close_cardfile(file);
    return st;
}

// The options for the case, with its terms as its file keeps them; what the person changed
// of the terms is kept in the file. Nothing when the person cancels. `notes` receives what
// of the kept terms could not be used.
std::optional<StatementOptions> options_for(const std::string& case_path, CardfileStore::Id record,
                                            const CaseOrder& order,
                                            std::vector<std::string>& notes) {
    for (;;) {
        RecordTerms kept;
        std::string reason;
        const bool readable = read_kept_terms(case_path, record, kept, reason) == status::done;
        std::vector<std::string> problems;
        const StatementTerms loaded_terms = statement_terms(kept, problems);
        std::optional<StatementOptions> chosen = choose_options(
            module(), order, loaded_terms, flow::todays_date(module(), flow::DateForm::entry));
        if (!chosen) return std::nullopt;
        RecordTerms changed = record_terms(chosen->terms, kept.version);
        if (changed == record_terms(loaded_terms, kept.version)) {
            notes = std::move(problems);
            return chosen;
        }
        const int st = readable ? write_kept_terms(case_path, record, changed) : status::failed;
        if (st == status::changed_elsewhere) {
            tell(message::terms_changed);
            continue;
        }
        if (st == status::no_record)
            tell(message::case_removed);
        else if (st != status::done)
            tell(message::terms_not_kept);
        return chosen;
    }
}

// --- the view --------------------------------------------------------------------

const char* const view_lists[] = {"STV-DateList", "STV-WhatList", "STV-DueList", "STV-PaidList",
                                  "STV-BalanceList"};
// With interest (ST-ViewI): the same, and the interest and what each payment paid of what.
const char* const interest_view_lists[] = {
    "STV-DateList",      "STV-WhatList",       "STV-DueList",
    "STV-PaidList",      "STV-BalanceList",    "STV-InterestList",
    "STV-ToCurrentList", "STV-ToInterestList", "STV-ToEarlierList"};

double money(Cents c) {
    return static_cast<double>(c) / 100.0;
}

std::string all_notes(const Statement& s) {
    std::string out;
    for (const std::string& n : s.notes) out += (out.empty() ? "" : " ") + n;
    return out;
}

class StatementView {
  public:
    StatementView(const Statement& s, Cardfile& payments)
        : s_(s),
          card_(module().cards.card(s.interest ? "ST-ViewI" : "ST-View")),
          view_(module(), payments, card_, "STV-Pg#",
                s.interest ? std::vector<std::string>(std::begin(interest_view_lists),
                                                      std::end(interest_view_lists))
                           : std::vector<std::string>(std::begin(view_lists), std::end(view_lists)),
                {"STV-BORBtn", "STV-PrevBtn", "STV-NextBtn", "STV-EORBtn"}, at_,
                {[this] { fill_from(0); }, [this] { step_back(); },
                 [this] { fill_from(at_.record_counter); }, [this] { show_last_page(); }}) {}

    void run() {
        fill_header();
        fill_from(0);
        view_.set_page_number(1);
        at_.pages_before = 0;
        const Rect window = s_.interest ? Rect{10, 10, 790, 562} : Rect{40, 10, 680, 537};
        flow::run_view(view_, {"", 0, window, {0, 0}},
                       {{"STV-PrintBtn", [this] { print_statement(module(), s_); }},
                        {"STV-CsvBtn", [this] { save_csv(); }}},
                       "STV-ExitBtn");
    }

  private:
    void fill_header() {
        clear_card(card_);
        card_.set_text("STV-Case", s_.order.case_number);
        card_.set_text("STV-Child", s_.order.child_name);
        card_.set_text("STV-Payee", s_.order.payee_name);
        card_.set_text("STV-Through", format_date(s_.through));
        card_.set_text("STV-Order",
                       s_.order.order_date + ", " + frequency_word(s_.order.frequency));
        card_.set_number("STV-TotalDue", money(s_.total_due));
        card_.set_number("STV-TotalPaid", money(s_.total_paid));
        card_.set_text("STV-Notes", all_notes(s_));
        if (s_.interest) {
            card_.set_number("STV-TotalInterest", money(s_.total_interest));
            card_.set_number("STV-PrincipalOwed", money(s_.principal_owed));
            card_.set_number("STV-InterestOwed", money(s_.interest_owed));
            card_.set_number("STV-Balance", money(std::abs(s_.balance())));
            card_.set_text("STV-BalanceWord", balance_words(s_));
            return;
        }
        card_.set_number("STV-Balance", money(s_.balance()));
        card_.set_text("STV-BalanceWord", s_.balance() > 0   ? "owed"
                                          : s_.balance() < 0 ? "paid ahead"
                                                             : "settled");
    }

    // Twenty ledger lines from line `from` (0-based); the view has passed them all then.
    void fill_from(long from) {
        view_.empty_lists();
        at_.record_count = static_cast<long>(s_.lines.size());
        long row = 0;
        for (long i = from; i < at_.record_count && row < flow::rows_per_view_page; ++i) {
            const LedgerLine& l = s_.lines[static_cast<std::size_t>(i)];
            ++row;
            const int r = static_cast<int>(row);
            card_.set_list_item(
                "STV-DateList", r,
                l.kind == LedgerLine::Kind::year_subtotal ? "" : format_date(l.date));
            card_.set_list_item("STV-WhatList", r, shown_entry(l));
            card_.set_list_number("STV-DueList", r, money(l.due));
            card_.set_list_number("STV-PaidList", r, money(l.paid));
            card_.set_list_number("STV-BalanceList", r, money(l.balance));
            if (!s_.interest) continue;
            card_.set_list_number("STV-InterestList", r, money(l.interest));
            card_.set_list_number("STV-ToCurrentList", r, money(l.to_current));
            card_.set_list_number("STV-ToInterestList", r, money(l.to_interest));
            card_.set_list_number("STV-ToEarlierList", r, money(l.to_principal));
        }
        at_.record_counter = from + row;
    }

    void step_back() {
        const long shown = at_.record_counter - page_start();
        fill_from(std::max(0L, at_.record_counter - shown - flow::rows_per_view_page));
    }

    long page_start() const {
        return (at_.record_counter - 1) / flow::rows_per_view_page * flow::rows_per_view_page;
    }

    void show_last_page() {
        const long count = static_cast<long>(s_.lines.size());
        const long pages = (count + flow::rows_per_view_page - 1) / flow::rows_per_view_page;
        fill_from((pages - 1) * flow::rows_per_view_page);
        view_.set_page_number(pages);
        at_.pages_before = pages - 1;
    }

    void save_csv() {
        flow::Module& m = module();
        std::string path;
        if (m.bbx.Filebox(filebox_kind::save_as, "Save Statement As...", "*.csv", path_capacity,
                          path, current_window()) == status::cancelled)
            return;
        if (write_file_atomically(path, statement_csv(s_)).empty())
            tell_saved(path);
        else
            tell(message::csv_not_saved);
    }

    const Statement& s_;
    Card& card_;
    flow::PagePosition at_;
    flow::PagedView view_;
};

void run_statement() {
    flow::Module& m = module();
    const WindowId parent = current_window();
    flow::ReportFile case_file;
    std::vector<CaseOrder> cases;
    std::vector<CardfileStore::Id> records;
    if (!case_file.choose(m, "Case File for the Statement", "*.CPR", parent) ||
        !case_file.open(m, m.cards.card("CPR-Card"), {}, message::case_file_not_opened,
                        message_window))
        return;
    cases = read_cases(case_file.file(), &records);
    case_file.close();
    if (cases.empty()) {
        tell(message::no_cases);
        return;
    }
    const int chosen = choose_case(cases);
    if (chosen == 0) return;
    const CaseOrder& order = cases[static_cast<std::size_t>(chosen - 1)];

    flow::ReportFile payment_file;
    if (!payment_file.choose(m, "Payment File for the Statement", "*.PMT", parent) ||
        !payment_file.open(m, m.cards.card("PMT-Card"), {}, message::payment_file_not_opened,
                           message_window))
        return;
    Cardfile& payments = payment_file.file();
    std::vector<std::string> kept_notes;
    const std::optional<StatementOptions> options = options_for(
        case_file.path(), records[static_cast<std::size_t>(chosen - 1)], order, kept_notes);
    if (!options) return;
    // The case's payments, asked of the store in one pass over the file.
    std::vector<CasePayment> paid;
    if (read_case_payments(payments, order, paid) != status::done) {
        tell(flow::file_message::refused_file(payments, message::payment_file_not_read));
        return;
    }
    Statement s =
        assemble_statement(cases, order, options->terms, kept_notes, paid, options->through,
                           parse_date(flow::todays_date(m, flow::DateForm::entry)));
    s.case_file = case_file.path();
    s.payment_file = payment_file.path();
    StatementView(s, payments).run();
}

}  // namespace

VARNEL_MODULE_ENTRY VRN_2_1___STATEMENT(WindowId parent) {
    if (loaded.enter(parent)) run_statement();
}
