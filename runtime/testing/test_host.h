#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <varnel/host.h>

namespace varnel::testing {

// A host for unit tests of flows: every card run, wait and dialog takes the next answer
// from a queue that the test filled in advance, and everything the flow asked of the
// host is written to a log the test can check. A run with no answer left fails the test
// by throwing, so a flow that waits for more than the test expected cannot hang.
class ScriptedHost : public Host {
  public:
    // One answer to a card run: may change the card's values (as a person typing would),
    // then returns the event that ends the run.
    using CardAnswer = std::function<Event(Card&)>;

    struct Logged {
        std::string what;    // "open", "close", "run", "draw", "filebox", "printbox", "print",
                             // "sound", "play", "wait_sound", "eject", "beep", "help",
                             // "close_help", "msgbox", "focus", "wait_event"
        std::string card;    // card name, window title, dialog title, sound file...
        std::string detail;  // chosen object, answer, message text...
        Rect rect;
        unsigned style = 0;
    };

    // Queue answers.
    void answer_run(CardAnswer answer) { runs_.push_back(std::move(answer)); }
    void click(const std::string& button);  // a run that ends with a click on button
    void press_esc();                       // a run that ends with the empty event
    void close_box();                       // a run that ends with the close box
    void answer_menu(int menu, int item) { events_.push_back(Event::menu_command(menu, item)); }
    void answer_main_close() { events_.push_back(Event::close_box()); }
    void answer_file(std::string path) { files_.push_back(std::move(path)); }  // "" = cancel
    void answer_printer(bool ok) { printers_.push_back(ok); }
    void sounds_missing(bool missing) { sounds_missing_ = missing; }
    void prints_fail(bool fail) { prints_fail_ = fail; }  // print reports status::failed

    const std::vector<Logged>& log() const { return log_; }
    std::vector<std::string> messages() const;  // texts of UserMsgCard runs, in order
    std::vector<Logged> entries(const std::string& what) const;
    const std::vector<PrintJob>& jobs() const { return jobs_; }
    bool all_answers_used() const;
    void clear_log() { log_.clear(); }

    // Host
    WindowId open_window(WindowId parent, const WindowSpec& spec) override;
    void close_window(WindowId window) override;
    Event run_card(WindowId window, Card& card) override;
    void draw_card(WindowId window, const Card& card) override;
    Event wait_event(WindowId main_window) override;
    int filebox(int kind, const std::string& title, const std::string& mask, std::string& name,
                WindowId owner) override;
    int printbox(WindowId owner) override;
    int print(const PrintJob& job) override;
    int load_sound(const std::string& file, int& sound) override;
    void play_sound(int sound) override;
    void wait_sound() override;
    void eject_sound(int sound) override;
    void beep() override;
    void open_help(const std::string& file, int context, WindowId owner) override;
    void close_help(const std::string& file) override;
    void message_box(const std::string& caption, const std::string& text,
                     MessageIcon icon) override;
    void focus_requested(const Card& card, const std::string& object) override;

  private:
    std::deque<CardAnswer> runs_;
    std::deque<Event> events_;
    std::deque<std::string> files_;
    std::deque<bool> printers_;
    std::vector<Logged> log_;
    std::vector<PrintJob> jobs_;
    std::map<int, std::string> sounds_;
    bool sounds_missing_ = false;
    bool prints_fail_ = false;
    int next_window_ = 100;
    int next_sound_ = 1;
};

// Installs a host for the lifetime of the guard (tests).
class HostGuard {
  public:
    explicit HostGuard(Host& h);
    ~HostGuard();
};

}  // namespace varnel::testing
