#pragma once

#include <string>

#include <varnel/card.h>
#include <varnel/event.h>
#include <varnel/geometry.h>
#include <varnel/print_model.h>

namespace varnel {

using WindowId = int;  // 0 = no window

namespace window_style {
inline constexpr unsigned caption = 1;    // a title bar with the title
inline constexpr unsigned close_box = 2;  // a close box (system menu)
inline constexpr unsigned icon_information = 4;
inline constexpr unsigned icon_stop = 8;
// A progress card, drawn while a print job is made: when the flow closes it before the job
// goes to the printer, the host keeps it up until the job is printed, its number showing
// the share of the pages put on paper.
inline constexpr unsigned progress = 16;
}  // namespace window_style

struct WindowSpec {
    std::string title;
    unsigned style = 0;
    Rect rect;          // in the parent window's client coordinates
    Point card_origin;  // where the card's (0,0) lies in the window's client area
};

namespace filebox_kind {
inline constexpr int save_as = 18;
inline constexpr int create = 19;
inline constexpr int open = 23;
}  // namespace filebox_kind

enum class MessageIcon { information, stop, error };

// Everything that needs a person or a device. The Qt host (runtime/qt) does it with real
// windows; the scripted host (test_host.h) answers from a script for unit tests of flows.
class Host {
  public:
    virtual ~Host() = default;

    // Card windows. rect is in the parent's client coordinates.
    virtual WindowId open_window(WindowId parent, const WindowSpec& spec) = 0;
    virtual void close_window(WindowId window) = 0;
    // Shows card in window and returns after one event (a button, the close box, Esc as
    // the empty event). The object card.chosen_object() names gets the focus first.
    virtual Event run_card(WindowId window, Card& card) = 0;
    // Shows card in window without waiting (progress cards).
    virtual void draw_card(WindowId window, const Card& card) = 0;
    // The next menu command or close box of the main window.
    virtual Event wait_event(WindowId main_window) = 0;

    // Dialogs. Return status::done or status::cancelled.
    virtual int filebox(int kind, const std::string& title, const std::string& mask,
                        std::string& name, WindowId owner) = 0;
    virtual int printbox(WindowId owner) = 0;
    // A finished print job, to be put on the printer chosen in the last printbox. Returns
    // status::done when it went to the printer (or held nothing to print), status::failed
    // when it could not be printed (no printer chosen, the printer cannot be reached or
    // refuses the job, the file cannot be written, no page in the pages chosen).
    virtual int print(const PrintJob& job) = 0;
    // Told as a print job starts and as each card is placed on its page (the last card of
    // job's open page, or of its last finished page), for the transcript.
    virtual void print_started(const PrintJob& job) { (void)job; }
    // Whether the jobs it is handed keep their finished pages in a temporary file rather
    // than in memory (PrintJob::spool_pages), for a host that draws pages of any number.
    virtual bool spools_print_jobs() const { return false; }
    virtual void card_placed(const PrintJob& job) { (void)job; }

    // Sound. load returns status::done or status::sound_not_loaded.
    virtual int load_sound(const std::string& file, int& sound) = 0;
    virtual void play_sound(int sound) = 0;
    virtual void wait_sound() = 0;
    virtual void eject_sound(int sound) = 0;
    virtual void beep() = 0;

    // Help viewer at a context number; close only when it was opened.
    virtual void open_help(const std::string& file, int context, WindowId owner) = 0;
    virtual void close_help(const std::string& file) = 0;

    // A system message box (binding failures, before any main window).
    virtual void message_box(const std::string& caption, const std::string& text,
                             MessageIcon icon) = 0;

    // Told of a focus request (set_chosen_object), for the transcript.
    virtual void focus_requested(const Card& card, const std::string& object) {
        (void)card;
        (void)object;
    }
};

// The process-wide host. The program installs it once at start; modules reach it here.
Host& host();
void set_host(Host* h);
bool has_host();

}  // namespace varnel
