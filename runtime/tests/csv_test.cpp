// CSV written so that a reader of RFC 4180 gets the texts back, and read as such a reader
// reads it, with the line each row starts on and why a row cannot be read.
#include <gtest/gtest.h>

#include <varnel/csv.h>

using namespace varnel;

namespace {

using Rows = std::vector<std::vector<std::string>>;

Rows read_all(std::string_view text, std::vector<long>* lines = nullptr,
              std::vector<std::string>* problems = nullptr) {
    csv::Reader reader(text);
    Rows rows;
    std::vector<std::string> fields;
    while (reader.next(fields)) {
        rows.push_back(fields);
        if (lines) lines->push_back(reader.line());
        if (problems) problems->push_back(reader.problem());
    }
    return rows;
}

TEST(Csv, FieldsAreQuotedOnlyWhenTheyMustBeAndReadBackWhole) {
    const std::vector<std::string> fields{"plain", "Zoë",        "Smith, J", "say \"hi\"",
                                          "",      "two\nlines", " padded ", "a\r\nb"};
    std::string out;
    csv::append_row(out, fields);
    EXPECT_EQ(out,
              "plain,Zoë,\"Smith, J\",\"say \"\"hi\"\"\",,\"two\nlines\", padded ,\"a\r\nb\"\r\n");
    EXPECT_EQ(read_all(out), Rows{fields});
}

TEST(Csv, RowsEndAtLineBreaksOfEitherKindAndTheMarkIsSkipped) {
    std::vector<long> lines;
    const Rows rows = read_all(
        "\xEF\xBB\xBF"
        "a,b\r\n1,\"x\ny\"\n2,3\r\n\r\nlast",
        &lines);
    EXPECT_EQ(rows, (Rows{{"a", "b"}, {"1", "x\ny"}, {"2", "3"}, {""}, {"last"}}));
    EXPECT_EQ(lines, (std::vector<long>{1, 2, 4, 5, 6})) << "a row starts on the line it begins on";
    EXPECT_TRUE(read_all("").empty());
    EXPECT_EQ(read_all("a\n").size(), 1u) << "the line break after the last row ends the text";
    EXPECT_EQ(read_all("a,\r"), (Rows{{"a", ""}})) << "a CR at the very end is no text";
}

TEST(Csv, RowsThatCannotBeReadSayWhy) {
    struct Case {
        const char* text;
        const char* problem;
    };
    for (const Case& c : {Case{"ab\"c\"d,e\n", "a quote stands inside a field that is not quoted"},
                          Case{"\"ab\"c,d\n", "text follows a closing quote"},
                          Case{"x,\"never closed\nmore\n", "a quoted field is never closed"}}) {
        std::vector<std::string> problems;
        const Rows rows = read_all(c.text, nullptr, &problems);
        ASSERT_FALSE(rows.empty()) << c.text;
        EXPECT_EQ(problems.front(), c.problem) << c.text;
    }
    std::vector<std::string> problems;
    read_all("\"ab\"c,d\nfine,row\n", nullptr, &problems);
    EXPECT_EQ(problems, (std::vector<std::string>{"text follows a closing quote", ""}))
        << "the next row is read as it stands";
}

TEST(Csv, AmountsHaveADotAndTwoDecimals) {
    struct Case {
        double amount;
        const char* text;
    };
    for (const Case& c :
         {Case{0, "0.00"}, Case{1234.5, "1234.50"}, Case{-0.75, "-0.75"}, Case{0.005, "0.01"},
          Case{-0.005, "-0.01"}, Case{19.99, "19.99"}, Case{1e13 - 0.01, "9999999999999.99"},
          Case{1e20, "100000000000000000000.00"}})
        EXPECT_EQ(csv::plain_amount(c.amount), c.text) << c.amount;
    EXPECT_EQ(csv::plain_amount(std::int64_t{-5}), "-0.05");
    EXPECT_EQ(csv::plain_amount(std::int64_t{123456789}), "1234567.89");
}

}  // namespace
