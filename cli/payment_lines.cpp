#include "payment_lines.h"

#include <varnel/text_rules.h>

#include "exit_codes.h"

namespace varnel::cli {
namespace {

constexpr const char* column_names[] = {"date", "payee", "child", "kind", "amount", "note"};

std::string trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    const std::size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string quoted(const std::string& s) {
    return "\"" + s + "\"";
}

bool has_control(const std::string& s, bool line_breaks_allowed) {
    for (const char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u == '\n' && line_breaks_allowed) continue;
        if (u < 0x20 || u == 0x7F) return true;
    }
    return false;
}

// The first problem of a text field, or "".
std::string text_problem(const char* what, const std::string& text, std::size_t capacity,
                         bool line_breaks_allowed) {
    if (has_control(text, line_breaks_allowed))
        return std::string("the ") + what +
               (line_breaks_allowed ? " holds a control character"
                                    : " holds a line break or a control character");
    const std::size_t n = text::length(text);
    if (n > capacity)
        return std::string("the ") + what + " has " + std::to_string(n) +
               " characters; the card holds " + std::to_string(capacity);
    return {};
}

}  // namespace

AmountText read_amount(const std::string& text, bool negative) {
    if (text.empty()) return {0, "the amount is empty"};
    if (negative && text.size() > 1 && text.front() == '-') {
        AmountText a = read_amount(text.substr(1));
        if (a.problem.empty()) a.cents = -a.cents;
        return a;
    }
    std::string before, after;
    bool dot = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            (dot ? after : before) += c;
        } else if (c == '.' && !dot) {
            dot = true;
        } else if (c == '-' && i == 0) {
            return {0, "the amount " + quoted(text) + " cannot be negative"};
        } else {
            return {0, "the amount " + quoted(text) +
                           " is no amount: only digits and one decimal dot, as 1234.50"};
        }
    }
    if (before.empty() && after.empty())
        return {0, "the amount " + quoted(text) +
                       " is no amount: only digits and one decimal dot, as 1234.50"};
    while (before.size() > 1 && before.front() == '0') before.erase(0, 1);
    if (before.size() > 13 || after.size() > 2)
        return {0, "the amount " + quoted(text) +
                       ": an amount has at most 13 digits before the decimal sign and 2 after it"};
    while (after.size() < 2) after += '0';
    return {std::stoll(before.empty() ? "0" : before) * 100 + std::stoll(after), {}};
}

std::string PaymentLine::canonical() const {
    constexpr char unit = '\x1f';
    return iso_date(date) + unit + payee + unit + child + unit + std::to_string(kind) + unit +
           std::to_string(cents) + unit + note;
}

PaymentColumns::PaymentColumns(const std::vector<std::string>& header, const std::string& source,
                               bool negative)
    : negative_(negative) {
    int* slots[] = {&date_, &payee_, &child_, &kind_, &amount_, &note_};
    const std::string known = "the columns are date, payee, child, kind, amount and note";
    count_ = header.size();
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string name = lower(trim(header[i]));
        int found = -1;
        for (int k = 0; k < 6; ++k)
            if (name == column_names[k]) found = k;
        if (found < 0)
            throw Failure(exit_code::bad_input, source + " line 1: the column " +
                                                    quoted(trim(header[i])) + " is not known (" +
                                                    known + ").");
        if (*slots[found] >= 0)
            throw Failure(exit_code::bad_input,
                          source + " line 1: the column " + name + " is named twice.");
        *slots[found] = static_cast<int>(i);
    }
    for (int k = 0; k < 5; ++k)
        if (*slots[k] < 0)
            throw Failure(exit_code::bad_input, source + " line 1: the column " + column_names[k] +
                                                    " is missing (" + known + ").");
}

PaymentLine PaymentColumns::read(const std::vector<std::string>& fields, long line) const {
    PaymentLine p;
    p.line = line;
    // Every reason a line cannot be imported, one after another.
    auto fail = [&p](const std::string& why) {
        if (why.empty()) return;
        if (!p.problem.empty()) p.problem += "; ";
        p.problem += why;
    };
    if (fields.size() != count_) {
        fail("it has " + std::to_string(fields.size()) +
             (fields.size() == 1 ? " field" : " fields") + " where the header row has " +
             std::to_string(count_));
        return p;
    }
    for (const std::string& f : fields)
        if (!text::well_formed(f)) {
            fail("it is not UTF-8 text");
            return p;
        }
    auto field = [&fields](int at) {
        return at < 0 ? std::string() : fields[static_cast<std::size_t>(at)];
    };

    const std::string date = trim(field(date_));
    if (date.empty())
        fail("the date is empty");
    else if (const auto d = parse_date(date))
        p.date = *d;
    else
        fail("the date " + quoted(date) + " is no date of the calendar (MM-DD-YYYY or YYYY-MM-DD)");

    p.payee = trim(field(payee_));
    fail(text_problem("payee", p.payee, name_characters, false));
    p.child = trim(field(child_));
    fail(text_problem("child", p.child, name_characters, false));

    const std::string kind = lower(trim(field(kind_)));
    if (kind == "payment")
        p.kind = 1;
    else if (kind == "arrears")
        p.kind = 2;
    else
        fail("the kind " + quoted(trim(field(kind_))) + " is neither Payment nor Arrears");

    const AmountText amount = read_amount(trim(field(amount_)), negative_);
    p.cents = amount.cents;
    fail(amount.problem);

    // A line break in a note is kept as the card keeps it, a bare LF.
    for (const char c : field(note_))
        if (c != '\r') p.note += c;
    fail(text_problem("note", p.note, note_characters, true));
    return p;
}

}  // namespace varnel::cli
