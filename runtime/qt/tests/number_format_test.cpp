#include <varnel/qt/number_format.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using varnel::qt::NumberFormat;

TEST(NumberFormat, MoneyHasTwoDecimalsAndGroupsThousands) {
    const NumberFormat us;  // "," and "."
    const NumberFormat de{QStringLiteral("."), QStringLiteral(",")};
    struct Case {
        double v;
        const char* us;
        const char* de;
    };
    const Case cases[] = {
        {0, "0.00", "0,00"},
        {5, "5.00", "5,00"},
        {999.995, "1,000.00", "1.000,00"},  // rounding carries into a new group
        {1234.5, "1,234.50", "1.234,50"},
        {-1000, "-1,000.00", "-1.000,00"},
        {-0.004, "0.00", "0,00"},  // no "-0.00"
        {1234567.891, "1,234,567.89", "1.234.567,89"},
        {100000, "100,000.00", "100.000,00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(us.money(c.v).toStdString(), c.us) << c.v;
        EXPECT_EQ(de.money(c.v).toStdString(), c.de) << c.v;
    }
}

// Every double has a money text: the largest amount to the cent, then an exponent, then
// the infinities and NaN, never a conversion of a non-number into an integer.
TEST(NumberFormat, MoneyAndRealsAreDefinedForEveryDouble) {
    const NumberFormat us;
    const NumberFormat de{QStringLiteral("."), QStringLiteral(",")};
    constexpr double big = std::numeric_limits<double>::max();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double v;
        const char* money;
        const char* de_money;
        const char* real;
    };
    const Case cases[] = {
        {NumberFormat::largest_money, "9,999,999,999,999.99", "9.999.999.999.999,99",
         "9999999999999.99"},
        {-NumberFormat::largest_money, "-9,999,999,999,999.99", "-9.999.999.999.999,99",
         "-9999999999999.99"},
        {1e13, "1.000000e+13", "1,000000e+13", "10000000000000"},
        {big, "1.797693e+308", "1,797693e+308", "1.797693e+308"},
        {-big, "-1.797693e+308", "-1,797693e+308", "-1.797693e+308"},
        {1e300, "1.000000e+300", "1,000000e+300", "1.000000e+300"},
        {inf, "\u221E", "\u221E", "\u221E"},
        {-inf, "-\u221E", "-\u221E", "-\u221E"},
        {std::nan(""), "not a number", "not a number", "not a number"},
        {std::numeric_limits<double>::denorm_min(), "0.00", "0,00", "0"},
        {-1e-300, "0.00", "0,00", "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(us.money(c.v).toStdString(), c.money) << c.v;
        EXPECT_EQ(de.money(c.v).toStdString(), c.de_money) << c.v;
        EXPECT_EQ(us.real(c.v).toStdString(), c.real) << c.v;
    }
    EXPECT_EQ(NumberFormat::whole(big).toStdString(), "9200000000000000000");
    EXPECT_EQ(NumberFormat::whole(-inf).toStdString(), "-9200000000000000000");
    EXPECT_EQ(NumberFormat::whole(std::nan("")).toStdString(), "0");
    EXPECT_EQ(NumberFormat::whole(-2147483648.9).toStdString(), "-2147483648");
}

TEST(NumberFormat, ParsesWhatAPersonTypes) {
    const NumberFormat us;
    const NumberFormat de{QStringLiteral("."), QStringLiteral(",")};
    EXPECT_EQ(us.parse(QStringLiteral("1,234.50")), 1234.5);
    EXPECT_EQ(us.parse(QStringLiteral("1234.5")), 1234.5);
    EXPECT_EQ(us.parse(QStringLiteral("-12")), -12.0);
    EXPECT_EQ(us.parse(QStringLiteral(".5")), 0.5);
    EXPECT_EQ(us.parse(QStringLiteral("")), 0.0);
    EXPECT_EQ(us.parse(QStringLiteral("-")), 0.0);
    EXPECT_FALSE(us.parse(QStringLiteral("1.2.3")));
    EXPECT_FALSE(us.parse(QStringLiteral("12a")));
    EXPECT_EQ(de.parse(QStringLiteral("1.234,5")), 1234.5);
    // In a locale with "," as decimal sign, "1,5" is one and a half, not fifteen.
    EXPECT_EQ(de.parse(QStringLiteral("1,5")), 1.5);
    // What money() writes reads back.
    for (const double v : {0.0, 0.01, 12.34, -98765.43, 1e9})
        EXPECT_DOUBLE_EQ(*de.parse(de.money(v)), v);
}

TEST(NumberFormat, LocaleWithoutSignsKeepsDefaults) {
    const NumberFormat c = NumberFormat::from_locale(QLocale::c());
    EXPECT_EQ(c.thousands, QStringLiteral(","));
    EXPECT_EQ(c.decimal, QStringLiteral("."));
    const NumberFormat de = NumberFormat::from_locale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(de.decimal, QStringLiteral(","));
    EXPECT_EQ(de.thousands, QStringLiteral("."));
}
