#include "qt_messages.h"

#include <cstdlib>
#include <string>

#include <QString>
#include <QtGlobal>

#include "../say.h"

namespace varnel::cli {
namespace {

bool set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

void filter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    static const bool let_through = set("VARNEL_QT_MESSAGES");
    if (let_through) {
        qt_message_output(type, context, message);
        return;
    }
    if (type == QtFatalMsg)
        say("the program cannot go on: " + message.toStdString());  // Qt aborts after this
}

}  // namespace

void keep_qt_messages_off_stderr() {
    qInstallMessageHandler(&filter);
}

bool display_available() {
    return set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM");
}

}  // namespace varnel::cli
