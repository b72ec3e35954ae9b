// The marks of where records came from: a file of format 2 (data/format2.PMT, written by
// the release before marks) gains the marks table when it is opened; records added with
// marks go in with them in one transaction, in the file's sort order, or not at all; the
// mark of a deleted record counts no longer.

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <varnel/services.h>

#include "sqlite_db.h"
#include "test_support.h"

namespace varnel {
namespace {

using testing::ScratchDir;
namespace fs = std::filesystem;

const std::string format2 = std::string(VARNEL_CARDFILE_TEST_DATA) + "/format2.PMT";
const std::vector<std::string> payment_order{"PMT-SortDate", "PMT-PayeeName"};

// A payment record with a date key and a payee, the other fields blank.
std::vector<Value> payment(int key, const std::string& payee) {
    Card card(testing::payment_card_def());
    card.set_number("PMT-SortDate", key);
    card.set_text("PMT-PayeeName", payee);
    std::vector<Value> values;
    for (int f : card.def().fields()) values.push_back(card.get(f));
    return values;
}

std::vector<std::string> keys_and_payees(Cardfile& file) {
    std::vector<std::string> out;
    for (const auto& r : testing::records_in_order(file))
        out.push_back(std::to_string(static_cast<long>(r[7].number)) + " " + r[5].text);
    return out;
}

class Marks : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(open_cardfile(open_mode::create, file, path, card), status::done)
            << file.reason();
    }
    ScratchDir dir;
    std::string path = dir.file("p.PMT");
    Card card{testing::payment_card_def()};
    Cardfile file;
};

TEST(MarksFormat, AFileOfFormatTwoGainsThemAndKeepsItsRecords) {
    VARNEL_LOCAL_FILES_ONLY();
    ScratchDir dir;
    const std::string path = dir.file("old.PMT");
    fs::copy_file(format2, path);
    Card card(testing::payment_card_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done) << file.reason();
    const auto before = testing::records_in_order(file);
    ASSERT_EQ(before.size(), 12u);
    file.store()->add_marked({payment(20300101, "Last")}, {{1, "note 1"}}, payment_order);
    EXPECT_EQ(file.store()->find_marks({1, 2}),
              (std::map<std::int64_t, std::string>{{1, "note 1"}}));
    close_cardfile(file);
    sqlite::Database db(path, sqlite::open_flag::readonly);
    EXPECT_EQ(format_of_header(db.query_int("PRAGMA user_version")), cardfile_format_version);
    EXPECT_EQ(db.query_int("SELECT count(*) FROM marks"), 1);
    EXPECT_EQ(db.query_int("SELECT count(*) FROM records"), 13);
    EXPECT_EQ(db.query_text("PRAGMA integrity_check"), "ok");
}

TEST_F(Marks, RecordsGoInWithTheirMarksInTheFilesOrder) {
    CardfileStore& store = *file.store();
    store.add_marked({payment(20250301, "B"), payment(20250101, "A")}, {{20, "B"}, {10, "A"}},
                     payment_order);
    EXPECT_EQ(keys_and_payees(file), (std::vector<std::string>{"20250101 A", "20250301 B"}));
    // A few records into a large sorted file are put in place one by one; ties keep the
    // order they came in, after the records already there.
    std::vector<std::vector<Value>> many;
    std::vector<CardfileStore::Mark> marks;
    for (int i = 0; i < 200; ++i) {
        many.push_back(payment(20240000 + i, "P"));
        marks.push_back({1000 + i, ""});
    }
    store.add_marked(many, marks, payment_order);
    store.add_marked({payment(20250101, "A"), payment(20240005, "a")}, {{30, ""}, {31, ""}},
                     payment_order);
    if (!testing::on_server()) {
        EXPECT_EQ(testing::last_sort_path(file), SqliteStore::SortPath::moved_one);
    }
    const std::vector<std::string> order = keys_and_payees(file);
    ASSERT_EQ(order.size(), 204u);
    const auto case_blind = [](std::string a, std::string b) {
        for (std::string* s : {&a, &b})
            for (char& c : *s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return a < b;
    };
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end(), case_blind));
    EXPECT_EQ(order[5], "20240005 a") << "payees A-Z case-blind: a before P";
    EXPECT_EQ(order[6], "20240005 P");
    EXPECT_EQ(order[201], "20250101 A");
    EXPECT_EQ(order[202], "20250101 A");
    // The file is known to be in order: a sort has nothing to do.
    ASSERT_EQ(sort_cardfile(file, payment_order), status::done);
    if (!testing::on_server()) {
        EXPECT_EQ(testing::last_sort_path(file), SqliteStore::SortPath::kept);
    }
}

TEST_F(Marks, AMarkHeldAlreadyWritesNothing) {
    CardfileStore& store = *file.store();
    store.add_marked({payment(20250101, "A")}, {{10, "first"}}, payment_order);
    EXPECT_THROW(store.add_marked({payment(20250102, "B"), payment(20250103, "C")},
                                  {{20, ""}, {10, ""}}, payment_order),
                 MarkHeld);
    EXPECT_EQ(keys_and_payees(file), (std::vector<std::string>{"20250101 A"}));
    EXPECT_EQ(store.find_marks({20}).size(), 0u);
    EXPECT_EQ(store.find_marks({10}).at(10), "first");
}

TEST_F(Marks, TheMarkOfADeletedRecordCountsNoLonger) {
    CardfileStore& store = *file.store();
    store.add_marked({payment(20250101, "A"), payment(20250102, "B")}, {{10, ""}, {20, ""}},
                     payment_order);
    ASSERT_EQ(move_record(move_mode::first, file), status::done);
    ASSERT_EQ(read_record(file), status::done);
    ASSERT_EQ(delete_record(file), status::done) << file.reason();
    EXPECT_EQ(store.find_marks({10, 20}), (std::map<std::int64_t, std::string>{{20, ""}}));
    // Its line may come in again.
    store.add_marked({payment(20250101, "A")}, {{10, "again"}}, payment_order);
    EXPECT_EQ(store.find_marks({10}).at(10), "again");
    ASSERT_EQ(move_record(move_mode::first, file), status::done);
    ASSERT_EQ(read_record(file), status::done);
    ASSERT_EQ(delete_record(file), status::done) << file.reason();
    // A copy keeps the marks of the records it holds.
    if (testing::on_server()) return;  // a copy of the local file's bytes
    const std::string copy = dir.file("copy.PMT");
    ASSERT_EQ(compact_cardfile(file), status::done);
    close_cardfile(file);
    fs::copy_file(path, copy);
    Cardfile other;
    Card other_card(testing::payment_card_def());
    ASSERT_EQ(open_cardfile(open_mode::existing, other, copy, other_card), status::done);
    EXPECT_EQ(other.store()->find_marks({10, 20}).size(), 1u);
}

// Save As: the copy keeps the marks of the records it holds, so that lines imported into
// the file are known in the copy too.
TEST_F(Marks, ACopyMadeBySaveAsKeepsThem) {
    file.store()->add_marked({payment(20250101, "A"), payment(20250102, "B")},
                             {{10, "line 1"}, {20, "line 2"}}, payment_order);
    close_cardfile(file);
    const std::string copy = dir.file("copy.PMT");
    std::string why;
    ASSERT_EQ(services::copy_file(path, copy, &why), status::done) << why;
    Cardfile other;
    Card other_card(testing::payment_card_def());
    ASSERT_EQ(open_cardfile(open_mode::existing, other, copy, other_card), status::done)
        << other.reason();
    EXPECT_EQ(other.store()->find_marks({10, 20, 30}),
              (std::map<std::int64_t, std::string>{{10, "line 1"}, {20, "line 2"}}));
}

}  // namespace
}  // namespace varnel
