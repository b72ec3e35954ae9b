// Two programs on one file: what one of them confirmed is never lost through the other,
// a copy taken while the other writes is whole, and a file one of them has open is never
// replaced under it.

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <set>

#include <varnel/file_home.h>
#include <varnel/record_names.h>
#include <varnel/services.h>

#include "sqlite_db.h"
#include "test_support.h"

namespace varnel {
namespace {

using testing::ScratchDir;
namespace fs = std::filesystem;

const char* const kName = varnel::case_field::child_name;
const char* const kNotes = varnel::case_field::notes;
const char* const kAddress = varnel::case_field::payee_address;

// A short busy wait, so that a test that leaves a read snapshot open by mistake fails
// quickly instead of after the full wait.
class ShortBusyWait : public ::testing::Test {
  protected:
    ShortBusyWait() : kept_(busy_wait_ms()) { set_busy_wait_ms(600); }
    ~ShortBusyWait() override { set_busy_wait_ms(kept_); }

  private:
    int kept_;
};

void make_file(const std::string& path, std::initializer_list<const char*> names) {
    Card card(testing::case_card_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::create, file, path, card), status::done) << file.reason();
    for (const char* n : names) {
        card.clear();
        card.set_text(kName, n);
        ASSERT_EQ(add_record(file), status::done) << file.reason();
    }
    ASSERT_EQ(sort_cardfile(file, {kName}), status::done);
}

std::string integrity(const std::string& path) {
    sqlite::Database db(path, sqlite::open_flag::readonly);
    return db.query_text("PRAGMA integrity_check");
}

// How the store names a file in its sentences: by its path, or on the server by its bare
// name.
std::string named(const std::string& path) {
    return testing::on_server() ? bare_name(path) : path;
}

// One field of every record in file order, read as a person would look: the snapshot
// ends afterwards, so that the other program can write.
std::vector<std::string> in_file(Cardfile& file, const char* object) {
    std::vector<std::string> v = testing::column_in_order(file, object);
    release_cardfiles();
    return v;
}

std::int64_t id_of(const std::string& path, const std::string& name) {
    if (const testing::TestDatabase* server = testing::test_database()) {
        const std::string file =
            server->admin("SELECT id FROM varnel.files WHERE name = '" + bare_name(path) + "'");
        const std::string id =
            server->admin("SELECT id FROM varnel.r" + file + " WHERE f1 = '" + name + "'");
        return id.empty() ? -1 : std::stoll(id);
    }
    sqlite::Database db(path, sqlite::open_flag::readonly);
    sqlite::Statement st(db, "SELECT id FROM records WHERE f1 = ?1");
    st.bind(1, name);
    return st.step() ? st.column_int(0) : -1;
}

// One running program with the file open: its card, its file. Every step ends as the
// program's steps do, by ending its read snapshot before it waits for the person.
struct Program {
    explicit Program(const std::string& path) {
        EXPECT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done)
            << file.reason();
    }
    void show(std::initializer_list<int> moves) {
        for (int m : moves) EXPECT_EQ(move_record(m, file), status::done) << file.reason();
        EXPECT_EQ(read_record(file), status::done) << file.reason();
        release_cardfiles();
    }
    int change(const char* object, const std::string& text) {
        card.set_text(object, text);
        const int st = change_record(file);
        release_cardfiles();
        return st;
    }
    int remove() {
        const int st = delete_record(file);
        release_cardfiles();
        return st;
    }
    int add(const std::string& name) {
        card.clear();
        card.set_text(kName, name);
        const int st = add_record(file);
        if (st == status::done) sort_cardfile(file, {kName});
        release_cardfiles();
        return st;
    }
    Card card{testing::case_card_def()};
    Cardfile file;
};

using namespace move_mode;

class TwoPrograms : public ShortBusyWait {
  protected:
    ScratchDir dir;
    std::string path = dir.file("shared.CPR");
};

// B shows the last record; A deletes it and adds another, which must not take the deleted
// record's id: B's change of what it shows is refused and A's add stays.
TEST_F(TwoPrograms, AnAddIsNotLostToAChangeOfARecordDeletedMeanwhile) {
    make_file(path, {"Ann", "Ben", "Zed"});
    Program a(path), b(path);
    b.show({end, previous});
    ASSERT_EQ(b.card.text(kName), "Zed");
    a.show({end, previous});
    ASSERT_EQ(a.remove(), status::done) << a.file.reason();
    ASSERT_EQ(a.add("Young, New"), status::done) << a.file.reason();

    EXPECT_EQ(b.change(kNotes, "written by B"), status::removed_elsewhere);
    EXPECT_NE(b.file.reason().find("another program removed it"), std::string::npos)
        << b.file.reason();
    EXPECT_EQ(in_file(a.file, kName), (std::vector<std::string>{"Ann", "Ben", "Young, New"}));
    EXPECT_EQ(in_file(a.file, kNotes), (std::vector<std::string>{"", "", ""}));
    // B is left on the record in the deleted one's place.
    ASSERT_EQ(read_record(b.file), status::done);
    EXPECT_EQ(b.card.text(kName), "Young, New");
}

// The id of a deleted record is not given again: not after the file is closed, not after
// Compact, not in a copy.
TEST_F(TwoPrograms, IdsAreNeverGivenTwiceAlsoAfterCompactAndInACopy) {
    struct Case {
        const char* what;
        std::function<std::string(Cardfile&)> then;  // gives the file the next add goes to
    };
    const Case cases[] = {
        {"reopened",
         [&](Cardfile& f) {
             close_cardfile(f);
             return path;
         }},
        {"compacted",
         [&](Cardfile& f) {
             EXPECT_EQ(compact_cardfile(f), status::done);
             close_cardfile(f);
             return path;
         }},
        {"copied",
         [&](Cardfile& f) {
             close_cardfile(f);
             const std::string copy = dir.file("copy.CPR");
             EXPECT_EQ(services::copy_file(path, copy), status::done);
             return copy;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make_file(path, {"Ann", "Ben", "Zed"});
        const std::int64_t zed = id_of(path, "Zed");
        {
            Program a(path);
            a.show({end, previous});
            ASSERT_EQ(a.remove(), status::done);
            const std::string next = c.then(a.file);
            Program again(next);
            ASSERT_EQ(again.add("New"), status::done) << again.file.reason();
            close_cardfile(again.file);
            EXPECT_GT(id_of(next, "New"), zed);
            if (!testing::on_server()) {
                EXPECT_EQ(integrity(next), "ok");
            }
        }
    }
}

struct Race {
    const char* what;
    bool a_deletes;  // else A changes the payee address
    bool b_deletes;  // else B changes the notes
    int b_status;
    const char* b_then_shows;
    std::vector<std::string> names_left;
};
void PrintTo(const Race& r, std::ostream* os) {
    *os << r.what;
}

class Races : public TwoPrograms, public ::testing::WithParamInterface<Race> {};

// Both show Ben; A writes first. B's write, made from what it read before, is refused,
// nothing of it is stored, and B is left on the record to show now.
TEST_P(Races, TheSecondWriteFromAStaleCardIsRefused) {
    const Race& r = GetParam();
    make_file(path, {"Ann", "Ben", "Cal"});
    Program a(path), b(path);
    a.show({first, next});
    b.show({first, next});
    ASSERT_EQ(b.card.text(kName), "Ben");
    ASSERT_EQ(r.a_deletes ? a.remove() : a.change(kAddress, "12 Elm Street"), status::done)
        << a.file.reason();

    EXPECT_EQ(r.b_deletes ? b.remove() : b.change(kNotes, "written by B"), r.b_status);
    EXPECT_EQ(in_file(a.file, kName), r.names_left);
    const auto notes = in_file(a.file, kNotes);
    EXPECT_EQ(std::count(notes.begin(), notes.end(), "written by B"), 0);
    if (!r.a_deletes) {
        EXPECT_EQ(in_file(a.file, kAddress), (std::vector<std::string>{"", "12 Elm Street", ""}));
    }
    b.card.clear();
    ASSERT_EQ(read_record(b.file), status::done) << b.file.reason();
    EXPECT_EQ(b.card.text(kName), r.b_then_shows);
    // Once B has seen the record as it now is, B's change goes through, keeping A's.
    ASSERT_EQ(b.change(kNotes, "seen, then written by B"), status::done) << b.file.reason();
    EXPECT_EQ(b.card.text(kAddress), r.a_deletes ? "" : "12 Elm Street");
}

INSTANTIATE_TEST_SUITE_P(
    Cardfile, Races,
    ::testing::Values(
        Race{"change_after_change",
             false,
             false,
             status::changed_elsewhere,
             "Ben",
             {"Ann", "Ben", "Cal"}},
        Race{"delete_after_change",
             false,
             true,
             status::changed_elsewhere,
             "Ben",
             {"Ann", "Ben", "Cal"}},
        Race{"change_after_delete", true, false, status::removed_elsewhere, "Cal", {"Ann", "Cal"}},
        Race{"delete_after_delete", true, true, status::removed_elsewhere, "Cal", {"Ann", "Cal"}}),
    [](const auto& p) { return std::string(p.param.what); });

// The last record removed by A while B shows it: B is left on the new last record, and on
// the end when A removed every record.
TEST_F(TwoPrograms, ARefusedChangeOfTheLastRecordLeavesTheNewLastOrTheEnd) {
    make_file(path, {"Ann", "Ben"});
    Program a(path), b(path);
    b.show({end, previous});
    a.show({end, previous});
    ASSERT_EQ(a.remove(), status::done);
    EXPECT_EQ(b.change(kNotes, "x"), status::removed_elsewhere);
    ASSERT_EQ(read_record(b.file), status::done);
    EXPECT_EQ(b.card.text(kName), "Ann");
    release_cardfiles();
    a.show({first});
    ASSERT_EQ(a.remove(), status::done);
    EXPECT_EQ(b.remove(), status::removed_elsewhere);
    EXPECT_TRUE(b.file.at_end());
    EXPECT_EQ(count_records(b.file), 0);
}

// Another program in the middle of a big write: its transaction has outgrown its page
// cache, so some of the new pages are already in the file (the old ones are in its
// journal) when it stops here, holding the file, until asked to commit.
class MidWrite {
  public:
    explicit MidWrite(const std::string& path) {
        int to_child[2], from_child[2];
        if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(to_child[1]);
            ::close(from_child[0]);
            sqlite::Database db(path, sqlite::open_flag::readwrite);
            db.exec(
                "PRAGMA cache_size=5; BEGIN IMMEDIATE; UPDATE records SET pos = pos + 1, f17 = "
                "'moved'");
            if (::write(from_child[1], "w", 1) != 1) ::_exit(2);
            char c = 0;
            if (::read(to_child[0], &c, 1) == 1) db.exec("COMMIT");
            ::_exit(0);
        }
        ::close(to_child[0]);
        ::close(from_child[1]);
        ask_ = to_child[1];
        char c = 0;
        writing_ = ::read(from_child[0], &c, 1) == 1;
        ::close(from_child[0]);
    }
    ~MidWrite() { crash(); }
    bool writing() const { return writing_; }
    void commit() {
        if (::write(ask_, "c", 1) != 1) return;
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    void crash() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
        if (ask_ >= 0) ::close(ask_);
        ask_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int ask_ = -1;
    bool writing_ = false;
};

// The notes of every record of a copy, in file order, after checking it is whole.
std::vector<std::string> notes_of_copy(const std::string& copy) {
    EXPECT_EQ(integrity(copy), "ok");
    Card card(testing::case_card_def());
    Cardfile file;
    EXPECT_EQ(open_cardfile(open_mode::existing, file, copy, card), status::done) << file.reason();
    return testing::column_in_order(file, kNotes);
}

class Copies : public TwoPrograms {
  protected:
    void SetUp() override {
        Card card(testing::case_card_def());
        Cardfile file;
        ASSERT_EQ(open_cardfile(open_mode::create, file, path, card), status::done);
        std::vector<std::vector<Value>> rows;
        for (int i = 0; i < 2000; ++i) {
            card.clear();
            card.set_text(kName, "Child " + std::to_string(i));
            card.set_text(kNotes, "as it was");
            std::vector<Value> row;
            for (int f : card.def().fields()) row.push_back(card.get(f));
            rows.push_back(row);
        }
        ASSERT_EQ(add_records(file, rows), status::done) << file.reason();
    }
    std::string copy = dir.file("copy.CPR");
    const std::vector<std::string> before = std::vector<std::string>(2000, "as it was");
    const std::vector<std::string> after = std::vector<std::string>(2000, "moved");
};

// A copy asked for while another program is in the middle of writing waits for that
// write, and is the file as it stands after it: never the half-written bytes.
TEST_F(Copies, ACopyWaitsForAWriteInProgressAndHoldsItsOutcome) {
    MidWrite writer(path);
    ASSERT_TRUE(writer.writing());
    std::string why;
    set_busy_wait_ms(100);
    EXPECT_EQ(services::copy_file(path, copy, &why), status::failed)
        << "copied while another program wrote";
    EXPECT_EQ(why, path + " is in use by another program; try again in a moment.");
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(dir.entries().size(), 2u) << "the file and the writer's journal, no temporary file";
    set_busy_wait_ms(600);
    writer.commit();
    ASSERT_EQ(services::copy_file(path, copy, &why), status::done) << why;
    EXPECT_EQ(notes_of_copy(copy), after);
}

// A writer that crashed in the middle of a write leaves the file half written and its
// journal beside it: the copy is the file as it was before that write.
TEST_F(Copies, ACopyOfAFileLeftByACrashedWriterHoldsTheFileAsItWas) {
    MidWrite writer(path);
    ASSERT_TRUE(writer.writing());
    writer.crash();
    ASSERT_TRUE(fs::exists(path + "-journal"))
        << "the writer left no journal; the test proves nothing";
    std::string why;
    ASSERT_EQ(services::copy_file(path, copy, &why), status::done) << why;
    EXPECT_EQ(notes_of_copy(copy), before);
    EXPECT_FALSE(fs::exists(copy + "-journal"));
}

// --------------------------------------------------------------------------------------
// Replacing a file that another program has open

// A second program, forked: opens the file, says so on a pipe, then adds a record each
// time it is asked, answering with the status.
class Holder {
  public:
    explicit Holder(const std::string& path) {
        int to_child[2], from_child[2];
        if (::pipe(to_child) != 0 || ::pipe(from_child) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(to_child[1]);
            ::close(from_child[0]);
            Card card(testing::case_card_def());
            Cardfile file;
            char st = static_cast<char>(open_cardfile(open_mode::existing, file, path, card));
            if (::write(from_child[1], &st, 1) != 1) ::_exit(2);
            for (char c; ::read(to_child[0], &c, 1) == 1;) {
                card.clear();
                card.set_text(kName, "added by the holder");
                st = static_cast<char>(add_record(file));
                release_cardfiles();
                if (::write(from_child[1], &st, 1) != 1) ::_exit(2);
            }
            ::_exit(0);
        }
        ::close(to_child[0]);
        ::close(from_child[1]);
        ask_ = to_child[1];
        answer_ = from_child[0];
        char st = 0;
        opened_ = ::read(answer_, &st, 1) == 1 && st == status::done;
    }
    ~Holder() {
        crash();
        if (ask_ >= 0) ::close(ask_);
        if (answer_ >= 0) ::close(answer_);
    }
    bool opened() const { return opened_; }
    int add() {
        char st = 0;
        if (::write(ask_, "a", 1) != 1 || ::read(answer_, &st, 1) != 1) return -1;
        return st;
    }
    // Dies as a crashed program does, without closing anything.
    void crash() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int ask_ = -1, answer_ = -1;
    bool opened_ = false;
};

TEST_F(TwoPrograms, NewAndCopyDoNotReplaceAFileThatAnotherProgramHasOpen) {
    make_file(path, {"Ann", "Ben"});
    const std::string other = dir.file("other.CPR");
    make_file(other, {"Other"});
    const std::string bytes = testing::slurp(path);
    const std::string other_bytes = testing::slurp(other);
    Holder holder(path);
    ASSERT_TRUE(holder.opened());

    Card card(testing::case_card_def());
    Cardfile file;
    EXPECT_EQ(open_cardfile(open_mode::create, file, path, card), status::open_elsewhere);
    EXPECT_EQ(file.problem(), FileProblem::open_elsewhere);
    EXPECT_EQ(file.reason(), named(path) + " is open in another program and is not replaced.");
    EXPECT_FALSE(file.is_open());
    std::string why;
    EXPECT_EQ(services::copy_file(other, path, &why), status::open_elsewhere);
    EXPECT_EQ(why, named(path) + " is open in another program and is not replaced.");
    // Both files as they were, and the holder goes on in its own.
    EXPECT_TRUE(testing::slurp(path) == bytes);
    EXPECT_TRUE(testing::slurp(other) == other_bytes);
    EXPECT_EQ(holder.add(), status::done);
    ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done);
    EXPECT_EQ(testing::column_in_order(file, kName),
              (std::vector<std::string>{"Ann", "Ben", "added by the holder"}));
    close_cardfile(file);

    // A program that crashed holds no mark: the file can be replaced again.
    holder.crash();
    EXPECT_EQ(services::copy_file(other, path, &why), status::done) << why;
    ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done) << file.reason();
    EXPECT_EQ(testing::column_in_order(file, kName), std::vector<std::string>{"Other"});
    close_cardfile(file);
    EXPECT_EQ(open_cardfile(open_mode::create, file, path, card), status::done) << file.reason();
    EXPECT_EQ(count_records(file), 0);
}

// A mark that cannot be taken guards nothing, so nothing is replaced: New and Save As over
// the file are refused with the reason, while the program that has it open goes on with it
// (its next add is stored, every record is kept).
struct BadMark {
    const char* what;
    std::function<void(const std::string& mark, const std::string& victim)> plant;
    const char* reason;  // what the refusal says of the mark
    bool other_user = false;
};
void PrintTo(const BadMark& c, std::ostream* os) {
    *os << c.what;
}

class UnusableMarks : public TwoPrograms, public ::testing::WithParamInterface<BadMark> {};

TEST_P(UnusableMarks, NothingReplacesTheFileAndItsHolderGoesOn) {
    const BadMark& c = GetParam();
    if (c.other_user && ::geteuid() != 0)
        GTEST_SKIP() << "making another user's mark and trying as a third user needs root";
    make_file(path, {"Ann", "Ben"});
    const std::string other = dir.file("other.CPR");
    make_file(other, {"Other"});
    const std::string mark = dir.file(".shared.CPR.varnel-lock");
    const std::string victim = dir.file("victim");
    testing::spit(victim, "precious");
    if (c.plant) c.plant(mark, victim);
    const std::string bytes = testing::slurp(path);
    Holder holder(path);
    ASSERT_TRUE(holder.opened());
    if (c.other_user) {
        // The holder's mark, made another user's own: a third user may not open it.
        ASSERT_EQ(::chown(mark.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(mark.c_str(), 0600), 0);
        ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    }

    // The card is read before a child turns into the third user, who may not reach it.
    const std::shared_ptr<const CardDef> def = testing::case_card_def();
    const auto attempt = [&]() -> int {
        Card card(def);
        Cardfile file;
        if (open_cardfile(open_mode::create, file, path, card) != status::failed) return 1;
        if (file.problem() != FileProblem::mark_unusable) return 2;
        if (file.reason() !=
            path + " is not replaced: its open-file mark " + mark + " " + c.reason + ".")
            return 3;
        std::string why;
        if (services::copy_file(other, path, &why) != status::mark_unusable) return 4;
        return why == file.reason() ? 0 : 5;
    };
    if (c.other_user) {
        const pid_t pid = ::fork();
        if (pid == 0) ::_exit(::setgid(65533) == 0 && ::setuid(65533) == 0 ? attempt() : 9);
        int st = 0;
        ::waitpid(pid, &st, 0);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "step " << WEXITSTATUS(st);
    } else {
        EXPECT_EQ(attempt(), 0);
    }
    EXPECT_TRUE(testing::slurp(path) == bytes) << "the file was replaced";
    EXPECT_EQ(testing::slurp(victim), "precious");
    EXPECT_EQ(holder.add(), status::done);
    Card card(testing::case_card_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done) << file.reason();
    EXPECT_EQ(testing::column_in_order(file, kName),
              (std::vector<std::string>{"Ann", "Ben", "added by the holder"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnusableMarks,
                         ::testing::Values(BadMark{"a_folder",
                                                   [](const std::string& mark, const std::string&) {
                                                       fs::create_directory(mark);
                                                   },
                                                   "is a folder"},
                                           BadMark{"a_link",
                                                   [](const std::string& mark,
                                                      const std::string& victim) {
                                                       fs::create_symlink(victim, mark);
                                                   },
                                                   "is a link"},
                                           BadMark{"another_users_file", nullptr,
                                                   "cannot be used (Permission denied)", true}),
                         [](const auto& p) { return std::string(p.param.what); });

// The mark works between two files of one program too, and does not stand in the way of
// a file reopened, or recreated through the cardfile that has it open.
TEST_F(TwoPrograms, TheMarkHoldsInOneProgramAndGoesWithTheLastOneToClose) {
    make_file(path, {"Ann"});
    Program a(path), b(path);
    Card card(testing::case_card_def());
    Cardfile file;
    EXPECT_EQ(open_cardfile(open_mode::create, file, path, card), status::open_elsewhere);
    close_cardfile(a.file);
    EXPECT_EQ(open_cardfile(open_mode::create, file, path, card), status::open_elsewhere);
    const bool local = !testing::on_server();  // the side file of the mark is a local file's
    if (local) {
        EXPECT_TRUE(fs::exists(dir.file(".shared.CPR.varnel-lock")));
    }
    close_cardfile(b.file);
    if (local) {
        EXPECT_FALSE(fs::exists(dir.file(".shared.CPR.varnel-lock")))
            << "the last to close removes the mark";
    }
    ASSERT_EQ(open_cardfile(open_mode::create, file, path, card), status::done) << file.reason();
    ASSERT_EQ(open_cardfile(open_mode::create, file, path, card), status::done) << file.reason();
    close_cardfile(file);
    if (local) {
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"shared.CPR"});
    }
}

// Temporary files an interrupted New or copy left beside a file are removed when that
// name is next replaced or opened; files that only look alike are left alone.
TEST_F(TwoPrograms, LeftoverTemporaryFilesGoAtTheNextCopyOrOpenOfThatName) {
    make_file(path, {"Ann"});
    const std::vector<std::string> leftovers = {".copy.CPR.varnel-tmp-4242-0",
                                                ".copy.CPR.varnel-tmp-4242-0-journal",
                                                ".copy.CPR.varnel-tmp-17-3"};
    const std::vector<std::string> kept = {".copy.CPR.varnel-tmp-notes", ".copy.CPR.backup",
                                           ".other.CPR.varnel-tmp-1-1", "copy.CPR.varnel-tmp-1-1"};
    auto plant = [&](const std::vector<std::string>& names) {
        for (const std::string& n : names) testing::spit(dir.file(n), "left");
    };
    auto present = [&](const std::string& n) { return fs::exists(dir.file(n)); };
    plant(leftovers);
    plant(kept);
    ASSERT_EQ(services::copy_file(path, dir.file("copy.CPR")), status::done);
    for (const std::string& n : leftovers) EXPECT_FALSE(present(n)) << n;
    for (const std::string& n : kept) EXPECT_TRUE(present(n)) << n;

    plant(leftovers);
    {
        Program reader(dir.file("copy.CPR"));
        for (const std::string& n : leftovers) EXPECT_FALSE(present(n)) << n;
    }
    for (const std::string& n : kept) EXPECT_TRUE(present(n)) << n;
}

}  // namespace
}  // namespace varnel
