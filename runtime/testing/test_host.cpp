#include "test_host.h"

#include <stdexcept>

#include <varnel/status.h>

namespace varnel::testing {

void ScriptedHost::click(const std::string& button) {
    runs_.push_back([button](Card& card) { return Event::button(card.name(), button); });
}

void ScriptedHost::press_esc() {
    runs_.push_back([](Card&) { return Event::empty(); });
}

void ScriptedHost::close_box() {
    runs_.push_back([](Card&) { return Event::close_box(); });
}

std::vector<std::string> ScriptedHost::messages() const {
    std::vector<std::string> out;
    for (const Logged& l : log_)
        if (l.what == "run" && l.card == "UserMsgCard") out.push_back(l.detail);
    return out;
}

std::vector<ScriptedHost::Logged> ScriptedHost::entries(const std::string& what) const {
    std::vector<Logged> out;
    for (const Logged& l : log_)
        if (l.what == what) out.push_back(l);
    return out;
}

bool ScriptedHost::all_answers_used() const {
    return runs_.empty() && events_.empty() && files_.empty() && printers_.empty();
}

WindowId ScriptedHost::open_window(WindowId parent, const WindowSpec& spec) {
    (void)parent;
    log_.push_back({"open", spec.title, {}, spec.rect, spec.style});
    return next_window_++;
}

void ScriptedHost::close_window(WindowId window) {
    log_.push_back({"close", std::to_string(window), {}, {}, 0});
}

Event ScriptedHost::run_card(WindowId window, Card& card) {
    (void)window;
    // The message card's run is logged with its text, other runs with the focus object.
    std::string detail = card.name() == "UserMsgCard" && card.def().find("UserMsg") >= 0
                             ? card.text("UserMsg")
                             : card.chosen_object();
    log_.push_back({"run", card.name(), detail, {}, 0});
    if (runs_.empty())
        throw std::runtime_error("the flow ran card " + card.name() +
                                 " but the test gave no answer");
    CardAnswer answer = std::move(runs_.front());
    runs_.pop_front();
    return answer(card);
}

void ScriptedHost::draw_card(WindowId window, const Card& card) {
    (void)window;
    std::string detail;
    if (card.def().find("PJ-%") >= 0)
        detail = std::to_string(static_cast<long>(card.number("PJ-%")));
    log_.push_back({"draw", card.name(), detail, {}, 0});
}

Event ScriptedHost::wait_event(WindowId main_window) {
    (void)main_window;
    log_.push_back({"wait_event", {}, {}, {}, 0});
    if (events_.empty())
        throw std::runtime_error("the main window waited but the test gave no event");
    Event e = events_.front();
    events_.pop_front();
    return e;
}

int ScriptedHost::filebox(int kind, const std::string& title, const std::string& mask,
                          std::string& name, WindowId owner) {
    (void)owner;
    if (files_.empty())
        throw std::runtime_error("a file dialog \"" + title +
                                 "\" opened but the test gave no answer");
    std::string answer = files_.front();
    files_.pop_front();
    log_.push_back({"filebox", title, std::to_string(kind) + " " + mask + " " + answer, {}, 0});
    if (answer.empty()) return status::cancelled;
    name = answer;
    return status::done;
}

int ScriptedHost::printbox(WindowId owner) {
    (void)owner;
    if (printers_.empty())
        throw std::runtime_error("a printer dialog opened but the test gave no answer");
    const bool ok = printers_.front();
    printers_.pop_front();
    log_.push_back({"printbox", {}, ok ? "ok" : "cancel", {}, 0});
    return ok ? status::done : status::cancelled;
}

int ScriptedHost::print(const PrintJob& job) {
    log_.push_back({"print", job.name, std::to_string(job.pages.size()), {}, 0});
    jobs_.push_back(job);
    return prints_fail_ ? status::failed : status::done;
}

int ScriptedHost::load_sound(const std::string& file, int& sound) {
    log_.push_back({"sound", file, sounds_missing_ ? "missing" : "loaded", {}, 0});
    if (sounds_missing_) return status::sound_not_loaded;
    sound = next_sound_++;
    sounds_[sound] = file;
    return status::done;
}

void ScriptedHost::play_sound(int sound) {
    log_.push_back({"play", sounds_.count(sound) ? sounds_[sound] : std::string{}, {}, {}, 0});
}

void ScriptedHost::wait_sound() {
    log_.push_back({"wait_sound", {}, {}, {}, 0});
}

void ScriptedHost::eject_sound(int sound) {
    log_.push_back({"eject", sounds_.count(sound) ? sounds_[sound] : std::string{}, {}, {}, 0});
    sounds_.erase(sound);
}

void ScriptedHost::beep() {
    log_.push_back({"beep", {}, {}, {}, 0});
}

void ScriptedHost::open_help(const std::string& file, int context, WindowId owner) {
    (void)owner;
    log_.push_back({"help", file, std::to_string(context), {}, 0});
}

void ScriptedHost::close_help(const std::string& file) {
    log_.push_back({"close_help", file, {}, {}, 0});
}

void ScriptedHost::message_box(const std::string& caption, const std::string& text,
                               MessageIcon icon) {
    (void)icon;
    log_.push_back({"msgbox", caption, text, {}, 0});
}

void ScriptedHost::focus_requested(const Card& card, const std::string& object) {
    log_.push_back({"focus", card.name(), object, {}, 0});
}

HostGuard::HostGuard(Host& h) {
    set_host(&h);
}
HostGuard::~HostGuard() {
    set_host(nullptr);
}

}  // namespace varnel::testing
