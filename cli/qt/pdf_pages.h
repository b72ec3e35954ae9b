#pragma once

#include <string>

#include <varnel/print_model.h>

#include "../output.h"

// The command line's PDF pages: a print job drawn as the windows print it to a PDF file (on
// the locale's paper, in the money format of the system's settings), into an output that
// is written whole or not at all. Qt starts for it on the offscreen platform: no window is
// shown and no display is needed.
namespace varnel::cli {

std::string draw_pdf(const PrintJob& job, Output& out);

}  // namespace varnel::cli
