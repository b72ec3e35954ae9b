#pragma once

// The statement's ledger cases worked out by hand, shared by the ledger's tests and the
// interest tests (a rule set that counts no interest gives each exactly).
#include <string>
#include <vector>

#include "../ledger.h"

namespace varnel::statement {

inline CaseOrder ledger_order(const char* date, double amount, Frequency f) {
    return {"CV-1", "DOE, JANE", "DOE, JOHN", "ROE, MARY", date, amount, f};
}

inline PaymentRecord ledger_paid(const char* date, double amount, int kind = 1,
                                 const char* child = "DOE, JANE", const char* payee = "DOE, JOHN") {
    return {date, kind, amount, child, payee};
}

inline CalendarDate ledger_on(const char* date) {
    return *parse_date(date);
}

// The ledger as "MM-DD-YYYY what due paid balance" lines, cents as numbers.
inline std::vector<std::string> ledger_lines(const Statement& s) {
    std::vector<std::string> out;
    for (const LedgerLine& l : s.lines) {
        std::string line = (l.kind == LedgerLine::Kind::year_subtotal ? std::string("          ")
                                                                      : format_date(l.date)) +
                           " " + l.what + " " + std::to_string(l.due) + " " +
                           std::to_string(l.paid) + " " + std::to_string(l.balance);
        if (l.kind == LedgerLine::Kind::arrears_note) line += " noted " + std::to_string(l.noted);
        out.push_back(line);
    }
    return out;
}

struct LedgerCase {
    const char* name;
    CaseOrder order;
    std::vector<PaymentRecord> records;
    const char* through;
    std::vector<std::string> lines;
    Cents balance;
};

inline const std::vector<LedgerCase>& ledger_cases() {
    static const std::vector<LedgerCase> cases = {
        // Monthly from the 31st: the last day of each shorter month, February 29 in a leap year.
        LedgerCase{
            "monthly_from_the_31st_in_a_leap_year",
            ledger_order("01-31-2024", 100, Frequency::monthly),
            {ledger_paid("02-29-2024", 100)},
            "04-30-2024",
            {"01-31-2024 Instalment due 10000 0 10000", "02-29-2024 Instalment due 10000 0 20000",
             "02-29-2024 Payment 0 10000 10000", "03-31-2024 Instalment due 10000 0 20000",
             "04-30-2024 Instalment due 10000 0 30000", "           Total 2024 40000 10000 30000"},
            30000},
        LedgerCase{
            "monthly_from_the_31st_in_a_common_year",
            ledger_order("01-31-2023", 50.5, Frequency::monthly),
            {},
            "03-30-2023",
            {"01-31-2023 Instalment due 5050 0 5050", "02-28-2023 Instalment due 5050 0 10100",
             "           Total 2023 10100 0 10100"},
            10100},
        // Weekly across the year's end, with a subtotal for each year.
        LedgerCase{
            "weekly_across_a_year_end",
            ledger_order("12-20-2023", 50, Frequency::weekly),
            {ledger_paid("12-27-2023", 50), ledger_paid("01-05-2024", 75)},
            "01-10-2024",
            {"12-20-2023 Instalment due 5000 0 5000", "12-27-2023 Instalment due 5000 0 10000",
             "12-27-2023 Payment 0 5000 5000", "           Total 2023 10000 5000 5000",
             "01-03-2024 Instalment due 5000 0 10000", "01-05-2024 Payment 0 7500 2500",
             "01-10-2024 Instalment due 5000 0 7500", "           Total 2024 10000 7500 7500"},
            7500},
        // Payments before the first instalment put the case ahead until it falls due.
        LedgerCase{
            "payments_before_the_first_instalment",
            ledger_order("03-15-2024", 200, Frequency::monthly),
            {ledger_paid("03-01-2024", 150)},
            "04-15-2024",
            {"03-01-2024 Payment 0 15000 -15000", "03-15-2024 Instalment due 20000 0 5000",
             "04-15-2024 Instalment due 20000 0 25000", "           Total 2024 40000 15000 25000"},
            25000},
        // Frequency Other generates nothing: the payments alone, paid ahead.
        LedgerCase{"other_frequency",
                   ledger_order("01-01-2024", 100, Frequency::other),
                   {ledger_paid("02-01-2024", 80)},
                   "12-31-2024",
                   {"02-01-2024 Payment 0 8000 -8000", "           Total 2024 0 8000 -8000"},
                   -8000},
        // An order dated after the through date: nothing is due yet.
        LedgerCase{"order_date_in_the_future",
                   ledger_order("06-01-2024", 100, Frequency::monthly),
                   {ledger_paid("12-01-2023", 75)},
                   "01-01-2024",
                   {"12-01-2023 Payment 0 7500 -7500", "           Total 2023 0 7500 -7500"},
                   -7500},
        // Names match whole and case-blind; another name, or a trailing space, does not.
        LedgerCase{"payments_matched_case_blind",
                   ledger_order("01-01-2024", 10, Frequency::monthly),
                   {ledger_paid("01-02-2024", 1, 1, "doe, jane", "DOE, john"),
                    ledger_paid("01-03-2024", 2, 1, "DOE, JANE ", "DOE, JOHN"),
                    ledger_paid("01-04-2024", 4, 1, "DOE, JANE", "DOE, JON"),
                    ledger_paid("01-05-2024", 8, 0)},
                   "01-31-2024",
                   {"01-01-2024 Instalment due 1000 0 1000", "01-02-2024 Payment 0 100 900",
                    "           Total 2024 1000 100 900"},
                   900},
        // An arrears record is a note of what was found owed, not a second amount due.
        LedgerCase{
            "an_arrears_record",
            ledger_order("01-01-2024", 100, Frequency::monthly),
            {ledger_paid("01-20-2024", 300, 2)},
            "02-01-2024",
            {"01-01-2024 Instalment due 10000 0 10000",
             "01-20-2024 Arrears found owed 0 0 10000 noted 30000",
             "02-01-2024 Instalment due 10000 0 20000", "           Total 2024 20000 0 20000"},
            20000},
        LedgerCase{"an_empty_payment_file",
                   ledger_order("11-15-2024", 25, Frequency::monthly),
                   {},
                   "12-15-2024",
                   {"11-15-2024 Instalment due 2500 0 2500",
                    "12-15-2024 Instalment due 2500 0 5000", "           Total 2024 5000 0 5000"},
                   5000}};
    return cases;
}

}  // namespace varnel::statement
