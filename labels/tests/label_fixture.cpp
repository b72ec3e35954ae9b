#include "label_fixture.h"

#include <write_cardfile.h>

#include <unistd.h>

#include <cstdio>
#include <sstream>

#include <varnel/cardfile.h>
#include <varnel/flow/label_sheet.h>
#include <varnel/flow/linked_services.h>
#include <varnel/record_names.h>
#include <varnel/status.h>
#include <varnel/windows.h>

namespace varnel::labels::testing {
namespace {

CardSet cards_from(const std::string& files) {
    CardSet set;
    std::stringstream in(files);
    std::string file;
    while (std::getline(in, file, '|')) set.add(load_card_file(file));
    return set;
}

}  // namespace

LabelTest::LabelTest() {
    set_main_window(1);
    folder = std::filesystem::temp_directory_path() /
             ("varnel-labels-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
}

LabelTest::~LabelTest() {
    for (LabelModule* m : {payee_.get(), recipient_.get()})
        if (m) m->case_file.close();
    set_main_window(0);
    std::filesystem::remove_all(folder);
}

LabelModule& LabelTest::module_of(const LabelModuleTable& table) {
    const bool payee = &table == &payee_labels;
    std::unique_ptr<LabelModule>& slot = payee ? payee_ : recipient_;
    if (!slot) {
        flow::Services services;
        flow::bind_linked_services(services);
        slot = std::make_unique<LabelModule>(
            services, cards_from(payee ? PAYEE_LABEL_CARDS : RECIPIENT_LABEL_CARDS));
    }
    return *slot;
}

std::string LabelTest::case_file(const std::vector<Case>& cases, const std::string& name) {
    const std::string path = (folder / name).string();
    const auto fill = [&](Card& writer, std::size_t i) {
        const Case& c = cases[i];
        writer.set_text(varnel::case_field::child_name, c.child);
        writer.set_text(varnel::case_field::payee_name, c.payee);
        writer.set_text(varnel::case_field::payee_address, c.payee_address);
        writer.set_text(varnel::case_field::payee_city, c.payee_city);
        writer.set_text(varnel::case_field::recipient_name, c.recipient);
        writer.set_text(varnel::case_field::recipient_address, c.recipient_address);
        writer.set_text(varnel::case_field::recipient_city, c.recipient_city);
    };
    EXPECT_EQ(varnel::testing::write_cardfile(
                  path, load_card_file(std::string(VARNEL_CARDS_DIR) + "/CPR-Card.json"),
                  cases.size(), fill),
              "");
    return path;
}

std::vector<std::string> LabelTest::column(const std::string& path, const char* field) {
    Card reader(load_card_file(std::string(VARNEL_CARDS_DIR) + "/CPR-Card.json"));
    Cardfile file;
    std::vector<std::string> out;
    if (open_cardfile(open_mode::existing, file, path, reader) != status::done) return out;
    for (move_record(move_mode::first, file); read_record(file) == status::done;
         move_record(move_mode::next, file))
        out.push_back(reader.text(field));
    close_cardfile(file);
    return out;
}

void LabelTest::run(const LabelModuleTable& table, const std::string& path) {
    host.answer_file(path);
    run_label_module(module_of(table), table, 1);
    EXPECT_TRUE(host.all_answers_used());
    EXPECT_EQ(current_window(), 1);
}

void LabelTest::choose_option(int option) {
    host.answer_run([option](Card& c) {
        c.set_choice("R-MLO-Options", option);
        return Event::button(c.name(), "R-MLO-ContBtn");
    });
}

std::vector<std::string> LabelTest::label(const PrintedPage& page, int slot) {
    const PrintedCard& sheet = page.cards.at(0);
    const int index = sheet.def->find(flow::label_object(slot));
    return sheet.values.at(static_cast<std::size_t>(index)).texts;
}

std::vector<std::string> LabelTest::names_on(const PrintedPage& page) {
    std::vector<std::string> names;
    for (int slot = 1; slot <= flow::labels_per_sheet; ++slot) {
        const std::vector<std::string> lines = label(page, slot);
        if (!lines.empty()) names.push_back(lines[0]);
    }
    return names;
}

std::vector<Case> numbered_cases(int n) {
    std::vector<Case> cases;
    for (int i = 1; i <= n; ++i) {
        char child[32];
        char payee[32];
        char recipient[32];
        std::snprintf(child, sizeof child, "Child %02d", i);
        std::snprintf(payee, sizeof payee, "Payee %02d", n + 1 - i);
        std::snprintf(recipient, sizeof recipient, "Recipient %02d", i);
        Case c;
        c.child = child;
        c.payee = payee;
        c.recipient = recipient;
        cases.push_back(c);
    }
    return cases;
}

}  // namespace varnel::labels::testing
