#include "dates.h"

#include <cctype>

namespace varnel::cli {

std::optional<CalendarDate> parse_date(const std::string& text) {
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        // YYYY-MM-DD read as MM-DD-YYYY would be.
        return statement::parse_date(text.substr(5, 2) + "-" + text.substr(8, 2) + "-" +
                                     text.substr(0, 4));
    }
    return statement::parse_date(text);
}

namespace {

// Two or four digits of n into out at at.
void put_digits(std::string& out, std::size_t at, int n, int count) {
    for (int i = count - 1; i >= 0; --i, n /= 10)
        out[at + static_cast<std::size_t>(i)] = static_cast<char>('0' + n % 10);
}

}  // namespace

std::string iso_date(const CalendarDate& date) {
    std::string text = "0000-00-00";
    put_digits(text, 0, date.year, 4);
    put_digits(text, 5, date.month, 2);
    put_digits(text, 8, date.day, 2);
    return text;
}

std::string card_date(const CalendarDate& date) {
    std::string text = "00-00-0000";
    put_digits(text, 0, date.month, 2);
    put_digits(text, 3, date.day, 2);
    put_digits(text, 6, date.year, 4);
    return text;
}

long date_key(const CalendarDate& date) {
    return date.year * 10000L + date.month * 100L + date.day;
}

}  // namespace varnel::cli
