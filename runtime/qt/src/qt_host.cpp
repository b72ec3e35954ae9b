#include <varnel/qt/qt_host.h>

#include <varnel/file_home.h>

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <varnel/money_text.h>
#include <varnel/qt/card_view.h>
#include <varnel/windows.h>

#include "qt_host_p.h"

namespace varnel::qt {

const char* show_state_name(ShowState s) {
    switch (s) {
        case ShowState::hidden:
            return "hidden";
        case ShowState::minimized:
            return "minimized";
        case ShowState::normal:
            return "normal";
        case ShowState::maximized:
            return "maximized";
    }
    return "maximized";
}

// ---- the main window ----

class PictureArea : public QWidget {
  public:
    PictureArea(QImage picture, Rect rect, QWidget* parent)
        : QWidget(parent), picture_(std::move(picture)), rect_(rect) {
        setAutoFillBackground(true);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (picture_.isNull()) return;
        QPainter p(this);
        p.drawImage(QRect(rect_.left, rect_.top, rect_.width(), rect_.height()), picture_);
    }

  private:
    QImage picture_;
    Rect rect_;
};

// ---- the host ----

QtHost::QtHost(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
    data_folder_ = QCoreApplication::applicationDirPath();
    set_number_format(format_);
}

void QtHost::set_number_format(const NumberFormat& f) {
    format_ = f;
    set_money_signs({f.thousands.toStdString(), f.decimal.toStdString()});
}

QtHost::~QtHost() {
    if (qApp) qApp->removeEventFilter(this);
    sounds_.clear();
    for (auto& [id, w] : windows_)
        if (w) delete w.data();
    delete help_.data();
    if (main_) {
        main_->closing_ = true;
        delete main_.data();
    }
}

QString QtHost::data_path(const std::string& file) const {
    const QString name = qs(file);
    if (QFileInfo(name).isAbsolute()) return name;
    return QDir(data_folder_).filePath(name);
}

WindowId QtHost::create_main_window(const MainWindowSpec& spec) {
    if (main_) return main_id;
    main_ = new MainWindow(this);
    main_->setObjectName(QStringLiteral("main-window"));
    // With the files on a server, the title says which.
    main_->setWindowTitle(
        file_home() ? spec.title + QStringLiteral(" – ") + qs(file_home()->where()) : spec.title);
    main_->setCentralWidget(new PictureArea(spec.picture, spec.picture_rect, main_));
    menu_actions_.clear();
    for (std::size_t m = 0; m < spec.menus.size(); ++m) {
        QMenu* menu = main_->menuBar()->addMenu(spec.menus[m].title);
        std::vector<QAction*> actions;
        for (int i = 0; i < spec.menus[m].items.size(); ++i) {
            const QString& text = spec.menus[m].items[i];
            if (text.isEmpty() || text == QLatin1String("-")) {
                actions.push_back(menu->addSeparator());
                continue;
            }
            QAction* a = menu->addAction(text);
            const int mi = static_cast<int>(m) + 1;
            const int ii = i + 1;
            connect(a, &QAction::triggered, this, [this, mi, ii] {
                if (main_loop_ && !run_) end_main_wait(Event::menu_command(mi, ii));
            });
            actions.push_back(a);
        }
        menu_actions_.push_back(std::move(actions));
    }
    main_->resize(800, 600);
    switch (spec.show) {
        case ShowState::hidden:
            break;
        case ShowState::minimized:
            main_->showMinimized();
            break;
        case ShowState::normal:
            main_->show();
            break;
        case ShowState::maximized:
            // Without a window manager nothing would resize the window: give it the screen.
            if (QScreen* screen = QGuiApplication::primaryScreen())
                main_->setGeometry(screen->availableGeometry());
            main_->showMaximized();
            break;
    }
    set_main_window(main_id);
    if (observer_) observer_->main_window_shown(spec.show);
    return main_id;
}

void QtHost::close_main_window() {
    if (!main_) return;
    main_->closing_ = true;
    main_->close();
    delete main_.data();
}

QMainWindow* QtHost::main_window() const {
    return main_.data();
}

QMenu* QtHost::menu(int m) const {
    if (!main_ || m < 1 || m > static_cast<int>(menu_actions_.size())) return nullptr;
    const QList<QAction*> menus = main_->menuBar()->actions();
    return m <= menus.size() ? menus[m - 1]->menu() : nullptr;
}

QAction* QtHost::menu_action(int m, int i) const {
    if (m < 1 || m > static_cast<int>(menu_actions_.size())) return nullptr;
    const auto& items = menu_actions_[static_cast<std::size_t>(m - 1)];
    if (i < 1 || i > static_cast<int>(items.size())) return nullptr;
    return items[static_cast<std::size_t>(i - 1)];
}

CardWindow* QtHost::card_window(WindowId id) const {
    const auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second.data();
}

QWidget* QtHost::window_widget(WindowId id) const {
    if (id == main_id) return main_.data();
    return card_window(id);
}

QWidget* QtHost::client_of(WindowId id) const {
    if (id == main_id) return main_ ? main_->centralWidget() : nullptr;
    return card_window(id);
}

CardView* QtHost::card_view(WindowId id) const {
    CardWindow* w = card_window(id);
    return w ? w->shown : nullptr;
}

QWidget* QtHost::help_viewer() const {
    return help_.data();
}

// ---- card windows ----

WindowId QtHost::open_window(WindowId parent, const WindowSpec& spec) {
    QWidget* parent_window = window_widget(parent);
    const WindowId id = next_window_++;
    auto* w = new CardWindow(this, id, spec, parent_window ? parent_window : main_.data());
    // The rectangle is given in the parent's client coordinates; a window lives on the
    // screen. A card window's client area is placed where we put it (the window system
    // may report the move later), so its children are placed from our own record of it.
    QPoint at(spec.rect.left, spec.rect.top);
    if (CardWindow* p = card_window(parent))
        at += p->client_origin;
    else if (QWidget* client = client_of(parent); client && client->isVisible())
        at = client->mapToGlobal(at);
    w->client_origin = at;
    // A card's layout is fixed: its window keeps the size it opens with (the window
    // manager offers no resizing and no maximizing for it).
    const QSize size(std::max(spec.rect.width(), 1), std::max(spec.rect.height(), 1));
    w->setFixedSize(size);
    w->setGeometry(QRect(at, size));
    windows_[id] = w;
    w->show();
    w->raise();
    w->activateWindow();
    if (observer_) observer_->window_opened(id, spec);
    return id;
}

void QtHost::close_window(WindowId id) {
    CardWindow* w = card_window(id);
    if (!w) return;
    if (observer_) observer_->window_closed(id, w->spec());
    QWidget* below = w->parentWidget();
    windows_.erase(id);
    w->closing = true;
    if (job_open_ && (w->spec().style & window_style::progress) && w->card && w->shown) {
        // A progress card closed before its job goes to the printer: it stays on screen,
        // drawn, until the job has been put on paper (print), showing how much is.
        w->on_paper.emplace(*w->card);
        lingering_.push_back(w);
        return;
    }
    w->hide();
    w->deleteLater();
    // The window below gets the keyboard back, on the object that had it.
    if (below && below->isVisible()) {
        below->raise();
        below->activateWindow();
        if (QWidget* f = below->focusWidget()) f->setFocus(Qt::ActiveWindowFocusReason);
    }
}

CardView* QtHost::view_for(CardWindow* w, const Card& card) {
    CardView*& v = w->views[&card.def()];
    if (!v) {
        v = new CardView(card.shared_def(), format_, w);
        v->move(w->spec().card_origin.x, w->spec().card_origin.y);
        // The extent is the card as printed; on screen the card reaches to its window's
        // edges, so objects shown only on screen (the button bars) may stand below it.
        v->resize(std::max(v->width(), w->width() - v->x()),
                  std::max(v->height(), w->height() - v->y()));
        connect(v, &CardView::button_clicked, this, [this, v](const QString& object) {
            if (run_ && run_->view == v)
                end_run(Event::button(run_->card->name(), object.toStdString()));
        });
    }
    if (w->shown != v) {
        if (w->shown) w->shown->hide();
        w->shown = v;
    }
    v->show();
    return v;
}

Event QtHost::run_card(WindowId id, Card& card) {
    CardWindow* w = card_window(id);
    if (!w) return Event::empty();
    CardView* v = view_for(w, card);
    v->load(card);
    w->show();
    w->raise();
    w->activateWindow();
    if (!card.chosen_object().empty()) v->focus_object(card.chosen_object());
    if (v->focused_object().empty()) {
        // Nothing of the card has the keyboard yet: the first object in keyboard order.
        v->focus_first();
    }
    // The object that has the keyboard shows it from the start, as after a Tab (the style
    // draws focus frames only then; the next click hides them again).
    w->setAttribute(Qt::WA_KeyboardFocusChange);
    if (QWidget* f = w->focusWidget()) f->update();

    QEventLoop loop;
    Run run{id, &card, v, &loop, std::nullopt};
    Run* outer = run_;
    run_ = &run;
    if (observer_) {
        observer_->run_started(card, v->focused_object(), w->spec().style);
        HostObserver::WaitInfo info;
        info.kind = HostObserver::Wait::card_run;
        info.window = id;
        info.card = &card;
        info.view = v;
        info.widget = w;
        observer_->waiting(info);
    }
    // A file on a server tells of changes made elsewhere; a card nobody types on learns of
    // them within a second.
    QTimer notices;
    if (file_home()) {
        notices.setInterval(250);
        connect(&notices, &QTimer::timeout, this, [this, &run] { refresh_if_untouched(run); });
        notices.start();
    }
    if (!run.result) loop.exec();
    notices.stop();
    run_ = outer;
    const Event e = run.result.value_or(Event::empty());
    // A window closed by the flow during the run (it cannot be) would have taken v along.
    if (card_window(id)) {
        v->store(card);
        w->card = &card;
        w->revision = card.revision();
    }
    if (observer_) observer_->run_ended(card, e);
    return e;
}

void QtHost::refresh_if_untouched(Run& run) {
    if (run_ != &run || run.result || !card_window(run.window)) return;
    // Untouched: the widgets still hold what was loaded into them.
    Card typed = *run.card;
    run.view->store(typed);
    for (int f : typed.def().fields()) {
        const Value a = typed.get(f);
        const Value b = run.card->get(f);
        if (a.text != b.text || a.number != b.number) return;
    }
    if (!refresh_from_elsewhere(*run.card)) return;
    release_cardfiles();
    run.view->load(*run.card);
    if (observer_) observer_->card_drawn(*run.card);
}

void QtHost::end_run(const Event& e) {
    if (!run_ || run_->result) return;
    run_->result = e;
    if (observer_) observer_->wait_over();
    run_->loop->quit();
}

void QtHost::sync_running_card() {
    if (run_ && card_window(run_->window)) run_->view->store(*run_->card);
}

void QtHost::draw_card(WindowId id, const Card& card) {
    CardWindow* w = card_window(id);
    if (!w) return;
    CardView* v = view_for(w, card);
    v->load(card);
    w->card = &card;
    w->revision = card.revision();
    const bool first = !w->isVisible();
    w->show();
    if (first) {
        // A window just opened is mapped, framed and exposed by the window system in its
        // own time: the card is drawn once it can be seen, not into a window not yet there.
        QElapsedTimer waited;
        waited.start();
        while (w->windowHandle() && !w->windowHandle()->isExposed() && waited.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        v->repaint();
    }
    // Drawn again with the screen, at most every 30 ms: a card drawn for each of thousands
    // of records would otherwise cost more than the records.
    keep_screen_drawn(first);
    if (observer_) observer_->card_drawn(card);
}

// While the program works without waiting (a print), the screen goes on being drawn: the
// window system's requests to draw (a window uncovered, a window opened) are handled, at
// most every 30 ms so that drawing does not slow the work. During a job the event filter
// refuses input to the program's windows (clicks beep); outside one, input waits for the
// next run as it always does.
void QtHost::keep_screen_drawn(bool now) {
    if (!now && drawn_lately_.isValid() && drawn_lately_.elapsed() < 30) return;
    QGuiApplication::sync();
    QCoreApplication::processEvents(job_open_ ? QEventLoop::AllEvents
                                              : QEventLoop::ExcludeUserInputEvents);
    drawn_lately_.start();
}

// Every card window not running shows what its card now holds (a print of all records
// leaves the last record in the card below the print options card).
void QtHost::redraw_changed_cards() {
    for (const auto& [id, w] : windows_) {
        if (!w || !w->shown || !w->card || (run_ && run_->window == id)) continue;
        if (w->card->revision() == w->revision) continue;
        w->shown->load(*w->card);
        w->revision = w->card->revision();
    }
}

Event QtHost::wait_event(WindowId) {
    if (!main_) return Event::close_box();
    // A job a command started and never ended is over when the main window waits again.
    if (job_open_) end_job_on_screen();
    QEventLoop loop;
    main_loop_ = &loop;
    main_result_.reset();
    if (observer_) {
        HostObserver::WaitInfo info;
        info.kind = HostObserver::Wait::main_window;
        info.window = main_id;
        info.widget = main_.data();
        observer_->waiting(info);
    }
    if (!main_result_) loop.exec();
    main_loop_ = nullptr;
    const Event e = main_result_.value_or(Event::close_box());
    if (observer_) observer_->main_event(e);
    return e;
}

void QtHost::end_main_wait(const Event& e) {
    if (!main_loop_ || main_result_) return;
    main_result_ = e;
    if (observer_) observer_->wait_over();
    main_loop_->quit();
}

bool QtHost::close_requested(WindowId id) {
    if (run_) {
        CardWindow* w = card_window(run_->window);
        if (id == run_->window && w && (w->spec().style & window_style::close_box)) {
            end_run(Event::close_box());
            return true;
        }
        beep();  // another window while a card runs
        return false;
    }
    if (id == main_id && main_loop_) {
        end_main_wait(Event::close_box());
        return true;
    }
    return false;
}

// ---- modality, Esc and F1 ----

bool QtHost::refuses_input(QWidget* target) const {
    if (job_open_ && !run_) {
        // A job is being made or printed: no window of the program takes input meanwhile
        // (a card the flow runs in the middle of it, a message say, takes its own).
        QWidget* top = target->window();
        if (help_ && top == help_.data()) return false;
        return top == main_.data() || dynamic_cast<CardWindow*>(top) != nullptr;
    }
    if (!run_) return false;
    QWidget* top = target->window();
    CardWindow* running = card_window(run_->window);
    if (!running || top == running) return false;
    if (top->windowType() == Qt::Popup || top->windowType() == Qt::ToolTip) return false;
    if (help_ && top == help_.data()) return false;  // the help viewer is not a card
    // Windows of the program: the main window and the card windows below.
    if (top == main_.data()) return true;
    for (const auto& [id, w] : windows_)
        if (w && top == w.data()) return true;
    return false;
}

bool QtHost::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type t = event->type();
    if (t != QEvent::KeyPress && t != QEvent::ShortcutOverride && t != QEvent::MouseButtonPress &&
        t != QEvent::MouseButtonDblClick)
        return QObject::eventFilter(watched, event);
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target) return QObject::eventFilter(watched, event);

    if (t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick) {
        if (refuses_input(target)) {
            if (t == QEvent::MouseButtonPress) beep();
            return true;
        }
        return false;
    }

    auto* key = static_cast<QKeyEvent*>(event);
    if (job_open_ && !run_)
        return refuses_input(target);  // F1 and Esc too, until the job is printed
    if (key->key() == Qt::Key_F1) {
        QWidget* top = target->window();
        const bool ours = top == main_.data() || dynamic_cast<CardWindow*>(top) != nullptr ||
                          qobject_cast<QFileDialog*>(top) ||
                          top->objectName() == QLatin1String("filebox") ||
                          qobject_cast<QPrintDialog*>(top) || qobject_cast<QMessageBox*>(top) ||
                          qobject_cast<QMenu*>(target) != nullptr;
        if (!ours) return false;
        if (t == QEvent::ShortcutOverride) {
            key->accept();  // deliver it as a key press, which we take below
            return true;
        }
        post_help_request();
        return true;
    }
    if (key->key() == Qt::Key_Escape && t == QEvent::KeyPress && run_ &&
        target->window() == card_window(run_->window)) {
        end_run(Event::empty());
        return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && t == QEvent::KeyPress &&
        run_ && target->window() == card_window(run_->window) &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // Enter presses the card's default button (or the one the focused field names),
        // except in a box of several lines, where it breaks the line.
        QPushButton* button = run_->view->enter_button(target);
        if (button && button->isEnabled() && button->isVisible() &&
            !qobject_cast<QPlainTextEdit*>(target)) {
            button->click();
            return true;
        }
    }
    // Keys meant for another window of the program wait, like its clicks, for the run to end.
    return refuses_input(target);
}

void QtHost::post_help_request() {
    // Handled once control is back in an event loop, like a message posted to the main window.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (help_handler_) help_handler_();
        },
        Qt::QueuedConnection);
}

}  // namespace varnel::qt
