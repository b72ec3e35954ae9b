#include <varnel/qt/paper.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <langinfo.h>
#include <locale.h>

#include <QPrinter>
#include <QPrinterInfo>

namespace varnel::qt {

namespace {

// The locale that decides the paper, as the C library would choose it for LC_PAPER.
const char* paper_locale_name() {
    for (const char* variable : {"LC_ALL", "LC_PAPER", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return value;
    }
    return "C";
}

// The C and POSIX locales (and C.UTF-8) give A4 measures, but only as a placeholder.
bool says_nothing_of_paper(const char* name) {
    return std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 ||
           std::strncmp(name, "C.", 2) == 0;
}

// A number item of nl_langinfo comes back in the pointer's own bits.
unsigned langinfo_number(nl_item item, locale_t locale) {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(nl_langinfo_l(item, locale)));
}

}  // namespace

QPageSize locale_paper() {
    const QPageSize letter(QPageSize::Letter);
    const char* name = paper_locale_name();
    if (says_nothing_of_paper(name)) return letter;
    locale_t locale = newlocale(LC_PAPER_MASK, name, static_cast<locale_t>(nullptr));
    if (!locale) return letter;
    const unsigned width = langinfo_number(_NL_PAPER_WIDTH, locale);
    const unsigned height = langinfo_number(_NL_PAPER_HEIGHT, locale);
    freelocale(locale);
    if (width == 0 || height == 0 || width > 2000 || height > 2000) return letter;
    // 210 x 297 is A4, 216 x 279 letter: the standard size they name, within a millimetre.
    const QPageSize paper(QSizeF(width, height), QPageSize::Millimeter, QString(),
                          QPageSize::FuzzyMatch);
    return paper.isValid() ? paper : letter;
}

QPageSize default_paper(const QPrinter& printer) {
    if (printer.outputFormat() == QPrinter::NativeFormat) {
        const QPageSize own = QPrinterInfo::printerInfo(printer.printerName()).defaultPageSize();
        if (own.isValid()) return own;
    }
    return locale_paper();
}

}  // namespace varnel::qt
