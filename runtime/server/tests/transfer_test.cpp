// Upload and download: a local file copied to the server and back holds the same records
// in the same order; a name the server has, or a local file that exists, is refused.

#include <sstream>

#include <gmock/gmock.h>

#include <varnel/record_names.h>
#include <varnel/server/transfer.h>

#include "server_fixture.h"

namespace varnel::testing {
namespace {

// The three paths share one stem, so a test can copy local to the server and bring it down as
// back. Nothing here creates them; a test makes the files it needs.
class Transfer : public OnServer {
  protected:
    // The paths are removed whether or not the test made them, since remove only returns an error
    // for an absent file. The base class then takes the file home away.
    void TearDown() override {
        for (const std::string& p : {local, back, bogus}) std::remove(p.c_str());
        OnServer::TearDown();
    }
    // Every record as the card shows it, field by field.
    std::vector<std::string> all(const std::string& name, bool on_server) {
        // The file home is program-wide and stays as set here after the return, so a caller that
        // opens files afterwards must set it again. The tests pass *home to upload and download
        // themselves.
        set_file_home(on_server ? home : nullptr);
        Card card(payment_card_def());
        Cardfile file;
        EXPECT_EQ(open_cardfile(open_mode::existing, file, name, card), status::done)
            << file.reason();
        std::vector<std::string> out;
        // The loop ends at the first read that is not done, normally past the last record. A
        // failed read ends it as well, which the comparison of the two lists then shows as missing
        // records.
        for (move_record(move_mode::first, file); read_record(file) == status::done;
             move_record(move_mode::next, file)) {
            std::string r;
            for (int f : card.def().fields())
                r += card.get(f).text + "|" + std::to_string(card.get(f).number) + "|";
            out.push_back(r);
        }
        return out;
    }
    // The process id keeps two runs at the same time from using each other's files.
    const std::string stem = ::testing::TempDir() + "varnel-transfer-" + std::to_string(::getpid());
    const std::string local = stem + "-PAY.PMT";
    const std::string back = stem + "-back.PMT";
    const std::string bogus = stem + "-bogus.PMT";
    // Plain pointers are enough: the static pointers inside case_card_def and payment_card_def
    // keep the cards alive until the program ends.
    const std::vector<const CardDef*> cards = {case_card_def().get(), payment_card_def().get()};
};

TEST_F(Transfer, ALocalFileAndItsRoundTripAreEqualRecordForRecord) {
    set_file_home(nullptr);
    {
        Card card(payment_card_def());
        Cardfile file;
        ASSERT_EQ(open_cardfile(open_mode::create, file, local, card), status::done);
        std::vector<std::vector<Value>> rows;
        for (int i = 0; i < 12000; ++i) {  // more than one batch
            card.clear();
            // Odd rows all carry one name, so 6000 of the 12000 records tie in the sort by
            // payee_name. Comparing the lists therefore also checks the order among equals, and
            // the ë checks text beyond ASCII.
            card.set_text(varnel::payment_field::payee_name,
                          i % 2 ? "Zoë Baker" : "Smith " + std::to_string(i));
            card.set_text(varnel::payment_field::date, "12-15-2025");
            card.set_number(varnel::payment_field::transaction_amount, i * 0.01);
            // The remainder runs through 0, 1 and 2, and 0 stands for no choice made, so that
            // state makes the trip too.
            card.set_choice(varnel::payment_field::kind, i % 3);
            std::vector<Value> v;
            for (int f : card.def().fields()) v.push_back(card.get(f));
            rows.push_back(std::move(v));
        }
        ASSERT_EQ(add_records(file, rows), status::done);
        ASSERT_EQ(sort_cardfile(file, {varnel::payment_field::payee_name}), status::done);
    }
    std::ostringstream out;
    ASSERT_EQ(server::upload(*home, {local}, cards, out), 0) << out.str();
    const std::string name = bare_name(local);
    EXPECT_THAT(out.str(), ::testing::HasSubstr("12000 payment records uploaded to the server"));
    EXPECT_EQ(all(name, true), all(local, false));

    std::ostringstream again;
    EXPECT_EQ(server::upload(*home, {local}, cards, again), 1);
    EXPECT_THAT(again.str(), ::testing::HasSubstr("is already on the server"));

    std::ostringstream down;
    ASSERT_EQ(server::download(*home, name, back, cards, down), 0) << down.str();
    EXPECT_EQ(all(back, false), all(local, false));
    std::ostringstream over;
    EXPECT_EQ(server::download(*home, name, back, cards, over), 1);
    EXPECT_THAT(over.str(), ::testing::HasSubstr("exists already"));
}

TEST_F(Transfer, WhatIsNotACardfileIsNotUploadedAndNothingIsLeft) {
    FILE* f = std::fopen(bogus.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("not a cardfile", f);
    std::fclose(f);
    std::ostringstream out;
    // Two files fail here and the result is still 1, so it tells that something failed, not how
    // many.
    EXPECT_EQ(server::upload(*home, {bogus, stem + "-missing.PMT"}, cards, out), 1);
    EXPECT_THAT(out.str(), ::testing::HasSubstr("not uploaded"));
    EXPECT_TRUE(home->names("*").empty());
    std::ostringstream down;
    EXPECT_EQ(server::download(*home, "none.PMT", back, cards, down), 1);
    EXPECT_THAT(down.str(), ::testing::HasSubstr("does not exist on the server"));
}

}  // namespace
}  // namespace varnel::testing
