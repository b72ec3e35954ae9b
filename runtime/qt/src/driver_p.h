#pragma once

// The driver's own state, shared by the files that carry out its parts: running the
// script (driver.cpp), carrying out its actions (driver_actions.cpp) and writing the
// transcript (driver_transcript.cpp).

#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <QDialog>
#include <QString>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <varnel/qt/card_view.h>
#include <varnel/qt/driver.h>

namespace varnel::qt {

using json = nlohmann::ordered_json;

inline QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Every object of a card with a value, in card order: {object: value}.
json card_values(const Card& card);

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

    // ---- the transcript (driver_transcript.cpp) ----

    void put(const json& j);
    void write(const json& j);
    void flush_sound();

    // ---- running the script (driver.cpp) ----

    std::string waiting_for() const;
    void schedule();
    bool still(std::uint64_t s) const;
    void step(std::uint64_t s);
    static bool ends_wait(const ScriptAction& a);
    void fail(const ScriptAction& a, const std::string& why);
    void stop(int code);

    // ---- carrying out actions (driver_actions.cpp) ----

    // The screen as a person sees it, or the active window with its frame, as a PNG file.
    std::string shot(const ScriptAction& a);
    // Lets the window system show what the program has drawn: windows just opened are
    // mapped and framed, windows just closed are gone and what lay below is drawn again.
    static void settle_screen();
    std::string dump(const std::string& name);
    std::string not_waiting_for(const char* what) const;
    std::string perform(const ScriptAction& a);
    std::string menu(const std::string& text);
    std::string close();
    std::string key(const std::string& name);
    std::string type(CardView* view, const ObjectDef& o, QWidget* w, const std::string& text);
    std::string choose(CardView* view, const ObjectDef& o, const std::string& n_text);
    std::string select(const ObjectDef& o, QWidget* w, const std::string& n_text);
    std::string choose_file(const std::string& path);
    std::string choose_server_file(const std::string& path);
    std::string cancel(QDialog* dlg);
    std::string print(const std::string& pdf);
    // The dialog's Print button, pressed as it stands: the printer it shows. Whether to
    // overwrite the PDF file it shows is answered Yes, as choosing a file that exists with
    // `file` replaces it; any other question (a field it rejects) is not the script's to
    // answer: it is reported and the run ends.
    std::string confirm(QDialog* dlg);
    std::string ok();
};

}  // namespace varnel::qt
