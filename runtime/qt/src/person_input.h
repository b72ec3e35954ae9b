#pragma once

#include <QPoint>
#include <QString>
#include <Qt>

class QWidget;

// Keyboard and mouse input as a person gives it, for the automation driver: events sent
// through the application, so that the host's modality filter and F1 handling see them as
// they see a person's.
namespace varnel::qt::input {

// A left click at pos of w (its middle when pos is null). As a person's click, it first
// gives the keyboard focus to w, or to the nearest parent that takes focus by a click.
void click(QWidget* w, QPoint pos = QPoint());

// A key pressed and released on w, with the text it types.
void press_key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Whether a person can type c on a keyboard (control characters cannot be typed).
bool typeable(QChar c);

// Types text into w character by character, each as one key press and release (a
// character outside the Basic Multilingual Plane is one key with its two UTF-16 units).
// The caller checks typeable() first.
void type(QWidget* w, const QString& text);

// Waits ms milliseconds with the event loop running.
void wait(int ms);

}  // namespace varnel::qt::input
