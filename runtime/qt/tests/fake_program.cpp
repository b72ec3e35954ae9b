// A tiny program on the Qt host, for the automation driver's end-to-end tests: a main
// window with one menu; "Open Card" runs TestCard in a card window until ExitBtn or the
// close box, OkBtn shows the message card; "Choose File", "Print", "Message" and "New File"
// open a file dialog, a printer dialog, a system message box and a new-file dialog.
#include <cstdio>
#include <memory>

#include <QApplication>

#include <varnel/card.h>
#include <varnel/qt/driver.h>
#include <varnel/qt/qt_host.h>
#include <varnel/status.h>
#include <varnel/windows.h>

using namespace varnel;

namespace {

void show_message(qt::QtHost& host, Card& msg, const std::string& text) {
    int sound = 0;
    if (host.load_sound("sound002.wav", sound) == status::sound_not_loaded)
        varnel::beep();
    else
        host.play_sound(sound);
    msg.set_text("UserMsg", text);
    const WindowId w =
        open_card_window({"", window_style::icon_information, {137, 139, 436, 212}, {46, 13}});
    Event e;
    run_card(msg, e);
    close_card_window(w);
    if (sound) host.eject_sound(sound);
}

void card_loop(qt::QtHost& host, CardSet& cards) {
    Card& card = cards.card("TestCard");
    Event e;
    set_chosen_object(card, "Amount", e);
    const WindowId w = open_card_window({"Test window",
                                         window_style::caption | window_style::close_box,
                                         {20, 30, 460, 320},
                                         {4, 4}});
    for (;;) {
        run_card(card, e);
        if (e.clicked("ExitBtn") || e.is_close()) break;
        if (e.clicked("OkBtn")) show_message(host, cards.card("UserMsgCard"), "Saved.");
    }
    close_card_window(w);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qt::QtHost host;
    set_host(&host);
    host.set_data_folder(QStringLiteral(QTHOST_FIXTURES));
    std::unique_ptr<qt::Driver> driver;
    if (const auto args = qt::Driver::arguments(app.arguments())) {
        driver = std::make_unique<qt::Driver>(host, *args);
        if (!driver->ready()) {
            std::fprintf(stderr, "%s\n", driver->problem().c_str());
            return 2;
        }
    }
    CardSet cards = CardSet::from_folder(QTHOST_FIXTURES);
    if (driver) driver->register_cards("FAKE", cards);

    qt::MainWindowSpec spec;
    spec.title = QStringLiteral("Fake program");
    spec.menus = {
        {QStringLiteral("&File"),
         {QStringLiteral("&Open Card"), QStringLiteral("-"), QStringLiteral("&Choose File"),
          QStringLiteral("&Print"), QStringLiteral("&Message"), QStringLiteral("-"),
          QStringLiteral("E&xit"), QStringLiteral("-"), QStringLiteral("&New File")}}};
    spec.show = qt::ShowState::maximized;
    const WindowId main_window = host.create_main_window(spec);
    Event e;
    for (;;) {
        wait_event(main_window, e);
        if (e.is_close() || e.is_menu(1, 7)) break;
        if (e.is_menu(1, 1)) card_loop(host, cards);
        if (e.is_menu(1, 3)) {
            std::string name;
            host.filebox(filebox_kind::open, "Open CPR File", "*.CPR", name, main_window);
        }
        if (e.is_menu(1, 4) && host.printbox(main_window) == status::done) {
            PrintJob job;
            job.name = "VRNW 2.0";
            job.place(cards.card("TestCard"), 0, 2);
            job.place(cards.card("TestCard"), 0, 1);
            host.print(job);
        }
        if (e.is_menu(1, 9)) {
            std::string name;
            host.filebox(filebox_kind::create, "New CPR File", "*.CPR", name, main_window);
        }
        if (e.is_menu(1, 5))
            host.message_box("Can't Find", "Reports___Payment\n in \nVRN21-06.DLL",
                             MessageIcon::error);
    }
    host.close_main_window();
    return driver ? driver->finish(0) : 0;
}
