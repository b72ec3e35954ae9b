#include "ledger.h"

#include <varnel/record_names.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include <varnel/money_text.h>
#include <varnel/text_rules.h>

namespace varnel::statement {
namespace {

bool is_leap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
long days_from_civil(CalendarDate d) {
    const int y = d.year - (d.month <= 2 ? 1 : 0);
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153L * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CalendarDate civil_from_days(long z) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    return {year, month, day};
}

int two_digits(const std::string& t, std::size_t at) {
    if (at + 2 > t.size() || !std::isdigit(static_cast<unsigned char>(t[at])) ||
        !std::isdigit(static_cast<unsigned char>(t[at + 1])))
        return -1;
    return (t[at] - '0') * 10 + (t[at + 1] - '0');
}

// The instalments of one stretch of the order up to through and before until: monthly on
// the start's day of the month (the last day of a shorter month), or weekly from the start.
void add_instalments(std::vector<LedgerLine>& events, const CalendarDate& start,
                     Frequency frequency, Cents amount, const CalendarDate& through,
                     const std::optional<CalendarDate>& until) {
    auto counted = [&](const CalendarDate& d) { return !(through < d) && (!until || d < *until); };
    auto add = [&](const CalendarDate& d) {
        LedgerLine l;
        l.kind = LedgerLine::Kind::instalment;
        l.date = d;
        l.what = "Instalment due";
        l.due = amount;
        events.push_back(std::move(l));
    };
    if (frequency == Frequency::weekly) {
        for (CalendarDate d = start; counted(d); d = add_days(d, 7)) add(d);
    } else if (frequency == Frequency::monthly) {
        for (int k = 0;; ++k) {
            const int months = start.month - 1 + k;
            CalendarDate d{start.year + months / 12, months % 12 + 1, 0};
            d.day = std::min(start.day, days_in_month(d.year, d.month));
            if (!counted(d)) break;
            add(d);
        }
    }
}

// The modifications the instalments follow: by date, the last given of a date, none on or
// before the order date (the order itself holds from then).
std::vector<Modification> modifications_in_force(std::vector<Modification> given,
                                                 const std::optional<CalendarDate>& order_date,
                                                 std::size_t& before_order) {
    std::stable_sort(given.begin(), given.end(),
                     [](const Modification& a, const Modification& b) { return a.from < b.from; });
    std::vector<Modification> used;
    before_order = 0;
    for (const Modification& m : given) {
        if (order_date && !(*order_date < m.from)) {
            ++before_order;
            continue;
        }
        if (!used.empty() && used.back().from == m.from)
            used.back() = m;
        else
            used.push_back(m);
    }
    return used;
}

std::string modification_note(const Modification& m) {
    std::string text = "The order was modified from " + format_date(m.from) + ": ";
    if (m.frequency == Frequency::monthly || m.frequency == Frequency::weekly) {
        text += money_text(m.amount) + " " + frequency_word(m.frequency);
    } else {
        text += "no instalments";
    }
    if (!m.note.empty()) text += " (" + m.note + ")";
    return text + ".";
}

// "The payment dated 03-01-2024" / "The arrears record dated ...": a record in a note.
std::string not_counted(int kind, const CalendarDate& date) {
    return std::string(kind == 1 ? "The payment" : "The arrears record") + " dated " +
           format_date(date) + " is not counted: it";
}

std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

Cents to_cents(double amount) {
    if (!std::isfinite(amount)) return 0;
    const double cents = std::round(amount * 100.0);
    constexpr double limit = 9.0e15;  // far beyond any amount, well inside int64
    return static_cast<Cents>(std::clamp(cents, -limit, limit));
}

std::optional<Cents> countable_cents(double amount) {
    if (!text::countable_money(amount)) return std::nullopt;
    return static_cast<Cents>(std::round(amount * 100.0));
}

int days_in_month(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && is_leap(year) ? 29 : days[month - 1];
}

CalendarDate add_days(const CalendarDate& date, int days) {
    return civil_from_days(days_from_civil(date) + days);
}

long days_between(const CalendarDate& from, const CalendarDate& to) {
    return days_from_civil(to) - days_from_civil(from);
}

std::optional<CalendarDate> parse_date(const std::string& text) {
    if (text.size() != 10 || (text[2] != '-' && text[2] != '/') || text[5] != text[2])
        return std::nullopt;
    const int month = two_digits(text, 0);
    const int day = two_digits(text, 3);
    const int high = two_digits(text, 6);
    const int low = two_digits(text, 8);
    if (month < 1 || month > 12 || day < 1 || high < 0 || low < 0) return std::nullopt;
    const int year = high * 100 + low;
    if (year < 1 || day > days_in_month(year, month)) return std::nullopt;
    return CalendarDate{year, month, day};
}

std::string format_date(const CalendarDate& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day, date.year);
    return text;
}

std::optional<CalendarDate> parse_iso_date(std::string_view t) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
    const std::string text(t);
    return parse_date(text.substr(5, 2) + "-" + text.substr(8, 2) + "-" + text.substr(0, 4));
}

std::string iso_date_text(const CalendarDate& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
    return text;
}

Frequency frequency_of_choice(int choice) {
    switch (choice) {
        case frequency_choice::monthly:
            return Frequency::monthly;
        case frequency_choice::weekly:
            return Frequency::weekly;
        case frequency_choice::other:
            return Frequency::other;
        default:
            return Frequency::none;
    }
}

bool belongs_to(const PaymentRecord& record, const CaseOrder& order) {
    return text::equal(record.child_name, order.child_name) &&
           text::equal(record.payee_name, order.payee_name);
}

Statement make_statement(const CaseOrder& order, const std::vector<PaymentRecord>& records,
                         const CalendarDate& through) {
    std::vector<CasePayment> payments;
    for (const PaymentRecord& r : records)
        if (belongs_to(r, order)) payments.push_back({r.date, r.kind, r.amount});
    return make_case_statement(order, payments, through);
}

std::vector<LedgerLine> ledger_events(Statement& s, const std::vector<CasePayment>& payments) {
    const CaseOrder& order = s.order;
    const CalendarDate& through = s.through;
    std::vector<LedgerLine> events;
    const std::optional<Cents> instalment = countable_cents(order.amount);
    const std::optional<CalendarDate> start = parse_date(order.order_date);
    std::size_t before_order = 0;
    s.modifications = modifications_in_force(s.modifications, start, before_order);
    const std::optional<CalendarDate> first_change =
        s.modifications.empty() ? std::nullopt
                                : std::optional<CalendarDate>(s.modifications.front().from);
    // What the order itself makes due, up to its first modification.
    const std::string until =
        first_change ? " before " + format_date(*first_change) + "." : std::string(".");
    if (order.frequency == Frequency::other || order.frequency == Frequency::none) {
        s.notes.push_back((order.frequency == Frequency::other
                               ? "The order's frequency is Other: no instalments are generated"
                               : "The order has no frequency: no instalments are generated") +
                          until);
    } else if (!start) {
        s.notes.push_back("The order date is not a full date: no instalments are generated" +
                          until);
    } else if (through < *start) {
        s.notes.push_back("The through date is before the order date: no instalment is due yet.");
    } else if (!instalment) {
        s.notes.push_back(
            "The order's amount cannot be counted to the cent: no instalments are generated.");
    } else {
        add_instalments(events, *start, order.frequency, *instalment, through, first_change);
    }
    for (std::size_t i = 0; i < s.modifications.size(); ++i) {
        const Modification& m = s.modifications[i];
        const std::optional<CalendarDate> next =
            i + 1 < s.modifications.size()
                ? std::optional<CalendarDate>(s.modifications[i + 1].from)
                : std::nullopt;
        add_instalments(events, m.from, m.frequency, m.amount, through, next);
        s.notes.push_back(modification_note(m));
    }
    if (before_order > 0)
        s.notes.push_back(plural(before_order, "modification", "modifications") +
                          " dated on or before the order date " +
                          (before_order == 1 ? "is" : "are") + " not counted.");

    std::size_t later = 0, undated = 0, arrears = 0;
    for (const CasePayment& r : payments) {
        if (r.kind != 1 && r.kind != 2) continue;
        const std::optional<CalendarDate> date = parse_date(r.date);
        if (!date) {
            if (r.kind == 1) ++undated;
            continue;
        }
        if (through < *date) {
            if (r.kind == 1) ++later;
            continue;
        }
        const std::optional<Cents> amount = countable_cents(r.amount);
        if (!amount) {
            s.notes.push_back(not_counted(r.kind, *date) +
                              " holds an amount that cannot be counted to the cent.");
            continue;
        }
        LedgerLine l;
        l.date = *date;
        if (r.kind == 1) {
            l.kind = LedgerLine::Kind::payment;
            l.what = "Payment";
            l.paid = *amount;
        } else {
            ++arrears;
            l.kind = LedgerLine::Kind::arrears_note;
            l.what = "Arrears found owed";
            l.noted = *amount;
        }
        events.push_back(std::move(l));
    }
    // By date; on one day what falls due comes before what is paid, notes last. Payments
    // of one day keep the file's order.
    std::stable_sort(events.begin(), events.end(), [](const LedgerLine& a, const LedgerLine& b) {
        if (a.date != b.date) return a.date < b.date;
        return static_cast<int>(a.kind) < static_cast<int>(b.kind);
    });

    // Every figure stays true: entries that would carry a total past what a count holds
    // (some thousands of the largest amounts) are left out, from the first that would.
    constexpr Cents most = std::numeric_limits<Cents>::max();
    Cents reach = 0;  // no total can be further from 0 than this
    for (std::size_t i = 0; i < events.size(); ++i) {
        const LedgerLine& e = events[i];
        const Cents step = std::abs(e.due) + std::abs(e.paid);  // each within the countable
        if (step <= most - reach) {
            reach += step;
            continue;
        }
        s.notes.push_back("The entries from " + format_date(e.date) +
                          " on are not counted: the totals would pass what can be counted.");
        events.resize(i);
        break;
    }

    if (arrears > 0)
        s.notes.push_back(
            "Arrears records are shown as notes of an amount found owed; they are not added "
            "to the amount due, which comes from the order alone.");
    if (later > 0)
        s.notes.push_back(plural(later, "payment", "payments") + " dated after the through date " +
                          (later == 1 ? "is" : "are") + " not counted.");
    if (undated > 0)
        s.notes.push_back(plural(undated, "payment", "payments") + " without a full date " +
                          (undated == 1 ? "is" : "are") + " not counted.");
    return events;
}

void lay_out(Statement& s, std::vector<LedgerLine> events) {
    Cents balance = 0, year_due = 0, year_paid = 0, year_interest = 0;
    s.lines.clear();
    s.lines.reserve(events.size() + events.size() / 8 + 2);
    for (std::size_t i = 0; i < events.size(); ++i) {
        LedgerLine& line = events[i];
        balance += line.due + line.interest - line.paid;
        s.total_due += line.due;
        s.total_paid += line.paid;
        s.total_interest += line.interest;
        year_due += line.due;
        year_paid += line.paid;
        year_interest += line.interest;
        line.balance = balance;
        const Cents principal_owed = line.principal_owed, interest_owed = line.interest_owed;
        const int year = line.date.year;
        s.lines.push_back(std::move(line));
        const bool year_ends = i + 1 == events.size() || events[i + 1].date.year != year;
        if (year_ends) {
            LedgerLine total;
            total.kind = LedgerLine::Kind::year_subtotal;
            total.date = {year, 12, 31};
            total.what = "Total " + std::to_string(year);
            total.due = year_due;
            total.paid = year_paid;
            total.interest = year_interest;
            total.balance = balance;
            total.principal_owed = principal_owed;
            total.interest_owed = interest_owed;
            s.lines.push_back(std::move(total));
            year_due = year_paid = year_interest = 0;
        }
    }
}

Statement make_case_statement(const CaseOrder& order, const std::vector<CasePayment>& payments,
                              const CalendarDate& through) {
    return make_case_statement(order, {}, payments, through);
}

Statement make_case_statement(const CaseOrder& order,
                              const std::vector<Modification>& modifications,
                              const std::vector<CasePayment>& payments,
                              const CalendarDate& through) {
    Statement s;
    s.order = order;
    s.through = through;
    s.modifications = modifications;
    lay_out(s, ledger_events(s, payments));
    return s;
}

const char* frequency_word(Frequency f) {
    switch (f) {
        case Frequency::monthly:
            return "monthly";
        case Frequency::weekly:
            return "weekly";
        case Frequency::other:
            return "other";
        case Frequency::none:
            break;
    }
    return "no frequency";
}

std::string shown_entry(const LedgerLine& l) {
    return l.kind == LedgerLine::Kind::arrears_note ? l.what + " " + money_text(l.noted) : l.what;
}

const char* balance_words(const Statement& s) {
    return s.balance() > 0 ? "Total owed:" : s.balance() < 0 ? "Paid ahead:" : "Settled:";
}

void note_through_after_today(Statement& s, const CalendarDate& today) {
    if (!(today < s.through)) return;
    s.notes.push_back(
        "The through date " + format_date(s.through) + " is after today, " + format_date(today) +
        ": instalments up to it are counted as due, and payments dated up to it as paid.");
}

std::optional<std::string> shared_child_note(const std::vector<CaseOrder>& cases,
                                             const CaseOrder& chosen) {
    std::size_t same_child = 0, same_payee = 0;
    for (const CaseOrder& c : cases) {
        if (!text::equal(c.child_name, chosen.child_name)) continue;
        ++same_child;
        same_payee += text::equal(c.payee_name, chosen.payee_name);
    }
    if (same_child < 2) return std::nullopt;
    const std::string start = "This statement is for case " + chosen.case_number +
                              ". The child's name is on " + std::to_string(same_child) +
                              " cases of the file; payments are matched by child and payee, ";
    if (same_payee > 1) return start + "and may belong to another of them.";
    return start + "and this case's payee is on no other of them.";
}

}  // namespace varnel::statement
