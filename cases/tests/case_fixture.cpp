#include "case_fixture.h"

#include <unistd.h>
#include <atomic>

#include <varnel/flow/linked_services.h>
#include <varnel/record_names.h>

#include <cases/case_commands.h>
#include <write_cardfile.h>

namespace varnel::cases::testing {

void fill(Card& card, const CaseRow& row) {
    card.clear();
    card.set_text(varnel::case_field::child_name, row.child);
    card.set_text(varnel::case_field::payee_name, row.payee);
    card.set_text(varnel::case_field::recipient_name, row.recipient);
    if (!row.child_ssn.empty()) card.set_text(varnel::case_field::child_ssn, row.child_ssn);
    if (!row.payee_ssn.empty()) card.set_text(varnel::case_field::payee_ssn, row.payee_ssn);
    if (!row.recipient_ssn.empty())
        card.set_text(varnel::case_field::recipient_ssn, row.recipient_ssn);
    card.set_text(varnel::case_field::case_number, row.case_number);
    card.set_text(varnel::case_field::file_number, row.file_number);
    card.set_text(varnel::case_field::civil_number, row.civil_number);
    card.set_text(varnel::case_field::order_date, row.order_date);
    card.set_number(varnel::case_field::payment_amount, row.amount);
    card.set_choice(varnel::case_field::payment_frequency, row.frequency);
    card.set_choice(varnel::case_field::health_insurance, row.insurance);
}

CaseFlowTest::CaseFlowTest() {
    program.cards = CardSet::from_folder(VARNEL_CARDS_DIR);
    flow::bind_linked_services(program.bbx);
    shell::set_initial_settings(program);
    program.main_window = 1;
    set_main_window(1);
    static std::atomic<int> serial{0};
    folder = std::filesystem::temp_directory_path() /
             ("varnel-cases-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    std::filesystem::create_directories(folder);
}

CaseFlowTest::~CaseFlowTest() {
    close_cardfile(program.case_file);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::string CaseFlowTest::make_case_file(const std::string& name,
                                         const std::vector<CaseRow>& rows) {
    const std::string file = path(name);
    EXPECT_EQ(varnel::testing::write_cardfile(
                  file, load_card_file(std::string(VARNEL_CARDS_DIR) + "/CPR-Card.json"),
                  rows.size(), [&](Card& writer, std::size_t i) { fill(writer, rows[i]); }),
              "");
    return file;
}

void CaseFlowTest::open_and_run(const std::string& file) {
    host.answer_file(file);
    open_case_file(program);
}

namespace {
template <class T, class Get>
std::vector<T> every_record(const std::string& file, Get get) {
    Card reader(load_card_file(std::string(VARNEL_CARDS_DIR) + "/CPR-Card.json"));
    Cardfile cardfile;
    std::vector<T> out;
    if (open_cardfile(open_mode::existing, cardfile, file, reader) != 1) {
        ADD_FAILURE() << file << ": " << cardfile.reason();
        return out;
    }
    move_record(move_mode::first, cardfile);
    while (read_record(cardfile) == 1) {
        out.push_back(get(reader));
        move_record(move_mode::next, cardfile);
    }
    close_cardfile(cardfile);
    return out;
}
}  // namespace

std::vector<std::string> CaseFlowTest::texts_in_file(const std::string& file, const char* field) {
    return every_record<std::string>(file, [field](const Card& c) { return c.text(field); });
}

std::vector<double> CaseFlowTest::numbers_in_file(const std::string& file, const char* field) {
    return every_record<double>(file, [field](const Card& c) { return c.number(field); });
}

void CaseFlowTest::on_case_card(std::function<void(Card&)> edit, const char* button) {
    host.answer_run([edit = std::move(edit), b = std::string(button)](Card& card) {
        EXPECT_EQ(card.name(), "CPR-Card") << "expected the case card to run, not " << card.name();
        if (edit) edit(card);
        return Event::button(card.name(), b);
    });
}

std::vector<std::string> CaseFlowTest::sounds() const {
    std::vector<std::string> out;
    for (const auto& l : host.entries("sound")) out.push_back(l.card);
    return out;
}

std::vector<Rect> CaseFlowTest::windows_opened() const {
    std::vector<Rect> out;
    for (const auto& l : host.entries("open")) out.push_back(l.rect);
    return out;
}

std::vector<std::string> CaseFlowTest::focus_at_runs(const std::string& card_name) const {
    std::vector<std::string> out;
    for (const auto& l : host.entries("run"))
        if (l.card == card_name) out.push_back(l.detail);
    return out;
}

int CaseFlowTest::runs_of(const std::string& card_name) const {
    return static_cast<int>(focus_at_runs(card_name).size());
}

}  // namespace varnel::cases::testing
