// A table written by the program's CSV rules, read back by a real CSV reader (Python's
// csv module, splitting it as a spreadsheet's import does): the rows as they were made,
// the kinds of row, ISO dates and plain amounts.
#include <varnel/csv.h>
#include <varnel/record_names.h>

#include <gtest/gtest.h>

#include <csv_read_back.h>

using varnel::testing::csv_read_back;

TEST(CsvTable, DatesAsTheCardsHoldThemBecomeIsoDates) {
    const std::pair<const char*, const char*> dates[] = {
        {"06-28-2000", "2000-06-28"},
        {"12/15/2025", "2025-12-15"},
        {"02-29-2024", "2024-02-29"},
        {"02-29-2023", ""},
        {varnel::blank::date, ""},
        {"06-  -2000", ""},
        {"13-01-2000", ""},
        {"04-31-2000", ""},
        {"", ""},
        {"06-28-00", ""},
        {"06-28/2000", ""},
    };
    for (const auto& [card, iso] : dates) EXPECT_EQ(varnel::csv::iso_date(card), iso) << card;
    EXPECT_EQ(varnel::csv::iso_date(2000, 12, 31), "2000-12-31");
    EXPECT_EQ(varnel::csv::iso_date(0, 12, 31), "");
}

// The byte order mark is taken for UTF-8 and quotes, commas and line breaks stay inside
// their fields; each row comes back as it was made.
TEST(CsvTable, ReadBackByACsvReaderGivesItsRowsWithTheirKindsDatesAndAmounts) {
    using namespace varnel::csv;
    Table t({"Kind", "Name", "Date", "Amount"});
    const std::vector<std::vector<std::string>> rows = {
        {entry, "Zoë Müller, Jr.", iso_date("06-28-2000"), plain_amount(std::int64_t{123450})},
        {entry, "the \"old\" order\r\nsecond line", "", plain_amount(-0.75)},
        {subtotal, "Total 2000", "", plain_amount(1233.75)},
        {total, "Nguyễn", iso_date(2000, 12, 31), plain_amount(1233.75)},
    };
    for (const auto& r : rows) t.row(r);
    EXPECT_EQ(t.text().substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(t.text().substr(3, 23), "Kind,Name,Date,Amount\r\n");
    const auto back = csv_read_back(t.text());
    ASSERT_TRUE(back) << "python3 could not read the file";
    ASSERT_EQ(back->size(), rows.size() + 1);
    EXPECT_EQ((*back)[0], (std::vector<std::string>{"Kind", "Name", "Date", "Amount"}));
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ((*back)[i + 1], rows[i]) << i;
    EXPECT_EQ((*back)[1][2], "2000-06-28");
    EXPECT_EQ((*back)[1][3], "1234.50");
    EXPECT_EQ((*back)[2][3], "-0.75");
    EXPECT_THROW(t.row({entry}), std::logic_error) << "a row as long as the header";
}
