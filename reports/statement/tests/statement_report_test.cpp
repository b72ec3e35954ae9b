// The statement's own steps without a person, as the command line calls them: the cases of a
// case file in child-name order whatever the file's order, the statement of one, and its
// printed pages, which are those the person prints after the printer dialog.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/clock.h>
#include <varnel/flow/linked_services.h>
#include <varnel/flow/print_job.h>
#include <varnel/record_names.h>
#include <varnel/status.h>
#include <varnel/windows.h>

#include <print_job_lines.h>
#include <test_host.h>

#include "../case_payments.h"
#include "../case_terms.h"
#include "../statement_csv.h"
#include "../statement_print.h"

namespace varnel::statement {
namespace {

using ::testing::ElementsAre;

class StatementReport : public ::testing::Test {
  protected:
    StatementReport() {
        module.cards = CardSet::from_folder(VARNEL_CARDS_DIR);
        flow::bind_linked_services(module.bbx);
        set_main_window(1);
        set_clock([] { return Date{2026, 12, 24, 4}; });
        folder = std::filesystem::temp_directory_path() /
                 ("varnel-statement-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
    }
    ~StatementReport() override {
        set_clock({});
        set_main_window(0);
        std::filesystem::remove_all(folder);
    }

    varnel::testing::ScriptedHost host;
    varnel::testing::HostGuard guard{host};
    flow::Module module;
    std::filesystem::path folder;
};

TEST_F(StatementReport, WithoutAPersonTheCasesComeInChildNameOrderAndThePagesAreThePrintedOnes) {
    const std::string path = (folder / "c.CPR").string();
    {
        Card& card = module.cards.card("CPR-Card");
        Cardfile f;
        ASSERT_EQ(open_cardfile(open_mode::create, f, path, card), status::done);
        for (const char* child : {"Zed", "amy", "Bob"}) {
            card.clear();
            card.set_text(varnel::case_field::child_name, child);
            card.set_text(varnel::case_field::case_number, std::string("CV-") + child);
            card.set_text(varnel::case_field::order_date, "01-15-2024");
            card.set_number(varnel::case_field::payment_amount, 100);
            card.set_choice(varnel::case_field::payment_frequency, 1);
            ASSERT_EQ(add_record(f), status::done);
        }
    }
    Cardfile f;
    ASSERT_EQ(open_cardfile(open_mode::existing, f, path, module.cards.card("CPR-Card")), 1);
    const std::vector<CaseOrder> cases = read_cases(f);
    ASSERT_EQ(cases.size(), 3u);
    EXPECT_EQ(cases[0].child_name, "amy");
    EXPECT_EQ(cases[1].child_name, "Bob");
    EXPECT_EQ(cases[2].child_name, "Zed");

    const Statement s =
        assemble_statement(cases, cases[1], StatementTerms{}, {}, {{"02-15-2024", 1, 60}},
                           {2024, 3, 31}, CalendarDate{2026, 12, 24});
    host.answer_printer(true);
    print_statement(module, s);
    ASSERT_EQ(host.jobs().size(), 1u);
    host.clear_log();
    flow::start_print_job(module);
    write_statement(module, s);
    module.bbx.End_Print_Document(0);
    ASSERT_EQ(host.jobs().size(), 2u);
    EXPECT_EQ(varnel::testing::job_lines(host.jobs()[1]),
              varnel::testing::job_lines(host.jobs()[0]));
    EXPECT_TRUE(host.entries("open").empty());
    EXPECT_TRUE(host.entries("printbox").empty()) << "no printer dialog";
    EXPECT_NE(statement_csv(s).find("CV-Bob"), std::string::npos);
}

// With interest the entry column is narrow: an arrears note is printed on a line of its own
// with its whole text and the balance, the other lines on the line with the nine columns.
TEST_F(StatementReport, WithInterestAnArrearsNoteHasALineOfItsOwn) {
    CaseOrder order;
    order.child_name = "Amy";
    order.case_number = "CV-1";
    order.order_date = "01-15-2024";
    order.amount = 100;
    order.frequency = Frequency::monthly;
    StatementTerms terms;
    terms.rules = *shipped_rule_set("california");
    const Statement s = assemble_statement({order}, order, terms, {},
                                           {{"02-20-2024", 2, 1234567.89}, {"02-25-2024", 1, 60}},
                                           {2024, 2, 29}, CalendarDate{2026, 12, 24});
    host.answer_printer(true);
    print_statement(module, s);
    ASSERT_EQ(host.jobs().size(), 1u);
    // Each line's card and its first two values (the date and the entry).
    std::vector<std::string> details;
    double note_balance = -1;
    for (const PrintedPage& page : host.jobs()[0].pages)
        for (const PrintedCard& c : page.cards) {
            if (c.def->name == "ST-PrintNoteI") note_balance = c.values.back().number;
            if (c.def->name == "ST-PrintLineI" || c.def->name == "ST-PrintNoteI")
                details.push_back(c.def->name + " " + c.values[0].text + " " + c.values[1].text);
        }
    EXPECT_THAT(details, ElementsAre("ST-PrintLineI 01-15-2024 Instalment due",
                                     "ST-PrintLineI 01-31-2024 Interest at 10%",
                                     "ST-PrintLineI 02-15-2024 Instalment due",
                                     "ST-PrintNoteI 02-20-2024 Arrears found owed 1,234,567.89",
                                     "ST-PrintLineI 02-25-2024 Payment",
                                     "ST-PrintLineI 02-29-2024 Interest at 10%"));
    EXPECT_DOUBLE_EQ(note_balance, 200.44) << "the balance beside the note";
}

}  // namespace
}  // namespace varnel::statement
