#include <varnel/csv.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace varnel::csv {

void append_field(std::string& out, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

void append_row(std::string& out, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ',';
        append_field(out, fields[i]);
    }
    out += "\r\n";
}

std::string plain_amount(std::int64_t cents) {
    const bool negative = cents < 0;
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(cents)
                                            : static_cast<unsigned long long>(cents);
    // Digits from the right: two decimals, the dot, the whole part (at least one digit).
    char buffer[32];
    char* at = buffer + sizeof buffer;
    for (int i = 0; i < 2; ++i, magnitude /= 10) *--at = static_cast<char>('0' + magnitude % 10);
    *--at = '.';
    do {
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (negative) *--at = '-';
    return std::string(at, buffer + sizeof buffer);
}

std::string plain_amount(double amount) {
    // Up to 15 significant digits a double holds cents exactly as typed.
    constexpr double exact_cents = 9e15;
    const double cents = std::round(amount * 100);
    if (std::isfinite(cents) && std::fabs(cents) < exact_cents)
        return plain_amount(static_cast<std::int64_t>(cents));
    if (!std::isfinite(amount)) return {};
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.2f", amount);
    return buffer;
}

Reader::Reader(std::string_view text) : text_(text) {
    if (text_.substr(0, byte_order_mark.size()) == byte_order_mark) at_ = byte_order_mark.size();
}

bool Reader::next(std::vector<std::string>& fields) {
    problem_.clear();
    if (at_ >= text_.size()) {
        fields.clear();
        return false;
    }
    line_ = next_line_;
    // The row's fields go into the strings already there, which keep their room.
    std::size_t count = 0;
    for (;;) {
        if (count == fields.size()) fields.emplace_back();
        std::string& field = fields[count++];
        field.clear();
        // A field: quoted (to its closing quote) or plain (to a comma or the end of the line).
        if (at_ < text_.size() && text_[at_] == '"') {
            ++at_;
            bool closed = false;
            while (at_ < text_.size()) {
                const char c = text_[at_++];
                if (c == '"') {
                    if (at_ < text_.size() && text_[at_] == '"') {
                        field += '"';
                        ++at_;
                        continue;
                    }
                    closed = true;
                    break;
                }
                if (c == '\n') ++next_line_;
                field += c;
            }
            if (!closed) {
                problem_ = "a quoted field is never closed";
                fields.resize(count);
                return true;
            }
            if (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '\n' &&
                !(text_[at_] == '\r' && (at_ + 1 == text_.size() || text_[at_ + 1] == '\n'))) {
                problem_ = "text follows a closing quote";
            }
        }
        const std::size_t start = at_;
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == ',' || c == '\n') break;
            if (c == '\r' && (at_ + 1 == text_.size() || text_[at_ + 1] == '\n')) break;
            if (c == '"' && problem_.empty())
                problem_ = "a quote stands inside a field that is not quoted";
            ++at_;
        }
        field.append(text_.data() + start, at_ - start);
        if (at_ < text_.size() && text_[at_] == ',') {
            ++at_;
            continue;
        }
        // The end of the row: CR LF, LF or the end of the text.
        if (at_ < text_.size() && text_[at_] == '\r') ++at_;
        if (at_ < text_.size() && text_[at_] == '\n') {
            ++at_;
            ++next_line_;
        }
        fields.resize(count);
        return true;
    }
}

std::string iso_date(int year, int month, int day) {
    static const int longest[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > longest[month - 1])
        return {};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (month == 2 && day == 29 && !leap) return {};
    char out[32];
    std::snprintf(out, sizeof out, "%04d-%02d-%02d", year, month, day);
    return out;
}

std::string iso_date(std::string_view d) {
    if (d.size() != 10 || (d[2] != '-' && d[2] != '/') || d[5] != d[2]) return {};
    int parts[3] = {0, 0, 0};  // month, day, year
    const std::size_t at[3][2] = {{0, 2}, {3, 2}, {6, 4}};
    for (int i = 0; i < 3; ++i)
        for (std::size_t k = at[i][0]; k < at[i][0] + at[i][1]; ++k) {
            if (d[k] < '0' || d[k] > '9') return {};
            parts[i] = parts[i] * 10 + (d[k] - '0');
        }
    return iso_date(parts[2], parts[0], parts[1]);
}

Table::Table(const std::vector<std::string>& header)
    : text_(byte_order_mark), columns_(header.size()) {
    append_row(text_, header);
}

void Table::row(const std::vector<std::string>& fields) {
    if (fields.size() != columns_)
        throw std::logic_error("a CSV row of " + std::to_string(fields.size()) +
                               " fields under a header of " + std::to_string(columns_));
    append_row(text_, fields);
}

}  // namespace varnel::csv
