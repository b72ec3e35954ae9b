// The statement's ledger on cases worked out by hand: the instalments an order makes due,
// the payments that belong to the case, the running balance and the yearly totals.
#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include <varnel/record_names.h>
#include "../ledger.h"
#include "ledger_cases.h"

namespace varnel::statement {
namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

CaseOrder order(const char* date, double amount, Frequency f) {
    return ledger_order(date, amount, f);
}

PaymentRecord paid(const char* date, double amount, int kind = 1, const char* child = "DOE, JANE",
                   const char* payee = "DOE, JOHN") {
    return ledger_paid(date, amount, kind, child, payee);
}

CalendarDate on(const char* date) {
    return ledger_on(date);
}

std::vector<std::string> ledger(const Statement& s) {
    return ledger_lines(s);
}

class Ledgers : public ::testing::TestWithParam<LedgerCase> {};

TEST_P(Ledgers, LinesAndBalanceAsWorkedOutByHand) {
    const LedgerCase& c = GetParam();
    const Statement s = make_statement(c.order, c.records, on(c.through));
    EXPECT_THAT(ledger(s), ElementsAreArray(c.lines));
    EXPECT_EQ(s.balance(), c.balance);
}

INSTANTIATE_TEST_SUITE_P(Cases, Ledgers, ::testing::ValuesIn(ledger_cases()),
                         [](const auto& ledger_case) {
                             return std::string(ledger_case.param.name);
                         });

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
        make_statement(order(varnel::blank::date, 100, Frequency::weekly), {}, on("04-30-2024"));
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
                            varnel::blank::date, "01-01-24", "01-01/2024"})
        EXPECT_FALSE(parse_date(bad)) << bad;
    EXPECT_EQ(add_days(CalendarDate{2023, 12, 27}, 7), (CalendarDate{2024, 1, 3}));
    EXPECT_EQ(to_cents(0.1 + 0.2), 30);
    EXPECT_EQ(to_cents(-2.675), -268) << "half away from zero, once";
}

}  // namespace
}  // namespace varnel::statement
