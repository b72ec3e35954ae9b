// Lines of a payment CSV checked as the payment card checks what is typed: each reason a
// line cannot be imported, the amounts to the cent, and one payment written in two ways
// giving the same fields (and so the same fingerprint).
#include <gtest/gtest.h>

#include <cli/exit_codes.h>
#include <cli/payment_lines.h>

namespace varnel::cli {
namespace {

const std::vector<std::string> header{"date", " Payee", "CHILD", "kind", "amount", "note"};

PaymentLine read(std::vector<std::string> fields) {
    return PaymentColumns(header, "in.csv").read(fields, 7);
}

TEST(PaymentLines, AGoodLineAsTheCardHoldsIt) {
    const PaymentLine p =
        read({" 12/15/2025 ", " Zoë Adams ", "Liam", "payment", "125.5", "a\r\nb"});
    EXPECT_EQ(p.problem, "");
    EXPECT_EQ(p.line, 7);
    EXPECT_EQ(card_date(p.date), "12-15-2025");
    EXPECT_EQ(p.payee, "Zoë Adams") << "names are trimmed";
    EXPECT_EQ(p.kind, 1);
    EXPECT_EQ(p.cents, 12550);
    EXPECT_EQ(p.note, "a\nb") << "a line break kept as the card keeps it";
    EXPECT_EQ(read({"2025-12-01", "P", "C", "Arrears", "0", ""}).kind, 2);
}

TEST(PaymentLines, EachReasonALineCannotBeImported) {
    struct Case {
        std::vector<std::string> fields;
        const char* problem;
    };
    const std::string long_name(31, 'n');
    for (const Case& c : {
             Case{{"", "P", "C", "Payment", "1", ""}, "the date is empty"},
             Case{{"02-29-2025", "P", "C", "Payment", "1", ""},
                  "the date \"02-29-2025\" is no date of the calendar (MM-DD-YYYY or YYYY-MM-DD)"},
             Case{{"12-  -2025", "P", "C", "Payment", "1", ""},
                  "the date \"12-  -2025\" is no date of the calendar (MM-DD-YYYY or YYYY-MM-DD)"},
             Case{{"01-01-2025", long_name, "C", "Payment", "1", ""},
                  "the payee has 31 characters; the card holds 30"},
             Case{{"01-01-2025", "P", "tab\there", "Payment", "1", ""},
                  "the child holds a line break or a control character"},
             Case{{"01-01-2025", "P", "C", "", "1", ""},
                  "the kind \"\" is neither Payment nor Arrears"},
             Case{{"01-01-2025", "P", "C", "Payment", "", ""}, "the amount is empty"},
             Case{{"01-01-2025", "P", "C", "Payment", "1,234.50", ""},
                  "the amount \"1,234.50\" is no amount: only digits and one decimal dot, as "
                  "1234.50"},
             Case{{"01-01-2025", "P", "C", "Payment", "$5", ""},
                  "the amount \"$5\" is no amount: only digits and one decimal dot, as 1234.50"},
             Case{{"01-01-2025", "P", "C", "Payment", "-0.01", ""},
                  "the amount \"-0.01\" cannot be negative"},
             Case{{"01-01-2025", "P", "C", "Payment", "1.005", ""},
                  "the amount \"1.005\": an amount has at most 13 digits before the decimal sign "
                  "and 2 "
                  "after it"},
             Case{{"01-01-2025", "P", "C", "Payment", "12345678901234", ""},
                  "the amount \"12345678901234\": an amount has at most 13 digits before the "
                  "decimal "
                  "sign and 2 after it"},
             Case{{"01-01-2025", "P", "C", "Payment", "1", std::string(226, 'x')},
                  "the note has 226 characters; the card holds 225"},
             Case{{"01-01-2025", "P", "C", "Payment", "1", "\xC3("}, "it is not UTF-8 text"},
             Case{{"01-01-2025", "P", "C", "Payment", "1"},
                  "it has 5 fields where the header row has 6"},
             Case{
                 {"bad", "P", "C", "Pay", "x", ""},
                 "the date \"bad\" is no date of the calendar (MM-DD-YYYY or YYYY-MM-DD); the kind "
                 "\"Pay\" is neither Payment nor Arrears; the amount \"x\" is no amount: only "
                 "digits "
                 "and one decimal dot, as 1234.50"},
         })
        EXPECT_EQ(read(c.fields).problem, c.problem);
}

TEST(PaymentLines, AmountsToTheCent) {
    struct Case {
        const char* text;
        std::int64_t cents;
    };
    for (const Case& c :
         {Case{"0", 0}, Case{"5", 500}, Case{"5.1", 510}, Case{"0.05", 5}, Case{".5", 50},
          Case{"007.00", 700}, Case{"9999999999999.99", 999999999999999}}) {
        const AmountText a = read_amount(c.text);
        EXPECT_EQ(a.problem, "") << c.text;
        EXPECT_EQ(a.cents, c.cents) << c.text;
    }
}

TEST(PaymentLines, AMinusSignWhereTheCardTakesOne) {
    EXPECT_EQ(read_amount("-12.50", true).cents, -1250);
    EXPECT_EQ(read_amount("-12.50", true).problem, "");
    EXPECT_EQ(read_amount("-1").problem, "the amount \"-1\" cannot be negative");
}

TEST(PaymentLines, OnePaymentWrittenTwoWaysIsTheSamePayment) {
    const PaymentLine a = read({"12/15/2025", "Zoë", "Liam", "Payment", "125.5", ""});
    const PaymentLine b = read({"2025-12-15", " Zoë", "Liam ", "PAYMENT", "125.50", ""});
    EXPECT_EQ(a.canonical(), b.canonical());
    EXPECT_NE(a.canonical(),
              read({"2025-12-15", "Zoë", "Liam", "Arrears", "125.50", ""}).canonical());
    EXPECT_NE(a.canonical(),
              read({"2025-12-15", "Zoe", "Liam", "Payment", "125.50", ""}).canonical());
}

TEST(PaymentLines, AHeaderThatCannotBeUsed) {
    struct Case {
        std::vector<std::string> header;
        const char* line;
    };
    for (const Case& c : {
             Case{
                 {"date", "payee", "child", "kind"},
                 "in.csv line 1: the column amount is missing (the columns are date, payee, child, "
                 "kind, amount and note)."},
             Case{{"date", "payee", "child", "kind", "amount", "Date"},
                  "in.csv line 1: the column date is named twice."},
             Case{{"date", "payee", "child", "kind", "amount", "memo"},
                  "in.csv line 1: the column \"memo\" is not known (the columns are date, payee, "
                  "child, kind, amount and note)."},
         }) {
        try {
            PaymentColumns columns(c.header, "in.csv");
            ADD_FAILURE() << c.line;
        } catch (const Failure& e) {
            EXPECT_STREQ(e.what(), c.line);
            EXPECT_EQ(e.code(), exit_code::bad_input);
        }
    }
    EXPECT_NO_THROW(PaymentColumns({"kind", "amount", "child", "payee", "date"}, "in.csv"))
        << "the note may be left out, the columns in any order";
}

}  // namespace
}  // namespace varnel::cli
