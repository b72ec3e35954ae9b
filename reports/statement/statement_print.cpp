#include "statement_print.h"

#include <filesystem>

#include <varnel/flow/print_job.h>
#include <varnel/flow/printed_report.h>
#include <varnel/money_text.h>
#include <varnel/windows.h>

namespace varnel::statement {
namespace {

constexpr int lines_per_page = 41;                    // under the header of a letter page
constexpr int lines_on_last_page = 30;                // leaving room for the totals and the notes
constexpr int lines_on_last_page_with_interest = 25;  // its totals and notes are longer

double money(Cents c) {
    return static_cast<double>(c) / 100.0;
}

const char* printed_frequency(Frequency f) {
    switch (f) {
        case Frequency::monthly:
            return "Monthly";
        case Frequency::weekly:
            return "Weekly";
        case Frequency::other:
            return "Other";
        case Frequency::none:
            break;
    }
    return "";
}

}  // namespace

std::vector<int> page_lines(int lines, int per_page, int on_last_page) {
    std::vector<int> pages;
    while (lines > per_page) {
        pages.push_back(per_page);
        lines -= per_page;
    }
    // A page with no room left for the totals gives its last lines to the final page, so
    // that the totals never stand alone.
    constexpr int carried = 4;
    if (lines > on_last_page) {
        pages.push_back(lines - carried);
        lines = carried;
    }
    pages.push_back(lines);
    return pages;
}

void print_statement(flow::Module& m, const Statement& s) {
    if (!flow::printer_chosen(m)) return;
    flow::start_print_job(m);
    write_statement(m, s);
    flow::end_print_job(m);
}

void write_statement(flow::Module& m, const Statement& s) {
    // With interest, the cards with its columns and totals.
    const bool interest = s.interest.has_value();
    Card& head = m.cards.card(interest ? "ST-PrintHeadI" : "ST-PrintHead");
    Card& line = m.cards.card(interest ? "ST-PrintLineI" : "ST-PrintLine");
    Card& year = m.cards.card(interest ? "ST-PrintYearI" : "ST-PrintYear");
    Card& totals = m.cards.card(interest ? "ST-PrintTotalsI" : "ST-PrintTotals");
    // With interest the entry column is narrow: a note found owed goes on a line of its own,
    // across the amounts it has none of, beside the balance.
    Card* note_line = interest ? &m.cards.card("ST-PrintNoteI") : nullptr;
    Cardfile none;

    head.set_text("SPH-Case", s.order.case_number);
    head.set_text("SPH-Child", s.order.child_name);
    head.set_text("SPH-Payee", s.order.payee_name);
    head.set_text("SPH-Recipient", s.order.recipient_name);
    head.set_text("SPH-OrderDate", s.order.order_date);
    // The order's amount as it stands: one that cannot be counted to the cent shows as such.
    const std::optional<Cents> amount = countable_cents(s.order.amount);
    head.set_number("SPH-Amount", amount ? money(*amount) : s.order.amount);
    head.set_text("SPH-Frequency", printed_frequency(s.order.frequency));
    head.set_text("SPH-Through", format_date(s.through));
    // The files it was made from, by their bare names, as other reports name theirs.
    head.set_text("SPH-CaseFile", std::filesystem::path(s.case_file).filename().string());
    head.set_text("SPH-PaymentFile", std::filesystem::path(s.payment_file).filename().string());
    flow::put_report_date(m, head, "SPH-Printed");

    const std::vector<int> pages =
        page_lines(static_cast<int>(s.lines.size()), lines_per_page,
                   interest ? lines_on_last_page_with_interest : lines_on_last_page);
    std::size_t next = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        head.set_text("SPH-Page",
                      "Page " + std::to_string(p + 1) + " of " + std::to_string(pages.size()));
        m.bbx.Print_a_Card(head, none, flow::print_option::heading, flow::page_mode::keeps_room, 0,
                           current_window());
        const bool last_page = p + 1 == pages.size();
        for (int i = 0; i < pages[p]; ++i, ++next) {
            const LedgerLine& l = s.lines[next];
            const bool ends_page = !last_page && i + 1 == pages[p];
            const int mode = ends_page ? flow::page_mode::ends_page : flow::page_mode::keeps_room;
            if (l.kind == LedgerLine::Kind::year_subtotal) {
                year.set_text("SPY-What", l.what);
                year.set_number("SPY-Due", money(l.due));
                year.set_number("SPY-Paid", money(l.paid));
                year.set_number("SPY-Balance", money(l.balance));
                if (interest) year.set_number("SPY-Interest", money(l.interest));
                m.bbx.Print_a_Card(year, none, flow::print_option::heading, mode, 0,
                                   current_window());
                continue;
            }
            if (note_line && l.kind == LedgerLine::Kind::arrears_note) {
                note_line->set_text("SPL-Date", format_date(l.date));
                note_line->set_text("SPL-What", shown_entry(l));
                note_line->set_number("SPL-Balance", money(l.balance));
                m.bbx.Print_a_Card(*note_line, none, flow::print_option::detail, mode, 0,
                                   current_window());
                continue;
            }
            line.set_text("SPL-Date", format_date(l.date));
            line.set_text("SPL-What", shown_entry(l));
            line.set_number("SPL-Due", money(l.due));
            line.set_number("SPL-Paid", money(l.paid));
            line.set_number("SPL-Balance", money(l.balance));
            if (interest) {
                line.set_number("SPL-Interest", money(l.interest));
                line.set_number("SPL-ToCurrent", money(l.to_current));
                line.set_number("SPL-ToInterest", money(l.to_interest));
                line.set_number("SPL-ToEarlier", money(l.to_principal));
            }
            m.bbx.Print_a_Card(line, none, flow::print_option::detail, mode, 0, current_window());
        }
    }
    totals.set_number("SPT-Due", money(s.total_due));
    totals.set_number("SPT-Paid", money(s.total_paid));
    totals.set_number("SPT-Balance", money(s.balance() < 0 ? -s.balance() : s.balance()));
    totals.set_text("SPT-BalanceWord", interest          ? balance_words(s)
                                       : s.balance() > 0 ? "Balance owed:"
                                       : s.balance() < 0 ? "Paid ahead:"
                                                         : "Balance:");
    if (interest) {
        totals.set_number("SPT-Interest", money(s.total_interest));
        totals.set_number("SPT-PrincipalOwed", money(s.principal_owed));
        totals.set_number("SPT-InterestOwed", money(s.interest_owed));
    }
    std::string notes;
    for (const std::string& n : s.notes) notes += (notes.empty() ? "" : "\n") + n;
    totals.set_text("SPT-Notes", notes);
    m.bbx.Print_a_Card(totals, none, flow::print_option::heading, flow::page_mode::ends_page, 0,
                       current_window());
}

}  // namespace varnel::statement
