// The progress line: only on a terminal, only once the work has taken a second, at most a
// few times a second, and rubbed out when the work ends.
#include <gtest/gtest.h>

#include <cli/say.h>

namespace varnel::cli {
namespace {

using namespace std::chrono_literals;

struct Screen {
    Progress::Clock::time_point now{};
    std::string written;
    Progress make(bool terminal) {
        return Progress(
            "exporting p.PMT", terminal, [this] { return now; },
            [this](std::string_view s) { written += s; });
    }
};

TEST(Progress, OnATerminalAfterASecondAndRubbedOutAtTheEnd) {
    Screen screen;
    {
        Progress p = screen.make(true);
        p.update(10, 100);
        screen.now += 900ms;
        p.update(20, 100);
        EXPECT_EQ(screen.written, "") << "work of less than a second shows nothing";
        screen.now += 200ms;
        p.update(30, 100);
        EXPECT_EQ(screen.written, "\rvrn21: exporting p.PMT: 30 of 100 (30%)\033[K");
        screen.now += 50ms;
        p.update(31, 100);
        EXPECT_EQ(screen.written.find("31 of"), std::string::npos) << "not redrawn at once";
        screen.now += 200ms;
        p.update(0, 0);
        EXPECT_NE(screen.written.find("\rvrn21: exporting p.PMT: 0\033[K"), std::string::npos);
        screen.now += 200ms;
        p.share(45);
        EXPECT_NE(screen.written.find("\rvrn21: exporting p.PMT: 45%\033[K"), std::string::npos);
    }
    EXPECT_TRUE(screen.written.ends_with("\r\033[K")) << "the line is rubbed out";
}

TEST(Progress, NothingWhenNotATerminal) {
    Screen screen;
    {
        Progress p = screen.make(false);
        screen.now += 5s;
        p.update(1, 2);
    }
    EXPECT_EQ(screen.written, "");
}

}  // namespace
}  // namespace varnel::cli
