#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

// What a command tells the person: one line at a time on standard error, "vrn21: " first,
// each written whole at once so that lines of two programs never run into each other.
namespace varnel::cli {

void say(std::string_view line);

// A progress line on standard error, for work that takes more than a second, drawn only
// when standard error is a terminal; it is rubbed out when the work ends (or the object
// goes), so that nothing of it stays between the program's own lines.
class Progress {
  public:
    using Clock = std::chrono::steady_clock;

    explicit Progress(std::string what);
    // For tests: whether to draw at all, the clock, and where the text goes.
    Progress(std::string what, bool terminal, std::function<Clock::time_point()> now,
             std::function<void(std::string_view)> write);
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    ~Progress();

    // done of total (total 0: a count without an end).
    void update(long done, long total);
    // A share done, in percent.
    void share(long percent);
    void finish();

  private:
    std::string what_;
    bool terminal_;
    std::function<Clock::time_point()> now_;
    std::function<void(std::string_view)> write_;
    bool due();  // whether a line is to be drawn now
    Clock::time_point started_;
    Clock::time_point last_drawn_{};
    bool shown_ = false;
};

}  // namespace varnel::cli
