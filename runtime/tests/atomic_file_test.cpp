#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <varnel/atomic_file.h>

using namespace varnel;
namespace fs = std::filesystem;

namespace {

struct Folder {
    fs::path dir;
    Folder() {
        char tmpl[] = "/tmp/varnel-atomic-XXXXXX";
        dir = ::mkdtemp(tmpl);
    }
    ~Folder() { fs::remove_all(dir); }
    std::string at(const char* name) const { return (dir / name).string(); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
};

std::string content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace

TEST(AtomicFile, ReplacesTheTargetWholeAndLeavesNothingBeside) {
    Folder f;
    put(f.at("out.csv"), "old");
    EXPECT_EQ(write_file_atomically(f.at("out.csv"), "new,text\r\n"), "");
    EXPECT_EQ(content(f.at("out.csv")), "new,text\r\n");
    EXPECT_EQ(f.names(), std::vector<std::string>{"out.csv"});
}

TEST(AtomicFile, AnUncommittedOrFailedWriteLeavesTheTargetAsItWas) {
    Folder f;
    put(f.at("out.csv"), "old");
    {
        AtomicFile out(f.at("out.csv"));
        ASSERT_TRUE(out.write("half"));
    }  // never committed
    EXPECT_EQ(content(f.at("out.csv")), "old");
    EXPECT_EQ(f.names(), std::vector<std::string>{"out.csv"});

    fs::create_directory(f.at("folder"));
    const std::string why = write_file_atomically(f.at("folder"), "x");
    EXPECT_NE(why.find("is a folder"), std::string::npos) << why;
    EXPECT_TRUE(fs::is_directory(f.at("folder")));

    const std::string missing = write_file_atomically(f.at("no/such/out.csv"), "x");
    EXPECT_NE(missing.find("cannot be written"), std::string::npos) << missing;
}

TEST(AtomicFile, ALinkAtTheTargetIsReplacedNotWrittenThrough) {
    Folder f;
    put(f.at("elsewhere"), "precious");
    fs::create_symlink(f.at("elsewhere"), f.at("out.csv"));
    EXPECT_EQ(write_file_atomically(f.at("out.csv"), "csv"), "");
    EXPECT_EQ(content(f.at("elsewhere")), "precious");
    EXPECT_FALSE(fs::is_symlink(f.at("out.csv")));
    EXPECT_EQ(content(f.at("out.csv")), "csv");
}

// /dev/null, a terminal or a pipe named as the output is written to, never replaced by a
// file (as root, a rename over /dev/null would replace the device for every program).
TEST(AtomicFile, AStreamAtTheTargetIsWrittenToNotReplaced) {
    EXPECT_EQ(write_file_atomically("/dev/null", "discarded"), "");
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    Folder f;
    ASSERT_EQ(::mkfifo(f.at("pipe").c_str(), 0600), 0);
    std::string read_back;
    std::thread reader([&] { read_back = content(f.at("pipe")); });
    const std::string why = write_file_atomically(f.at("pipe"), "through the pipe");
    reader.join();
    EXPECT_EQ(why, "");
    EXPECT_EQ(read_back, "through the pipe");
    ASSERT_EQ(::lstat(f.at("pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(f.names(), std::vector<std::string>{"pipe"});
}

TEST(AtomicFile, TheNewFileTakesTheUmaskAndNeverAWiderMode) {
    Folder f;
    const mode_t old = ::umask(077);
    EXPECT_EQ(write_file_atomically(f.at("private"), "ssn"), "");
    EXPECT_EQ(write_file_atomically(f.at("narrow"), "x", 0640), "");
    ::umask(022);
    EXPECT_EQ(write_file_atomically(f.at("shared"), "x", 0600), "");
    ::umask(old);
    EXPECT_EQ(fs::status(f.at("private")).permissions() & fs::perms::all, fs::perms(0600));
    EXPECT_EQ(fs::status(f.at("narrow")).permissions() & fs::perms::all, fs::perms(0600));
    EXPECT_EQ(fs::status(f.at("shared")).permissions() & fs::perms::all, fs::perms(0600));
}

// Two files written at once in the working folder by bare names: the second's clean-up of
// leftovers knows the first's temporary file for this program's own, however it is named.
TEST(AtomicFile, ItsOwnTemporaryFileIsNoLeftoverOfAnother) {
    Folder f;
    const fs::path kept = fs::current_path();
    fs::current_path(f.dir);
    AtomicFile first("report.pdf");
    ASSERT_TRUE(first.write("pages"));
    AtomicFile second("report.csv");
    ASSERT_TRUE(second.write("rows"));
    EXPECT_TRUE(first.commit()) << first.reason();
    EXPECT_TRUE(second.commit()) << second.reason();
    fs::current_path(kept);
    EXPECT_EQ(content(f.at("report.pdf")), "pages");
    EXPECT_EQ(f.names(), (std::vector<std::string>{"report.csv", "report.pdf"}));
}
