#pragma once

// The windows the Qt host keeps, shared by the files that carry out its parts (windows and
// modality, dialogs, sound, help).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPoint>
#include <QSoundEffect>
#include <QStyle>
#include <QWidget>

#include <varnel/card.h>
#include <varnel/qt/qt_host.h>
#include <varnel/windows.h>

namespace varnel::qt {

inline QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

inline constexpr WindowId main_id = 1;

class MainWindow : public QMainWindow {
  public:
    explicit MainWindow(QtHost* host) : host_(host) {}

  protected:
    void closeEvent(QCloseEvent* e) override {
        // Only the program closes its main window; the close box is an event for it.
        if (!closing_) {
            e->ignore();
            host_->close_requested(main_id);
            return;
        }
        QMainWindow::closeEvent(e);
    }

  public:
    bool closing_ = false;

  private:
    QtHost* host_;
};

// ---- card windows ----

class CardWindow : public QWidget {
  public:
    CardWindow(QtHost* host, WindowId id, const WindowSpec& spec, QWidget* parent)
        : QWidget(parent, window_flags(spec.style)), host_(host), id_(id), spec_(spec) {
        setObjectName(QStringLiteral("card-window-%1").arg(id));
        setWindowTitle(qs(spec.title));
        setAttribute(Qt::WA_DeleteOnClose, false);
        const unsigned icon =
            spec.style & (window_style::icon_information | window_style::icon_stop);
        if (icon) {
            auto* l = new QLabel(this);
            l->setObjectName(QStringLiteral("window-icon"));
            const auto which = (spec.style & window_style::icon_stop)
                                   ? QStyle::SP_MessageBoxCritical
                                   : QStyle::SP_MessageBoxInformation;
            l->setPixmap(style()->standardIcon(which).pixmap(30, 30));
            l->setGeometry(8, 12, 30, 30);
            l->setAlignment(Qt::AlignCenter);
        }
    }

    static Qt::WindowFlags window_flags(unsigned style) {
        Qt::WindowFlags f = Qt::Dialog;
        if (style & window_style::caption) {
            f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
            if (style & window_style::close_box)
                f |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        } else {
            f |= Qt::FramelessWindowHint;
        }
        return f;
    }

    WindowId id() const { return id_; }
    const WindowSpec& spec() const { return spec_; }
    std::map<const CardDef*, CardView*> views;
    CardView* shown = nullptr;
    // The card the shown view was last loaded from or stored into, and its revision then:
    // when the card changes while no run shows it, the window draws it again.
    const Card* card = nullptr;
    std::uint64_t revision = 0;
    std::optional<Card> on_paper;  // a progress card kept up for its job: the pages printed
    bool closing = false;
    QPoint client_origin;  // screen position of the client area, as placed

  protected:
    void closeEvent(QCloseEvent* e) override {
        if (closing) {
            QWidget::closeEvent(e);
            return;
        }
        e->ignore();
        host_->close_requested(id_);
    }

    void paintEvent(QPaintEvent*) override {
        if (spec_.style & window_style::caption) return;
        // A window without a caption gets a thin dialog frame of its own.
        QPainter p(this);
        p.setPen(palette().color(QPalette::Dark));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.setPen(palette().color(QPalette::Light));
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }

  private:
    QtHost* host_;
    WindowId id_;
    WindowSpec spec_;
};

// ---- sounds ----

struct QtHost::Sound {
    std::string file;
    double seconds = 0;
    std::unique_ptr<QSoundEffect> effect;  // nullptr when there is no audio device
    QElapsedTimer started;
};

}  // namespace varnel::qt
