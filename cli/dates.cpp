#include "dates.h"

#include <cctype>
#include <cstdio>

namespace varnel::cli {

std::optional<CalendarDate> parse_date(const std::string& text) {
    if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
        // YYYY-MM-DD read as MM-DD-YYYY would be.
        return statement::parse_date(text.substr(5, 2) + "-" + text.substr(8, 2) + "-" +
                                     text.substr(0, 4));
    }
    return statement::parse_date(text);
}

std::string iso_date(const CalendarDate& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

std::string card_date(const CalendarDate& date) {
    return statement::format_date(date);
}

long date_key(const CalendarDate& date) {
    return date.year * 10000L + date.month * 100L + date.day;
}

}  // namespace varnel::cli
