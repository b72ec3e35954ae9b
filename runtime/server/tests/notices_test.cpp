// Two programs on one server file: a change, add or delete by one is told to the other
// at once (LISTEN/NOTIFY); a card nobody types on then shows the record as it now is. The
// rules of two programs on one local file hold as they are (the cardfile suite runs on the
// server too); New and Save As never replace a file open elsewhere.

#include <chrono>
#include <thread>

#include <gmock/gmock.h>

#include <varnel/record_names.h>
#include <varnel/services.h>

#include "server_fixture.h"
#include "server_store.h"

namespace varnel::testing {
namespace {

using namespace move_mode;
using Clock = std::chrono::steady_clock;

class Notices : public OnServer {};

// Asks for the card to be brought up to date until it is or a second has gone by.
bool refreshed_within_a_second(Card& card) {
    const auto until = Clock::now() + std::chrono::seconds(1);
    while (Clock::now() < until) {
        if (refresh_from_elsewhere(card)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST_F(Notices, AnIdleCardShowsAnotherProgramsChangeWithinASecond) {
    make_cases("c.CPR", {"Ann", "Ben", "Cal"});
    Program a("c.CPR"), b("c.CPR");
    a.show({first, next});
    b.show({first, next});
    ASSERT_EQ(b.change("Benjamin"), status::done) << b.file.reason();
    ASSERT_TRUE(refreshed_within_a_second(a.card));
    EXPECT_EQ(a.shown(), "Benjamin");
    // A shows the record as it now is: its own change goes through, and B is told.
    ASSERT_EQ(a.change("Benjamin A."), status::done) << a.file.reason();
    EXPECT_EQ(b.change("Ben B."), status::changed_elsewhere);
    EXPECT_EQ(b.shown(), "Ben B.") << "the typing stays until the card is read again";
    // A program is not told of its own changes.
    EXPECT_FALSE(refresh_from_elsewhere(a.card));
}

// A file opened again on the connection a closed file left: the open mark, the checks of
// the layout, the notices and the first record in one round trip; the first record so read
// serves until the program waits, and is read afresh after.
TEST_F(Notices, AnOpenOnAKeptConnectionIsOneRoundTripAndItsFirstRecordIsReadAfresh) {
    make_cases("c.CPR", {"Ann", "Ben"});
    Program b("c.CPR");
    const auto* store = dynamic_cast<const server::ServerStore*>(b.file.store());
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(move_record(first, b.file), status::done);
    ASSERT_EQ(read_record(b.file), status::done);
    EXPECT_EQ(b.shown(), "Ann");
    EXPECT_EQ(store->round_trips(), 1);
    Program a("c.CPR");
    a.show({first});
    ASSERT_EQ(a.change("Anna"), status::done) << a.file.reason();
    b.show({first});
    EXPECT_EQ(b.shown(), "Anna");
}

// A file this process opened before, opened on a new connection: its first record in the
// open's own round trip; and when another program replaced the file meanwhile, the new one
// shown and listened to, never the id remembered.
TEST_F(Notices, AnOpenOnANewConnectionAsksForTheFileTheProcessKnowsAndSeesItReplaced) {
    make_cases("c.CPR", {"Ann", "Ben"});
    make_cases("other.CPR", {"Ola"});
    Program b("c.CPR");  // on the connection the files made were left
    Program a("c.CPR");  // on a new one
    const auto* store = dynamic_cast<const server::ServerStore*>(a.file.store());
    ASSERT_NE(store, nullptr);
    a.show({first});
    EXPECT_EQ(a.shown(), "Ann");
    EXPECT_EQ(store->round_trips(), 2) << "the connection's own and the open";
    close_cardfile(a.file);
    close_cardfile(b.file);

    const std::string old_id = file_id("c.CPR");
    auto elsewhere =
        std::make_shared<server::ServerFiles>(db->conninfo() + " application_name=elsewhere");
    set_file_home(elsewhere);
    make_cases("c.CPR", {"Zed"});
    set_file_home(home);
    ASSERT_NE(file_id("c.CPR"), old_id);
    Program o("other.CPR"), c("other.CPR");  // the kept connections taken
    Program n("c.CPR");
    n.show({first});
    EXPECT_EQ(n.shown(), "Zed");
    EXPECT_EQ(count_records(n.file), 1);
    set_file_home(elsewhere);
    Program e("c.CPR");
    e.show({first});
    ASSERT_EQ(e.change("Zelda"), status::done) << e.file.reason();
    ASSERT_TRUE(refreshed_within_a_second(n.card));
    EXPECT_EQ(n.shown(), "Zelda");
}

TEST_F(Notices, ACardOnARemovedRecordShowsTheOneInItsPlace) {
    make_cases("c.CPR", {"Ann", "Ben", "Cal"});
    Program a("c.CPR"), b("c.CPR");
    a.show({first, next});
    b.show({first, next});
    ASSERT_EQ(delete_record(b.file), status::done);
    release_cardfiles();
    ASSERT_TRUE(refreshed_within_a_second(a.card));
    EXPECT_EQ(a.shown(), "Cal");
    EXPECT_TRUE(a.file.card_shows_current());
}

TEST_F(Notices, ChangesToOtherRecordsLeaveTheCardAsItIs) {
    make_cases("c.CPR", {"Ann", "Ben"});
    Program a("c.CPR"), b("c.CPR");
    a.show({first});
    b.show({first, next});
    ASSERT_EQ(b.change("Benjamin"), status::done);
    b.card.set_text(varnel::case_field::child_name, "Dee");
    ASSERT_EQ(add_record(b.file), status::done);
    release_cardfiles();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(refresh_from_elsewhere(a.card));
    EXPECT_EQ(a.shown(), "Ann");
    EXPECT_EQ(count_records(a.file), 3);
}

TEST_F(Notices, NewAndSaveAsNeverReplaceAFileOpenElsewhere) {
    make_cases("c.CPR", {"Ann"});
    make_cases("d.CPR", {"Dee"});
    Program a("c.CPR");
    Card card(case_card_def());
    Cardfile other;
    EXPECT_EQ(open_cardfile(open_mode::create, other, "c.CPR", card), status::open_elsewhere);
    EXPECT_EQ(other.reason(), "c.CPR is open in another program and is not replaced.");
    std::string why;
    EXPECT_EQ(services::copy_file("d.CPR", "/any/folder/c.CPR", &why), status::open_elsewhere);
    EXPECT_EQ(why, "c.CPR is open in another program and is not replaced.");
    EXPECT_EQ(count_records(a.file), 1);
    a.show({first});
    EXPECT_EQ(a.shown(), "Ann");
    close_cardfile(a.file);
    // Once nobody has it open, both may replace it; a copy holds every record and the ids.
    EXPECT_EQ(services::copy_file("d.CPR", "c.CPR", &why), status::done) << why;
    Program c("c.CPR");
    c.show({first});
    EXPECT_EQ(c.shown(), "Dee");
    c.card.set_text(varnel::case_field::child_name, "Eve");
    ASSERT_EQ(add_record(c.file), status::done);
    EXPECT_EQ(db->admin("SELECT max(id) FROM varnel.r" + file_id("c.CPR")), "2");
    close_cardfile(c.file);
    EXPECT_EQ(open_cardfile(open_mode::create, other, "c.CPR", card), status::done)
        << other.reason();
    EXPECT_EQ(count_records(other), 0);
}

TEST_F(Notices, TheFileBoxesListTheServersFilesOfTheKindAsked) {
    make_cases("b.CPR", {"Ann"});
    make_cases("A.cpr", {"Ann"});
    Card card(payment_card_def());
    Cardfile p;
    ASSERT_EQ(open_cardfile(open_mode::create, p, "/home/clerk/p.PMT", card), status::done);
    EXPECT_EQ(home->names("*.CPR"), (std::vector<std::string>{"A.cpr", "b.CPR"}));
    EXPECT_EQ(home->names("*.PMT"), std::vector<std::string>{"p.PMT"});
    EXPECT_EQ(services::find_first_file("/somewhere/*.CPR"), "A.cpr");
    EXPECT_EQ(services::find_first_file("b.CPR"), "b.CPR");
    EXPECT_EQ(services::find_first_file("B.CPR"), "");
}

}  // namespace
}  // namespace varnel::testing
