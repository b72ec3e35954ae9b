// A run of a label module: the file dialog, the case file opened and sorted, the options
// card, the entire-file print, and the file left in child-name order.
#include <fstream>

#include <gmock/gmock.h>
#include <sqlite3.h>

#include <varnel/flow/file_messages.h>
#include <varnel/flow/label_sheet.h>
#include <varnel/flow/print_job.h>
#include <varnel/record_names.h>

#include <labels/label_messages.h>
#include <labels/label_steps.h>

#include <print_job_lines.h>

#include "label_fixture.h"

namespace varnel::labels::testing {
namespace {

using ::testing::ElementsAre;

class LabelFlow : public LabelTest {};

TEST_F(LabelFlow, ACancelledFileDialogOpensAndSortsNothing) {
    const std::string path = case_file({{"Child B", "Payee A"}, {"Child A", "Payee B"}});
    host.answer_file("");
    run_label_module(module_of(payee_labels), payee_labels, 1);
    const auto dialogs = host.entries("filebox");
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].card, "File to create labels from...");
    EXPECT_EQ(dialogs[0].detail, "23 *.CPR ");
    EXPECT_TRUE(host.entries("open").empty());
    EXPECT_FALSE(module_of(payee_labels).file().is_open());
    EXPECT_THAT(column(path, varnel::case_field::child_name), ElementsAre("Child B", "Child A"));
}

// A chosen file that is no case file is told in one line over the caller's window, in the
// words the case card uses for the kind of problem, and no card runs on it.
TEST_F(LabelFlow, AFileThatIsNoCaseFileIsToldAndNoCardRuns) {
    const std::string text = (folder / "notes.CPR").string();
    std::ofstream(text) << "not a case file\n";
    const std::pair<std::string, std::string_view> cases[] = {
        {text, flow::file_message::not_varnel_file},
        {(folder / "missing.CPR").string(), flow::file_message::missing}};
    for (const auto& [path, line] : cases) {
        host.clear_log();
        host.click("MsgOkBtn");
        run(payee_labels, path);
        EXPECT_THAT(host.messages(), ElementsAre(std::string(line))) << path;
        const auto runs = host.entries("run");
        ASSERT_EQ(runs.size(), 1u) << path;
        EXPECT_EQ(runs[0].card, "UserMsgCard");
        EXPECT_EQ(host.entries("open")[0].rect, (Rect{101, 90, 400, 163}));
    }
}

TEST_F(LabelFlow, TheFileIsLeftInChildNameOrderAndTheOptionsCardAsksForAChoice) {
    const std::string path =
        case_file({{"Child C", "Payee 1"}, {"Child A", "Payee 3"}, {"Child B", "Payee 2"}});
    host.click("R-MLO-ContBtn");  // no option picked
    host.click("MsgOkBtn");
    host.press_esc();
    exit_options();
    run(recipient_labels, path);
    EXPECT_THAT(host.messages(), ElementsAre(std::string(message::select_print_option)));
    const auto windows = host.entries("open");
    ASSERT_EQ(windows.size(), 2u);  // the options card's, then the message's over it
    EXPECT_EQ(windows[1].rect, (Rect{101, 90, 400, 163}));
    EXPECT_EQ(windows[1].style, window_style::icon_stop);
    EXPECT_EQ(host.entries("close").size(), 2u);
    EXPECT_THAT(column(path, varnel::case_field::child_name),
                ElementsAre("Child A", "Child B", "Child C"));
    EXPECT_FALSE(module_of(recipient_labels).file().is_open());
}

// Both modules print a label for every record, in payee-name order, twenty to a page.
TEST_F(LabelFlow, FortyFiveRecordsPrintTwentyTwentyAndFiveInPayeeNameOrder) {
    const std::string path = case_file(numbered_cases(45));
    for (const LabelModuleTable* table : {&payee_labels, &recipient_labels}) {
        host.clear_log();
        choose_option(2);
        host.answer_printer(true);
        exit_options();
        run(*table, path);

        const PrintJob& job = host.jobs().back();
        EXPECT_EQ(job.name, flow::version_banner);
        ASSERT_EQ(job.pages.size(), 3u) << table->module;
        std::vector<std::string> names;
        for (const PrintedPage& page : job.pages) {
            ASSERT_EQ(page.cards.size(), 1u);
            EXPECT_EQ(page.cards[0].def->name, "R-MailingLables");
            EXPECT_EQ(page.cards[0].option, 64);
            EXPECT_EQ(page.cards[0].mode, 1);
            EXPECT_EQ(page.cards[0].font, label_font);
            for (const std::string& n : names_on(page)) names.push_back(n);
        }
        EXPECT_EQ(names_on(job.pages[0]).size(), 20u);
        EXPECT_EQ(names_on(job.pages[1]).size(), 20u);
        EXPECT_EQ(names_on(job.pages[2]).size(), 5u);
        // Payee 01 is the last record of the file, so its label comes first.
        const bool payee = table == &payee_labels;
        ASSERT_EQ(names.size(), 45u);
        EXPECT_EQ(names.front(), payee ? "Payee 01" : "Recipient 45");
        EXPECT_EQ(names.back(), payee ? "Payee 45" : "Recipient 01");
        EXPECT_THAT(label(job.pages[2], 5),
                    payee ? ElementsAre("Payee 45", "1 Main St", "Springfield, IL 62701")
                          : ElementsAre("Recipient 01", "9 Oak Ave", "Salem, OR 97301"));

        std::vector<std::string> progress;
        for (const auto& d : host.entries("draw")) progress.push_back(d.detail);
        ASSERT_EQ(progress.size(), 46u);  // shown at 0, then after every label
        EXPECT_EQ(progress.front(), "0");
        EXPECT_EQ(progress[1], "2");    // 1 of 45
        EXPECT_EQ(progress[44], "97");  // 44 of 45, cut, not rounded
        EXPECT_EQ(progress.back(), "100");
    }
    EXPECT_EQ(column(path, varnel::case_field::child_name).front(), "Child 01");
}

TEST_F(LabelFlow, AnEmptyAddressLeavesTheSecondLineEmpty) {
    Case c{"Child A", "Payee A"};
    c.payee_address = "";
    const std::string path = case_file({c});
    choose_option(2);
    host.answer_printer(true);
    exit_options();
    run(payee_labels, path);
    ASSERT_EQ(host.jobs().size(), 1u);
    ASSERT_EQ(host.jobs()[0].pages.size(), 1u);
    EXPECT_THAT(label(host.jobs()[0].pages[0], 1),
                ElementsAre("Payee A", "", "Springfield, IL 62701"));
    EXPECT_TRUE(label(host.jobs()[0].pages[0], 2).empty());
}

// An empty file has no label: told at once, with no print dialog and no page; the options
// card keeps its choice for the next run.
TEST_F(LabelFlow, AnEmptyFilePrintsNoPageAndTheChoiceStays) {
    const std::string path = case_file({});
    choose_option(2);
    host.click("MsgOkBtn");
    exit_options();
    run(payee_labels, path);
    EXPECT_THAT(host.messages(), ElementsAre(std::string(message::no_labels_to_print)));
    EXPECT_TRUE(host.entries("printbox").empty());
    EXPECT_TRUE(host.jobs().empty());

    host.clear_log();
    host.click("R-MLO-ContBtn");  // still "Print Entire File"
    host.click("MsgOkBtn");
    exit_options();
    run(payee_labels, path);
    EXPECT_THAT(host.messages(), ElementsAre(std::string(message::no_labels_to_print)));
}

TEST_F(LabelFlow, ACancelledPrinterDialogPrintsNothing) {
    const std::string path = case_file(numbered_cases(3));
    choose_option(2);
    host.answer_printer(false);
    exit_options();
    run(payee_labels, path);
    EXPECT_TRUE(host.jobs().empty());
    EXPECT_TRUE(host.entries("draw").empty());
}

// Another program holds the file for writing: the labels still come in payee-name order,
// which needs no sort; the sort into child-name order at the end cannot be done, the
// person is told, and the file keeps its records and its order.
TEST_F(LabelFlow, ASortThatFailsIsToldAndTheFileKeepsItsOrder) {
    const std::string path =
        case_file({{"Child C", "Payee 2"}, {"Child A", "Payee 3"}, {"Child B", "Payee 1"}});
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE; UPDATE meta SET value = value", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);

    choose_option(2);
    host.answer_printer(true);
    exit_options();
    host.click("MsgOkBtn");  // the sort at the end
    run(payee_labels, path);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_THAT(host.messages(), ElementsAre(std::string(message::file_not_sorted)));
    ASSERT_EQ(host.jobs().size(), 1u);
    EXPECT_THAT(names_on(host.jobs()[0].pages[0]), ElementsAre("Payee 1", "Payee 2", "Payee 3"));
    EXPECT_THAT(column(path, varnel::case_field::child_name),
                ElementsAre("Child C", "Child A", "Child B"));
}

// The labels' own steps without a person, as the command line calls them: the same sheets as
// Print Entire File, no window or dialog, and each label's three lines.
TEST_F(LabelFlow, EveryLabelWithoutAPersonIsThePrintedSheetsAndTheirLines) {
    const std::string path = case_file(numbered_cases(45));
    choose_option(2);
    host.answer_printer(true);
    exit_options();
    run(recipient_labels, path);
    ASSERT_EQ(host.jobs().size(), 1u);

    host.clear_log();
    LabelModule& m = module_of(recipient_labels);
    ASSERT_TRUE(m.case_file.open(card(recipient_labels, "CPR-Card"), {label_order}, path));
    std::vector<std::vector<std::string>> rows;
    flow::start_print_job(m, false);
    EXPECT_EQ(
        print_every_label(m, recipient_labels,
                          [&](const std::vector<std::string>& cells) { rows.push_back(cells); }),
        45);
    m.bbx.End_Print_Document(0);
    m.case_file.close();
    ASSERT_EQ(host.jobs().size(), 2u);
    EXPECT_EQ(varnel::testing::job_lines(host.jobs()[1]),
              varnel::testing::job_lines(host.jobs()[0]));
    EXPECT_TRUE(host.entries("open").empty()) << "no window";
    ASSERT_EQ(rows.size(), 45u);
    EXPECT_THAT(rows.front(), ElementsAre("Recipient 45", "9 Oak Ave", "Salem, OR 97301"));
}

}  // namespace
}  // namespace varnel::labels::testing
