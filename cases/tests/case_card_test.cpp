// The case card as the case files, the report modules and the flows rely on it.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <card_texts.h>
#include <varnel/card.h>
#include <varnel/record_names.h>

namespace varnel {
namespace {

std::shared_ptr<const CardDef> load(const char* name) {
    return load_card_file(std::string(VARNEL_CARDS_DIR) + "/" + name);
}

using varnel::testing::label_texts;
using varnel::testing::shown;

// The static texts that stand for a field (their mnemonic focuses it), as shown.
std::vector<std::string> labels_of(const CardDef& def, const std::string& field) {
    std::vector<std::string> out;
    for (const ObjectDef& o : def.objects)
        if (o.kind == Kind::label && o.buddy == field) out.push_back(shown(o.label));
    return out;
}

struct Field {
    const char* name;
    Kind kind;
    int size;
    const char* mask;
    std::vector<std::string> choices;
    const char* label;
};

TEST(CaseCard, DataObjectsAreTheTwentyFieldsInStorageOrder) {
    const std::vector<Field> expected = {
        {varnel::case_field::child_name, Kind::text, 30, "", {}, "Child's Name:"},
        {varnel::case_field::child_ssn, Kind::text, 11, varnel::blank::ssn, {}, "Child's SSN:"},
        {varnel::case_field::payee_name, Kind::text, 30, "", {}, "Payee's Name:"},
        {varnel::case_field::payee_address, Kind::text, 30, "", {}, "Payee's Address:"},
        {varnel::case_field::payee_city, Kind::text, 30, "", {}, "Payee's City/State/Zip:"},
        {varnel::case_field::recipient_name, Kind::text, 30, "", {}, "Recipient's Name:"},
        {varnel::case_field::recipient_address, Kind::text, 30, "", {}, "Recipient's Address:"},
        {varnel::case_field::recipient_city, Kind::text, 30, "", {}, "Recipient's City/State/Zip:"},
        {varnel::case_field::payee_ssn, Kind::text, 11, varnel::blank::ssn, {}, "Payee's SSN:"},
        {varnel::case_field::recipient_ssn,
         Kind::text,
         11,
         varnel::blank::ssn,
         {},
         "Recipient's SSN:"},
        {varnel::case_field::payment_amount, Kind::real, 0, "", {}, "Payment Amount:"},
        {varnel::case_field::case_number, Kind::text, 20, "", {}, "Case #:"},
        {varnel::case_field::file_number, Kind::text, 20, "", {}, "File #:"},
        {varnel::case_field::civil_number, Kind::text, 20, "", {}, "Civil #:"},
        {varnel::case_field::order_date, Kind::text, 10, varnel::blank::date, {}, "Order Date:"},
        {varnel::case_field::health_insurance,
         Kind::choice,
         0,
         "",
         {"Provided", "NOT Provided"},
         "Health Insurance:"},
        {varnel::case_field::notes, Kind::text, 180, "", {}, "NOTES:"},
        {varnel::case_field::payment_frequency,
         Kind::choice,
         0,
         "",
         {"Monthly", "Weekly", "Other"},
         "Frequency:"},
        {varnel::case_field::child_status,
         Kind::choice,
         0,
         "",
         {"Minor", "Full-Time Student", "Other"},
         "Child's Status:"},
        {varnel::case_field::paid_to,
         Kind::choice,
         0,
         "",
         {"Courts", "Recipient", "Other"},
         "Paid To:"},
    };
    const auto def = load("CPR-Card.json");
    EXPECT_EQ(def->name, "CPR-Card");
    EXPECT_EQ(def->title, "Child/Payee/Recipient Information");
    EXPECT_EQ(def->width, 607);
    EXPECT_EQ(def->height, 380);
    const std::vector<int> fields = def->fields();
    ASSERT_EQ(fields.size(), expected.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const ObjectDef& o = def->objects[static_cast<std::size_t>(fields[i])];
        const Field& e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(o.name, e.name);
        EXPECT_EQ(o.kind, e.kind);
        if (e.kind == Kind::text) {
            EXPECT_EQ(o.size, e.size);
        }
        EXPECT_EQ(o.mask, e.mask);
        EXPECT_EQ(o.choices, e.choices);
        EXPECT_EQ(o.label, e.label);
        EXPECT_EQ(labels_of(*def, e.name), std::vector<std::string>{e.label}) << "the label shown";
    }
    EXPECT_EQ(def->object(varnel::case_field::payment_amount).format, "money");
    EXPECT_TRUE(def->object(varnel::case_field::notes).multiline);
    EXPECT_EQ(def->object(varnel::case_field::notes).lines, 5);
}

TEST(CaseCard, ButtonBarRunsLeftToRightWithTheNavigationButtonsNarrower) {
    const auto def = load("CPR-Card.json");
    const std::vector<std::pair<std::string, std::string>> bar = {
        {"CPR-BOFBtn", "first"},     {"CPR-PrevRecBtn", "previous"}, {"CPR-BrowseBtn", "search"},
        {"CPR-NextRecBtn", "next"},  {"CPR-EOFBtn", "last"},         {"CPR-AddRecBtn", "add"},
        {"CPR-ChgRecBtn", "change"}, {"CPR-DelRecBtn", "delete"},    {"CPR-SortBtn", "sort"},
        {"CPR-FileSaveBtn", "save"}, {"CPR-PrintRecBtn", "print"},   {"CPR-HelpBtn", "help"},
        {"CPR-ExitBtn", "exit"},
    };
    int right_edge = -1;
    for (std::size_t i = 0; i < bar.size(); ++i) {
        const ObjectDef& b = def->object(bar[i].first);
        SCOPED_TRACE(b.name);
        EXPECT_EQ(b.kind, Kind::button);
        EXPECT_EQ(b.picture, bar[i].second);
        EXPECT_GT(b.box.x, right_edge) << "buttons overlap or are out of order";
        right_edge = b.box.x + b.box.w;
        EXPECT_EQ(b.box.y, def->object("CPR-BOFBtn").box.y) << "not on one bar";
        const int add_width = def->object("CPR-AddRecBtn").box.w;
        if (i < 5) {
            EXPECT_LT(b.box.w, add_width);
        } else {
            EXPECT_EQ(b.box.w, add_width);
        }
    }
    const ObjectDef& clear = def->object("CPR-ClearBtn");
    EXPECT_EQ(clear.caption, " Clear");
    EXPECT_GT(clear.box.x, def->object(varnel::case_field::health_insurance).box.x)
        << "Clear stands at the right";
}

TEST(CaseCard, ClearedCardHoldsBlankFormsNoChoiceAndNoAmount) {
    Card card(load("CPR-Card.json"));
    card.set_text(varnel::case_field::child_name, "SOMEONE");
    card.set_choice(varnel::case_field::payment_frequency, 2);
    card.set_number(varnel::case_field::payment_amount, 12.5);
    card.clear();
    EXPECT_EQ(card.text(varnel::case_field::child_name), "");
    for (const char* ssn : {varnel::case_field::child_ssn, varnel::case_field::payee_ssn,
                            varnel::case_field::recipient_ssn})
        EXPECT_EQ(card.text(ssn), varnel::blank::ssn) << ssn;
    EXPECT_EQ(card.text(varnel::case_field::order_date), varnel::blank::date);
    EXPECT_EQ(card.number(varnel::case_field::payment_amount), 0);
    for (const char* choice :
         {varnel::case_field::health_insurance, varnel::case_field::payment_frequency,
          varnel::case_field::child_status, varnel::case_field::paid_to})
        EXPECT_EQ(card.choice(choice), 0) << choice;
}

TEST(CaseCard, ChildNameHoldsThirtyCharactersAndNoMore) {
    Card card(load("CPR-Card.json"));
    const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
    card.set_text(varnel::case_field::child_name, thirty + "5");
    EXPECT_EQ(card.text(varnel::case_field::child_name), thirty);
}

// Every search card's entry object and its two buttons, named after the card's prefix.
TEST(CaseSearchCards, EachOptionCardHasItsEntryAndButtons) {
    struct Option {
        const char* file;
        const char* card;
        const char* entry;
        const char* prefix;
        Kind kind;
        int size;
        const char* mask;
        int width, height;
        const char* label;  // the card's one static text
    };
    // The name and number cards give their first line, then the field on a second.
    const Option options[] = {
        {"CPR-Srch-Cname.json", "CPR-Srch-Cname", "SCN-ChildName", "SCN", Kind::text, 5, "", 160,
         90, "Enter the first 5 letters of the \nchild's name:"},
        {"CPR-Srch-Pname.json", "CPR-Srch-Pname", "SPN-PayeeName", "SPN", Kind::text, 5, "", 160,
         90, "Enter the first 5 letters of the \npayee's name:"},
        {"CPR-Srch-Rname.json", "CPR-Srch-Rname", "SRN-RecipientName", "SRN", Kind::text, 5, "",
         160, 90, "Enter the first 5 letters of the \nrecipient's name:"},
        {"CPR-Srch-CSSN.json", "CPR-Srch-CSSN", "SCS-ChildSSN", "SCS", Kind::text, 11,
         varnel::blank::ssn, 208, 75, "Enter the child's Social Security Number:"},
        {"CPR-Srch-PSSN.json", "CPR-Srch-PSSN", "SPS-PayeeSSN", "SPS", Kind::text, 11,
         varnel::blank::ssn, 217, 75, "Enter the payee's Social Security Number:"},
        {"CPR-Srch-RSSN.json", "CPR-Srch-RSSN", "SRS-RecipientSSN", "SRS", Kind::text, 11,
         varnel::blank::ssn, 232, 75, "Enter the recipient's Social Security Number:"},
        {"CPR-Srch-Case-No.json", "CPR-Srch-Case#", "SC#-Case#", "SC#", Kind::text, 5, "", 160, 90,
         "Enter the first 5 characters of \nthe case number:"},
        {"CPR-Srch-File-No.json", "CPR-Srch-File#", "SF#-File#", "SF#", Kind::text, 5, "", 160, 90,
         "Enter the first 5 characters of \nthe file number:"},
        {"CPR-Srch-Civil-No.json", "CPR-Srch-Civil#", "SCV#-Civil#", "SCV#", Kind::text, 5, "", 160,
         90, "Enter the first 5 characters of \nthe civil number:"},
        {"CPR-Srch-OrdrDt.json", "CPR-Srch-OrdrDt", "SOD-OrderDt", "SOD", Kind::text, 10,
         varnel::blank::date, 152, 73, "Enter the order date:"},
        {"CPR-Srch-PmtAmt.json", "CPR-Srch-PmtAmt", "SPA-PmtAmt", "SPA", Kind::real, 0, "", 152, 73,
         "Enter the payment amount:"},
    };
    for (const Option& o : options) {
        SCOPED_TRACE(o.card);
        const auto def = load(o.file);
        EXPECT_EQ(def->name, o.card);
        EXPECT_EQ(def->width, o.width);
        EXPECT_EQ(def->height, o.height);
        const ObjectDef& entry = def->object(o.entry);
        EXPECT_EQ(entry.kind, o.kind);
        if (o.kind == Kind::text) {
            EXPECT_EQ(entry.size, o.size);
        }
        EXPECT_EQ(entry.mask, o.mask);
        EXPECT_EQ(def->object(std::string(o.prefix) + "-ContBtn").caption, " &Continue");
        EXPECT_EQ(def->object(std::string(o.prefix) + "-CancelBtn").caption, " C&ancel");
        EXPECT_EQ(label_texts(*def), std::vector<std::string>{o.label});
        if (o.kind == Kind::real) {
            EXPECT_EQ(entry.format, "money");
        }
    }
}

TEST(CaseSearchCards, MainCardOffersTheElevenFieldsInOrder) {
    const auto def = load("CPR-Srch-Main.json");
    EXPECT_EQ(def->width, 209);
    EXPECT_EQ(def->height, 269);
    EXPECT_EQ(label_texts(*def), std::vector<std::string>{"Please select a search option:"});
    const ObjectDef& options = def->object("CPRFS-Options");
    EXPECT_EQ(options.kind, Kind::choice);
    EXPECT_EQ(options.style, ChoiceStyle::option_buttons);
    EXPECT_EQ(options.choices,
              (std::vector<std::string>{"Child Name", "Payee Name", "Recipient Name", "Child SSN",
                                        "Payee SSN", "Recipient SSN", "Case Number", "File Number",
                                        "Civil Number", "Order Date", "Payment Amount"}));
    EXPECT_EQ(Card(def).choice("CPRFS-Options"), 0) << "none picked at first";
    EXPECT_EQ(def->object("CPRFS-ContBtn").caption, " &Continue");
    EXPECT_EQ(def->object("CPRFS-CancelBtn").caption, " C&ancel");
}

TEST(CaseSortCard, OptionsListStartsWithTheElevenFieldsInStandardOrder) {
    const auto def = load("CPR-Sort-Card.json");
    const std::vector<std::string> standard = {
        varnel::case_field::child_name,     varnel::case_field::child_ssn,
        varnel::case_field::payee_name,     varnel::case_field::payee_ssn,
        varnel::case_field::recipient_name, varnel::case_field::recipient_ssn,
        varnel::case_field::case_number,    varnel::case_field::file_number,
        varnel::case_field::civil_number,   varnel::case_field::order_date,
        varnel::case_field::payment_amount};
    EXPECT_EQ(def->object("CPR-SortChoiceList").items, standard);
    EXPECT_TRUE(def->object("CPR-SortList").items.empty());
    EXPECT_EQ(def->object("CPR-SortChoiceList").rows, 11);
    EXPECT_EQ(def->object("CPR-SortList").rows, 11);
    EXPECT_EQ(def->width, 367);
    EXPECT_EQ(def->height, 241);
    EXPECT_EQ(def->object("CPR-SortAddBtn").caption, "Add -->");
    EXPECT_EQ(def->object("CPR-SortRemoveBtn").caption, "<-- Remove");
    EXPECT_EQ(def->object("CPR-SortResetBtn").caption, "<-- Reset -->");
    EXPECT_EQ(def->object("CPR-SortExitBtn").caption, "Exit");
    EXPECT_EQ(label_texts(*def),
              (std::vector<std::string>{
                  "Options", "Sort List",
                  "To select a sort sequence, highlight the option in the Options list and \n"
                  "click the Add button to place it in the Sort List.  The file will be \n"
                  "sorted in the order of the items placed in the Sort List."}));
    Card card(def);
    EXPECT_EQ(card.list_count("CPR-SortList"), 0);
    // Every standard field is a field of the case card.
    const auto case_card = load("CPR-Card.json");
    for (const std::string& name : standard) EXPECT_GE(case_card->find(name), 0) << name;
}

}  // namespace
}  // namespace varnel
