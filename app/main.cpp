// vrn21: a command of the command line (`vrn21 COMMAND ...`, --help, --version), done
// without a window; otherwise starts the Qt host (and the automation driver with
// --script), binds the modules and services, runs the main window's command loop and
// shuts down. vrn21 FILE opens the file on its card first. With a server chosen (--server,
// VARNEL_SERVER, server= in the settings) the files, the commands' too, are the server's.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QIcon>

#include <varnel/card.h>
#include <varnel/embedded_cards.h>
#include <varnel/file_home.h>
#include <varnel/qt/driver.h>
#include <varnel/qt/qt_host.h>
#include <varnel/qt/qt_messages.h>
#include <varnel/server/server_files.h>

#include <cases/case_commands.h>
#include <cli/commands.h>
#include <cli/qt/pdf_pages.h>
#include <cli/qt/qt_messages.h>
#include <cli/say.h>
#include <payments/payment_commands.h>
#include <shell/binding/binding.h>
#include <shell/qt/qt_main_window_port.h>
#include <shell/start_file.h>
#include <shell/startup.h>

namespace {

// The exit code of a start of the windows without a display to show them on.
constexpr int no_display = 69;

bool has_script_option(const std::vector<std::string>& words) {
    for (const std::string& w : words)
        if (w == "--script" || w.rfind("--script=", 0) == 0) return true;
    return false;
}

// Without XDG_RUNTIME_DIR (a login without a desktop session: su, cron, a container) the
// sound library makes its folder at /pulse, in the root of the file system when run as
// root, or says on stderr that it cannot. The user's own runtime folder is given instead,
// where Qt would look for it, if it is (or can be made) a folder of theirs alone.
void give_a_runtime_folder() {
    const char* set = std::getenv("XDG_RUNTIME_DIR");
    if (set && *set) return;
    const std::string dir = "/tmp/runtime-" + std::to_string(::getuid());
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return;
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
        (st.st_mode & 0777) != 0700)
        return;
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace varnel;
    // The server the files are kept on, if any; --server and its value are the program's,
    // not a command's, Qt's nor the driver's.
    std::vector<std::string> words(argv, argv + argc);
    const std::string server = server::chosen_server(words);
    if (!server.empty()) set_file_home(std::make_shared<server::ServerFiles>(server));

    const std::vector<std::string> after_name(words.begin() + (words.empty() ? 0 : 1), words.end());
    if (cli::is_command_line(after_name)) {
        cli::keep_qt_messages_off_stderr();
        const cli::Context context{[] { return CardSet::from_embedded(embedded_cards()); },
                                   shell::module_folder(), &cli::draw_pdf, server};
        return cli::run_command_line(after_name, context);
    }
    if (!cli::display_available()) {
        // A script needs no person to see the windows; anything else does.
        if (!has_script_option(after_name)) {
            cli::say(
                "there is no display to open the windows on (DISPLAY is not set); the "
                "commands need none: see vrn21 --help.");
            return no_display;
        }
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    std::vector<char*> kept;
    for (std::string& a : words) kept.push_back(a.data());
    kept.push_back(nullptr);
    argc = static_cast<int>(words.size());
    argv = kept.data();

    qt::keep_stderr_for_the_program();
    give_a_runtime_folder();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varnel"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("varnel")));

    qt::QtHost host;
    set_host(&host);
    host.set_data_folder(QString::fromStdString(shell::data_folder()));

    std::unique_ptr<qt::Driver> driver;
    if (auto args = qt::Driver::arguments(QApplication::arguments())) {
        driver = std::make_unique<qt::Driver>(host, *args);
        if (!driver->ready()) {
            std::fprintf(stderr, "vrn21: %s\n", driver->problem().c_str());
            return shell::exit_code::script_unusable;
        }
    }

    shell::ProgramParts parts;
    parts.binding_table = std::string(shell::program_binding_table());
    parts.module_folder = shell::module_folder();
    parts.load_cards = [] { return CardSet::from_embedded(embedded_cards()); };
    parts.files = {&cases::new_case_file,        &payments::new_payment_file,
                   &cases::open_case_file,       &payments::open_payment_file,
                   &cases::open_case_file_named, &payments::open_payment_file_named};
    // The words as given (Qt has taken its own options out), bytes of a file name kept.
    parts.start_file = shell::start_file_argument(std::vector<std::string>(argv, argv + argc));
    parts.show = shell::show_command_from(std::getenv("VARNEL_SHOW"));
    if (driver) {
        parts.cards_loaded = [&driver](shell::Program& program) {
            driver->register_cards("VRN21", program.cards);
            driver->set_message_card("UserMsgCard", "UserMsg");
        };
        parts.module_scope = [](const std::string& module, const std::function<void()>& enter) {
            qt::Driver::ModuleScope scope(module);
            enter();
        };
    }

    shell::QtMainWindowPort port(host);
    const int code = shell::run_program(port, parts);
    set_host(nullptr);
    set_file_home(nullptr);
    return driver ? driver->finish(code) : code;
}
