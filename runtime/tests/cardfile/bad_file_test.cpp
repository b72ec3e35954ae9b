// Files that are not cardfiles of the card they are opened with: each is refused with
// one readable sentence naming the file, nothing is written to it, nothing crashes.

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <random>
#include <thread>

#include <varnel/record_names.h>
#include "sqlite_db.h"
#include "test_support.h"

namespace varnel {
namespace {

using testing::ScratchDir;
namespace fs = std::filesystem;

// A case file (or payment file) of n records written by the program, closed.
void make_cardfile(const std::string& path, bool payments = false, int n = 3) {
    // The card is declared before the file, so it is destroyed after it. The open ties the two
    // together: add_record is given only the file and takes its values from this card.
    Card card(payments ? testing::payment_card_def() : testing::case_card_def());
    Cardfile file;
    // A failed ASSERT returns from this helper alone, which is why the helper returns void. The
    // calling test runs on with the failure recorded.
    ASSERT_EQ(open_cardfile(open_mode::create, file, path, card), status::done) << file.reason();
    // Records are numbered from 0, so n = 3 gives "Child 0", "Child 1" and "Child 2" in that
    // order. Later tests compare against these names.
    for (int i = 0; i < n; ++i) {
        if (payments) {
            card.set_text(varnel::payment_field::payee_name, "Payee " + std::to_string(i));
            card.set_text(varnel::payment_field::notes, std::string(200, 'd'));
        } else {
            card.set_text(varnel::case_field::child_name, "Child " + std::to_string(i));
            // The long note gives the file bulk: 300 records carry about 54,000 bytes of notes,
            // enough to spread over many pages.
            card.set_text(varnel::case_field::notes, std::string(180, 'n'));
        }
        ASSERT_EQ(add_record(file), status::done) << file.reason();
    }
    // The file is closed here because callers go on to read its bytes, cut it short or edit it
    // through another connection.
    ASSERT_EQ(close_cardfile(file), status::done);
}

// Runs SQL on a file through a plain connection, as some other program would.
void tamper(const std::string& path, const char* sql) {
    // The connection is local to this call, so it is gone before the caller opens the same file as
    // a cardfile.
    sqlite::Database db(path, sqlite::open_flag::readwrite);
    db.exec(sql);
}

std::string random_bytes(std::size_t n, unsigned seed) {
    // A fixed seed gives the same bytes on each run and platform, since the standard defines the
    // output of mt19937. A file that fails once therefore fails again.
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

struct BadFile {
    const char* what;
    // Receives the path to fill. It may leave a file, a folder or a link there, or nothing at all.
    std::function<void(const std::string& path)> make;
    // Two entries are listed where either answer is acceptable, as with random bytes behind a
    // valid SQLite header: the file may be taken for a foreign one or for a damaged one.
    std::vector<const char*> reason;   // the reason holds one of these
    std::vector<FileProblem> problem;  // and its kind is one of these
    bool payment_card = false;         // opened with the payment card instead of the case card
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadFile. Without it a failing case would be shown as a dump of the struct's bytes.
void PrintTo(const BadFile& c, std::ostream* os) {
    *os << c.what;
}

const char* const not_ours = "is not a Varnel cardfile.";
const char* const damaged = "is damaged and cannot be opened.";

class BadFiles : public ::testing::TestWithParam<BadFile> {};
using P = FileProblem;

TEST_P(BadFiles, AreRefusedWithAReasonAndLeftAsTheyWere) {
    const BadFile& c = GetParam();
    ScratchDir dir;
    const std::string path = dir.file("bad.CPR");
    c.make(path);
    // exists() follows links, so a link that leads nowhere counts as absent, and a link to a
    // folder exists without being a regular file. In both cases only the folder listing is
    // compared afterwards.
    const bool exists = fs::exists(path);
    const std::string bytes = exists && fs::is_regular_file(path) ? testing::slurp(path) : "";
    // Taken after the bad file is made and before the open, so a lock, journal or temporary file
    // left by the refused open shows up as an extra entry.
    const auto entries = dir.entries();

    Card card(c.payment_card ? testing::payment_card_def() : testing::case_card_def());
    Cardfile file;
    // Any status but done is accepted here; which refusal it was is checked below through the
    // reason and the problem kind.
    EXPECT_NE(open_cardfile(open_mode::existing, file, path, card), status::done);
    EXPECT_FALSE(file.is_open());
    const std::string& why = file.reason();
    // rfind with start position 0 can match only at the very beginning, so this tests that the
    // reason starts with the path.
    EXPECT_EQ(why.rfind(path, 0), 0u) << why;  // names the file first
    bool matched = false;
    for (const char* r : c.reason) matched = matched || why.find(r) != std::string::npos;
    EXPECT_TRUE(matched) << why;
    EXPECT_NE(std::find(c.problem.begin(), c.problem.end(), file.problem()), c.problem.end())
        << static_cast<int>(file.problem());
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
    EXPECT_EQ(why.back(), '.') << why;
    // Nothing was written and nothing was left beside it.
    if (exists && fs::is_regular_file(path)) {
        // Compared inside EXPECT_TRUE so that a mismatch does not print two binary files into the
        // log.
        EXPECT_TRUE(testing::slurp(path) == bytes);
    }
    EXPECT_EQ(dir.entries(), entries);
    // The refused file does not disturb a later good open.
    make_cardfile(dir.file("good.CPR"));
    // The same Cardfile object is used again, which shows that a refused open leaves nothing
    // behind in it. The good file is made only after the listing was compared, because it adds an
    // entry of its own.
    Card good(testing::case_card_def());
    EXPECT_EQ(open_cardfile(open_mode::existing, file, dir.file("good.CPR"), good), status::done)
        << file.reason();
}

// The function at the end turns each case's "what" into the test's name, so these strings must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cardfile, BadFiles,
    ::testing::Values(
        BadFile{"random_bytes",
                [](const std::string& p) { testing::spit(p, random_bytes(8192, 1)); },
                {not_ours},
                {P::not_cardfile}},
        BadFile{"sqlite_header_then_random_bytes",
                [](const std::string& p) {
                    // The explicit length of 16 takes in the terminating null after the 15 visible
                    // characters, because SQLite's file header includes it. With 8176 random bytes
                    // the file comes to 8192.
                    testing::spit(p, std::string("SQLite format 3", 16) + random_bytes(8176, 2));
                },
                {not_ours, damaged},
                {P::not_cardfile, P::damaged}},
        BadFile{"empty_file",
                [](const std::string& p) { testing::spit(p, ""); },
                {not_ours},
                {P::not_cardfile}},
        BadFile{"text_file",
                [](const std::string& p) { testing::spit(p, "Child Name,SSN\nAnn,123\n"); },
                {not_ours},
                {P::not_cardfile}},
        BadFile{"truncated_cardfile",
                [](const std::string& p) {
                    make_cardfile(p, false, 300);
                    // The first half keeps the SQLite header, so the file still passes for a
                    // database and the expected answer is "damaged" rather than "not a cardfile".
                    fs::resize_file(p, fs::file_size(p) / 2);
                },
                {damaged},
                {P::damaged}},
        BadFile{"overwritten_page",
                [](const std::string& p) {
                    make_cardfile(p, false, 300);
                    std::string b = testing::slurp(p);
                    // Overwrites bytes 32768 to 32831, the start of the ninth page when pages are
                    // 4096 bytes. The file must be longer than that, which is why this case needs
                    // 300 records and not the default three.
                    for (std::size_t i = 8 * 4096; i < 8 * 4096 + 64; ++i) b[i] = '\x7f';
                    testing::spit(p, b);
                },
                {damaged},
                {P::damaged}},
        BadFile{"payment_file_opened_as_case_file",
                [](const std::string& p) { make_cardfile(p, true); },
                {"holds payment records (PMT-Card), not case records (CPR-Card)."},
                {P::other_card}},
        BadFile{"case_file_opened_as_payment_file",
                [](const std::string& p) { make_cardfile(p); },
                {"holds case records (CPR-Card), not payment records (PMT-Card)."},
                {P::other_card},
                true},
        BadFile{"newer_format_version",
                [](const std::string& p) {
                    make_cardfile(p);
                    // The version is raised in both places that hold it, the database header and
                    // the meta table. The string behind c_str() is a temporary that lives until
                    // the tamper call returns.
                    tamper(
                        p,
                        ("PRAGMA user_version=" + std::to_string(cardfile_format_version + 1) +
                         "; UPDATE meta SET value='" + std::to_string(cardfile_format_version + 1) +
                         "' WHERE key='format_version'")
                            .c_str());
                },
                {"was written by a newer version of Varnel."},
                {P::newer_format}},
        BadFile{"newer_format_version_with_its_mark",
                [](const std::string& p) {
                    make_cardfile(p);
                    // Only the header is raised here, and the meta table keeps the current
                    // version. The answer must still be "newer version": a newer header outranks
                    // the disagreement that the next case reports as damage.
                    tamper(p, ("PRAGMA user_version=" +
                               std::to_string(header_version("CPR", cardfile_format_version + 1)))
                                  .c_str());
                },
                {"was written by a newer version of Varnel."},
                {P::newer_format}},
        BadFile{"version_in_table_disagrees_with_header",
                [](const std::string& p) {
                    make_cardfile(p);
                    // The header keeps the current version while the table says 0. With no newer
                    // version in the header to explain the difference, the file counts as damaged.
                    tamper(p, "UPDATE meta SET value='0' WHERE key='format_version'");
                },
                {damaged},
                {P::damaged}},
        BadFile{
            "extra_trigger",
            [](const std::string& p) {
                make_cardfile(p);
                // If such a file were accepted, the first add would empty it: the trigger runs
                // after the insert and deletes all the rows, the new one included.
                tamper(
                    p,
                    "CREATE TRIGGER wipe AFTER INSERT ON records BEGIN DELETE FROM records; END");
            },
            {not_ours},
            {P::not_cardfile}},
        BadFile{"extra_view",
                [](const std::string& p) {
                    make_cardfile(p);
                    // A view changes no data, yet it is refused as well: the file may hold nothing
                    // beyond the program's own schema.
                    tamper(p, "CREATE VIEW everything AS SELECT * FROM records");
                },
                {not_ours},
                {P::not_cardfile}},
        BadFile{"extra_table",
                [](const std::string& p) {
                    make_cardfile(p);
                    tamper(p, "CREATE TABLE notes(x)");
                },
                {not_ours},
                {P::not_cardfile}},
        BadFile{"extra_index",
                [](const std::string& p) {
                    make_cardfile(p);
                    // The index is on an existing column and leaves the records as they are, so
                    // this shows that the check covers indexes as well as tables, views and
                    // triggers.
                    tamper(p, "CREATE INDEX by_name ON records(f1)");
                },
                {not_ours},
                {P::not_cardfile}},
        BadFile{"extra_column",
                [](const std::string& p) {
                    make_cardfile(p);
                    tamper(p, "ALTER TABLE records ADD COLUMN f21 TEXT NOT NULL DEFAULT ''");
                },
                {not_ours},
                {P::not_cardfile}},
        BadFile{"field_of_another_size",
                [](const std::string& p) {
                    make_cardfile(p);
                    // The file describes its own fields in this table. The schema stays intact and
                    // only the described size differs from the card's, so the answer is another
                    // card and neither damage nor a foreign file.
                    tamper(p, "UPDATE fields SET size = 25 WHERE idx = 1");
                },
                {"was made with a different CPR-Card and cannot be read."},
                {P::other_card}},
        BadFile{"plain_sqlite_database",
                [](const std::string& p) {
                    // The create flag is needed because nothing exists at the path yet.
                    sqlite::Database db(p,
                                        sqlite::open_flag::readwrite | sqlite::open_flag::create);
                    // The table shares its name with the program's own, so a matching table name
                    // alone must not be enough to accept a file.
                    db.exec("CREATE TABLE records(name TEXT); INSERT INTO records VALUES ('Ann')");
                },
                {not_ours},
                {P::not_cardfile}},
        BadFile{"missing_file", [](const std::string&) {}, {"does not exist."}, {P::missing}},
        BadFile{"folder",
                [](const std::string& p) { fs::create_directory(p); },
                {"is a folder, not a cardfile."},
                {P::not_cardfile}},
        BadFile{"link_that_leads_nowhere",
                [](const std::string& p) { fs::create_symlink(p + ".gone", p); },
                {"does not exist."},
                {P::missing}},
        BadFile{"link_to_a_folder",
                [](const std::string& p) {
                    // The target sits beside the link and is made before the test lists the
                    // folder, so it is part of the expected entries.
                    fs::create_directory(p + ".folder");
                    fs::create_symlink(p + ".folder", p);
                },
                {"is a folder, not a cardfile."},
                {P::not_cardfile}}),
    [](const auto& p) { return std::string(p.param.what); });

// Values put into a file by hand are read back cut to the card's rules: texts to their
// size, masks' fixed characters in place, choices in range, broken UTF-8 mended.
TEST(CardfileRead, HandEditedValuesAreCutToTheCardsRules) {
    ScratchDir dir;
    const std::string path = dir.file("edited.CPR");
    // With a single record, the UPDATE below needs no WHERE clause.
    make_cardfile(path, false, 1);
    Card card(testing::case_card_def());
    // Finds the column that stores a field. Columns are numbered from 1 in the order of the card's
    // fields, and each entry of fields() is an index into objects, so the first field is stored in
    // f1 and the fifth in f5.
    auto column = [&](const char* object) {
        std::vector<int> fields = card.def().fields();
        for (std::size_t k = 0; k < fields.size(); ++k) {
            if (card.def().objects[static_cast<std::size_t>(fields[k])].name == object) {
                return "f" + std::to_string(k + 1);
            }
        }
        // A name the card lacks yields a column that the table does not have, so the UPDATE fails
        // instead of editing the wrong field.
        return std::string("unknown");
    };
    // Each value breaks a different rule: 50 characters for a field of 30, letters where the mask
    // has dashes, a UTF-8 lead byte followed by a plain "(", and two choices outside their range.
    // The CAST makes SQLite keep the raw bytes as text without checking them.
    std::string sql = "UPDATE records SET " + column(varnel::case_field::child_name) + " = '" +
                      std::string(50, 'w') + "', " + column(varnel::case_field::child_ssn) +
                      " = 'abcdefghijklmnop', " + column(varnel::case_field::payee_name) +
                      " = CAST(X'C32861626364' AS TEXT), " +
                      column(varnel::case_field::health_insurance) + " = 7, " +
                      column(varnel::case_field::payment_frequency) + " = -2";
    tamper(path, sql.c_str());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done) << file.reason();
    ASSERT_EQ(read_record(file), status::done) << file.reason();
    EXPECT_EQ(card.text(varnel::case_field::child_name), std::string(30, 'w'));
    const std::string ssn = card.text(varnel::case_field::child_ssn);
    // This has to be an ASSERT because the lines below index into the text. The mask is 11
    // characters long with dashes at positions 3 and 6, as in 123-45-6789; what becomes of the
    // letters is left open.
    ASSERT_EQ(ssn.size(), 11u) << ssn;
    EXPECT_EQ(ssn[3], '-');
    EXPECT_EQ(ssn[6], '-');
    const std::string payee = card.text(varnel::case_field::payee_name);
    // The stray lead byte may no longer stand before the "(", while the valid characters after it
    // must survive. What takes the byte's place is not fixed by this test.
    EXPECT_EQ(payee.find("\xC3("), std::string::npos);
    EXPECT_EQ(payee.substr(payee.size() - 5), "(abcd");
    // A choice out of range falls back to 0 whichever side it is on: 7 is not clamped to the
    // highest choice, and -2 gives 0 too.
    EXPECT_EQ(card.choice(varnel::case_field::health_insurance), 0);
    EXPECT_EQ(card.choice(varnel::case_field::payment_frequency), 0);
}

// A link to a case file opens the file it leads to, marked open beside that file: a
// program that reaches the file by its own name sees it open and does not replace it.
TEST(CardfileOpen, ALinkToACaseFileOpensTheFileItLeadsTo) {
    ScratchDir dir;
    // The target gets a folder of its own, so the place where the lock file appears tells whether
    // it was made for the link or for the file behind it.
    fs::create_directory(dir.file("real"));
    const std::string real = dir.file("real/cases.CPR");
    make_cardfile(real, false, 2);
    const std::string link = dir.file("link.CPR");
    fs::create_symlink(real, link);
    Card card(testing::case_card_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::existing, file, link, card), status::done) << file.reason();
    EXPECT_EQ(testing::column_in_order(file, varnel::case_field::child_name),
              (std::vector<std::string>{"Child 0", "Child 1"}));
    // The lock file's name is a dot, the file's own name and a suffix, in the folder of the
    // resolved target. Named after the link instead, it would go unnoticed by a program that uses
    // the real path.
    EXPECT_TRUE(fs::exists(dir.file("real/.cases.CPR.varnel-lock")));
    EXPECT_FALSE(fs::exists(dir.file(".link.CPR.varnel-lock")));
    // A second card is used so that the refused create cannot touch the card still tied to the
    // open file.
    Card other(testing::case_card_def());
    Cardfile replacing;
    EXPECT_EQ(open_cardfile(open_mode::create, replacing, real, other), status::open_elsewhere);
    card.set_text(varnel::case_field::child_name, "Added through the link");
    EXPECT_EQ(add_record(file), status::done) << file.reason();
    close_cardfile(file);
    // The add must write through to the target and not put a regular file in the link's place.
    EXPECT_TRUE(fs::is_symlink(link));
    ASSERT_EQ(open_cardfile(open_mode::existing, file, real, card), status::done);
    // Opened by its real name, the file holds the 2 original records and the one added through the
    // link.
    EXPECT_EQ(count_records(file), 3);
}

// A text far over any field's size (a 1 MB note written by another program) does not keep
// the file from opening: it reads cut to its field's size like any other.
TEST(CardfileRead, AHugeTextOpensCutToItsField) {
    ScratchDir dir;
    const std::string path = dir.file("noted.CPR");
    make_cardfile(path, false, 2);
    {
        // The inner block ends the statement first and then the connection, so neither is still
        // using the file when it is opened as a cardfile.
        sqlite::Database db(path, sqlite::open_flag::readwrite);
        Card card(testing::case_card_def());
        const std::vector<int> fields = card.def().fields();
        std::size_t k = 0;
        // The loop has no end check: it relies on the case card having a notes field.
        while (card.def().objects[static_cast<std::size_t>(fields[k])].name !=
               varnel::case_field::notes)
            ++k;
        // There is no WHERE clause, so both records receive the text of 1,048,576 bytes. It is
        // bound as a parameter, which keeps it out of the SQL text.
        sqlite::Statement st(db, "UPDATE records SET f" + std::to_string(k + 1) + " = ?1");
        st.bind(1, std::string(1 << 20, 'n')).run();
    }
    Card card(testing::case_card_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done) << file.reason();
    ASSERT_EQ(read_record(file), status::done) << file.reason();
    const std::string note = card.text(varnel::case_field::notes);
    // The exact field size is not fixed here. The text must be cut but not emptied, and the
    // comparison with a run of "n" of the same length shows that nothing else got into it.
    EXPECT_FALSE(note.empty());
    EXPECT_LT(note.size(), std::size_t{1} << 20);
    EXPECT_EQ(note, std::string(note.size(), 'n'));
    EXPECT_EQ(count_records(file), 2);
}

// A file whose record numbers are used up (its counter at the highest number there is)
// can take no record: an add says so, and the file is otherwise as usable as before.
TEST(CardfileWrite, AnAddToAFileWhoseRecordNumbersAreUsedUpSaysSo) {
    ScratchDir dir;
    const std::string path = dir.file("full.CPR");
    make_cardfile(path, false, 2);
    // SQLite keeps the last number given out by an AUTOINCREMENT table in sqlite_sequence. At the
    // largest 64-bit value it refuses the next insert and does not look for a free number,
    // although the table holds only two rows.
    tamper(path, "UPDATE sqlite_sequence SET seq = 9223372036854775807 WHERE name = 'records'");
    Card card(testing::case_card_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done) << file.reason();
    card.set_text(varnel::case_field::child_name, "One too many");
    EXPECT_EQ(add_record(file), status::failed);
    EXPECT_EQ(file.problem(), FileProblem::no_more_records);
    EXPECT_EQ(file.reason(), path + " can take no more records: its record numbers are used up.");
    // Adding in bulk is a separate entry point and must report the same problem. The one record
    // passed has a default value for each field of the card.
    EXPECT_EQ(add_records(file, {std::vector<Value>(card.def().fields().size(), Value())}),
              status::failed);
    EXPECT_EQ(file.problem(), FileProblem::no_more_records);
    // A change is accepted only for a record that has been read onto the card, so the move and the
    // read have to come first.
    ASSERT_EQ(move_record(move_mode::first, file), status::done);
    ASSERT_EQ(read_record(file), status::done);
    card.set_text(varnel::case_field::child_name, "Changed");
    EXPECT_EQ(change_record(file), status::done) << file.reason();
    EXPECT_EQ(count_records(file), 2);
}

struct BadPlace {
    const char* what;
    // A function and not a fixed string, because the scratch folder exists only once the test is
    // running.
    std::function<std::string(const ScratchDir&)> path;
    const char* reason;
};
void PrintTo(const BadPlace& c, std::ostream* os) {
    *os << c.what;
}

class BadPlaces : public ::testing::TestWithParam<BadPlace> {};

TEST_P(BadPlaces, CannotBeCreatedIn) {
    ScratchDir dir;
    // Both obstacles are made for each case, whether it uses them or not, and before the listing,
    // so the later comparison sees only what the create itself left.
    testing::spit(dir.file("plain.txt"), "x");
    fs::create_directory(dir.file("taken.CPR"));
    const std::string path = GetParam().path(dir);
    const auto entries = dir.entries();
    Card card(testing::case_card_def());
    Cardfile file;
    EXPECT_EQ(open_cardfile(open_mode::create, file, path, card), status::failed);
    EXPECT_FALSE(file.is_open());
    EXPECT_EQ(file.reason().rfind(path, 0), 0u) << file.reason();
    EXPECT_NE(file.reason().find(GetParam().reason), std::string::npos) << file.reason();
    // This also shows that missing parent folders are not created on the way to the failure.
    EXPECT_EQ(dir.entries(), entries);
}

INSTANTIATE_TEST_SUITE_P(
    Cardfile, BadPlaces,
    ::testing::Values(
        BadPlace{"folder_missing",
                 [](const ScratchDir& d) { return d.file("no/such/folder/a.CPR"); },
                 "does not exist."},
        BadPlace{"folder_is_a_file",
                 [](const ScratchDir& d) { return d.file("plain.txt") + "/a.CPR"; },
                 "plain.txt is not a folder."},
        BadPlace{"name_is_a_folder", [](const ScratchDir& d) { return d.file("taken.CPR"); },
                 "is a folder"},
        BadPlace{"no_name", [](const ScratchDir&) { return std::string(); }, "No file name"}),
    [](const auto& p) { return std::string(p.param.what); });

// A new file that cannot be written out (here: the process may write no more than 4 KiB
// to a file) fails with a reason and leaves the file it was to replace as it was, with no
// half-written file beside it.
TEST(CardfileCreate, AFailedCreateLeavesTheOldFileWhole) {
    ScratchDir dir;
    const std::string path = dir.file("old.CPR");
    make_cardfile(path, false, 20);
    const std::string before = testing::slurp(path);
    const auto entries = dir.entries();
    // The limit is set in a child process because it applies to the whole process: set here, it
    // would also hold back the rest of the test run.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // SIGXFSZ is ignored beforehand because its default action kills the process; ignored, a
        // write past the limit returns an error that the create can report. Both the soft and the
        // hard limit are set.
        rlimit small{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &small);
        Card card(testing::case_card_def());
        Cardfile file;
        // Assertions in the child would not reach the parent's results, so the outcome travels in
        // the exit code. _exit skips destructors, so the child does not clean up the scratch
        // folder the parent still needs.
        int st = open_cardfile(open_mode::create, file, path, card);
        bool named = file.reason().find(path) != std::string::npos;
        ::_exit(st == status::failed && named ? 0 : 1);
    }
    int wstatus = 0;
    ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
    // Tells an ordinary exit from death by a signal; the exit code below has a meaning only for
    // the former.
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 0) << "the create did not fail with a reason naming the file";
    EXPECT_TRUE(testing::slurp(path) == before);
    EXPECT_EQ(dir.entries(), entries);
    Card card(testing::case_card_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done) << file.reason();
    EXPECT_EQ(count_records(file), 20);
}

// The disk fills up under a writer (the file may not grow past its size): adds fail with
// a reason, each one whole or not at all, and the file stays sound and usable.
TEST(CardfileWrite, WritesThatCannotGrowTheFileFailWholeAndLeaveItSound) {
    ScratchDir dir;
    const std::string path = dir.file("full.CPR");
    make_cardfile(path, false, 20);
    // Measured before the fork: the limit is the file's present size, so existing pages can still
    // be rewritten but none can be added.
    const auto size = static_cast<rlim_t>(fs::file_size(path));
    int fds[2];
    // The pipe carries the number of adds that succeeded. The exit code holds only 8 bits and is
    // already used for the verdict.
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        Card card(testing::case_card_def());
        Cardfile file;
        // The file is opened before the limit is set, so the open itself is not what runs out of
        // room. Exit codes: 2 the open failed, 3 a reason did not name the file, 4 the count could
        // not be sent, 5 nothing ever failed.
        if (open_cardfile(open_mode::existing, file, path, card) != status::done) ::_exit(2);
        rlimit limit{size, size};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        int added = 0;
        int failed = 0;
        // The first adds may still succeed in free space inside existing pages. The loop goes on
        // until three operations have failed, so it also covers writes that come after a failure,
        // and 200 rounds bound it.
        for (int i = 0; i < 200 && failed < 3; ++i) {
            card.set_text(varnel::case_field::child_name, "More " + std::to_string(i));
            card.set_text(varnel::case_field::notes, std::string(180, 'm'));
            if (add_record(file) == status::done) {
                ++added;
            } else {
                ++failed;
                if (file.reason().find(path) == std::string::npos) ::_exit(3);
            }
            // A sort rewrites positions and can run out of room as well. It counts as a failure,
            // but its reason is not checked.
            if (sort_cardfile(file, {varnel::case_field::child_name}) != status::done) ++failed;
        }
        if (::write(fds[1], &added, sizeof added) != sizeof added) ::_exit(4);
        ::_exit(failed > 0 ? 0 : 5);
    }
    ::close(fds[1]);
    int added = -1;
    // The parent has closed its own writing end by now, so if the child exits without sending a
    // count, the read returns 0 and fails the assertion instead of waiting for ever.
    ASSERT_EQ(::read(fds[0], &added, sizeof added), static_cast<ssize_t>(sizeof added));
    ::close(fds[0]);
    int wstatus = 0;
    ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(wstatus));
    ASSERT_EQ(WEXITSTATUS(wstatus), 0) << "the writer never ran out of room, or gave no reason";
    {
        // The check goes through a plain connection, so it judges the file as SQLite sees it,
        // before the cardfile code opens it again.
        sqlite::Database db(path, sqlite::open_flag::readwrite);
        EXPECT_EQ(db.query_text("PRAGMA integrity_check"), "ok");
    }
    Card card(testing::case_card_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done) << file.reason();
    // Holds only if each add was honest: one reported as done is in the file, and one reported as
    // failed left no record. With 5 successes the count must be 25.
    EXPECT_EQ(count_records(file), 20 + added);
    card.set_text(varnel::case_field::child_name, "room again");
    // The parent never had the limit, so this add finds room; it would fail if the child had left
    // the file unusable.
    EXPECT_EQ(add_record(file), status::done) << file.reason();
}

TEST(CardfileOpen, AnUnknownOpenModeIsRefused) {
    ScratchDir dir;
    Card card(testing::case_card_def());
    Cardfile file;
    // The mode is refused before the disk is touched, so the folder stays empty and no file is
    // created at the path.
    EXPECT_EQ(open_cardfile(1, file, dir.file("a.CPR"), card), status::bad_argument);
    EXPECT_FALSE(file.is_open());
    EXPECT_TRUE(dir.entries().empty());
}

// Damage anywhere in a good file: whatever the open says, nothing crashes, and what
// opens can be walked, read and sorted or reports a reason.
TEST(CardfileOpen, DamagedCopiesOfAGoodFileNeverCrash) {
    ScratchDir dir;
    const std::string good = dir.file("good.CPR");
    // The notes of 60 records alone come to about 10,800 bytes. The file must be longer than 8192
    // bytes because the damage below picks offsets up to 8191 without checking the length.
    make_cardfile(good, false, 60);
    const std::string original = testing::slurp(good);
    // The fixed seed repeats the same 250 damaged copies on each run, so a crash in one of them
    // can be reproduced.
    std::mt19937 rng(7);
    int refused = 0;
    int opened = 0;
    for (int round = 0; round < 250; ++round) {
        std::string bytes = original;
        // One to eight bytes are overwritten.
        int flips = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < flips; ++k) {
            // Mostly the first pages, where the header and the schema live.
            std::size_t at = rng() % 2 == 0 ? rng() % 8192 : rng() % bytes.size();
            // The new byte can happen to equal the old one, so a round may leave the copy less
            // damaged than its count suggests, or not at all.
            bytes[at] = static_cast<char>(rng());
        }
        const std::string path = dir.file("copy.CPR");
        testing::spit(path, bytes);
        Card card(testing::case_card_def());
        // Declared inside the loop, so the file of one round is closed before the next round
        // overwrites copy.CPR.
        Cardfile file;
        if (open_cardfile(open_mode::existing, file, path, card) != status::done) {
            EXPECT_FALSE(file.reason().empty());
            ++refused;
            continue;
        }
        ++opened;
        long n = count_records(file);
        EXPECT_GE(n, 0);
        move_record(move_mode::first, file);
        // Damage could make the order of records run in a circle, so the walk is capped at 1000
        // steps, far above the 60 real records. A record that cannot be read is skipped and does
        // not end the walk.
        for (int guard = 0; guard < 1000 && !file.at_end(); ++guard) {
            if (read_record(file) != status::done) {
                EXPECT_FALSE(file.reason().empty());
            }
            move_record(move_mode::next, file);
        }
        if (sort_cardfile(file, {varnel::case_field::child_name, varnel::case_field::order_date}) !=
            status::done) {
            EXPECT_FALSE(file.reason().empty());
        }
        if (add_record(file) != status::done) {
            EXPECT_FALSE(file.reason().empty());
        }
    }
    // Both counts must be above zero, otherwise the damage was so heavy or so light that one of
    // the two paths above was never tried.
    EXPECT_GT(refused, 0);
    EXPECT_GT(opened, 0);
}

// Positions and versions put into a file by hand at the ends of their range: an add lands
// last, the order is kept through adds and sorts, a change goes through, and no
// arithmetic on them overflows.
TEST(CardfileHostile, ExtremePositionsAndVersionsAreHandledWithoutOverflow) {
    constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t bottom = std::numeric_limits<std::int64_t>::min();
    struct Case {
        const char* what;
        std::int64_t first, second, third;  // positions of Child 0, 1, 2
    };
    // Positions run up to both ends of the 64-bit range. In the last case all three are equal, so
    // the order can come only from how ties are broken, and it must still be the order of adding.
    const Case cases[] = {
        {"above_two_to_the_62", 1, 2, (std::int64_t{1} << 62) + 5},
        {"largest", 1, top - 1, top},
        {"smallest_and_largest", bottom, 0, top},
        {"all_equal_at_the_top", top, top, top},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string path = dir.file("hostile.CPR");
        make_cardfile(path, false, 3);
        // f1 is the child name, so the CASE gives each record its own position, while all of them
        // get the highest possible version.
        const std::string sql = "UPDATE records SET ver = " + std::to_string(top) +
                                ", pos = CASE f1 WHEN 'Child 0' THEN " + std::to_string(c.first) +
                                " WHEN 'Child 1' THEN " + std::to_string(c.second) + " ELSE " +
                                std::to_string(c.third) + " END";
        tamper(path, sql.c_str());
        Card card(testing::case_card_def());
        Cardfile file;
        ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done)
            << file.reason();
        // With the last record already at the highest position there is no "highest plus one" to
        // give the new record, yet it must land behind the others. The second add shows that this
        // works twice in a row.
        for (const char* n : {"Added 1", "Added 2"}) {
            card.set_text(varnel::case_field::child_name, n);
            ASSERT_EQ(add_record(file), status::done) << file.reason();
        }
        EXPECT_EQ(
            testing::column_in_order(file, varnel::case_field::child_name),
            (std::vector<std::string>{"Child 0", "Child 1", "Child 2", "Added 1", "Added 2"}));
        ASSERT_EQ(move_record(move_mode::first, file), status::done);
        ASSERT_EQ(read_record(file), status::done);
        card.set_text(varnel::case_field::child_name, "Zed");
        // The stored version is already the largest there is, so this change cannot simply count
        // one further. The repeat shows that the record can still be changed with whatever version
        // the first change left.
        ASSERT_EQ(change_record(file), status::done) << file.reason();
        ASSERT_EQ(change_record(file), status::done) << "a second change after the version wrapped";
        ASSERT_EQ(sort_cardfile(file, {varnel::case_field::child_name}), status::done)
            << file.reason();
        // Renaming Child 0 to Zed should take it from first place to last, so this order also
        // shows that the sort gave out new positions.
        EXPECT_EQ(testing::column_in_order(file, varnel::case_field::child_name),
                  (std::vector<std::string>{"Added 1", "Added 2", "Child 1", "Child 2", "Zed"}));
        close_cardfile(file);
        sqlite::Database db(path, sqlite::open_flag::readonly);
        EXPECT_EQ(db.query_text("PRAGMA integrity_check"), "ok");
    }
}

// Two programs on one file: the second waits briefly for the first one's write to end,
// and when the file stays busy the person is told so. The wait is shortened for the test.
TEST(CardfileBusy, AWriterWaitsForAnotherProgramsWriteThenTellsWhenItStaysBusy) {
    const int kept = busy_wait_ms();
    // The other program holds its lock for 300 ms in the first half, well within the 800 ms wait.
    // In the second half it never lets go, so the whole wait runs out.
    set_busy_wait_ms(800);
    ScratchDir dir;
    const std::string path = dir.file("shared.CPR");
    make_cardfile(path);
    Card card(testing::case_card_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done);

    sqlite::Database other(path, sqlite::open_flag::readwrite);
    // BEGIN IMMEDIATE takes the write lock at once. The UPDATE sets a value to itself, so the
    // other program writes without changing what the file says.
    other.exec("BEGIN IMMEDIATE; UPDATE meta SET value = value WHERE key = 'card'");
    // The main thread will be inside add_record, waiting, so the commit has to come from a second
    // thread. From here until the join, only that thread may use the other connection.
    std::thread release([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.exec("COMMIT");
    });
    card.set_text(varnel::case_field::child_name, "waited");
    EXPECT_EQ(add_record(file), status::done) << file.reason();
    // The join has to come before the next use of the other connection, and before the thread
    // object is destroyed, which would end the program while it is still joinable.
    release.join();

    other.exec("BEGIN IMMEDIATE; UPDATE meta SET value = value WHERE key = 'card'");
    card.set_text(varnel::case_field::child_name, "refused");
    // A steady clock is not moved by changes to the system time. The bound of 700 ms leaves some
    // slack below the 800 ms that were set.
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(add_record(file), status::failed);
    EXPECT_GE(std::chrono::steady_clock::now() - asked, std::chrono::milliseconds(700))
        << "it gave up before the wait was over";
    EXPECT_EQ(file.reason(), path + " is in use by another program; try again in a moment.");
    EXPECT_EQ(file.problem(), FileProblem::busy);
    other.exec("ROLLBACK");
    // The add that waited is stored once and in last place; the refused one left no trace.
    EXPECT_EQ(testing::column_in_order(file, varnel::case_field::child_name),
              (std::vector<std::string>{"Child 0", "Child 1", "Child 2", "waited"}));
    EXPECT_TRUE(file.is_open());
    // The same open file takes a record again without being reopened, so running into a busy file
    // is a passing condition.
    EXPECT_EQ(add_record(file), status::done) << file.reason();
    set_busy_wait_ms(kept);
}

}  // namespace
}  // namespace varnel
