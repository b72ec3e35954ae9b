#pragma once

#include <QImage>

namespace varnel::shell {

// The title picture of the main window, 481 by 150 pixels, drawn by the program itself.
QImage title_picture();

}  // namespace varnel::shell
