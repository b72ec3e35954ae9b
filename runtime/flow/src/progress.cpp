#include <varnel/flow/progress.h>

#include <varnel/text_rules.h>
#include <varnel/windows.h>

namespace varnel::flow {

int percent_done(long done, long count) {
    return text::to_long(text::divide(static_cast<double>(done), static_cast<double>(count)) *
                         100.0);
}

ProgressWindow::ProgressWindow(Card& progress, const Rect& rect, Point card_origin)
    : progress_(progress),
      window_(open_card_window({"", window_style::progress, rect, card_origin})) {}

ProgressWindow::~ProgressWindow() {
    close();
}

void ProgressWindow::show(long done, long count) {
    progress_.set_number("PJ-%", percent_done(done, count));
    draw_card(progress_);
}

void ProgressWindow::close() {
    if (window_ != 0) close_card_window(window_);
    window_ = 0;
}

}  // namespace varnel::flow
