#pragma once

#include <optional>

#include <QLocale>
#include <QString>

namespace varnel::qt {

// How numbers are shown and read on cards and on paper: the thousands separator and the
// decimal sign of the system's locale, "," and "." when the locale names none.
struct NumberFormat {
    QString thousands = QStringLiteral(",");
    QString decimal = QStringLiteral(".");

    static NumberFormat system();
    static NumberFormat from_locale(const QLocale& locale);

    // Money: two decimals, thousands grouped: 1234.5 -> "1,234.50", -3 -> "-3.00".
    QString money(double value) const;
    // Any other real: as few decimals as it needs, no grouping: 2.5 -> "2.5".
    QString real(double value) const;
    // Reads what a person typed: an optional sign, digits with or without thousands
    // separators, the decimal sign and more digits. "" and a lone sign read as 0;
    // anything else malformed gives nothing.
    std::optional<double> parse(const QString& text) const;
};

}  // namespace varnel::qt
