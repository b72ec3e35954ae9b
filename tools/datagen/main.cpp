// varnel-datagen cases|payments N FILE [SEED]
//   Writes a new case or payment file of N realistic records, sorted as the program keeps it.
// varnel-datagen linked N CASES.CPR PAYMENTS.PMT [SEED]
//   Writes a case file of N cases ordered from 2018 on and a payment file of their
//   payments through June 30, 2026, on each order's schedule with gaps: every case has a
//   statement of account.
// varnel-datagen json CPR|PMT RECORDS.json FILE
//   Writes a new case or payment file holding the records of RECORDS.json in that order
//   (a JSON array of objects: field name -> text or number; a field left out is blank).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include <varnel/cardfile.h>
#include <varnel/embedded_cards.h>
#include <varnel/record_names.h>
#include <varnel/status.h>

#include "records.h"

using namespace varnel;

namespace {

// The records of a JSON file, in its order, through the card as a flow would fill it.
int write_json_records(CardSet& cards, const std::string& kind, const std::string& json_path,
                       const std::string& path) {
    Card& card = cards.card(kind == "CPR" ? "CPR-Card" : "PMT-Card");
    std::ifstream in(json_path);
    std::stringstream text;
    text << in.rdbuf();
    const nlohmann::json records = nlohmann::json::parse(text.str(), nullptr, false);
    if (!in || records.is_discarded() || !records.is_array()) {
        std::cerr << json_path << ": not a JSON array of records\n";
        return 1;
    }
    Cardfile file;
    if (open_cardfile(open_mode::create, file, path, card) != status::done) {
        std::cerr << file.reason() << "\n";
        return 1;
    }
    std::vector<std::vector<Value>> rows;
    for (const auto& record : records) {
        card.clear();
        for (const auto& [field, value] : record.items()) {
            if (card.def().find(field) < 0) {
                std::cerr << json_path << ": " << card.name() << " has no field " << field << "\n";
                return 1;
            }
            if (value.is_string())
                card.set_text(field, value.get<std::string>());
            else if (card.def().object(field).kind == Kind::choice)
                card.set_choice(field, value.get<int>());
            else
                card.set_number(field, value.get<double>());
        }
        std::vector<Value> row;
        for (int f : card.def().fields()) row.push_back(card.get(f));
        rows.push_back(std::move(row));
    }
    if (!rows.empty() && add_records(file, rows) != status::done) {
        std::cerr << file.reason() << "\n";
        return 1;
    }
    close_cardfile(file);
    return 0;
}

// Records go into a new file by thousands, each thousand one transaction, and the file is
// sorted as the program keeps it.
class FileWriter {
  public:
    FileWriter(Card& card, const std::string& path) : card_(card) {
        if (open_cardfile(open_mode::create, file_, path, card) != status::done) fail();
    }
    void add() {
        std::vector<Value> row;
        for (int f : card_.def().fields()) row.push_back(card_.get(f));
        rows_.push_back(std::move(row));
        ++count_;
        if (rows_.size() == 1000) flush();
    }
    long close(const std::vector<std::string>& order) {
        flush();
        if (sort_cardfile(file_, order) != status::done) fail();
        close_cardfile(file_);
        return count_;
    }

  private:
    void flush() {
        if (!rows_.empty() && add_records(file_, rows_) != status::done) fail();
        rows_.clear();
    }
    [[noreturn]] void fail() {
        std::cerr << file_.reason() << "\n";
        std::exit(1);
    }
    Card& card_;
    Cardfile file_;
    std::vector<std::vector<Value>> rows_;
    long count_ = 0;
};

const std::vector<std::string> case_order{varnel::case_field::child_name};
const std::vector<std::string> payment_order{varnel::payment_field::sort_date,
                                             varnel::payment_field::payee_name};

int write_linked_files(long n, const std::string& cases_path, const std::string& payments_path,
                       std::uint32_t seed) {
    CardSet cards = CardSet::from_embedded(embedded_cards());
    Card& cpr = cards.card("CPR-Card");
    Card& pmt = cards.card("PMT-Card");
    FileWriter cases(cpr, cases_path);
    FileWriter payments(pmt, payments_path);
    datagen::RecordMaker maker(seed);
    maker.set_order_years(2018, 2025);
    datagen::CasePayments schedule(seed + 1);
    const std::chrono::year_month_day through{std::chrono::year{2026} / 6 / 30};
    for (long i = 0; i < n; ++i) {
        maker.make_case(cpr);
        cases.add();
        schedule.make(cpr, pmt, through, [&payments](const Card&) { payments.add(); });
    }
    const long case_count = cases.close(case_order);
    const long payment_count = payments.close(payment_order);
    std::printf("%ld case records written to %s, %ld payment records to %s\n", case_count,
                cases_path.c_str(), payment_count, payments_path.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "json" &&
        (std::string(argv[2]) == "CPR" || std::string(argv[2]) == "PMT")) {
        CardSet cards = CardSet::from_embedded(embedded_cards());
        return write_json_records(cards, argv[2], argv[3], argv[4]);
    }
    if (argc >= 5 && argc <= 6 && std::string(argv[1]) == "linked")
        return write_linked_files(
            std::strtol(argv[2], nullptr, 10), argv[3], argv[4],
            static_cast<std::uint32_t>(argc > 5 ? std::strtoul(argv[5], nullptr, 10) : 1995));
    if (argc < 4 || (std::string(argv[1]) != "cases" && std::string(argv[1]) != "payments")) {
        std::cerr << "usage: varnel-datagen cases|payments N FILE [SEED]\n"
                     "       varnel-datagen linked N CASES.CPR PAYMENTS.PMT [SEED]\n"
                     "       varnel-datagen json CPR|PMT RECORDS.json FILE\n";
        return 64;
    }
    const bool cases = std::string(argv[1]) == "cases";
    const long n = std::strtol(argv[2], nullptr, 10);
    const std::string path = argv[3];
    const auto seed =
        static_cast<std::uint32_t>(argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 1995);

    CardSet cards = CardSet::from_embedded(embedded_cards());
    Card& card = cards.card(cases ? "CPR-Card" : "PMT-Card");
    FileWriter file(card, path);
    datagen::RecordMaker maker(seed);
    datagen::PaymentLedger ledger(seed, n);
    for (long i = 0; i < n; ++i) {
        if (cases)
            maker.make_case(card);
        else
            ledger.next(card);
        file.add();
    }
    file.close(cases ? case_order : payment_order);
    std::printf("%ld %s records written to %s\n", n, cases ? "case" : "payment", path.c_str());
    return 0;
}
