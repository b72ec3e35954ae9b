// The statement's ledger on cases worked out by hand: the instalments an order makes due,
// the payments that belong to the case, the running balance and the yearly totals.
#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "../ledger.h"

namespace varnel::statement {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

CaseOrder order(const char* date, double amount, Frequency f) {
    return {"CV-1", "DOE, JANE", "DOE, JOHN", "ROE, MARY", date, amount, f};
}

PaymentRecord paid(const char* date, double amount, int kind = 1, const char* child = "DOE, JANE",
                   const char* payee = "DOE, JOHN") {
    return {date, kind, amount, child, payee};
}

CalendarDate on(const char* date) {
    return *parse_date(date);
}

// The ledger as "MM-DD-YYYY what due paid balance" lines, cents as numbers.
std::vector<std::string> ledger(const Statement& s) {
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

class Ledgers : public ::testing::TestWithParam<LedgerCase> {};

TEST_P(Ledgers, LinesAndBalanceAsWorkedOutByHand) {
    const LedgerCase& c = GetParam();
    const Statement s = make_statement(c.order, c.records, on(c.through));
    EXPECT_THAT(ledger(s), ElementsAreArray(c.lines));
    EXPECT_EQ(s.balance(), c.balance);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Ledgers,
    ::testing::Values(
        // Monthly from the 31st: the last day of each shorter month, February 29 in a leap year.
        LedgerCase{
            "monthly_from_the_31st_in_a_leap_year",
            order("01-31-2024", 100, Frequency::monthly),
            {paid("02-29-2024", 100)},
            "04-30-2024",
            {"01-31-2024 Instalment due 10000 0 10000", "02-29-2024 Instalment due 10000 0 20000",
             "02-29-2024 Payment 0 10000 10000", "03-31-2024 Instalment due 10000 0 20000",
             "04-30-2024 Instalment due 10000 0 30000", "           Total 2024 40000 10000 30000"},
            30000},
        LedgerCase{
            "monthly_from_the_31st_in_a_common_year",
            order("01-31-2023", 50.5, Frequency::monthly),
            {},
            "03-30-2023",
            {"01-31-2023 Instalment due 5050 0 5050", "02-28-2023 Instalment due 5050 0 10100",
             "           Total 2023 10100 0 10100"},
            10100},
        // Weekly across the year's end, with a subtotal for each year.
        LedgerCase{
            "weekly_across_a_year_end",
            order("12-20-2023", 50, Frequency::weekly),
            {paid("12-27-2023", 50), paid("01-05-2024", 75)},
            "01-10-2024",
            {"12-20-2023 Instalment due 5000 0 5000", "12-27-2023 Instalment due 5000 0 10000",
             "12-27-2023 Payment 0 5000 5000", "           Total 2023 10000 5000 5000",
             "01-03-2024 Instalment due 5000 0 10000", "01-05-2024 Payment 0 7500 2500",
             "01-10-2024 Instalment due 5000 0 7500", "           Total 2024 10000 7500 7500"},
            7500},
        // Payments before the first instalment put the case ahead until it falls due.
        LedgerCase{
            "payments_before_the_first_instalment",
            order("03-15-2024", 200, Frequency::monthly),
            {paid("03-01-2024", 150)},
            "04-15-2024",
            {"03-01-2024 Payment 0 15000 -15000", "03-15-2024 Instalment due 20000 0 5000",
             "04-15-2024 Instalment due 20000 0 25000", "           Total 2024 40000 15000 25000"},
            25000},
        // Frequency Other generates nothing: the payments alone, paid ahead.
        LedgerCase{"other_frequency",
                   order("01-01-2024", 100, Frequency::other),
                   {paid("02-01-2024", 80)},
                   "12-31-2024",
                   {"02-01-2024 Payment 0 8000 -8000", "           Total 2024 0 8000 -8000"},
                   -8000},
        // An order dated after the through date: nothing is due yet.
        LedgerCase{"order_date_in_the_future",
                   order("06-01-2024", 100, Frequency::monthly),
                   {paid("12-01-2023", 75)},
                   "01-01-2024",
                   {"12-01-2023 Payment 0 7500 -7500", "           Total 2023 0 7500 -7500"},
                   -7500},
        // Names match whole and case-blind; another name, or a trailing space, does not.
        LedgerCase{"payments_matched_case_blind",
                   order("01-01-2024", 10, Frequency::monthly),
                   {paid("01-02-2024", 1, 1, "doe, jane", "DOE, john"),
                    paid("01-03-2024", 2, 1, "DOE, JANE ", "DOE, JOHN"),
                    paid("01-04-2024", 4, 1, "DOE, JANE", "DOE, JON"), paid("01-05-2024", 8, 0)},
                   "01-31-2024",
                   {"01-01-2024 Instalment due 1000 0 1000", "01-02-2024 Payment 0 100 900",
                    "           Total 2024 1000 100 900"},
                   900},
        // An arrears record is a note of what was found owed, not a second amount due.
        LedgerCase{
            "an_arrears_record",
            order("01-01-2024", 100, Frequency::monthly),
            {paid("01-20-2024", 300, 2)},
            "02-01-2024",
            {"01-01-2024 Instalment due 10000 0 10000",
             "01-20-2024 Arrears found owed 0 0 10000 noted 30000",
             "02-01-2024 Instalment due 10000 0 20000", "           Total 2024 20000 0 20000"},
            20000},
        LedgerCase{"an_empty_payment_file",
                   order("11-15-2024", 25, Frequency::monthly),
                   {},
                   "12-15-2024",
                   {"11-15-2024 Instalment due 2500 0 2500",
                    "12-15-2024 Instalment due 2500 0 5000", "           Total 2024 5000 0 5000"},
                   5000}),
    [](const auto& ledger_case) { return std::string(ledger_case.param.name); });

TEST(Statement, TwentyFiveYearsOfWeeklyInstalmentsAddUpToTheCent) {
    // 2000-01-01 to 2024-12-31 is 9131 days: 1305 weekly instalments of 123.45.
    const Statement s =
        make_statement(order("01-01-2000", 123.45, Frequency::weekly), {}, on("12-31-2024"));
    EXPECT_EQ(s.total_due, 1305 * 12345);
    EXPECT_EQ(s.lines.back().what, "Total 2024");
    EXPECT_EQ(s.lines.back().balance, 1305 * 12345);
}

TEST(Statement, SaysWhatItLeftOutAndWhy) {
    const Statement s =
        make_statement(order("01-01-2024", 100, Frequency::monthly),
                       {paid("03-01-2024", 100), paid("02-  -2024", 40), paid("01-15-2024", 60, 2)},
                       on("02-01-2024"));
    EXPECT_EQ(s.total_paid, 0);
    ASSERT_EQ(s.notes.size(), 3u);
    EXPECT_THAT(s.notes[0], HasSubstr("not added to the amount due"));
    EXPECT_EQ(s.notes[1], "1 payment dated after the through date is not counted.");
    EXPECT_EQ(s.notes[2], "1 payment without a full date is not counted.");
    const Statement none =
        make_statement(order("05-01-2024", 100, Frequency::monthly), {}, on("04-30-2024"));
    EXPECT_THAT(
        none.notes,
        ElementsAreArray({"The through date is before the order date: no instalment is due yet."}));
    EXPECT_TRUE(none.lines.empty());
    const Statement undated =
        make_statement(order("  -  -    ", 100, Frequency::weekly), {}, on("04-30-2024"));
    EXPECT_THAT(
        undated.notes,
        ElementsAreArray({"The order date is not a full date: no instalments are generated."}));
}

TEST(Statement, AThroughDateAfterTodayIsSaid) {
    Statement s = make_statement(order("01-01-2024", 100, Frequency::monthly),
                                 {paid("02-10-2024", 100)}, on("03-01-2024"));
    note_through_after_today(s, on("03-01-2024"));
    note_through_after_today(s, on("03-02-2024"));
    EXPECT_TRUE(s.notes.empty()) << "through today or before: nothing to say";
    // A post-dated payment up to the through date counts; the note says how.
    note_through_after_today(s, on("02-05-2024"));
    EXPECT_THAT(
        s.notes,
        ElementsAreArray({"The through date 03-01-2024 is after today, 02-05-2024: instalments "
                          "up to it are counted as due, and payments dated up to it as paid."}));
    EXPECT_EQ(s.total_due, 30000);
    EXPECT_EQ(s.total_paid, 10000);
}

TEST(Statement, AChildsNameOnOtherCasesIsSaid) {
    const CaseOrder chosen{"CV-2",       "ADAMS, AMY", "ADAMS, ALAN",     "",
                           "01-01-2024", 10,           Frequency::monthly};
    const CaseOrder same_payee{"CV-1",       "adams, amy", "Adams, Alan",    "",
                               "01-01-2019", 10,           Frequency::weekly};
    const CaseOrder other_payee{"CV-3",       "ADAMS, AMY", "ADAMS, ANN",     "",
                                "01-01-2020", 10,           Frequency::weekly};
    const CaseOrder other_child{"CV-4", "ADAMS, AMY ",    "ADAMS, ALAN", "", "01-01-2020",
                                10,     Frequency::weekly};
    struct Row {
        std::vector<CaseOrder> cases;
        const char* note;  // nullptr: none
    } rows[] = {
        {{chosen}, nullptr},
        {{chosen, other_child}, nullptr},
        {{same_payee, chosen},
         "This statement is for case CV-2. The child's name is on 2 cases of the file; payments "
         "are matched by child "
         "and payee, and may belong to another of them."},
        {{chosen, other_payee},
         "This statement is for case CV-2. The child's name is on 2 cases of the file; payments "
         "are matched by child "
         "and payee, and this case's payee is on no other of them."},
        {{chosen, other_payee, same_payee, other_child},
         "This statement is for case CV-2. The child's name is on 3 cases of the file; payments "
         "are matched by child "
         "and payee, and may belong to another of them."},
    };
    for (const Row& r : rows) {
        const std::optional<std::string> note = shared_child_note(r.cases, chosen);
        if (r.note)
            EXPECT_EQ(note, std::optional<std::string>(r.note));
        else
            EXPECT_EQ(note, std::nullopt);
    }
}

// An amount that cannot be counted to the cent (1e300, infinite, not a number) is left
// out, and a note names its record; the figures of the rest stay exactly true.
TEST(Uncountable, AmountsAreLeftOutAndNamedAndTheFiguresStayTrue) {
    const double inf = std::numeric_limits<double>::infinity();
    const Statement s =
        make_statement(order("01-31-2024", 100, Frequency::monthly),
                       {paid("02-15-2024", 150), paid("03-01-2024", 1e300), paid("03-02-2024", inf),
                        paid("03-03-2024", -inf), paid("03-04-2024", std::nan("")),
                        paid("03-05-2024", 1e300, 2), paid("03-10-2024", 25)},
                       on("03-31-2024"));
    EXPECT_EQ(s.total_due, 30000);
    EXPECT_EQ(s.total_paid, 17500);
    EXPECT_EQ(s.balance(), 12500);
    for (const char* date : {"03-01-2024", "03-02-2024", "03-03-2024", "03-04-2024"})
        EXPECT_THAT(s.notes, ::testing::Contains("The payment dated " + std::string(date) +
                                                 " is not counted: it holds an amount that "
                                                 "cannot be counted to the cent."));
    EXPECT_THAT(s.notes, ::testing::Contains("The arrears record dated 03-05-2024 is not "
                                             "counted: it holds an amount that cannot be "
                                             "counted to the cent."));

    const Statement huge_order = make_statement(order("01-31-2024", 1e300, Frequency::monthly),
                                                {paid("02-15-2024", 150)}, on("03-31-2024"));
    EXPECT_EQ(huge_order.total_due, 0);
    EXPECT_EQ(huge_order.total_paid, 15000);
    EXPECT_THAT(huge_order.notes, ::testing::Contains("The order's amount cannot be counted to "
                                                      "the cent: no instalments are generated."));
}

// Two centuries of weekly instalments of the largest amount would carry the totals past
// what a count holds: the entries from the first that would are left out, and said so.
TEST(Uncountable, TotalsNeverPassWhatACountHolds) {
    const Statement s = make_statement(order("01-01-1900", 9'999'999'999'999.99, Frequency::weekly),
                                       {}, on("12-31-2099"));
    ASSERT_FALSE(s.lines.empty());
    EXPECT_GT(s.total_due, 9'000'000'000'000'000'000);
    EXPECT_EQ(s.total_due % 999'999'999'999'999, 0) << "whole instalments only";
    EXPECT_EQ(s.balance(), s.lines.back().balance);
    ASSERT_FALSE(s.notes.empty());
    EXPECT_THAT(s.notes.back(), HasSubstr(" on are not counted: the totals would pass what can "
                                          "be counted."));
}

TEST(Dates, OnlyFullCalendarDatesParse) {
    EXPECT_EQ(parse_date("02-29-2024"), (CalendarDate{2024, 2, 29}));
    EXPECT_EQ(parse_date("12/31/1995"), (CalendarDate{1995, 12, 31}));
    for (const char* bad : {"02-29-2023", "04-31-2024", "13-01-2024", "00-10-2024", "1 -15-2020",
                            "  -  -    ", "01-01-24", "01-01/2024"})
        EXPECT_FALSE(parse_date(bad)) << bad;
    EXPECT_EQ(add_days(CalendarDate{2023, 12, 27}, 7), (CalendarDate{2024, 1, 3}));
    EXPECT_EQ(to_cents(0.1 + 0.2), 30);
    EXPECT_EQ(to_cents(-2.675), -268) << "half away from zero, once";
}

}  // namespace
}  // namespace varnel::statement
