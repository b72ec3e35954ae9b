// Carrying out a script's actions as a person's keyboard and mouse input on the widgets.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <varnel/file_home.h>

#include "driver_p.h"
#include "person_input.h"

namespace varnel::qt {

namespace {

QString without_mnemonic(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out;
}

}  // namespace

// The screen as a person sees it, or the active window with its frame, as a PNG file.
std::string Driver::Impl::shot(const ScriptAction& a) {
    const bool window = a.args.size() > 1 && a.args[1] == "window";
    if (a.args.size() > 1 && !window && a.args[1] != "screen")
        return "a shot is of the \"screen\" or the active \"window\", not " + a.args[1];
    settle_screen();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return "there is no screen";
    QRect area = screen->geometry();
    if (window) {
        QWidget* active = QApplication::activeWindow();
        if (!active && wait.widget) active = wait.widget->window();
        if (!active) return "no window is active";
        area = active->frameGeometry();
    }
    const QPixmap picture = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    if (picture.isNull()) return "the screen cannot be read";
    const QString path = QFileInfo(qs(a.args[0])).absoluteFilePath();
    if (!picture.save(path, "PNG")) return "the picture cannot be written to " + a.args[0];
    write({{"ev", "shot"},
           {"file", path.toStdString()},
           {"size", json::array({picture.width(), picture.height()})}});
    return {};
}

// Lets the window system show what the program has drawn: windows just opened are
// mapped and framed, windows just closed are gone and what lay below is drawn again.
void Driver::Impl::settle_screen() {
    for (int i = 0; i < 3; ++i) {
        QGuiApplication::sync();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
        input::wait(15);
    }
}

std::string Driver::Impl::dump(const std::string& name) {
    CardSet* set = nullptr;
    if (const auto it = cards.find(running_module); it != cards.end() && it->second->has(name))
        set = it->second;
    else if (CardSet* offered = module_cards(running_module); offered && offered->has(name))
        set = offered;
    else if (const auto m = cards.find(main_module); m != cards.end() && m->second->has(name))
        set = m->second;
    if (!set) return "no card " + name + " in the module that runs";
    Card& card = set->card(name);
    if (host.running_card() == &card) host.sync_running_card();  // what is typed so far
    write({{"ev", "dump"}, {"card", name}, {"values", card_values(card)}});
    return {};
}

std::string Driver::Impl::not_waiting_for(const char* what) const {
    return std::string("the program waits for the ") + waiting_for() + ", not for " + what;
}

std::string Driver::Impl::perform(const ScriptAction& a) {
    const std::string& v = a.verb;
    if (v == "menu") return menu(a.args[0]);
    if (v == "close") return close();
    if (v == "key") return key(a.args[0]);
    if (v == "ok") return ok();
    if (v == "file") return choose_file(a.args[0]);
    if (v == "print") return print(a.args[0]);
    if (wait.kind != Wait::card_run) return not_waiting_for("a card");
    CardView* view = wait.view;
    const CardDef& def = view->def();
    const std::string& object = a.args[0];
    const int index = def.find(object);
    if (index < 0) return "card " + def.name + " has no object " + object;
    const ObjectDef& o = def.objects[static_cast<std::size_t>(index)];
    QWidget* w = view->widget(object);
    if (!w || !w->isVisible()) return "object " + object + " is not shown";
    if (!w->isEnabled()) return "object " + object + " is disabled";
    if (v == "click") {
        if (o.kind != Kind::button) return "object " + object + " is not a button";
        input::click(w);
        return {};
    }
    if (v == "type") return type(view, o, w, a.args[1]);
    if (v == "choose") return choose(view, o, a.args[1]);
    if (v == "select") return select(o, w, a.args[1]);
    return "unknown action";
}

std::string Driver::Impl::menu(const std::string& text) {
    if (wait.kind != Wait::main_window) return not_waiting_for("the main window");
    for (int m = 1; QMenu* menu = host.menu(m); ++m) {
        for (int i = 1; QAction* action = host.menu_action(m, i); ++i) {
            if (action->isSeparator() || without_mnemonic(action->text()).toStdString() != text)
                continue;
            if (!action->isEnabled()) return "the menu command is disabled";
            // Open the menu from the menu bar and click the item, as a person would.
            QMenuBar* bar = host.main_window()->menuBar();
            const QRect at = bar->actionGeometry(menu->menuAction());
            menu->popup(bar->mapToGlobal(at.bottomLeft()));
            if (menu->isVisible()) {
                const QRect r = menu->actionGeometry(action);
                input::click(menu, r.center());
            }
            if (menu->isVisible()) menu->hide();
            if (is_waiting && wait.kind == Wait::main_window)
                action->trigger();  // the click missed
            return {};
        }
    }
    return "no menu command \"" + text + "\"";
}

std::string Driver::Impl::close() {
    if (wait.kind == Wait::main_window) {
        host.main_window()->close();
        return {};
    }
    if (wait.kind == Wait::card_run) {
        QWidget* w = host.window_widget(wait.window);
        const bool has_box = w && (w->windowFlags() & Qt::WindowCloseButtonHint);
        if (!has_box) return "the window of card " + wait.card->name() + " has no close box";
        w->close();
        return {};
    }
    return not_waiting_for("a window with a close box");
}

std::string Driver::Impl::key(const std::string& name) {
    Qt::Key k;
    if (name == "Esc" || name == "Escape")
        k = Qt::Key_Escape;
    else if (name == "F1")
        k = Qt::Key_F1;
    else if (name == "Enter" || name == "Return")
        k = Qt::Key_Return;
    else if (name == "Tab")
        k = Qt::Key_Tab;
    else
        return "unknown key " + name + " (Esc, F1, Enter, Tab)";
    // The key goes where the keyboard is in the waiting window (the help viewer, say,
    // may have it for the moment).
    QWidget* target = QApplication::focusWidget();
    if (!target || !wait.widget || target->window() != wait.widget->window())
        target =
            wait.widget && wait.widget->focusWidget() ? wait.widget->focusWidget() : wait.widget;
    if (!target) return "no window has the keyboard";
    input::press_key(target, k);
    return {};
}

std::string Driver::Impl::type(CardView* view, const ObjectDef& o, QWidget* w,
                               const std::string& text) {
    if (o.kind != Kind::text && o.kind != Kind::real && o.kind != Kind::long_int &&
        o.kind != Kind::short_int)
        return "object " + o.name + " is not an entry";
    const QString typed = qs(text);
    for (const QChar c : typed)
        if (!input::typeable(c))
            return "character U+" +
                   QString::number(c.unicode(), 16)
                       .rightJustified(4, QLatin1Char('0'))
                       .toUpper()
                       .toStdString() +
                   " cannot be typed";
    // Into the entry by a click, emptied, then typed key by key.
    QWidget* click_at = w;
    if (auto* notes = qobject_cast<QPlainTextEdit*>(w)) click_at = notes->viewport();
    input::click(click_at);
    w->setFocus(Qt::MouseFocusReason);
    view->empty_entry(o.name);
    input::type(w, typed);
    return {};
}

std::string Driver::Impl::choose(CardView* view, const ObjectDef& o, const std::string& n_text) {
    if (o.kind != Kind::choice) return "object " + o.name + " is not a choice";
    bool ok = false;
    const int n = qs(n_text).toInt(&ok);
    const QList<QAbstractButton*> buttons = view->choice_buttons(o.name);
    if (!ok || n < 0 || n > buttons.size())
        return "choice " + o.name + " has choices 1 to " + std::to_string(buttons.size()) +
               " (0 for none)";
    const auto click = [](QAbstractButton* b) {
        input::click(b, QPoint(std::min(8, b->width() / 2), b->height() / 2));
    };
    if (n == 0) {
        for (QAbstractButton* b : buttons) {
            if (!b->isChecked()) continue;
            if (o.style == ChoiceStyle::check_boxes)
                click(b);  // unticking gives none
            else
                view->clear_choice(o.name);  // option buttons cannot be unpicked by a click
        }
        return {};
    }
    QAbstractButton* b = buttons[n - 1];
    if (!b->isChecked()) click(b);
    if (!b->isChecked())
        return "choice " + std::to_string(n) + " of " + o.name + " could not be picked";
    return {};
}

std::string Driver::Impl::select(const ObjectDef& o, QWidget* w, const std::string& n_text) {
    auto* list = qobject_cast<QListWidget*>(w);
    if (o.kind != Kind::list || !list) return "object " + o.name + " is not a list";
    if (list->selectionMode() == QAbstractItemView::NoSelection)
        return "list " + o.name + " cannot be highlighted";
    bool ok = false;
    const int n = qs(n_text).toInt(&ok);
    if (!ok || n < 1 || n > list->count())
        return "list " + o.name + " has lines 1 to " + std::to_string(list->count());
    QListWidgetItem* item = list->item(n - 1);
    list->scrollToItem(item);
    input::click(list->viewport(), list->visualItemRect(item).center());
    if (!item->isSelected())
        return "line " + std::to_string(n) + " of " + o.name + " could not be highlighted";
    return {};
}

// With the files on a server, the file box lists the server's files: a path names the
// server's file of its bare name, whatever its folders (no local file is needed).
std::string Driver::Impl::choose_server_file(const std::string& path) {
    auto* dlg = qobject_cast<QDialog*>(wait.widget);
    if (!dlg) return "the file dialog is gone";
    if (path == "cancel") return cancel(dlg);
    const QString name = qs(bare_name(path));
    bool exists = false;
    try {
        exists = !file_home()->names(name.toStdString()).empty();
    } catch (const StoreError&) {
        exists = false;
    }
    if (wait.filebox_kind == filebox_kind::open && !exists)
        return "there is no file " + name.toStdString() + " on " + file_home()->where() +
               " to open";
    auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!edit) return "the file dialog has no file name box";
    edit->setFocus(Qt::MouseFocusReason);
    edit->setText(name);
    confirm_replace = true;  // choosing a name that exists means replacing it
    input::press_key(edit, Qt::Key_Return);
    return {};
}

std::string Driver::Impl::choose_file(const std::string& path) {
    if (wait.kind != Wait::file_dialog) return not_waiting_for("a file dialog");
    if (file_home()) return choose_server_file(path);
    auto* dlg = qobject_cast<QFileDialog*>(wait.widget);
    if (!dlg) return "the file dialog is gone";
    if (path == "cancel") return cancel(dlg);
    if (wait.filebox_kind == filebox_kind::open && !QFileInfo(qs(path)).isFile())
        return "there is no file " + path + " to open";
    auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (!edit) return "the file dialog has no file name box";
    // The dialog moves to the path's folder and the path goes into the name box (set
    // whole, so that typing does not fight the dialog's completion), then Enter chooses
    // it. The box is filled here: the dialog leaves it alone once it has the focus.
    const QString absolute = QFileInfo(qs(path)).absoluteFilePath();
    dlg->selectFile(absolute);
    edit->setFocus(Qt::MouseFocusReason);
    edit->setText(absolute);
    confirm_replace = true;  // choosing a name that exists means replacing it
    input::press_key(edit, Qt::Key_Return);
    return {};
}

std::string Driver::Impl::cancel(QDialog* dlg) {
    if (auto* box = dlg->findChild<QDialogButtonBox*>()) {
        if (QAbstractButton* b = box->button(QDialogButtonBox::Cancel)) {
            input::click(b);
            return {};
        }
    }
    input::press_key(dlg, Qt::Key_Escape);
    return {};
}

std::string Driver::Impl::print(const std::string& pdf) {
    if (wait.kind != Wait::print_dialog) return not_waiting_for("a printer dialog");
    auto* dlg = qobject_cast<QPrintDialog*>(wait.widget);
    if (!dlg) return "the printer dialog is gone";
    if (pdf == "cancel") return cancel(dlg);
    if (pdf == "system") return confirm(dlg);
    // Print to a PDF file: the choice a person makes with the dialog's file printer.
    const QString path = QFileInfo(qs(pdf)).absoluteFilePath();
    dlg->printer()->setOutputFormat(QPrinter::PdfFormat);
    dlg->printer()->setOutputFileName(path);
    dlg->done(QDialog::Accepted);
    return {};
}

// The dialog's Print button, pressed as it stands: the printer it shows. Whether to
// overwrite the PDF file it shows is answered Yes, as choosing a file that exists with
// `file` replaces it; any other question (a field it rejects) is not the script's to
// answer: it is reported and the run ends.
std::string Driver::Impl::confirm(QDialog* dlg) {
    QAbstractButton* button = nullptr;
    if (auto* box = dlg->findChild<QDialogButtonBox*>()) button = box->button(QDialogButtonBox::Ok);
    std::string asked;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, dlg, [&] {
        auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!question || question == dlg) return;
        QAbstractButton* yes = question->button(QMessageBox::Yes);
        if (yes && question->text().contains(QLatin1String("already exists"))) {
            input::click(yes);
            return;
        }
        asked = question->text().toStdString();
        question->reject();
    });
    watch.start();
    if (button)
        input::click(button);
    else
        dlg->accept();
    watch.stop();
    if (!asked.empty()) return "the printer dialog asks \"" + asked + "\"";
    return {};
}

std::string Driver::Impl::ok() {
    if (wait.kind != Wait::message_box && wait.kind != Wait::question)
        return not_waiting_for("a message box");
    auto* box = qobject_cast<QMessageBox*>(wait.widget);
    if (!box) return "the message box is gone";
    QAbstractButton* b = box->button(QMessageBox::Ok);
    if (!b) b = box->button(QMessageBox::Yes);
    if (!b) return "the message box has no OK button";
    input::click(b);
    return {};
}

}  // namespace varnel::qt
