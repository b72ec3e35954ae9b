#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <labels/label_module.h>
#include <varnel/print_model.h>

#include <test_host.h>

namespace varnel::labels::testing {

using varnel::testing::ScriptedHost;

// One case record as far as labels go.
struct Case {
    std::string child;
    std::string payee;
    std::string payee_address = "1 Main St";
    std::string payee_city = "Springfield, IL 62701";
    std::string recipient = "";
    std::string recipient_address = "9 Oak Ave";
    std::string recipient_city = "Salem, OR 97301";
};

// A label module of its own (its own cards, the linked services) on the scripted host,
// and case files in a fresh folder.
class LabelTest : public ::testing::Test {
  protected:
    LabelTest();
    ~LabelTest() override;

    // The module of table, made when first asked for (as a module is loaded once).
    LabelModule& module_of(const LabelModuleTable& table);
    Card& card(const LabelModuleTable& table, const char* name) {
        return module_of(table).cards.card(name);
    }

    // Writes a case file of these records, in this order; returns its path.
    std::string case_file(const std::vector<Case>& cases, const std::string& name = "c.CPR");
    // The values of one field of the file's records, in file order.
    std::vector<std::string> column(const std::string& path, const char* field);

    // The run of the module over path: the file dialog answered with path, then the
    // answers queued for the cards, which must all be used.
    void run(const LabelModuleTable& table, const std::string& path);

    // Answers for the options card.
    void choose_option(int option);  // picked, then " &Continue"
    void exit_options() { host.click("R-MLO-ExitBtn"); }

    // The lines of label slot of a printed sheet.
    static std::vector<std::string> label(const PrintedPage& page, int slot);
    // Line 1 of every label used on the page.
    static std::vector<std::string> names_on(const PrintedPage& page);

    ScriptedHost host;
    varnel::testing::HostGuard guard{host};
    std::filesystem::path folder;

  private:
    std::unique_ptr<LabelModule> payee_;
    std::unique_ptr<LabelModule> recipient_;
};

// n cases whose payees are named "Payee 01" ... in the reverse of the file order, so that
// the payee-name sort is seen; every recipient is named "Recipient nn" alike.
std::vector<Case> numbered_cases(int n);

}  // namespace varnel::labels::testing
