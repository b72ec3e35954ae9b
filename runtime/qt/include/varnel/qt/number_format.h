#pragma once

#include <optional>

#include <QLocale>
#include <QString>

#include <varnel/text_rules.h>

namespace varnel::qt {

// How numbers are shown and read on cards and on paper: the thousands separator and the
// decimal sign of the system's locale, "," and "." when the locale names none.
struct NumberFormat {
    QString thousands = QStringLiteral(",");
    QString decimal = QStringLiteral(".");

    static NumberFormat system();
    static NumberFormat from_locale(const QLocale& locale);

    // The largest amount shown (and typed) to the cent (text::largest_money).
    static constexpr double largest_money = text::largest_money;

    // Money: two decimals, thousands grouped: 1234.5 -> "1,234.50", -3 -> "-3.00". Defined
    // for every double: an amount beyond largest_money is shown with an exponent
    // ("1.797693e+308"), an infinite one as "∞" or "-∞", a NaN as "not a number".
    QString money(double value) const;
    // Any other real: as few decimals as it needs, no grouping: 2.5 -> "2.5"; from 1e15 on,
    // and when not finite, as money shows it.
    QString real(double value) const;
    // A long or short integer: its whole part, clamped to what a 64-bit integer holds.
    static QString whole(double value);
    // Reads what a person typed: an optional sign, digits with or without thousands
    // separators, the decimal sign and more digits. "" and a lone sign read as 0;
    // anything else malformed gives nothing.
    std::optional<double> parse(const QString& text) const;
};

}  // namespace varnel::qt
