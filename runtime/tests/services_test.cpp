#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <varnel/bbx.h>
#include <varnel/card.h>
#include <varnel/clock.h>
#include <varnel/record_names.h>
#include <varnel/services.h>
#include <varnel/status.h>

#include "test_host.h"

using namespace varnel;
namespace fs = std::filesystem;

TEST(TextServices, CopyTextBuildsTheDateKeyOfADate) {
    // Year, month and day of a transaction date into positions 1-4, 5-6, 7-8.
    struct Case {
        const char* date;
        std::int32_t key;
    } cases[] = {
        {"06-15-1995", 19950615}, {"12-31-1995", 19951231},
        {varnel::blank::date, 0},  // nothing typed: no digits at position 1
        {"06-15-    ", 0},         // no year: the text starts with spaces
        {"06-1 -1995", 1995061},   // the digits up to the first non-digit
    };
    for (const Case& c : cases) {
        std::string work;
        services::copy_text(c.date, 7, 80, work, 1, 4);
        services::copy_text(c.date, 1, 80, work, 5, 2);
        services::copy_text(c.date, 4, 80, work, 7, 2);
        EXPECT_EQ(services::text_to_long(work, 1), c.key) << c.date << " -> \"" << work << "\"";
    }
}

TEST(TextServices, CopyTextPadsCutsAndOverwrites) {
    std::string t;
    services::copy_text("abc", 1, 80, t, 3, 2);
    EXPECT_EQ(t, "  ab");
    t = "xxxxxx";
    services::copy_text("abc", 2, 80, t, 2, 5);  // only "bc" exists
    EXPECT_EQ(t, "xbcxxx");
    t = "";
    services::copy_text("Smithers", 1, 80, t, 1, 5);
    EXPECT_EQ(t, "Smith");
    t = "";
    services::copy_text("Smi", 1, 80, t, 1, 5);
    EXPECT_EQ(t, "Smi");
    t = "";
    services::copy_text("abcdef", 1, 3, t, 1, 6);  // capacity
    EXPECT_EQ(t, "abc");
}

TEST(TextServices, DigitsToNumbers) {
    EXPECT_EQ(services::text_to_short("1995", 1), 1995);
    EXPECT_EQ(services::text_to_short("06", 1), 6);
    EXPECT_EQ(services::text_to_short(" 6", 1), 0);
    EXPECT_EQ(services::text_to_short("99999", 1), 32767);
    EXPECT_EQ(services::text_to_short("ab12", 3), 12);
    EXPECT_EQ(services::text_to_long("99999999999", 1), 2147483647);
    EXPECT_EQ(services::text_to_long("", 1), 0);
    EXPECT_TRUE(services::compare_text("06-15-1995", 7, "1995", 1, 4));
    EXPECT_FALSE(services::compare_text("06-15-1996", 7, "1995", 1, 4));
    EXPECT_EQ(services::text_length("Müller"), 6);
    EXPECT_EQ(services::character_value("Aü", 1), 65);
    EXPECT_EQ(services::character_value("Aü", 2), 0xFC);
    EXPECT_EQ(services::character_value("Aü", 3), 0);
}

TEST(DateServices, BothFormatsAreTenCharacters) {
    set_clock([] { return Date{2026, 3, 7, 6}; });
    int m = 0, d = 0, y = 0, w = 0;
    get_the_date(m, d, y, w, 0);
    std::string one, two;
    assemble_date(m, d, y, w, 1, 0, one, 0);
    assemble_date(m, d, y, w, 2, 0, two, 0);
    EXPECT_EQ(one, "03-07-2026");
    EXPECT_EQ(two, "03/07/2026");
    set_clock({});
}

class FileServices : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("varnel-services-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    void write(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }
    std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path dir;
};

TEST_F(FileServices, CopyAFileCopiesAndNeverOntoItself) {
    write(dir / "a.CPR", "records");
    EXPECT_EQ(Copy_a_File((dir / "a.CPR").string(), (dir / "b.CPR").string(), 0), status::done);
    EXPECT_EQ(read(dir / "b.CPR"), "records");
    // Onto itself, also through another spelling of the same path: refused, file intact.
    EXPECT_NE(Copy_a_File((dir / "a.CPR").string(), (dir / "." / "a.CPR").string(), 0),
              status::done);
    EXPECT_EQ(read(dir / "a.CPR"), "records");
    // A missing source or an unwritable target fails and leaves no temporary file behind.
    EXPECT_NE(Copy_a_File((dir / "none").string(), (dir / "c.CPR").string(), 0), status::done);
    EXPECT_NE(Copy_a_File((dir / "a.CPR").string(), (dir / "no" / "c.CPR").string(), 0),
              status::done);
    std::size_t files = 0;
    for (auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 2u);
    // An empty file copies as an empty file; a database that is damaged is not copied.
    write(dir / "empty.CPR", "");
    EXPECT_EQ(Copy_a_File((dir / "empty.CPR").string(), (dir / "empty copy.CPR").string(), 0),
              status::done);
    EXPECT_EQ(read(dir / "empty copy.CPR"), "");
    {
        Card card(load_card_file(std::string(VARNEL_CARDS_DIR) + "/CPR-Card.json"));
        Cardfile file;
        ASSERT_EQ(open_cardfile(open_mode::create, file, (dir / "damaged.CPR").string(), card),
                  status::done);
        card.set_text(varnel::case_field::notes, std::string(180, 'n'));
        for (int i = 0; i < 300; ++i) ASSERT_EQ(add_record(file), status::done);
    }
    fs::resize_file(dir / "damaged.CPR", fs::file_size(dir / "damaged.CPR") / 2);
    std::string why;
    EXPECT_EQ(
        varnel::services::copy_file((dir / "damaged.CPR").string(), (dir / "d.CPR").string(), &why),
        status::failed);
    EXPECT_EQ(why, (dir / "damaged.CPR").string() + " is damaged; no copy was made.");
    EXPECT_FALSE(fs::exists(dir / "d.CPR"));
}

TEST_F(FileServices, FindFirstFileGivesTheBareName) {
    write(dir / "PAYMENTS.PMT", "x");
    write(dir / "Alpha.pmt", "x");
    EXPECT_EQ(services::find_first_file((dir / "PAYMENTS.PMT").string()), "PAYMENTS.PMT");
    EXPECT_EQ(services::find_first_file((dir / "*.PMT").string()), "Alpha.pmt");
    EXPECT_EQ(services::find_first_file((dir / "*.CPR").string()), "");
    std::string name = "old";
    EXPECT_NE(Find_First_File((dir / "none.PMT").string(), 0, 80, name, 0), status::done);
}

TEST(ListServices, ListOperationsThroughTheExportedProcedures) {
    auto def = parse_card(R"({"card": "L", "extent": [10, 10], "objects": [
        {"name": "Opts", "kind": "list", "rows": 11, "capacity": 11, "items": ["Pear", "apple", "Fig"], "rect": [0,0,1,1]}]})",
                          "L.json");
    Card c(def);
    Sort_a_List(7, c, "Opts", 2, 0);
    EXPECT_EQ(c.list_texts("Opts"), (std::vector<std::string>{"apple", "Fig", "Pear"}));
    c.select("Opts", 2);
    int index = 0, count = 0;
    get_list_selection(c, "Opts", index, count, 0);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(count, 3);
    remove_list_item(c, "Opts", index, 0);
    set_list_item(c, "Opts", 3, "Kiwi", 0);
    EXPECT_EQ(c.list_texts("Opts"), (std::vector<std::string>{"apple", "Pear", "Kiwi"}));
    Clear_a_List(c, "Opts", 0);
    EXPECT_EQ(c.list_count("Opts"), 0);
    EXPECT_EQ(c.list_item("Opts", 1), "");
    TextList sort;
    create_text_list(sort, 2, 0);
    EXPECT_EQ(sort.count(), 2);
    varnel::set_list_item(sort, 1, varnel::case_field::child_name);
    EXPECT_EQ(sort.item(1), varnel::case_field::child_name);
    EXPECT_EQ(sort.item(3), "");
}

TEST(PrintModel, PageModeOneEndsThePageAndEndEndsAnOpenPage) {
    auto def = parse_card(R"({"card": "P", "extent": [300, 120], "objects": [
        {"name": "N", "kind": "text", "size": 10, "rect": [0,0,1,1]}]})",
                          "P.json");
    Card c(def);
    varnel::testing::ScriptedHost h;
    varnel::testing::HostGuard guard(h);
    std::string a, b;
    Start_Print_Document("VRNW 2.0", 0);
    for (int i = 1; i <= 5; ++i) {
        c.set_text("N", "rec " + std::to_string(i));
        Cardfile none;
        Print_a_Card(c, none, 50, i % 2 == 0 ? 1 : 2, 0, 0);
    }
    End_Print_Document(0);
    ASSERT_EQ(h.jobs().size(), 1u);
    const PrintJob& job = h.jobs()[0];
    EXPECT_EQ(job.name, "VRNW 2.0");
    ASSERT_EQ(job.pages.size(), 3u);
    EXPECT_EQ(job.pages[0].cards.size(), 2u);
    EXPECT_EQ(job.pages[2].cards.size(), 1u);
    EXPECT_EQ(job.pages[0].cards[1].y, 120);                   // second card below the first
    EXPECT_EQ(job.pages[1].cards[0].values[0].text, "rec 3");  // values at the moment of printing
}

TEST(PrintModel, TheFontInForceGoesWithEachCardAndAJobWithoutCardsHasNoPage) {
    auto def = parse_card(R"({"card": "P", "extent": [300, 120], "objects": [
        {"name": "N", "kind": "text", "size": 10, "rect": [0,0,1,1]}]})",
                          "P.json");
    Card c(def);
    varnel::testing::ScriptedHost h;
    varnel::testing::HostGuard guard(h);
    Cardfile none;
    Start_Print_Document("VRNW 2.0", 0);
    Print_a_Card(c, none, 64, 2, 0, 0);
    Set_Printer_Font("Label", 0);
    Print_a_Card(c, none, 64, 2, 0, 0);
    End_Print_Document(0);
    Start_Print_Document("VRNW 2.0", 0);
    End_Print_Document(0);
    ASSERT_EQ(h.jobs().size(), 2u);
    ASSERT_EQ(h.jobs()[0].pages.size(), 1u) << "the open page is ended with the job";
    EXPECT_EQ(h.jobs()[0].pages[0].cards[0].font, "");
    EXPECT_EQ(h.jobs()[0].pages[0].cards[1].font, "Label");
    EXPECT_TRUE(h.jobs()[1].pages.empty());
}
