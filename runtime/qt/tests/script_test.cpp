#include <varnel/qt/script.h>

#include <gtest/gtest.h>

using varnel::qt::parse_script;

TEST(Script, TokensQuotesAndEscapes) {
    const auto a = parse_script(
        "# a comment\n"
        "\n"
        "   menu \"Open CPR File\"\n"
        "type \"CPR Child Name\" \"Ann \\\"Jo\\\" \\\\ Lee\"\n"
        "type \"CPR Order Date\" 06151995\r\n"
        "  # indented comment\n"
        "click CPR-AddRecBtn");
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0].line, 3);
    EXPECT_EQ(a[0].verb, "menu");
    EXPECT_EQ(a[0].args, std::vector<std::string>{"Open CPR File"});
    EXPECT_EQ(a[1].args[1], "Ann \"Jo\" \\ Lee");
    EXPECT_EQ(a[2].args[1], "06151995");  // the CR of a CRLF line is not part of it
    EXPECT_EQ(a[3].line, 7);
    for (const auto& x : a) EXPECT_EQ(x.problem, "") << x.line;
}

TEST(Script, ByteOrderMarkAtTheStartIsNoPartOfTheFirstAction) {
    const auto a = parse_script("\xEF\xBB\xBFmenu Exit\n");
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].verb, "menu");
    EXPECT_EQ(a[0].problem, "");
    EXPECT_EQ(a[0].line, 1);
}

TEST(Script, EmptyQuotedTokenIsAnArgument) {
    const auto a = parse_script("type Name \"\"\n");
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].problem, "");
    EXPECT_EQ(a[0].args[1], "");
}

TEST(Script, MalformedLinesAreKeptWithTheirProblem) {
    const auto a = parse_script("wiggle X\nclick\ntype \"unclosed\nok extra\nmenu Exit\n");
    ASSERT_EQ(a.size(), 5u);
    EXPECT_NE(a[0].problem.find("unknown action"), std::string::npos);
    EXPECT_NE(a[1].problem.find("takes 1 argument"), std::string::npos);
    EXPECT_NE(a[2].problem.find("not closed"), std::string::npos);
    EXPECT_NE(a[3].problem.find("takes 0 arguments"), std::string::npos);
    EXPECT_EQ(a[4].problem, "");
    EXPECT_EQ(a[4].line, 5);
}
