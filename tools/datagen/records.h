#pragma once

#include <cstdint>
#include <random>
#include <string>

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
    // Fills a PMT-Card with one transaction of the case last made, a month after the last;
    // the derived date fields are set as the payment card's add sets them.
    void make_payment(Card& pmt);

private:
    std::string pick(const char* const* list, std::size_t n);
    int between(int low, int high);
    std::string person(const std::string& surname);
    std::string ssn();
    std::string address();
    std::string city();
    void start_payments();

    std::mt19937 rng_;
    std::string payee_;
    std::string child_;
    double amount_ = 0;
    int year_ = 1994;
    int month_ = 1;
};

}  // namespace varnel::datagen
