// Sorting a cardfile: several keys, texts A-Z case-blind, masked dates by the calendar,
// numbers as numbers, ties in the order they had; and the one-record shortcut, which
// must give the very order a full sort gives.

#include <algorithm>
#include <random>

#include <varnel/record_names.h>
#include "test_support.h"

namespace varnel {
namespace {

using testing::ScratchDir;

struct Row {
    const char* label;  // kept in the case number
    const char* name;
    const char* date;
    double amount;
    int freq;
};

// Chosen so that a text order, a case-sensitive order or a folding of letters to upper
// case would each put some record elsewhere: "[" lies between "Z" and "a".
const Row rows[] = {
    {"L1", "bob", "12-31-1999", 100, 2},  {"L2", "Alice", "01-01-2000", 25.5, 1},
    {"L3", "alice", "02-15-1999", 9, 2},  {"L4", "Bob", varnel::blank::date, 1000, 1},
    {"L5", "carl", "01-01-2000", 100, 3}, {"L6", "Alice", "02-15-1999", 9, 1},
    {"L7", "[x]", "03-01-1999", 2.5, 0},
};

struct SortCase {
    const char* what;
    std::vector<std::string> before;  // a sort done first (its order breaks later ties)
    std::vector<std::string> keys;
    std::vector<std::string> order;
};
void PrintTo(const SortCase& c, std::ostream* os) {
    *os << c.what;
}

class Sorts : public ::testing::TestWithParam<SortCase> {
  protected:
    ScratchDir dir;
    Card card{testing::case_card_def()};
    Cardfile file;
};

TEST_P(Sorts, PutTheRecordsInOrder) {
    const SortCase& c = GetParam();
    ASSERT_EQ(open_cardfile(open_mode::create, file, dir.file("s.CPR"), card), status::done);
    for (const Row& r : rows) {
        card.clear();
        card.set_text(varnel::case_field::case_number, r.label);
        card.set_text(varnel::case_field::child_name, r.name);
        card.set_text(varnel::case_field::order_date, r.date);
        card.set_number(varnel::case_field::payment_amount, r.amount);
        card.set_choice(varnel::case_field::payment_frequency, r.freq);
        ASSERT_EQ(add_record(file), status::done) << file.reason();
    }
    if (!c.before.empty()) {
        ASSERT_EQ(sort_cardfile(file, c.before), status::done) << file.reason();
    }
    ASSERT_EQ(sort_cardfile(file, c.keys), status::done) << file.reason();
    EXPECT_EQ(testing::column_in_order(file, varnel::case_field::case_number), c.order);
    // Sorting again by the same list finds nothing to do and changes nothing.
    ASSERT_EQ(sort_cardfile(file, c.keys), status::done);
    if (!c.keys.empty()) {
        EXPECT_EQ(testing::last_sort_path(file), SqliteStore::SortPath::kept);
    }
    EXPECT_EQ(testing::column_in_order(file, varnel::case_field::case_number), c.order);
    // The order is the file's: it is still there after reopening.
    ASSERT_EQ(open_cardfile(open_mode::existing, file, dir.file("s.CPR"), card), status::done);
    EXPECT_EQ(testing::column_in_order(file, varnel::case_field::case_number), c.order);
}

using V = std::vector<std::string>;
INSTANTIATE_TEST_SUITE_P(Cardfile, Sorts,
                         ::testing::Values(SortCase{"text_case_blind_ties_keep_order",
                                                    {},
                                                    {varnel::case_field::child_name},
                                                    {"L7", "L2", "L3", "L6", "L1", "L4", "L5"}},
                                           SortCase{"masked_date_by_calendar_blank_first",
                                                    {},
                                                    {varnel::case_field::order_date},
                                                    {"L4", "L3", "L6", "L7", "L1", "L2", "L5"}},
                                           SortCase{"money_as_numbers",
                                                    {},
                                                    {varnel::case_field::payment_amount},
                                                    {"L7", "L3", "L6", "L2", "L1", "L5", "L4"}},
                                           SortCase{"name_then_date",
                                                    {},
                                                    {varnel::case_field::child_name,
                                                     varnel::case_field::order_date},
                                                    {"L7", "L3", "L6", "L2", "L4", "L1", "L5"}},
                                           SortCase{"choice_then_amount",
                                                    {},
                                                    {varnel::case_field::payment_frequency,
                                                     varnel::case_field::payment_amount},
                                                    {"L7", "L6", "L2", "L4", "L3", "L1", "L5"}},
                                           SortCase{"ties_keep_the_previous_sort",
                                                    {varnel::case_field::payment_amount},
                                                    {varnel::case_field::child_name},
                                                    {"L7", "L3", "L6", "L2", "L1", "L4", "L5"}},
                                           SortCase{"empty_list_keeps_order",
                                                    {varnel::case_field::order_date},
                                                    {},
                                                    {"L4", "L3", "L6", "L7", "L1", "L2", "L5"}}),
                         [](const auto& p) { return std::string(p.param.what); });

TEST(CardfileSort, AnUnknownKeyIsRefusedAndTheOrderKept) {
    ScratchDir dir;
    Card card(testing::case_card_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::create, file, dir.file("k.CPR"), card), status::done);
    for (const char* n : {"b", "a"}) {
        card.set_text(varnel::case_field::child_name, n);
        ASSERT_EQ(add_record(file), status::done);
    }
    for (V keys : {V{varnel::case_field::child_name, "No Such Field"}, V{"CPR-AddRecBtn"},
                   V{"cpr child name"}}) {
        int st = sort_cardfile(file, keys);
        EXPECT_NE(st, status::done) << keys.back();
        EXPECT_NE(file.reason().find(keys.back()), std::string::npos) << file.reason();
        EXPECT_EQ(testing::column_in_order(file, varnel::case_field::child_name), (V{"b", "a"}));
    }
}

// Payment files: the default list, a long integer date key then the payee's name.
TEST(CardfileSort, PaymentsByDateKeyThenPayee) {
    ScratchDir dir;
    Card card(testing::payment_card_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::create, file, dir.file("p.PMT"), card), status::done);
    struct P {
        const char* payee;
        int key;
    };
    for (P p : {P{"Young", 20010301}, P{"adams", 19991231}, P{"Baker", 20010301},
                P{"Adams", 20010301}, P{"cole", 9990101}}) {
        card.clear();
        card.set_text(varnel::payment_field::payee_name, p.payee);
        card.set_number(varnel::payment_field::sort_date, p.key);
        ASSERT_EQ(add_record(file), status::done);
    }
    ASSERT_EQ(
        sort_cardfile(file, {varnel::payment_field::sort_date, varnel::payment_field::payee_name}),
        status::done)
        << file.reason();
    EXPECT_EQ(testing::column_in_order(file, varnel::payment_field::payee_name),
              (V{"cole", "adams", "Adams", "Baker", "Young"}));
}

// The report modules' copy of the case card writes the order date with "/" instead of
// "-": a file written by the main program opens with it and still sorts by the calendar.
TEST(CardfileSort, TheSlashDateCopyOfTheCaseCardReadsAndSortsTheSameFile) {
    ScratchDir dir;
    Card card(testing::case_card_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::create, file, dir.file("c.CPR"), card), status::done);
    for (const char* d : {"05-06-2001", "12-01-1998", "01-30-2001"}) {
        card.set_text(varnel::case_field::order_date, d);
        ASSERT_EQ(add_record(file), status::done);
    }
    ASSERT_EQ(close_cardfile(file), status::done);

    auto def = std::make_shared<CardDef>(*testing::case_card_def());
    for (ObjectDef& o : def->objects) {
        if (o.name == varnel::case_field::order_date) o.mask = "  /  /    ";
    }
    Card slash(def);
    ASSERT_EQ(open_cardfile(open_mode::existing, file, dir.file("c.CPR"), slash), status::done)
        << file.reason();
    ASSERT_EQ(sort_cardfile(file, {varnel::case_field::order_date}), status::done);
    ASSERT_EQ(move_record(move_mode::first, file), status::done);
    V seen;
    while (read_record(file) == status::done) {
        seen.push_back(slash.text(varnel::case_field::order_date));
        move_record(move_mode::next, file);
    }
    EXPECT_EQ(seen, (V{"12/01/1998", "01/30/2001", "05/06/2001"}));
}

// ---------------------------------------------------------------------------------------
// The one-record shortcut against a model that sorts everything each time.

struct Model {
    std::string label, name, date;
};

std::string fold(const std::string& s) {
    std::string out = s;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

long date_key(const std::string& d) {
    auto num = [&](std::size_t at, std::size_t n) {
        long v = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (d[i] >= '0' && d[i] <= '9') v = v * 10 + (d[i] - '0');
        }
        return v;
    };
    return num(6, 4) * 10000 + num(0, 2) * 100 + num(3, 2);
}

struct ShortcutCase {
    const char* what;
    std::vector<std::string> keys;
};
void PrintTo(const ShortcutCase& c, std::ostream* os) {
    *os << c.what;
}

class SortShortcut : public ::testing::TestWithParam<ShortcutCase> {};

TEST_P(SortShortcut, GivesTheOrderOfAFullSort) {
    const std::vector<std::string>& keys = GetParam().keys;
    auto less = [&](const Model& a, const Model& b) {
        for (const std::string& k : keys) {
            if (k == varnel::case_field::child_name) {
                std::string x = fold(a.name), y = fold(b.name);
                if (x != y) return x < y;
            } else {
                long x = date_key(a.date), y = date_key(b.date);
                if (x != y) return x < y;
            }
        }
        return false;
    };
    const char* names[] = {"Ann", "ann", "ANN", "Bob", "bob", "Cy", "[z]", "Émile", "Ann "};
    std::mt19937 rng(20261222);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    auto random_date = [&]() -> std::string {
        if (pick(8) == 0) return varnel::blank::date;
        char buf[40];  // room for any three ints, as the compiler checks it
        std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", 1 + pick(12), 1 + pick(28),
                      1995 + pick(4));
        return buf;
    };

    ScratchDir dir;
    Card card(testing::case_card_def());
    Cardfile file;
    const std::string path = dir.file("m.CPR");
    ASSERT_EQ(open_cardfile(open_mode::create, file, path, card), status::done);
    std::vector<Model> model;
    int serial = 0;
    auto put = [&](const Model& m) {
        card.clear();
        card.set_text(varnel::case_field::case_number, m.label);
        card.set_text(varnel::case_field::child_name, m.name);
        card.set_text(varnel::case_field::order_date, m.date);
    };
    auto fresh = [&] {
        return Model{"R" + std::to_string(serial++), names[pick(9)], random_date()};
    };
    for (int i = 0; i < 60; ++i) {
        model.push_back(fresh());
        put(model.back());
        ASSERT_EQ(add_record(file), status::done);
    }
    ASSERT_EQ(sort_cardfile(file, keys), status::done);
    EXPECT_EQ(testing::last_sort_path(file), SqliteStore::SortPath::full);
    std::stable_sort(model.begin(), model.end(), less);

    auto labels = [&] {
        V out;
        for (const Model& m : model) out.push_back(m.label);
        return out;
    };
    // Makes the record at index i of the file order current.
    auto go_to = [&](std::size_t i) {
        ASSERT_EQ(move_record(move_mode::first, file), status::done);
        for (std::size_t k = 0; k < i; ++k)
            ASSERT_EQ(move_record(move_mode::next, file), status::done);
        ASSERT_EQ(read_record(file), status::done);  // change and delete act on a record shown
    };

    int moved = 0;
    for (int round = 0; round < 150; ++round) {
        int op = pick(10);
        SqliteStore::SortPath expected;
        if (op < 5) {  // add
            model.push_back(fresh());
            put(model.back());
            ASSERT_EQ(add_record(file), status::done);
            expected = SqliteStore::SortPath::moved_one;
        } else if (op < 8) {  // change one record, perhaps to what it already holds
            std::size_t i = static_cast<std::size_t>(pick(static_cast<int>(model.size())));
            go_to(i);
            if (pick(4) != 0) model[i].name = names[pick(9)];
            if (pick(2) == 0) model[i].date = random_date();
            put(model[i]);
            ASSERT_EQ(change_record(file), status::done);
            expected = SqliteStore::SortPath::moved_one;
        } else if (op < 9) {  // delete one
            std::size_t i = static_cast<std::size_t>(pick(static_cast<int>(model.size())));
            go_to(i);
            ASSERT_EQ(delete_record(file), status::done);
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
            expected = SqliteStore::SortPath::kept;
        } else {  // two records written before the sort: the whole file is sorted
            for (int k = 0; k < 2; ++k) {
                model.push_back(fresh());
                put(model.back());
                ASSERT_EQ(add_record(file), status::done);
            }
            expected = SqliteStore::SortPath::full;
        }
        // Half the time the file is closed before the sort: the mark is in the file.
        if (pick(2) == 0) {
            ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done);
        }
        ASSERT_EQ(sort_cardfile(file, keys), status::done) << file.reason();
        EXPECT_EQ(testing::last_sort_path(file), expected) << "round " << round << " op " << op;
        if (testing::last_sort_path(file) == SqliteStore::SortPath::moved_one) ++moved;
        std::stable_sort(model.begin(), model.end(), less);
        ASSERT_EQ(testing::column_in_order(file, varnel::case_field::case_number), labels())
            << "round " << round;
    }
    EXPECT_GT(moved, 60);
}

INSTANTIATE_TEST_SUITE_P(Cardfile, SortShortcut,
                         ::testing::Values(ShortcutCase{"by_name",
                                                        {varnel::case_field::child_name}},
                                           ShortcutCase{"by_date_then_name",
                                                        {varnel::case_field::order_date,
                                                         varnel::case_field::child_name}}),
                         [](const auto& p) { return std::string(p.param.what); });

// Many records landing in the same gap use it up; the file is renumbered and the order
// stays right.
TEST(CardfileSort, ShortcutRenumbersWhenAGapRunsOut) {
    ScratchDir dir;
    Card card(testing::case_card_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::create, file, dir.file("g.CPR"), card), status::done);
    for (const char* n : {"a", "z"}) {
        card.set_text(varnel::case_field::child_name, n);
        ASSERT_EQ(add_record(file), status::done);
    }
    ASSERT_EQ(sort_cardfile(file, {varnel::case_field::child_name}), status::done);
    // Each new name sorts just before the previous one, always into the gap after "a".
    V expected{"a"};
    std::vector<std::string> middle;
    for (int i = 0; i < 30; ++i) {
        std::string n = "m" + std::string(static_cast<std::size_t>(29 - i), 'x');
        card.set_text(varnel::case_field::child_name, n);
        ASSERT_EQ(add_record(file), status::done);
        ASSERT_EQ(sort_cardfile(file, {varnel::case_field::child_name}), status::done);
        EXPECT_EQ(testing::last_sort_path(file), SqliteStore::SortPath::moved_one);
        middle.insert(middle.begin(), n);
    }
    expected.insert(expected.end(), middle.begin(), middle.end());
    expected.push_back("z");
    EXPECT_EQ(testing::column_in_order(file, varnel::case_field::child_name), expected);
}

}  // namespace
}  // namespace varnel
