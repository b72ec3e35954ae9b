// The payment card and the payment search cards as the payment files, the report
// modules and the flows rely on them.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <card_texts.h>
#include <varnel/card.h>
#include <varnel/record_names.h>

namespace varnel {
namespace {

std::shared_ptr<const CardDef> load(const std::string& name) {
    return load_card_file(std::string(VARNEL_CARDS_DIR) + "/" + name + ".json");
}

using varnel::testing::label_texts;
using varnel::testing::shown;

const ObjectDef* label_of(const CardDef& def, const std::string& field) {
    for (const ObjectDef& o : def.objects)
        if (o.kind == Kind::label && o.buddy == field) return &o;
    return nullptr;
}

TEST(PaymentCard, DataObjectsAreTheElevenFieldsInStorageOrder) {
    struct Field {
        const char* name;
        Kind kind;
        int size;  // texts only
        bool hidden;
    };
    const Field expected[] = {
        {varnel::payment_field::date, Kind::text, 10, false},
        {varnel::payment_field::amount_to_pay, Kind::real, 0, false},
        {varnel::payment_field::transaction_amount, Kind::real, 0, false},
        {varnel::payment_field::notes, Kind::text, 225, false},
        {varnel::payment_field::kind, Kind::choice, 0, false},
        {varnel::payment_field::payee_name, Kind::text, 30, false},
        {varnel::payment_field::support_for, Kind::text, 30, false},
        {varnel::payment_field::sort_date, Kind::long_int, 0, true},
        {varnel::payment_field::month, Kind::short_int, 0, true},
        {varnel::payment_field::day, Kind::short_int, 0, true},
        {varnel::payment_field::year, Kind::short_int, 0, true},
    };
    const auto def = load("PMT-Card");
    EXPECT_EQ(def->name, "PMT-Card");
    EXPECT_EQ(def->title, "Transaction Receipt");
    const std::vector<int> fields = def->fields();
    ASSERT_EQ(fields.size(), std::size(expected));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const ObjectDef& o = def->objects[static_cast<std::size_t>(fields[i])];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(o.name, expected[i].name);
        EXPECT_EQ(o.kind, expected[i].kind);
        if (o.kind == Kind::text) {
            EXPECT_EQ(o.size, expected[i].size);
        }
        EXPECT_EQ(o.hidden, expected[i].hidden);
        if (expected[i].hidden) {
            EXPECT_EQ(label_of(*def, o.name), nullptr) << "derived fields have no label";
        }
    }
    EXPECT_EQ(def->object(varnel::payment_field::date).mask, varnel::blank::date);
    EXPECT_EQ(Card(def).text(varnel::payment_field::date), varnel::blank::date)
        << "the blank value is the mask";
    EXPECT_EQ(def->object(varnel::payment_field::amount_to_pay).format, "money");
    EXPECT_EQ(def->object(varnel::payment_field::transaction_amount).format, "money");
    EXPECT_TRUE(def->object(varnel::payment_field::notes).multiline);
    EXPECT_EQ(def->object(varnel::payment_field::notes).lines, 4);
    const ObjectDef& kind = def->object(varnel::payment_field::kind);
    EXPECT_EQ(kind.choices, (std::vector<std::string>{"Payment", "Arrears"}));
    EXPECT_EQ(kind.style, ChoiceStyle::check_boxes);
}

// The input objects top to bottom, each with its label to its left; the two check boxes
// to the right of the transaction amount.
TEST(PaymentCard, InputsStandTopToBottomWithTheirLabelsLeftOfThem) {
    const std::pair<const char*, const char*> inputs[] = {
        {varnel::payment_field::date, "Transaction Date:"},
        {varnel::payment_field::payee_name, "Payee Name:"},
        {varnel::payment_field::support_for, "Support For:"},
        {varnel::payment_field::amount_to_pay, "Amount To Pay:"},
        {varnel::payment_field::transaction_amount, "Transaction Amount:"},
        {varnel::payment_field::notes, "Notes:"},
    };
    const auto def = load("PMT-Card");
    int above = -1;
    for (const auto& [name, label] : inputs) {
        SCOPED_TRACE(name);
        const ObjectDef& input = def->object(name);
        EXPECT_GT(input.box.y, above) << "not below the one before";
        above = input.box.y;
        const ObjectDef* l = label_of(*def, name);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(shown(l->label), label);
        EXPECT_LE(l->box.x + l->box.w, input.box.x) << "the label stands left of its input";
        EXPECT_EQ(l->box.y, input.box.y);
    }
    const ObjectDef& amount = def->object(varnel::payment_field::transaction_amount);
    const ObjectDef& boxes = def->object(varnel::payment_field::kind);
    EXPECT_GE(boxes.box.x, amount.box.x + amount.box.w);
    EXPECT_EQ(boxes.box.y, amount.box.y);
}

TEST(PaymentCard, ButtonsAndTheirFaces) {
    const auto def = load("PMT-Card");
    EXPECT_EQ(def->object("PMT-GetPmtInfoBtn").caption, "Get Payment Information");
    EXPECT_EQ(def->object("PMT-ClearBtn").caption, "Clear");
    const ObjectDef& notes = def->object(varnel::payment_field::notes);
    EXPECT_GE(def->object("PMT-ClearBtn").box.y, notes.box.y + notes.box.h) << "below the notes";
    const ObjectDef& get = def->object("PMT-GetPmtInfoBtn");
    EXPECT_LT(get.box.y, def->object(varnel::payment_field::date).box.y) << "at the top";
    EXPECT_GT(get.box.x, def->width / 2) << "at the right";

    const std::pair<const char*, const char*> bar[] = {
        {"PMT-BOFBtn", "first"},     {"PMT-PrevRecBtn", "previous"}, {"PMT-BrowseBtn", "search"},
        {"PMT-NextRecBtn", "next"},  {"PMT-EOFBtn", "last"},         {"PMT-AddRecBtn", "add"},
        {"PMT-ChgRecBtn", "change"}, {"PMT-DelRecBtn", "delete"},    {"PMT-SaveBtn", "save"},
        {"PMT-PrintBtn", "print"},   {"PMT-HelpBtn", "help"},        {"PMT-ExitBtn", "exit"},
    };
    int right_edge = -1;
    for (const auto& [name, picture] : bar) {
        SCOPED_TRACE(name);
        const ObjectDef& b = def->object(name);
        EXPECT_EQ(b.kind, Kind::button);
        EXPECT_EQ(b.picture, picture);
        EXPECT_GT(b.box.x, right_edge) << "buttons overlap or are out of order";
        right_edge = b.box.x + b.box.w;
        EXPECT_EQ(b.box.y, def->object("PMT-BOFBtn").box.y) << "not on the bottom row";
        EXPECT_GT(b.box.y, notes.box.y + notes.box.h);
    }
    EXPECT_LE(right_edge, def->width);
}

TEST(PaymentSearchCards, EachCardHasItsTextEntryAndButtons) {
    struct SearchCard {
        const char* card;
        const char* prefix;
        const char* entry;
        Kind kind;
        int size;  // texts only
        const char* mask;
        const char* text;
    };
    const SearchCard cards[] = {
        {"PMT-Srch-TranDt", "PTD", "PTD-TranDt", Kind::text, 10, varnel::blank::date,
         "Enter the transaction date:"},
        {"PMT-Srch-Pname", "SPPN", "SPPN-PayeeName", Kind::text, 5, "",
         "Enter the first 5 letters of the \npayee's name:"},
        {"PMT-Srch-SptFor", "SSF", "SSF-SupportFor", Kind::text, 5, "",
         "Enter the first 5 letters of the \nsupportee's name:"},
        {"PMT-Srch-Amt2P", "SAP", "SAP-Amt2Pay", Kind::real, 0, "", "Enter the amount to pay:"},
        {"PMT-Srch-TrnAmt", "STA", "STA-TransAmt", Kind::real, 0, "",
         "Enter the transaction amount:"},
    };
    for (const SearchCard& c : cards) {
        SCOPED_TRACE(c.card);
        const auto def = load(c.card);
        EXPECT_EQ(def->name, c.card);
        const ObjectDef& entry = def->object(c.entry);
        EXPECT_EQ(entry.kind, c.kind);
        if (c.kind == Kind::text) {
            EXPECT_EQ(entry.size, c.size);
        } else {
            EXPECT_EQ(entry.format, "money");
        }
        EXPECT_EQ(entry.mask, c.mask);
        EXPECT_EQ(label_texts(*def), std::vector<std::string>{c.text});
        EXPECT_EQ(def->object(std::string(c.prefix) + "-ContBtn").caption, " &Continue");
        EXPECT_EQ(def->object(std::string(c.prefix) + "-CancelBtn").caption, " C&ancel");
    }

    const auto main = load("PMT-Srch-Main");
    EXPECT_EQ(label_texts(*main), std::vector<std::string>{"Please select a search option:"});
    EXPECT_EQ(main->object("PMTFS-Options").choices,
              (std::vector<std::string>{"Transaction Date", "Payee Name", "Support for",
                                        "Amount to Pay", "Transaction Amount"}));
    EXPECT_EQ(Card(main).choice("PMTFS-Options"), 0) << "none picked at first";
    EXPECT_EQ(main->object("PMTFS-ContBtn").caption, " &Continue");
    EXPECT_EQ(main->object("PMTFS-CancelBtn").caption, " C&ancel");
}

}  // namespace
}  // namespace varnel
