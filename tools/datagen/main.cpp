// varnel-datagen cases|payments N FILE [SEED]
// Writes a new case or payment file of N realistic records, sorted as the program keeps it.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include <varnel/cardfile.h>
#include <varnel/embedded_cards.h>
#include <varnel/status.h>

#include "records.h"

using namespace varnel;

int main(int argc, char** argv) {
    if (argc < 4 || (std::string(argv[1]) != "cases" && std::string(argv[1]) != "payments")) {
        std::cerr << "usage: varnel-datagen cases|payments N FILE [SEED]\n";
        return 64;
    }
    const bool cases = std::string(argv[1]) == "cases";
    const long n = std::strtol(argv[2], nullptr, 10);
    const std::string path = argv[3];
    const auto seed = static_cast<std::uint32_t>(argc > 4 ? std::strtoul(argv[4], nullptr, 10) : 1995);

    CardSet cards = CardSet::from_embedded(embedded_cards());
    Card& card = cards.card(cases ? "CPR-Card" : "PMT-Card");
    Card& case_card = cards.card("CPR-Card");
    Cardfile file;
    if (open_cardfile(open_mode::create, file, path, card) != status::done) {
        std::cerr << file.reason() << "\n";
        return 1;
    }
    datagen::RecordMaker maker(seed);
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
        if (cases) {
            maker.make_case(card);
        } else {
            if (i % 6 == 0) maker.make_case(case_card);
            maker.make_payment(card);
        }
        std::vector<Value> row;
        for (int f : card.def().fields()) row.push_back(card.get(f));
        rows.push_back(std::move(row));
        if (rows.size() == 1000) flush();
    }
    flush();
    const std::vector<std::string> order = cases ? std::vector<std::string>{"CPR Child Name"}
                                                 : std::vector<std::string>{"PMT-SortDate", "PMT-PayeeName"};
    if (sort_cardfile(file, order) != status::done) {
        std::cerr << file.reason() << "\n";
        return 1;
    }
    close_cardfile(file);
    std::printf("%ld %s records written to %s\n", n, cases ? "case" : "payment", path.c_str());
    return 0;
}
