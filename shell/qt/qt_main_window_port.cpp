#include <shell/qt/qt_main_window_port.h>

#include <QMainWindow>

#include <shell/qt/title_picture.h>

namespace varnel::shell {

void QtMainWindowPort::read_international_settings() {
    // The system locale's thousands separator and decimal sign; "," and "." where it
    // names none.
    host_.set_number_format(qt::NumberFormat::system());
}

WindowId QtMainWindowPort::open_main_window(const std::string& title,
                                            const std::vector<Menu>& menus, ShowCommand show,
                                            std::function<void()> help_request) {
    qt::MainWindowSpec main;
    main.title = QString::fromStdString(title);
    for (const Menu& menu : menus) {
        qt::MenuSpec m{QString::fromStdString(menu.text), {}};
        for (const MenuItem& item : menu.items) m.items << QString::fromStdString(item.text);
        main.menus.push_back(m);
    }
    // The host paints the picture in the client area from the moment the window shows,
    // and again whenever it is uncovered or resized.
    main.picture = title_picture();
    main.picture_rect = title_picture_rect;
    main.show = show == ShowCommand::hidden      ? qt::ShowState::hidden
                : show == ShowCommand::minimized ? qt::ShowState::minimized
                                                 : qt::ShowState::maximized;
    // The F1 hook comes with the main window.
    host_.set_help_handler(std::move(help_request));
    return host_.create_main_window(main);
}

void QtMainWindowPort::draw_title_picture(WindowId main_window, Rect rect) {
    (void)main_window;
    (void)rect;  // the host was given the picture and its place when the window opened
    if (QMainWindow* w = host_.main_window()) w->update();
}

void QtMainWindowPort::close_main_window(WindowId main_window) {
    (void)main_window;
    host_.set_help_handler({});
    host_.close_main_window();
}

}  // namespace varnel::shell
