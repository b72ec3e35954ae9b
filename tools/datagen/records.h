#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <varnel/card.h>

// Realistic case and payment records for tests, benchmarks and demonstrations.
// Everything comes from a seeded generator, so the same seed gives the same files.
// SSNs are drawn from the 9xx area, which is never issued, so no real number appears.
namespace varnel::datagen {

class RecordMaker {
  public:
    explicit RecordMaker(std::uint32_t seed) : rng_(seed) {}

    // Fills a CPR-Card with one case.
    void make_case(Card& cpr);
    // The years the orders of the cases made from now on are dated in (1988-2026 unless set).
    void set_order_years(int first, int last) {
        first_order_year_ = first;
        last_order_year_ = last;
    }

  private:
    friend class PaymentLedger;
    friend class CasePayments;
    std::string pick(const char* const* list, std::size_t n);
    int between(int low, int high);
    std::string person(const std::string& surname);
    std::string ssn();
    std::string address();
    std::string city();
    void start_payments();

    std::mt19937 rng_;
    int first_order_year_ = 1988;
    int last_order_year_ = 2026;
};

// The payments of the cases of a case file, for a payment file that goes with it: each
// case's payments on its order's schedule (monthly on the order date's day, the last day
// of a shorter month; weekly from the order date; now and then for an order of another
// frequency) from the order date through a last day, under the case's own payee and
// child names, so that every case has its statement of account. With the gaps of a real
// file: an instalment missed now and then (recorded as arrears the next day), short
// payments, one that catches up what is owed, a few notes of neither kind, and some
// cases that stop paying at some point.
class CasePayments {
  public:
    explicit CasePayments(std::uint32_t seed) : maker_(seed) {}
    // Fills pmt with each payment record of the case on cpr and hands it to add.
    void make(const Card& cpr, Card& pmt, std::chrono::year_month_day through,
              const std::function<void(const Card&)>& add);

  private:
    RecordMaker maker_;
};

// Payment records as a clerk's payment file fills over the years: many cases at once, each
// paying weekly, every other week or monthly on days of its own; most transactions are
// payments (now and then short, or more to catch up), some are arrears for a payment missed,
// a few are notes of neither kind. They come in date order, as they are entered, from
// January 1994 on; the number of cases open at a time grows with the size asked for, so a
// file of any size spans a few years at most three decades. Amounts carry cents. The
// derived date fields are set as the payment card's add sets them.
class PaymentLedger {
  public:
    PaymentLedger(std::uint32_t seed, long records);
    // Fills a PMT-Card with the next transaction.
    void next(Card& pmt);

  private:
    struct Account {
        std::string payee;
        std::string child;
        double amount = 0;   // due each time
        int every_days = 0;  // 7, 14, or 0 for monthly
        int day = 1;         // of the month (monthly) or of the first payment
        int months_left = 0;
        double owed = 0;  // arrears not yet paid
    };
    struct Entry {
        int day;
        std::string payee;
        std::string child;
        double to_pay;
        double amount;
        int kind;
        std::string note;
    };
    Account open_account();
    void fill_month();
    double cents(double v) const;

    RecordMaker maker_;
    std::vector<Account> accounts_;
    std::vector<Entry> month_;  // this month's transactions, in day order
    std::size_t at_ = 0;
    int year_ = 1994;
    int month_of_year_ = 0;  // 1-12 once filled
};

}  // namespace varnel::datagen
