// The cards each label module carries, checked against the flow's table: the search
// cards' entries, prompts and buttons, the custom card's objects, and the label sheet laid
// out on its paper.
#include <gmock/gmock.h>

#include <varnel/flow/label_sheet.h>

#include <card_texts.h>

#include "label_fixture.h"

namespace varnel::labels::testing {
namespace {

using ::testing::ElementsAre;
using varnel::testing::label_texts;
using varnel::testing::shown;

class LabelCards : public LabelTest {};

TEST_F(LabelCards, SearchCardsHoldTheEntryAndPromptOfTheirTable) {
    const struct {
        const LabelModuleTable* table;
        std::vector<std::string> prompts;  // name, address, city/state/zip: line 1, line 2
    } modules[] = {
        {&payee_labels,
         {"Enter the first 5 letters of the ", "payee's name:", "Enter the first 10 characters",
          "of the payee's address:", "Enter the first 10 characters",
          "of the payee's city/state/zip:"}},
        {&recipient_labels,
         {"Enter the first 5 letters of the ", "recipient's name:", "Enter the first 10 characters",
          "of the recipient's address:", "Enter the first 10 characters of ",
          "the recipient's city/state/zip:"}},
    };
    for (const auto& m : modules) {
        SCOPED_TRACE(m.table->module);
        const flow::SearchTable& search = m.table->search;
        const CardDef& main = card(*m.table, search.card).def();
        EXPECT_EQ(main.object(search.options_object).choices,
                  (std::vector<std::string>{"Name", "Address", "City/State/Zip Code"}));
        EXPECT_THAT(label_texts(main), ElementsAre("Please select a search option:"));
        EXPECT_EQ(shown(main.object(search.continue_button).caption), " Continue");
        EXPECT_EQ(shown(main.object(search.cancel_button).caption), " Cancel");

        ASSERT_EQ(search.options.size(), 3u);
        const int prefixes[] = {5, 10, 10};
        for (std::size_t i = 0; i < 3; ++i) {
            const flow::SearchOption& o = search.options[i];
            const CardDef& entry = card(*m.table, o.card).def();
            EXPECT_EQ(o.prefix_length, prefixes[i]) << o.card;
            EXPECT_EQ(entry.object(o.entry).size, prefixes[i]) << o.card;
            EXPECT_THAT(label_texts(entry),
                        ElementsAre(m.prompts[2 * i] + "\n" + m.prompts[2 * i + 1]))
                << o.card;
            EXPECT_EQ(shown(entry.object(o.continue_button).caption), " Continue") << o.card;
            EXPECT_EQ(shown(entry.object(o.cancel_button).caption), " Cancel") << o.card;
            // The field is one of the module's person fields on the record card.
            EXPECT_GE(card(*m.table, "CPR-Card").def().find(o.field), 0) << o.field;
        }
        const LabelPerson& p = m.table->person;
        EXPECT_STREQ(search.options[0].field, p.name);
        EXPECT_STREQ(search.options[1].field, p.address);
        EXPECT_STREQ(search.options[2].field, p.city);
    }
}

TEST_F(LabelCards, TheCustomCardHasItsBoxListButtonsAndCount) {
    const CardDef& custom = card(payee_labels, "R-CustomMailLbl").def();
    EXPECT_EQ(custom.object("R-PCML-ShowList").rows, 3);
    EXPECT_FALSE(custom.object("R-PCML-ShowList").selectable);
    EXPECT_EQ(custom.object("R-PCML-PrtList").capacity, 100);
    EXPECT_TRUE(custom.object("R-PCML-PrtList").selectable);
    EXPECT_EQ(custom.object("R-PCML-#OfPrtLstItems").kind, Kind::short_int);
    EXPECT_THAT(label_texts(custom),
                ElementsAre("Label Information", "Name:", "Address:", "City/State/Zip:",
                            "Print List", "Total Print List Items:"));
    const struct {
        const char* button;
        const char* picture;
    } pictures[] = {{"R-PCML-BOFBtn", "first"},
                    {"R-PCML-PrevBtn", "previous"},
                    {"R-PCML-BrowseBtn", "search"},
                    {"R-PCML-NextBtn", "next"},
                    {"R-PCML-EOFBtn", "last"}};
    int left = -1;
    for (const auto& p : pictures) {
        const ObjectDef& b = custom.object(p.button);
        EXPECT_EQ(b.picture, p.picture);
        // One row, left to right, under the label information box.
        EXPECT_GT(b.box.x, left);
        EXPECT_GE(b.box.y,
                  custom.object("R-PCML-ShowList").box.y + custom.object("R-PCML-ShowList").box.h);
        left = b.box.x;
    }
    const struct {
        const char* button;
        const char* caption;
    } captions[] = {{"R-PCML-Add2PrtLstBtn", " Add To Print List"},
                    {"R-PCML-DelListItemBtn", " Delete Selected Item"},
                    {"R-PCML-ClearLstBtn", " Clear Print List"},
                    {"R-PCML-PrintLabelsBtn", " Print Labels"},
                    {"R-PCML-ExitBtn", " Exit"}};
    for (const auto& c : captions) EXPECT_EQ(shown(custom.object(c.button).caption), c.caption);

    const CardDef& options = card(payee_labels, "R-MailLableOpt").def();
    EXPECT_EQ(options.object("R-MLO-Options").choices,
              (std::vector<std::string>{"Print Custom List", "Print Entire File"}));
    EXPECT_EQ(shown(options.object("R-MLO-ContBtn").caption), " Continue");
    EXPECT_EQ(shown(options.object("R-MLO-ExitBtn").caption), " Exit");
}

// Every label's three lines lie inside its label of the sheet, a tenth of an inch clear of
// the label's edges, so that nothing is printed across a label's edge.
TEST_F(LabelCards, TheLabelSheetPlacesEachLabelInsideItsLabelOnThePaper) {
    const CardDef& sheet = card(payee_labels, "R-MailingLables").def();
    EXPECT_TRUE(sheet.paper);
    EXPECT_EQ(sheet.width, 612);
    EXPECT_EQ(sheet.height, 792);
    ASSERT_EQ(sheet.objects.size(), 20u);
    constexpr double clear = 7.2;
    for (int slot = 1; slot <= flow::labels_per_sheet; ++slot) {
        const ObjectDef& o = sheet.object(flow::label_object(slot));
        EXPECT_EQ(o.kind, Kind::list);
        EXPECT_EQ(o.rows, 3);
        const flow::PaperRect label = flow::label_rect(slot);
        EXPECT_GE(o.box.x, label.x + clear) << o.name;
        EXPECT_LE(o.box.x + o.box.w, label.x + label.width - clear) << o.name;
        EXPECT_GE(o.box.y, label.y + clear) << o.name;
        EXPECT_LE(o.box.y + o.box.h, label.y + label.height - clear) << o.name;
        // Room for three lines of an 11-point font.
        EXPECT_GE(o.box.h, 3 * 15) << o.name;
        EXPECT_GE(o.box.w, 250) << o.name;
    }
}

}  // namespace
}  // namespace varnel::labels::testing
