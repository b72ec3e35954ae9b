#include "person_input.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace varnel::qt::input {
namespace {

// The widget a click gives the focus to: w or its nearest parent that takes focus by a
// click, within its window.
QWidget* focus_by_click(QWidget* w) {
    for (QWidget* f = w; f; f = f->isWindow() ? nullptr : f->parentWidget())
        if (f->isEnabled() && (f->focusPolicy() & Qt::ClickFocus)) return f;
    return nullptr;
}

Qt::Key key_of(QChar c) {
    const ushort u = c.toUpper().unicode();
    if ((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == ' ')
        return static_cast<Qt::Key>(u);
    if (u < 0x80 && u > ' ') return static_cast<Qt::Key>(u);  // punctuation keys share the code
    return Qt::Key_unknown;
}

QString text_of(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier)) return {};
    switch (key) {
        case Qt::Key_Return:
            return QStringLiteral("\r");
        case Qt::Key_Enter:
            return QStringLiteral("\r");
        case Qt::Key_Tab:
            return QStringLiteral("\t");
        case Qt::Key_Escape:
            return QString(QChar(0x1b));
        case Qt::Key_Backspace:
            return QStringLiteral("\b");
        default:
            return {};
    }
}

void send_key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QPointer<QWidget> target(w);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(target, &press);
    if (!target) return;
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(target, &release);
}

}  // namespace

void click(QWidget* w, QPoint pos) {
    if (!w) return;
    if (pos.isNull()) pos = w->rect().center();
    QPointer<QWidget> target(w);
    if (QWidget* f = focus_by_click(w); f && !f->hasFocus()) f->setFocus(Qt::MouseFocusReason);
    if (!target) return;
    const QPointF global = target->mapToGlobal(QPointF(pos));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(pos), global, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    if (!target) return;
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pos), global, Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

void press_key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    if (w) send_key(w, key, modifiers, text_of(key, modifiers));
}

bool typeable(QChar c) {
    const ushort u = c.unicode();
    return !(u < 0x20 || (u >= 0x7f && u < 0xa0));
}

void type(QWidget* w, const QString& text) {
    QPointer<QWidget> target(w);
    for (qsizetype i = 0; i < text.size() && target; ++i) {
        QString one(text[i]);
        if (text[i].isHighSurrogate() && i + 1 < text.size()) one += text[++i];
        const Qt::Key key = one.size() == 1 ? key_of(one[0]) : Qt::Key_unknown;
        const Qt::KeyboardModifiers modifiers =
            one.size() == 1 && one[0].isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        send_key(target, key, modifiers, one);
    }
}

void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace varnel::qt::input
