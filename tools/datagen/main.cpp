// varnel-datagen cases|payments N FILE [SEED]
//   Writes a new case or payment file of N realistic records, sorted as the program keeps it.
// varnel-datagen json CPR|PMT RECORDS.json FILE
//   Writes a new case or payment file holding the records of RECORDS.json in that order
//   (a JSON array of objects: field name -> text or number; a field left out is blank).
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

}  // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "json" &&
        (std::string(argv[2]) == "CPR" || std::string(argv[2]) == "PMT")) {
        CardSet cards = CardSet::from_embedded(embedded_cards());
        return write_json_records(cards, argv[2], argv[3], argv[4]);
    }
    if (argc < 4 || (std::string(argv[1]) != "cases" && std::string(argv[1]) != "payments")) {
        std::cerr << "usage: varnel-datagen cases|payments N FILE [SEED]\n"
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
    Cardfile file;
    if (open_cardfile(open_mode::create, file, path, card) != status::done) {
        std::cerr << file.reason() << "\n";
        return 1;
    }
    datagen::RecordMaker maker(seed);
    datagen::PaymentLedger ledger(seed, n);
    // Records go in by thousands, each thousand one transaction.
    std::vector<std::vector<Value>> rows;
    const auto flush = [&] {
        if (add_records(file, rows) != status::done) {
            std::cerr << file.reason() << "\n";
            std::exit(1);
        }
        rows.clear();
    };
    for (long i = 0; i < n; ++i) {
        if (cases)
            maker.make_case(card);
        else
            ledger.next(card);
        std::vector<Value> row;
        for (int f : card.def().fields()) row.push_back(card.get(f));
        rows.push_back(std::move(row));
        if (rows.size() == 1000) flush();
    }
    flush();
    const std::vector<std::string> order =
        cases ? std::vector<std::string>{varnel::case_field::child_name}
              : std::vector<std::string>{varnel::payment_field::sort_date,
                                         varnel::payment_field::payee_name};
    if (sort_cardfile(file, order) != status::done) {
        std::cerr << file.reason() << "\n";
        return 1;
    }
    close_cardfile(file);
    std::printf("%ld %s records written to %s\n", n, cases ? "case" : "payment", path.c_str());
    return 0;
}
