#include <varnel/qt/qt_host.h>

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>

#include "help_viewer.h"
#include "qt_host_p.h"

namespace varnel::qt {

void QtHost::open_help(const std::string& file, int context, WindowId) {
    if (observer_) observer_->help_called(true, file, context);
    auto* viewer = static_cast<detail::HelpViewer*>(help_.data());
    if (!viewer) {
        viewer = new detail::HelpViewer(main_.data());
        help_ = viewer;
    }
    viewer->set_file(data_path(file), qs(file));
    viewer->show_topic(context);
    // Opened beside the card that asked for it; once open, it stays where the person put it.
    const bool place = !viewer->isVisible();
    if (place) place_help(viewer);
    viewer->show();
    if (place) keep_on_screen(viewer);
    viewer->raise();
    viewer->activateWindow();
}

// The help viewer goes beside the topmost card window (right of it, else left of it,
// narrower when the screen is short of room), not over its buttons; with no card open,
// over the middle of the main window.
void QtHost::place_help(QWidget* viewer) {
    QWidget* card = nullptr;
    for (auto it = windows_.rbegin(); it != windows_.rend() && !card; ++it)
        if (it->second && it->second->isVisible()) card = it->second.data();
    QScreen* screen = card    ? card->screen()
                      : main_ ? main_->screen()
                              : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    viewer->resize(560, std::min(480, room.height() - 40));
    // The frame the window manager adds, once known; a title bar's worth before.
    QSize frame = viewer->frameGeometry().size() - viewer->size();
    if (frame.isEmpty()) frame = QSize(2, 24);
    if (!card) {
        QRect r(QPoint(0, 0), viewer->size() + frame);
        r.moveCenter(main_ && main_->isVisible() ? main_->geometry().center() : room.center());
        viewer->move(r.topLeft());
        return;
    }
    constexpr int gap = 8;
    constexpr int narrowest = 280;
    const QRect beside = card->frameGeometry();
    const int right = room.right() - beside.right() - gap;
    const int left = beside.left() - room.left() - gap;
    const int wanted = viewer->width() + frame.width();
    int x = 0;
    int width = viewer->width();
    if (right >= wanted) {
        x = beside.right() + 1 + gap;
    } else if (left >= wanted) {
        x = beside.left() - gap - wanted;
    } else if (std::max(left, right) >= narrowest + frame.width()) {
        width = std::max(left, right) - frame.width();
        x = right >= left ? beside.right() + 1 + gap : room.left();
    } else {
        x = room.right() - wanted;  // no room beside it: as far from it as the screen allows
    }
    viewer->resize(width, viewer->height());
    x = std::clamp(x, room.left(),
                   std::max(room.left(), room.right() + 1 - viewer->width() - frame.width()));
    const int height = viewer->height() + frame.height();
    const int y =
        std::clamp(beside.top(), room.top(), std::max(room.top(), room.bottom() - height));
    viewer->move(x, y);
}

// Once shown, a window's frame is known: what of it lies off the screen is moved back.
void QtHost::keep_on_screen(QWidget* window) {
    QScreen* screen = window->screen();
    if (!screen) return;
    const QRect room = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    QPoint shift;
    if (frame.right() > room.right()) shift.rx() = room.right() - frame.right();
    if (frame.bottom() > room.bottom()) shift.ry() = room.bottom() - frame.bottom();
    if (frame.left() + shift.x() < room.left()) shift.rx() = room.left() - frame.left();
    if (frame.top() + shift.y() < room.top()) shift.ry() = room.top() - frame.top();
    if (!shift.isNull()) window->move(window->pos() + shift);
}

void QtHost::close_help(const std::string& file) {
    auto* viewer = static_cast<detail::HelpViewer*>(help_.data());
    if (observer_) observer_->help_called(false, file, viewer ? viewer->context() : 0);
    if (viewer) viewer->close();
}

}  // namespace varnel::qt
