#pragma once

#include <varnel/qt/qt_host.h>

#include <shell/startup.h>

namespace varnel::shell {

// The main window and the system settings of start-up, on the Qt host.
class QtMainWindowPort : public MainWindowPort {
  public:
    explicit QtMainWindowPort(qt::QtHost& host) : host_(host) {}

    void read_international_settings() override;
    WindowId open_main_window(const std::string& title, const std::vector<Menu>& menus,
                              ShowCommand show, std::function<void()> help_request) override;
    void draw_title_picture(WindowId main_window, Rect rect) override;
    void close_main_window(WindowId main_window) override;

  private:
    qt::QtHost& host_;
};

}  // namespace varnel::shell
