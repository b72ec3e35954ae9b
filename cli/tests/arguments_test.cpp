// The words after a command: options with their values in either form, operands in their
// order, and each wrong use refused with a line that names it.
#include <gtest/gtest.h>

#include <cli/arguments.h>
#include <cli/exit_codes.h>

namespace varnel::cli {
namespace {

const std::vector<OptionSpec> options{{"--csv", "PATH|-", ""}, {"--dry-run", "", ""}};

Arguments parse(std::vector<std::string> words) {
    return parse_arguments(words, options);
}

TEST(Arguments, OptionsInEitherFormAndOperandsInTheirOrder) {
    const Arguments a = parse({"a.PMT", "--csv", "-", "b.csv", "--dry-run"});
    EXPECT_EQ(a.operands, (std::vector<std::string>{"a.PMT", "b.csv"}));
    ASSERT_NE(a.value("--csv"), nullptr);
    EXPECT_EQ(*a.value("--csv"), "-") << "- is a value, standard output";
    EXPECT_TRUE(a.has("--dry-run"));
    EXPECT_EQ(*parse({"--csv=out.csv"}).value("--csv"), "out.csv");
    EXPECT_EQ(*parse({"--csv="}).value("--csv"), "");
    const Arguments ended = parse({"--", "--csv", "-"});
    EXPECT_EQ(ended.operands, (std::vector<std::string>{"--csv", "-"})) << "-- ends the options";
    EXPECT_FALSE(ended.has("--csv"));
}

TEST(Arguments, WrongUseIsRefusedWithWhatIsWrong) {
    struct Case {
        std::vector<std::string> words;
        const char* line;
    };
    for (const Case& c : {Case{{"--cvs", "x"}, "unknown option --cvs."},
                          Case{{"--csv", "a", "--csv=b"}, "--csv is given twice."},
                          Case{{"x", "--csv"}, "--csv needs a value (PATH|-)."},
                          Case{{"--dry-run=yes"}, "--dry-run takes no value."}}) {
        try {
            parse(c.words);
            ADD_FAILURE() << c.line;
        } catch (const UsageError& e) {
            EXPECT_STREQ(e.what(), c.line);
            EXPECT_EQ(e.code(), exit_code::usage);
        }
    }
}

TEST(Arguments, HelpIsAskedForBeforeTheEndOfTheOptions) {
    using W = std::vector<std::string>;
    EXPECT_TRUE(asks_for_help(W{"a.PMT", "--help"}));
    EXPECT_TRUE(asks_for_help(W{"-h"}));
    EXPECT_FALSE(asks_for_help(W{"--", "--help"}));
    EXPECT_FALSE(asks_for_help(W{"a.PMT"}));
}

}  // namespace
}  // namespace varnel::cli
