#include <varnel/qt/driver.h>

#include <cstdio>
#include <cstdlib>

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include "driver_p.h"
#include "person_input.h"

namespace varnel::qt {

namespace {

Driver* g_active = nullptr;

}  // namespace

std::string Driver::Impl::waiting_for() const {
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

void Driver::Impl::schedule() {
    const std::uint64_t s = serial;
    QTimer::singleShot(0, &host, [this, s] { step(s); });
}

bool Driver::Impl::still(std::uint64_t s) const {
    return is_waiting && s == serial && !finished;
}

void Driver::Impl::step(std::uint64_t s) {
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
            return fail(a, "it had no effect: the program still waits for the " + waiting_for());
        // An action that leaves the program waiting (typing, choosing) is followed by
        // the next one once the events it caused are handled.
        if (still(s)) schedule();
        return;
    }
}

bool Driver::Impl::ends_wait(const ScriptAction& a) {
    const std::string& v = a.verb;
    return v == "menu" || v == "close" || v == "click" || v == "file" || v == "print" || v == "ok";
}

void Driver::Impl::fail(const ScriptAction& a, const std::string& why) {
    std::string text = a.verb;
    for (const std::string& arg : a.args) text += " " + arg;
    write({{"ev", "error"}, {"message", text + ": " + why}, {"line", a.line}});
    stop(3);
}

void Driver::Impl::stop(int code) {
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

}  // namespace varnel::qt
