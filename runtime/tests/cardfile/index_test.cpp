// The indexes of a cardfile: their answers against a pass that reads every record into
// the card (names with accents, trailing spaces, mixed case, dates typed in part), how a
// test is put on them, that every write keeps them and a copy carries them, and that the
// sqlite3 tool reads, adds to and changes a file the program wrote.
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

#include <gmock/gmock.h>

#include <varnel/record_test.h>
#include <varnel/services.h>

#include "sqlite_db.h"
#include "sqlite_plan.h"
#include "sqlite_schema.h"
#include "test_support.h"

namespace varnel::testing {
namespace {

const std::vector<std::string> names = {
    "Smith",  "SMITH",  "smith",  "SmItH",     "Smith ",     "Smith  ", "Smi",
    "Smithe", "Zoë",    "ZOË",    "zoë Baker", "Zoë Baker",  "Zoé",     "Peña",
    "",       "Smit@",  "Smit[",  "Smitz",     "Smit{",      "Müller",  "Sm",
    "smitH",  "Renée ", "O'Neil", "o'neil",    "Smith-Jones"};
const std::vector<std::string> dates = {"12-31-1995", "01-01-1996", "12-  -1995", "  -  -1995",
                                        "  -  -    ", "06-15-1995", "02-29-1996", "12-31-1996"};

// Every record that a test's pass finds, as the base class's passes give them.
struct Answers {
    std::vector<CardfileStore::Id> found;  // find from each start
    long passing = 0;
    bool operator==(const Answers&) const = default;
};

class IndexedFile : public ::testing::Test {
  protected:
    void SetUp() override {
        VARNEL_LOCAL_FILES_ONLY();
        Card card(payment_card_def());
        ASSERT_EQ(open_cardfile(open_mode::create, file, path, card), status::done);
        std::mt19937 rng(2024);
        const auto pick = [&](std::size_t n) {
            return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
        };
        std::vector<std::vector<Value>> rows;
        for (int i = 0; i < 800; ++i) {
            card.clear();
            card.set_text("PMT-Date", dates[pick(dates.size())]);
            card.set_text("PMT-PayeeName", names[pick(names.size())]);
            card.set_text("PMT-SupportFor", names[pick(names.size())]);
            card.set_number("PMT-TransAmt", static_cast<double>(pick(5)) * 25.5 - 25.5);
            card.set_number("PMT-PmtAmt", static_cast<double>(pick(3)));
            card.set_choice("PMT-PmtArrChkBox", static_cast<int>(pick(3)));
            card.set_text("PMT-Doc", std::to_string(pick(100000)));
            std::vector<Value> row;
            for (int f : card.def().fields()) row.push_back(card.get(f));
            rows.push_back(std::move(row));
        }
        ASSERT_EQ(add_records(file, rows), status::done);
        // File order unlike the order of adding.
        ASSERT_EQ(sort_cardfile(file, {"PMT-Doc"}), status::done);
        close_cardfile(file);
        reopen();
    }

    void reopen() {
        close_cardfile(file);
        ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card_), status::done)
            << file.reason();
        store = dynamic_cast<SqliteStore*>(file.store());
        ASSERT_NE(store, nullptr);
    }

    std::vector<RecordTest> tests() const {
        const CardDef& d = *payment_card_def();
        std::vector<RecordTest> t;
        for (const std::string& n : names) {
            t.emplace_back().text_equals(d, "PMT-PayeeName", n);
            t.emplace_back().prefix_equals(d, "PMT-PayeeName", n, 5);
            t.emplace_back().prefix_equals(d, "PMT-SupportFor", n, 3);
        }
        for (const char* entry : {"smith", "SMIT", "zoë b", "ZOË B", "smit@", "Smi", "smithe"})
            t.emplace_back().prefix_equals(d, "PMT-PayeeName", entry, 5);
        t.emplace_back().prefix_equals(d, "PMT-PayeeName", "", 0);
        t.emplace_back().prefix_equals(d, "PMT-PayeeName", "x", 0);
        t.emplace_back().prefix_equals(d, "PMT-PayeeName", "Smith", 200);
        for (const std::string& date : dates) t.emplace_back().text_equals(d, "PMT-Date", date);
        t.emplace_back().date_key_between(d, "PMT-Date", 19950101, 19951231);
        t.emplace_back().date_key_between(d, "PMT-Date", 199512, 199512);
        t.emplace_back().date_key_between(d, "PMT-Date", 0, 0);
        t.emplace_back().date_key_between(d, "PMT-Date", 19960101, 19950101);
        t.emplace_back().date_key_above(d, "PMT-Date", 19951231);
        t.emplace_back().number_equals(d, "PMT-TransAmt", 25.5);
        t.emplace_back().number_equals(d, "PMT-TransAmt", -25.5);
        t.emplace_back().number_equals(d, "PMT-PmtAmt", 0);
        t.emplace_back()
            .text_equals(d, "PMT-SupportFor", "zoë Baker")
            .text_equals(d, "PMT-PayeeName", "smith");
        t.emplace_back()
            .text_equals(d, "PMT-PayeeName", "SMITH")
            .text_equals(d, "PMT-SupportFor", "Smith ");
        t.emplace_back().choice_is(d, "PMT-PmtArrChkBox", 2).date_key_above(d, "PMT-Date", 1995);
        t.emplace_back()
            .date_key_between(d, "PMT-Date", 19950101, 19961231)
            .prefix_equals(d, "PMT-PayeeName", "smi", 3);
        t.emplace_back();  // no condition: every record
        return t;
    }

    Answers answers(const RecordTest& test, bool by_store) {
        std::vector<CardfileStore::Id> order;
        for (auto id = store->CardfileStore::nth(0); id != CardfileStore::end; id = store->next(id))
            order.push_back(id);
        Answers a;
        for (const std::size_t s : {0, 1, 399, 400, 799})
            a.found.push_back(by_store ? store->find(order[s], test)
                                       : store->CardfileStore::find(order[s], test));
        a.passing =
            by_store ? store->count_passing(test) : store->CardfileStore::count_passing(test);
        return a;
    }

    // Every answer of the store is the base pass's, the texts a gather takes out included,
    // and the places in file order it counts.
    void expect_store_answers_as_a_pass() {
        std::vector<CardfileStore::Id> order;
        for (auto id = store->CardfileStore::nth(0); id != CardfileStore::end; id = store->next(id))
            order.push_back(id);
        const long records = static_cast<long>(order.size());
        EXPECT_EQ(store->count(), records);
        for (const long k : {0L, 1L, records / 2, records - 2, records - 1, records, records + 5})
            EXPECT_EQ(store->nth(k), store->CardfileStore::nth(k)) << k;
        for (const auto& [a, b] : std::vector<std::pair<long, long>>{{0, records - 1},
                                                                     {3, 4},
                                                                     {10, 10},
                                                                     {records / 2, records - 1},
                                                                     {records - 1, 0}}) {
            EXPECT_EQ(store->count_between(order[a], order[b]),
                      store->CardfileStore::count_between(order[a], order[b]))
                << a << " " << b;
            EXPECT_EQ(store->count_between(order[a], CardfileStore::end),
                      store->CardfileStore::count_between(order[a], CardfileStore::end))
                << a;
        }
        const std::vector<RecordTest> all = tests();
        for (std::size_t t = 0; t < all.size(); ++t) {
            SCOPED_TRACE("test " + std::to_string(t));
            EXPECT_EQ(answers(all[t], true), answers(all[t], false));
        }
        for (std::size_t t = 0; t + 2 < all.size(); t += 3) {
            const std::vector<RecordTest> some = {all[t], all[all.size() - 1 - t], all[t + 2]};
            const auto collect = [&](bool fast) {
                std::vector<std::string> seen;
                std::vector<long> counts;
                const auto visit = [&](CardfileStore::Id id, unsigned passed, const double* n,
                                       const std::string* x) {
                    seen.push_back(std::to_string(id) + " " + std::to_string(passed) + " " +
                                   std::to_string(n[0]) + " [" + x[0] + "]");
                };
                if (fast)
                    store->each_passing_with_texts(some, {2}, {5}, visit, &counts);
                else
                    store->CardfileStore::each_passing_with_texts(some, {2}, {5}, visit, &counts);
                for (long c : counts) seen.push_back("count " + std::to_string(c));
                return seen;
            };
            SCOPED_TRACE("tests " + std::to_string(t));
            EXPECT_EQ(collect(true), collect(false));
        }
    }

    ScratchDir dir;
    std::string path = dir.file("i.PMT");
    Card card_{payment_card_def()};
    Cardfile file;
    SqliteStore* store = nullptr;
};

TEST_F(IndexedFile, EveryAnswerThroughTheIndexesIsWhatAPassReadingEveryRecordFinds) {
    ASSERT_EQ(store->indexes_in_file().size(), 5u);
    ASSERT_TRUE(store->clean());
    expect_store_answers_as_a_pass();
    // The names that differ only past A-Z are told apart, trailing spaces count.
    const CardDef& d = *payment_card_def();
    const auto passing = [&](const char* name) {
        return store->count_passing(RecordTest().text_equals(d, "PMT-PayeeName", name));
    };
    EXPECT_EQ(passing("zoë"), passing("Zoë"));
    EXPECT_GT(passing("ZOË"), 0);
    EXPECT_EQ(passing("zOË"), passing("ZOË"));
    EXPECT_GT(passing("Smith "), 0);
    EXPECT_EQ(passing("SMITH "), passing("Smith "));
}

// A write by another program leaves the mark behind: the answers are a pass's again, hand
// edits and all, until the program has checked the file once more.
TEST_F(IndexedFile, AfterAnotherProgramWroteTheAnswersStayAPasssAnswers) {
    close_cardfile(file);
    {
        sqlite::Database db(path, sqlite::open_flag::readwrite);
        db.exec(
            "UPDATE records SET f6 = 'Smith' || char(0) || 'x' WHERE id = 3;"
            "UPDATE records SET f6 = CAST(x'536D69FF7468' AS TEXT) WHERE id = 5;"
            "UPDATE records SET f6 = 'SMITH' || substr('                                        ',"
            " 1, 40) WHERE id = 7;"
            "UPDATE records SET f1 = '1995-12-31' WHERE id = 9;"
            "UPDATE records SET f7 = 'Smit' || char(9) WHERE id = 11;");
    }
    reopen();
    EXPECT_FALSE(store->clean());
    expect_store_answers_as_a_pass();
    // Clean values again: the next check of the whole file marks it clean once more.
    close_cardfile(file);
    {
        sqlite::Database db(path, sqlite::open_flag::readwrite);
        db.exec(
            "UPDATE records SET f6 = 'Smith', f7 = 'Zoë' WHERE id IN (3, 5, 7, 11);"
            "UPDATE records SET f1 = '12-31-1995' WHERE id = 9;");
    }
    reopen();
    EXPECT_TRUE(store->clean());
    expect_store_answers_as_a_pass();
}

// While the file stays open, a write between two waits for the person, another program's
// or this program's own of values the card would not hold, leaves the mark behind at once:
// the clean mark, once seen, is not trusted past a change of the file.
TEST_F(IndexedFile, AWriteWhileTheFileIsOpenIsSeenByTheNextAnswers) {
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"another program",
         [&] {
             sqlite::Database db(path, sqlite::open_flag::readwrite);
             db.exec(
                 "UPDATE records SET f6 = 'SMITH' || substr('                                  "
                 "      ', 1, 40) WHERE id = 7;"
                 "UPDATE records SET f7 = 'Smit' || char(9) WHERE id = 11;");
         }},
        {"this program",
         [&] {
             std::vector<Value> row = store->read(store->nth(3), nullptr);
             for (Value& v : row)
                 if (v.type == Value::Type::text) v.text = "Smit\t";
             store->add(row, nullptr);
         }},
    };
    for (const auto& [who, write] : writes) {
        SCOPED_TRACE(who);
        reopen();
        ASSERT_TRUE(store->clean());
        release_cardfiles();
        ASSERT_TRUE(store->clean());  // the next read snapshot, the file as it was
        release_cardfiles();
        write();
        release_cardfiles();
        EXPECT_FALSE(store->clean());
        expect_store_answers_as_a_pass();
        release_cardfiles();
        SetUp();  // a clean file again for the next write
    }
}

// Every kind of write keeps the indexes whole (SQLite's integrity check reads them against
// the table) and the answers a pass's; a copy carries the indexes and the mark.
TEST_F(IndexedFile, EveryWriteKeepsTheIndexesAndACopyCarriesThem) {
    Card& card = card_;
    const auto whole = [&](const std::string& p) {
        sqlite::Database db(p, sqlite::open_flag::readonly);
        return db.query_text("PRAGMA integrity_check");
    };
    move_record(move_mode::first, file);
    read_record(file);
    card.set_text("PMT-PayeeName", "Zoë Smith");
    ASSERT_EQ(change_record(file), status::done);
    card.set_text("PMT-PayeeName", "SMITH ");
    card.set_text("PMT-Date", "12-  -1995");
    ASSERT_EQ(add_record(file), status::done);
    expect_store_answers_as_a_pass();
    move_record(move_mode::first, file);
    read_record(file);
    ASSERT_EQ(delete_record(file), status::done);
    expect_store_answers_as_a_pass();
    ASSERT_EQ(sort_cardfile(file, {"PMT-SortDate", "PMT-PayeeName"}), status::done);
    ASSERT_EQ(sort_cardfile(file, {"PMT-Doc"}), status::done);
    ASSERT_EQ(compact_cardfile(file), status::done);
    EXPECT_TRUE(store->clean());
    expect_store_answers_as_a_pass();
    release_cardfiles();
    EXPECT_EQ(whole(path), "ok");

    const std::string copy = dir.file("copy.PMT");
    std::string why;
    ASSERT_EQ(services::copy_file(path, copy, &why), status::done) << why;
    EXPECT_EQ(whole(copy), "ok");
    Cardfile other;
    Card other_card(payment_card_def());
    ASSERT_EQ(open_cardfile(open_mode::existing, other, copy, other_card), status::done);
    auto* copied = dynamic_cast<SqliteStore*>(other.store());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->indexes_in_file(), store->indexes_in_file());
    EXPECT_TRUE(copied->clean());
    const RecordTest smith =
        RecordTest().text_equals(*payment_card_def(), "PMT-PayeeName", "smith ");
    EXPECT_EQ(copied->count_passing(smith), store->count_passing(smith));
    EXPECT_GT(copied->count_passing(smith), 0);
}

// How a test is put on the indexes of a clean payment file.
TEST(IndexPlans, TakeTheBestIndexAndTestOnlyWhatItDoesNotAnswer) {
    const CardDef& d = *payment_card_def();
    const std::vector<StoredField> fields = stored_fields(d);
    const std::vector<IndexFields> indexes = stored_indexes(d);
    using W = IndexPlan::Way;
    struct Case {
        const char* what;
        RecordTest test;
        W way;
        std::string index;
        bool exact;
    };
    const std::vector<Case> cases = {
        {"whole name", RecordTest().text_equals(d, "PMT-PayeeName", "Smith"), W::index,
         "records_by_f6", true},
        {"prefix as long as compared", RecordTest().prefix_equals(d, "PMT-PayeeName", "Smith", 5),
         W::index, "records_by_f6", true},
        {"prefix shorter than compared", RecordTest().prefix_equals(d, "PMT-PayeeName", "Sm", 5),
         W::index, "records_by_f6", true},
        {"prefix longer than compared",
         RecordTest().prefix_equals(d, "PMT-PayeeName", "Smithers", 5), W::none, "", false},
        {"child and payee",
         RecordTest()
             .text_equals(d, "PMT-PayeeName", "Ann")
             .text_equals(d, "PMT-SupportFor", "Ben"),
         W::index, "records_by_f7_f6", true},
        {"date range", RecordTest().date_key_between(d, "PMT-Date", 19950101, 19951231), W::index,
         "records_by_f1", true},
        {"empty date range", RecordTest().date_key_between(d, "PMT-Date", 2, 1), W::none, "",
         false},
        {"date as a text", RecordTest().text_equals(d, "PMT-Date", "12-31-1995"), W::index,
         "records_by_f1", false},
        {"amount", RecordTest().number_equals(d, "PMT-TransAmt", 10), W::index, "records_by_f3",
         true},
        {"range and a choice",
         RecordTest().date_key_above(d, "PMT-Date", 1995).choice_is(d, "PMT-PmtArrChkBox", 1),
         W::index, "records_by_f1", false},
        {"notes (no index)", RecordTest().text_equals(d, "PMT-Doc", "x"), W::scan, "", false},
        {"no condition", RecordTest(), W::scan, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const IndexPlan p = plan_for(c.test, fields, indexes);
        EXPECT_EQ(p.way, c.way);
        EXPECT_EQ(p.index, c.index);
        EXPECT_EQ(p.exact, c.exact);
    }
    // The bounds of a prefix as NOCASE compares: A-Z small, the last byte raised, never
    // into A-Z (which NOCASE would make small again).
    EXPECT_EQ(nocase_prefix_range("SmItH"),
              std::make_pair(std::string("smith"), std::string("smiti")));
    EXPECT_EQ(nocase_prefix_range("Smit@"),
              std::make_pair(std::string("smit@"), std::string("smit[")));
    EXPECT_EQ(nocase_prefix_range("Zoë"),
              std::make_pair(std::string("zoë"), std::string("zo\xc3\xac")));
}

std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "cannot run";
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe)) out += buf;
    if (::pclose(pipe) != 0) out += "(failed)";
    return out;
}

// The sqlite3 tool reads a file the program wrote through its indexes, adds a record and
// changes one; the program then finds both through the indexes.
TEST(SqliteTool, ReadsAddsToAndChangesAFileTheProgramWrote) {
    VARNEL_LOCAL_FILES_ONLY();
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "no sqlite3 tool";
    ScratchDir dir;
    const std::string path = dir.file("cases.CPR");
    Card card(case_card_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::create, file, path, card), status::done);
    for (const char* n : {"Zoë Müller", "ann smith", "Ben Jones"}) {
        card.clear();
        card.set_text("CPR Child Name", n);
        card.set_text("CPR Payee SSN", "123-45-6789");
        ASSERT_EQ(add_record(file), status::done);
    }
    ASSERT_EQ(sort_cardfile(file, {"CPR Child Name"}), status::done);
    ASSERT_EQ(close_cardfile(file), status::done);

    const std::string tool = "sqlite3 -bail '" + path + "' ";
    EXPECT_EQ(run(tool + "\"SELECT f1 FROM records INDEXED BY records_by_f1 WHERE f1 = 'ANN SMITH' "
                         "COLLATE NOCASE\""),
              "ann smith\n");
    EXPECT_EQ(run(tool + "\"PRAGMA integrity_check\""), "ok\n");
    // A record as another program adds one: its place after the last, its version 1.
    const std::string cols = columns(20);
    // Every value as the card holds it: the SSNs and the date in their masks, no choice.
    const std::string values =
        "'Cal Peña', '   -  -    ', '', '', '', '', '', '', '987-65-4321', '   -  -    ', 12.5,"
        " '', '', '', '  -  -    ', 0, '', 0, 0, 0";
    EXPECT_EQ(run(tool + "\"INSERT INTO records(pos, ver, " + cols +
                  ") SELECT max(pos) + 1024, 1, " + values +
                  " FROM records; UPDATE records SET f1 = 'Ann Smithers', ver = ver + 1 WHERE f1 = "
                  "'ann smith'; PRAGMA integrity_check\""),
              "ok\n");

    ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done) << file.reason();
    auto* store = dynamic_cast<SqliteStore*>(file.store());
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->clean());  // the values it wrote are what the card holds
    const CardDef& d = *case_card_def();
    const auto found = [&](const RecordTest& t) {
        const CardfileStore::Id id = find_record(file, nth_record(file, 0), t);
        if (id == CardfileStore::end) return std::string("none");
        return_to_position(file, {id, false});
        read_record(file);
        return card.text("CPR Child Name");
    };
    EXPECT_EQ(found(RecordTest().prefix_equals(d, "CPR Child Name", "CAL P", 5)), "Cal Peña");
    EXPECT_EQ(found(RecordTest().text_equals(d, "CPR Payee SSN", "987-65-4321")), "Cal Peña");
    EXPECT_EQ(found(RecordTest().prefix_equals(d, "CPR Child Name", "ann s", 5)), "Ann Smithers");
    EXPECT_EQ(found(RecordTest().text_equals(d, "CPR Child Name", "ann smith")), "none");
    EXPECT_EQ(count_records(file), 4);
}

}  // namespace
}  // namespace varnel::testing
