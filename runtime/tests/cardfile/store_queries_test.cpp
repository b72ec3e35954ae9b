// The store's answers to whole-file questions against a pass that reads every record
// (the interface's own defaults), on a file whose order differs from the order its records
// were added in and that holds what a hand-edited file may hold: malformed UTF-8, NULs,
// texts longer than their field, dates of another shape, choices out of range, infinite
// amounts.
#include <bit>
#include <random>

#include <gmock/gmock.h>

#include <varnel/record_names.h>
#include <varnel/record_test.h>
#include <varnel/services.h>
#include <varnel/text_rules.h>

#include "sqlite_db.h"
#include "test_support.h"

namespace varnel::testing {
namespace {

// The date key the long way, as the payment card builds PMT-SortDate.
std::int32_t reference_key(const std::string& date) {
    std::string scratch;
    services::copy_text(date, 7, 80, scratch, 1, 4);
    services::copy_text(date, 1, 80, scratch, 5, 2);
    services::copy_text(date, 4, 80, scratch, 7, 2);
    return services::text_to_long(scratch, 1);
}

TEST(DateKey, IsWhatTheConversionsGiveForEveryShapeOfDate) {
    const std::vector<std::pair<std::string, std::int32_t>> known = {
        {"12-31-1995", 19951231},
        {"01-01-1996", 19960101},
        {"12-  -1995", 199512},
        {"  -  -1995", 1995},
        {varnel::blank::date, 0},
        {"12-31-19 5", 19},
        {"ab-cd-efgh", 0},
        {"1995-12-31", 2},
        {"12-31", 0},
        {"", 0},
        {"12-31-1995x", 19951231},
        {"1é-31-1995", 19951},
    };
    for (const auto& [date, key] : known) {
        EXPECT_EQ(date_key(date), key) << date;
        EXPECT_EQ(date_key(date), reference_key(date)) << date;
    }
    std::mt19937 rng(7);
    const std::string alphabet = "0123456789 -/x";
    for (int i = 0; i < 5000; ++i) {
        std::string date;
        const int n = std::uniform_int_distribution<int>(0, 12)(rng);
        for (int k = 0; k < n; ++k)
            date +=
                alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
        ASSERT_EQ(date_key(date), reference_key(date)) << '"' << date << '"';
    }
}

// A text said to come through unchanged does: the store's cleaning and the card's rules
// leave it as it is, over random bytes and every kind of UTF-8 sequence.
TEST(KeptAsStored, OnlyTextsThatNoStepChanges) {
    std::mt19937 rng(11);
    const std::vector<std::string> pieces = {"a",
                                             "Z",
                                             " ",
                                             "\t",
                                             std::string(1, '\0'),
                                             "\x7f",
                                             "\xc3\xab",
                                             "\xe2\x82\xac",
                                             "\xf0\x9f\x98\x80",
                                             "\xc0\xaf",
                                             "\xed\xa0\x80",
                                             "\xf4\x90\x80\x80",
                                             "\xe0\x80\xaf",
                                             "\xff",
                                             "\x80",
                                             "\xc3"};
    int kept = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string s;
        const int n = std::uniform_int_distribution<int>(0, 6)(rng);
        for (int k = 0; k < n; ++k)
            s += pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(rng)];
        if (!kept_as_stored(s)) continue;
        ++kept;
        ASSERT_EQ(stored_text(s), s);
        ASSERT_EQ(text::sanitize(s), s);
    }
    EXPECT_GT(kept, 1000);
    EXPECT_TRUE(kept_as_stored("Zoë Müller-Peña"));
    EXPECT_FALSE(kept_as_stored("tab\there"));
    EXPECT_FALSE(kept_as_stored("\xc3("));
}

class StoreQueries : public ::testing::Test {
  protected:
    void SetUp() override {
        path = dir.file("q.PMT");
        Card card(payment_card_def());
        ASSERT_EQ(open_cardfile(open_mode::create, file, path, card), status::done);
        std::mt19937 rng(1995);
        const std::vector<std::string> names = {"Smith",      "SMITH",     "smithers", "Smith ",
                                                "Smi",        "Zoë Baker", "Jones",    "",
                                                "Smithfield", "Zoë B"};
        const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        std::vector<std::vector<Value>> rows;
        for (int i = 0; i < 600; ++i) {
            card.clear();
            char date[40];
            std::snprintf(date, sizeof date, "%02d-%02d-%04d", pick(12) + 1, pick(28) + 1,
                          1994 + pick(3));
            card.set_text(varnel::payment_field::date,
                          pick(20) == 0 ? std::string("12-  -1995") : std::string(date));
            card.set_text(varnel::payment_field::payee_name,
                          names[static_cast<std::size_t>(pick(static_cast<int>(names.size())))]);
            card.set_number(varnel::payment_field::transaction_amount, pick(4) * 50.0);
            card.set_choice(varnel::payment_field::kind, pick(3));
            card.set_text(varnel::payment_field::notes, std::to_string(pick(100000)));
            std::vector<Value> row;
            for (int f : card.def().fields()) row.push_back(card.get(f));
            rows.push_back(std::move(row));
        }
        ASSERT_EQ(add_records(file, rows), status::done);
        // File order unlike the order of adding.
        ASSERT_EQ(sort_cardfile(file, {varnel::payment_field::notes}), status::done);
        const std::int64_t on_server = file_id_on_server(file);
        close_cardfile(file);
        if (on_server) {
            // The same edits as far as the server can hold them: it keeps no NULs and no
            // malformed bytes, so the name has a control character and a '?' there.
            const std::string t = "varnel.r" + std::to_string(on_server);
            test_database()->admin(
                "UPDATE " + t + " SET f6 = 'Smith' || chr(1) || 'x' WHERE id = 3;" + "UPDATE " + t +
                " SET f6 = 'Smi?th' WHERE id = 5;" + "UPDATE " + t +
                " SET f6 = 'Smith' || repeat(' ', 40) WHERE id = 7;" + "UPDATE " + t +
                " SET f1 = '1995-12-31' WHERE id = 9;" + "UPDATE " + t +
                " SET f1 = '12-31-1995 and more' WHERE id = 11;" + "UPDATE " + t +
                " SET f5 = 7 WHERE id = 13;" + "UPDATE " + t +
                " SET f3 = 'Infinity' WHERE id = 15;" + "UPDATE " + t +
                " SET f3 = 'Infinity', f5 = 1 WHERE id = 17;");
        } else {
            sqlite::Database db(path, sqlite::open_flag::readwrite);
            db.exec(
                "UPDATE records SET f6 = 'Smith' || char(0) || 'x' WHERE id = 3;"
                "UPDATE records SET f6 = CAST(x'536D69FF7468' AS TEXT) WHERE id = 5;"
                "UPDATE records SET f6 = 'Smith' || substr('                                       "
                " ', 1, 40) WHERE id = 7;"
                "UPDATE records SET f1 = '1995-12-31' WHERE id = 9;"
                "UPDATE records SET f1 = '12-31-1995 and more' WHERE id = 11;"
                "UPDATE records SET f5 = 7 WHERE id = 13;"
                "UPDATE records SET f3 = 1e999 WHERE id = 15;"
                "UPDATE records SET f3 = 1e999 WHERE id = 17; UPDATE records SET f5 = 1 WHERE id = "
                "17;");
        }
        ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card_), status::done)
            << file.reason();
        store = file.store();
        ASSERT_NE(store, nullptr);
    }

    std::vector<RecordTest> tests() const {
        const CardDef& d = *payment_card_def();
        std::vector<RecordTest> t(18);
        t[0].text_equals(d, varnel::payment_field::payee_name, "smith");
        t[1].text_equals(d, varnel::payment_field::payee_name, "Smith ");
        t[2].text_equals(d, varnel::payment_field::payee_name, "Zoë Baker");
        t[3].prefix_equals(d, varnel::payment_field::payee_name, "SMITH", 5);
        t[4].prefix_equals(d, varnel::payment_field::payee_name, "smi", 5);
        t[5].prefix_equals(d, varnel::payment_field::payee_name, "", 5);
        t[6].prefix_equals(d, varnel::payment_field::payee_name, "zoë b", 5);
        t[7].number_equals(d, varnel::payment_field::transaction_amount, 100);
        t[8].number_equals(d, varnel::payment_field::transaction_amount, 0);
        t[9].choice_is(d, varnel::payment_field::kind, 1);
        t[10].choice_is(d, varnel::payment_field::kind, 0);
        t[11].date_key_between(d, varnel::payment_field::date, 19950101, 19951231);
        t[12].date_key_above(d, varnel::payment_field::date, 19951231);
        t[13]
            .choice_is(d, varnel::payment_field::kind, 2)
            .date_key_between(d, varnel::payment_field::date, 19950101, 19960630);
        t[14].text_equals(d, varnel::payment_field::date, "12-31-1995");
        t[15].date_key_between(d, varnel::payment_field::date, 199512, 199512);
        t[16].text_equals(d, varnel::payment_field::payee_name, "Smi?th");
        // t[17] has no condition: every record passes.
        return t;
    }

    ScratchDir dir;
    std::string path;
    Card card_{payment_card_def()};
    Cardfile file;
    CardfileStore* store = nullptr;
};

TEST_F(StoreQueries, EveryAnswerIsWhatAPassReadingEveryRecordFinds) {
    const std::vector<RecordTest> all = tests();
    std::vector<CardfileStore::Id> order;
    for (CardfileStore::Id id = store->CardfileStore::nth(0); id != CardfileStore::end;
         id = store->next(id))
        order.push_back(id);
    ASSERT_EQ(order.size(), 600u);
    const std::vector<std::size_t> starts = {0, 1, 250, 251, 599};

    for (std::size_t t = 0; t < all.size(); ++t) {
        SCOPED_TRACE("test " + std::to_string(t));
        const long passing = store->CardfileStore::count_passing(all[t]);
        EXPECT_EQ(store->count_passing(all[t]), passing);
        if (t != 17 && t != 5) {
            EXPECT_LT(passing, 600);
        }
        for (const std::size_t s : starts)
            EXPECT_EQ(store->find(order[s], all[t]), store->CardfileStore::find(order[s], all[t]))
                << "from " << s;
    }
    // Tests that find what the hand edits put in the file: a name made of a NUL and of a
    // malformed byte, a date of another shape, a choice out of range as none.
    EXPECT_GT(store->count_passing(all[16]), 0);
    EXPECT_GT(store->count_passing(all[10]), 0);

    for (const auto& [from, to] :
         std::vector<std::pair<std::size_t, std::size_t>>{{0, 599}, {3, 4}, {10, 10}, {250, 599}})
        EXPECT_EQ(store->count_between(order[from], order[to]),
                  store->CardfileStore::count_between(order[from], order[to]));
    EXPECT_EQ(store->count_between(order[42], CardfileStore::end), 600 - 42);
    EXPECT_EQ(store->count_between(order[42], CardfileStore::end),
              store->CardfileStore::count_between(order[42], CardfileStore::end));
    for (const long k : {0L, 1L, 299L, 599L, 600L, 1000L})
        EXPECT_EQ(store->nth(k), store->CardfileStore::nth(k)) << k;

    // Every record that passes the first test, in file order, with its numbers as stored
    // and the tests it passes; and how many pass each test.
    struct Seen {
        CardfileStore::Id id;
        unsigned passed;
        double amount, kind;
        bool operator==(const Seen&) const = default;
    };
    for (const std::vector<RecordTest>& some :
         {std::vector<RecordTest>{all[11], all[9], all[13]}, std::vector<RecordTest>{all[13]},
          std::vector<RecordTest>{all[17]}}) {
        const auto collect = [&](bool fast) {
            std::vector<Seen> seen;
            std::vector<long> counts;
            const auto visit = [&](CardfileStore::Id id, unsigned passed, const double* n) {
                seen.push_back({id, passed, n[0], n[1]});
            };
            if (fast) {
                store->each_passing(some, {2, 4}, visit, &counts);
            } else {
                // The base pass reads every record; each_passing itself goes through the store's
                // own.
                store->CardfileStore::each_passing_with_texts(
                    some, {2, 4}, {},
                    [&](CardfileStore::Id id, unsigned passed, const double* n,
                        const std::string*) { visit(id, passed, n); },
                    &counts);
            }
            return std::make_pair(seen, counts);
        };
        const auto fast = collect(true);
        EXPECT_FALSE(fast.first.empty());
        EXPECT_TRUE(fast.first == collect(false).first);
        EXPECT_EQ(fast.second, collect(false).second);
        EXPECT_EQ(fast.second[0], static_cast<long>(fast.first.size()));
    }
}

// The texts a gather takes out are those a read gives, hand edits and all: a NUL, a
// malformed byte, trailing spaces past the field's size, dates of another shape.
TEST_F(StoreQueries, TextsTakenOutAreWhatAReadGives) {
    const std::vector<RecordTest> all = tests();
    for (const std::vector<RecordTest>& some :
         {std::vector<RecordTest>{all[17]}, std::vector<RecordTest>{all[0]},
          std::vector<RecordTest>{all[16], all[9]}}) {
        const auto collect = [&](bool fast) {
            std::vector<std::string> seen;
            const auto visit = [&](CardfileStore::Id id, unsigned passed, const double* n,
                                   const std::string* t) {
                seen.push_back(std::to_string(id) + " " + std::to_string(passed) + " " +
                               std::to_string(n[0]) + " [" + t[0] + "] [" + t[1] + "]");
            };
            if (fast)
                store->each_passing_with_texts(some, {2}, {0, 5}, visit, nullptr);
            else
                store->CardfileStore::each_passing_with_texts(some, {2}, {0, 5}, visit, nullptr);
            return seen;
        };
        const std::vector<std::string> fast = collect(true);
        EXPECT_FALSE(fast.empty());
        EXPECT_EQ(fast, collect(false));
    }
}

TEST_F(StoreQueries, TheRunTimeGivesTheTextsTheCardWouldHold) {
    RecordTest any;
    std::vector<std::vector<std::string>> seen;
    std::vector<double> amounts;
    ASSERT_EQ(each_record_passing(file, {any}, {varnel::payment_field::transaction_amount},
                                  {varnel::payment_field::date, varnel::payment_field::payee_name},
                                  [&](CardfileStore::Id, unsigned, const std::vector<double>& n,
                                      const std::vector<std::string>& t) {
                                      amounts.push_back(n[0]);
                                      seen.push_back(t);
                                  }),
              status::done);
    ASSERT_EQ(seen.size(), 600u);
    std::vector<std::vector<std::string>> read;
    std::vector<double> read_amounts;
    for (move_record(move_mode::first, file); read_record(file) == status::done;
         move_record(move_mode::next, file)) {
        read.push_back({card_.text(varnel::payment_field::date),
                        card_.text(varnel::payment_field::payee_name)});
        read_amounts.push_back(card_.number(varnel::payment_field::transaction_amount));
    }
    EXPECT_EQ(seen, read);
    EXPECT_EQ(amounts, read_amounts);
    // The hand edits show as the card shows them: the over-long name cut to its size, the
    // date of another shape put into the mask.
    EXPECT_THAT(read, ::testing::Contains(::testing::Contains("Smith                         ")));
    EXPECT_EQ(each_record_passing(file, {any}, {}, {varnel::payment_field::transaction_amount},
                                  [](auto, auto, const auto&, const auto&) {}),
              status::bad_argument);
}

TEST_F(StoreQueries, TheRunTimeGivesTheNumbersTheCardWouldHold) {
    RecordTest any;
    std::vector<std::vector<double>> seen;
    ASSERT_EQ(
        each_record_passing(
            file, {any}, {varnel::payment_field::transaction_amount, varnel::payment_field::kind},
            [&](CardfileStore::Id, unsigned, const std::vector<double>& n) { seen.push_back(n); }),
        status::done);
    ASSERT_EQ(seen.size(), 600u);
    // The same numbers reading every record into the card.
    std::vector<std::vector<double>> read;
    for (move_record(move_mode::first, file); read_record(file) == status::done;
         move_record(move_mode::next, file))
        read.push_back({card_.number(varnel::payment_field::transaction_amount),
                        static_cast<double>(card_.choice(varnel::payment_field::kind))});
    EXPECT_EQ(seen, read);
    EXPECT_EQ(each_record_passing(file, {any}, {"No such field"}, [](auto, auto, const auto&) {}),
              status::bad_argument);
}

// A report's grand totals, asked of the store, are those of the pass that adds one amount
// at a time in the order the moves follow (the file's, or the handle's reading order):
// over amounts whose sum depends on their order, amounts too large to count, a record
// that passes several groups, and a test of the records.
TEST(StoreTotals, AreThoseOfAPassAddingOneAmountAtATimeInOrder) {
    ScratchDir dir;
    const std::string path = dir.file("t.PMT");
    Card card(payment_card_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::create, file, path, card), status::done) << file.reason();
    const double amounts[] = {0.1, 9e12, 0.2, -9e12, 0.3, 1e-3, 7.77, 1e20, -0.0, 12.34, -5e13};
    const std::vector<std::string> names = {"Smith", "Jones", "Zoë", "smith", "Adams"};
    std::mt19937 rng(20);
    const auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    std::vector<std::vector<Value>> rows;
    for (int i = 0; i < 400; ++i) {
        card.clear();
        card.set_text("PMT-PayeeName", names[pick(names.size())]);
        card.set_number("PMT-TransAmt", amounts[pick(std::size(amounts))]);
        card.set_choice("PMT-PmtArrChkBox", static_cast<int>(pick(3)));
        std::vector<Value> row;
        for (int f : card.def().fields()) row.push_back(card.get(f));
        rows.push_back(std::move(row));
    }
    ASSERT_EQ(add_records(file, rows), status::done);
    ASSERT_EQ(sort_cardfile(file, {"PMT-PayeeName"}), status::done);

    const CardDef& d = *payment_card_def();
    std::vector<RecordTest> groups(3);
    groups[0].choice_is(d, "PMT-PmtArrChkBox", 1);
    groups[1].choice_is(d, "PMT-PmtArrChkBox", 2);  // groups[2]: every record
    RecordTest some;
    some.prefix_equals(d, "PMT-PayeeName", "smi", 3);
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    bool order_counts = false;
    for (const std::vector<std::string>& order :
         {std::vector<std::string>{}, std::vector<std::string>{"PMT-TransAmt"}}) {
        ASSERT_EQ(read_in_order(file, order), status::done);
        for (const RecordTest& test : {RecordTest{}, some}) {
            CardfileStore::PassTotals pass;
            pass.sums.assign(groups.size(), 0.0);
            pass.uncounted.assign(groups.size(), 0);
            std::vector<double> in_order;
            std::vector<RecordTest> tests{test};
            tests.insert(tests.end(), groups.begin(), groups.end());
            ASSERT_EQ(each_record_passing(
                          file, tests, {"PMT-TransAmt"},
                          [&](CardfileStore::Id id, unsigned passed, const std::vector<double>& n) {
                              in_order.push_back(n[0]);
                              for (std::size_t g = 0; g < groups.size(); ++g) {
                                  if ((passed & (1u << (g + 1))) == 0) continue;
                                  if (text::countable_money(n[0])) {
                                      pass.sums[g] += n[0];
                                  } else {
                                      ++pass.uncounted[g];
                                      if (pass.first_uncounted == CardfileStore::end)
                                          pass.first_uncounted = id;
                                  }
                              }
                          }),
                      status::done);
            CardfileStore::PassTotals asked;
            ASSERT_EQ(total_records_passing(file, test, groups, "PMT-TransAmt", asked),
                      status::done)
                << file.reason();
            for (std::size_t g = 0; g < groups.size(); ++g) {
                EXPECT_EQ(bits(asked.sums[g]), bits(pass.sums[g]))
                    << asked.sums[g] << " " << pass.sums[g];
                EXPECT_EQ(asked.uncounted[g], pass.uncounted[g]);
            }
            EXPECT_EQ(asked.first_uncounted, pass.first_uncounted);
            EXPECT_GT(pass.uncounted[2], 0);
            // The same amounts added the other way round give another sum: the order is
            // what is tested.
            double reversed = 0;
            for (auto it = in_order.rbegin(); it != in_order.rend(); ++it)
                if (text::countable_money(*it)) reversed += *it;
            if (bits(reversed) != bits(pass.sums[2])) order_counts = true;
        }
    }
    EXPECT_TRUE(order_counts);
    CardfileStore::PassTotals none;
    EXPECT_EQ(total_records_passing(file, {}, groups, "PMT-PayeeName", none), status::bad_argument);
}

}  // namespace
}  // namespace varnel::testing
