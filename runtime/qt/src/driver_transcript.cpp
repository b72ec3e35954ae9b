// Writing the transcript: one JSON line for each thing the program does.
#include "driver_p.h"

namespace varnel::qt {

namespace {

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

json card_values(const Card& card) {
    return values_json(card.def(), [&](int i) { return card.get(i); });
}

void Driver::Impl::put(const json& j) {
    *out << j.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
    out->flush();
}

void Driver::Impl::write(const json& j) {
    flush_sound();
    put(j);
}

void Driver::Impl::flush_sound() {
    if (!pending_sound) return;
    const json s = *pending_sound;
    pending_sound.reset();
    put(s);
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
    int number = 0;
    const PrintedCard* card = job.last_placed(&number);
    if (card && card->def) d_->write(printed_json(*card, static_cast<std::size_t>(number)));
}

void Driver::job_printed(const PrintJob& job, const std::string* problem) {
    if (d_->live_job == &job) {
        d_->live_job = nullptr;  // start and cards are written already
    } else {
        d_->write({{"ev", "job"}, {"op", "start"}, {"name", job.name}});
        job.each_page([&](const PrintedPage& page, int number) {
            for (const PrintedCard& c : page.cards)
                if (c.def) d_->write(printed_json(c, static_cast<std::size_t>(number)));
            return true;
        });
    }
    json end = {{"ev", "job"},
                {"op", "end"},
                {"name", job.name},
                {"pages", job.page_count()},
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
