#include <varnel/qt/qt_messages.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QString>
#include <QtGlobal>

namespace varnel::qt {

namespace {

void only_what_matters(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtCriticalMsg && type != QtFatalMsg) return;
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stderr);
}

}  // namespace

void keep_stderr_for_the_program() {
    const char* all = std::getenv("VARNEL_QT_MESSAGES");
    if (all && std::strcmp(all, "1") == 0) return;
    qInstallMessageHandler(only_what_matters);
}

}  // namespace varnel::qt
