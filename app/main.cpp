// vrn21: starts the Qt host (and the automation driver with --script), binds the modules
// and services, runs the main window's command loop and shuts down. vrn21 FILE opens the
// file on its card first; vrn21 --version says which version this is. With a server chosen
// (--server, VARNEL_SERVER, server= in the settings) the files are the server's; the
// commands upload and download move files between it and the local disk.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QIcon>

#include <optional>
#include <string>
#include <vector>

#include <varnel/card.h>
#include <varnel/embedded_cards.h>
#include <varnel/file_home.h>
#include <varnel/qt/driver.h>
#include <varnel/qt/qt_host.h>
#include <varnel/qt/qt_messages.h>
#include <varnel/server/server_files.h>

#include <cases/case_commands.h>
#include <payments/payment_commands.h>
#include <shell/binding/binding.h>
#include <shell/qt/qt_main_window_port.h>
#include <shell/start_file.h>
#include <shell/startup.h>

#include "server_commands.h"

int main(int argc, char** argv) {
    using namespace varnel;
    // Answered before any window system is asked for, so that it works anywhere.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("vrn21 %s\n", VARNEL_VERSION);
        return shell::exit_code::ok;
    }
    // The server the files are kept on, if any; --server and its value are the program's,
    // not Qt's nor the driver's.
    std::vector<std::string> words(argv, argv + argc);
    const std::string server = server::chosen_server(words);
    if (const std::optional<int> code = app::run_server_command(words, server)) return *code;
    std::vector<char*> kept;
    for (std::string& a : words) kept.push_back(a.data());
    kept.push_back(nullptr);
    argc = static_cast<int>(words.size());
    argv = kept.data();
    if (!server.empty()) set_file_home(std::make_shared<server::ServerFiles>(server));

    qt::keep_stderr_for_the_program();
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
