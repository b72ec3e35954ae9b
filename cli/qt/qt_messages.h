#pragma once

// Qt's own lines (about the session, fonts, sound devices, window managers) are not the
// program's words: they are kept off standard error, which carries the program's own
// lines only. VARNEL_QT_MESSAGES=1 lets them through, for a developer. A fatal one ends the
// program with one line of its own.
namespace varnel::cli {

void keep_qt_messages_off_stderr();

// Whether the windows have a display to open on: DISPLAY or WAYLAND_DISPLAY, or a platform
// chosen with QT_QPA_PLATFORM.
bool display_available();

}  // namespace varnel::cli
