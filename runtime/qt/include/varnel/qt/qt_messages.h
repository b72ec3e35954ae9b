#pragma once

namespace varnel::qt {

// The program's standard error is for its own lines: what Qt says of its platform (no
// XDG_RUNTIME_DIR, no audio device, a window system that cannot raise a window) is not
// printed. Critical and fatal messages still are, and VARNEL_QT_MESSAGES=1 shows them all.
// Installed before the QApplication is made, whose own start says some of them.
void keep_stderr_for_the_program();

}  // namespace varnel::qt
