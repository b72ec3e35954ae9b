#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/windows.h>

#include <shell/program.h>
#include <test_host.h>

namespace varnel::cases::testing {

using varnel::testing::ScriptedHost;

// One case record as the tests write it; the defaults make a record that passes the
// required-field rules.
struct CaseRow {
    std::string child = "DOE, JANE";
    std::string payee = "DOE, JOHN";
    std::string recipient = "ROE, MARY";
    std::string child_ssn;  // "" = never entered
    std::string payee_ssn;
    std::string recipient_ssn;
    std::string case_number = "CV-1000";
    std::string file_number = "F-1";
    std::string civil_number = "C-1";
    std::string order_date = "01-15-2020";
    double amount = 100;
    int frequency = 1;
    int insurance = 1;
};

void fill(Card& card, const CaseRow& row);

// The main program's state as start-up leaves it, with the scripted host installed, the
// real cards and the services of the linked libraries; case files go to a fresh folder.
class CaseFlowTest : public ::testing::Test {
  protected:
    CaseFlowTest();
    ~CaseFlowTest() override;

    Card& case_card() { return program.cards.card("CPR-Card"); }
    Card& card(const char* name) { return program.cards.card(name); }
    std::string path(const std::string& name) const { return (folder / name).string(); }

    // Writes a case file with the rows in the order given (no sort).
    std::string make_case_file(const std::string& name, const std::vector<CaseRow>& rows);
    // Opens file (the way Open CPR Database does) and runs the case card loop over it,
    // taking the queued answers.
    void open_and_run(const std::string& file);

    // Reads a closed case file through a card copy of its own: one field of every record
    // in file order, or the record count.
    std::vector<std::string> texts_in_file(const std::string& file, const char* field);
    std::vector<double> numbers_in_file(const std::string& file, const char* field);

    // Queues a run of the case card that sets values and clicks a button.
    void on_case_card(std::function<void(Card&)> edit, const char* button);
    void click_case(const char* button) { on_case_card({}, button); }
    void ok_message() { host.click("MsgOkBtn"); }

    // Texts shown on the message card, and the sound and window of each.
    std::vector<std::string> messages() const { return host.messages(); }
    std::vector<std::string> sounds() const;
    std::vector<Rect> windows_opened() const;
    // Objects that had the focus when each run of card began.
    std::vector<std::string> focus_at_runs(const std::string& card) const;
    int runs_of(const std::string& card) const;

    ScriptedHost host;
    varnel::testing::HostGuard guard{host};
    shell::Program program;
    std::filesystem::path folder;
};

}  // namespace varnel::cases::testing
