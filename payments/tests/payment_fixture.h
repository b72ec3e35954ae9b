#pragma once

// The fixture of the payment flow tests: the program's real cards, the services linked in,
// the scripted host, a fixed clock and a folder of real files for each test.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <varnel/cardfile.h>
#include <varnel/clock.h>
#include <varnel/flow/linked_services.h>
#include <varnel/record_names.h>
#include <varnel/windows.h>

#include <shell/program.h>
#include <test_folder.h>
#include <test_host.h>

namespace varnel::payments::testing {

// One payment record as the tests type it.
struct Payment {
    std::string date = varnel::blank::date;
    std::string payee;
    std::string child;
    double amount = 0;
    double transaction = 0;
    int kind = 0;  // 1 payment, 2 arrears
    std::string notes;
};

inline void type_payment(Card& card, const Payment& p) {
    card.set_text(varnel::payment_field::date, p.date);
    card.set_text(varnel::payment_field::payee_name, p.payee);
    card.set_text(varnel::payment_field::support_for, p.child);
    card.set_number(varnel::payment_field::amount_to_pay, p.amount);
    card.set_number(varnel::payment_field::transaction_amount, p.transaction);
    card.set_choice(varnel::payment_field::kind, p.kind);
    card.set_text(varnel::payment_field::notes, p.notes);
}

// A stored payment record, all eleven fields.
struct Stored {
    std::string date;
    std::string payee;
    std::string child;
    double amount = 0;
    double transaction = 0;
    int kind = 0;
    long sort_date = 0;
    int mm = 0, dd = 0, yyyy = 0;
};

class PaymentFlowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        set_clock([] { return Date{2026, 12, 22, 2}; });
        program.cards = CardSet::from_folder(VARNEL_CARDS_DIR);
        flow::bind_linked_services(program.bbx);
        shell::set_initial_settings(program);
        program.main_window = 1;
        set_main_window(1);
        dir = varnel::testing::fresh_test_folder("varnel-payments");
    }

    void TearDown() override {
        close_cardfile(program.payment_file);
        close_cardfile(program.case_file);
        set_clock({});
        std::filesystem::remove_all(dir);
    }

    std::string path(const std::string& name) const { return (dir / name).string(); }

    Card& payment_card() { return program.cards.card("PMT-Card"); }

    // Writes a payment file straight through the run time, records in the order given.
    void seed_payments(const std::string& file_name, const std::vector<Payment>& payments) {
        Card card(payment_card().shared_def());
        Cardfile file;
        ASSERT_EQ(open_cardfile(open_mode::create, file, file_name, card), 1) << file.reason();
        for (const Payment& p : payments) {
            card.clear();
            type_payment(card, p);
            // Seeded dates are whole, so the stored numbers are plain to give.
            const int mm = std::stoi(p.date.substr(0, 2)), dd = std::stoi(p.date.substr(3, 2)),
                      yyyy = std::stoi(p.date.substr(6, 4));
            card.set_number(varnel::payment_field::sort_date, yyyy * 10000 + mm * 100 + dd);
            card.set_number(varnel::payment_field::month, mm);
            card.set_number(varnel::payment_field::day, dd);
            card.set_number(varnel::payment_field::year, yyyy);
            ASSERT_EQ(add_record(file), 1) << file.reason();
        }
        close_cardfile(file);
    }

    // Every record of a closed payment file, in file order.
    std::vector<Stored> stored_payments(const std::string& file_name) {
        Card card(payment_card().shared_def());
        Cardfile file;
        std::vector<Stored> out;
        EXPECT_EQ(open_cardfile(open_mode::existing, file, file_name, card), 1) << file.reason();
        for (move_record(move_mode::first, file); !file.at_end();
             move_record(move_mode::next, file)) {
            if (read_record(file) != 1) break;
            out.push_back({card.text(varnel::payment_field::date),
                           card.text(varnel::payment_field::payee_name),
                           card.text(varnel::payment_field::support_for),
                           card.number(varnel::payment_field::amount_to_pay),
                           card.number(varnel::payment_field::transaction_amount),
                           card.choice(varnel::payment_field::kind),
                           static_cast<long>(card.number(varnel::payment_field::sort_date)),
                           static_cast<int>(card.number(varnel::payment_field::month)),
                           static_cast<int>(card.number(varnel::payment_field::day)),
                           static_cast<int>(card.number(varnel::payment_field::year))});
        }
        close_cardfile(file);
        return out;
    }

    // The payment card, typed over with p, ends its run with a click on button.
    void type_and_click(const Payment& p, const std::string& button) {
        host.answer_run([p, button](Card& card) {
            type_payment(card, p);
            return Event::button(card.name(), button);
        });
    }

    // The objects named for the focus of card, in the order asked.
    std::vector<std::string> focus_requests(const std::string& card) const {
        std::vector<std::string> out;
        for (const auto& e : host.entries("focus"))
            if (e.card == card) out.push_back(e.detail);
        return out;
    }

    // How often card ran.
    int runs_of(const std::string& card) const {
        int n = 0;
        for (const auto& e : host.entries("run"))
            if (e.card == card) ++n;
        return n;
    }

    varnel::testing::ScriptedHost host;
    varnel::testing::HostGuard guard{host};
    shell::Program program;
    std::filesystem::path dir;
};

}  // namespace varnel::payments::testing
