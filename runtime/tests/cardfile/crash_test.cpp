// A writer killed at random moments, many of them in the middle of a write: after every
// kill the file is whole and holds every record whose add had returned.

#include <chrono>
#include <filesystem>
#include <random>
#include <set>

#include <varnel/record_names.h>
#include "sqlite_db.h"
#include "test_support.h"

namespace varnel {
namespace {

namespace fs = std::filesystem;

// Each round starts the writer, lets it confirm some adds, and kills it: every other round
// at a moment its journal is there, that is in the middle of a write. After each kill the
// file must be whole and hold every record whose add had returned, once.
TEST(CardfileCrash, AKilledWriterLeavesAWholeFileWithEveryReturnedAdd) {
    testing::ScratchDir dir;
    const std::string path = dir.file("crash.CPR");
    const std::string journal = path + "-journal";
    {
        Card card(testing::case_card_def());
        Cardfile file;
        ASSERT_EQ(open_cardfile(open_mode::create, file, path, card), status::done);
    }
    std::mt19937 rng(424242);
    std::set<std::string> returned;
    int killed_mid_write = 0;
    constexpr int rounds = 24;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        testing::Writer writer({path, "round" + std::to_string(round), std::to_string(rng())});
        ASSERT_TRUE(writer.started());
        const int adds = 1 + static_cast<int>(rng() % 25);
        for (int i = 0; i < adds; ++i) {
            std::string tag;
            ASSERT_TRUE(writer.next_line(tag)) << "the writer stopped after " << i << " adds";
            returned.insert(tag);
        }
        if (round % 2 == 1) {
            // The writer adds all the time, so its journal comes and goes; the kill follows
            // the moment it is seen.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!fs::exists(journal) && std::chrono::steady_clock::now() < until) {
            }
        }
        ASSERT_TRUE(writer.kill()) << "the writer ended by itself";
        for (const std::string& tag : writer.lines_so_far()) returned.insert(tag);
        if (fs::exists(journal)) ++killed_mid_write;

        {
            sqlite::Database db(path, sqlite::open_flag::readwrite);
            ASSERT_EQ(db.query_text("PRAGMA integrity_check"), "ok");
        }
        Card card(testing::case_card_def());
        Cardfile file;
        ASSERT_EQ(open_cardfile(open_mode::existing, file, path, card), status::done)
            << file.reason();
        std::vector<std::string> tags =
            testing::column_in_order(file, varnel::case_field::case_number);
        std::set<std::string> present(tags.begin(), tags.end());
        EXPECT_EQ(present.size(), tags.size()) << "a record appears twice in the file order";
        EXPECT_EQ(static_cast<long>(tags.size()), count_records(file));
        for (const std::string& t : returned) {
            ASSERT_TRUE(present.count(t)) << "record " << t << " was lost";
        }
    }
    // Kills in the middle of a write are what the test is about; a kill that always came
    // between two writes would prove little.
    EXPECT_GT(killed_mid_write, 0);
    ::testing::Test::RecordProperty("kills_in_the_middle_of_a_write", killed_mid_write);
}

}  // namespace
}  // namespace varnel
