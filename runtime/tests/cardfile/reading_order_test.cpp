// Reading a file in an order of one handle's own: the records come in the order a sort by
// the same keys would give, nothing is written, other handles keep the file's order, and a
// walk goes on from its place when another program changes the file.

#include <algorithm>
#include <random>

#include <varnel/record_names.h>
#include <varnel/record_test.h>

#include "test_support.h"

namespace varnel {
namespace {

using testing::ScratchDir;
using V = std::vector<std::string>;

const char* const kLabel = varnel::case_field::case_number;
const char* const kChild = varnel::case_field::child_name;
const char* const kPayee = varnel::case_field::payee_name;
const char* const kDate = varnel::case_field::order_date;
const char* const kAmount = varnel::case_field::payment_amount;

struct Row {
    std::string label;
    std::string child;
    std::string payee;
    std::string date;
    double amount = 0;
};

void write(Cardfile& file, Card& card, const std::vector<Row>& rows) {
    std::vector<std::vector<Value>> values;
    for (const Row& r : rows) {
        card.clear();
        card.set_text(kLabel, r.label);
        card.set_text(kChild, r.child);
        card.set_text(kPayee, r.payee);
        card.set_text(kDate, r.date);
        card.set_number(kAmount, r.amount);
        std::vector<Value> v;
        for (int f : card.def().fields()) v.push_back(card.get(f));
        values.push_back(std::move(v));
    }
    ASSERT_EQ(add_records(file, values), status::done) << file.reason();
}

// Records chosen so that a case-sensitive order or a folding to upper case would put some
// elsewhere ("[" lies between "Z" and "a"), with ties of every key, a blank date and
// trailing spaces; and, for the larger files, many more drawn at random, past the size of
// a walk's first batches.
std::vector<Row> rows(int random_ones) {
    std::vector<Row> out = {
        {"L01", "bob", "Smith", "12-31-1999", 100},
        {"L02", "Alice", "smith", "01-01-2000", 25.5},
        {"L03", "alice", "Jones", "02-15-1999", 9},
        {"L04", "Bob", "[x]", varnel::blank::date, 1000},
        {"L05", "carl", "Smith ", "01-01-2000", 100},
        {"L06", "Alice", "jones", "02-15-1999", 9},
        {"L07", "[x]", "Zoë", "03-01-1999", 2.5},
    };
    std::mt19937 rng(20261225);
    const char* names[] = {"ann", "Ann", "bo", "BO", "Cy", "zed", "Zoë", "al", "Al "};
    for (int i = 0; i < random_ones; ++i) {
        char date[16];
        std::snprintf(date, sizeof date, "%02d-%02d-%04d", 1 + static_cast<int>(rng() % 12),
                      1 + static_cast<int>(rng() % 28), 1990 + static_cast<int>(rng() % 5));
        char label[16];
        std::snprintf(label, sizeof label, "R%04d", i);
        out.push_back(
            {label, names[rng() % 9], names[rng() % 9], date, static_cast<double>(rng() % 7)});
    }
    return out;
}

struct OrderCase {
    const char* what;
    V before;  // the file's own order first (its order breaks the ties)
    V keys;
    int random_ones;
};
void PrintTo(const OrderCase& c, std::ostream* os) {
    *os << c.what;
}

class ReadingOrder : public ::testing::TestWithParam<OrderCase> {
  protected:
    // Two files of the same records in the same order; the second is then sorted by the
    // keys, as a report module used to do, to tell what order the reading must give.
    void make_files(const OrderCase& c) {
        for (const std::string& name : {std::string("read.CPR"), std::string("sorted.CPR")}) {
            Cardfile f;
            ASSERT_EQ(open_cardfile(open_mode::create, f, dir.file(name), card), status::done);
            write(f, card, rows(c.random_ones));
            if (!c.before.empty()) {
                ASSERT_EQ(sort_cardfile(f, c.before), status::done);
            }
        }
        Cardfile sorted;
        ASSERT_EQ(open_cardfile(open_mode::existing, sorted, dir.file("sorted.CPR"), card), 1);
        ASSERT_EQ(sort_cardfile(sorted, c.keys), status::done);
        expected = testing::column_in_order(sorted, kLabel);
    }
    // The labels walked through the moves, forward from the first or back from the last.
    V walk(Cardfile& f, bool forward) {
        V out;
        move_record(forward ? move_mode::first : move_mode::end, f);
        if (!forward) move_record(move_mode::previous, f);
        while (!f.at_end() && read_record(f) == status::done) {
            out.push_back(f.card()->text(kLabel));
            if (move_record(forward ? move_mode::next : move_mode::previous, f) != status::done)
                break;
        }
        if (!forward) std::reverse(out.begin(), out.end());
        return out;
    }

    ScratchDir dir;
    Card card{testing::case_card_def()};
    V expected;
};

TEST_P(ReadingOrder, GivesTheOrderASortWouldGiveWithoutWritingTheFile) {
    const OrderCase& c = GetParam();
    make_files(c);
    const std::string bytes = testing::slurp(dir.file("read.CPR"));
    Card other_card(testing::case_card_def());
    Cardfile other;
    ASSERT_EQ(open_cardfile(open_mode::existing, other, dir.file("read.CPR"), other_card), 1);
    const V file_order = testing::column_in_order(other, kLabel);

    Cardfile f;
    ASSERT_EQ(open_cardfile(open_mode::existing, f, dir.file("read.CPR"), card), status::done);
    ASSERT_EQ(read_in_order(f, c.keys), status::done) << f.reason();
    EXPECT_EQ(walk(f, true), expected);
    release_cardfiles();
    EXPECT_EQ(walk(f, false), expected) << "back from the last record";
    // The same walk with a read snapshot ended before every move, as a person paging does.
    V paged;
    move_record(move_mode::first, f);
    while (read_record(f) == status::done) {
        paged.push_back(card.text(kLabel));
        release_cardfiles();
        move_record(move_mode::next, f);
    }
    EXPECT_EQ(paged, expected);

    EXPECT_EQ(testing::column_in_order(other, kLabel), file_order) << "the other handle's order";
    close_cardfile(f);
    close_cardfile(other);
    EXPECT_EQ(testing::slurp(dir.file("read.CPR")), bytes) << "nothing was written";
}

// A file already in the order (its sort state says so) is walked through its own order's
// index; the records are the same either way.
TEST_P(ReadingOrder, AFileAlreadyInThatOrderGivesTheSameRecords) {
    const OrderCase& c = GetParam();
    make_files(c);
    Cardfile f;
    ASSERT_EQ(open_cardfile(open_mode::existing, f, dir.file("sorted.CPR"), card), status::done);
    EXPECT_TRUE(file_sorted_by(f, c.keys));
    ASSERT_EQ(read_in_order(f, c.keys), status::done);
    EXPECT_EQ(walk(f, true), expected);
    EXPECT_EQ(walk(f, false), expected);
}

// The whole-file questions follow the handle's order: each agrees with the pass that
// reads record after record through the moves.
TEST_P(ReadingOrder, WholeFileQuestionsFollowTheOrder) {
    const OrderCase& c = GetParam();
    make_files(c);
    Cardfile f;
    ASSERT_EQ(open_cardfile(open_mode::existing, f, dir.file("read.CPR"), card), status::done);
    ASSERT_EQ(read_in_order(f, c.keys), status::done);
    CardfileStore& store = *f.store();
    const long n = count_records(f);
    const CardfileStore::Id first = nth_record(f, 0);
    const CardfileStore::Id middle = nth_record(f, n / 2);
    EXPECT_EQ(first, store.CardfileStore::nth(0));
    EXPECT_EQ(middle, store.CardfileStore::nth(n / 2));
    EXPECT_EQ(nth_record(f, n), CardfileStore::end);
    EXPECT_EQ(count_records_between(f, first, middle), n / 2);
    EXPECT_EQ(count_records_between(f, middle, CardfileStore::end), n - n / 2);
    for (const char* name : {"Alice", "ann", "Smith", "nobody"}) {
        RecordTest test;
        test.text_equals(card.def(), kChild, name);
        for (CardfileStore::Id from : {first, middle}) {
            EXPECT_EQ(find_record(f, from, test), store.CardfileStore::find(from, test)) << name;
        }
    }
    RecordTest cheap;
    cheap.number_equals(card.def(), kAmount, 9);
    std::vector<CardfileStore::Id> visited;
    ASSERT_EQ(each_record_passing(f, {cheap}, {kAmount},
                                  [&](CardfileStore::Id id, unsigned, const std::vector<double>&) {
                                      visited.push_back(id);
                                  }),
              status::done);
    std::vector<CardfileStore::Id> walked;
    for (auto id = store.first(); id != CardfileStore::end; id = store.next(id))
        if (cheap.passes(store.read(id))) walked.push_back(id);
    EXPECT_EQ(visited, walked);
}

INSTANTIATE_TEST_SUITE_P(
    Cardfile, ReadingOrder,
    ::testing::Values(OrderCase{"text_case_blind_ties_in_file_order", {kChild}, {kPayee}, 0},
                      OrderCase{"text_from_an_unknown_file_order", {}, {kPayee}, 0},
                      OrderCase{"date_by_its_date_key", {kChild}, {kDate}, 0},
                      OrderCase{"number", {kPayee}, {kAmount}, 0},
                      OrderCase{"two_keys", {kChild}, {kPayee, kDate}, 0},
                      OrderCase{"past_several_batches", {kChild}, {kPayee}, 1100},
                      OrderCase{"date_past_several_batches", {kPayee}, {kDate}, 700}));

// Where another program changes the file between two of the handle's snapshots, the walk
// goes on from the place it was at: the records after the last one it read, as the file
// now holds them.
TEST(ReadingOrderShared, GoesOnFromItsPlaceAsTheFileNowIs) {
    ScratchDir dir;
    Card a_card(testing::case_card_def());
    Card b_card(testing::case_card_def());
    Cardfile a;
    Cardfile b;
    ASSERT_EQ(open_cardfile(open_mode::create, a, dir.file("s.CPR"), a_card), status::done);
    write(a, a_card,
          {{"K1", "c1", "P1", "", 0},
           {"K2", "c2", "P2", "", 0},
           {"K3", "c3", "P3", "", 0},
           {"K4", "c4", "P4", "", 0},
           {"K5", "c5", "P5", "", 0},
           {"K6", "c6", "P6", "", 0}});
    ASSERT_EQ(sort_cardfile(a, {kChild}), status::done);
    ASSERT_EQ(read_in_order(a, {kPayee}), status::done);
    ASSERT_EQ(open_cardfile(open_mode::existing, b, dir.file("s.CPR"), b_card), status::done);

    // a stands on P2 after reading P1 and P2; P3 is where a next would go.
    move_record(move_mode::first, a);
    move_record(move_mode::next, a);
    ASSERT_EQ(read_record(a), status::done);
    ASSERT_EQ(a_card.text(kLabel), "K2");
    move_record(move_mode::next, a);  // on P3, not read
    release_cardfiles();

    // b: P3 removed, P5 renamed to come right after P2, a new P2a, all sorted by child name.
    const auto b_goes_to = [&](const char* label) {
        for (move_record(move_mode::first, b); read_record(b) == status::done;
             move_record(move_mode::next, b))
            if (b_card.text(kLabel) == label) return;
        FAIL() << label;
    };
    b_goes_to("K3");
    ASSERT_EQ(delete_record(b), status::done);
    b_goes_to("K5");
    b_card.set_text(kPayee, "P2b");
    ASSERT_EQ(change_record(b), status::done);
    b_card.clear();
    b_card.set_text(kLabel, "K7");
    b_card.set_text(kChild, "c0");
    b_card.set_text(kPayee, "P2a");
    ASSERT_EQ(add_record(b), status::done);
    ASSERT_EQ(sort_cardfile(b, {kChild}), status::done);
    release_cardfiles();

    // a reads on from its place: after P2, the file as it is now.
    V rest;
    while (read_record(a) == status::done) {
        rest.push_back(a_card.text(kLabel));
        release_cardfiles();
        move_record(move_mode::next, a);
    }
    EXPECT_EQ(rest, (V{"K7", "K5", "K4", "K6"}));
    // b's own moves kept child-name order throughout.
    EXPECT_EQ(testing::column_in_order(b, kLabel), (V{"K7", "K1", "K2", "K4", "K5", "K6"}));
    // Back from the end: the order as it is now.
    move_record(move_mode::end, a);
    V back;
    while (move_record(move_mode::previous, a) == status::done && read_record(a) == 1) {
        back.push_back(a_card.text(kLabel));
        if (back.size() > 10) break;
    }
    EXPECT_EQ(back, (V{"K6", "K4", "K5", "K7", "K2", "K1"}));
}

TEST(ReadingOrderShared, ANameThatIsNoFieldIsRefusedAndAnEmptyListIsTheFileOrder) {
    ScratchDir dir;
    Card card(testing::case_card_def());
    Cardfile f;
    ASSERT_EQ(open_cardfile(open_mode::create, f, dir.file("s.CPR"), card), status::done);
    write(f, card, {{"K1", "b", "Y", "", 0}, {"K2", "a", "X", "", 0}});
    EXPECT_EQ(read_in_order(f, {"No Such Field"}), status::bad_argument);
    EXPECT_EQ(testing::column_in_order(f, kLabel), (V{"K1", "K2"}));
    ASSERT_EQ(read_in_order(f, {kPayee}), status::done);
    EXPECT_EQ(testing::column_in_order(f, kLabel), (V{"K2", "K1"}));
    ASSERT_EQ(read_in_order(f, {}), status::done);
    EXPECT_EQ(testing::column_in_order(f, kLabel), (V{"K1", "K2"}));
    // A reopened file is read in its own order.
    ASSERT_EQ(read_in_order(f, {kPayee}), status::done);
    ASSERT_EQ(open_cardfile(open_mode::existing, f, dir.file("s.CPR"), card), status::done);
    EXPECT_EQ(testing::column_in_order(f, kLabel), (V{"K1", "K2"}));
}

// What the sort state says: sorted by the keys after a sort, not after an add left a record
// out of place, nor for other keys.
TEST(ReadingOrderShared, TheFileIsSortedByTheKeysOnlyWhenItsLastSortSaysSo) {
    ScratchDir dir;
    Card card(testing::case_card_def());
    Cardfile f;
    ASSERT_EQ(open_cardfile(open_mode::create, f, dir.file("s.CPR"), card), status::done);
    write(f, card, {{"K1", "b", "Y", "", 0}, {"K2", "a", "X", "", 0}});
    EXPECT_FALSE(file_sorted_by(f, {kChild})) << "never sorted";
    ASSERT_EQ(sort_cardfile(f, {kChild}), status::done);
    EXPECT_TRUE(file_sorted_by(f, {kChild}));
    EXPECT_FALSE(file_sorted_by(f, {kPayee}));
    EXPECT_FALSE(file_sorted_by(f, {kChild, kPayee}));
    card.clear();
    card.set_text(kChild, "0");
    ASSERT_EQ(add_record(f), status::done);
    EXPECT_FALSE(file_sorted_by(f, {kChild})) << "the new record is out of place";
    ASSERT_EQ(sort_cardfile(f, {kChild}), status::done);
    EXPECT_TRUE(file_sorted_by(f, {kChild}));
    EXPECT_FALSE(file_sorted_by(f, {"No Such Field"}));
}

}  // namespace
}  // namespace varnel
