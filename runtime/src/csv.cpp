#include <varnel/csv.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace varnel::csv {

std::string field(std::string_view text) {
    const bool quoted = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                        (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quoted) return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string amount(long long cents) {
    const bool negative = cents < 0;
    const unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(cents)
                                                  : static_cast<unsigned long long>(cents);
    char fraction[4];
    std::snprintf(fraction, sizeof fraction, "%02llu", magnitude % 100);
    return (negative ? "-" : "") + std::to_string(magnitude / 100) + "." + fraction;
}

std::string amount(double value) {
    const double cents = std::round(value * 100.0);
    if (!std::isfinite(cents) || std::fabs(cents) > 9.0e17) return {};
    return amount(static_cast<long long>(cents));
}

std::string iso_date(int year, int month, int day) {
    static const int days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > days[month - 1])
        return {};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) return {};
    char out[32];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", year, month, day);
    return out;
}

std::string iso_date(std::string_view d) {
    if (d.size() != 10 || (d[2] != '-' && d[2] != '/') || d[5] != d[2]) return {};
    int parts[3] = {0, 0, 0};
    const std::size_t at[3][2] = {{0, 2}, {3, 2}, {6, 4}};
    for (int i = 0; i < 3; ++i)
        for (std::size_t k = at[i][0]; k < at[i][0] + at[i][1]; ++k) {
            if (d[k] < '0' || d[k] > '9') return {};
            parts[i] = parts[i] * 10 + (d[k] - '0');
        }
    return iso_date(parts[2], parts[0], parts[1]);
}

Table::Table(const std::vector<std::string>& header) : columns_(header.size()) {
    text_ = std::string(byte_order_mark);
    row(header);
}

void Table::row(const std::vector<std::string>& fields) {
    if (fields.size() != columns_)
        throw std::logic_error("a CSV row of " + std::to_string(fields.size()) +
                               " fields under a header of " + std::to_string(columns_));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) text_ += ',';
        text_ += field(fields[i]);
    }
    text_ += "\r\n";
}

}  // namespace varnel::csv
