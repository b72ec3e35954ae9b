// The manual page vrn21(1) names every command with each of its options, every kind of
// report and every exit code the program gives; the page built from it reads as a page.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <cli/command_list.h>
#include <cli/commands.h>

namespace varnel::cli {
namespace {

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::string page = read(VARNEL_MAN_SOURCE);

std::string section(const std::string& title) {
    const std::size_t at = page.find("\n# " + title + "\n");
    if (at == std::string::npos) return {};
    const std::size_t end = page.find("\n# ", at + 1);
    return page.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST(ManPage, NamesEveryCommandOptionKindAndExitCode) {
    ASSERT_FALSE(page.empty()) << VARNEL_MAN_SOURCE;
    const std::string commands = section("COMMANDS");
    for (const Command& c : command_table()) {
        bool in_synopsis = false;
        std::istringstream synopsis(section("SYNOPSIS"));
        for (std::string line; std::getline(synopsis, line);)
            in_synopsis =
                in_synopsis || (line.rfind("*vrn21*", 0) == 0 &&
                                line.find(" *" + std::string(c.name) + "* ") != std::string::npos);
        EXPECT_TRUE(in_synopsis) << c.name;
        EXPECT_NE(commands.find("*vrn21 " + std::string(c.name) + "*"), std::string::npos)
            << c.name;
        for (const OptionSpec& o : c.options)
            EXPECT_NE(commands.find("*" + std::string(o.name) + "*"), std::string::npos)
                << c.name << " " << o.name;
    }
    for (const std::string_view kind : report_kinds())
        EXPECT_NE(commands.find("*" + std::string(kind) + "*"), std::string::npos) << kind;
    const std::string codes = section("EXIT STATUS");
    for (const ExitCodeLine& l : exit_code_lines())
        EXPECT_NE(codes.find("\n*" + std::to_string(l.code) + "*\n"), std::string::npos) << l.code;
    for (const char* option : {"*--help*", "*--version*"})
        EXPECT_NE(section("OPTIONS").find(option), std::string::npos) << option;
}

// The page as built and installed, read with man(1) where it is there.
TEST(ManPage, TheBuiltPageReads) {
    if (std::system("command -v man >/dev/null 2>&1") != 0) GTEST_SKIP() << "no man(1) here";
    const std::string command = std::string("MANWIDTH=80 man -l ") + VARNEL_MAN_PAGE + " 2>&1";
    FILE* out = ::popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
        text.append(buffer, n);
    EXPECT_EQ(::pclose(out), 0) << text;
    for (const char* words : {"NAME", "vrn21 - court-ordered child support", "EXIT STATUS",
                              "vrn21 import FILE.PMT CSVFILE", "75"})
        EXPECT_NE(text.find(words), std::string::npos) << words << "\n" << text;
}

}  // namespace
}  // namespace varnel::cli
