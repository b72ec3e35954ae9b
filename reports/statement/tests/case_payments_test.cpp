// The case's payments asked of the store against reading every record into the payment
// card and matching each, on a file that holds what a hand-edited file may hold: names
// with accents and in other letter cases, trailing spaces, names longer than their field,
// NULs and malformed bytes, dates of other shapes, kinds out of range, infinite amounts,
// a number where a text belongs. Both give the same records and the same statement.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/record_names.h>
#include <varnel/status.h>

#include "../case_payments.h"
#include "../ledger.h"

namespace varnel::statement {
namespace {

std::shared_ptr<const CardDef> payment_def() {
    static auto def = load_card_file(std::string(VARNEL_CARDS_DIR) + "/PMT-Card.json");
    return def;
}

// The child's name is 30 characters, the field's whole size.
const CaseOrder the_case{"CV-9",
                         "Zoë Núñez-Olafsdóttir Bjørnsen",
                         "Núñez, Ana",
                         "",
                         "01-15-2024",
                         125.5,
                         Frequency::monthly};

// What the module read before: every record into the card, matched one by one.
std::vector<PaymentRecord> every_record(Cardfile& file) {
    Card& card = *file.card();
    std::vector<PaymentRecord> records;
    for (move_record(move_mode::first, file); read_record(file) == status::done;
         move_record(move_mode::next, file))
        records.push_back({card.text(varnel::payment_field::date),
                           card.choice(varnel::payment_field::kind),
                           card.number(varnel::payment_field::transaction_amount),
                           card.text(varnel::payment_field::support_for),
                           card.text(varnel::payment_field::payee_name)});
    return records;
}

std::vector<std::string> shown(const Statement& s) {
    std::vector<std::string> out;
    for (const LedgerLine& l : s.lines)
        out.push_back(format_date(l.date) + " " + l.what + " " + std::to_string(l.due) + " " +
                      std::to_string(l.paid) + " " + std::to_string(l.noted) + " " +
                      std::to_string(l.balance));
    out.insert(out.end(), s.notes.begin(), s.notes.end());
    return out;
}

class CasePayments : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("varnel-statement-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        path = (dir / "p.PMT").string();
        Card card(payment_def());
        ASSERT_EQ(open_cardfile(open_mode::create, file, path, card), status::done)
            << file.reason();
        // date, child, payee, amount, kind
        const std::vector<std::tuple<const char*, const char*, const char*, double, int>> rows = {
            {"01-20-2024", "Zoë Núñez-Olafsdóttir Bjørnsen", "Núñez, Ana", 100, 1},
            {"02-01-2024", "ZOë NúñEZ-OLAFSDóTTIR BJøRNSEN", "NúñEZ, ANA", 50.25,
             1},  // A-Z case only
            {"02-02-2024", "ZOË NÚÑEZ-OLAFSDÓTTIR BJØRNSEN", "NÚÑEZ, ANA", 7,
             1},  // accents' case differs
            {"02-03-2024", "Zoë Núñez-Olafsdóttir Bjørnsen", "Núñez, Ana ", 9,
             1},  // trailing space
            {"02-04-2024", "Zoe Nunez-Olafsdottir Bjornsen", "Nunez, Ana", 11, 1},  // no accents
            {"02-05-2024", "Zoë Núñez-Olafsdóttir Bjørnsen", "Núñez, Ana", 40, 2},  // arrears
            {"02-06-2024", "Zoë Núñez-Olafsdóttir Bjørnsen", "Núñez, Ana", 13, 0},  // neither kind
            {"02-07-2024", "Zoë Núñez-Olafsdóttir Bjørnsen", "Núñez, Ana", 14, 1},  // edited below
            {"02-08-2024", "Zoë Núñez-Olafsdóttir Bjørnsen", "Núñez, Ana", 15, 1},
            {"02-09-2024", "Zoë Núñez-Olafsdóttir Bjørnsen", "Núñez, Ana", 16, 1},
            {"02-10-2024", "Zoë Núñez-Olafsdóttir Bjørnsen", "Núñez, Ana", 17, 1},
            {"02-11-2024", "Zoë Núñez-Olafsdóttir Bjørnsen", "Núñez, Ana", 18, 1},
            {"02-12-2024", "Zoë Núñez-Olafsdóttir Bjørnsen", "Núñez, Ana", 19, 1},
            {"02-13-2024", "Zoë Núñez-Olafsdóttir Bjørnsen", "Núñez, Ana", 20, 1},
            {"02-14-2024", "Zoë Núñez-Olafsdóttir Bjørnsen", "Núñez, Ana", 21, 1},
            {"09-01-2030", "Zoë Núñez-Olafsdóttir Bjørnsen", "Núñez, Ana", 22,
             1},  // after the through date
            {"03-01-2024", "Someone Else", "Núñez, Ana", 500, 1},
        };
        std::vector<std::vector<Value>> values;
        for (const auto& [date, child, payee, amount, kind] : rows) {
            card.clear();
            card.set_text(varnel::payment_field::date, date);
            card.set_text(varnel::payment_field::support_for, child);
            card.set_text(varnel::payment_field::payee_name, payee);
            card.set_number(varnel::payment_field::transaction_amount, amount);
            card.set_choice(varnel::payment_field::kind, kind);
            std::vector<Value> v;
            for (int f : card.def().fields()) v.push_back(card.get(f));
            values.push_back(std::move(v));
        }
        ASSERT_EQ(add_records(file, values), status::done);
        close_cardfile(file);
        // Hand edits: f1 PMT-Date, f3 PMT-TransAmt, f5 the kind, f6 PMT-PayeeName, f7
        // PMT-SupportFor.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const char* edits =
            "UPDATE records SET f7 = f7 || 'and more past the size' WHERE id = 8;"
            "UPDATE records SET f6 = 'Núñez, Ana' || char(0) || 'x' WHERE id = 9;"
            "UPDATE records SET f6 = CAST(x'4EFA' || x'FF' || x'F1657A2C20416E61' AS TEXT) WHERE "
            "id = 10;"
            "UPDATE records SET f1 = '2024-02-11' WHERE id = 11;"
            "UPDATE records SET f1 = '02-12-2024 and a note' WHERE id = 12;"
            "UPDATE records SET f5 = 7 WHERE id = 13;"
            "UPDATE records SET f3 = 1e999 WHERE id = 14;"
            "UPDATE records SET f6 = 12, f1 = '2/14/2024' WHERE id = 15;"
            "UPDATE records SET f6 = 'núñez, ana' WHERE id = 17;";
        ASSERT_EQ(sqlite3_exec(db, edits, nullptr, nullptr, nullptr), SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
        ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card_), status::done)
            << file.reason();
    }
    void TearDown() override {
        close_cardfile(file);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::filesystem::path dir;
    std::string path;
    Card card_{payment_def()};
    Cardfile file;
};

TEST_F(CasePayments, TheStoreGivesWhatReadingEveryRecordGives) {
    move_record(move_mode::next, file);
    const FilePosition before = file_position(file);
    std::vector<CasePayment> asked;
    ASSERT_EQ(read_case_payments(file, the_case, asked), status::done) << file.reason();
    // Neither the file's position nor the card moved.
    EXPECT_EQ(file_position(file).record, before.record);
    EXPECT_EQ(card_.text(varnel::payment_field::date), varnel::blank::date);
    std::vector<PaymentRecord> all = every_record(file);
    std::vector<std::string> expected, got;
    for (const PaymentRecord& r : all)
        if (belongs_to(r, the_case))
            expected.push_back(r.date + "|" + std::to_string(r.kind) + "|" +
                               std::to_string(r.amount));
    for (const CasePayment& p : asked)
        got.push_back(p.date + "|" + std::to_string(p.kind) + "|" + std::to_string(p.amount));
    EXPECT_EQ(got, expected);
    // The file holds what makes the comparison hard: records of the case in A-Z case of
    // their own and one whose over-long name is cut to the case's; others that differ only
    // in the case of accented letters, a trailing space, an unaccented name.
    EXPECT_THAT(got, ::testing::Contains("02-01-2024|1|50.250000"));
    EXPECT_THAT(got, ::testing::Contains("02-07-2024|1|14.000000"));
    EXPECT_THAT(got, ::testing::Not(::testing::Contains(::testing::HasSubstr("02-02-2024"))));
    EXPECT_THAT(got, ::testing::Not(::testing::Contains(::testing::HasSubstr("02-03-2024"))));
    EXPECT_THAT(got, ::testing::Not(::testing::Contains(::testing::HasSubstr("02-04-2024"))));
    // The date of another shape comes as the mask holds it; the kind out of range as none;
    // the infinite amount as it is.
    EXPECT_THAT(got, ::testing::Contains("20-4--2-11|1|17.000000"));
    EXPECT_THAT(got, ::testing::Contains("02-12-2024|1|18.000000"));
    EXPECT_THAT(got, ::testing::Contains("02-12-2024|0|19.000000"));
    EXPECT_THAT(got, ::testing::Contains("02-13-2024|1|inf"));

    const CalendarDate through{2024, 3, 31};
    const Statement by_store = make_case_statement(the_case, asked, through);
    EXPECT_EQ(shown(by_store), shown(make_statement(the_case, all, through)));
    // Paid: 100 + 50.25 + 14 + 18; the infinite amount, the masked odd date and the
    // payment of 2030 are told in notes, not counted.
    EXPECT_EQ(by_store.total_paid, 18225);
    EXPECT_THAT(by_store.notes,
                ::testing::Contains("The payment dated 02-13-2024 is not counted: it holds an "
                                    "amount that cannot be counted to the cent."));
    EXPECT_THAT(by_store.notes,
                ::testing::Contains("1 payment without a full date is not counted."));
    EXPECT_THAT(by_store.notes,
                ::testing::Contains("1 payment dated after the through date is not counted."));
}

// Many records of names that differ from the case's only a little, in random order: for
// each case the store and the record-by-record reading give the same records and statement.
TEST(CasePaymentsAtRandom, TheStoreAndTheReadingAgreeForEveryCase) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("varnel-statement-random-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "r.PMT").string();
    const std::vector<std::string> children = {"Zoë Baker",  "ZOë BAKER",  "ZOË BAKER", "Zoe Baker",
                                               "Zoë Baker ", " Zoë Baker", "Zoë",       ""};
    const std::vector<std::string> payees = {"Ann Lee",  "ANN LEE", "ann lee",
                                             "Ann Lee ", "Ann Le",  ""};
    std::mt19937 rng(14);
    const auto pick = [&](std::size_t n) {
        return static_cast<std::size_t>(
            std::uniform_int_distribution<int>(0, static_cast<int>(n) - 1)(rng));
    };
    {
        Card card(payment_def());
        Cardfile file;
        ASSERT_EQ(open_cardfile(open_mode::create, file, path, card), status::done);
        std::vector<std::vector<Value>> values;
        for (int i = 0; i < 500; ++i) {
            card.clear();
            char date[40];
            std::snprintf(date, sizeof date, "%02d-%02d-%04d", static_cast<int>(pick(12)) + 1,
                          static_cast<int>(pick(28)) + 1, 2020 + static_cast<int>(pick(5)));
            card.set_text(varnel::payment_field::date, date);
            card.set_text(varnel::payment_field::support_for, children[pick(children.size())]);
            card.set_text(varnel::payment_field::payee_name, payees[pick(payees.size())]);
            card.set_number(varnel::payment_field::transaction_amount,
                            static_cast<double>(pick(20000)) / 100.0);
            card.set_choice(varnel::payment_field::kind, static_cast<int>(pick(3)));
            std::vector<Value> v;
            for (int f : card.def().fields()) v.push_back(card.get(f));
            values.push_back(std::move(v));
        }
        ASSERT_EQ(add_records(file, values), status::done);
        close_cardfile(file);
    }
    Card card(payment_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done);
    const std::vector<PaymentRecord> all = every_record(file);
    std::size_t matched = 0;
    for (const std::string& child : children)
        for (const std::string& payee : payees) {
            const CaseOrder order{"CV", child, payee, "", "01-01-2020", 80, Frequency::weekly};
            std::vector<CasePayment> asked;
            ASSERT_EQ(read_case_payments(file, order, asked), status::done);
            std::size_t expected = 0;
            for (const PaymentRecord& r : all) expected += belongs_to(r, order);
            EXPECT_EQ(asked.size(), expected) << child << "|" << payee;
            matched += asked.size();
            const CalendarDate through{2024, 12, 31};
            EXPECT_EQ(shown(make_case_statement(order, asked, through)),
                      shown(make_statement(order, all, through)))
                << child << "|" << payee;
        }
    // Each record belongs to the cases of its names' A-Z case variants: more than once.
    EXPECT_GT(matched, all.size());
    close_cardfile(file);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

TEST_F(CasePayments, AClosedFileIsRefused) {
    std::vector<CasePayment> asked{{"01-01-2024", 1, 5}};
    close_cardfile(file);
    EXPECT_NE(read_case_payments(file, the_case, asked), status::done);
    EXPECT_TRUE(asked.empty());
}

}  // namespace
}  // namespace varnel::statement
