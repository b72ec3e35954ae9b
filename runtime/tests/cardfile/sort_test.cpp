// Sorting a cardfile: several keys, texts A-Z case-blind, masked dates by the calendar,
// numbers as numbers, ties in the order they had; and the one-record shortcut, which
// must give the very order a full sort gives.

#include <algorithm>
#include <random>

#include <varnel/record_names.h>

#include "sqlite_db.h"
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

namespace varnel {
namespace {

// SQLite's own month-day-year key of the order date, as its ORDER BY would sort by.
const std::string sql_order_date =
    "(CAST(substr(f15, 7, 4) AS INTEGER) * 10000 + CAST(substr(f15, 1, "
    "2) AS INTEGER) * 100 + CAST(substr(f15, 4, 2) AS INTEGER))";

// Sorts the file by each list of fields in turn, each time expecting the ids in the order
// SQLite's ORDER BY over the matching terms (then place, then id) gives.
void expect_sorts_as_sqlite(
    Cardfile& file, const std::string& path,
    const std::vector<std::pair<std::vector<std::string>, std::string>>& sorts) {
    const auto sqlite_order = [&](const std::string& keys) {
        sqlite::Database db(path, sqlite::open_flag::readonly);
        sqlite::Statement st(db, "SELECT id FROM records ORDER BY " + keys + ", pos, id");
        std::vector<std::int64_t> ids;
        while (st.step()) ids.push_back(st.column_int(0));
        return ids;
    };
    const auto file_order = [&] {
        std::vector<std::int64_t> ids;
        CardfileStore* store = file.store();
        for (auto id = store->first(); id != CardfileStore::end; id = store->next(id))
            ids.push_back(id);
        release_cardfiles();
        return ids;
    };
    for (const auto& [names, keys] : sorts) {
        SCOPED_TRACE(keys);
        release_cardfiles();
        const std::vector<std::int64_t> expected = sqlite_order(keys);
        ASSERT_EQ(sort_cardfile(file, names), status::done) << file.reason();
        EXPECT_EQ(testing::last_sort_path(file), SqliteStore::SortPath::full);
        EXPECT_EQ(file_order(), expected);
    }
}

// A full sort gives exactly the order SQLite's own ORDER BY gives for the same keys (the
// NOCASE collation, the date expression, numbers, then the order the file had), on texts
// no card would hold: NULs, malformed bytes, the characters between 'Z' and 'a', letters
// past A-Z, dates of every shape.
TEST(CardfileSort, AFullSortIsSqlitesOwnOrderByOverAnyStoredValues) {
    VARNEL_LOCAL_FILES_ONLY();
    ScratchDir dir;
    const std::string path = dir.file("s.CPR");
    Card card(testing::case_card_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::create, file, path, card), status::done);
    std::mt19937 rng(31);
    const std::vector<std::string> pieces = {
        "a", "A", "z", "Z", "[",    "_", "`", "@",
        "{", " ", "é", "É", "\xff", "1", "0", std::string(1, '\0')};
    std::vector<std::vector<Value>> records;
    for (int i = 0; i < 600; ++i) {
        card.clear();
        card.set_number("CPR Payment Amount", std::uniform_int_distribution<int>(-3, 3)(rng) * 0.5);
        std::vector<Value> row;
        for (int f : card.def().fields()) row.push_back(card.get(f));
        records.push_back(std::move(row));
    }
    ASSERT_EQ(add_records(file, records), status::done);
    ASSERT_EQ(close_cardfile(file), status::done);
    {
        // Names and dates as another program may have written them.
        sqlite::Database db(path, sqlite::open_flag::readwrite);
        sqlite::Statement st(db, "UPDATE records SET f3 = ?1, f15 = ?2, pos = ?3 WHERE id = ?4");
        for (int id = 1; id <= 600; ++id) {
            std::string name, date;
            const int n = std::uniform_int_distribution<int>(0, 4)(rng);
            for (int k = 0; k < n; ++k)
                name +=
                    pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(rng)];
            for (int k = 0; k < 10; ++k)
                date += "0123456789- /"[std::uniform_int_distribution<int>(0, 12)(rng)];
            st.bind(1, name).bind(2, date).bind(3, std::uniform_int_distribution<int>(1, 50)(rng));
            st.bind(4, id).run();
        }
    }
    const std::string& date = sql_order_date;
    ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done) << file.reason();
    expect_sorts_as_sqlite(file, path,
                           {
                               {{"CPR Payee Name", "CPR Order Date"}, "f3 COLLATE NOCASE, " + date},
                               {{"CPR Order Date", "CPR Payee Name"}, date + ", f3 COLLATE NOCASE"},
                               {{"CPR Payment Amount", "CPR Payee Name"}, "f11, f3 COLLATE NOCASE"},
                           });
}

// Keys that agree for many bytes: long names alike but for their case and their last
// letters, names that are the same whole, dates and places that tie, so that the order
// is decided ever further into the keys and at last by the place and the id. A full sort
// still gives SQLite's own ORDER BY.
TEST(CardfileSort, KeysAlikeForManyBytesAreSortedAsSqliteOrdersThem) {
    VARNEL_LOCAL_FILES_ONLY();
    ScratchDir dir;
    const std::string path = dir.file("alike.CPR");
    Card card(testing::case_card_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::create, file, path, card), status::done);
    card.clear();
    std::vector<Value> blank;
    for (int f : card.def().fields()) blank.push_back(card.get(f));
    ASSERT_EQ(add_records(file, std::vector<std::vector<Value>>(400, blank)), status::done);
    ASSERT_EQ(close_cardfile(file), status::done);
    {
        std::mt19937 rng(7);
        const auto pick = [&rng](int n) {
            return std::uniform_int_distribution<int>(0, n - 1)(rng);
        };
        // 7, 8, 9, 15, 16, 17 and 30 bytes long: ends on either side of every 8 bytes.
        const std::vector<std::string> heads = {"abcdefg",
                                                "abcdefgh",
                                                "abcdefghi",
                                                "abcdefghijklmno",
                                                "abcdefghijklmnop",
                                                "abcdefghijklmnopq",
                                                "abcdefghijklmnopqrstuvwxyz0123"};
        const std::vector<std::string> tails = {"", "", "a", "B", "b", "aa", std::string(1, '\0')};
        const std::vector<std::string> dates = {"01-02-2003", "01-02-2003", "12-31-1999", "1"};
        sqlite::Database db(path, sqlite::open_flag::readwrite);
        sqlite::Statement st(db, "UPDATE records SET f3 = ?1, f15 = ?2, pos = ?3 WHERE id = ?4");
        for (int id = 1; id <= 400; ++id) {
            std::string name =
                heads[static_cast<std::size_t>(pick(7))] + tails[static_cast<std::size_t>(pick(7))];
            for (char& c : name)
                if (pick(2) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            st.bind(1, name).bind(2, dates[static_cast<std::size_t>(pick(4))]);
            st.bind(3, pick(3)).bind(4, id).run();
        }
    }
    const std::string& date = sql_order_date;
    ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done) << file.reason();
    expect_sorts_as_sqlite(file, path,
                           {
                               {{"CPR Payee Name", "CPR Order Date"}, "f3 COLLATE NOCASE, " + date},
                               {{"CPR Order Date", "CPR Payee Name"}, date + ", f3 COLLATE NOCASE"},
                           });
}

}  // namespace
}  // namespace varnel

namespace varnel {
namespace {

// Ids another program set far apart (AUTOINCREMENT never gives such) are sorted as any.
TEST(CardfileSort, RecordsWhoseIdsLieFarApartAreSortedWithoutATableOfThemAll) {
    VARNEL_LOCAL_FILES_ONLY();
    ScratchDir dir;
    const std::string path = dir.file("far.CPR");
    Card card(testing::case_card_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::create, file, path, card), status::done);
    for (const char* name : {"Cal", "ann", "Bob", "al"}) {
        card.set_text("CPR Child Name", name);
        ASSERT_EQ(add_record(file), status::done);
    }
    ASSERT_EQ(close_cardfile(file), status::done);
    {
        sqlite::Database db(path, sqlite::open_flag::readwrite);
        db.exec(
            "UPDATE records SET id = 4611686018427387000 WHERE id = 2;"
            "UPDATE records SET id = 1099511627776 WHERE id = 3;"
            "UPDATE records SET id = -9000000000000000000 WHERE id = 4;");
    }
    ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done) << file.reason();
    ASSERT_EQ(sort_cardfile(file, {"CPR Child Name"}), status::done) << file.reason();
    EXPECT_EQ(testing::column_in_order(file, "CPR Child Name"),
              (std::vector<std::string>{"al", "ann", "Bob", "Cal"}));
}

}  // namespace
}  // namespace varnel
