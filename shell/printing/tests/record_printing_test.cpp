// Printing records as cards: the print options card, the current card, every record of
// a real file with the progress card, on the real case and payment cards.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <varnel/cardfile.h>
#include <varnel/clock.h>
#include <varnel/windows.h>

#include <varnel/flow/linked_services.h>
#include <varnel/flow/print_job.h>
#include <varnel/record_names.h>

#include <shell/printing/record_printing.h>
#include <test_folder.h>
#include <test_host.h>

namespace varnel::shell {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

class RecordPrintingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        program.cards = CardSet::from_folder(VARNEL_CARDS_DIR);
        flow::bind_linked_services(program.bbx);
        set_initial_settings(program);
        program.main_window = 1;
        set_main_window(1);
        dir = varnel::testing::fresh_test_folder("varnel-printing");
    }

    void TearDown() override {
        close_cardfile(file);
        std::filesystem::remove_all(dir);
    }

    // Opens a new file of card with one record per name, written into name_field, and
    // leaves it open on its first record with the card as the last add left it.
    void open_file_of(const std::string& card_name, const char* name_field, int records) {
        Card& card = program.cards.card(card_name);
        ASSERT_EQ(open_cardfile(open_mode::create, file, (dir / "records").string(), card), 1)
            << file.reason();
        for (int i = 1; i <= records; ++i) {
            card.clear();
            card.set_text(name_field, "Name " + std::to_string(i));
            ASSERT_EQ(add_record(file), 1) << file.reason();
        }
    }

    // Picks option on the print options card (0 leaves it as it is) and clicks button.
    void options_answer(int option, const char* button) {
        host.answer_run([option, button](Card& card) {
            if (option) card.set_choice("PR-Options", option);
            return Event::button(card.name(), button);
        });
    }

    std::vector<int> progress_drawn() const {
        std::vector<int> out;
        for (const auto& e : host.entries("draw"))
            if (e.card == "PrintProgress") out.push_back(std::stoi(e.detail));
        return out;
    }

    static std::vector<std::size_t> cards_per_page(const PrintJob& job) {
        std::vector<std::size_t> out;
        for (const PrintedPage& page : job.pages) out.push_back(page.cards.size());
        return out;
    }

    // The name field of every printed card, page by page.
    static std::vector<std::string> printed_names(const PrintJob& job, const char* field) {
        std::vector<std::string> out;
        for (const PrintedPage& page : job.pages)
            for (const PrintedCard& c : page.cards)
                out.push_back(c.values[static_cast<std::size_t>(c.def->find(field))].text);
        return out;
    }

    testing::ScriptedHost host;
    testing::HostGuard guard{host};
    Program program;
    Cardfile file;
    std::filesystem::path dir;
};

struct AllRecordsCase {
    const char* name;
    const char* card;
    const char* field;
    int per_page;
    int records;
    std::vector<std::size_t> pages;
    std::vector<int> progress;
};

class PrintAllRecordsTest : public RecordPrintingTest,
                            public ::testing::WithParamInterface<AllRecordsCase> {};

TEST_P(PrintAllRecordsTest, FillsPagesInFileOrderWithProgressBeforeEachCard) {
    const AllRecordsCase c = GetParam();
    open_file_of(c.card, c.field, c.records);
    options_answer(2, "PR-ContBtn");
    host.answer_printer(true);
    options_answer(0, "PR-ExitBtn");

    print_records(program, program.cards.card(c.card), file, c.per_page);

    ASSERT_EQ(host.jobs().size(), 1u);
    const PrintJob& job = host.jobs()[0];
    EXPECT_EQ(job.name, "VRNW 2.0");
    EXPECT_EQ(cards_per_page(job), c.pages);
    EXPECT_EQ(progress_drawn(), c.progress);
    std::vector<std::string> expected_names;
    for (int i = 1; i <= c.records; ++i) expected_names.push_back("Name " + std::to_string(i));
    EXPECT_EQ(printed_names(job, c.field), expected_names);
    for (const PrintedPage& page : job.pages) {
        for (std::size_t i = 0; i < page.cards.size(); ++i) {
            EXPECT_EQ(page.cards[i].option, 50);
            // The file each card came from goes with it, for the page's footer.
            EXPECT_EQ(page.cards[i].file, (dir / "records").string());
            // Every card but the last one of a full page leaves room for the next.
            const bool ends_page = static_cast<int>(i) + 1 == c.per_page;
            EXPECT_EQ(page.cards[i].mode, ends_page ? 1 : 2);
        }
        // A full page of cards fits on letter paper (792 points), the smaller of the
        // two usual sizes.
        const PrintedCard& lowest = page.cards.back();
        EXPECT_LE(lowest.y + lowest.def->height, 792) << c.card;
    }
    // The card shows the last record; the file stands at its end.
    EXPECT_EQ(program.cards.card(c.card).text(c.field), "Name " + std::to_string(c.records));
    EXPECT_TRUE(file.at_end());
    EXPECT_EQ(count_records(file), c.records);
    EXPECT_TRUE(host.all_answers_used());
}

INSTANTIATE_TEST_SUITE_P(CasesAndPayments, PrintAllRecordsTest,
                         ::testing::Values(AllRecordsCase{"FiveCaseRecords",
                                                          "CPR-Card",
                                                          varnel::case_field::child_name,
                                                          2,
                                                          5,
                                                          {2, 2, 1},
                                                          {20, 40, 60, 80, 100}},
                                           AllRecordsCase{"SevenPaymentRecords",
                                                          "PMT-Card",
                                                          varnel::payment_field::payee_name,
                                                          3,
                                                          7,
                                                          {3, 3, 1},
                                                          {14, 28, 42, 57, 71, 85, 100}},
                                           AllRecordsCase{"ThreePaymentRecords",
                                                          "PMT-Card",
                                                          varnel::payment_field::payee_name,
                                                          3,
                                                          3,
                                                          {3},
                                                          {33, 66, 100}},
                                           AllRecordsCase{"FourCaseRecords",
                                                          "CPR-Card",
                                                          varnel::case_field::child_name,
                                                          2,
                                                          4,
                                                          {2, 2},
                                                          {25, 50, 75, 100}}),
                         [](const ::testing::TestParamInfo<AllRecordsCase>& param_info) {
                             return param_info.param.name;
                         });

TEST_F(RecordPrintingTest, AllOfAnEmptyFilePrintsOneCardWithProgressZero) {
    open_file_of("PMT-Card", varnel::payment_field::payee_name, 0);
    Card& card = program.cards.card("PMT-Card");
    card.set_text(varnel::payment_field::payee_name, "On The Card");
    options_answer(2, "PR-ContBtn");
    host.answer_printer(true);
    options_answer(0, "PR-ExitBtn");

    print_records(program, card, file, 3);

    ASSERT_EQ(host.jobs().size(), 1u);
    EXPECT_EQ(cards_per_page(host.jobs()[0]), (std::vector<std::size_t>{1}));
    EXPECT_THAT(printed_names(host.jobs()[0], varnel::payment_field::payee_name),
                ElementsAre("On The Card"));
    EXPECT_THAT(progress_drawn(), ElementsAre(0));
}

TEST_F(RecordPrintingTest, CurrentRecordPrintsWhatTheCardShowsOnOnePage) {
    open_file_of("CPR-Card", varnel::case_field::child_name, 3);
    Card& card = program.cards.card("CPR-Card");
    card.set_text(varnel::case_field::child_name, "Typed Over");
    options_answer(1, "PR-ContBtn");
    host.answer_printer(true);
    options_answer(0, "PR-ExitBtn");

    print_records(program, card, file, 2);

    ASSERT_EQ(host.jobs().size(), 1u);
    const PrintJob& job = host.jobs()[0];
    EXPECT_EQ(job.name, "VRNW 2.0");
    EXPECT_EQ(cards_per_page(job), (std::vector<std::size_t>{1}));
    EXPECT_EQ(job.pages[0].cards[0].mode, 1);
    EXPECT_THAT(printed_names(job, varnel::case_field::child_name), ElementsAre("Typed Over"));
    EXPECT_THAT(progress_drawn(), IsEmpty());
    EXPECT_EQ(card.text(varnel::case_field::child_name), "Typed Over");
}

TEST_F(RecordPrintingTest, WindowsOfTheOptionsAndProgressCards) {
    open_file_of("PMT-Card", varnel::payment_field::payee_name, 2);
    options_answer(2, "PR-ContBtn");
    host.answer_printer(true);
    options_answer(0, "PR-ExitBtn");

    print_records(program, program.cards.card("PMT-Card"), file, 3);

    const auto opened = host.entries("open");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].rect, (Rect{211, 147, 380, 232}));
    EXPECT_EQ(opened[0].style, 0u);
    EXPECT_EQ(opened[1].rect, (Rect{-26, 23, 203, 83}));
    EXPECT_EQ(opened[1].style,
              window_style::progress);  // captionless, kept up by the host for its job
    // The progress window is gone before the job goes to the printer.
    std::vector<std::string> order;
    for (const auto& e : host.log())
        if (e.what == "open" || e.what == "close" || e.what == "print") order.push_back(e.what);
    EXPECT_THAT(order, ElementsAre("open", "open", "close", "print", "close"));
}

// A job the host could not print is told in one line over the print options card, which
// stays for another try; a printed job says nothing.
TEST_F(RecordPrintingTest, AJobThatCouldNotBePrintedIsToldInOneLine) {
    open_file_of("CPR-Card", varnel::case_field::child_name, 3);
    host.prints_fail(true);
    options_answer(2, "PR-ContBtn");
    host.answer_printer(true);
    host.click("MsgOkBtn");
    options_answer(1, "PR-ContBtn");
    host.answer_printer(true);
    host.click("MsgOkBtn");
    options_answer(0, "PR-ExitBtn");

    print_records(program, program.cards.card("CPR-Card"), file, 2);

    EXPECT_THAT(host.messages(), ElementsAre(flow::job_not_printed, flow::job_not_printed));
    EXPECT_LE(std::string(flow::job_not_printed).size(), 40u);
    EXPECT_EQ(host.jobs().size(), 2u);
    const auto opened = host.entries("open");
    ASSERT_GE(opened.size(), 3u);
    EXPECT_EQ(opened[2].rect, (Rect{-29, 18, 270, 91}));  // the stop window, over the options card
    EXPECT_EQ(opened[2].style, window_style::icon_stop);
    EXPECT_EQ(host.entries("sound").at(0).card, "sound002.wav");
    // The message comes after the job.
    std::vector<std::string> order;
    for (const auto& e : host.log())
        if (e.what == "print" || (e.what == "run" && e.card == "UserMsgCard"))
            order.push_back(e.what);
    EXPECT_THAT(order, ElementsAre("print", "run", "print", "run"));
    EXPECT_TRUE(host.all_answers_used());

    host.prints_fail(false);
    options_answer(1, "PR-ContBtn");
    host.answer_printer(true);
    options_answer(0, "PR-ExitBtn");
    host.clear_log();
    print_records(program, program.cards.card("CPR-Card"), file, 2);
    EXPECT_THAT(host.messages(), IsEmpty());
}

TEST_F(RecordPrintingTest, ContinueWithoutAnOptionAsksForOneAndTheCardStays) {
    open_file_of("PMT-Card", varnel::payment_field::payee_name, 1);
    options_answer(0, "PR-ContBtn");
    host.click("MsgOkBtn");
    host.press_esc();  // Esc neither prints nor leaves
    options_answer(0, "PR-ExitBtn");

    print_records(program, program.cards.card("PMT-Card"), file, 3);

    EXPECT_THAT(host.messages(), ElementsAre("       Please select a print option."));
    EXPECT_EQ(host.entries("sound").at(0).card, "sound002.wav");
    EXPECT_EQ(host.entries("open").at(1).rect, (Rect{-29, 18, 270, 91}));
    EXPECT_TRUE(host.jobs().empty());
    EXPECT_TRUE(host.all_answers_used());
}

TEST_F(RecordPrintingTest, CancelledPrinterDialogPrintsNothingAndTheCardStays) {
    open_file_of("PMT-Card", varnel::payment_field::payee_name, 2);
    options_answer(1, "PR-ContBtn");
    host.answer_printer(false);
    options_answer(2, "PR-ContBtn");
    host.answer_printer(false);
    options_answer(0, "PR-ExitBtn");

    print_records(program, program.cards.card("PMT-Card"), file, 3);

    EXPECT_TRUE(host.jobs().empty());
    EXPECT_THAT(host.messages(), IsEmpty());
    EXPECT_THAT(progress_drawn(), IsEmpty());
    EXPECT_FALSE(file.at_end());  // print all did not start moving
    EXPECT_TRUE(host.all_answers_used());
}

TEST_F(RecordPrintingTest, ExitKeepsThePickedOptionForTheNextPrint) {
    open_file_of("PMT-Card", varnel::payment_field::payee_name, 1);
    options_answer(2, "PR-ExitBtn");
    print_records(program, program.cards.card("PMT-Card"), file, 3);
    EXPECT_TRUE(host.jobs().empty());

    int shown_option = -1;
    host.answer_run([&](Card& card) {
        shown_option = card.choice("PR-Options");
        return Event::button(card.name(), "PR-ContBtn");
    });
    host.answer_printer(true);
    options_answer(0, "PR-ExitBtn");
    print_records(program, program.cards.card("PMT-Card"), file, 3);

    EXPECT_EQ(shown_option, 2);
    ASSERT_EQ(host.jobs().size(), 1u);
    EXPECT_THAT(progress_drawn(), ElementsAre(100));
}

TEST_F(RecordPrintingTest, TheOptionsCardStaysOpenForAnotherPrint) {
    open_file_of("CPR-Card", varnel::case_field::child_name, 2);
    options_answer(1, "PR-ContBtn");
    host.answer_printer(true);
    options_answer(2, "PR-ContBtn");
    host.answer_printer(true);
    options_answer(0, "PR-ExitBtn");

    print_records(program, program.cards.card("CPR-Card"), file, 2);

    ASSERT_EQ(host.jobs().size(), 2u);
    EXPECT_EQ(cards_per_page(host.jobs()[0]), (std::vector<std::size_t>{1}));
    EXPECT_EQ(cards_per_page(host.jobs()[1]), (std::vector<std::size_t>{2}));
    EXPECT_EQ(host.entries("open").size(), 2u);  // the options window once, progress once
}

}  // namespace
}  // namespace varnel::shell
