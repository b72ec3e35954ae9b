#include "unattended_host.h"

#include <varnel/status.h>

namespace varnel::cli {
namespace {

constexpr const char* message_card = "UserMsgCard";
constexpr const char* message_text = "UserMsg";
constexpr const char* message_ok = "MsgOkBtn";
// A card run more often than this has its module going round in a loop the plan does not
// end: the run is given up.
constexpr int most_runs = 8;

}  // namespace

WindowId UnattendedHost::open_window(WindowId, const WindowSpec&) {
    return next_window_++;
}

void UnattendedHost::close_window(WindowId) {}

Event UnattendedHost::run_card(WindowId, Card& card) {
    if (card.name() == message_card) {
        messages_.push_back(card.text(message_text));
        return Event::button(card.name(), message_ok);
    }
    const auto plan = plans_.find(card.name());
    if (plan == plans_.end())
        throw UnplannedQuestion("the report asked for " + card.name() +
                                ", which the command line has no answer for");
    const int before = runs_[card.name()]++;
    if (before >= most_runs + static_cast<int>(plan->second.presses.size()))
        throw UnplannedQuestion("the report went on asking for " + card.name());
    const CardPlan& p = plan->second;
    const auto at = static_cast<std::size_t>(before);
    if (at < p.presses.size() && messages_.empty()) {
        if (p.presses[at].fill) p.presses[at].fill(card);
        return Event::button(card.name(), p.presses[at].button);
    }
    return Event::button(card.name(), p.leave);
}

void UnattendedHost::draw_card(WindowId, const Card& card) {
    if (drawn_) drawn_(card);
}

Event UnattendedHost::wait_event(WindowId) {
    throw UnplannedQuestion("the report waited for the main window");
}

int UnattendedHost::filebox(int, const std::string&, const std::string&, std::string& name,
                            WindowId) {
    if (files_.empty() || !messages_.empty()) return status::cancelled;
    name = files_.front();
    files_.pop_front();
    return status::done;
}

int UnattendedHost::printbox(WindowId) {
    return messages_.empty() ? status::done : status::cancelled;
}

int UnattendedHost::print(const PrintJob& job) {
    ++jobs_;
    return printer_ && printer_(job) ? status::done : status::failed;
}

int UnattendedHost::load_sound(const std::string&, int&) {
    return status::sound_not_loaded;  // nobody would hear it
}

void UnattendedHost::play_sound(int) {}
void UnattendedHost::wait_sound() {}
void UnattendedHost::eject_sound(int) {}
void UnattendedHost::beep() {}
void UnattendedHost::open_help(const std::string&, int, WindowId) {}
void UnattendedHost::close_help(const std::string&) {}

void UnattendedHost::message_box(const std::string& caption, const std::string& text, MessageIcon) {
    messages_.push_back(caption + ": " + text);
}

}  // namespace varnel::cli
