// The server gives the answers a local file gives: the same sort order and the same
// records found, counted and totalled, for texts where case-blindness for A-Z only,
// trailing spaces, letters beyond A-Z and characters between "Z" and "a" each decide.

#include <gmock/gmock.h>

#include <varnel/record_names.h>
#include <varnel/record_test.h>

#include "server_fixture.h"

namespace varnel::testing {
namespace {

const char* const names[] = {"Zoë",    "ZOË", "zoë",   "ZOë",    "Zoe",    "Åsa",    "asa",
                             "_under", "[x]", "Smith", "SMITH",  "smith",  "Smith ", "Smi",
                             "",       "Éva", "eva",   "Ève",    "Ñuñez",  "nunez",  "Zz",
                             "a",      "B",   "b",     "Straße", "STRASSE"};
const char* const dates[] = {"12-31-1999", "01-01-2000", varnel::blank::date, "02-29-2000",
                             "1-1-2000",   "12-  -1999", "99-99-9999"};

// The same records in a local file and on the server.
class SameAnswers : public OnServer {
  protected:
    void SetUp() override {
        OnServer::SetUp();
        if (IsSkipped()) return;
        fill(local, local_path);
        fill(server, "s.PMT");
    }
    void fill(Cardfile& file, const std::string& name) {
        set_file_home(name == local_path ? nullptr : home);
        ASSERT_EQ(open_cardfile(open_mode::create, file, name, name == local_path ? lc : sc),
                  status::done)
            << file.reason();
        Card& card = name == local_path ? lc : sc;
        int i = 0;
        for (const char* n : names) {
            card.clear();
            card.set_text(varnel::payment_field::payee_name, n);
            card.set_text(varnel::payment_field::support_for, std::string(n) + " Jr");
            card.set_text(varnel::payment_field::date, dates[i % 7]);
            card.set_number(varnel::payment_field::transaction_amount, (i % 5) * 12.5 - 10);
            card.set_choice(varnel::payment_field::kind, i % 3);
            ASSERT_EQ(add_record(file), status::done);
            ++i;
        }
    }
    void TearDown() override {
        close_cardfile(local);
        close_cardfile(server);
        std::remove(local_path.c_str());
        OnServer::TearDown();
    }
    static std::vector<std::string> order(Cardfile& f, const char* field) {
        std::vector<std::string> out;
        CardfileStore& s = *f.store();
        const std::vector<int>& fields = f.card()->def().fields();
        std::size_t k = 0;
        while (f.card()->def().objects[static_cast<std::size_t>(fields[k])].name != field) ++k;
        for (auto id = s.first(); id != CardfileStore::end; id = s.next(id))
            out.push_back(s.read(id)[k].text);
        s.release();
        return out;
    }

    std::string local_path =
        ::testing::TempDir() + "varnel-same-" + std::to_string(::getpid()) + ".PMT";
    Card lc{payment_card_def()}, sc{payment_card_def()};
    Cardfile local, server;
};

TEST_F(SameAnswers, SortsGiveTheLocalOrder) {
    const std::vector<std::vector<std::string>> sorts = {
        {varnel::payment_field::payee_name},
        {varnel::payment_field::date, varnel::payment_field::payee_name},
        {varnel::payment_field::transaction_amount, varnel::payment_field::support_for},
        {varnel::payment_field::kind, varnel::payment_field::date}};
    for (const auto& keys : sorts) {
        SCOPED_TRACE(keys.front());
        ASSERT_EQ(sort_cardfile(local, keys), status::done);
        ASSERT_EQ(sort_cardfile(server, keys), status::done) << server.reason();
        EXPECT_EQ(order(server, varnel::payment_field::payee_name),
                  order(local, varnel::payment_field::payee_name));
    }
}

TEST_F(SameAnswers, SearchesCountsAndSelectionsFindTheSameRecords) {
    const CardDef& d = *payment_card_def();
    std::vector<RecordTest> tests(14);
    tests[0].text_equals(d, varnel::payment_field::payee_name, "zoë");
    tests[1].text_equals(d, varnel::payment_field::payee_name, "Smith");
    tests[2].text_equals(d, varnel::payment_field::payee_name, "smith ");
    tests[3].prefix_equals(d, varnel::payment_field::payee_name, "ZO", 2);
    tests[4].prefix_equals(d, varnel::payment_field::payee_name, "zoë", 3);
    tests[5].prefix_equals(d, varnel::payment_field::support_for, "ñuñez j", 7);
    tests[6].text_equals(d, varnel::payment_field::payee_name, "straße");
    tests[7].number_equals(d, varnel::payment_field::transaction_amount, 15);
    tests[8].choice_is(d, varnel::payment_field::kind, 0);
    tests[9].date_key_between(d, varnel::payment_field::date, 19991231, 20000101);
    tests[10].date_key_above(d, varnel::payment_field::date, 20000228);
    tests[11].date_key_between(d, varnel::payment_field::date, 0, 0);
    tests[12].text_equals(d, varnel::payment_field::transaction_amount, "-10");
    tests[13].text_equals(d, varnel::payment_field::date, "12-  -1999");
    for (std::size_t t = 0; t < tests.size(); ++t) {
        SCOPED_TRACE("test " + std::to_string(t));
        const long n = local.store()->count_passing(tests[t]);
        EXPECT_EQ(server.store()->count_passing(tests[t]), n);
        EXPECT_EQ(local.store()->count_passing(tests[t]),
                  local.store()->CardfileStore::count_passing(tests[t]));
        const auto found_local = find_record(local, nth_record(local, 3), tests[t]);
        const auto found_server = find_record(server, nth_record(server, 3), tests[t]);
        EXPECT_EQ(found_local == CardfileStore::end, found_server == CardfileStore::end);
        if (found_local != CardfileStore::end && found_server != CardfileStore::end) {
            EXPECT_EQ(count_records_between(local, nth_record(local, 0), found_local),
                      count_records_between(server, nth_record(server, 0), found_server));
        }
    }
    // Totals as a report takes them: amounts of the records that pass, in file order.
    const auto totals = [&](Cardfile& f) {
        std::vector<double> amounts;
        std::vector<long> counts;
        each_record_passing(
            f, {tests[9], tests[8], tests[1]}, {varnel::payment_field::transaction_amount},
            [&](CardfileStore::Id, unsigned passed, const std::vector<double>& n) {
                amounts.push_back(n[0] * 8 + passed);
            },
            &counts);
        amounts.push_back(static_cast<double>(counts[1] * 1000 + counts[2]));
        return amounts;
    };
    EXPECT_EQ(totals(server), totals(local));
    EXPECT_EQ(server.store()->count_passing(tests[0]), 3) << "Zoë, zoë and ZOë; never ZOË";
}

// A prefix is looked up as a range of the key, up to the text just above every text that
// starts with it: its last character raised by one, where UTF-8 grows a byte, past the
// surrogates, and at the last character there is.
TEST_F(SameAnswers, PrefixesEndingAtTheEdgesOfUtf8FindTheSameRecords) {
    const char* const more[] = {"Ab\u07FF",      "Ab\u07FFx", "Ab\u0800",     "Ab\uD7FF",
                                "Ab\uE000",      "Ab\uFFFD",  "Ab\U00010000", "Ab\U0010FFFF",
                                "Ab\U0010FFFFz", "Ac",        "Ab",           "\U0010FFFF"};
    for (Cardfile* f : {&local, &server})
        for (const char* n : more) {
            f->card()->clear();
            f->card()->set_text(varnel::payment_field::payee_name, n);
            ASSERT_EQ(add_record(*f), status::done) << f->reason();
        }
    const CardDef& d = *payment_card_def();
    const struct {
        const char* entry;
        std::size_t length;
        long found;
    } prefixes[] = {{"AB\u07FF", 3, 2},     {"aB\u0800", 3, 1},     {"AB\uD7FF", 3, 1},
                    {"ab\uE000", 3, 1},     {"AB\uFFFD", 3, 1},     {"AB\U00010000", 3, 1},
                    {"AB\U0010FFFF", 3, 2}, {"ab", 2, 10},          {"A", 1, 13},
                    {"\U0010FFFF", 1, 1},   {"AB\U0010FFFFz", 4, 1}};
    for (const auto& p : prefixes) {
        SCOPED_TRACE(p.entry);
        RecordTest t;
        t.prefix_equals(d, varnel::payment_field::payee_name, p.entry, p.length);
        EXPECT_EQ(local.store()->count_passing(t), p.found);
        EXPECT_EQ(server.store()->count_passing(t), p.found);
        const auto found_local = find_record(local, nth_record(local, 0), t);
        const auto found_server = find_record(server, nth_record(server, 0), t);
        ASSERT_NE(found_server, CardfileStore::end);
        EXPECT_EQ(count_records_between(local, nth_record(local, 0), found_local),
                  count_records_between(server, nth_record(server, 0), found_server));
    }
}

}  // namespace
}  // namespace varnel::testing
