#include "records.h"

#include <cstdio>

namespace varnel::datagen {

namespace {
const char* const first_names[] = {
    "James", "Mary", "Robert", "Patricia", "John", "Jennifer", "Michael", "Linda", "David",
    "Elizabeth", "William", "Barbara", "Richard", "Susan", "Joseph", "Jessica", "Thomas",
    "Sarah", "Carlos", "Karen", "Daniel", "Lisa", "Matthew", "Nancy", "Anthony", "Betty",
    "Mark", "Margaret", "Donald", "Sandra", "Steven", "Ashley", "José", "Kimberly", "Andrew",
    "Emily", "Joshua", "Donna", "Kenneth", "Michelle", "Kevin", "Carol", "Brian", "Amanda",
    "George", "Dorothy", "Timothy", "Melissa", "Ronald", "Deborah", "Zoë", "Renée"};
const char* const surnames[] = {
    "Smith", "Johnson", "Williams", "Brown", "Jones", "Garcia", "Miller", "Davis", "Rodriguez",
    "Martinez", "Hernandez", "Lopez", "Gonzalez", "Wilson", "Anderson", "Thomas", "Taylor",
    "Moore", "Jackson", "Martin", "Lee", "Perez", "Thompson", "White", "Harris", "Sanchez",
    "Clark", "Ramirez", "Lewis", "Robinson", "Walker", "Young", "Allen", "King", "Wright",
    "Scott", "Torres", "Nguyen", "Hill", "Flores", "Green", "Adams", "Nelson", "Baker",
    "Hall", "Rivera", "Campbell", "Mitchell", "Carter", "Roberts", "Smithers", "O'Neil",
    "Müller", "Peña"};
const char* const streets[] = {
    "Main St", "Oak Ave", "Maple Dr", "Cedar Ln", "Elm St", "Pine Rd", "Washington Blvd",
    "Lake View Dr", "Hillcrest Rd", "Park Ave", "Sunset Blvd", "River Rd", "Church St",
    "Mill Creek Rd", "Highland Ave", "Forest Ct", "Meadow Ln", "Spring St"};
const char* const cities[] = {
    "Springfield, IL 62704", "Columbus, OH 43215", "Austin, TX 78701", "Madison, WI 53703",
    "Salem, OR 97301", "Dover, DE 19901", "Albany, NY 12207", "Raleigh, NC 27601",
    "Boise, ID 83702", "Lansing, MI 48933", "Topeka, KS 66603", "Helena, MT 59601",
    "Frankfort, KY 40601", "Richmond, VA 23219", "Trenton, NJ 08608", "Santa Fe, NM 87501"};
const char* const notes[] = {
    "", "", "", "Order modified at review hearing.", "Payee changed employer; wage withholding pending.",
    "Recipient moved; new address confirmed by letter.", "Arrears schedule agreed in court.",
    "Medical support ordered separately.", "Payments by money order only.",
    "Contempt hearing set; see file for details."};
const char* const payment_notes[] = {
    "", "", "Money order", "Check", "Wage withholding", "Partial payment", "Tax refund intercept",
    "Cash at clerk's window"};
}  // namespace

std::string RecordMaker::pick(const char* const* list, std::size_t n) {
    return list[std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_)];
}

int RecordMaker::between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

std::string RecordMaker::person(const std::string& surname) {
    return pick(first_names, std::size(first_names)) + " " + surname;
}

std::string RecordMaker::ssn() {
    char buf[16];
    std::snprintf(buf, sizeof buf, "9%02d-%02d-%04d", between(0, 99), between(70, 99), between(1, 9999));
    return buf;
}

std::string RecordMaker::address() {
    return std::to_string(between(10, 9999)) + " " + pick(streets, std::size(streets));
}

std::string RecordMaker::city() { return pick(cities, std::size(cities)); }

void RecordMaker::start_payments() {
    year_ = between(1994, 2025);
    month_ = between(0, 11);  // the first payment is a month later
}

void RecordMaker::make_case(Card& c) {
    c.clear();
    start_payments();
    const std::string payee_surname = pick(surnames, std::size(surnames));
    const std::string recipient_surname =
        between(0, 3) == 0 ? payee_surname : pick(surnames, std::size(surnames));
    child_ = person(between(0, 1) ? payee_surname : recipient_surname);
    payee_ = person(payee_surname);
    c.set_text("CPR Child Name", child_);
    c.set_text("CPR Child SSN", between(0, 5) == 0 ? std::string() : ssn());
    c.set_text("CPR Payee Name", payee_);
    c.set_text("CPR Payee Address", address());
    c.set_text("CPR Payee City/St/Zip", city());
    c.set_text("CPR Recipient Name", person(recipient_surname));
    c.set_text("CPR Recipient Address", address());
    c.set_text("CPR Recipient C/S/Z", city());
    c.set_text("CPR Payee SSN", ssn());
    c.set_text("CPR Recipient SSN", ssn());
    amount_ = between(50, 1500) + between(0, 3) * 0.25;
    c.set_number("CPR Payment Amount", amount_);
    const int order_year = between(1988, 2026);
    c.set_text("CPR Case Number", "DR-" + std::to_string(order_year) + "-" + std::to_string(between(100, 99999)));
    c.set_text("CPR File Number", "F" + std::to_string(between(10000, 999999)));
    c.set_text("CPR Civil Number", "CV " + std::to_string(between(1000, 99999)));
    char date[16];
    std::snprintf(date, sizeof date, "%02d-%02d-%04d", between(1, 12), between(1, 28), order_year);
    c.set_text("CPR Order Date", date);
    c.set_choice("CPR Health Insurance", between(1, 2));
    c.set_text("CPR Notes", pick(notes, std::size(notes)));
    c.set_choice("CPR Pmt Freq", between(0, 9) < 7 ? 1 : between(2, 3));
    c.set_choice("CPR Child Status", between(0, 9) < 8 ? 1 : between(2, 3));
    c.set_choice("CPR Pmt Pd To", between(1, 3));
}

void RecordMaker::make_payment(Card& p) {
    p.clear();
    if (payee_.empty()) {
        payee_ = person(pick(surnames, std::size(surnames)));
        child_ = person(pick(surnames, std::size(surnames)));
        amount_ = between(50, 1500);
        start_payments();
    }
    // A case's transactions come a month apart from a start drawn when the case was made.
    if (++month_ > 12) {
        month_ = 1;
        ++year_;
    }
    const int day = between(1, 28);
    char date[16];
    std::snprintf(date, sizeof date, "%02d-%02d-%04d", month_, day, year_);
    const bool arrears = between(0, 4) == 0;
    p.set_text("PMT-Date", date);
    p.set_number("PMT-PmtAmt", amount_);
    p.set_number("PMT-TransAmt", arrears ? amount_ * between(1, 3) : amount_ - between(0, 2) * 25);
    p.set_text("PMT-Doc", pick(payment_notes, std::size(payment_notes)));
    p.set_choice("PMT-PmtArrChkBox", arrears ? 2 : 1);
    p.set_text("PMT-PayeeName", payee_);
    p.set_text("PMT-SupportFor", child_);
    p.set_number("PMT-SortDate", year_ * 10000 + month_ * 100 + day);
    p.set_number("PMT-MM", month_);
    p.set_number("PMT-DD", day);
    p.set_number("PMT-YYYY", year_);
}

}  // namespace varnel::datagen
