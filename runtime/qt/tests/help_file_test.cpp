#include <varnel/qt/help_file.h>

#include <gtest/gtest.h>

using varnel::qt::HelpFile;

TEST(HelpFile, TopicsByContextNumber) {
    const HelpFile f =
        HelpFile::parse(QStringLiteral("This line comes before any topic and is ignored.\r\n"
                                       "@topic 32767 Varnel Help\r\n"
                                       "<p>Main window.</p>\r\n"
                                       "<p>See <a href=\"topic:20\">the case card</a>.</p>\r\n"
                                       "@topic 20   The Case Card  \n"
                                       "<p>Case card.</p>\n"
                                       "@topic 20 Duplicate\n"
                                       "<p>ignored</p>\n"
                                       "@topic 27 Payment card\n"));
    ASSERT_NE(f.topic(32767), nullptr);
    EXPECT_EQ(f.topic(32767)->title, QStringLiteral("Varnel Help"));
    EXPECT_EQ(
        f.topic(32767)->body,
        QStringLiteral("<p>Main window.</p>\n<p>See <a href=\"topic:20\">the case card</a>.</p>"));
    ASSERT_NE(f.topic(20), nullptr);
    EXPECT_EQ(f.topic(20)->title, QStringLiteral("The Case Card"));
    EXPECT_EQ(f.topic(20)->body, QStringLiteral("<p>Case card.</p>"));  // the first of two stays
    ASSERT_NE(f.topic(27), nullptr);
    EXPECT_EQ(f.topic(27)->body, QString());
    EXPECT_EQ(f.topic(1), nullptr);
    EXPECT_EQ(f.topics().size(), 3u);
    EXPECT_EQ(f.order(), (std::vector<int>{32767, 20, 27}));  // as they stand in the file
}

TEST(HelpFile, SearchFindsTopicsHoldingEveryWord) {
    const HelpFile f = HelpFile::parse(QStringLiteral(
        "@topic 32767 Varnel Help\n<p>Open a <b>case</b> file from the File menu.</p>\n"
        "@topic 20 The case card\n<p>Type the child's name; <i>Add</i> stores it.</p>\n"
        "@topic 27 Payment card\n<p>Amounts in arrears.</p>\n"));
    struct Case {
        const char* words;
        std::vector<int> found;
    };
    const Case cases[] = {
        {"case", {32767, 20}},                 // a title counts as well as the text
        {"CASE file", {32767}},                // letter case ignored, every word needed
        {"child's add", {20}},                 // across markup
        {"arrears payment", {27}}, {"b", {}},  // markup is not text: <b> is no word "b"
        {"missing", {}},           {"   ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(f.search(QString::fromUtf8(c.words)), c.found) << c.words;
}

TEST(HelpFile, MissingFileGivesNothing) {
    EXPECT_FALSE(HelpFile::load(QStringLiteral("/nonexistent/vrn21-h.hlp")));
}
