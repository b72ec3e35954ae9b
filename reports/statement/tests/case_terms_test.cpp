// A case's terms as its file keeps them and back: shipped rule sets by name, a custom one
// (or one read from a file) by its text, the day interest runs from, the modifications; what
// a newer program or a hand-edited file left that cannot be used is said and left out.
#include <unistd.h>

#include <filesystem>

#include <gmock/gmock.h>

#include <varnel/record_names.h>
#include <varnel/status.h>

#include "../case_terms.h"

namespace varnel::statement {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(CaseTerms, KeptAndReadBackTheSame) {
    RuleSet texas_as_edited = *shipped_rule_set("texas");
    texas_as_edited.rates.back().rate = 50000;  // a rule file of that name, other rates
    const RuleSet rule_sets[] = {
        RuleSet{}, *shipped_rule_set("california"), texas_as_edited,
        custom_rule_set(90000, Compounding::monthly, InterestStart::end_of_next_month, false,
                        {PaysTo::principal, PaysTo::interest, PaysTo::current_support})};
    for (const RuleSet& rules : rule_sets) {
        StatementTerms terms{{{CalendarDate{2021, 3, 1}, 25000, Frequency::monthly, "raise"},
                              {CalendarDate{2022, 1, 3}, 6000, Frequency::weekly, ""},
                              {CalendarDate{2023, 9, 1}, 0, Frequency::other, "Zoë is 18"}},
                             rules,
                             CalendarDate{2020, 2, 29}};
        const RecordTerms kept = record_terms(terms, 7);
        EXPECT_EQ(kept.version, 7);
        std::vector<std::string> problems;
        const StatementTerms back = statement_terms(kept, problems);
        EXPECT_TRUE(problems.empty()) << rules.name;
        EXPECT_EQ(back.rules, rules.counts_interest() ? rules : RuleSet{}) << rules.name;
        EXPECT_EQ(back.modifications, terms.modifications);
        EXPECT_EQ(back.interest_from, terms.interest_from);
    }
    EXPECT_EQ(record_terms({{}, *shipped_rule_set("arizona"), std::nullopt}, 0).rule_set,
              "arizona");
    EXPECT_EQ(record_terms({{}, texas_as_edited, std::nullopt}, 0).rule_set, "custom");
}

TEST(CaseTerms, WhatCannotBeUsedIsSaidAndLeftOut) {
    RecordTerms kept;
    kept.rule_set = "oregon";
    kept.interest_from = "2020-02-30";
    kept.modifications = {{"2021-13-01", 100, 1, ""}, {"2021-02-01", 100, 9, ""}};
    std::vector<std::string> problems;
    const StatementTerms terms = statement_terms(kept, problems);
    EXPECT_FALSE(terms.rules.counts_interest());
    EXPECT_FALSE(terms.interest_from);
    ASSERT_EQ(terms.modifications.size(), 1u);
    EXPECT_EQ(terms.modifications[0].frequency, Frequency::none);
    EXPECT_THAT(problems,
                ElementsAre("The case's interest rule set \"oregon\" is none this program knows. "
                            "No interest is counted.",
                            "The case's day for interest to run from, \"2020-02-30\", is no date: "
                            "it runs from the order date.",
                            "A modification of the case dated \"2021-13-01\" is not counted: that "
                            "is no date."));
    kept = RecordTerms{};
    kept.rule_set = "custom";
    kept.custom_rules = "{\"rule_set\": \"custom\"}";
    problems.clear();
    EXPECT_FALSE(statement_terms(kept, problems).rules.counts_interest());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_THAT(problems[0], HasSubstr("The case's custom rule set is not a readable rule file"));
}

// What the command line does: the case's kept terms read from its open file, then a rule
// set given instead; the statement counts the kept modification under the given rules.
TEST(CaseTerms, ReadFromAnOpenCaseFileForAStatementMadeElsewhere) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("varnel-terms-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / "cases.CPR";
    Card card(load_card_file(std::string(VARNEL_CARDS_DIR) + "/CPR-Card.json"));
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::create, file, path.string(), card), status::done);
    card.set_text(varnel::case_field::child_name, "Zoë");
    ASSERT_EQ(add_record(file), status::done);
    const CardfileStore::Id record = file.current_record();
    RecordTerms kept;
    kept.rule_set = "texas";
    kept.modifications = {{"2024-03-01", 15000, 1, ""}};
    ASSERT_EQ(write_record_terms(file, record, kept), status::done);

    StatementTerms terms;
    std::vector<std::string> notes;
    ASSERT_EQ(read_statement_terms(file, record, terms, notes), status::done) << file.reason();
    EXPECT_EQ(terms.rules, *shipped_rule_set("texas"));
    terms.rules = std::get<RuleSet>(rule_set_named("california"));
    const Statement s =
        make_case_statement({"CV-1", "Zoë", "", "", "01-01-2024", 100, Frequency::monthly}, terms,
                            {}, CalendarDate{2024, 3, 31});
    EXPECT_EQ(s.total_due, 10000 + 10000 + 15000);
    EXPECT_EQ(s.interest->rule_set, "california");
    EXPECT_TRUE(notes.empty());
    close_cardfile(file);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace varnel::statement
