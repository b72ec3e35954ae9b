// What the program writes beside a cardfile or any other target: a new file, a copy and
// the open-file mark are never readable by more people than the file they come from; no
// file is ever written through a link planted beside its target; and the temporary files
// of a program that was killed go once it is gone.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>

#include <varnel/atomic_file.h>
#include <varnel/record_names.h>
#include <varnel/services.h>

#include "test_support.h"

namespace varnel {
namespace {

using testing::ScratchDir;
namespace fs = std::filesystem;

const char* const kName = varnel::case_field::child_name;

// The umask for the length of a test.
class Umask {
  public:
    explicit Umask(mode_t mask) : kept_(::umask(mask)) {}
    ~Umask() { ::umask(kept_); }

  private:
    mode_t kept_;
};

mode_t mode_of(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

void make_file(const std::string& path, std::initializer_list<const char*> names) {
    Card card(testing::case_card_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::create, file, path, card), status::done) << file.reason();
    for (const char* n : names) {
        card.clear();
        card.set_text(kName, n);
        ASSERT_EQ(add_record(file), status::done) << file.reason();
    }
}

std::vector<std::string> names_in(const std::string& path) {
    Card card(testing::case_card_def());
    Cardfile file;
    if (open_cardfile(open_mode::existing, file, path, card) != status::done) return {"?"};
    return testing::column_in_order(file, kName);
}

// ---------------------------------------------------------------------------------------
// Modes

enum class Made { copy, new_file, mark };

struct ModeCase {
    const char* what;
    mode_t umask;
    mode_t source;  // the file copied, replaced or marked; 0: there is none (New only)
    Made made;
    mode_t expected;
};
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.what;
}

class Modes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(Modes, AreNeverWiderThanTheFileTheyComeFromAndTakeTheUmask) {
    const ModeCase& c = GetParam();
    ScratchDir dir;
    const std::string source = dir.file("source.CPR");
    if (c.source) {
        make_file(source, {"Ann"});
        ASSERT_EQ(::chmod(source.c_str(), c.source), 0);
    }
    Umask mask(c.umask);
    std::string made;
    Card card(testing::case_card_def());
    Cardfile file;
    switch (c.made) {
        case Made::copy:
            made = dir.file("copy.CPR");
            ASSERT_EQ(services::copy_file(source, made), status::done);
            EXPECT_EQ(names_in(made), std::vector<std::string>{"Ann"});
            break;
        case Made::new_file:
            made = source;
            ASSERT_EQ(open_cardfile(open_mode::create, file, made, card), status::done)
                << file.reason();
            close_cardfile(file);
            break;
        case Made::mark:
            ASSERT_EQ(open_cardfile(open_mode::existing, file, source, card), status::done)
                << file.reason();
            made = mark_name(source);
            break;
    }
    EXPECT_EQ(mode_of(made), c.expected) << std::oct << mode_of(made);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Modes,
    ::testing::Values(ModeCase{"copy_of_a_private_file", 022, 0600, Made::copy, 0600},
                      ModeCase{"copy_of_a_group_file_under_022", 022, 0664, Made::copy, 0644},
                      ModeCase{"copy_of_a_group_file_under_002", 002, 0664, Made::copy, 0664},
                      ModeCase{"copy_under_077", 077, 0644, Made::copy, 0600},
                      ModeCase{"new_file_under_002", 002, 0, Made::new_file, 0664},
                      ModeCase{"new_file_under_077", 077, 0, Made::new_file, 0600},
                      ModeCase{"new_file_over_a_private_file", 002, 0600, Made::new_file, 0600},
                      ModeCase{"mark_of_a_private_file", 002, 0600, Made::mark, 0600},
                      ModeCase{"mark_of_a_group_file", 002, 0664, Made::mark, 0664},
                      ModeCase{"mark_under_077", 077, 0664, Made::mark, 0600}),
    [](const auto& p) { return std::string(p.param.what); });

// ---------------------------------------------------------------------------------------
// Links planted beside a target

struct Writer {
    const char* what;
    const char* target;
    // Writes the target; what it should then hold is checked by holds.
    std::function<void(const ScratchDir&, const std::string& target)> write;
    std::function<bool(const std::string& target)> holds;
};
void PrintTo(const Writer& c, std::ostream* os) {
    *os << c.what;
}

class PlantedLinks : public ::testing::TestWithParam<Writer> {};

// Every name the program might write beside the target is a link to a precious file:
// the target itself, the temporary names this program would take (with their journals),
// the target's journal and the name of a save in progress of old. The write goes ahead
// and the precious file is never touched.
TEST_P(PlantedLinks, AreNeverWrittenThrough) {
    const Writer& c = GetParam();
    ScratchDir dir;
    const std::string target = dir.file(c.target);
    const std::string precious = dir.file("precious");
    testing::spit(precious, "precious");
    const std::string leaf = fs::path(target).filename().string();
    std::vector<std::string> links = {target, target + "-journal", target + ".saving"};
    for (int n = 0; n < 64; ++n) {
        const std::string temp = dir.file("." + leaf + ".varnel-tmp-" + std::to_string(::getpid()) +
                                          "-" + std::to_string(n));
        links.push_back(temp);
        links.push_back(temp + "-journal");
    }
    for (const std::string& l : links) fs::create_symlink(precious, l);

    c.write(dir, target);
    EXPECT_EQ(testing::slurp(precious), "precious");
    EXPECT_FALSE(fs::is_symlink(target)) << "the link at the target is replaced";
    EXPECT_TRUE(c.holds(target));
    EXPECT_TRUE(fs::is_symlink(target + ".saving")) << "a name the program does not use";
}

INSTANTIATE_TEST_SUITE_P(
    Writers, PlantedLinks,
    ::testing::Values(
        Writer{"new_file", "new.CPR",
               [](const ScratchDir&, const std::string& target) {
                   Card card(testing::case_card_def());
                   Cardfile file;
                   EXPECT_EQ(open_cardfile(open_mode::create, file, target, card), status::done)
                       << file.reason();
                   card.set_text(kName, "Ann");
                   EXPECT_EQ(add_record(file), status::done) << file.reason();
               },
               [](const std::string& target) {
                   return names_in(target) == std::vector<std::string>{"Ann"};
               }},
        Writer{
            "copy", "copy.CPR",
            [](const ScratchDir& dir, const std::string& target) {
                make_file(dir.file("source.CPR"), {"Ben"});
                std::string why;
                EXPECT_EQ(services::copy_file(dir.file("source.CPR"), target, &why), status::done)
                    << why;
            },
            [](const std::string& target) {
                return names_in(target) == std::vector<std::string>{"Ben"};
            }},
        Writer{"whole_file_write", "out.csv",
               [](const ScratchDir&, const std::string& target) {
                   EXPECT_EQ(write_file_atomically(target, "a,b\r\n"), "");
               },
               [](const std::string& target) { return testing::slurp(target) == "a,b\r\n"; }}),
    [](const auto& p) { return std::string(p.param.what); });

// ---------------------------------------------------------------------------------------
// Leftovers

// A process that has ended, for a PID no program has.
pid_t ended_process() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

// A second program holding a temporary file in use, as one writing it does, until it is
// killed: its own (named with its PID), or one named with the PID of a program that is
// gone (as a program of another machine on a shared folder, whose PID means nothing here).
class Busy {
  public:
    Busy(const ScratchDir& dir, const std::string& target, const std::string& pid = {}) {
        int ready[2];
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            const std::string name =
                dir.file("." + target + ".varnel-tmp-" +
                         (pid.empty() ? std::to_string(::getpid()) : pid) + "-0");
            const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
            struct flock l {};
            l.l_type = F_WRLCK;
            l.l_whence = SEEK_SET;
            l.l_len = 1;
            if (fd < 0 || ::fcntl(fd, F_OFD_SETLK, &l) != 0) ::_exit(2);
            if (::write(ready[1], "r", 1) != 1) ::_exit(2);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char c = 0;
        ready_ = ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
        name_ = dir.file("." + target + ".varnel-tmp-" +
                         (pid.empty() ? std::to_string(pid_) : pid) + "-0");
    }
    ~Busy() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    bool ready() const { return ready_; }
    const std::string& name() const { return name_; }

  private:
    pid_t pid_ = -1;
    bool ready_ = false;
    std::string name_;
};

struct Touch {
    const char* what;
    std::function<void(const ScratchDir&)> act;  // opens or writes a file of the folder
};
void PrintTo(const Touch& c, std::ostream* os) {
    *os << c.what;
}

class Leftovers : public ::testing::TestWithParam<Touch> {};

// A killed Save As left a full-size hidden copy of COPY.CPR and its journal. Opening or
// writing any other file of that folder removes them; the temporary files of programs
// still at work are kept, and so are names that only look alike.
TEST_P(Leftovers, OfAProgramThatIsGoneGoWhenAnyFileOfTheFolderIsOpenedOrWritten) {
    ScratchDir dir;
    make_file(dir.file("other.CPR"), {"Ann"});
    const std::string dead = std::to_string(ended_process());
    const std::vector<std::string> gone = {".COPY.CPR.varnel-tmp-" + dead + "-0",
                                           ".COPY.CPR.varnel-tmp-" + dead + "-0-journal",
                                           ".out.csv.varnel-tmp-" + dead + "-3"};
    for (const std::string& n : gone) testing::spit(dir.file(n), std::string(4096, 'x'));
    const std::vector<std::string> looks_alike = {".COPY.CPR.varnel-tmp-notes", "COPY.CPR.backup",
                                                  "COPY.CPR.varnel-tmp-" + dead + "-1"};
    for (const std::string& n : looks_alike) testing::spit(dir.file(n), "keep");
    Busy writing(dir, "BUSY.CPR");
    Busy remote(dir, "REMOTE.CPR", dead);
    ASSERT_TRUE(writing.ready() && remote.ready());

    GetParam().act(dir);
    for (const std::string& n : gone) EXPECT_FALSE(fs::exists(dir.file(n))) << n;
    for (const std::string& n : looks_alike) EXPECT_TRUE(fs::exists(dir.file(n))) << n;
    EXPECT_TRUE(fs::exists(writing.name())) << "its program is at work";
    EXPECT_TRUE(fs::exists(remote.name())) << "held in use";
}

INSTANTIATE_TEST_SUITE_P(
    Touches, Leftovers,
    ::testing::Values(
        Touch{"open",
              [](const ScratchDir& dir) {
                  EXPECT_EQ(names_in(dir.file("other.CPR")), std::vector<std::string>{"Ann"});
              }},
        Touch{"new_file", [](const ScratchDir& dir) { make_file(dir.file("new.CPR"), {}); }},
        Touch{"copy",
              [](const ScratchDir& dir) {
                  EXPECT_EQ(services::copy_file(dir.file("other.CPR"), dir.file("copy2.CPR")),
                            status::done);
              }},
        Touch{"whole_file_write",
              [](const ScratchDir& dir) {
                  EXPECT_EQ(write_file_atomically(dir.file("s.csv"), "x"), "");
              }}),
    [](const auto& p) { return std::string(p.param.what); });

}  // namespace
}  // namespace varnel
