// Interest on the statement's ledger, on cases worked out day by day with the formulas of
// docs/interest.md and matched to the cent: every line of the ledger (year totals aside),
// what each payment paid of current support, interest and earlier support, and what is
// owed at the end. The same invariants hold on every case: the running balance is the
// support and interest owed less what is paid ahead, and the interest lines add up to the
// interest counted.
#include <gmock/gmock.h>

#include "../interest.h"
#include "ledger_cases.h"

namespace varnel::statement {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
__extension__ typedef __int128 Wide;

CaseOrder order(const char* date, double amount, Frequency f) {
    return {"CV-1", "DOE, JANE", "DOE, JOHN", "ROE, MARY", date, amount, f};
}

CasePayment paid(const char* date, double amount) {
    return {date, 1, amount};
}

CalendarDate on(const char* date) {
    return *parse_date(date);
}

std::vector<CasePayment> missed_year_payments() {
    std::vector<CasePayment> p;
    for (int m = 1; m <= 12; ++m) p.push_back(paid(format_date({2022, m, 1}).c_str(), 200));
    for (int m = 1; m <= 6; ++m) p.push_back(paid(format_date({2024, m, 1}).c_str(), 400));
    return p;
}

std::vector<CasePayment> monthly_100_in_2020() {
    std::vector<CasePayment> p;
    for (int m = 1; m <= 12; ++m) p.push_back(paid(format_date({2020, m, 5}).c_str(), 100));
    return p;
}

std::vector<Modification> two_modifications() {
    return {{on("07-01-2020"), 15000, Frequency::monthly, "raised on review"},
            {on("01-04-2021"), 4000, Frequency::weekly, "paid weekly from now on"}};
}

std::string custom_rules() {
    return rule_set_json(
        custom_rule_set(80000, Compounding::yearly, InterestStart::first_of_next_month, true,
                        {PaysTo::interest, PaysTo::principal, PaysTo::current_support}));
}

RuleSet rules_of(const std::string& name_or_text) {
    if (name_or_text.front() != '{') return *shipped_rule_set(name_or_text);
    RuleSetOrError r = parse_rule_set(name_or_text, "the case's rules");
    if (const RuleSetError* e = std::get_if<RuleSetError>(&r)) throw std::logic_error(e->message);
    return std::get<RuleSet>(r);
}

// The ledger as the worksheet writes it: "MM-DD-YYYY due N", "... interest N",
// "... paid N = current+interest+earlier", cents as numbers; year totals left out.
std::vector<std::string> worksheet(const Statement& s) {
    std::vector<std::string> out;
    for (const LedgerLine& l : s.lines) {
        const std::string date = format_date(l.date);
        switch (l.kind) {
            case LedgerLine::Kind::instalment:
                out.push_back(date + " due " + std::to_string(l.due));
                break;
            case LedgerLine::Kind::interest:
                out.push_back(date + " interest " + std::to_string(l.interest));
                break;
            case LedgerLine::Kind::payment:
                out.push_back(date + " paid " + std::to_string(l.paid) + " = " +
                              std::to_string(l.to_current) + "+" + std::to_string(l.to_interest) +
                              "+" + std::to_string(l.to_principal));
                break;
            case LedgerLine::Kind::arrears_note:
                out.push_back(date + " noted " + std::to_string(l.noted));
                break;
            case LedgerLine::Kind::year_subtotal:
                break;
        }
    }
    return out;
}

struct InterestCase {
    const char* name;
    std::string rules;  // a shipped rule set's name, or the text of a rule file
    CaseOrder order;
    std::vector<Modification> modifications;
    std::vector<CasePayment> payments;
    const char* through;
    std::vector<std::string> lines;
    bool first_lines_only;  // lines are the ledger's first lines
    Cents principal_owed, interest_owed, paid_ahead, total_interest;
};
void PrintTo(const InterestCase& c, std::ostream* os) {
    *os << c.name;
}

class WorkedCases : public ::testing::TestWithParam<InterestCase> {};

TEST_P(WorkedCases, MatchTheWorksheetToTheCent) {
    const InterestCase& c = GetParam();
    StatementTerms terms{c.modifications, rules_of(c.rules), std::nullopt};
    const Statement s = make_case_statement(c.order, terms, c.payments, on(c.through));
    std::vector<std::string> lines = worksheet(s);
    if (c.first_lines_only && lines.size() > c.lines.size()) lines.resize(c.lines.size());
    EXPECT_THAT(lines, ElementsAreArray(c.lines));
    EXPECT_EQ(s.principal_owed, c.principal_owed);
    EXPECT_EQ(s.interest_owed, c.interest_owed);
    EXPECT_EQ(s.total_interest, c.total_interest);
    EXPECT_EQ(s.balance(), c.principal_owed + c.interest_owed - c.paid_ahead);

    Cents interest = 0, by_year = 0;
    for (const LedgerLine& l : s.lines) {
        if (l.kind == LedgerLine::Kind::interest) interest += l.interest;
        if (l.kind == LedgerLine::Kind::year_subtotal) by_year += l.interest;
        EXPECT_LE(l.to_current + l.to_interest + l.to_principal, std::max<Cents>(l.paid, 0))
            << format_date(l.date);
        // Owed after each line: the balance, unless the case is ahead (then nothing is owed).
        if (l.balance >= 0) {
            EXPECT_EQ(l.balance, l.principal_owed + l.interest_owed) << format_date(l.date);
        } else {
            EXPECT_EQ(l.principal_owed + l.interest_owed, 0) << format_date(l.date);
        }
    }
    EXPECT_EQ(interest, s.total_interest);
    EXPECT_EQ(by_year, s.total_interest);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorkedCases,
    ::testing::Values(
        // The $200 a month from January 2010, nothing paid, to 12-23-2016: 84 instalments,
        // $16,800, and interest on each from the day after it fell due, 10% actual/365.
        InterestCase{"california_seven_years_unpaid",
                     "california",
                     order("01-01-2010", 200, Frequency::monthly),
                     {},
                     {},
                     "12-23-2016",
                     {"01-01-2010 due 20000", "01-31-2010 interest 164", "02-01-2010 due 20000",
                      "02-28-2010 interest 302", "03-01-2010 due 20000", "03-31-2010 interest 504"},
                     true,
                     1680000,
                     591770,
                     0,
                     591770},
        // A payment of the current month's support and the interest posted by the end of
        // March, to the cent: the support of January to March stays owed.
        InterestCase{"california_payment_covers_interest_not_principal",
                     "california",
                     order("01-01-2024", 100, Frequency::monthly),
                     {},
                     {paid("04-15-2024", 104.90)},
                     "04-30-2024",
                     {"01-01-2024 due 10000", "01-31-2024 interest 82", "02-01-2024 due 10000",
                      "02-29-2024 interest 156", "03-01-2024 due 10000", "03-31-2024 interest 252",
                      "04-01-2024 due 10000", "04-15-2024 paid 10490 = 10000+490+0",
                      "04-30-2024 interest 283"},
                     false,
                     30000,
                     283,
                     0,
                     773},
        // 7% on the days of 1982, 10% from January 1, 1983, on the same instalments.
        InterestCase{"california_rate_change_on_1983",
                     "california",
                     order("10-01-1982", 100, Frequency::monthly),
                     {},
                     {},
                     "02-28-1983",
                     {"10-01-1982 due 10000", "10-31-1982 interest 58", "11-01-1982 due 10000",
                      "11-30-1982 interest 113", "12-01-1982 due 10000", "12-31-1982 interest 176",
                      "01-01-1983 due 10000", "01-31-1983 interest 337", "02-01-1983 due 10000",
                      "02-28-1983 interest 381"},
                     false,
                     50000,
                     1065,
                     0,
                     1065},
        // The current month's support bears nothing; a payment of three months catches up
        // the support, the interest stays owed (support first), and the next pays it.
        InterestCase{"texas_current_month_and_catching_up",
                     "texas",
                     order("01-01-2024", 300, Frequency::monthly),
                     {},
                     {paid("03-10-2024", 900), paid("04-05-2024", 310)},
                     "04-30-2024",
                     {"01-01-2024 due 30000", "02-01-2024 due 30000", "02-29-2024 interest 143",
                      "03-01-2024 due 30000", "03-10-2024 paid 90000 = 30000+0+60000",
                      "03-31-2024 interest 89", "04-01-2024 due 30000",
                      "04-05-2024 paid 31000 = 30000+232+0"},
                     false,
                     0,
                     0,
                     768,
                     232},
        // 12% in 2001; on January 1, 2002 the interest owed joins the support at 6%.
        InterestCase{"texas_interest_of_2001_bears_the_2002_rate",
                     "texas",
                     order("10-01-2001", 100, Frequency::monthly),
                     {},
                     {},
                     "03-31-2002",
                     {"10-01-2001 due 10000", "11-01-2001 due 10000", "11-30-2001 interest 99",
                      "12-01-2001 due 10000", "12-31-2001 interest 203", "01-01-2002 due 10000",
                      "01-31-2002 interest 155", "02-01-2002 due 10000", "02-28-2002 interest 185",
                      "03-01-2002 due 10000", "03-31-2002 interest 257"},
                     false,
                     60000,
                     899,
                     0,
                     899},
        // A year paid on time, a missed year, then double payments: support first, so
        // the interest of the missed year stays owed.
        InterestCase{"texas_a_missed_year",
                     "texas",
                     order("01-01-2022", 200, Frequency::monthly),
                     {},
                     missed_year_payments(),
                     "06-30-2024",
                     {"01-01-2022 due 20000",
                      "01-01-2022 paid 20000 = 20000+0+0",
                      "02-01-2022 due 20000",
                      "02-01-2022 paid 20000 = 20000+0+0",
                      "03-01-2022 due 20000",
                      "03-01-2022 paid 20000 = 20000+0+0",
                      "04-01-2022 due 20000",
                      "04-01-2022 paid 20000 = 20000+0+0",
                      "05-01-2022 due 20000",
                      "05-01-2022 paid 20000 = 20000+0+0",
                      "06-01-2022 due 20000",
                      "06-01-2022 paid 20000 = 20000+0+0",
                      "07-01-2022 due 20000",
                      "07-01-2022 paid 20000 = 20000+0+0",
                      "08-01-2022 due 20000",
                      "08-01-2022 paid 20000 = 20000+0+0",
                      "09-01-2022 due 20000",
                      "09-01-2022 paid 20000 = 20000+0+0",
                      "10-01-2022 due 20000",
                      "10-01-2022 paid 20000 = 20000+0+0",
                      "11-01-2022 due 20000",
                      "11-01-2022 paid 20000 = 20000+0+0",
                      "12-01-2022 due 20000",
                      "12-01-2022 paid 20000 = 20000+0+0",
                      "01-01-2023 due 20000",
                      "02-01-2023 due 20000",
                      "02-28-2023 interest 92",
                      "03-01-2023 due 20000",
                      "03-31-2023 interest 204",
                      "04-01-2023 due 20000",
                      "04-30-2023 interest 296",
                      "05-01-2023 due 20000",
                      "05-31-2023 interest 407",
                      "06-01-2023 due 20000",
                      "06-30-2023 interest 494",
                      "07-01-2023 due 20000",
                      "07-31-2023 interest 611",
                      "08-01-2023 due 20000",
                      "08-31-2023 interest 714",
                      "09-01-2023 due 20000",
                      "09-30-2023 interest 789",
                      "10-01-2023 due 20000",
                      "10-31-2023 interest 917",
                      "11-01-2023 due 20000",
                      "11-30-2023 interest 986",
                      "12-01-2023 due 20000",
                      "12-31-2023 interest 1121",
                      "01-01-2024 due 20000",
                      "01-01-2024 paid 40000 = 20000+0+20000",
                      "01-31-2024 interest 1121",
                      "02-01-2024 due 20000",
                      "02-01-2024 paid 40000 = 20000+0+20000",
                      "02-29-2024 interest 954",
                      "03-01-2024 due 20000",
                      "03-01-2024 paid 40000 = 20000+0+20000",
                      "03-31-2024 interest 917",
                      "04-01-2024 due 20000",
                      "04-01-2024 paid 40000 = 20000+0+20000",
                      "04-30-2024 interest 789",
                      "05-01-2024 due 20000",
                      "05-01-2024 paid 40000 = 20000+0+20000",
                      "05-31-2024 interest 713",
                      "06-01-2024 due 20000",
                      "06-01-2024 paid 40000 = 20000+0+20000",
                      "06-30-2024 interest 592"},
                     false,
                     120000,
                     11717,
                     0,
                     11717},
        // From the 31st: due on the last day of shorter months; interest from the end of
        // the month after the month due; a payment pays the oldest support, not interest.
        InterestCase{"arizona_an_order_on_the_31st",
                     "arizona",
                     order("01-31-2024", 100, Frequency::monthly),
                     {},
                     {paid("05-15-2024", 250)},
                     "06-30-2024",
                     {"01-31-2024 due 10000", "02-29-2024 due 10000", "03-31-2024 due 10000",
                      "03-31-2024 interest 85", "04-30-2024 due 10000", "04-30-2024 interest 164",
                      "05-15-2024 paid 25000 = 0+0+25000", "05-31-2024 due 10000",
                      "05-31-2024 interest 139", "06-30-2024 due 10000", "06-30-2024 interest 123"},
                     false,
                     35000,
                     511,
                     0,
                     511},
        // Compounded monthly: December's interest bears interest in January.
        InterestCase{"colorado_compounding_across_a_year_end",
                     "colorado",
                     order("11-01-2019", 100, Frequency::monthly),
                     {},
                     {},
                     "02-29-2020",
                     {"11-01-2019 due 10000", "11-30-2019 interest 95", "12-01-2019 due 10000",
                      "12-31-2019 interest 202", "01-01-2020 due 10000", "01-31-2020 interest 305",
                      "02-01-2020 due 10000", "02-29-2020 interest 384"},
                     false,
                     40000,
                     986,
                     0,
                     986},
        // 12% compounded monthly to June 30, 2021; 10% from July 1, compounded on
        // December 31 only.
        InterestCase{"colorado_2021_change_of_rate_and_compounding",
                     "colorado",
                     order("05-01-2021", 100, Frequency::monthly),
                     {},
                     {},
                     "01-31-2022",
                     {"05-01-2021 due 10000", "05-31-2021 interest 99", "06-01-2021 due 10000",
                      "06-30-2021 interest 195", "07-01-2021 due 10000", "07-31-2021 interest 254",
                      "08-01-2021 due 10000", "08-31-2021 interest 340", "09-01-2021 due 10000",
                      "09-30-2021 interest 410", "10-01-2021 due 10000", "10-31-2021 interest 510",
                      "11-01-2021 due 10000", "11-30-2021 interest 575", "12-01-2021 due 10000",
                      "12-31-2021 interest 679", "01-01-2022 due 10000", "01-31-2022 interest 787"},
                     false,
                     90000,
                     3849,
                     0,
                     3849},
        // Paid ahead before the order starts: the credit pays the instalments as they fall
        // due, and interest runs only on what it left unpaid.
        InterestCase{"california_paid_ahead",
                     "california",
                     order("03-15-2024", 200, Frequency::monthly),
                     {},
                     {paid("03-01-2024", 300)},
                     "04-30-2024",
                     {"03-01-2024 paid 30000 = 0+0+0", "03-15-2024 due 20000",
                      "04-15-2024 due 20000", "04-30-2024 interest 41"},
                     false,
                     10000,
                     41,
                     0,
                     41},
        // Two modifications: 150.00 a month from July 2020, then 40.00 a week from
        // January 4, 2021; 100.00 paid each month of 2020.
        InterestCase{"california_two_modifications",
                     "california",
                     order("01-01-2020", 100, Frequency::monthly),
                     two_modifications(),
                     monthly_100_in_2020(),
                     "02-28-2021",
                     {"01-01-2020 due 10000",
                      "01-05-2020 paid 10000 = 10000+0+0",
                      "01-31-2020 interest 8",
                      "02-01-2020 due 10000",
                      "02-05-2020 paid 10000 = 10000+0+0",
                      "02-29-2020 interest 8",
                      "03-01-2020 due 10000",
                      "03-05-2020 paid 10000 = 10000+0+0",
                      "03-31-2020 interest 9",
                      "04-01-2020 due 10000",
                      "04-05-2020 paid 10000 = 10000+0+0",
                      "04-30-2020 interest 8",
                      "05-01-2020 due 10000",
                      "05-05-2020 paid 10000 = 10000+0+0",
                      "05-31-2020 interest 8",
                      "06-01-2020 due 10000",
                      "06-05-2020 paid 10000 = 10000+0+0",
                      "06-30-2020 interest 8",
                      "07-01-2020 due 15000",
                      "07-05-2020 paid 10000 = 10000+0+0",
                      "07-31-2020 interest 50",
                      "08-01-2020 due 15000",
                      "08-05-2020 paid 10000 = 10000+0+0",
                      "08-31-2020 interest 91",
                      "09-01-2020 due 15000",
                      "09-05-2020 paid 10000 = 10000+0+0",
                      "09-30-2020 interest 131",
                      "10-01-2020 due 15000",
                      "10-05-2020 paid 10000 = 10000+0+0",
                      "10-31-2020 interest 176",
                      "11-01-2020 due 15000",
                      "11-05-2020 paid 10000 = 10000+0+0",
                      "11-30-2020 interest 213",
                      "12-01-2020 due 15000",
                      "12-05-2020 paid 10000 = 10000+0+0",
                      "12-31-2020 interest 261",
                      "01-01-2021 due 15000",
                      "01-04-2021 due 4000",
                      "01-11-2021 due 4000",
                      "01-18-2021 due 4000",
                      "01-25-2021 due 4000",
                      "01-31-2021 interest 451",
                      "02-01-2021 due 4000",
                      "02-08-2021 due 4000",
                      "02-15-2021 due 4000",
                      "02-22-2021 due 4000",
                      "02-28-2021 interest 540"},
                     false,
                     77000,
                     1962,
                     0,
                     1962},
        // A payment taken back (a negative amount) is support owed again from its date:
        // it bears interest from the day after, 21 days of January at 10%, 0.5753.
        InterestCase{"california_a_payment_taken_back",
                     "california",
                     order("01-01-2024", 100, Frequency::monthly),
                     {},
                     {paid("01-01-2024", 100), paid("01-10-2024", -100)},
                     "01-31-2024",
                     {"01-01-2024 due 10000", "01-01-2024 paid 10000 = 10000+0+0",
                      "01-10-2024 paid -10000 = 0+0+0", "01-31-2024 interest 58"},
                     false,
                     10000,
                     58,
                     0,
                     58},
        // A rate that changes on the 16th: March's interest at both rates.
        InterestCase{"a_rate_change_within_a_month",
                     R"({"rule_set": "mid_month", "rates": [{"percent": 6, "compounding": "simple"},
    {"from": "2024-03-16", "percent": 9, "compounding": "simple"}],
    "interest_starts": "day_after_due", "current_month_bears_interest": true,
    "payments_apply_to": ["current_support", "interest", "principal"]})",
                     order("01-10-2024", 100, Frequency::monthly),
                     {},
                     {},
                     "04-20-2024",
                     {"01-10-2024 due 10000", "01-31-2024 interest 35", "02-10-2024 due 10000",
                      "02-29-2024 interest 78", "03-10-2024 due 10000", "03-31-2024 interest 176",
                      "04-10-2024 due 10000", "04-20-2024 interest 173"},
                     false,
                     40000,
                     462,
                     0,
                     462},
        // A custom rule set: 8% compounded yearly from the first of the next month,
        // payments to interest first, then the oldest support, the current month's last.
        InterestCase{"custom_interest_first_compounded_yearly",
                     custom_rules(),
                     order("06-30-2023", 50, Frequency::monthly),
                     {},
                     {paid("02-20-2024", 100)},
                     "03-31-2024",
                     {"06-30-2023 due 5000",     "07-30-2023 due 5000",
                      "07-31-2023 interest 34",  "08-30-2023 due 5000",
                      "08-31-2023 interest 68",  "09-30-2023 due 5000",
                      "09-30-2023 interest 99",  "10-30-2023 due 5000",
                      "10-31-2023 interest 135", "11-30-2023 due 5000",
                      "11-30-2023 interest 165", "12-30-2023 due 5000",
                      "12-31-2023 interest 204", "01-30-2024 due 5000",
                      "01-31-2024 interest 242", "02-20-2024 paid 10000 = 0+947+9053",
                      "02-29-2024 due 5000",     "02-29-2024 interest 238",
                      "03-30-2024 due 5000",     "03-31-2024 interest 244"},
                     false,
                     40947,
                     482,
                     0,
                     1429}),
    [](const auto& c) { return std::string(c.param.name); });

// The rule set none gives exactly the statement as it is made without interest: every
// case of the ledger's own table, line for line, with its notes and totals.
TEST(NoInterest, GivesTheStatementAsWithoutInterest) {
    for (const LedgerCase& c : ledger_cases()) {
        std::vector<CasePayment> payments;
        for (const PaymentRecord& r : c.records)
            if (belongs_to(r, c.order)) payments.push_back({r.date, r.kind, r.amount});
        const Statement before = make_case_statement(c.order, payments, on(c.through));
        for (const RuleSet& rules : {no_interest(), RuleSet{}}) {
            const Statement s = make_case_statement(
                c.order, StatementTerms{{}, rules, on("01-01-2000")}, payments, on(c.through));
            EXPECT_THAT(ledger_lines(s), ElementsAreArray(ledger_lines(before))) << c.name;
            EXPECT_EQ(s.notes, before.notes) << c.name;
            EXPECT_EQ(s.total_due, before.total_due) << c.name;
            EXPECT_EQ(s.total_paid, before.total_paid) << c.name;
            EXPECT_EQ(s.balance(), c.balance) << c.name;
            EXPECT_FALSE(s.interest) << c.name;
            EXPECT_EQ(s.total_interest + s.principal_owed + s.interest_owed, 0) << c.name;
        }
    }
}

// The two modifications without interest: instalments of each amount at each frequency
// from its date, and the notes list them.
TEST(Modifications, CountInstalmentsFromEachOnAndAreListed) {
    const Statement s = make_case_statement(order("01-01-2020", 100, Frequency::monthly),
                                            two_modifications(), {}, on("01-20-2021"));
    std::vector<std::string> due;
    for (const LedgerLine& l : s.lines)
        if (l.kind == LedgerLine::Kind::instalment)
            due.push_back(format_date(l.date) + " " + std::to_string(l.due));
    EXPECT_THAT(due,
                ElementsAreArray(
                    {"01-01-2020 10000", "02-01-2020 10000", "03-01-2020 10000", "04-01-2020 10000",
                     "05-01-2020 10000", "06-01-2020 10000", "07-01-2020 15000", "08-01-2020 15000",
                     "09-01-2020 15000", "10-01-2020 15000", "11-01-2020 15000", "12-01-2020 15000",
                     "01-01-2021 15000", "01-04-2021 4000", "01-11-2021 4000", "01-18-2021 4000"}));
    EXPECT_EQ(s.total_due, 6 * 10000 + 7 * 15000 + 3 * 4000);
    EXPECT_THAT(s.notes,
                ElementsAreArray({"The order was modified from 07-01-2020: 150.00 monthly "
                                  "(raised on review).",
                                  "The order was modified from 01-04-2021: 40.00 weekly (paid "
                                  "weekly from now on)."}));
}

TEST(Modifications, EndingSupportReplacingOnADateAndBeforeTheOrderAreSaidSo) {
    const std::vector<Modification> mods = {
        {on("03-15-2024"), 5000, Frequency::monthly, ""},
        {on("03-15-2024"), 7000, Frequency::monthly, "corrected"},  // the last of a date wins
        {on("05-01-2024"), 0, Frequency::other, "child emancipated"},
        {on("12-01-2023"), 9900, Frequency::weekly, ""},  // before the order: not counted
    };
    const Statement s = make_case_statement(order("01-01-2024", 100, Frequency::monthly), mods, {},
                                            on("06-30-2024"));
    std::vector<std::string> due;
    for (const LedgerLine& l : s.lines)
        if (l.kind == LedgerLine::Kind::instalment)
            due.push_back(format_date(l.date) + " " + std::to_string(l.due));
    EXPECT_THAT(due, ElementsAreArray({"01-01-2024 10000", "02-01-2024 10000", "03-01-2024 10000",
                                       "03-15-2024 7000", "04-15-2024 7000"}));
    EXPECT_THAT(s.notes,
                ElementsAreArray({"The order was modified from 03-15-2024: 70.00 monthly "
                                  "(corrected).",
                                  "The order was modified from 05-01-2024: no instalments (child "
                                  "emancipated).",
                                  "1 modification dated on or before the order date is not "
                                  "counted."}));
    // An order of frequency Other made due by a modification later.
    const Statement later = make_case_statement(order("01-01-2024", 100, Frequency::other),
                                                {{on("02-10-2024"), 2500, Frequency::weekly, ""}},
                                                {}, on("02-24-2024"));
    EXPECT_EQ(later.total_due, 3 * 2500);
    EXPECT_EQ(later.notes.front(),
              "The order's frequency is Other: no instalments are generated before 02-10-2024.");
}

// Interest runs from the chosen start only: January to June 2015 bear nothing.
TEST(InterestStart, NoInterestBeforeTheChosenDay) {
    StatementTerms terms{{}, *shipped_rule_set("california"), on("07-01-2015")};
    const Statement s = make_case_statement(order("01-01-2015", 100, Frequency::monthly), terms, {},
                                            on("08-31-2015"));
    EXPECT_THAT(
        worksheet(s),
        ElementsAreArray({"01-01-2015 due 10000", "02-01-2015 due 10000", "03-01-2015 due 10000",
                          "04-01-2015 due 10000", "05-01-2015 due 10000", "06-01-2015 due 10000",
                          "07-01-2015 due 10000", "07-31-2015 interest 592", "08-01-2015 due 10000",
                          "08-31-2015 interest 676"}));
    EXPECT_EQ(s.interest->from, on("07-01-2015"));
}

TEST(InterestStart, EachRuleOfWhenAnInstalmentStartsToBearInterest) {
    RuleSet r;
    struct Row {
        InterestStart starts;
        bool current_month_bears;
        const char* due;
        const char* first_day;
    } rows[] = {
        {InterestStart::day_after_due, true, "01-31-2024", "02-01-2024"},
        {InterestStart::day_after_due, false, "01-15-2024", "02-01-2024"},
        {InterestStart::first_of_next_month, true, "12-31-2024", "01-01-2025"},
        {InterestStart::end_of_next_month, false, "01-31-2024", "03-01-2024"},
        {InterestStart::end_of_next_month, true, "11-01-2024", "01-01-2025"},
    };
    for (const Row& row : rows) {
        r.starts = row.starts;
        r.current_month_bears_interest = row.current_month_bears;
        EXPECT_EQ(interest_starts(on(row.due), r), on(row.first_day)) << row.due;
    }
}

// The notes name the rule set and its statute, and what was counted, first.
TEST(InterestNotes, NameTheRuleSetAndItsStatute) {
    StatementTerms terms{{}, *shipped_rule_set("colorado"), std::nullopt};
    const Statement s = make_case_statement(order("05-01-2021", 100, Frequency::monthly), terms, {},
                                            on("01-31-2022"));
    ASSERT_FALSE(s.notes.empty());
    EXPECT_THAT(s.notes.front(), HasSubstr("Interest: Colorado, Colo. Rev. Stat. § 14-14-106"));
    EXPECT_THAT(s.notes.front(),
                HasSubstr("12% a year (compounded monthly) before 07-01-2021; 10% a year "
                          "(compounded yearly) from 07-01-2021"));
    EXPECT_THAT(s.notes.front(), HasSubstr("counted from 05-01-2021"));
    EXPECT_EQ(s.interest->rule_set, "colorado");
    for (const LedgerLine& l : s.lines) {
        if (l.kind != LedgerLine::Kind::interest) continue;
        EXPECT_EQ(l.what,
                  l.date.year == 2021 && l.date.month <= 6 ? "Interest at 12%" : "Interest at 10%");
    }
}

// An interest line names the rates of its month, both when the rate changes within it.
TEST(InterestNotes, AMonthsLineNamesItsRates) {
    const RuleSet mid = rules_of(R"({"rule_set": "mid_month", "rates": [
        {"percent": 6, "compounding": "simple"},
        {"from": "2024-03-16", "percent": 9.25, "compounding": "simple"}],
        "interest_starts": "day_after_due", "current_month_bears_interest": true,
        "payments_apply_to": ["current_support", "interest", "principal"]})");
    const Statement s =
        make_case_statement(order("01-10-2024", 100, Frequency::monthly),
                            StatementTerms{{}, mid, std::nullopt}, {}, on("04-20-2024"));
    std::vector<std::string> shown;
    for (const LedgerLine& l : s.lines)
        if (l.kind == LedgerLine::Kind::interest) shown.push_back(l.what);
    EXPECT_THAT(shown, ElementsAreArray({"Interest at 6%", "Interest at 6%",
                                         "Interest at 6% and 9.25%", "Interest at 9.25%"}));
}

// 25 years of weekly instalments of 123.45, nothing paid: the interest of 1305 instalments
// is that of the days each was owed, rounded once (the days summed up in closed form).
TEST(LongCases, TwentyFiveYearsOfWeeklyInstalmentsToTheCent) {
    StatementTerms terms{{}, *shipped_rule_set("california"), std::nullopt};
    const Statement s = make_case_statement(order("01-01-2000", 123.45, Frequency::weekly), terms,
                                            {}, on("12-31-2024"));
    // 12-31-2024 is day 9131 after 01-01-2000; instalment k (0..1304) is due on day 7k and
    // bears interest from day 7k + 1 through day 9131: 9131 - 7k days.
    const long days = 1305L * 9131 - 7L * (1304L * 1305 / 2);
    const Wide exact = Wide{12345} * 100000 * days;  // cents x millionths of the rate x days
    const Cents expected = static_cast<Cents>((exact + 365'000'000 / 2) / 365'000'000);
    EXPECT_EQ(s.total_due, 1305 * 12345);
    EXPECT_EQ(s.total_interest, expected);
    EXPECT_EQ(s.balance(), 1305 * 12345 + expected);
}

}  // namespace
}  // namespace varnel::statement
