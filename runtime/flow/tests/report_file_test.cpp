// The file a report reads: in its own order through its handle while the file keeps its
// own, refused in the words for each kind of problem, a second handle for a pass, and the
// file left sorted only when its last sort did not leave it so.
#include <fstream>

#include <gmock/gmock.h>

#include <varnel/bbx.h>
#include <varnel/flow/file_messages.h>
#include <varnel/flow/report_file.h>
#include <varnel/status.h>

#include "flow_fixture.h"

namespace varnel::flow::testing {
namespace {

using ::testing::ElementsAre;

int sorts = 0;
bool sorts_fail = false;
int counting_sort(Cardfile& file, const TextList& keys, int option, WindowId window) {
    ++sorts;
    if (sorts_fail) return status::failed;
    return ::Sort_a_Cardfile(file, keys, option, window);
}

constexpr MessageWindow window{{17, 31, 316, 104}, {46, 15}, window_style::icon_stop};
constexpr std::string_view refused = "   The test file could not be opened.";

class ReportFileTest : public FlowTest {
  protected:
    ReportFileTest() {
        sorts = 0;
        sorts_fail = false;
        module.bbx.Sort_a_Cardfile = &counting_sort;
    }
    static std::vector<std::string> names(Cardfile& f) {
        std::vector<std::string> out;
        for (move_record(move_mode::first, f); read_record(f) == status::done;
             move_record(move_mode::next, f))
            out.push_back(f.card()->text("Name"));
        return out;
    }
    std::string dated_file() {
        const std::string path = (folder / "dated").string();
        Cardfile f;
        EXPECT_EQ(open_cardfile(open_mode::create, f, path, record()), 1);
        EXPECT_EQ(add_records(f, {{Value::of_text("Cleo"), Value::of_text("03-01-2020")},
                                  {Value::of_text("Ann"), Value::of_text("01-01-2021")},
                                  {Value::of_text("Bob"), Value::of_text("02-01-2019")}}),
                  1);
        return path;
    }
};

TEST_F(ReportFileTest, TheReportReadsInItsOrderWhileTheFileKeepsItsOwn) {
    const std::string path = dated_file();
    Card other_record(record().shared_def());
    Cardfile other;
    ASSERT_EQ(open_cardfile(open_mode::existing, other, path, other_record), 1);
    ReportFile report;
    host.answer_file(path);
    ASSERT_TRUE(report.choose(module, "Title", "*.DAT", 1));
    ASSERT_TRUE(report.open(module, record(), {"Date"}, refused, window));
    EXPECT_THAT(names(report.file()), ElementsAre("Bob", "Cleo", "Ann"));
    EXPECT_THAT(names(other), ElementsAre("Cleo", "Ann", "Bob"));
    EXPECT_EQ(report.bare_name(module), "dated");

    // A pass of its own, in the same order, leaves the report's handle where it stands.
    move_record(move_mode::first, report.file());
    move_record(move_mode::next, report.file());
    Cardfile pass;
    ASSERT_TRUE(report.open_pass(pass));
    EXPECT_THAT(names(pass), ElementsAre("Bob", "Cleo", "Ann"));
    ASSERT_EQ(read_record(report.file()), status::done);
    EXPECT_EQ(record().text("Name"), "Cleo");
    EXPECT_EQ(sorts, 0);
}

TEST_F(ReportFileTest, ACancelledFileBoxOpensNothing) {
    ReportFile report;
    host.answer_file("");
    EXPECT_FALSE(report.choose(module, "Title", "*.DAT", 1));
    EXPECT_FALSE(report.file().is_open());
}

// Each kind of problem in its own words, as the record cards tell it; a reason without a
// line of its own in the module's line.
TEST_F(ReportFileTest, ARefusedFileIsToldWhyInOneLine) {
    const std::string garbage = (folder / "garbage").string();
    std::ofstream(garbage) << "not a cardfile at all";
    const std::string other_card = (folder / "other").string();
    {
        Card search(card("FlowSearch").shared_def());
        Cardfile f;
        ASSERT_EQ(open_cardfile(open_mode::create, f, other_card, search), 1);
    }
    struct Case {
        std::string path;
        std::string_view line;
    };
    for (const Case& c :
         {Case{(folder / "missing").string(), file_message::missing},
          Case{garbage, file_message::not_varnel_file}, Case{other_card, refused}}) {
        SCOPED_TRACE(c.path);
        host.clear_log();
        host.click("MsgOkBtn");
        ReportFile report;
        host.answer_file(c.path);
        ASSERT_TRUE(report.choose(module, "Title", "*.DAT", 1));
        EXPECT_FALSE(report.open(module, record(), {"Name"}, refused, window));
        EXPECT_THAT(host.messages(), ElementsAre(std::string(c.line)));
        EXPECT_EQ(host.entries("open").at(0).rect, window.rect);
        EXPECT_FALSE(report.file().is_open());
    }
    // Without a person: refused, and the file says why.
    ReportFile batch;
    EXPECT_FALSE(batch.open(record(), {}, (folder / "missing").string()));
    EXPECT_EQ(batch.file().problem(), FileProblem::missing);
}

TEST_F(ReportFileTest, TheFileIsSortedAtTheEndOnlyWhenItsLastSortDidNotLeaveItSo) {
    const std::string path = dated_file();
    for (int round = 0; round < 2; ++round) {
        ReportFile report;
        ASSERT_TRUE(report.open(record(), {"Date"}, path));
        report.close_sorted_by(module, "Name", "not sorted", window);
        EXPECT_EQ(sorts, 1) << "round " << round << ": sorted once, then found in order";
    }
    Cardfile f;
    ASSERT_EQ(open_cardfile(open_mode::existing, f, path, record()), 1);
    EXPECT_THAT(names(f), ElementsAre("Ann", "Bob", "Cleo"));
    close_cardfile(f);

    // A sort that is not done is told; the file keeps its order.
    ReportFile report;
    ASSERT_TRUE(report.open(record(), {}, path));
    EXPECT_TRUE(host.messages().empty());
    sorts_fail = true;
    host.click("MsgOkBtn");
    report.close_sorted_by(module, "Date", "   not sorted", window);
    EXPECT_THAT(host.messages(), ElementsAre("   not sorted"));
    EXPECT_FALSE(report.file().is_open());
    ASSERT_EQ(open_cardfile(open_mode::existing, f, path, record()), 1);
    EXPECT_THAT(names(f), ElementsAre("Ann", "Bob", "Cleo"));
}

}  // namespace
}  // namespace varnel::flow::testing
