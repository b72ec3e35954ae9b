#include <varnel/qt/qt_host.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QAudioDevice>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMediaDevices>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QSoundEffect>
#include <QStyle>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QUrl>
#include <QWindow>

#include <varnel/qt/card_printer.h>
#include <varnel/qt/card_view.h>
#include <varnel/qt/help_file.h>
#include <varnel/qt/paper.h>
#include <varnel/status.h>
#include <varnel/text_rules.h>
#include <varnel/windows.h>

#include "help_viewer.h"
#include "print_queue.h"
#include "wave.h"

namespace varnel::qt {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

constexpr WindowId main_id = 1;

}  // namespace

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

// ---- the host ----

QtHost::QtHost(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
    data_folder_ = QCoreApplication::applicationDirPath();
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
    main_->setWindowTitle(spec.title);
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
    if (!run.result) loop.exec();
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
                          qobject_cast<QFileDialog*>(top) || qobject_cast<QPrintDialog*>(top) ||
                          qobject_cast<QMessageBox*>(top) ||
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

// ---- dialogs ----

// The file list's columns show their texts whole ("20.0 KiB", "SQLite3 database", the
// date with its time): each column gets the width its longest text needs once the folder
// is read, and the dialog grows, within the screen, until they all fit beside the name.
void QtHost::fit_file_columns(QFileDialog& dlg) {
    dlg.resize(std::max(dlg.width(), 760), std::max(dlg.height(), 460));
    auto* model = dlg.findChild<QFileSystemModel*>();
    auto* tree = dlg.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!model || !tree) return;
    QPointer<QFileDialog> guard(&dlg);
    const auto fit = [guard, tree] {
        if (!guard) return;
        QHeaderView* header = tree->header();
        int needed = 0;
        for (int c = 0; c < header->count(); ++c) {
            if (header->isSectionHidden(c)) continue;
            const int wide = std::max(static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(c),
                                      header->sectionSizeHint(c));
            header->resizeSection(c, wide);
            needed += wide;
        }
        const int missing = needed - tree->viewport()->width();
        if (missing <= 0) {
            // Room to spare goes to the names.
            header->resizeSection(0, header->sectionSize(0) - missing);
            return;
        }
        QRect room = guard->screen() ? guard->screen()->availableGeometry() : QRect();
        int width = guard->width() + missing + 8;
        if (room.isValid()) width = std::min(width, room.width());
        guard->resize(width, guard->height());
        if (room.isValid() && guard->frameGeometry().right() > room.right())
            guard->move(std::max(room.left(), room.right() - guard->frameGeometry().width()),
                        guard->y());
    };
    connect(model, &QFileSystemModel::directoryLoaded, &dlg, [fit] { QTimer::singleShot(0, fit); });
    connect(model, &QFileSystemModel::layoutChanged, &dlg, [fit] { QTimer::singleShot(0, fit); });
}

int QtHost::filebox(int kind, const std::string& title, const std::string& mask, std::string& name,
                    WindowId owner) {
    QFileDialog dlg(window_widget(owner) ? window_widget(owner) : main_.data(), qs(title));
    dlg.setObjectName(QStringLiteral("filebox"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setOption(QFileDialog::DontConfirmOverwrite);  // asked below, in our own words
    const bool opening = kind == filebox_kind::open;
    dlg.setAcceptMode(opening ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dlg.setFileMode(opening ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QString m = qs(mask);
    if (!m.isEmpty()) {
        // "*.CPR" also finds "x.cpr": file names differ in case here, not where the files came
        // from.
        QStringList patterns = m.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QStringList both;
        for (const QString& p : patterns) {
            both << p;
            if (p.toLower() != p) both << p.toLower();
        }
        dlg.setNameFilters({QStringLiteral("%1 (%2)").arg(m, both.join(QLatin1Char(' '))),
                            QObject::tr("All files (*)")});
        if (!opening && patterns.size() == 1 && patterns[0].startsWith(QLatin1String("*.")))
            dlg.setDefaultSuffix(patterns[0].mid(2));
    }
    if (!name.empty()) dlg.selectFile(qs(name));
    connect(&dlg, &QDialog::finished, this, [this] {
        if (observer_) observer_->wait_over();
    });
    fit_file_columns(dlg);

    for (;;) {
        if (observer_) {
            HostObserver::WaitInfo info;
            info.kind = HostObserver::Wait::file_dialog;
            info.widget = &dlg;
            info.filebox_kind = kind;
            observer_->waiting(info);
        }
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) {
            if (observer_) observer_->filebox_answered(kind, title, mask, nullptr);
            return status::cancelled;
        }
        const QString path = dlg.selectedFiles().first();
        if (!opening && QFileInfo::exists(path)) {
            QMessageBox ask(QMessageBox::Question, qs(title),
                            QObject::tr("%1 already exists.\nDo you want to replace it?")
                                .arg(QFileInfo(path).fileName()),
                            QMessageBox::Yes | QMessageBox::No, &dlg);
            ask.setObjectName(QStringLiteral("replace-question"));
            ask.setDefaultButton(QMessageBox::No);
            connect(&ask, &QDialog::finished, this, [this] {
                if (observer_) observer_->wait_over();
            });
            if (observer_) {
                HostObserver::WaitInfo info;
                info.kind = HostObserver::Wait::question;
                info.widget = &ask;
                observer_->waiting(info);
            }
            // Declining goes back to the file dialog, to choose another name or cancel.
            if (ask.exec() != QMessageBox::Yes) continue;
        }
        const std::string chosen = path.toStdString();
        name = chosen;
        if (observer_) observer_->filebox_answered(kind, title, mask, &chosen);
        return status::done;
    }
}

int QtHost::printbox(WindowId owner) {
    // Every job starts from the printer's own settings (copies, orientation, range): only
    // the printer chosen last, or the PDF file named last, carries over.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const QStringList printers = QPrinterInfo::availablePrinterNames();
    if (!last_printer_.isEmpty() && printers.contains(last_printer_)) {
        printer->setPrinterName(last_printer_);
    } else if (last_printer_.isEmpty() && !last_pdf_.isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(last_pdf_);
    }
    if (printers.isEmpty()) {
        // No printer is set up: the dialog can only write a PDF file, in the home folder.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(!last_pdf_.isEmpty()
                                       ? last_pdf_
                                       : QDir::home().filePath(QStringLiteral("Varnel cards.pdf")));
    }
    // The paper offered: the printer's own default, or the locale's for a PDF file.
    const QPageSize offered_paper = default_paper(*printer);
    printer->setPageSize(offered_paper);
    const auto target = [](const QPrinter& p) {
        return p.outputFormat() == QPrinter::PdfFormat ? QString() : p.printerName();
    };
    const QString offered_target = target(*printer);
    printer_ = std::move(printer);
    printer_chosen_ = false;

    QPrintDialog dlg(printer_.get(), window_widget(owner) ? window_widget(owner) : main_.data());
    dlg.setObjectName(QStringLiteral("printbox"));
    // Any pages of the job can be chosen; pages past its end are simply not there.
    dlg.setOptions(dlg.options() | QAbstractPrintDialog::PrintPageRange);
    dlg.setMinMax(1, 9999);
    dlg.setFromTo(0, 0);
    // The print system's own "Pages" field rejects every range here ("Invalid Pages
    // Definition"); "Pages from ... to ..." is the range the dialog offers.
    for (const char* broken : {"pagesRadioButton", "pagesLineEdit"})
        if (QWidget* w = dlg.findChild<QWidget*>(QLatin1String(broken))) w->setVisible(false);
    if (printers.isEmpty()) {
        auto* note =
            new QLabel(QObject::tr("No printer is set up: the cards will go to a PDF file."), &dlg);
        note->setObjectName(QStringLiteral("no-printer"));
        note->setWordWrap(true);
        QFont bold = note->font();
        bold.setBold(true);
        note->setFont(bold);
        if (auto* box = qobject_cast<QBoxLayout*>(dlg.layout())) box->insertWidget(0, note);
    }
    connect(&dlg, &QDialog::finished, this, [this] {
        if (observer_) observer_->wait_over();
    });
    if (observer_) {
        HostObserver::WaitInfo info;
        info.kind = HostObserver::Wait::print_dialog;
        info.widget = &dlg;
        observer_->waiting(info);
    }
    const int answer_code = dlg.exec();
    // The dialog is gone from the screen before anything is printed: what lay below it is
    // drawn again now, not when the job is done.
    dlg.hide();
    keep_screen_drawn(true);
    if (answer_code != QDialog::Accepted) {
        if (observer_) observer_->printbox_answered(nullptr);
        return status::cancelled;
    }
    printer_chosen_ = true;
    // The dialog keeps the paper of the printer shown first when another printer, or a
    // PDF file, is chosen: unless the person chose a paper, the one chosen takes its own.
    if (target(*printer_) != offered_target &&
        printer_->pageLayout().pageSize().isEquivalentTo(offered_paper))
        printer_->setPageSize(default_paper(*printer_));
    const bool pdf = printer_->outputFormat() == QPrinter::PdfFormat;
    last_printer_ = pdf ? QString() : printer_->printerName();
    if (pdf) last_pdf_ = printer_->outputFileName();
    const std::string answer =
        (pdf ? printer_->outputFileName() : printer_->printerName()).toStdString();
    if (observer_) observer_->printbox_answered(&answer);
    return status::done;
}

int QtHost::print(const PrintJob& job) {
    std::string problem;
    if (!printer_ || !printer_chosen_) {
        problem = "no printer was chosen for the job";
    } else {
        const bool queue = printer_->outputFormat() == QPrinter::NativeFormat;
        if (queue) problem = detail::queue_problem(printer_->printerName());
        if (problem.empty()) {
            const int drawn = draw_print_job(*printer_, job, format_, [this](int done, int pages) {
                show_pages_printed(done, pages);
                keep_screen_drawn();
            });
            const bool any_pages =
                !job.pages.empty() || (job.page_open && !job.open_page.cards.empty());
            if (drawn < 0)
                problem = queue ? "the printer " + printer_->printerName().toStdString() +
                                      " cannot be reached"
                                : "the file " + printer_->outputFileName().toStdString() +
                                      " cannot be written";
            else if (drawn == 0 && any_pages)
                problem = "the pages chosen are not in the job";
            else if (drawn > 0 && printer_->printerState() == QPrinter::Error)
                problem = "the printer reports an error";
            else if (drawn > 0 && queue)
                problem = detail::submission_problem();
            else if (drawn > 0 && !QFileInfo(printer_->outputFileName()).size())
                problem = "the file " + printer_->outputFileName().toStdString() + " is empty";
        }
    }
    end_job_on_screen();
    if (observer_) observer_->job_printed(job, problem.empty() ? nullptr : &problem);
    return problem.empty() ? status::done : status::failed;
}

// The progress cards kept up for a job show the share of its pages put on paper, in their
// number (the card's first number object).
void QtHost::show_pages_printed(int done, int pages) {
    const int percent = static_cast<int>(text::divide(done, pages) * 100.0);
    for (const QPointer<CardWindow>& w : lingering_) {
        if (!w || !w->on_paper || !w->shown) continue;
        Card& card = *w->on_paper;
        for (const ObjectDef& o : card.def().objects) {
            if (o.hidden ||
                (o.kind != Kind::short_int && o.kind != Kind::long_int && o.kind != Kind::real))
                continue;
            if (static_cast<int>(card.number(o.name)) != percent) {
                card.set_number(o.name, percent);
                w->shown->load(card);
            }
            break;
        }
    }
}

// The job is on paper (or could not be): the progress cards kept up for it go, input is
// taken again, and the cards below show what they now hold.
void QtHost::end_job_on_screen() {
    job_open_ = false;
    for (const QPointer<CardWindow>& w : lingering_) {
        if (!w) continue;
        w->hide();
        w->deleteLater();
    }
    lingering_.clear();
    redraw_changed_cards();
    keep_screen_drawn(true);
}

void QtHost::print_started(const PrintJob& job) {
    job_open_ = true;  // until print: the screen is kept drawn, input is refused
    if (observer_) observer_->job_started(job);
}

void QtHost::card_placed(const PrintJob& job) {
    if (observer_) observer_->card_placed(job);
}

void QtHost::message_box(const std::string& caption, const std::string& text, MessageIcon icon) {
    if (observer_) observer_->message_box_shown(caption, text, icon);
    // A stop and an error show the same critical icon.
    const QMessageBox::Icon i =
        icon == MessageIcon::information ? QMessageBox::Information : QMessageBox::Critical;
    QMessageBox box(i, qs(caption), qs(text), QMessageBox::Ok, main_.data());
    box.setObjectName(QStringLiteral("msgbox"));
    connect(&box, &QDialog::finished, this, [this] {
        if (observer_) observer_->wait_over();
    });
    if (observer_) {
        HostObserver::WaitInfo info;
        info.kind = HostObserver::Wait::message_box;
        info.widget = &box;
        observer_->waiting(info);
    }
    box.exec();
}

void QtHost::focus_requested(const Card& card, const std::string& object) {
    if (observer_) observer_->focus_requested(card, object);
}

// ---- sounds ----

int QtHost::load_sound(const std::string& file, int& sound) {
    sound = 0;
    const QString path = data_path(file);
    const auto info = detail::read_wave_info(path);
    if (!info) {
        if (observer_) observer_->sound_loaded(file, false);
        return status::sound_not_loaded;
    }
    // With no sound device the person would hear nothing: that is reported like a missing
    // file, so that the flow beeps instead. VARNEL_SOUND=silent plays into no device
    // (automated runs on machines without sound).
    const bool device = !QMediaDevices::audioOutputs().isEmpty();
    if (!device && qgetenv("VARNEL_SOUND") != "silent") {
        if (observer_) observer_->sound_loaded(file, false);
        return status::sound_not_loaded;
    }
    auto s = std::make_unique<Sound>();
    s->file = file;
    s->seconds = info->seconds;
    if (device) {
        s->effect = std::make_unique<QSoundEffect>();
        s->effect->setSource(QUrl::fromLocalFile(path));
        QElapsedTimer t;
        t.start();
        while (s->effect->status() == QSoundEffect::Loading && t.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        if (s->effect->status() == QSoundEffect::Error) {
            if (observer_) observer_->sound_loaded(file, false);
            return status::sound_not_loaded;
        }
    }
    sound = next_sound_++;
    sounds_[sound] = std::move(s);
    if (observer_) observer_->sound_loaded(file, true);
    return status::done;
}

void QtHost::play_sound(int sound) {
    const auto it = sounds_.find(sound);
    if (it == sounds_.end()) return;
    if (it->second->effect) it->second->effect->play();
    it->second->started.start();
    playing_ = sound;
    if (observer_) observer_->sound_played();
}

void QtHost::wait_sound() {
    if (observer_) observer_->sound_waited();
    const auto it = sounds_.find(playing_);
    if (it == sounds_.end() || !it->second->started.isValid()) return;
    Sound& s = *it->second;
    // Bounded by the sound's length: without a device the effect may claim to play for ever.
    const qint64 limit = static_cast<qint64>(s.seconds * 1000) + 100;
    while (s.started.elapsed() < limit) {
        if (s.effect && !s.effect->isPlaying() && s.started.elapsed() > 50) break;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
        QThread::msleep(5);
    }
}

void QtHost::eject_sound(int sound) {
    const auto it = sounds_.find(sound);
    if (it == sounds_.end()) return;
    if (it->second->effect) it->second->effect->stop();
    sounds_.erase(it);
    if (playing_ == sound) playing_ = 0;
    if (observer_) observer_->sound_ejected();
}

void QtHost::beep() {
    QApplication::beep();
    if (observer_) observer_->beeped();
}

// ---- help ----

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
