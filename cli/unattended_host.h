#pragma once

#include <deque>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <varnel/host.h>

// A host for a module run without a person: the module's own steps run just as they do in
// the windows, and each question it asks is answered from a plan the command line made of
// its options: the file boxes with its files, each card by what a person would type and
// press there. The messages it shows are kept to be told on standard error; what it
// prints goes to the command line's printer. Nothing is shown, played or waited for.
namespace varnel::cli {

// What a person does at one card: at each of its first runs, types (fill, if anything) and
// presses a button; at every later run, and at any run once a message was shown, leaves.
struct CardPlan {
    struct Press {
        std::function<void(Card&)> fill;
        std::string button;
    };
    std::vector<Press> presses;
    std::string leave;
};

// The module asked something the plan has no answer for, or went on asking.
class UnplannedQuestion : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class UnattendedHost : public Host {
  public:
    // Draws a finished job (a PDF file, the rows of a CSV file); false when it could not.
    using Printer = std::function<bool(const PrintJob& job)>;

    void plan(const std::string& card, CardPlan plan) { plans_[card] = std::move(plan); }
    void answer_file(std::string path) { files_.push_back(std::move(path)); }
    void set_printer(Printer printer) { printer_ = std::move(printer); }
    // Told of each card the module draws without a run (its progress card).
    void on_draw(std::function<void(const Card&)> drawn) { drawn_ = std::move(drawn); }

    // The lines the module showed on its message card, in order, as it wrote them.
    const std::vector<std::string>& messages() const { return messages_; }
    int jobs_printed() const { return jobs_; }

    WindowId open_window(WindowId parent, const WindowSpec& spec) override;
    void close_window(WindowId window) override;
    Event run_card(WindowId window, Card& card) override;
    void draw_card(WindowId window, const Card& card) override;
    Event wait_event(WindowId main_window) override;
    int filebox(int kind, const std::string& title, const std::string& mask, std::string& name,
                WindowId owner) override;
    int printbox(WindowId owner) override;
    // A report of a million records is as long a job as from the windows: its pages wait
    // in a temporary file, not in memory.
    bool spools_print_jobs() const override { return true; }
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

  private:
    std::map<std::string, CardPlan> plans_;
    std::map<std::string, int> runs_;  // by card
    std::deque<std::string> files_;
    Printer printer_;
    std::function<void(const Card&)> drawn_;
    std::vector<std::string> messages_;
    WindowId next_window_ = 100;
    int jobs_ = 0;
};

}  // namespace varnel::cli
