#include "say.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace varnel::cli {
namespace {

void write_to_stderr(std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
}

// A progress line is drawn at most this often, and only once the work has taken this long.
constexpr auto redraw_every = std::chrono::milliseconds(200);
constexpr auto quiet_for = std::chrono::seconds(1);

// A progress line stands on the terminal's last line: a message rubs it out first.
bool progress_on_screen = false;

}  // namespace

void say(std::string_view line) {
    std::string text = progress_on_screen ? "\r\033[K" : "";
    progress_on_screen = false;
    text += "vrn21: ";
    text += line;
    text += '\n';
    write_to_stderr(text);
}

Progress::Progress(std::string what)
    : Progress(std::move(what), ::isatty(STDERR_FILENO) == 1, &Clock::now, &write_to_stderr) {}

Progress::Progress(std::string what, bool terminal, std::function<Clock::time_point()> now,
                   std::function<void(std::string_view)> write)
    : what_(std::move(what)),
      terminal_(terminal),
      now_(std::move(now)),
      write_(std::move(write)),
      started_(now_()) {}

Progress::~Progress() {
    finish();
}

bool Progress::due() {
    if (!terminal_) return false;
    const Clock::time_point t = now_();
    if (t - started_ < quiet_for) return false;
    if (shown_ && t - last_drawn_ < redraw_every) return false;
    last_drawn_ = t;
    return true;
}

void Progress::share(long percent) {
    if (!due()) return;
    char line[160];
    std::snprintf(line, sizeof line, "\rvrn21: %s: %ld%%\033[K", what_.c_str(), percent);
    write_(line);
    shown_ = true;
    progress_on_screen = true;
}

void Progress::update(long done, long total) {
    if (!due()) return;
    char line[160];
    if (total > 0)
        std::snprintf(line, sizeof line, "\rvrn21: %s: %ld of %ld (%ld%%)\033[K", what_.c_str(),
                      done, total, done * 100 / total);
    else
        std::snprintf(line, sizeof line, "\rvrn21: %s: %ld\033[K", what_.c_str(), done);
    write_(line);
    shown_ = true;
    progress_on_screen = true;
}

void Progress::finish() {
    if (!shown_) return;
    if (progress_on_screen) write_("\r\033[K");
    shown_ = false;
    progress_on_screen = false;
}

}  // namespace varnel::cli
