#include <gtest/gtest.h>

#include <varnel/record_names.h>
#include <varnel/text_rules.h>
#include <varnel/value.h>

using namespace varnel;

TEST(TextRules, LengthAndCutCountCharactersNotBytes) {
    struct Case {
        const char* text;
        std::size_t length;
        std::size_t cut_to;
        const char* cut;
    } cases[] = {
        {"", 0, 3, ""},
        {"Smith", 5, 3, "Smi"},
        {"Müller", 6, 2, "Mü"},  // two-byte character kept whole
        {"Ñandú Pérez", 11, 5, "Ñandú"},
        {"€€€", 3, 1, "€"},     // three-byte characters
        {"abc", 3, 10, "abc"},  // cutting past the end keeps all
    };
    for (const Case& c : cases) {
        EXPECT_EQ(text::length(c.text), c.length) << c.text;
        EXPECT_EQ(text::cut(c.text, c.cut_to), c.cut) << c.text;
    }
}

TEST(TextRules, EqualityIsWholeTextAndBlindToTheCaseOfAToZOnly) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"SMITH", "smith", true},
        {"Smith", "Smith ", false},  // trailing spaces count
        {"Smith ", "SMITH ", true},
        {"Smi", "Smith", false},  // whole text, not a prefix
        {"", "", true},
        {"é", "É", false},  // only A-Z fold
        {varnel::blank::ssn, varnel::blank::ssn, true},
    };
    for (const Case& c : cases) EXPECT_EQ(text::equal(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(TextRules, CompareOrdersCaseBlind) {
    EXPECT_EQ(text::compare("adams", "ADAMS"), 0);
    EXPECT_LT(text::compare("Adams", "baker"), 0);
    EXPECT_GT(text::compare("b", "A"), 0);
    EXPECT_LT(text::compare("Ab", "abc"), 0);
}

TEST(TextRules, NumbersAndDivision) {
    EXPECT_EQ(text::divide(5, 0), 0);
    EXPECT_DOUBLE_EQ(text::divide(1, 3) * 100, 100.0 / 3);
    EXPECT_EQ(text::to_long(2.99), 2);  // truncates, never rounds
    EXPECT_EQ(text::to_long(-2.99), -2);
    EXPECT_EQ(text::to_short(40000), 32767);
    EXPECT_EQ(text::to_short(-40000), -32768);
    EXPECT_EQ(text::to_long(1e12), 2147483647);
    EXPECT_EQ(text::number_to_text(-5), "-5");
    EXPECT_EQ(text::number_to_text(0.1), "0.1");
    EXPECT_EQ(text::text_to_number(" 12.5abc"), 12.5);
    EXPECT_EQ(text::text_to_number("abc"), 0);
}

TEST(TextRules, MalformedUtf8IsReplacedNotKept) {
    const std::string bad = std::string("ab") + char(0xC3) + "c" + char(0xFF);
    EXPECT_EQ(text::sanitize(bad),
              "ab\xEF\xBF\xBD"
              "c\xEF\xBF\xBD");
    EXPECT_EQ(text::sanitize("Müller"), "Müller");
}

TEST(ValueRules, RightOperandTakesTheLeftOperandsKind) {
    struct Case {
        Value left;
        Value right;
        bool equal;
    } cases[] = {
        {Value::of_text("5"), Value::of_number(5), true},     // number read as text "5"
        {Value::of_text("5.0"), Value::of_number(5), false},  // ... so "5.0" differs
        {Value::of_number(5), Value::of_text("5.0"), true},   // text read as number
        {Value::of_number(-5), Value::of_number(-5.0), true},
        {Value::of_number(0), Value::of_text(""), true},  // choice none = 0
        {Value::of_text("abc"), Value::of_text("ABC"), true},
        {Value::of_text("abc"), Value::of_text("ABC "), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(values_equal(c.left, c.right), c.equal) << c.left.text << c.left.number;
}
