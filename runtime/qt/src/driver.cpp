#include <varnel/qt/driver.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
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

#include <nlohmann/json.hpp>

#include <varnel/qt/card_view.h>

#include "person_input.h"

namespace varnel::qt {

namespace {

using json = nlohmann::ordered_json;

Driver* g_active = nullptr;

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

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

json value_json(const ObjectDef& o, const Value& v) {
    switch (o.kind) {
        case Kind::text:
            return v.text;
        case Kind::real:
            return v.number;
        case Kind::long_int:
        case Kind::short_int:
            return static_cast<long long>(v.number);
        case Kind::choice:
            return static_cast<int>(v.number);
        case Kind::list: {
            json a = json::array();
            if (v.type == Value::Type::list_numbers)
                for (const double d : v.numbers) a.push_back(d);
            else
                for (const std::string& t : v.texts) a.push_back(t);
            return a;
        }
        case Kind::button:
        case Kind::label:
            break;
    }
    return nullptr;
}

// Every object with a value, in card order: {object: value}.
template <typename Get>
json values_json(const CardDef& def, Get get) {
    json out = json::object();
    for (std::size_t i = 0; i < def.objects.size(); ++i) {
        const ObjectDef& o = def.objects[i];
        if (o.kind == Kind::button || o.kind == Kind::label) continue;
        out[o.name] = value_json(o, get(static_cast<int>(i)));
    }
    return out;
}

json card_values(const Card& card) {
    return values_json(card.def(), [&](int i) { return card.get(i); });
}

const char* icon_name(MessageIcon i) {
    switch (i) {
        case MessageIcon::information:
            return "information";
        case MessageIcon::stop:
            return "stop";
        case MessageIcon::error:
            return "error";
    }
    return "error";
}

}  // namespace

struct Driver::Impl {
    Impl(Driver& owner, QtHost& h) : self(owner), host(h) {}

    Driver& self;
    QtHost& host;
    std::vector<ScriptAction> actions;
    std::size_t next = 0;
    std::ofstream file;
    std::ostream* out = &std::cout;

    std::map<std::string, CardSet*> cards;
    std::string main_module;
    std::string running_module;
    std::string message_card = "UserMsgCard";
    std::string message_object = "UserMsg";

    bool is_waiting = false;
    WaitInfo wait;
    std::uint64_t serial = 0;
    bool confirm_replace = false;

    // The job whose start and cards were written as they happened (its end then says
    // only the page count).
    const PrintJob* live_job = nullptr;

    std::optional<json> pending_sound;
    std::string last_sound;
    bool finished = false;

    // ---- transcript ----

    void put(const json& j) {
        *out << j.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
        out->flush();
    }
    void write(const json& j) {
        flush_sound();
        put(j);
    }
    void flush_sound() {
        if (!pending_sound) return;
        const json s = *pending_sound;
        pending_sound.reset();
        put(s);
    }

    // ---- waiting and acting ----

    std::string waiting_for() const {
        switch (wait.kind) {
            case Wait::main_window:
                return "main window";
            case Wait::card_run:
                return "card " + (wait.card ? wait.card->name() : std::string("?"));
            case Wait::file_dialog:
                return "file dialog";
            case Wait::print_dialog:
                return "printer dialog";
            case Wait::message_box:
                return "message box";
            case Wait::question:
                return "question";
        }
        return "input";
    }

    void schedule() {
        const std::uint64_t s = serial;
        QTimer::singleShot(0, &host, [this, s] { step(s); });
    }

    bool still(std::uint64_t s) const { return is_waiting && s == serial && !finished; }

    void step(std::uint64_t s) {
        if (!still(s)) return;
        for (;;) {
            if (next >= actions.size()) {
                write({{"ev", "end"}, {"waiting", waiting_for()}});
                stop(4);
                return;
            }
            const ScriptAction& a = actions[next++];
            if (!a.problem.empty()) return fail(a, a.problem);
            if (a.verb == "dump") {
                if (const std::string why = dump(a.args[0]); !why.empty()) return fail(a, why);
                continue;
            }
            if (a.verb == "shot") {
                if (const std::string why = shot(a); !why.empty()) return fail(a, why);
                if (!still(s)) return;
                continue;
            }
            if (a.verb == "sleep") {
                bool ok = false;
                const int ms = qs(a.args[0]).toInt(&ok);
                if (!ok || ms < 0) return fail(a, "a sleep takes milliseconds");
                input::wait(ms);
                if (!still(s)) return;
                continue;
            }
            if (const std::string why = perform(a); !why.empty()) return fail(a, why);
            // A click, a menu command, a dialog answer ends what the program waits for at
            // once; one that leaves it waiting as before was not carried out.
            if (ends_wait(a) && still(s))
                return fail(a,
                            "it had no effect: the program still waits for the " + waiting_for());
            // An action that leaves the program waiting (typing, choosing) is followed by
            // the next one once the events it caused are handled.
            if (still(s)) schedule();
            return;
        }
    }

    static bool ends_wait(const ScriptAction& a) {
        const std::string& v = a.verb;
        return v == "menu" || v == "close" || v == "click" || v == "file" || v == "print" ||
               v == "ok";
    }

    // The screen as a person sees it, or the active window with its frame, as a PNG file.
    std::string shot(const ScriptAction& a) {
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
        const QPixmap picture =
            screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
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
    static void settle_screen() {
        for (int i = 0; i < 3; ++i) {
            QGuiApplication::sync();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
            input::wait(15);
        }
    }

    void fail(const ScriptAction& a, const std::string& why) {
        std::string text = a.verb;
        for (const std::string& arg : a.args) text += " " + arg;
        write({{"ev", "error"}, {"message", text + ": " + why}, {"line", a.line}});
        stop(3);
    }

    void stop(int code) {
        finished = true;
        write({{"ev", "exit"}, {"code", code}});
        if (self.terminate_) {
            self.terminate_(code);
            return;
        }
        out->flush();
        std::fflush(nullptr);
        std::_Exit(code);
    }

    std::string dump(const std::string& name) {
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

    std::string not_waiting_for(const char* what) const {
        return std::string("the program waits for the ") + waiting_for() + ", not for " + what;
    }

    std::string perform(const ScriptAction& a) {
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

    std::string menu(const std::string& text) {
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

    std::string close() {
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

    std::string key(const std::string& name) {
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
            target = wait.widget && wait.widget->focusWidget() ? wait.widget->focusWidget()
                                                               : wait.widget;
        if (!target) return "no window has the keyboard";
        input::press_key(target, k);
        return {};
    }

    std::string type(CardView* view, const ObjectDef& o, QWidget* w, const std::string& text) {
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

    std::string choose(CardView* view, const ObjectDef& o, const std::string& n_text) {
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

    std::string select(const ObjectDef& o, QWidget* w, const std::string& n_text) {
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

    std::string choose_file(const std::string& path) {
        if (wait.kind != Wait::file_dialog) return not_waiting_for("a file dialog");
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

    std::string cancel(QDialog* dlg) {
        if (auto* box = dlg->findChild<QDialogButtonBox*>()) {
            if (QAbstractButton* b = box->button(QDialogButtonBox::Cancel)) {
                input::click(b);
                return {};
            }
        }
        input::press_key(dlg, Qt::Key_Escape);
        return {};
    }

    std::string print(const std::string& pdf) {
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
    std::string confirm(QDialog* dlg) {
        QAbstractButton* button = nullptr;
        if (auto* box = dlg->findChild<QDialogButtonBox*>())
            button = box->button(QDialogButtonBox::Ok);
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

    std::string ok() {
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
};

// ---- Driver ----

std::optional<Driver::Arguments> Driver::arguments(const QStringList& command_line) {
    Arguments a;
    bool have = false;
    for (qsizetype i = 1; i < command_line.size(); ++i) {
        const QString& arg = command_line[i];
        if (arg == QLatin1String("--script") && i + 1 < command_line.size()) {
            a.script = command_line[++i];
            have = true;
        } else if (arg == QLatin1String("--transcript") && i + 1 < command_line.size()) {
            a.transcript = command_line[++i];
        }
    }
    if (!have) return std::nullopt;
    return a;
}

Driver::Driver(QtHost& host, const Arguments& args) : d_(std::make_unique<Impl>(*this, host)) {
    g_active = this;
    host.set_observer(this);
    if (!args.transcript.isEmpty()) {
        d_->file.open(args.transcript.toStdString(), std::ios::binary | std::ios::trunc);
        if (!d_->file)
            problem_ = "the transcript " + args.transcript.toStdString() + " cannot be written";
        else
            d_->out = &d_->file;
    }
    QFile script(args.script);
    if (!script.open(QIODevice::ReadOnly)) {
        if (problem_.empty())
            problem_ = "the script " + args.script.toStdString() + " cannot be read";
        return;
    }
    const QByteArray text = script.readAll();
    d_->actions =
        parse_script(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

Driver::~Driver() {
    if (g_active == this) g_active = nullptr;
    if (d_->host.observer() == this) d_->host.set_observer(nullptr);
}

Driver* Driver::active() {
    return g_active;
}

void Driver::register_cards(const std::string& module, CardSet& cards) {
    if (d_->cards.empty()) d_->main_module = module;
    d_->cards[module] = &cards;
}

void Driver::set_running_module(const std::string& module) {
    d_->running_module = module;
}

Driver::ModuleScope::ModuleScope(const std::string& module) {
    if (Driver* d = active()) {
        outer_ = d->d_->running_module;
        d->set_running_module(module);
    }
}

Driver::ModuleScope::~ModuleScope() {
    if (Driver* d = active()) d->set_running_module(outer_);
}

void Driver::set_message_card(std::string card, std::string object) {
    d_->message_card = std::move(card);
    d_->message_object = std::move(object);
}

int Driver::finish(int code) {
    if (!d_->finished) {
        d_->finished = true;
        d_->write({{"ev", "exit"}, {"code", code}});
    }
    return code;
}

void Driver::waiting(const WaitInfo& info) {
    d_->wait = info;
    d_->is_waiting = true;
    ++d_->serial;
    if (info.kind == Wait::question && d_->confirm_replace) {
        // The question that follows choosing an existing name: the choice answers it.
        d_->confirm_replace = false;
        const std::uint64_t s = d_->serial;
        QTimer::singleShot(0, &d_->host, [this, s] {
            if (!d_->still(s)) return;
            if (auto* box = qobject_cast<QMessageBox*>(d_->wait.widget))
                if (QAbstractButton* yes = box->button(QMessageBox::Yes)) input::click(yes);
        });
        return;
    }
    d_->confirm_replace = false;
    d_->schedule();
}

void Driver::wait_over() {
    d_->is_waiting = false;
}

void Driver::main_window_shown(ShowState show) {
    d_->write({{"ev", "start"}, {"show", show_state_name(show)}});
}

static json rect_json(const Rect& r) {
    return json::array({r.left, r.top, r.right, r.bottom});
}

void Driver::window_opened(WindowId, const WindowSpec& spec) {
    d_->write({{"ev", "window"},
               {"op", "open"},
               {"title", spec.title},
               {"rect", rect_json(spec.rect)},
               {"caption", (spec.style & window_style::caption) != 0}});
}

void Driver::window_closed(WindowId, const WindowSpec& spec) {
    d_->write({{"ev", "window"},
               {"op", "close"},
               {"title", spec.title},
               {"rect", rect_json(spec.rect)},
               {"caption", (spec.style & window_style::caption) != 0}});
}

void Driver::run_started(const Card& card, const std::string& focus, unsigned window_style) {
    if (card.name() == d_->message_card && card.def().find(d_->message_object) >= 0) {
        d_->write({{"ev", "message"},
                   {"text", card.text(d_->message_object)},
                   {"sound", d_->last_sound},
                   {"icon", (window_style & window_style::icon_stop) ? "stop" : "information"}});
    }
    json j = {{"ev", "run"}, {"card", card.name()}, {"focus", nullptr}};
    if (!focus.empty()) j["focus"] = focus;
    d_->write(j);
}

static json event_json(const std::string* card, const Event& e) {
    json j = {{"ev", "event"}};
    j["card"] = card ? json(*card) : json(nullptr);
    j["kind"] = event_kind_name(e.kind);
    if (e.kind == Event::Kind::button) j["object"] = e.object;
    if (e.kind == Event::Kind::menu) j["menu"] = json::array({e.menu, e.item});
    return j;
}

void Driver::run_ended(const Card& card, const Event& event) {
    d_->write(event_json(&card.name(), event));
}

void Driver::main_event(const Event& event) {
    d_->write(event_json(nullptr, event));
}

void Driver::card_drawn(const Card& card) {
    d_->write({{"ev", "draw"}, {"card", card.name()}, {"values", card_values(card)}});
}

void Driver::sound_loaded(const std::string& file, bool loaded) {
    // Written when the next thing happens, so that it can tell whether the flow waited.
    d_->flush_sound();
    d_->last_sound = file;
    d_->pending_sound = json{{"ev", "sound"}, {"file", file}, {"loaded", loaded}, {"wait", false}};
}

void Driver::sound_waited() {
    if (d_->pending_sound) {
        (*d_->pending_sound)["wait"] = true;
        d_->flush_sound();
    }
}

void Driver::sound_ejected() {
    d_->flush_sound();
}

void Driver::beeped() {
    d_->write({{"ev", "beep"}});
}

void Driver::focus_requested(const Card& card, const std::string& object) {
    d_->write({{"ev", "focus"}, {"card", card.name()}, {"object", object}});
}

void Driver::filebox_answered(int kind, const std::string& title, const std::string& mask,
                              const std::string* answer) {
    d_->write({{"ev", "filebox"},
               {"kind", kind},
               {"title", title},
               {"mask", mask},
               {"answer", answer ? json(*answer) : json(nullptr)}});
}

void Driver::printbox_answered(const std::string* answer) {
    d_->write({{"ev", "printbox"}, {"answer", answer ? json(*answer) : json(nullptr)}});
}

static json printed_json(const PrintedCard& c, std::size_t page) {
    const json values = values_json(*c.def, [&](int i) {
        return static_cast<std::size_t>(i) < c.values.size() ? c.values[static_cast<std::size_t>(i)]
                                                             : Value{};
    });
    return {{"ev", "print"},      {"page", page},   {"card", c.def->name},
            {"option", c.option}, {"mode", c.mode}, {"values", values}};
}

void Driver::job_started(const PrintJob& job) {
    d_->live_job = &job;
    d_->write({{"ev", "job"}, {"op", "start"}, {"name", job.name}});
}

void Driver::card_placed(const PrintJob& job) {
    if (d_->live_job != &job) return;
    // The card just placed: the last of the open page, or of the page it ended.
    const bool open = job.page_open && !job.open_page.cards.empty();
    if (!open && job.pages.empty()) return;
    const PrintedPage& page = open ? job.open_page : job.pages.back();
    const std::size_t number = job.pages.size() + (open ? 1 : 0);
    if (!page.cards.empty() && page.cards.back().def)
        d_->write(printed_json(page.cards.back(), number));
}

void Driver::job_printed(const PrintJob& job, const std::string* problem) {
    std::vector<const PrintedPage*> pages;
    for (const PrintedPage& p : job.pages) pages.push_back(&p);
    if (job.page_open && !job.open_page.cards.empty()) pages.push_back(&job.open_page);
    if (d_->live_job == &job) {
        d_->live_job = nullptr;  // start and cards are written already
    } else {
        d_->write({{"ev", "job"}, {"op", "start"}, {"name", job.name}});
        for (std::size_t n = 0; n < pages.size(); ++n)
            for (const PrintedCard& c : pages[n]->cards)
                if (c.def) d_->write(printed_json(c, n + 1));
    }
    json end = {{"ev", "job"},
                {"op", "end"},
                {"name", job.name},
                {"pages", pages.size()},
                {"printed", !problem}};
    if (problem) end["problem"] = *problem;
    d_->write(end);
}

void Driver::help_called(bool open, const std::string& file, int context) {
    d_->write(
        {{"ev", "help"}, {"op", open ? "open" : "close"}, {"file", file}, {"context", context}});
}

void Driver::message_box_shown(const std::string& caption, const std::string& text,
                               MessageIcon icon) {
    d_->write({{"ev", "msgbox"}, {"caption", caption}, {"text", text}, {"icon", icon_name(icon)}});
}

}  // namespace varnel::qt
