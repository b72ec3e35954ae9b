// Files of the first format (data/format1.CPR, written by the release before record
// versions and AUTOINCREMENT ids) open, and are brought up to the current format safely:
// in one transaction, by one program when several open it at once, and not at all when
// the file cannot be written.

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <tuple>

#include <varnel/record_names.h>
#include "sqlite_db.h"
#include "sqlite_store.h"
#include "test_support.h"

namespace varnel {
namespace {

using testing::ScratchDir;
namespace fs = std::filesystem;

const std::string fixture = std::string(VARNEL_CARDFILE_TEST_DATA) + "/format1.CPR";

using Row = std::tuple<std::int64_t, std::int64_t, std::string>;  // id, pos, child name

std::vector<Row> rows_of(const std::string& path) {
    sqlite::Database db(path, sqlite::open_flag::readonly);
    sqlite::Statement st(db, "SELECT id, pos, f1 FROM records ORDER BY pos, id");
    std::vector<Row> rows;
    while (st.step()) rows.emplace_back(st.column_int(0), st.column_int(1), st.column_text(2));
    return rows;
}

std::int64_t version_of(const std::string& path) {
    sqlite::Database db(path, sqlite::open_flag::readonly);
    return db.query_int("PRAGMA user_version");
}

// An upgraded case file holds the current format and the case files' mark.
const std::int64_t upgraded = header_version("CPR", cardfile_format_version);

// Runs body in a child process and gives its exit code (or -1 when it did not exit).
int in_child(const std::function<int()>& body) {
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class FormatOne : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::copy_file(fixture, path);
        ASSERT_EQ(version_of(path), 1);
        rows = rows_of(path);
        ASSERT_EQ(rows.size(), 12u);
    }
    ScratchDir dir;
    std::string path = dir.file("old.CPR");
    std::vector<Row> rows;
};

TEST_F(FormatOne, IsBroughtUpToDateWhenOpenedWithEveryRecordInItsPlace) {
    Card card(testing::case_card_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done) << file.reason();
    ASSERT_EQ(read_record(file), status::done);
    EXPECT_EQ(card.text(varnel::case_field::child_name), std::get<2>(rows.front()));
    close_cardfile(file);
    EXPECT_EQ(version_of(path), upgraded);
    EXPECT_EQ(rows_of(path), rows) << "ids, places and values are kept";
    {
        sqlite::Database db(path, sqlite::open_flag::readonly);
        EXPECT_EQ(db.query_text("PRAGMA integrity_check"), "ok");
        EXPECT_EQ(db.query_text("SELECT value FROM meta WHERE key = 'format_version'"),
                  std::to_string(cardfile_format_version));
        EXPECT_EQ(db.query_int("SELECT count(*) FROM records WHERE ver <> 1"), 0);
    }
    // From now on ids are never given twice: a new record takes the next id, and after it
    // is deleted the one after that.
    std::int64_t top = 0;
    for (const Row& r : rows) top = std::max(top, std::get<0>(r));
    ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done) << file.reason();
    for (int round = 1; round <= 2; ++round) {
        card.clear();
        card.set_text(varnel::case_field::child_name, "Zz New");
        ASSERT_EQ(add_record(file), status::done) << file.reason();
        close_cardfile(file);
        const std::vector<Row> now = rows_of(path);
        EXPECT_EQ(std::get<0>(now.back()), top + round);
        ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done);
        ASSERT_EQ(move_record(move_mode::end, file), status::done);
        ASSERT_EQ(move_record(move_mode::previous, file), status::done);
        ASSERT_EQ(read_record(file), status::done);
        ASSERT_EQ(delete_record(file), status::done);
    }
}

// The upgrade cannot finish (the file may not grow): the open fails with a reason and the
// file is left exactly as it was, to be brought up to date the next time.
TEST_F(FormatOne, AnUpgradeThatCannotFinishLeavesTheFileAsItWas) {
    const std::string bytes = testing::slurp(path);
    const int code = in_child([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const auto size = static_cast<rlim_t>(fs::file_size(path));
        rlimit limit{size, size};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        Card card(testing::case_card_def());
        Cardfile file;
        const int st = open_cardfile(open_mode::existing, file, path, card);
        return st == status::failed &&
                       file.reason() ==
                           path + " could not be read or written while bringing it up to date."
                   ? 0
                   : 1;
    });
    EXPECT_EQ(code, 0) << "the open did not fail with a reason";
    EXPECT_TRUE(testing::slurp(path) == bytes);
    EXPECT_FALSE(fs::exists(path + "-journal"));
    Card card(testing::case_card_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done) << file.reason();
    close_cardfile(file);
    EXPECT_EQ(version_of(path), upgraded);
    EXPECT_EQ(rows_of(path), rows);
}

// A file of the old format that cannot be written is refused with that reason and left
// as it is. (As root every file can be written: the open runs as another user then, with
// the card read before, since that user may not reach the checkout it comes from.)
TEST_F(FormatOne, AReadOnlyFileIsRefusedWithItsReason) {
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const std::string bytes = testing::slurp(path);
    const std::shared_ptr<const CardDef> def = testing::case_card_def();
    const int code = in_child([&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return 2;
        Card card(def);
        Cardfile file;
        if (open_cardfile(open_mode::existing, file, path, card) == status::done) return 3;
        if (file.problem() != FileProblem::outdated_read_only) return 4;
        return file.reason() ==
                       path +
                           " was written by an older version of Varnel and, being read-only, "
                           "cannot be brought up to date."
                   ? 0
                   : 5;
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(testing::slurp(path) == bytes);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"old.CPR"});
}

// Several programs open the old file at the same moment: each opens it, one of them
// brings it up to date, and the file is whole with every record.
TEST_F(FormatOne, ProgramsOpeningItTogetherEachOpenIt) {
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < 4; ++i) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::close(start[1]);
            char c;
            if (::read(start[0], &c, 1) != 0) ::_exit(2);  // the parent closing the pipe starts all
            Card card(testing::case_card_def());
            Cardfile file;
            ::_exit(open_cardfile(open_mode::existing, file, path, card) == status::done &&
                            count_records(file) == 12
                        ? 0
                        : 1);
        }
        children.push_back(pid);
    }
    ::close(start[0]);
    ::close(start[1]);
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    EXPECT_EQ(version_of(path), upgraded);
    EXPECT_EQ(rows_of(path), rows);
}

}  // namespace
}  // namespace varnel
