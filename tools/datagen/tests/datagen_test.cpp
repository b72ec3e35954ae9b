#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include <varnel/cardfile.h>
#include <varnel/record_names.h>
#include <varnel/status.h>
#include <varnel/text_rules.h>

#include "datagen/records.h"

using namespace varnel;
namespace fs = std::filesystem;

namespace {
fs::path scratch(const char* name) {
    fs::path dir = fs::temp_directory_path() / ("varnel-datagen-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir / name;
}
}  // namespace

// The generator's files are what the program itself would keep: every case has what the
// case card requires, SSNs come from the never-issued 9xx area, and the file is in
// child-name order; payments carry date numbers that agree with their dates.
TEST(DataGenerator, WritesFilesTheProgramWouldKeep) {
    CardSet cards = CardSet::from_folder(VARNEL_CARDS_DIR);
    const fs::path cases = scratch("gen.CPR");
    const fs::path payments = scratch("gen.PMT");
    ASSERT_EQ(
        std::system((std::string(VARNEL_DATAGEN) + " cases 300 " + cases.string() + " 7 >/dev/null")
                        .c_str()),
        0);
    ASSERT_EQ(std::system((std::string(VARNEL_DATAGEN) + " payments 300 " + payments.string() +
                           " 7 >/dev/null")
                              .c_str()),
              0);

    Card& cpr = cards.card("CPR-Card");
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::existing, file, cases.string(), cpr), status::done)
        << file.reason();
    EXPECT_EQ(count_records(file), 300);
    std::string previous;
    std::set<std::string> names;
    for (move_record(move_mode::first, file); read_record(file) == status::done;
         move_record(move_mode::next, file)) {
        const std::string name = cpr.text(varnel::case_field::child_name);
        EXPECT_LE(text::compare(previous, name), 0) << previous << " / " << name;
        previous = name;
        names.insert(name);
        EXPECT_NE(cpr.text(varnel::case_field::case_number), "");
        EXPECT_NE(cpr.text(varnel::case_field::order_date), varnel::blank::date);
        EXPECT_NE(cpr.number(varnel::case_field::payment_amount), 0);
        EXPECT_NE(cpr.choice(varnel::case_field::payment_frequency), 0);
        EXPECT_NE(cpr.choice(varnel::case_field::health_insurance), 0);
        EXPECT_EQ(cpr.text(varnel::case_field::payee_ssn).substr(0, 1), "9");
    }
    EXPECT_GT(names.size(), 100u);  // varied, not one name repeated
    close_cardfile(file);

    Card& pmt = cards.card("PMT-Card");
    ASSERT_EQ(open_cardfile(open_mode::existing, file, payments.string(), pmt), status::done)
        << file.reason();
    long previous_key = 0;
    int arrears = 0;
    int neither = 0;
    int with_cents = 0;
    for (move_record(move_mode::first, file); read_record(file) == status::done;
         move_record(move_mode::next, file)) {
        const std::string date = pmt.text(varnel::payment_field::date);
        const long key = static_cast<long>(pmt.number(varnel::payment_field::sort_date));
        EXPECT_EQ(key, std::stol(date.substr(6, 4) + date.substr(0, 2) + date.substr(3, 2)))
            << date;
        EXPECT_EQ(pmt.number(varnel::payment_field::month), std::stoi(date.substr(0, 2)));
        EXPECT_GE(key, previous_key);
        EXPECT_GE(key, 19940101);
        EXPECT_LE(key, 20271231);  // a span of years, not centuries
        previous_key = key;
        arrears += pmt.choice(varnel::payment_field::kind) == 2;
        neither += pmt.choice(varnel::payment_field::kind) == 0;
        with_cents += pmt.number(varnel::payment_field::transaction_amount) !=
                      static_cast<long>(pmt.number(varnel::payment_field::transaction_amount));
    }
    // Mostly payments, some arrears, a few notes of neither kind; amounts with cents.
    EXPECT_GT(arrears, 15);
    EXPECT_LT(arrears, 90);
    EXPECT_GT(neither, 0);
    EXPECT_GT(with_cents, 100);
    close_cardfile(file);

    // A large file is many cases at once over three decades, not a few cases over centuries.
    const fs::path big = scratch("big.PMT");
    ASSERT_EQ(std::system((std::string(VARNEL_DATAGEN) + " payments 50000 " + big.string() +
                           " 3 >/dev/null")
                              .c_str()),
              0);
    ASSERT_EQ(open_cardfile(open_mode::existing, file, big.string(), pmt), status::done)
        << file.reason();
    EXPECT_EQ(count_records(file), 50000);
    move_record(move_mode::first, file);
    read_record(file);
    EXPECT_EQ(pmt.text(varnel::payment_field::date).substr(6), "1994");
    move_record(move_mode::end, file);
    move_record(move_mode::previous, file);
    read_record(file);
    const int last_year = std::stoi(pmt.text(varnel::payment_field::date).substr(6));
    EXPECT_GE(last_year, 2020);
    EXPECT_LE(last_year, 2027);
    close_cardfile(file);
    fs::remove_all(cases.parent_path());
}

// A case file and its payment file made together: every payment is a case's (its child
// and payee), dated from the case's order date through the last day, at the order's
// amount; nearly every case has payments, so that its statement of account can be tried;
// payments follow the schedule (monthly on the order's day, a few days late at most) with
// gaps: missed instalments recorded as arrears, short payments.
TEST(DataGenerator, LinkedFilesGiveEveryCaseItsPaymentsOnItsSchedule) {
    CardSet cards = CardSet::from_folder(VARNEL_CARDS_DIR);
    const fs::path cases = scratch("linked.CPR");
    const fs::path payments = scratch("linked.PMT");
    ASSERT_EQ(std::system((std::string(VARNEL_DATAGEN) + " linked 200 " + cases.string() + " " +
                           payments.string() + " 11 >/dev/null")
                              .c_str()),
              0);
    struct Order {
        long first = 0;  // YYYYMMDD
        int day = 0;
        int frequency = 0;
        double amount = 0;
        int payments = 0;
        bool shared = false;  // another case has the same child and payee
    };
    std::map<std::pair<std::string, std::string>, Order> orders;  // by child, payee
    Card& cpr = cards.card("CPR-Card");
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::existing, file, cases.string(), cpr), status::done)
        << file.reason();
    EXPECT_EQ(count_records(file), 200);
    for (move_record(move_mode::first, file); read_record(file) == status::done;
         move_record(move_mode::next, file)) {
        const std::string d = cpr.text(varnel::case_field::order_date);
        Order o{std::stol(d.substr(6, 4) + d.substr(0, 2) + d.substr(3, 2)),
                std::stoi(d.substr(3, 2)), cpr.choice(varnel::case_field::payment_frequency),
                cpr.number(varnel::case_field::payment_amount)};
        EXPECT_GE(o.first, 20180101);
        const auto [at, made] =
            orders.emplace(std::make_pair(cpr.text(varnel::case_field::child_name),
                                          cpr.text(varnel::case_field::payee_name)),
                           o);
        if (!made) at->second.shared = true;
    }
    close_cardfile(file);

    Card& pmt = cards.card("PMT-Card");
    ASSERT_EQ(open_cardfile(open_mode::existing, file, payments.string(), pmt), status::done)
        << file.reason();
    int arrears = 0, short_paid = 0, paid = 0, monthly = 0, on_the_day = 0;
    long previous = 0;
    for (move_record(move_mode::first, file); read_record(file) == status::done;
         move_record(move_mode::next, file)) {
        const long sorted = static_cast<long>(pmt.number(varnel::payment_field::sort_date));
        EXPECT_GE(sorted, previous) << "in date order";
        previous = sorted;
        const auto it = orders.find({pmt.text(varnel::payment_field::support_for),
                                     pmt.text(varnel::payment_field::payee_name)});
        ASSERT_NE(it, orders.end()) << pmt.text(varnel::payment_field::support_for) << " / "
                                    << pmt.text(varnel::payment_field::payee_name);
        Order& o = it->second;
        ++o.payments;
        if (o.shared) continue;  // which of the cases it is for, the file cannot tell
        const long key = static_cast<long>(pmt.number(varnel::payment_field::sort_date));
        const std::string date = pmt.text(varnel::payment_field::date);
        EXPECT_EQ(key, std::stol(date.substr(6, 4) + date.substr(0, 2) + date.substr(3, 2)));
        EXPECT_GE(key, o.first);
        EXPECT_LE(key, 20260630);
        EXPECT_EQ(pmt.number(varnel::payment_field::amount_to_pay), o.amount);
        const int kind = pmt.choice(varnel::payment_field::kind);
        arrears += kind == 2;
        if (kind != 1) continue;
        ++paid;
        short_paid += pmt.number(varnel::payment_field::transaction_amount) < o.amount;
        if (o.frequency == 1 && o.day <= 24) {
            ++monthly;
            const int day = std::stoi(date.substr(3, 2));
            on_the_day += day >= o.day && day <= o.day + 4;
        }
    }
    close_cardfile(file);
    int with_payments = 0;
    for (const auto& [names, o] : orders) with_payments += o.payments > 0;
    EXPECT_GE(with_payments, static_cast<int>(orders.size()) * 9 / 10);
    EXPECT_GT(paid, 1000);
    EXPECT_GT(arrears, paid / 30) << "missed instalments";
    EXPECT_GT(short_paid, paid / 30) << "short payments";
    EXPECT_GT(monthly, 100);
    EXPECT_EQ(on_the_day, monthly)
        << "monthly payments on the order's day, a few days late at most";
    fs::remove_all(cases.parent_path());
}
