// The rule files: every shipped one reads, says what the docs say of it, and is read back
// the same from the text written for it; a rule file with a fault is refused with one
// sentence naming the file and the fault; the command line's names and paths.
#include <filesystem>
#include <fstream>

#include <gmock/gmock.h>

#include "../interest_rules.h"

namespace varnel::statement {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

const RuleSet& shipped(const char* name) {
    const RuleSet* r = shipped_rule_set(name);
    if (!r) throw std::logic_error(std::string("not shipped: ") + name);
    return *r;
}

TEST(ShippedRules, EveryRuleSetAsDocumented) {
    std::vector<std::string> names;
    for (const RuleSet& r : shipped_rule_sets()) names.push_back(r.name);
    EXPECT_THAT(names, ElementsAre("none", "arizona", "california", "colorado", "texas"));
    EXPECT_FALSE(no_interest().counts_interest());

    const RuleSet& ca = shipped("california");
    EXPECT_EQ(ca.rates, (std::vector<RatePeriod>{
                            {std::nullopt, 70000, Compounding::simple, false},
                            {CalendarDate{1983, 1, 1}, 100000, Compounding::simple, false}}));
    EXPECT_EQ(ca.starts, InterestStart::day_after_due);
    EXPECT_TRUE(ca.current_month_bears_interest);
    EXPECT_EQ(order_words(ca.payments_apply_to),
              "current support, then interest, then earlier support");

    const RuleSet& tx = shipped("texas");
    EXPECT_EQ(tx.rates, (std::vector<RatePeriod>{
                            {std::nullopt, 120000, Compounding::simple, false},
                            {CalendarDate{2002, 1, 1}, 60000, Compounding::simple, true}}));
    EXPECT_FALSE(tx.current_month_bears_interest);
    EXPECT_EQ(order_words(tx.payments_apply_to),
              "current support, then earlier support, then interest");

    const RuleSet& az = shipped("arizona");
    EXPECT_EQ(az.rates,
              (std::vector<RatePeriod>{{std::nullopt, 100000, Compounding::simple, false}}));
    EXPECT_EQ(az.starts, InterestStart::end_of_next_month);

    const RuleSet& co = shipped("colorado");
    EXPECT_EQ(co.rates, (std::vector<RatePeriod>{
                            {std::nullopt, 120000, Compounding::monthly, false},
                            {CalendarDate{2021, 7, 1}, 100000, Compounding::yearly, false}}));

    for (const RuleSet& r : shipped_rule_sets()) {
        if (r.name == "none") continue;
        EXPECT_FALSE(r.statute.empty()) << r.name;
        EXPECT_TRUE(parse_iso_date(r.checked)) << r.name << ": the date the statute was read";
    }
}

// The files installed for people to read are the ones compiled in.
TEST(ShippedRules, TheFilesInstalledAreTheOnesCompiledIn) {
    for (const ShippedRuleFile& f : shipped_rule_files()) {
        std::ifstream in(std::string(VARNEL_RULES_DIR) + "/" + f.file);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(text, f.json) << f.file;
    }
    EXPECT_EQ(shipped_rule_files().size(), shipped_rule_sets().size());
}

TEST(RuleFiles, WrittenAndReadBackTheSame) {
    std::vector<RuleSet> sets = shipped_rule_sets();
    sets.push_back(custom_rule_set(42500, Compounding::monthly, InterestStart::first_of_next_month,
                                   false,
                                   {PaysTo::interest, PaysTo::current_support, PaysTo::principal}));
    for (const RuleSet& r : sets) {
        const RuleSetOrError back = parse_rule_set(rule_set_json(r), "written");
        ASSERT_TRUE(std::holds_alternative<RuleSet>(back)) << std::get<RuleSetError>(back).message;
        EXPECT_EQ(std::get<RuleSet>(back), r) << r.name;
    }
    EXPECT_EQ(percent_text(42500), "4.25%");
    EXPECT_EQ(percent_text(100000), "10%");
    EXPECT_EQ(percent_text(1), "0.0001%");
}

TEST(RuleFiles, RatesAsAPersonTypesThem) {
    EXPECT_EQ(parse_percent("10"), Rate{100000});
    EXPECT_EQ(parse_percent(" 4.25 "), Rate{42500});
    EXPECT_EQ(parse_percent("0.0001"), Rate{1});
    EXPECT_EQ(parse_percent("100"), Rate{1000000});
    EXPECT_EQ(parse_percent(".5"), Rate{5000});
    for (const char* bad : {"", " ", ".", "100.01", "1.23456", "-3", "7%", "1,5", "12.5.1"})
        EXPECT_EQ(parse_percent(bad), std::nullopt) << bad;
}

TEST(RuleFiles, AFaultIsRefusedWithItsReason) {
    const std::string good_rates = R"("rates": [{"percent": 6, "compounding": "simple"}])";
    const std::string rest = R"("interest_starts": "day_after_due",
        "current_month_bears_interest": true,
        "payments_apply_to": ["current_support", "interest", "principal"])";
    auto file = [&](const std::string& name, const std::string& rates, const std::string& more) {
        return "{\"rule_set\": \"" + name + "\", " + rates + ", " + rest + more + "}";
    };
    struct Row {
        std::string text;
        const char* reason;
    } rows[] = {
        {"{\"rule_set\": ", "its JSON is not well-formed"},
        {"[1, 2]", "it is not a JSON object"},
        {file("Texas Two", good_rates, ""), "\"rule_set\" is not a name of small letters"},
        {file("x", good_rates, ", \"rate\": 5"), "a key \"rate\" that no rule file has"},
        {file("x", R"("rates": [{"percent": 6.12345, "compounding": "simple"}])", ""),
         "more than four decimals of a percent"},
        {file("x", R"("rates": [{"percent": -1, "compounding": "simple"}])", ""),
         "is not between 0 and 100 percent"},
        {file("x", R"("rates": [{"percent": "6", "compounding": "simple"}])", ""),
         "rate 1 has no number of percent"},
        {file("x", R"("rates": [{"percent": 6, "compounding": "daily"}])", ""),
         "rate 1 has no \"compounding\" of \"simple\", \"monthly\" or \"yearly\""},
        {file(
             "x",
             R"("rates": [{"percent": 6, "compounding": "simple"}, {"percent": 7, "compounding": "simple"}])",
             ""),
         "rate 2 has no \"from\" date"},
        {file("x",
              R"("rates": [{"from": "2020-01-01", "percent": 6, "compounding": "simple"},
                           {"from": "2019-02-30", "percent": 7, "compounding": "simple"}])",
              ""),
         "rate 2 has a \"from\" that is not a date (YYYY-MM-DD)"},
        {file("x",
              R"("rates": [{"from": "2020-01-01", "percent": 6, "compounding": "simple"},
                           {"from": "2019-01-01", "percent": 7, "compounding": "simple"}])",
              ""),
         "rate 2 is not after the rate before it"},
        {file("x",
              R"("rates": [{"percent": 6, "compounding": "simple"},
                {"from": "2019-01-15", "percent": 7, "compounding": "simple", "interest_joins_principal": true}])",
              ""),
         "on a day that is not the first of a month"},
        {file("x", good_rates, ", \"day_count\": \"30/360\""),
         "\"day_count\" is not \"actual/365\", the only one counted"},
        {"{\"rule_set\": \"x\", " + good_rates +
             R"(, "interest_starts": "day_after_due", "current_month_bears_interest": true,
             "payments_apply_to": ["interest", "interest", "principal"]})",
         "\"payments_apply_to\" names one of them twice"},
        {"{\"rule_set\": \"x\", " + good_rates +
             R"(, "interest_starts": "when_due", "current_month_bears_interest": true,
             "payments_apply_to": ["current_support", "interest", "principal"]})",
         "\"interest_starts\" is none of"},
    };
    for (const Row& row : rows) {
        const RuleSetOrError r = parse_rule_set(row.text, "mine.json");
        ASSERT_TRUE(std::holds_alternative<RuleSetError>(r)) << row.reason;
        const RuleSetError& e = std::get<RuleSetError>(r);
        EXPECT_EQ(e.kind, RuleSetError::Kind::malformed);
        EXPECT_THAT(e.message, HasSubstr("mine.json is not a readable rule file: "));
        EXPECT_THAT(e.message, HasSubstr(row.reason));
    }
    EXPECT_TRUE(std::holds_alternative<RuleSet>(parse_rule_set(file("x", good_rates, ""), "ok")));
}

// --interest RULESET: a shipped name in any letter case, a rule file's path; anything else
// is an unknown name (wrong usage), a file that cannot be read or holds a fault is said so.
TEST(CommandLineNames, NamesPathsAndErrors) {
    for (const char* name : {"none", "california", "TEXAS", "Arizona", "colorado"}) {
        const RuleSetOrError r = rule_set_named(name);
        ASSERT_TRUE(std::holds_alternative<RuleSet>(r)) << name;
    }
    const RuleSetOrError unknown = rule_set_named("oregon");
    ASSERT_TRUE(std::holds_alternative<RuleSetError>(unknown));
    EXPECT_EQ(std::get<RuleSetError>(unknown).kind, RuleSetError::Kind::unknown_name);
    EXPECT_EQ(std::get<RuleSetError>(unknown).message,
              "There is no interest rule set \"oregon\": none, arizona, california, colorado, "
              "texas, or the path of a rule file (*.json).");

    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("varnel-rules-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "mine.json").string();
    std::ofstream(path) << rule_set_json(
        custom_rule_set(50000, Compounding::simple, InterestStart::day_after_due, true,
                        {PaysTo::current_support, PaysTo::interest, PaysTo::principal}));
    const RuleSetOrError mine = rule_set_named(path);
    ASSERT_TRUE(std::holds_alternative<RuleSet>(mine));
    EXPECT_EQ(std::get<RuleSet>(mine).rates.front().rate, 50000);

    const RuleSetOrError missing = rule_set_named((dir / "missing.json").string());
    ASSERT_TRUE(std::holds_alternative<RuleSetError>(missing));
    EXPECT_EQ(std::get<RuleSetError>(missing).kind, RuleSetError::Kind::unreadable);
    EXPECT_THAT(std::get<RuleSetError>(missing).message, HasSubstr("missing.json cannot be read"));

    std::ofstream(dir / "bad.json") << "{}";
    const RuleSetOrError bad = rule_set_named((dir / "bad.json").string());
    ASSERT_TRUE(std::holds_alternative<RuleSetError>(bad));
    EXPECT_EQ(std::get<RuleSetError>(bad).kind, RuleSetError::Kind::malformed);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace varnel::statement
