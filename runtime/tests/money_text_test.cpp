// Amounts written into texts read as the amounts in the fields beside them: grouped and
// with the decimal sign of the money format the host set.
#include <varnel/money_text.h>

#include <gtest/gtest.h>

using namespace varnel;

TEST(MoneyText, WholeCentsInTheMoneyFormatOfTheSignsSet) {
    const MoneySigns kept = money_signs();
    struct Case {
        MoneySigns signs;
        std::int64_t cents;
        const char* shown;
    };
    const Case cases[] = {
        {{",", "."}, 123456789, "1,234,567.89"},
        {{",", "."}, -75, "-0.75"},
        {{",", "."}, 5, "0.05"},
        {{",", "."}, 100000, "1,000.00"},
        {{",", "."}, 99999, "999.99"},
        {{".", ","}, 123456789, "1.234.567,89"},
        {{"\u00a0", ","}, -100000000000, "-1\u00a0000\u00a0000\u00a0000,00"},
    };
    for (const Case& c : cases) {
        set_money_signs(c.signs);
        EXPECT_EQ(money_text(c.cents), c.shown) << c.cents;
    }
    set_money_signs(kept);
}
