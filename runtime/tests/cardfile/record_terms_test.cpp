// What a cardfile keeps beside a record (format 3): a file of format 2 (data/format2.CPR)
// gains the side tables when it is opened, every record as it was; terms are written and
// read back without touching the record or its version, a write over another program's
// newer terms or for a deleted record is refused and says why, deleting a record deletes
// its terms, and a copy of the file keeps them.

#include <filesystem>
#include <sstream>
#include <tuple>

#include <varnel/file_home.h>
#include <varnel/record_names.h>
#include <varnel/services.h>

#include "sqlite_db.h"
#include "test_support.h"

namespace varnel {
namespace {

using testing::ScratchDir;
namespace fs = std::filesystem;

using Row = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::string>;  // id pos ver f1

// On the server: the file's id, and a query of its tables there.
std::string server_file(const testing::TestDatabase& server, const std::string& path) {
    return server.admin("SELECT id FROM varnel.files WHERE name = '" + bare_name(path) + "'");
}

std::vector<Row> rows_of(const std::string& path) {
    if (const testing::TestDatabase* server = testing::test_database()) {
        const std::string rows = server->admin(
            "SELECT string_agg(id || ' ' || pos || ' ' || ver || ' ' || f1, ',' ORDER BY pos, id) "
            "FROM varnel.r" +
            server_file(*server, path));
        std::vector<Row> out;
        std::stringstream all(rows);
        for (std::string one; std::getline(all, one, ',');) {
            std::stringstream fields(one);
            Row r;
            fields >> std::get<0>(r) >> std::get<1>(r) >> std::get<2>(r);
            std::getline(fields >> std::ws, std::get<3>(r));
            out.push_back(r);
        }
        return out;
    }
    sqlite::Database db(path, sqlite::open_flag::readonly);
    sqlite::Statement st(db, "SELECT id, pos, ver, f1 FROM records ORDER BY pos, id");
    std::vector<Row> rows;
    while (st.step())
        rows.emplace_back(st.column_int(0), st.column_int(1), st.column_int(2), st.column_text(3));
    return rows;
}

// On the server, the counts of the same tables of the file: varnel.terms and
// varnel.modifications.
std::int64_t count_of(const std::string& path, const char* sql) {
    if (const testing::TestDatabase* server = testing::test_database()) {
        const std::string q = sql;
        const std::string table =
            q.find("record_terms") != std::string::npos ? "varnel.terms" : "varnel.modifications";
        return std::stoll(server->admin("SELECT count(*) FROM " + table +
                                        " WHERE file_id = " + server_file(*server, path)));
    }
    sqlite::Database db(path, sqlite::open_flag::readonly);
    return db.query_int(sql);
}

// How the store names a file in its sentences: by its path, or on the server by its bare
// name.
std::string named(const std::string& path) {
    return testing::on_server() ? bare_name(path) : path;
}

RecordTerms some_terms() {
    RecordTerms t;
    t.rule_set = "texas";
    t.interest_from = "2020-03-01";
    t.modifications = {{"2021-01-01", 25000, 1, "raised on review"},
                       {"2022-06-06", 6000, 2, "Zoë's school fees, weekly"}};
    return t;
}

TEST(RecordTerms, AFileOfFormatTwoGainsTheSideTablesWithEveryRecordAsItWas) {
    ScratchDir dir;
    const std::string path = dir.file("old.CPR");
    fs::copy_file(std::string(VARNEL_CARDFILE_TEST_DATA) + "/format2.CPR", path);
    ASSERT_EQ(count_of(path, "PRAGMA user_version"), 2);
    const std::vector<Row> before = rows_of(path);
    ASSERT_EQ(before.size(), 6u);

    Card card(testing::case_card_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done) << file.reason();
    RecordTerms terms;
    const CardfileStore::Id first = std::get<0>(before.front());
    ASSERT_EQ(read_record_terms(file, first, terms), status::done) << file.reason();
    EXPECT_EQ(terms, RecordTerms{}) << "nothing kept beside a record yet";
    close_cardfile(file);

    // The header's low byte is the format; the bytes above it now mark the kind of file.
    EXPECT_EQ(count_of(path, "PRAGMA user_version") & 0xFF, cardfile_format_version);
    EXPECT_EQ(rows_of(path), before) << "ids, places, versions and values are kept";
    EXPECT_EQ(count_of(path, "SELECT count(*) FROM record_terms"), 0);
    EXPECT_EQ(count_of(path, "SELECT count(*) FROM record_modifications"), 0);
    sqlite::Database db(path, sqlite::open_flag::readonly);
    EXPECT_EQ(db.query_text("PRAGMA integrity_check"), "ok");
}

TEST(RecordTerms, WrittenAndReadBackLeavingTheRecordAsItIs) {
    ScratchDir dir;
    const std::string path = dir.file("cases.CPR");
    Card card(testing::case_card_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::create, file, path, card), status::done) << file.reason();
    for (const char* name : {"Ava", "Ben"}) {
        card.clear();
        card.set_text(varnel::case_field::child_name, name);
        ASSERT_EQ(add_record(file), status::done);
    }
    const CardfileStore::Id ben = file.current_record();
    const std::vector<Row> before = rows_of(path);

    RecordTerms terms = some_terms();
    ASSERT_EQ(write_record_terms(file, ben, terms), status::done) << file.reason();
    EXPECT_EQ(terms.version, 1);
    EXPECT_EQ(file.current_record(), ben);
    EXPECT_TRUE(file.card_shows_current()) << "the card still shows its record";
    RecordTerms back;
    ASSERT_EQ(read_record_terms(file, ben, back), status::done);
    EXPECT_EQ(back, terms);
    EXPECT_EQ(rows_of(path), before) << "no record changed, not even its version";

    // Written again: the modifications are replaced, not added to.
    terms.modifications.pop_back();
    terms.rule_set = "custom";
    terms.custom_rules = "{\"rule_set\": \"custom\"}";
    ASSERT_EQ(write_record_terms(file, ben, terms), status::done);
    EXPECT_EQ(terms.version, 2);
    ASSERT_EQ(read_record_terms(file, ben, back), status::done);
    EXPECT_EQ(back, terms);
    RecordTerms other;
    ASSERT_EQ(read_record_terms(file, std::get<0>(before.front()), other), status::done);
    EXPECT_EQ(other, RecordTerms{});

    // A copy of the file (Save As) keeps them.
    ASSERT_EQ(services::copy_file(path, dir.file("copy.CPR")), status::done);
    Cardfile copy;
    Card copy_card(testing::case_card_def());
    ASSERT_EQ(open_cardfile(open_mode::existing, copy, dir.file("copy.CPR"), copy_card),
              status::done);
    ASSERT_EQ(read_record_terms(copy, ben, back), status::done);
    EXPECT_EQ(back, terms);
}

// Two programs on one file: the second writes over terms the first changed meanwhile only
// after reading them again; terms of a deleted record go with it.
TEST(RecordTerms, ANewerWriteElsewhereOrADeletedRecordIsToldAndNothingIsLost) {
    ScratchDir dir;
    const std::string path = dir.file("cases.CPR");
    Card card(testing::case_card_def()), card2(testing::case_card_def());
    Cardfile one, two;
    ASSERT_EQ(open_cardfile(open_mode::create, one, path, card), status::done);
    card.set_text(varnel::case_field::child_name, "Ava");
    ASSERT_EQ(add_record(one), status::done);
    const CardfileStore::Id ava = one.current_record();
    ASSERT_EQ(open_cardfile(open_mode::existing, two, path, card2), status::done);

    RecordTerms mine, theirs;
    ASSERT_EQ(read_record_terms(one, ava, mine), status::done);
    ASSERT_EQ(read_record_terms(two, ava, theirs), status::done);
    release_cardfiles();
    theirs.rule_set = "california";
    ASSERT_EQ(write_record_terms(two, ava, theirs), status::done) << two.reason();
    mine.rule_set = "arizona";
    EXPECT_EQ(write_record_terms(one, ava, mine), status::changed_elsewhere);
    EXPECT_EQ(one.reason(),
              named(path) + " holds newer terms of that record: another program changed them.");
    RecordTerms now;
    ASSERT_EQ(read_record_terms(one, ava, now), status::done);
    EXPECT_EQ(now.rule_set, "california");
    now.rule_set = "arizona";
    now.modifications = some_terms().modifications;
    release_cardfiles();
    ASSERT_EQ(write_record_terms(one, ava, now), status::done) << one.reason();
    ASSERT_EQ(count_of(path, "SELECT count(*) FROM record_modifications"), 2);

    ASSERT_EQ(move_record(move_mode::first, two), status::done);
    ASSERT_EQ(read_record(two), status::done);
    ASSERT_EQ(delete_record(two), status::done) << two.reason();
    EXPECT_EQ(count_of(path, "SELECT count(*) FROM record_terms"), 0);
    EXPECT_EQ(write_record_terms(one, ava, now), status::no_record);
    EXPECT_EQ(one.reason(),
              named(path) + " no longer holds that record: another program removed it.");
    EXPECT_EQ(count_of(path, "SELECT count(*) FROM record_modifications"), 0);
}

}  // namespace
}  // namespace varnel
