// The CSV rules of every file the program writes, read back by a real CSV reader
// (Python's csv module, as a spreadsheet's import would split it).
#include <varnel/csv.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

namespace fs = std::filesystem;

// The rows of a CSV file as Python's csv module reads them (the file opened as UTF-8 with
// its byte order mark taken off, as a spreadsheet does), or nothing when it cannot.
std::optional<std::vector<std::vector<std::string>>> read_back(const std::string& text) {
    const fs::path file =
        fs::temp_directory_path() / ("varnel-csv-" + std::to_string(::getpid()) + ".csv");
    std::ofstream(file, std::ios::binary) << text;
    const std::string command =
        "python3 -c 'import csv, json, sys; "
        "print(json.dumps(list(csv.reader(open(sys.argv[1], encoding=\"utf-8-sig\", newline=\"\"), "
        "strict=True))))' '" +
        file.string() + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
    fs::remove(file);
    const auto j = nlohmann::json::parse(out, nullptr, false);
    if (j.is_discarded() || !j.is_array()) return std::nullopt;
    return j.get<std::vector<std::vector<std::string>>>();
}

}  // namespace

TEST(Csv, FieldsAreQuotedWhenTheyMustBe) {
    const std::pair<const char*, const char*> cases[] = {
        {"Adams", "Adams"},
        {"", ""},
        {"Adams, Amy", "\"Adams, Amy\""},
        {"the \"old\" order", "\"the \"\"old\"\" order\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {" leading space", "\" leading space\""},
        {"Zoë", "Zoë"},
    };
    for (const auto& [text, written] : cases) EXPECT_EQ(varnel::csv::field(text), written) << text;
}

TEST(Csv, AmountsWithADotAndTwoDecimalsAndDatesAsIsoDates) {
    using varnel::csv::amount;
    EXPECT_EQ(amount(123456789LL), "1234567.89");
    EXPECT_EQ(amount(-75LL), "-0.75");
    EXPECT_EQ(amount(5LL), "0.05");
    EXPECT_EQ(amount(0LL), "0.00");
    EXPECT_EQ(amount(1234.5), "1234.50");
    EXPECT_EQ(amount(0.125), "0.13") << "half away from zero";
    EXPECT_EQ(amount(-0.125), "-0.13");
    EXPECT_EQ(amount(999999999.99), "999999999.99");
    using varnel::csv::iso_date;
    const std::pair<const char*, const char*> dates[] = {
        {"06-28-2000", "2000-06-28"},
        {"12/15/2025", "2025-12-15"},
        {"02-29-2024", "2024-02-29"},
        {"02-29-2023", ""},
        {"  -  -    ", ""},
        {"06-  -2000", ""},
        {"13-01-2000", ""},
        {"", ""},
        {"06-28-00", ""},
    };
    for (const auto& [card, iso] : dates) EXPECT_EQ(iso_date(card), iso) << card;
}

// A table read back by a real CSV reader gives its rows as they were made: the byte order
// mark taken for UTF-8, quotes, commas and line breaks inside fields kept in their field.
TEST(Csv, ATableReadBackByACsvReaderGivesItsRows) {
    varnel::csv::Table t({"Kind", "Name", "Date", "Amount"});
    const std::vector<std::vector<std::string>> rows = {
        {varnel::csv::entry, "Zoë Müller, Jr.", varnel::csv::iso_date("06-28-2000"),
         varnel::csv::amount(123450LL)},
        {varnel::csv::entry, "the \"old\" order\r\nsecond line", "", varnel::csv::amount(-75LL)},
        {varnel::csv::subtotal, " Total 2000", "", varnel::csv::amount(123375LL)},
        {varnel::csv::total, "Nguyễn", varnel::csv::iso_date(2000, 12, 31),
         varnel::csv::amount(123375LL)},
    };
    for (const auto& r : rows) t.row(r);
    EXPECT_EQ(t.text().substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_NE(t.text().find("Kind,Name,Date,Amount\r\n"), std::string::npos);
    const auto back = read_back(t.text());
    ASSERT_TRUE(back) << "python3 could not read the file";
    ASSERT_EQ(back->size(), rows.size() + 1);
    EXPECT_EQ((*back)[0], (std::vector<std::string>{"Kind", "Name", "Date", "Amount"}));
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ((*back)[i + 1], rows[i]) << i;
    EXPECT_THROW(t.row({"entry"}), std::logic_error) << "a row as long as the header";
}
