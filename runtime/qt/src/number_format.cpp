#include <varnel/qt/number_format.h>

#include <varnel/money_text.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace varnel::qt {

NumberFormat NumberFormat::from_locale(const QLocale& locale) {
    NumberFormat f;
    if (!locale.groupSeparator().isEmpty()) f.thousands = locale.groupSeparator();
    if (!locale.decimalPoint().isEmpty()) f.decimal = locale.decimalPoint();
    // A locale whose two signs coincide would make amounts unreadable; keep the defaults.
    if (f.thousands == f.decimal) f = NumberFormat{};
    return f;
}

NumberFormat NumberFormat::system() {
    return from_locale(QLocale::system());
}

namespace {
// A value too large for two decimals (or not a number at all), in a form that stays short
// and says what it is: "1.797693e+308", "-∞", "not a number".
QString unshowable(double value, const QString& decimal) {
    if (std::isnan(value)) return QStringLiteral("not a number");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-\u221E") : QStringLiteral("\u221E");
    QString s = QString::number(value, 'e', 6);
    s.replace(QLatin1Char('.'), decimal);
    return s;
}
}  // namespace

QString NumberFormat::money(double value) const {
    if (!std::isfinite(value) || std::fabs(value) > largest_money)
        return unshowable(value, decimal);
    // In cents, a whole number well within a double's exact range, written as every
    // amount of the program is (money_text); "-0.00" is never shown.
    const auto cents = static_cast<std::int64_t>(std::round(std::fabs(value) * 100.0));
    return QString::fromStdString(
        money_text(value < 0 ? -cents : cents, {thousands.toStdString(), decimal.toStdString()}));
}

QString NumberFormat::real(double value) const {
    if (!std::isfinite(value) || std::fabs(value) >= 1e15) return unshowable(value, decimal);
    QString s = QString::number(value, 'g', 15);
    if (s.contains(QLatin1Char('e'))) s = QString::number(value, 'f', 6);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0'))) s.chop(1);
        if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    }
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    s.replace(QLatin1Char('.'), decimal);
    return s;
}

QString NumberFormat::whole(double value) {
    if (std::isnan(value)) return QStringLiteral("0");
    constexpr double top = 9.2e18;
    const double v = std::trunc(std::clamp(value, -top, top));
    return QString::number(static_cast<long long>(v));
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
