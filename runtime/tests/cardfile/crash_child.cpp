// Writes to a case file until it is killed: adds records, sorting now and then and
// compacting now and then. After every add that returned done it prints the record's
// tag on its own line and flushes, so the parent knows which records must survive.
//   varnel_cardfile_crash_child FILE TAG-PREFIX SEED

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/record_names.h>
#include <varnel/status.h>

int main(int argc, char** argv) {
    using namespace varnel;
    if (argc != 4) return 2;
    Card card(load_card_file(std::string(VARNEL_CARDS_DIR) + "/CPR-Card.json"));
    Cardfile file;
    if (open_cardfile(open_mode::existing, file, argv[1], card) != status::done) {
        std::fprintf(stderr, "%s\n", file.reason().c_str());
        return 3;
    }
    std::mt19937 rng(static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)));
    const std::string prefix = argv[2];
    for (long i = 0;; ++i) {
        std::string tag = prefix + "-" + std::to_string(i);
        std::string name;
        for (int k = 0; k < 6; ++k) name += static_cast<char>('a' + rng() % 26);
        card.clear();
        card.set_text(varnel::case_field::child_name, name);
        card.set_text(varnel::case_field::case_number, tag);
        card.set_text(varnel::case_field::notes, std::string(100 + rng() % 80, 'n'));
        if (add_record(file) != status::done) {
            std::fprintf(stderr, "%s\n", file.reason().c_str());
            return 4;
        }
        std::string line = tag + "\n";
        if (::write(1, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 5;
        if (i % 3 == 2 && sort_cardfile(file, {varnel::case_field::child_name}) != status::done)
            return 6;
        if (i % 11 == 10 && sort_cardfile(file, {varnel::case_field::case_number}) != status::done)
            return 7;
        if (i % 40 == 39 && compact_cardfile(file) != status::done) return 8;
    }
}
