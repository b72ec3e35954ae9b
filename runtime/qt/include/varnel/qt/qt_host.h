#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <varnel/host.h>
#include <varnel/qt/number_format.h>

class QAction;
class QEventLoop;
class QFileDialog;
class QMainWindow;
class QMenu;
class QPrinter;
class QTextBrowser;
class QWidget;

namespace varnel::qt {

class CardView;
class CardWindow;
class MainWindow;

// How the main window is first shown.
enum class ShowState { hidden, minimized, normal, maximized };
const char* show_state_name(ShowState s);  // "hidden", "minimized", "normal", "maximized"

// One menu of the main window's menu bar. Items are counted from 1 with separators
// counted: an item "" or "-" is a separator. Texts carry their mnemonic: "New &CPR File".
struct MenuSpec {
    QString title;  // "&File"
    QStringList items;
};

struct MainWindowSpec {
    QString title;                // "Varnel for Windows"
    std::vector<MenuSpec> menus;  // menu m is menus[m-1]
    QImage picture;               // the title picture, drawn at picture_rect
    Rect picture_rect;            // in the client area (below the menu bar)
    ShowState show = ShowState::maximized;
};

// Told of everything the host does that a transcript records, and of every moment the
// program waits for input (the automation driver acts then). All calls come on the GUI
// thread, in the order the things happen.
class HostObserver {
  public:
    enum class Wait { main_window, card_run, file_dialog, print_dialog, message_box, question };
    struct WaitInfo {
        Wait kind = Wait::main_window;
        WindowId window = 0;        // main window or the card's window
        Card* card = nullptr;       // card_run: the card that runs
        CardView* view = nullptr;   // card_run: its widgets
        QWidget* widget = nullptr;  // the window or dialog that waits
        int filebox_kind = 0;       // file_dialog: filebox_kind
    };

    virtual ~HostObserver() = default;
    // The program waits for input: the loop or dialog runs as soon as this returns.
    virtual void waiting(const WaitInfo& info) { (void)info; }
    // The wait has its answer (the loop or dialog is about to return).
    virtual void wait_over() {}

    virtual void main_window_shown(ShowState show) { (void)show; }
    virtual void window_opened(WindowId id, const WindowSpec& spec) { (void)id, (void)spec; }
    virtual void window_closed(WindowId id, const WindowSpec& spec) { (void)id, (void)spec; }
    // focus: the object that has the keyboard as the run starts ("" when none).
    virtual void run_started(const Card& card, const std::string& focus, unsigned window_style) {
        (void)card, (void)focus, (void)window_style;
    }
    virtual void run_ended(const Card& card, const Event& event) { (void)card, (void)event; }
    virtual void main_event(const Event& event) { (void)event; }
    virtual void card_drawn(const Card& card) { (void)card; }
    virtual void sound_loaded(const std::string& file, bool loaded) { (void)file, (void)loaded; }
    virtual void sound_played() {}
    virtual void sound_waited() {}
    virtual void sound_ejected() {}
    virtual void beeped() {}
    virtual void focus_requested(const Card& card, const std::string& object) {
        (void)card, (void)object;
    }
    // answer is nullptr when the dialog was cancelled.
    virtual void filebox_answered(int kind, const std::string& title, const std::string& mask,
                                  const std::string* answer) {
        (void)kind, (void)title, (void)mask, (void)answer;
    }
    virtual void printbox_answered(const std::string* answer) { (void)answer; }
    // A job as it starts, each card as it is placed, and the finished job at its end:
    // problem is nullptr when it was printed, else why it could not be.
    virtual void job_started(const PrintJob& job) { (void)job; }
    virtual void card_placed(const PrintJob& job) { (void)job; }
    virtual void job_printed(const PrintJob& job, const std::string* problem) {
        (void)job, (void)problem;
    }
    virtual void help_called(bool open, const std::string& file, int context) {
        (void)open, (void)file, (void)context;
    }
    virtual void message_box_shown(const std::string& caption, const std::string& text,
                                   MessageIcon icon) {
        (void)caption, (void)text, (void)icon;
    }
};

// The Qt host of the card run time. Create it after the QApplication and install it with
// varnel::set_host(&host). Then:
//
//   host.set_data_folder(folder);               // help file and sounds are found here
//   host.set_help_handler([&] { ... });         // what F1 asks the main window to do
//   WindowId main = host.create_main_window(spec);   // 1; registered as the main window
//   ... command loop: varnel::wait_event(main, event) ...
//   host.close_main_window();
//
// Card windows are top-level windows above their parent; while a card runs, its window
// is modal (a click on any other window of the program beeps and is ignored) and the run
// ends on a button click, the close box or Esc; Enter presses the card's default button. F1
// anywhere in the program (main window, card windows, file and print dialogs, open menus) is taken
// and handed to the help handler as soon as the event loop runs.
class QtHost : public QObject, public Host {
    Q_OBJECT
  public:
    explicit QtHost(QObject* parent = nullptr);
    ~QtHost() override;

    // Where the help file and the sound files are looked up by name.
    void set_data_folder(const QString& folder) { data_folder_ = folder; }
    const QString& data_folder() const { return data_folder_; }
    QString data_path(const std::string& file) const;

    // Money and other numbers on cards and on paper (default: the system's locale).
    // The money format of cards and pages, also the one the flows write amounts into texts
    // with (money_text).
    void set_number_format(const NumberFormat& f);
    const NumberFormat& number_format() const { return format_; }

    // Opens the main window (WindowId 1) and registers it with varnel::set_main_window.
    WindowId create_main_window(const MainWindowSpec& spec);
    void close_main_window();
    QMainWindow* main_window() const;
    QMenu* menu(int m) const;                  // from 1
    QAction* menu_action(int m, int i) const;  // from 1, separators counted

    // Called (through the event loop) for every F1 the program receives.
    void set_help_handler(std::function<void()> handler) { help_handler_ = std::move(handler); }

    // The automation driver, or nullptr.
    void set_observer(HostObserver* observer) { observer_ = observer; }
    HostObserver* observer() const { return observer_; }

    // For the driver and tests.
    QWidget* window_widget(WindowId id) const;  // the main window or a card window
    CardView* card_view(WindowId id) const;     // the card shown last in a card window
    WindowId running_window() const { return run_ ? run_->window : 0; }
    Card* running_card() const { return run_ ? run_->card : nullptr; }
    CardView* running_view() const { return run_ ? run_->view : nullptr; }
    void sync_running_card();      // the running card's values from its widgets, now
    QWidget* help_viewer() const;  // its window (Back, Forward, Contents, search, the page)
    QPrinter* printer() const { return printer_.get(); }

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
    void print_started(const PrintJob& job) override;
    void card_placed(const PrintJob& job) override;
    // A job's finished pages wait for the printer in a file, not in memory.
    bool spools_print_jobs() const override { return true; }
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

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class CardWindow;
    friend class MainWindow;
    struct Run {
        WindowId window = 0;
        Card* card = nullptr;
        CardView* view = nullptr;
        QEventLoop* loop = nullptr;
        std::optional<Event> result;
    };
    struct Sound;

    CardWindow* card_window(WindowId id) const;
    QWidget* client_of(WindowId id) const;
    CardView* view_for(CardWindow* w, const Card& card);
    void end_run(const Event& e);
    void end_main_wait(const Event& e);
    bool close_requested(WindowId id);  // a close box was pressed; true when it was taken
    void post_help_request();
    void place_help(QWidget* viewer);
    static void keep_on_screen(QWidget* window);
    bool refuses_input(QWidget* target) const;
    void fit_file_columns(QFileDialog& dialog);
    // "NAME already exists. Do you want to replace it?" over a file box: true for Yes.
    bool replace_asked(QWidget& over, const std::string& title, const QString& name);
    // The file box when the program's files are on a server (qt_host_server_files.cpp).
    int server_filebox(int kind, const std::string& title, const std::string& mask,
                       std::string& name, WindowId owner);
    // While a card runs on a server's file: the record it shows, read again when another
    // program changed it and nobody has typed on the card.
    void refresh_if_untouched(Run& run);
    void keep_screen_drawn(bool now = false);
    void redraw_changed_cards();
    void end_job_on_screen();
    void show_pages_printed(int done, int pages);

    QString data_folder_;
    NumberFormat format_ = NumberFormat::system();
    HostObserver* observer_ = nullptr;
    std::function<void()> help_handler_;

    QPointer<MainWindow> main_;
    std::vector<std::vector<QAction*>> menu_actions_;
    QEventLoop* main_loop_ = nullptr;
    std::optional<Event> main_result_;

    std::map<WindowId, QPointer<CardWindow>> windows_;
    WindowId next_window_ = 2;
    Run* run_ = nullptr;

    std::unique_ptr<QPrinter> printer_;
    bool printer_chosen_ = false;
    QString last_printer_;                         // the printer chosen last ("" = a PDF file)
    QString last_pdf_;                             // the PDF file chosen last, offered again
    bool job_open_ = false;                        // from print_started to print
    std::vector<QPointer<CardWindow>> lingering_;  // progress windows kept up for the job
    QElapsedTimer drawn_lately_;

    std::map<int, std::unique_ptr<Sound>> sounds_;
    int next_sound_ = 1;
    int playing_ = 0;

    QPointer<QWidget> help_;  // the help viewer
};

}  // namespace varnel::qt
