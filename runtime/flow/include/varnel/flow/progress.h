#pragma once

#include <varnel/card.h>
#include <varnel/geometry.h>
#include <varnel/host.h>

namespace varnel::flow {

// The share done, before each record: done / count * 100 in real numbers, cut to a
// whole number (not rounded); a count of 0 gives 0.
int percent_done(long done, long count);

// The progress card PrintProgress, drawn (not run: printing goes on while it shows) in a
// captionless window over the current window while records are printed. The window is a
// progress window (window_style::progress): the host may keep it up, past its close, while
// the job goes to the printer.
class ProgressWindow {
  public:
    ProgressWindow(Card& progress, const Rect& rect, Point card_origin);
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    // Sets PJ-% to the share done and draws the card again.
    void show(long done, long count);
    // Closes the window (also done when the object goes).
    void close();

  private:
    Card& progress_;
    WindowId window_ = 0;
};

}  // namespace varnel::flow
