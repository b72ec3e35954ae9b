#include <varnel/qt/number_format.h>

#include <cmath>

namespace varnel::qt {

NumberFormat NumberFormat::from_locale(const QLocale& locale) {
    NumberFormat f;
    if (!locale.groupSeparator().isEmpty()) f.thousands = locale.groupSeparator();
    if (!locale.decimalPoint().isEmpty()) f.decimal = locale.decimalPoint();
    // A locale whose two signs coincide would make amounts unreadable; keep the defaults.
    if (f.thousands == f.decimal) f = NumberFormat{};
    return f;
}

NumberFormat NumberFormat::system() { return from_locale(QLocale::system()); }

QString NumberFormat::money(double value) const {
    if (!std::isfinite(value)) value = 0;
    const double rounded = std::round(std::fabs(value) * 100.0);
    const bool negative = value < 0 && rounded > 0;
    // Whole and hundredths separately, so that grouping never meets an exponent.
    const double whole = std::floor(rounded / 100.0);
    const int cents = static_cast<int>(rounded - whole * 100.0);
    QString digits = QString::number(whole, 'f', 0);
    QString grouped;
    const int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) grouped += thousands;
        grouped += digits[i];
    }
    return (negative ? QStringLiteral("-") : QString()) + grouped + decimal +
           QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
}

QString NumberFormat::real(double value) const {
    if (!std::isfinite(value)) value = 0;
    QString s = QString::number(value, 'g', 15);
    if (s.contains(QLatin1Char('e'))) s = QString::number(value, 'f', 6);
    if (s.contains(QLatin1Char('.')) && s.contains(QLatin1Char('e')) == false) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    s.replace(QLatin1Char('.'), decimal);
    return s;
}

std::optional<double> NumberFormat::parse(const QString& text) const {
    QString t = text.trimmed();
    t.remove(thousands);
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    if (t.isEmpty()) return 0.0;
    QString plain;
    bool seen_decimal = false;
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t.mid(i, decimal.size()) == decimal && !seen_decimal) {
            seen_decimal = true;
            plain += QLatin1Char('.');
            i += decimal.size() - 1;
        } else if (t[i].isDigit() && t[i].unicode() < 128) {
            plain += t[i];
        } else {
            return std::nullopt;
        }
    }
    if (plain == QLatin1String(".")) return 0.0;
    bool ok = false;
    const double v = plain.toDouble(&ok);
    if (!ok) return std::nullopt;
    return negative ? -v : v;
}

}  // namespace varnel::qt
