#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The statement of account of one case: the instalments its order makes due, the payments
// that belong to it, and the balance after each, through a given date. Money is held in
// whole cents so that decades of weekly instalments add up to the cent.
namespace varnel::statement {

using Cents = std::int64_t;

// An amount as the program shows it, rounded once to the cent (half away from zero).
Cents to_cents(double amount);
// The same for an amount that can be counted to the cent (text::countable_money); nothing
// for one that cannot (infinite, 1e300): the statement leaves such an amount out.
std::optional<Cents> countable_cents(double amount);

struct CalendarDate {
    int year = 0;
    int month = 0;  // 1-12
    int day = 0;    // 1-31

    auto operator<=>(const CalendarDate&) const = default;
};

// "MM-DD-YYYY" (or with "/"), a real calendar date; nothing otherwise (a date typed only
// in part, a 31st of a 30-day month).
std::optional<CalendarDate> parse_date(const std::string& text);
std::string format_date(const CalendarDate& date);  // "MM-DD-YYYY"
// "YYYY-MM-DD", as data files keep dates.
std::optional<CalendarDate> parse_iso_date(std::string_view text);
std::string iso_date_text(const CalendarDate& date);
int days_in_month(int year, int month);
CalendarDate add_days(const CalendarDate& date, int days);
long days_between(const CalendarDate& from, const CalendarDate& to);  // to - from

enum class Frequency { none, monthly, weekly, other };
Frequency frequency_of_choice(int choice);        // CPR Pmt Freq: 1 monthly, 2 weekly, 3 other
const char* frequency_word(Frequency frequency);  // "monthly", ..., "no frequency"

struct CaseOrder {
    std::string case_number;
    std::string child_name;
    std::string payee_name;
    std::string recipient_name;
    std::string order_date;  // as stored, "MM-DD-YYYY"
    double amount = 0;       // one instalment
    Frequency frequency = Frequency::none;
};

// One record of a payment file, as the statement reads it.
struct PaymentRecord {
    std::string date;        // PMT-Date as stored
    int kind = 0;            // PMT-PmtArrChkBox: 1 payment, 2 arrears, 0 neither
    double amount = 0;       // PMT-TransAmt
    std::string child_name;  // PMT-SupportFor
    std::string payee_name;  // PMT-PayeeName
};

// A record of a payment file already known to be the case's: what the ledger needs of it.
struct CasePayment {
    std::string date;   // PMT-Date as the card holds it
    int kind = 0;       // PMT-PmtArrChkBox: 1 payment, 2 arrears, 0 neither
    double amount = 0;  // PMT-TransAmt
};

// A change of the order from a date on: instalments of the new amount at the new frequency,
// counted from that date (monthly on its day of the month, weekly every seven days from
// it). Frequency none or other makes no instalments from that date on.
struct Modification {
    CalendarDate from;
    Cents amount = 0;
    Frequency frequency = Frequency::none;
    std::string note;  // why, as the person wrote it

    bool operator==(const Modification&) const = default;
};

// Whether a payment record is the case's: the child's and the payee's names equal the
// case's, whole texts, letter case of A-Z ignored (the program's text comparison).
bool belongs_to(const PaymentRecord& record, const CaseOrder& order);

struct LedgerLine {
    // On one day in this order: what falls due, what is paid, notes, the interest posted.
    enum class Kind { instalment, payment, arrears_note, interest, year_subtotal };
    Kind kind = Kind::instalment;
    CalendarDate date;
    std::string what;  // "Instalment due", "Payment", "Arrears found owed", "Total 2024"
    Cents due = 0;
    Cents paid = 0;
    Cents noted = 0;    // arrears: the amount found owed, shown, not added
    Cents balance = 0;  // due and interest so far less paid so far, after this line
    // With interest counted (all zero otherwise): the interest posted on this line (a
    // year's on its subtotal); what a payment paid of the current month's support, of
    // interest and of earlier support (the rest of it puts the case ahead); and the
    // support and the interest unpaid after the line.
    Cents interest = 0;
    Cents to_current = 0;
    Cents to_interest = 0;
    Cents to_principal = 0;
    Cents principal_owed = 0;
    Cents interest_owed = 0;
};

// A line's entry as the view and the printed statement show it: its text, and for an
// arrears note the amount found owed ("Arrears found owed 40.00").
std::string shown_entry(const LedgerLine& line);

// The interest counted in a statement: the rule set by its title and statute, and the day
// from which interest runs.
struct InterestBasis {
    std::string rule_set;  // "california"
    std::string title;     // "California"
    std::string statute;
    CalendarDate from;
};

struct Statement {
    CaseOrder order;
    CalendarDate through;
    std::vector<LedgerLine> lines;  // in date order, a subtotal line after each year
    Cents total_due = 0;
    Cents total_paid = 0;
    Cents total_interest = 0;  // with interest counted: all the interest posted
    // > 0 owed, < 0 paid ahead
    Cents balance() const { return total_due + total_interest - total_paid; }
    // With interest counted: the rule set, and what is owed at the end, split into the
    // support unpaid and the interest unpaid (a case paid ahead owes neither).
    std::optional<InterestBasis> interest;
    Cents principal_owed = 0;
    Cents interest_owed = 0;
    std::vector<Modification> modifications;  // those the instalments follow, by date
    // Sentences the statement prints about how it was made: no instalments generated
    // (frequency other or none, no usable order date, a through date before the order),
    // payments left out (dated after the through date, or with no usable date), how
    // arrears records are counted.
    std::vector<std::string> notes;
    // The case file and the payment file it was made from, as the person chose them (their
    // bare names are printed in its header); empty when not known.
    std::string case_file;
    std::string payment_file;
};

// The building blocks of a statement. The instalments of the order and its modifications,
// the case's payments and arrears notes, in ledger order; the notes on what was left out
// and why go into statement.notes.
std::vector<LedgerLine> ledger_events(Statement& statement,
                                      const std::vector<CasePayment>& payments);
// Lines laid out from events in ledger order: the running balance, a subtotal after each
// year, and the totals.
void lay_out(Statement& statement, std::vector<LedgerLine> events);

// The statement of order through the given date, from the records of a payment file (any
// order; those that belong to the case are used).
Statement make_statement(const CaseOrder& order, const std::vector<PaymentRecord>& records,
                         const CalendarDate& through);
// The same from the records of the case alone, in file order (read_case_payments).
Statement make_case_statement(const CaseOrder& order, const std::vector<CasePayment>& payments,
                              const CalendarDate& through);
// The same with the order's modifications (any order; one a date, the last given wins).
Statement make_case_statement(const CaseOrder& order,
                              const std::vector<Modification>& modifications,
                              const std::vector<CasePayment>& payments,
                              const CalendarDate& through);

// The words before the balance at the end of a statement with interest: "Total owed:",
// "Paid ahead:" or "Settled:".
const char* balance_words(const Statement& statement);

// A through date after today: instalments up to it are counted as due though today they
// are not yet, and payments dated up to it (post-dated ones) as paid; the statement says so.
void note_through_after_today(Statement& statement, const CalendarDate& today);

// The sentence for a chosen case whose child's name (A-Z case-blind) is on other cases of
// the file too: it names the case used, and says whether payments may belong to another of
// them (one with the same payee as well) or are told apart by the payee. Nothing when the
// name is on this case alone.
std::optional<std::string> shared_child_note(const std::vector<CaseOrder>& cases,
                                             const CaseOrder& chosen);

}  // namespace varnel::statement
