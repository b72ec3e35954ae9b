// The mark of a file's kind in its header: new case and payment files carry theirs where
// the desktop's type guess reads it (bytes 60 to 62, beside the application id at 68),
// files written before the mark still open and are left as older programs can read them.

#include <filesystem>

#include <varnel/services.h>

#include "sqlite_db.h"
#include "test_support.h"

namespace varnel {
namespace {

using testing::ScratchDir;

struct Kind {
    const char* name;
    std::shared_ptr<const CardDef> (*def)();
    const char* mark;
};

const Kind kinds[] = {{"case file", &testing::case_card_def, "CPR"},
                      {"payment file", &testing::payment_card_def, "PMT"}};

void make_file(const std::string& path, Card& card) {
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::create, file, path, card), status::done) << file.reason();
    ASSERT_EQ(add_record(file), status::done) << file.reason();
    ASSERT_EQ(close_cardfile(file), status::done);
}

TEST(FileMark, NewFilesCarryTheirKindWhereTheTypeGuessReadsIt) {
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        ScratchDir dir;
        const std::string path = dir.file("renamed.dat");
        Card card(kind.def());
        make_file(path, card);
        const std::string head = testing::slurp(path).substr(0, 100);
        ASSERT_EQ(head.size(), 100u);
        EXPECT_EQ(head.substr(0, 16), std::string("SQLite format 3\0", 16));
        EXPECT_EQ(head.substr(60, 3), kind.mark);
        EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(head[63])), cardfile_format_version);
        EXPECT_EQ(head.substr(68, 4), "VRNL");
        // A copy (Save As) keeps the mark; the file opens again on its own card.
        const std::string copy = dir.file("copy.dat");
        ASSERT_EQ(services::copy_file(path, copy), status::done);
        EXPECT_EQ(testing::slurp(copy).substr(60, 3), kind.mark);
        Cardfile file;
        EXPECT_EQ(open_cardfile(open_mode::existing, file, copy, card), status::done)
            << file.reason();
    }
}

// A file of the current format written before the mark (a bare user_version) opens, is
// written to, and keeps its header, so that an older program on another desk still opens it.
TEST(FileMark, AFileWithoutTheMarkOpensAndStaysAsOlderProgramsReadIt) {
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        ScratchDir dir;
        const std::string path = dir.file("old");
        Card card(kind.def());
        make_file(path, card);
        {
            sqlite::Database db(path, sqlite::open_flag::readwrite);
            db.exec(("PRAGMA user_version=" + std::to_string(cardfile_format_version)).c_str());
        }
        Cardfile file;
        ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done)
            << file.reason();
        ASSERT_EQ(add_record(file), status::done) << file.reason();
        EXPECT_EQ(count_records(file), 2);
        ASSERT_EQ(close_cardfile(file), status::done);
        sqlite::Database db(path, sqlite::open_flag::readonly);
        EXPECT_EQ(db.query_int("PRAGMA user_version"), cardfile_format_version);
    }
}

TEST(FileMark, TheHeaderVersionSpellsTheMarkAndKeepsTheFormatApart) {
    EXPECT_EQ(header_version("CPR", 2), 0x43505202);
    EXPECT_EQ(header_version("", 2), 2);
    EXPECT_EQ(format_of_header(header_version("PMT", 7)), 7);
    EXPECT_EQ(format_of_header(2), 2);
    // A program that knows no mark compares the whole number with its format: newer.
    EXPECT_GT(header_version("CPR", 1), 255);
}

// What the program started with a file reads to choose the card: the card a cardfile was
// made with, whatever its name or mark, and nothing for any other file.
TEST(FileMark, TheCardOfACardfileIsReadWithoutOpeningIt) {
    ScratchDir dir;
    for (const Kind& kind : kinds) {
        Card card(kind.def());
        const std::string path = dir.file(std::string("no-mark-") + kind.mark);
        make_file(path, card);
        {
            sqlite::Database db(path, sqlite::open_flag::readwrite);
            db.exec("PRAGMA user_version=2");
        }
        EXPECT_EQ(card_of_cardfile(path), card.name());
    }
    testing::spit(dir.file("notes.CPR"), "not a cardfile\n");
    {
        sqlite::Database db(dir.file("other.db"),
                            sqlite::open_flag::readwrite | sqlite::open_flag::create);
        db.exec("CREATE TABLE meta(key, value); INSERT INTO meta VALUES ('card', 'CPR-Card')");
    }
    for (const char* name : {"notes.CPR", "other.db", "missing.PMT", ""})
        EXPECT_EQ(card_of_cardfile(dir.file(name)), "") << name;
    EXPECT_EQ(card_of_cardfile(dir.path().string()), "");
}

}  // namespace
}  // namespace varnel
