#include "records.h"

#include <varnel/record_names.h>
#include <algorithm>
#include <cstdio>

namespace varnel::datagen {

namespace {
const char* const first_names[] = {
    "James",   "Mary",      "Robert",  "Patricia", "John",    "Jennifer", "Michael", "Linda",
    "David",   "Elizabeth", "William", "Barbara",  "Richard", "Susan",    "Joseph",  "Jessica",
    "Thomas",  "Sarah",     "Carlos",  "Karen",    "Daniel",  "Lisa",     "Matthew", "Nancy",
    "Anthony", "Betty",     "Mark",    "Margaret", "Donald",  "Sandra",   "Steven",  "Ashley",
    "José",    "Kimberly",  "Andrew",  "Emily",    "Joshua",  "Donna",    "Kenneth", "Michelle",
    "Kevin",   "Carol",     "Brian",   "Amanda",   "George",  "Dorothy",  "Timothy", "Melissa",
    "Ronald",  "Deborah",   "Zoë",     "Renée"};
const char* const surnames[] = {
    "Smith",     "Johnson",  "Williams",  "Brown",   "Jones",    "Garcia",   "Miller",   "Davis",
    "Rodriguez", "Martinez", "Hernandez", "Lopez",   "Gonzalez", "Wilson",   "Anderson", "Thomas",
    "Taylor",    "Moore",    "Jackson",   "Martin",  "Lee",      "Perez",    "Thompson", "White",
    "Harris",    "Sanchez",  "Clark",     "Ramirez", "Lewis",    "Robinson", "Walker",   "Young",
    "Allen",     "King",     "Wright",    "Scott",   "Torres",   "Nguyen",   "Hill",     "Flores",
    "Green",     "Adams",    "Nelson",    "Baker",   "Hall",     "Rivera",   "Campbell", "Mitchell",
    "Carter",    "Roberts",  "Smithers",  "O'Neil",  "Müller",   "Peña"};
const char* const streets[] = {
    "Main St",         "Oak Ave",       "Maple Dr",     "Cedar Ln",  "Elm St",      "Pine Rd",
    "Washington Blvd", "Lake View Dr",  "Hillcrest Rd", "Park Ave",  "Sunset Blvd", "River Rd",
    "Church St",       "Mill Creek Rd", "Highland Ave", "Forest Ct", "Meadow Ln",   "Spring St"};
const char* const cities[] = {
    "Springfield, IL 62704", "Columbus, OH 43215", "Austin, TX 78701",  "Madison, WI 53703",
    "Salem, OR 97301",       "Dover, DE 19901",    "Albany, NY 12207",  "Raleigh, NC 27601",
    "Boise, ID 83702",       "Lansing, MI 48933",  "Topeka, KS 66603",  "Helena, MT 59601",
    "Frankfort, KY 40601",   "Richmond, VA 23219", "Trenton, NJ 08608", "Santa Fe, NM 87501"};
const char* const notes[] = {"",
                             "",
                             "",
                             "Order modified at review hearing.",
                             "Payee changed employer; wage withholding pending.",
                             "Recipient moved; new address confirmed by letter.",
                             "Arrears schedule agreed in court.",
                             "Medical support ordered separately.",
                             "Payments by money order only.",
                             "Contempt hearing set; see file for details."};
const char* const payment_notes[] = {"",
                                     "",
                                     "Money order",
                                     "Check",
                                     "Wage withholding",
                                     "Partial payment",
                                     "Tax refund intercept",
                                     "Cash at clerk's window"};
}  // namespace

std::string RecordMaker::pick(const char* const* list, std::size_t n) {
    return list[std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_)];
}

int RecordMaker::between(int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng_);
}

std::string RecordMaker::person(const std::string& surname) {
    return pick(first_names, std::size(first_names)) + " " + surname;
}

std::string RecordMaker::ssn() {
    char buf[16];
    std::snprintf(buf, sizeof buf, "9%02d-%02d-%04d", between(0, 99), between(70, 99),
                  between(1, 9999));
    return buf;
}

std::string RecordMaker::address() {
    return std::to_string(between(10, 9999)) + " " + pick(streets, std::size(streets));
}

std::string RecordMaker::city() {
    return pick(cities, std::size(cities));
}

void RecordMaker::make_case(Card& c) {
    c.clear();
    const std::string payee_surname = pick(surnames, std::size(surnames));
    const std::string recipient_surname =
        between(0, 3) == 0 ? payee_surname : pick(surnames, std::size(surnames));
    c.set_text(varnel::case_field::child_name,
               person(between(0, 1) ? payee_surname : recipient_surname));
    c.set_text(varnel::case_field::child_ssn, between(0, 5) == 0 ? std::string() : ssn());
    c.set_text(varnel::case_field::payee_name, person(payee_surname));
    c.set_text(varnel::case_field::payee_address, address());
    c.set_text(varnel::case_field::payee_city, city());
    c.set_text(varnel::case_field::recipient_name, person(recipient_surname));
    c.set_text(varnel::case_field::recipient_address, address());
    c.set_text(varnel::case_field::recipient_city, city());
    c.set_text(varnel::case_field::payee_ssn, ssn());
    c.set_text(varnel::case_field::recipient_ssn, ssn());
    c.set_number(varnel::case_field::payment_amount, between(50, 1500) + between(0, 3) * 0.25);
    const int order_year = between(first_order_year_, last_order_year_);
    c.set_text(varnel::case_field::case_number,
               "DR-" + std::to_string(order_year) + "-" + std::to_string(between(100, 99999)));
    c.set_text(varnel::case_field::file_number, "F" + std::to_string(between(10000, 999999)));
    c.set_text(varnel::case_field::civil_number, "CV " + std::to_string(between(1000, 99999)));
    char date[16];
    std::snprintf(date, sizeof date, "%02d-%02d-%04d", between(1, 12), between(1, 28), order_year);
    c.set_text(varnel::case_field::order_date, date);
    c.set_choice(varnel::case_field::health_insurance, between(1, 2));
    c.set_text(varnel::case_field::notes, pick(notes, std::size(notes)));
    c.set_choice(varnel::case_field::payment_frequency, between(0, 9) < 7 ? 1 : between(2, 3));
    c.set_choice(varnel::case_field::child_status, between(0, 9) < 8 ? 1 : between(2, 3));
    c.set_choice(varnel::case_field::paid_to, between(1, 3));
}

// ---------------------------------------------------------------------------------------

namespace {
// Transactions a case makes in a month, on average, over the mix of schedules below.
constexpr double per_month = 0.7 * 1 + 0.2 * 26.0 / 12 + 0.1 * 52.0 / 12;
constexpr int months_to_span = 33 * 12;  // January 1994 to December 2026

int days_in(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}
}  // namespace

PaymentLedger::PaymentLedger(std::uint32_t seed, long records) : maker_(seed) {
    const long open =
        static_cast<long>(static_cast<double>(records) / (months_to_span * per_month)) + 1;
    for (long i = 0; i < open; ++i) {
        Account a = open_account();
        a.months_left = maker_.between(1, a.months_left);  // cases already under way
        accounts_.push_back(std::move(a));
    }
}

double PaymentLedger::cents(double v) const {
    return static_cast<double>(static_cast<long long>(v * 100 + 0.5)) / 100;
}

PaymentLedger::Account PaymentLedger::open_account() {
    Account a;
    const std::string surname = maker_.pick(surnames, std::size(surnames));
    a.payee = maker_.person(surname);
    a.child =
        maker_.person(maker_.between(0, 2) ? surname : maker_.pick(surnames, std::size(surnames)));
    const int schedule = maker_.between(0, 9);
    a.every_days = schedule < 7 ? 0 : schedule < 9 ? 14 : 7;
    const double monthly = maker_.between(5000, 150000) / 100.0;
    a.amount = cents(a.every_days == 0 ? monthly : monthly * 12 / (a.every_days == 7 ? 52 : 26));
    a.day = maker_.between(1, 28);
    a.months_left = maker_.between(24, 216);
    return a;
}

// The transactions of the next month, every open case's, in day order (payees of one day
// as they come). A case that has run its course gives way to a new one.
void PaymentLedger::fill_month() {
    month_.clear();
    at_ = 0;
    if (++month_of_year_ > 12) {
        month_of_year_ = 1;
        ++year_;
    }
    const int last_day = days_in(year_, month_of_year_);
    for (Account& a : accounts_) {
        if (--a.months_left < 0) a = open_account();
        std::vector<int> days;
        if (a.every_days == 0) {
            days.push_back(std::min(a.day, last_day));
        } else {
            for (int d = (a.day - 1) % a.every_days + 1; d <= last_day; d += a.every_days)
                days.push_back(d);
            a.day = days.back() + a.every_days - last_day;  // carries into the next month
        }
        for (const int day : days) {
            const int roll = maker_.between(0, 99);
            Entry e{day,
                    a.payee,
                    a.child,
                    a.amount,
                    a.amount,
                    1,
                    maker_.pick(payment_notes, std::size(payment_notes))};
            if (roll < 12) {  // missed: the amount due goes into arrears
                a.owed += a.amount;
                e.kind = 2;
                e.note = "Payment missed";
            } else if (roll < 15) {  // a note of neither kind
                e.kind = 0;
                e.amount = 0;
                e.note = "Address change noted";
            } else if (roll < 25) {  // short
                e.amount = cents(a.amount * maker_.between(40, 95) / 100.0);
            } else if (roll < 30 && a.owed > 0) {  // catching up
                e.amount = cents(a.amount + a.owed);
                a.owed = 0;
            }
            month_.push_back(std::move(e));
        }
    }
    std::stable_sort(month_.begin(), month_.end(),
                     [](const Entry& x, const Entry& y) { return x.day < y.day; });
}

void PaymentLedger::next(Card& p) {
    while (at_ >= month_.size()) fill_month();
    const Entry& e = month_[at_++];
    p.clear();
    char date[16];
    std::snprintf(date, sizeof date, "%02d-%02d-%04d", month_of_year_, e.day, year_);
    p.set_text(varnel::payment_field::date, date);
    p.set_number(varnel::payment_field::amount_to_pay, e.to_pay);
    p.set_number(varnel::payment_field::transaction_amount, e.amount);
    p.set_text(varnel::payment_field::notes, e.note);
    p.set_choice(varnel::payment_field::kind, e.kind);
    p.set_text(varnel::payment_field::payee_name, e.payee);
    p.set_text(varnel::payment_field::support_for, e.child);
    p.set_number(varnel::payment_field::sort_date, year_ * 10000 + month_of_year_ * 100 + e.day);
    p.set_number(varnel::payment_field::month, month_of_year_);
    p.set_number(varnel::payment_field::day, e.day);
    p.set_number(varnel::payment_field::year, year_);
}

// ---------------------------------------------------------------------------------------

namespace {
using namespace std::chrono;

// The instalment dates of an order from its first day through the last: monthly on the
// first day's day of the month (the month's last day when it has fewer), weekly every
// seven days; for another frequency, about monthly on days of the payer's own.
std::vector<sys_days> due_dates(year_month_day first, int frequency, sys_days last,
                                const std::function<int(int, int)>& between) {
    std::vector<sys_days> out;
    if (frequency == 2) {
        for (sys_days d = first; d <= last; d += days(7)) out.push_back(d);
        return out;
    }
    if (frequency == 1) {
        for (year_month m = first.year() / first.month();; m += months(1)) {
            const year_month_day_last end = m / std::chrono::last;
            const sys_days d = m / std::min(first.day(), end.day());
            if (d > last) break;
            out.push_back(d);
        }
        return out;
    }
    for (sys_days d = first; d <= last; d += days(between(20, 45))) out.push_back(d);
    return out;
}

std::string mm_dd_yyyy(year_month_day d) {
    char date[16];
    std::snprintf(date, sizeof date, "%02u-%02u-%04d", static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()), static_cast<int>(d.year()));
    return date;
}

double to_cents(double v) {
    return static_cast<double>(static_cast<long long>(v * 100 + 0.5)) / 100;
}
}  // namespace

void CasePayments::make(const Card& cpr, Card& p, year_month_day through,
                        const std::function<void(const Card&)>& add) {
    const std::string order = cpr.text(varnel::case_field::order_date);  // MM-DD-YYYY
    const year_month_day first{year{std::stoi(order.substr(6, 4))},
                               month{static_cast<unsigned>(std::stoi(order.substr(0, 2)))},
                               day{static_cast<unsigned>(std::stoi(order.substr(3, 2)))}};
    const double amount = cpr.number(varnel::case_field::payment_amount);
    const auto between = [this](int low, int high) { return maker_.between(low, high); };
    // One case in eight stops paying after a while.
    const bool stops = between(0, 7) == 0;
    const std::vector<sys_days> due =
        due_dates(first, cpr.choice(varnel::case_field::payment_frequency), through, between);
    const std::size_t stop_at =
        stops && !due.empty()
            ? static_cast<std::size_t>(between(0, static_cast<int>(due.size()) - 1))
            : due.size();
    double owed = 0;
    const auto record = [&](sys_days on, double paid, int kind, const std::string& note) {
        const year_month_day d{on};
        p.clear();
        p.set_text(varnel::payment_field::date, mm_dd_yyyy(d));
        p.set_number(varnel::payment_field::amount_to_pay, amount);
        p.set_number(varnel::payment_field::transaction_amount, paid);
        p.set_text(varnel::payment_field::notes, note);
        p.set_choice(varnel::payment_field::kind, kind);
        p.set_text(varnel::payment_field::payee_name, cpr.text(varnel::case_field::payee_name));
        p.set_text(varnel::payment_field::support_for, cpr.text(varnel::case_field::child_name));
        const int y = static_cast<int>(d.year());
        const auto m = static_cast<unsigned>(d.month());
        const auto dd = static_cast<unsigned>(d.day());
        p.set_number(varnel::payment_field::sort_date, y * 10000 + static_cast<int>(m * 100 + dd));
        p.set_number(varnel::payment_field::month, m);
        p.set_number(varnel::payment_field::day, dd);
        p.set_number(varnel::payment_field::year, y);
        add(p);
    };
    for (std::size_t i = 0; i < stop_at; ++i) {
        const sys_days on = std::min(due[i] + days(between(0, 4)), sys_days{through});
        const int roll = between(0, 99);
        if (roll < 8) {  // missed: found owed the next day
            owed += amount;
            record(std::min(due[i] + days(1), sys_days{through}), amount, 2, "Payment missed");
        } else if (roll < 10) {
            record(on, 0, 0, "Address change noted");
        } else if (roll < 20) {  // short
            const double paid = to_cents(amount * between(40, 95) / 100.0);
            owed += amount - paid;
            record(on, paid, 1, "Partial payment");
        } else if (roll < 26 && owed > 0) {  // catching up
            record(on, to_cents(amount + owed), 1, "Check");
            owed = 0;
        } else {
            record(on, amount, 1, maker_.pick(payment_notes, std::size(payment_notes)));
        }
    }
}

}  // namespace varnel::datagen
