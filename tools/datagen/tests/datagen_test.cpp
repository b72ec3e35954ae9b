#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include <varnel/cardfile.h>
#include <varnel/status.h>
#include <varnel/text_rules.h>

#include "datagen/records.h"

using namespace varnel;
namespace fs = std::filesystem;

namespace {
fs::path scratch(const char* name) {
    fs::path dir = fs::temp_directory_path() / ("varnel-datagen-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir / name;
}
}  // namespace

// The generator's files are what the program itself would keep: every case has what the
// case card requires, SSNs come from the never-issued 9xx area, and the file is in
// child-name order; payments carry date numbers that agree with their dates.
TEST(DataGenerator, WritesFilesTheProgramWouldKeep) {
    CardSet cards = CardSet::from_folder(VARNEL_CARDS_DIR);
    const fs::path cases = scratch("gen.CPR");
    const fs::path payments = scratch("gen.PMT");
    ASSERT_EQ(std::system((std::string(VARNEL_DATAGEN) + " cases 300 " + cases.string() + " 7 >/dev/null").c_str()), 0);
    ASSERT_EQ(std::system((std::string(VARNEL_DATAGEN) + " payments 300 " + payments.string() + " 7 >/dev/null").c_str()), 0);

    Card& cpr = cards.card("CPR-Card");
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::existing, file, cases.string(), cpr), status::done) << file.reason();
    EXPECT_EQ(count_records(file), 300);
    std::string previous;
    std::set<std::string> names;
    for (move_record(move_mode::first, file); read_record(file) == status::done; move_record(move_mode::next, file)) {
        const std::string name = cpr.text("CPR Child Name");
        EXPECT_LE(text::compare(previous, name), 0) << previous << " / " << name;
        previous = name;
        names.insert(name);
        EXPECT_NE(cpr.text("CPR Case Number"), "");
        EXPECT_NE(cpr.text("CPR Order Date"), "  -  -    ");
        EXPECT_NE(cpr.number("CPR Payment Amount"), 0);
        EXPECT_NE(cpr.choice("CPR Pmt Freq"), 0);
        EXPECT_NE(cpr.choice("CPR Health Insurance"), 0);
        EXPECT_EQ(cpr.text("CPR Payee SSN").substr(0, 1), "9");
    }
    EXPECT_GT(names.size(), 100u);  // varied, not one name repeated
    close_cardfile(file);

    Card& pmt = cards.card("PMT-Card");
    ASSERT_EQ(open_cardfile(open_mode::existing, file, payments.string(), pmt), status::done) << file.reason();
    long previous_key = 0;
    int arrears = 0;
    for (move_record(move_mode::first, file); read_record(file) == status::done; move_record(move_mode::next, file)) {
        const std::string date = pmt.text("PMT-Date");
        const long key = static_cast<long>(pmt.number("PMT-SortDate"));
        EXPECT_EQ(key, std::stol(date.substr(6, 4) + date.substr(0, 2) + date.substr(3, 2))) << date;
        EXPECT_EQ(pmt.number("PMT-MM"), std::stoi(date.substr(0, 2)));
        EXPECT_GE(key, previous_key);
        EXPECT_GE(key, 19940101);
        EXPECT_LE(key, 20271231);  // a span of years, not centuries
        previous_key = key;
        arrears += pmt.choice("PMT-PmtArrChkBox") == 2;
    }
    EXPECT_GT(arrears, 0);
    close_cardfile(file);
    fs::remove_all(cases.parent_path());
}
