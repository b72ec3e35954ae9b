#include <cctype>
#include <map>

#include <gtest/gtest.h>

#include <varnel/card.h>
#include <varnel/record_names.h>

using namespace varnel;

namespace {

const char* const record_card = R"({
  "card": "T-Card", "title": "Test", "extent": [300, 200],
  "objects": [
    {"name": "Name", "kind": "text", "size": 5, "rect": [0, 0, 50, 20]},
    {"name": "SSN", "kind": "text", "size": 11, "mask": "   -  -    ", "rect": [0, 20, 50, 20]},
    {"name": "Amount", "kind": "real", "format": "money", "rect": [0, 40, 50, 20]},
    {"name": "Year", "kind": "short", "rect": [0, 60, 50, 20]},
    {"name": "Key", "kind": "long", "rect": [0, 80, 50, 20]},
    {"name": "Freq", "kind": "choice", "choices": ["Monthly", "Weekly", "Other"], "rect": [0, 100, 50, 60]},
    {"name": "Options", "kind": "list", "rows": 3, "capacity": 4, "items": ["a", "b"], "rect": [60, 0, 50, 60]},
    {"name": "OkBtn", "kind": "button", "caption": " &OK", "rect": [60, 100, 50, 20]},
    {"kind": "label", "text": "Name:", "buddy": "Name", "rect": [0, 0, 10, 10]}
  ]})";

Card make_card() {
    return Card(parse_card(record_card, "T-Card.json"));
}

}  // namespace

TEST(Card, ValuesFollowTheRulesOfTheirKind) {
    Card c = make_card();
    c.set_text("Name", "Abcdefg");
    EXPECT_EQ(c.text("Name"), "Abcde");  // cut to size
    c.set_text("SSN", "123456789");
    EXPECT_EQ(c.text("SSN"), "123-56-89  ");  // positional: fixed characters stay
    c.set_text("SSN", "123-45-6789");
    EXPECT_EQ(c.text("SSN"), "123-45-6789");
    c.set_text("SSN", "");
    EXPECT_EQ(c.text("SSN"), varnel::blank::ssn);  // empty text gives the blank form
    c.set_number("Year", 1995.9);
    EXPECT_EQ(c.number("Year"), 1995);  // truncates
    c.set_number("Key", -7.5);
    EXPECT_EQ(c.number("Key"), -7);
    c.set_number("Amount", -5.25);
    EXPECT_EQ(c.number("Amount"), -5.25);
    c.set_choice("Freq", 3);
    EXPECT_EQ(c.choice("Freq"), 3);
    c.set_choice("Freq", 4);
    EXPECT_EQ(c.choice("Freq"), 0);  // out of range is none
}

TEST(Card, ClearRestoresDesignValues) {
    Card c = make_card();
    c.set_text("Name", "Ann");
    c.set_text("SSN", "123456789");
    c.set_number("Amount", 10);
    c.set_choice("Freq", 1);
    c.set_list_item("Options", 3, "c");
    c.select("Options", 2);
    c.clear();
    EXPECT_EQ(c.text("Name"), "");
    EXPECT_EQ(c.text("SSN"), varnel::blank::ssn);
    EXPECT_EQ(c.number("Amount"), 0);
    EXPECT_EQ(c.choice("Freq"), 0);
    EXPECT_EQ(c.list_texts("Options"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(c.selection("Options"), 0);
}

TEST(Card, ListItemsCountFromOneAndReadEmptyPastTheEnd) {
    Card c = make_card();
    EXPECT_EQ(c.list_item("Options", 1), "a");
    EXPECT_EQ(c.list_item("Options", 3), "");
    EXPECT_EQ(c.list_item("Options", 0), "");
    EXPECT_EQ(c.set_list_item("Options", 3, "c"), 1);
    EXPECT_NE(c.set_list_item("Options", 5, "e"), 1);  // past the capacity of 4
    EXPECT_EQ(c.remove_list_item("Options", 1), 1);
    EXPECT_EQ(c.list_texts("Options"), (std::vector<std::string>{"b", "c"}));
    EXPECT_NE(c.remove_list_item("Options", 3), 1);
    c.select("Options", 2);
    EXPECT_EQ(c.selection("Options"), 2);
    c.remove_list_item("Options", 2);
    EXPECT_EQ(c.selection("Options"), 1);  // highlight stays within the list
}

// A text list with a text capacity gives each line its share: 20 characters over 4 lines
// are 5 a line, and a longer text is cut there without touching the lines around it.
TEST(Card, ATextListLineIsCutAtItsShareOfTheListsCapacity) {
    Card c(parse_card(R"({"card": "L", "extent": [100, 100], "objects": [
        {"name": "Col", "kind": "list", "rows": 4, "capacity": 4, "size": 20, "rect": [0, 0, 90, 80]},
        {"name": "Free", "kind": "list", "rows": 4, "capacity": 4, "rect": [0, 0, 90, 80]}]})",
                      "L.json"));
    c.set_list_item("Col", 1, "Abc");
    c.set_list_item("Col", 2, "Abcdefgh");
    c.set_list_item("Col", 3, "Xyz");
    c.set_list_item("Free", 1, "Abcdefgh");
    EXPECT_EQ(c.list_texts("Col"), (std::vector<std::string>{"Abc", "Abcde", "Xyz"}));
    EXPECT_EQ(c.list_item("Free", 1), "Abcdefgh") << "no text capacity, no cut";
    Value lines;
    lines.type = Value::Type::list_texts;
    lines.texts = {"Zoë Müller-Lüdenscheidt"};
    c.set("Col", lines);
    EXPECT_EQ(c.list_item("Col", 1), "Zoë M") << "characters, not bytes";
}

TEST(Card, AskingForAnotherKindOrAnUnknownObjectIsAnError) {
    Card c = make_card();
    EXPECT_THROW(c.text("Freq"), CardError);
    EXPECT_THROW(c.set_choice("Name", 1), CardError);
    EXPECT_THROW(c.text("Nope"), CardError);
    EXPECT_THROW(c.choose_object("Nope"), CardError);
}

TEST(Card, DataObjectsInCardOrderAreTheFields) {
    Card c = make_card();
    const std::vector<int> f = c.def().fields();
    ASSERT_EQ(f.size(), 6u);
    EXPECT_EQ(c.def().objects[f.front()].name, "Name");
    EXPECT_EQ(c.def().objects[f.back()].name, "Freq");
}

TEST(CardLoader, FaultsNameTheFileAndTheObject) {
    struct Case {
        const char* json;
        const char* message_part;
    } cases[] = {
        {"{", "not valid JSON"},
        {R"({"card": "X", "extent": [1, 1], "objects": [{"name": "A", "kind": "text", "rect": [0,0,1,1]}]})",
         "object \"A\": a text needs a \"size\""},
        {R"({"card": "X", "extent": [1, 1], "objects": [{"name": "A", "kind": "blob", "rect": [0,0,1,1]}]})",
         "object \"A\": unknown kind \"blob\""},
        {R"({"card": "X", "extent": [1, 1], "objects": [{"name": "A", "kind": "text", "size": 3, "mask": "  -  ", "rect": [0,0,1,1]}]})",
         "the mask must be as long as the text"},
        {R"({"card": "X", "extent": [1, 1], "objects": [{"name": "A", "kind": "choice", "rect": [0,0,1,1]}]})",
         "a choice needs \"choices\""},
        {R"({"card": "X", "extent": [1, 1], "objects": [{"name": "A", "kind": "button", "rect": [0,0,1,1]}]})",
         "either a \"caption\" or a \"picture\""},
        {R"({"card": "X", "extent": [1, 1], "objects": [{"name": "A", "kind": "label", "rect": [0,0,1,1]}, {"name": "A", "kind": "label", "rect": [0,0,1,1]}]})",
         "object \"A\": the name is used twice"},
        {R"({"card": "X", "extent": [1, 1], "objects": [{"name": "A", "kind": "label", "colour": 1, "rect": [0,0,1,1]}]})",
         "unknown key \"colour\""},
        {R"({"card": "X", "extent": [1, 1], "objects": [{"name": "A", "kind": "label"}]})",
         "\"rect\" is missing"},
        {R"({"card": "X", "extent": [1, 1], "objects": [{"name": "A", "kind": "label", "align": "middle", "rect": [0,0,1,1]}]})",
         "object \"A\": \"align\" must be \"left\", \"right\" or \"center\""},
        {R"({"card": "X", "extent": [1, 1], "objects": [{"name": "A", "kind": "real", "align": "right", "rect": [0,0,1,1]}]})",
         "object \"A\": only a label or a one-line text has \"align\""},
        {R"({"card": "X", "extent": [1, 1], "objects": [{"name": "A", "kind": "text", "size": 2, "frame": true, "rect": [0,0,1,1]}]})",
         "object \"A\": only a label has \"frame\""},
        {R"({"card": "X", "extent": [1, 1], "objects": [{"name": "A", "kind": "label", "frame": 1, "rect": [0,0,1,1]}]})",
         "\"frame\" must be true or false"},
        {R"({"card": "X", "extent": [1, 1], "objects": [{"name": "A", "kind": "text", "size": 2, "readonly": "yes", "rect": [0,0,1,1]}]})",
         "\"readonly\" must be true or false"},
        {R"({"card": "X", "objects": []})", "\"extent\" must be [width, height]"},
        {R"({"card": "X", "extent": [1, 1], "sheet": "letter", "objects": []})",
         "\"sheet\" must be \"letter\" or \"a4\", on a paper card"},
        {R"({"card": "X", "paper": true, "extent": [1, 1], "sheet": "legal", "objects": []})",
         "\"sheet\" must be \"letter\" or \"a4\", on a paper card"},
        {R"({"card": "X", "extent": [1, 1], "objects": [{"name": "A", "kind": "text", "size": 2, "enter": "B", "rect": [0,0,1,1]}]})",
         "object \"A\": \"enter\" names no button of the card: B"},
        {R"({"card": "X", "extent": [1, 1], "objects": [{"name": "A", "kind": "text", "size": 2, "fill": "date", "rect": [0,0,1,1]}]})",
         "object \"A\": \"fill\" must be \"file\""},
        {R"({"card": "X", "extent": [1, 1], "objects": [{"name": "A", "kind": "real", "fill": "file", "rect": [0,0,1,1]}]})",
         "object \"A\": only a text has \"fill\""},
        {R"({"card": "X", "extent": [1, 1], "objects": [{"name": "A", "kind": "list", "columns": [0, 50, 20], "rect": [0,0,100,20]}]})",
         "object \"A\": \"columns\" must rise from 0 within the list's width"},
        {R"({"card": "X", "extent": [1, 1], "objects": [{"name": "A", "kind": "text", "size": 2, "columns": [0], "rect": [0,0,100,20]}]})",
         "object \"A\": only a list has \"columns\""},
        {R"({"card": "X", "file_mark": "CP", "extent": [1, 1], "objects": []})",
         "card X: \"file_mark\" must be three capital letters or digits"},
        {R"({"card": "X", "file_mark": "cpr", "extent": [1, 1], "objects": []})",
         "\"file_mark\" must be three capital letters or digits"},
        {R"({"card": "X", "extent": [1, 1], "objects": [{"name": "A", "kind": "list", "size": 40, "rect": [0,0,1,1]}]})",
         "a list with a \"size\" needs a \"capacity\""},
        {R"({"card": "X", "extent": [1, 1], "objects": [], "tab_order": ["Z"]})",
         "\"tab_order\" names no object: Z"},
        {R"({"card": "X", "extent": [1, 1], "objects": [{"name": "A", "kind": "label", "rect": [0,0,1,1]}], "default": "A"})",
         "\"default\" names no button of the card: A"},
        {R"({"card": "X", "extent": [1, 1], "objects": [], "default": "OkBtn"})",
         "\"default\" names no button"},
        // Numbers out of range and values of the wrong type.
        {R"({"card": "X", "extent": [1e400, 1], "objects": []})",
         "card: \"extent\": the number 1e400 is out of range"},
        {R"({"card": "X", "extent": [1, 1], "objects": [{"name": "A", "kind": "label", "rect": [0, -1e999, 1, 1]}]})",
         "object \"A\": the number -1e999 is out of range"},
        {R"({"card": "X", "extent": [1, 1], "objects": [{"kind": "label", "rect": [0, 0, 1e309, 1]}]})",
         "object 1: the number 1e309 is out of range"},
        {R"({"card": "X", "extent": [1, 1], "objects": [{"name": "A", "kind": "text", "size": 1e308, "rect": [0,0,1,1]}]})",
         "object \"A\": \"size\" must be a whole number"},
        {R"({"card": "X", "extent": [1, 1], "objects": [{"name": "A", "kind": "text", "size": 18446744073709551615, "rect": [0,0,1,1]}]})",
         "object \"A\": \"size\" must lie between 1 and 32000"},
        {R"({"card": "X", "extent": [1, 1], "objects": [{"name": "A", "kind": "label", "rect": [0, 0, 4294967297, 1]}]})",
         "object \"A\": \"rect\" must hold numbers from -32767 to 32767"},
        {R"({"card": "X", "extent": [99999999999, 1], "objects": []})",
         "card X: \"extent\" must hold sizes from 0 to 32767"},
        {R"({"card": "X", "extent": [-1, 1], "objects": []})",
         "card X: \"extent\" must hold sizes from 0 to 32767"},
        {R"({"card": "X", "extent": [1, 1], "objects": [{"name": "A", "kind": "list", "rows": 2, "items": [1, 2], "rect": [0,0,1,1]}]})",
         "object \"A\": \"items\" must be a list of texts"},
        {R"({"card": 7, "extent": [1, 1], "objects": []})", "card: \"card\" must be a text"},
        {R"({"card": "X", "extent": [1, 1], "objects": {"name": "A"}})",
         "\"objects\" must be a list"},
        {R"({"card": "X", "extent": [1, 1], "objects": [[1]]})", "object 1: must be an object"},
        {R"({"card": "X", "extent": [1, 1], "objects": [{"name": "A", "kind": "label", "rect": [0,0,1,1]}, {"name": "B", "kind": "label", "rect": [0,0,1,1)]}]})",
         "object \"B\": not valid JSON"},
    };
    for (const Case& c : cases) {
        try {
            parse_card(c.json, "cards/X.json");
            ADD_FAILURE() << "accepted: " << c.json;
        } catch (const CardError& e) {
            const std::string m = e.what();
            EXPECT_EQ(m.rfind("cards/X.json: ", 0), 0u) << m;
            EXPECT_NE(m.find(c.message_part), std::string::npos) << m;
        }
    }
}

TEST(CardLoader, ALabelIsAlignedAndFramedAsItsFileSays) {
    const auto def = parse_card(R"({"card": "X", "extent": [100, 40], "objects": [
        {"kind": "label", "text": "Plain", "rect": [0, 0, 50, 14]},
        {"kind": "label", "text": "Due", "align": "right", "rect": [50, 0, 50, 14]},
        {"kind": "label", "text": "Title", "align": "center", "frame": true, "rect": [0, 14, 100, 14]},
        {"kind": "label", "align": "left", "frame": false, "rect": [0, 30, 100, 0]}]})",
                                "X.json");
    ASSERT_EQ(def->objects.size(), 4u);
    const Align aligns[] = {Align::left, Align::right, Align::center, Align::left};
    const bool frames[] = {false, false, true, false};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(def->objects[i].align, aligns[i]) << i;
        EXPECT_EQ(def->objects[i].frame, frames[i]) << i;
    }
}

TEST(CardLoader, EveryCardOfTheProgramLoads) {
    CardSet set = CardSet::from_folder(VARNEL_CARDS_DIR);
    ASSERT_TRUE(set.has("CPR-Card"));
    ASSERT_TRUE(set.has("PMT-Card"));
    const CardDef& cpr = set.card("CPR-Card").def();
    const std::vector<int> fields = cpr.fields();
    ASSERT_EQ(fields.size(), 20u);
    EXPECT_EQ(cpr.objects[fields[0]].name, varnel::case_field::child_name);
    EXPECT_EQ(cpr.objects[fields[19]].name, varnel::case_field::paid_to);
    EXPECT_EQ(set.card("CPR-Card").text(varnel::case_field::order_date), varnel::blank::date);
    EXPECT_EQ(set.card("PMT-Card").def().fields().size(), 11u);
}

namespace {
// The mnemonic letter of a caption ("Pa&yee's Name:" gives 'y'), 0 when it has none; "&&"
// is a plain "&".
char mnemonic(const std::string& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        return static_cast<char>(std::tolower(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}
}  // namespace

// Alt with a letter reaches one object of a card; on the two record cards every label of a
// field has such a letter.
TEST(CardLoader, MnemonicsAreUniqueWithinACardAndEveryRecordCardLabelHasOne) {
    CardSet set = CardSet::from_folder(VARNEL_CARDS_DIR);
    for (const std::string& name : set.names()) {
        const CardDef& def = set.card(name).def();
        std::map<char, std::string> taken;
        for (const ObjectDef& o : def.objects) {
            const std::string& text = o.kind == Kind::button  ? o.caption
                                      : o.kind == Kind::label ? o.label
                                                              : std::string();
            const char m = mnemonic(text);
            if (o.kind == Kind::label && !o.buddy.empty() &&
                (name == "CPR-Card" || name == "PMT-Card")) {
                EXPECT_NE(m, 0) << name << ": " << text;
            }
            if (m == 0) continue;
            const auto [at, fresh] = taken.emplace(m, text);
            EXPECT_TRUE(fresh) << name << ": \"" << text << "\" and \"" << at->second << "\" share "
                               << m;
        }
    }
}

// A picture says nothing by itself: its button carries words for its tooltip, and never
// an internal name.
TEST(CardLoader, PictureButtonsCarryPlainWords) {
    CardSet set = CardSet::from_folder(VARNEL_CARDS_DIR);
    int pictures = 0;
    for (const std::string& name : set.names()) {
        for (const ObjectDef& o : set.card(name).def().objects) {
            if (o.kind != Kind::button || o.picture.empty()) continue;
            ++pictures;
            EXPECT_FALSE(o.tip.empty()) << name << ": " << o.name;
            EXPECT_NE(o.tip, o.picture) << name << ": " << o.name;
            EXPECT_EQ(o.tip.find("Btn"), std::string::npos) << name << ": " << o.name;
            if (!o.tip.empty()) {
                EXPECT_TRUE(std::isupper(static_cast<unsigned char>(o.tip[0]))) << o.tip;
            }
        }
    }
    EXPECT_GT(pictures, 0);
}

// A text taken over without a copy is held exactly as the copying path holds it, for
// plain, accented, malformed, too long and mask-shaped texts and texts with line breaks.
TEST(CardValues, ATextTakenOverIsHeldAsACopiedOne) {
    CardSet set = CardSet::from_folder(VARNEL_CARDS_DIR);
    Card& taken = set.card("PMT-Card");
    Card copied(taken.shared_def());
    const std::vector<std::string> pieces = {"a",
                                             "Z",
                                             "1",
                                             "-",
                                             " ",
                                             "\n",
                                             "\t",
                                             "\xc3\xab",
                                             "\xff",
                                             "\xe2\x82\xac",
                                             std::string(1, '\0'),
                                             "0123456789"};
    unsigned seed = 5;
    const auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (const char* object : {varnel::payment_field::date, varnel::payment_field::payee_name,
                               varnel::payment_field::notes}) {
        const int index = taken.def().find(object);
        for (int i = 0; i < 3000; ++i) {
            std::string t;
            if (i % 7 == 0) t = "12-31-1995";
            const int n = static_cast<int>(next() % 9);
            for (int k = 0; k < n; ++k) t += pieces[next() % pieces.size()];
            const Value as_given = Value::of_text(t);
            copied.set(index, as_given);
            taken.set(index, Value::of_text(t));
            ASSERT_EQ(taken.text(object), copied.text(object)) << object << ": " << t;
        }
    }
}
