// The open's check of the whole file: skipped for a file the program checked in exactly
// its present state (remembered per user, or left so by its own writes), and a damaged
// file still refused before anything is written to it whichever way it came to be so.
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "checked_files.h"
#include "sqlite_db.h"
#include "test_support.h"

namespace varnel::testing {
namespace {

namespace fs = std::filesystem;
using Check = SqliteStore::OpenCheck;

constexpr int settle_ms = 60;

void settle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * settle_ms + 20));
}

// A case file of n records written by the program, closed.
void make_cases(const std::string& path, int n = 300) {
    Card card(case_card_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::create, file, path, card), status::done) << file.reason();
    std::vector<std::vector<Value>> rows;
    for (int i = 0; i < n; ++i) {
        card.set_text("CPR Child Name", "Child " + std::to_string(i));
        card.set_text("CPR Notes", std::string(180, 'n'));
        std::vector<Value> row;
        for (int f : card.def().fields()) row.push_back(card.get(f));
        rows.push_back(std::move(row));
    }
    ASSERT_EQ(add_records(file, rows), status::done);
    ASSERT_EQ(close_cardfile(file), status::done);
}

// Bytes of one page in the middle of the file overwritten, as a failing disk or a
// careless program would; the file keeps its size.
void overwrite_a_page(const std::string& path) {
    std::string b = slurp(path);
    for (std::size_t i = 8 * 4096; i < 8 * 4096 + 64; ++i) b[i] = '\x7f';
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, b.data() + 8 * 4096, 64, 8 * 4096), 64);
    ::close(fd);
}

class OpenCheck : public ::testing::Test {
  protected:
    void SetUp() override {
        VARNEL_LOCAL_FILES_ONLY();
        kept_path_ = checked_files_path();
        set_checked_files_path(dir.file("state/checked-files"));
        set_checked_files_settle_ms(settle_ms);
        make_cases(path);
        settle();
        forget();
    }
    void TearDown() override {
        if (on_server()) return;
        close_cardfile(file);
        set_checked_files_path(kept_path_);
        set_checked_files_settle_ms(2000);
    }

    // Opens the file; the way its check went, or nothing when it was refused.
    std::optional<Check> open() {
        close_cardfile(file);
        if (open_cardfile(open_mode::existing, file, path, card) != status::done)
            return std::nullopt;
        return dynamic_cast<SqliteStore*>(file.store())->last_open_check();
    }
    // The memory emptied, as for a file made on another machine. The close that made the
    // file may already have taught the memory its state when the write settled in time.
    void forget() {
        fs::remove(dir.file("state/checked-files"));
        set_checked_files_path(dir.file("state/checked-files"));
    }
    // Opened twice: the first open checks the whole file, the second finds it remembered.
    void remember() {
        ASSERT_EQ(open(), Check::full);
        ASSERT_EQ(open(), Check::remembered);
        close_cardfile(file);
    }
    void expect_refused_as_damaged() {
        close_cardfile(file);
        const std::string bytes = slurp(path);
        EXPECT_NE(open_cardfile(open_mode::existing, file, path, card), status::done);
        EXPECT_EQ(file.problem(), FileProblem::damaged) << file.reason();
        EXPECT_NE(file.reason().find("is damaged"), std::string::npos) << file.reason();
        EXPECT_TRUE(slurp(path) == bytes);  // nothing written to it
    }

    ScratchDir dir;
    std::string path = dir.file("cases.CPR");
    Card card{case_card_def()};
    Cardfile file;

  private:
    std::string kept_path_;
};

TEST_F(OpenCheck, AFileCheckedInItsPresentStateIsNotReadWholeAgainAlsoByTheNextProgram) {
    remember();
    // Another program of the same user reads the memory from its file.
    set_checked_files_path(dir.file("state/checked-files"));
    EXPECT_EQ(open(), Check::remembered);
    close_cardfile(file);
    // Another user (another memory) checks it.
    set_checked_files_path(dir.file("other-user/checked-files"));
    EXPECT_EQ(open(), Check::full);
    close_cardfile(file);
    // No memory at all: every open checks.
    set_checked_files_path("");
    EXPECT_EQ(open(), Check::full);
    EXPECT_EQ(open(), Check::full);
}

// The ways a file that the memory knows can change after it was remembered: each is a
// file the open checks in full again, and refuses.
TEST_F(OpenCheck, AFileDamagedAfterItWasRememberedIsRefusedBeforeAnyWrite) {
    const std::vector<std::pair<const char*, std::function<void()>>> damages = {
        {"a page overwritten", [&] { overwrite_a_page(path); }},
        {"a page overwritten and its time of change set back",
         [&] {
             struct stat before {};
             ::stat(path.c_str(), &before);
             overwrite_a_page(path);
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ::utimensat(AT_FDCWD, path.c_str(), times, 0);
         }},
        {"cut short", [&] { fs::resize_file(path, fs::file_size(path) / 2); }},
        {"replaced by a damaged copy",
         [&] {
             const std::string other = path + ".other";
             fs::copy_file(path, other);
             spit(other, slurp(other).replace(8 * 4096, 64, std::string(64, '\x7f')));
             fs::rename(other, path);
         }},
        {"written by another program, then damaged",
         [&] {
             {
                 sqlite::Database db(path, sqlite::open_flag::readwrite);
                 db.exec("UPDATE records SET f1 = 'Changed' WHERE id = 1");
             }
             overwrite_a_page(path);
         }},
    };
    for (const auto& [what, damage] : damages) {
        SCOPED_TRACE(what);
        fs::remove(path);
        make_cases(path);
        settle();
        forget();
        remember();
        damage();
        expect_refused_as_damaged();
    }
}

// The program's own writes leave a state the memory learns: the next open does not check
// again. Damage right after them, within the file system's tick, is not hidden by that.
TEST_F(OpenCheck, TheProgramsOwnWritesAreLearnedAndDamageRightAfterThemIsRefused) {
    ASSERT_EQ(open(), Check::full);
    card.set_text("CPR Child Name", "Added");
    ASSERT_EQ(add_record(file), status::done);
    release_cardfiles();  // the program waits for the person
    settle();
    release_cardfiles();  // and again, a while after its write
    EXPECT_EQ(open(), Check::remembered);

    // A write, the file closed at once and damaged at once: not trusted yet.
    ASSERT_EQ(add_record(file), status::done);
    close_cardfile(file);
    overwrite_a_page(path);
    expect_refused_as_damaged();
}

// When another program writes the file while this one has it open, this one does not
// vouch for the state it leaves: the next open checks the whole file.
TEST_F(OpenCheck, AWriteByAnotherProgramMeanwhileIsNotVouchedFor) {
    remember();
    ASSERT_EQ(open(), Check::remembered);
    release_cardfiles();  // the program waits for the person; another program writes
    {
        sqlite::Database db(path, sqlite::open_flag::readwrite);
        db.exec("UPDATE records SET f1 = 'Theirs' WHERE id = 2");
    }
    release_cardfiles();
    settle();
    release_cardfiles();
    close_cardfile(file);
    EXPECT_EQ(open(), Check::full);
}

// A memory that cannot be read as one is as no memory: the files are checked, and open.
TEST_F(OpenCheck, AMemoryThatIsNotOneIsIgnored) {
    remember();
    spit(dir.file("state/checked-files"), "varnel checked files 1\n1 2 x\n\xff\xfe garbage\n");
    close_cardfile(file);
    set_checked_files_path(dir.file("state/checked-files"));
    EXPECT_EQ(open(), Check::full);
    EXPECT_EQ(open(), Check::remembered);
    close_cardfile(file);
    // A folder in its place: nothing can be kept from one program to the next.
    fs::remove(dir.file("state/checked-files"));
    fs::create_directory(dir.file("state/checked-files"));
    for (int program = 0; program < 2; ++program) {
        set_checked_files_path(dir.file("state/checked-files"));
        EXPECT_EQ(open(), Check::full);
        close_cardfile(file);
    }
}

}  // namespace
}  // namespace varnel::testing
