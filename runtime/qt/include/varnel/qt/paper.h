#pragma once

#include <QPageSize>

class QPrinter;

namespace varnel::qt {

// The paper size of the person's locale: LC_PAPER (or LC_ALL over it, LANG in its place),
// read from the locale's own paper measures; US letter when the locale says nothing of
// paper (the C or POSIX locale) or names a locale this machine does not have.
QPageSize locale_paper();

// The paper a job starts on: a printer's own default paper, or for a PDF file (and a
// printer that names none) the locale's.
QPageSize default_paper(const QPrinter& printer);

}  // namespace varnel::qt
