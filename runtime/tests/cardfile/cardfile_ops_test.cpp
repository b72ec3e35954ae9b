// The run-time operations on a case file: the end position, the current record through
// add, change, delete and sort, closed files, reopening, replacing and compacting.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "sqlite_db.h"

#include <varnel/record_names.h>
#include "test_support.h"

namespace varnel {
namespace {

using testing::ScratchDir;

const char* const kName = varnel::case_field::child_name;
const char* const kDate = varnel::case_field::order_date;

class CaseFile : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(open_cardfile(open_mode::create, file, path, card), status::done)
            << file.reason();
    }
    // Adds records with these child names, in this order.
    void add_names(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            card.clear();
            card.set_text(kName, n);
            ASSERT_EQ(add_record(file), status::done) << file.reason();
        }
    }
    // Moves and reads the record into the card, as the commands do before a change or delete.
    void show(int mode) {
        ASSERT_EQ(move_record(mode, file), status::done) << file.reason();
        ASSERT_EQ(read_record(file), status::done) << file.reason();
    }
    // The child name of the current record, or "END". The test's card keeps its values.
    std::string current() {
        if (file.at_end()) return "END";
        Card keep = card;
        if (read_record(file) != status::done) return "unreadable: " + file.reason();
        std::string name = card.text(kName);
        card = keep;
        return name;
    }

    ScratchDir dir;
    std::string path = dir.file("cases.CPR");
    Card card{testing::case_card_def()};
    Cardfile file;
};

TEST_F(CaseFile, EmptyFileIsAtTheEndAndEveryRecordOperationSaysNoRecord) {
    EXPECT_EQ(count_records(file), 0);
    EXPECT_TRUE(file.at_end());
    card.set_text(kName, "kept");
    EXPECT_EQ(read_record(file), status::no_record);
    EXPECT_EQ(card.text(kName), "kept");
    EXPECT_FALSE(file.reason().empty());
    EXPECT_EQ(move_record(move_mode::first, file), status::no_record);
    EXPECT_EQ(move_record(move_mode::previous, file), status::no_record);
    EXPECT_EQ(move_record(move_mode::next, file), status::no_record);
    EXPECT_EQ(move_record(move_mode::end, file), status::done);
    EXPECT_EQ(change_record(file), status::no_record);
    EXPECT_EQ(delete_record(file), status::no_record);
    EXPECT_TRUE(file.at_end());
    EXPECT_EQ(count_records(file), 0);
    EXPECT_EQ(sort_cardfile(file, {kName}), status::done);
}

struct MoveCase {
    const char* what;
    std::vector<int> moves;  // move modes, applied from the first record
    const char* lands_on;    // child name, or END
    int last_status;
};
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.what;
}

class Moves : public CaseFile, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(Moves, LandOnTheRecordOfTheFileOrder) {
    add_names({"Ann", "Ben", "Cal"});
    ASSERT_EQ(move_record(move_mode::first, file), status::done);
    int st = status::done;
    for (int m : GetParam().moves) st = move_record(m, file);
    EXPECT_EQ(st, GetParam().last_status);
    if (std::string(GetParam().lands_on) == "END") {
        EXPECT_TRUE(file.at_end());
        card.set_text(kName, "untouched");
        EXPECT_EQ(read_record(file), status::no_record);
        EXPECT_EQ(card.text(kName), "untouched");
    } else {
        ASSERT_FALSE(file.at_end());
        ASSERT_EQ(read_record(file), status::done);
        EXPECT_EQ(card.text(kName), GetParam().lands_on);
    }
}

using namespace move_mode;
INSTANTIATE_TEST_SUITE_P(
    Cardfile, Moves,
    ::testing::Values(
        MoveCase{"first", {}, "Ann", status::done}, MoveCase{"next", {next}, "Ben", status::done},
        MoveCase{"next_from_last_reaches_end", {next, next, next}, "END", status::done},
        MoveCase{"next_at_end_stays", {next, next, next, next}, "END", status::no_record},
        MoveCase{"previous_from_end_gives_last", {end, previous}, "Cal", status::done},
        MoveCase{"previous_steps_back", {end, previous, previous}, "Ben", status::done},
        MoveCase{"previous_at_first_stays", {previous}, "Ann", status::no_record},
        MoveCase{"end", {end}, "END", status::done},
        MoveCase{"first_from_end", {end, first}, "Ann", status::done},
        MoveCase{"unknown_mode_keeps_place", {next, 9}, "Ben", status::bad_argument}),
    [](const auto& p) { return std::string(p.param.what); });

// A file opened makes its first record current; the file closed last, opened again, goes
// back to the record it stood on (a copy made between the two loses nobody's place).
TEST_F(CaseFile, OpeningStartsAtTheFirstRecordAndReopeningWhereTheFileWas) {
    add_names({"Ann", "Ben", "Cal"});
    Cardfile other;
    ASSERT_EQ(open_cardfile(open_mode::existing, other, path, card), status::done)
        << other.reason();
    EXPECT_FALSE(other.at_end());
    ASSERT_EQ(read_record(other), status::done);
    EXPECT_EQ(card.text(kName), "Ann");
    close_cardfile(other);

    show(move_mode::first);
    show(move_mode::next);  // Ben
    ASSERT_EQ(close_cardfile(file), status::done);
    ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done) << file.reason();
    EXPECT_EQ(current(), "Ben");
    card.set_text(kName, "Bea");
    ASSERT_EQ(change_record(file), status::done) << file.reason();
    EXPECT_EQ(testing::column_in_order(file, kName),
              (std::vector<std::string>{"Ann", "Bea", "Cal"}));
}

// Change and delete store over the record the card shows, never over a record the card
// has not been shown: after an open or a move without a read they are refused.
TEST_F(CaseFile, ChangeAndDeleteNeedTheCurrentRecordOnTheCard) {
    add_names({"Ann", "Ben"});
    Cardfile other;
    ASSERT_EQ(open_cardfile(open_mode::existing, other, path, card), status::done);
    card.set_text(kName, "Stale");
    EXPECT_EQ(change_record(other), status::no_record);
    EXPECT_EQ(delete_record(other), status::no_record);
    EXPECT_FALSE(other.reason().empty());
    ASSERT_EQ(move_record(move_mode::next, other), status::done);
    EXPECT_EQ(change_record(other), status::no_record);
    ASSERT_EQ(read_record(other), status::done);
    card.set_text(kName, "Bea");
    EXPECT_EQ(change_record(other), status::done);
    EXPECT_EQ(change_record(other), status::done);  // still the record the card shows
    close_cardfile(other);
    EXPECT_EQ(testing::column_in_order(file, kName), (std::vector<std::string>{"Ann", "Bea"}));
}

TEST_F(CaseFile, AddAppendsAndMakesTheNewRecordCurrent) {
    add_names({"Ann", "Ben"});
    ASSERT_EQ(move_record(move_mode::first, file), status::done);
    add_names({"Abe"});
    EXPECT_EQ(current(), "Abe");
    EXPECT_EQ(testing::column_in_order(file, kName),
              (std::vector<std::string>{"Ann", "Ben", "Abe"}));
    EXPECT_EQ(count_records(file), 3);
}

// Every kind of field survives the trip into the file and back: a full-length text, the
// masks' fixed characters, several lines, non-ASCII letters, money, every choice.
TEST_F(CaseFile, EveryFieldIsReadBackAsStored) {
    card.clear();
    card.set_text(kName, std::string(30, 'x'));
    card.set_text(varnel::case_field::child_ssn, "123456789");  // the mask keeps its dashes
    card.set_text(varnel::case_field::payee_name, "Zoë Ångström-Łukasiewicz");
    card.set_text(varnel::case_field::notes,
                  "line one\nline two\n\"quoted\" ' ; DROP TABLE records; --");
    card.set_text(kDate, "07-04-1999");
    card.set_number(varnel::case_field::payment_amount, 1234567.89);
    card.set_choice(varnel::case_field::health_insurance, 2);
    card.set_choice(varnel::case_field::payment_frequency, 3);
    card.set_choice(varnel::case_field::child_status, 1);
    card.set_choice(varnel::case_field::paid_to, 0);
    Card written = card;
    ASSERT_EQ(add_record(file), status::done) << file.reason();
    ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done) << file.reason();
    card.clear();
    ASSERT_EQ(read_record(file), status::done) << file.reason();
    for (int index : card.def().fields()) {
        const std::string& name = card.def().objects[static_cast<std::size_t>(index)].name;
        EXPECT_TRUE(values_equal(card.get(index), written.get(index))) << name;
        EXPECT_EQ(card.get(index).text, written.get(index).text) << name;  // case counts too
        EXPECT_EQ(card.get(index).number, written.get(index).number) << name;
    }
    EXPECT_EQ(card.text(varnel::case_field::child_ssn),
              written.text(varnel::case_field::child_ssn));
    EXPECT_EQ(count_records(file), 1);
}

TEST_F(CaseFile, ChangeReplacesOnlyTheCurrentRecordAndKeepsItCurrent) {
    add_names({"Ann", "Ben", "Cal"});
    show(move_mode::first);
    show(move_mode::next);
    card.clear();
    card.set_text(kName, "Bea");
    ASSERT_EQ(change_record(file), status::done) << file.reason();
    EXPECT_EQ(current(), "Bea");
    EXPECT_EQ(testing::column_in_order(file, kName),
              (std::vector<std::string>{"Ann", "Bea", "Cal"}));
    ASSERT_EQ(move_record(move_mode::end, file), status::done);
    EXPECT_EQ(change_record(file), status::no_record);
    EXPECT_EQ(testing::column_in_order(file, kName),
              (std::vector<std::string>{"Ann", "Bea", "Cal"}));
}

struct DeleteCase {
    const char* what;
    std::vector<const char*> names;
    int steps_from_first;      // which record is deleted
    const char* then_current;  // or END
    std::vector<std::string> left;
};
void PrintTo(const DeleteCase& c, std::ostream* os) {
    *os << c.what;
}

class Deletes : public CaseFile, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(Deletes, TheNextRecordBecomesCurrent) {
    const DeleteCase& c = GetParam();
    for (const char* n : c.names) add_names({n});
    ASSERT_EQ(move_record(move_mode::first, file), status::done);
    for (int i = 0; i < c.steps_from_first; ++i)
        ASSERT_EQ(move_record(move_mode::next, file), status::done);
    ASSERT_EQ(read_record(file), status::done);
    ASSERT_EQ(delete_record(file), status::done) << file.reason();
    EXPECT_EQ(current(), c.then_current);
    EXPECT_EQ(testing::column_in_order(file, kName), c.left);
    EXPECT_EQ(count_records(file), static_cast<long>(c.left.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Cardfile, Deletes,
    ::testing::Values(DeleteCase{"first", {"Ann", "Ben", "Cal"}, 0, "Ben", {"Ben", "Cal"}},
                      DeleteCase{"middle", {"Ann", "Ben", "Cal"}, 1, "Cal", {"Ann", "Cal"}},
                      DeleteCase{
                          "last_gives_new_last", {"Ann", "Ben", "Cal"}, 2, "Ben", {"Ann", "Ben"}},
                      DeleteCase{"only_record_gives_end", {"Ann"}, 0, "END", {}}),
    [](const auto& p) { return std::string(p.param.what); });

// After a change and the sort that follows, the same record is current, so a second
// change goes to that record and not to whichever record took its old place.
TEST_F(CaseFile, CurrentRecordFollowsItsRecordThroughASort) {
    add_names({"Dan", "Ann", "Cal", "Ben"});
    ASSERT_EQ(sort_cardfile(file, {kName}), status::done);
    show(move_mode::first);  // Ann
    card.clear();
    card.set_text(kName, "Zed");
    ASSERT_EQ(change_record(file), status::done);
    ASSERT_EQ(sort_cardfile(file, {kName}), status::done);
    EXPECT_EQ(current(), "Zed");
    card.set_text(kName, "Zed Two");
    ASSERT_EQ(change_record(file), status::done);
    EXPECT_EQ(testing::column_in_order(file, kName),
              (std::vector<std::string>{"Ben", "Cal", "Dan", "Zed Two"}));
    // A fresh add, then the sort, keeps the added record current.
    add_names({"Abe"});
    ASSERT_EQ(sort_cardfile(file, {kName}), status::done);
    EXPECT_EQ(current(), "Abe");
    ASSERT_EQ(move_record(move_mode::previous, file), status::no_record);  // it is first now
    // A delete after the sort takes the record that follows in the new order.
    ASSERT_EQ(read_record(file), status::done);
    ASSERT_EQ(delete_record(file), status::done);
    EXPECT_EQ(current(), "Ben");
}

// Reads between two waits for the person share one snapshot of the file; once the program
// has waited (release_cardfiles), a read sees what another program wrote meanwhile.
TEST_F(CaseFile, AReadAfterTheProgramWaitedSeesAnotherProgramsChange) {
    add_names({"Ann", "Ben"});
    ASSERT_EQ(move_record(move_mode::first, file), status::done);
    {
        // While a scan holds its snapshot, another program's write waits for it.
        sqlite::Database other(path, sqlite::open_flag::readwrite);
        EXPECT_THROW(other.exec("UPDATE records SET f1 = 'Too early' WHERE f1 = 'Ann'"),
                     StoreError);
    }
    release_cardfiles();
    {
        sqlite::Database other(path, sqlite::open_flag::readwrite);
        other.exec("UPDATE records SET f1 = 'Changed elsewhere' WHERE f1 = 'Ann'");
    }
    ASSERT_EQ(read_record(file), status::done);
    EXPECT_EQ(card.text(kName), "Changed elsewhere");
    // A change through the file itself is seen by the next read at once.
    show(move_mode::next);
    card.set_text(kName, "Bea");
    ASSERT_EQ(change_record(file), status::done);
    card.clear();
    ASSERT_EQ(read_record(file), status::done);
    EXPECT_EQ(card.text(kName), "Bea");
}

TEST(CardfileClosed, OperationsSayNotOpenAndCloseIsHarmless) {
    Card card(testing::case_card_def());
    Cardfile file;
    EXPECT_EQ(close_cardfile(file), status::done);
    EXPECT_EQ(close_cardfile(file), status::done);
    for (int st : {add_record(file), change_record(file), delete_record(file), read_record(file),
                   move_record(move_mode::first, file), sort_cardfile(file, {kName}),
                   compact_cardfile(file)}) {
        EXPECT_EQ(st, status::not_open);
        EXPECT_FALSE(file.reason().empty());
    }
    EXPECT_EQ(count_records(file), 0);

    ScratchDir dir;
    ASSERT_EQ(open_cardfile(open_mode::create, file, dir.file("a.CPR"), card), status::done);
    ASSERT_EQ(add_record(file), status::done);
    EXPECT_EQ(close_cardfile(file), status::done);
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(add_record(file), status::not_open);
    EXPECT_NE(file.reason().find("a.CPR"), std::string::npos) << file.reason();
    EXPECT_EQ(count_records(file), 0);
    ASSERT_EQ(open_cardfile(open_mode::existing, file, dir.file("a.CPR"), card), status::done);
    EXPECT_EQ(count_records(file), 1);
}

TEST_F(CaseFile, RecordsAndOrderSurviveClosingAndReopening) {
    add_names({"Cal", "Ann", "Ben"});
    ASSERT_EQ(sort_cardfile(file, {kName}), status::done);
    ASSERT_EQ(close_cardfile(file), status::done);
    Card other(testing::case_card_def());
    ASSERT_EQ(open_cardfile(open_mode::existing, file, path, other), status::done) << file.reason();
    EXPECT_EQ(testing::column_in_order(file, kName),
              (std::vector<std::string>{"Ann", "Ben", "Cal"}));
    EXPECT_EQ(file.card(), &other);
}

TEST_F(CaseFile, CreatingOverAnExistingFileLeavesAnEmptyFileAndNoTemporaryFiles) {
    add_names({"Ann", "Ben"});
    ASSERT_EQ(close_cardfile(file), status::done);
    ASSERT_EQ(open_cardfile(open_mode::create, file, path, card), status::done) << file.reason();
    EXPECT_EQ(count_records(file), 0);
    EXPECT_TRUE(file.at_end());
    ASSERT_EQ(close_cardfile(file), status::done);
    if (!testing::on_server()) {
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"cases.CPR"});
    }
    // Recreating the file that is open in this cardfile closes it first.
    ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done);
    add_names({"Cal"});
    ASSERT_EQ(open_cardfile(open_mode::create, file, path, card), status::done) << file.reason();
    EXPECT_EQ(count_records(file), 0);
}

TEST_F(CaseFile, CompactFreesDeletedSpaceAndKeepsTheFileOpenOnItsRecord) {
    card.set_text(varnel::case_field::notes, std::string(180, 'n'));
    for (int i = 0; i < 400; ++i) {
        card.set_text(kName, "Child " + std::to_string(1000 + i));
        ASSERT_EQ(add_record(file), status::done);
    }
    ASSERT_EQ(move_record(move_mode::first, file), status::done);
    for (int i = 0; i < 390; ++i) {
        ASSERT_EQ(read_record(file), status::done);
        ASSERT_EQ(delete_record(file), status::done);
    }
    const std::string keep = current();
    // A server reclaims the room itself: only a local file shrinks.
    const bool local = !testing::on_server();
    auto before = local ? std::filesystem::file_size(path) : 0;
    ASSERT_EQ(compact_cardfile(file), status::done) << file.reason();
    auto after = local ? std::filesystem::file_size(path) : 0;
    if (local) {
        EXPECT_LT(after * 4, before) << before << " -> " << after;
    }
    EXPECT_TRUE(file.is_open());
    EXPECT_EQ(current(), keep);
    EXPECT_EQ(count_records(file), 10);
    add_names({"after compact"});
    EXPECT_EQ(count_records(file), 11);
}

// The file is an ordinary SQLite database that the sqlite3 tool reads.
TEST_F(CaseFile, TheSqliteToolReadsTheFile) {
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no sqlite3 tool";
    add_names({"Cal", "Ann", "Ben"});
    ASSERT_EQ(sort_cardfile(file, {kName}), status::done);
    ASSERT_EQ(close_cardfile(file), status::done);
    std::string cmd =
        "sqlite3 -readonly '" + path +
        "' \"SELECT count(*) FROM records; SELECT group_concat(f1, ',') FROM "
        "(SELECT f1 FROM records ORDER BY pos); SELECT value FROM meta WHERE key = 'card'\"";
    FILE* pipe = ::popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, pipe)) out += buf;
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(out, "3\nAnn,Ben,Cal\nCPR-Card\n");
}

}  // namespace
}  // namespace varnel
