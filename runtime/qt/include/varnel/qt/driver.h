#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include <varnel/card.h>
#include <varnel/qt/qt_host.h>
#include <varnel/qt/script.h>

namespace varnel::qt {

// The automation driver: runs the program from a script instead of a person and writes
// what happens to a JSON Lines transcript (docs: runtime/qt/README.md, "Automation").
//
// Wiring in main():
//
//   QApplication app(argc, argv);
//   QtHost host;  varnel::set_host(&host);
//   std::unique_ptr<Driver> driver;
//   if (auto args = Driver::arguments(app.arguments())) {      // --script F [--transcript F]
//       driver = std::make_unique<Driver>(host, *args);
//       if (!driver->ready()) { message; return 2; }          // script unreadable
//   }
//   if (driver) driver->register_cards("VRN21", program.cards);   // first: the main program
//   ... each module offers its own: varnel::offer_module_cards("VRN21-06", cards) (card.h)
//   ... around a module's entry: Driver::ModuleScope scope("VRN21-06");
//   ... command loop ...
//   return driver ? driver->finish(0) : 0;                     // writes exit {code}
//
// Each time the program waits for input (a card run, the main window's wait, a file or
// printer dialog, a message box) the driver takes the next actions of the script and
// carries them out as keyboard and mouse input on the real widgets. An action that does
// not fit ends the program with exit code 3, a script that runs out while the program
// waits with exit code 4.
class Driver : public HostObserver {
  public:
    struct Arguments {
        QString script;
        QString transcript;  // "" = standard output
    };
    // The --script and --transcript options of a command line; nothing without --script.
    static std::optional<Arguments> arguments(const QStringList& command_line);

    Driver(QtHost& host, const Arguments& args);
    ~Driver() override;

    // The driver of this process, or nullptr (for modules that register their cards).
    static Driver* active();

    bool ready() const { return problem_.empty(); }
    const std::string& problem() const { return problem_; }

    // The card sets that `dump` reads, per module. The first registered is the main
    // program's, used when the running module does not carry the named card.
    void register_cards(const std::string& module, CardSet& cards);
    void set_running_module(const std::string& module);  // "" = the main program
    class ModuleScope {
      public:
        explicit ModuleScope(const std::string& module);
        ~ModuleScope();
        ModuleScope(const ModuleScope&) = delete;
        ModuleScope& operator=(const ModuleScope&) = delete;

      private:
        std::string outer_;
    };

    // The message card: its run writes a `message` event with the text of this object.
    void set_message_card(std::string card, std::string object);

    // Writes `exit` {code} and returns code (the program's normal end).
    int finish(int code);
    // What ends the program after `error` (3) or `end` (4); default: flush, then _Exit.
    void set_terminate(std::function<void(int)> terminate) { terminate_ = std::move(terminate); }

    // HostObserver
    void waiting(const WaitInfo& info) override;
    void wait_over() override;
    void main_window_shown(ShowState show) override;
    void window_opened(WindowId id, const WindowSpec& spec) override;
    void window_closed(WindowId id, const WindowSpec& spec) override;
    void run_started(const Card& card, const std::string& focus, unsigned window_style) override;
    void run_ended(const Card& card, const Event& event) override;
    void main_event(const Event& event) override;
    void card_drawn(const Card& card) override;
    void sound_loaded(const std::string& file, bool loaded) override;
    void sound_waited() override;
    void sound_ejected() override;
    void beeped() override;
    void focus_requested(const Card& card, const std::string& object) override;
    void filebox_answered(int kind, const std::string& title, const std::string& mask,
                          const std::string* answer) override;
    void printbox_answered(const std::string* answer) override;
    void job_started(const PrintJob& job) override;
    void card_placed(const PrintJob& job) override;
    void job_printed(const PrintJob& job, const std::string* problem) override;
    void help_called(bool open, const std::string& file, int context) override;
    void message_box_shown(const std::string& caption, const std::string& text,
                           MessageIcon icon) override;

  private:
    struct Impl;
    std::unique_ptr<Impl> d_;
    std::string problem_;
    std::function<void(int)> terminate_;
    friend struct Impl;
};

}  // namespace varnel::qt
