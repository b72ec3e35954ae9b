#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <varnel/geometry.h>
#include <varnel/value.h>

namespace varnel {

enum class ChoiceStyle { option_buttons, check_boxes };
enum class Align { left, right, center };

// One object of a card as its card file defines it.
struct ObjectDef {
    std::string name;
    Kind kind = Kind::label;
    Box box;                 // position and size on the card, in card units (pixels)
    std::string label;       // caption text shown beside a field (or the text of a label)
    bool hidden = false;     // kept and stored, never shown (derived fields)
    bool read_only = false;  // shown but not typed into (the message line, the progress)
    std::string font;        // "" (normal), "bold", "title" or "small"
    std::string buddy;       // label: the field its mnemonic gives the focus to
    std::string tip;         // words shown when the pointer rests on the object ("" = none)
    std::string enter;       // the button Enter presses while this object has the focus

    // label
    Align align = Align::left;  // of its text in its box: a heading over amounts is right
    bool frame = false;         // a thin frame around its box; a box of no height is a rule

    // text
    int size = 0;      // maximum length in characters (text lists: of the whole list)
    std::string mask;  // "" or the mask: ' ' is an entry position, anything else fixed
    bool multiline = false;
    int lines = 1;     // lines shown for a multi-line text
    std::string fill;  // "file": printed as the bare name of the file the card was printed from

    // real / long / short
    std::string format;    // "" or "money"
    bool negative = true;  // a minus sign may be typed (false: an amount that cannot be)

    // choice
    std::vector<std::string> choices;  // choice n is choices[n-1]
    ChoiceStyle style = ChoiceStyle::option_buttons;

    // list
    int rows = 0;      // rows shown
    int capacity = 0;  // most items it can hold
    bool selectable = true;
    bool numeric = false;            // a number list (money format) instead of a text list
    std::vector<std::string> items;  // design value of a text list
    // Where the parts of a line separated by tabs start, from the list's left edge: a
    // line "name\tcase" of a list with columns [0, 200] stands in two aligned columns.
    std::vector<int> columns;

    // button
    std::string caption;  // " &OK"
    std::string picture;  // name of a picture of our own, e.g. "next"

    bool is_data() const;  // holds a value that a cardfile stores (text, numbers, choice)
};

// A card definition: loaded once from its card file, shared by every copy of the card.
struct CardDef {
    std::string name;
    std::string file;     // card file it was loaded from, for messages
    std::string title;    // title text shown on the card, may be empty
    std::string records;  // what a cardfile's records of this card are called ("case records")
    // Three letters written into the header of every new cardfile of this card ("CPR"), by
    // which the desktop tells the file's kind from its content; "" for none.
    std::string file_mark;
    // A card laid out for paper: objects in points from the paper's top-left corner, its
    // own margins included; printed as placed, neither moved into a margin nor scaled.
    bool paper = false;
    // A sheet card (a label sheet) names the paper it is made for, "letter" or "a4": it is
    // printed on that paper whatever the printer is set to. "" = the printer's paper.
    std::string sheet;
    // A card that prints its own page number (a report's view): a page holding it takes no
    // page footer, which would number it twice.
    bool numbered = false;
    int width = 0;
    int height = 0;
    std::vector<ObjectDef> objects;
    std::vector<std::string> tab_order;  // keyboard order; objects left out follow in card order
    std::string default_button;          // the button Enter presses ("" = Enter presses none)

    // Index of the object named name, or -1.
    int find(std::string_view object) const;
    const ObjectDef& object(std::string_view name) const;  // throws CardError
    // Indices of the data objects in card order: the record fields of a cardfile.
    const std::vector<int>& fields() const;

  private:
    // Looked up on every field access and every record read, so built once. A definition
    // is not changed once a card uses it; the caches are rebuilt when objects are added.
    struct Index {
        std::size_t built_for = static_cast<std::size_t>(-1);
        std::map<std::string, int, std::less<>> by_name;
        std::vector<int> fields;
    };
    const Index& index() const;
    mutable Index index_;
};

class CardError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Parses and validates one card file. Errors name the file and the object.
std::shared_ptr<const CardDef> parse_card(std::string_view json_text, const std::string& file);
std::shared_ptr<const CardDef> load_card_file(const std::string& path);

// One copy of a card: a definition and the current values of its objects.
// Values keep the rules of the run time: texts are cut to their size, masked texts keep
// their fixed characters, integers truncate, a choice is 0 (none) or 1..n.
class Card {
  public:
    explicit Card(std::shared_ptr<const CardDef> def);

    const CardDef& def() const { return *def_; }
    const std::shared_ptr<const CardDef>& shared_def() const { return def_; }
    const std::string& name() const { return def_->name; }

    // Typed access by object name. Throws CardError for an unknown object or a kind
    // that does not fit (a flow asking for a text of a choice is a programming error).
    const std::string& text(std::string_view object) const;
    void set_text(std::string_view object, std::string_view value);
    double number(std::string_view object) const;            // real, long, short
    void set_number(std::string_view object, double value);  // truncates into integers
    int choice(std::string_view object) const;
    void set_choice(std::string_view object, int n);  // out of range -> none

    // List objects: items from 1; an item past the end reads empty (or 0).
    const std::vector<std::string>& list_texts(std::string_view object) const;
    const std::vector<double>& list_numbers(std::string_view object) const;
    std::string list_item(std::string_view object, int index) const;
    int set_list_item(std::string_view object, int index, std::string_view item);
    int set_list_number(std::string_view object, int index, double item);
    int remove_list_item(std::string_view object, int index);
    void clear_list(std::string_view object);
    int list_count(std::string_view object) const;
    int selection(std::string_view object) const;  // 0 = nothing highlighted
    void select(std::string_view object, int index);

    // Generic access, used by cardfiles, printing and the automation dump.
    Value get(int index) const;
    void set(int index, const Value& v);
    // The same, taking a text over without a copy when the object keeps it as it is (a
    // record read from a cardfile).
    void set(int index, Value&& v);
    Value get(std::string_view object) const { return get(index_of(object)); }
    void set(std::string_view object, const Value& v) { set(index_of(object), v); }

    // Every object back to its design value: texts empty, masked texts blank,
    // numbers 0, choices none, lists to their design items, nothing highlighted.
    void clear();

    // The object that gets the input focus when the card next runs (set_chosen_object).
    const std::string& chosen_object() const { return chosen_; }
    void choose_object(std::string_view object);
    void take_chosen_object() { chosen_.clear(); }

    int index_of(std::string_view object) const;  // throws CardError when unknown

    // Change counter, raised by every write; lets a window see that it must redraw.
    std::uint64_t revision() const { return revision_; }

  private:
    struct Slot {
        std::string text;
        double number = 0;
        int choice = 0;
        std::vector<std::string> texts;
        std::vector<double> numbers;
        int selected = 0;
    };
    const ObjectDef& checked(std::string_view object, Kind a, Kind b = Kind::label,
                             Kind c = Kind::label) const;
    Slot& slot(std::string_view object);
    const Slot& slot(std::string_view object) const;
    void reset(int index);

    std::shared_ptr<const CardDef> def_;
    std::vector<Slot> slots_;
    std::string chosen_;
    std::uint64_t revision_ = 0;
};

// The value an object holds when a value is set into it (as a read from a cardfile sets
// it): texts made well-formed UTF-8, then masked or cut to the object's size; reals as
// they are (an infinite one kept, not a number made 0), integers truncated into their
// range; a choice in range or none.
std::string fitted_text(const ObjectDef& o, std::string_view value);
double fitted_number(const ObjectDef& o, double value);
int fitted_choice(const ObjectDef& o, double value);

// Applies a mask to a value: fixed characters in their places, entry positions taken
// from the same positions of value (space when value is shorter). "" gives the blank form.
std::string apply_mask(std::string_view mask, std::string_view value);

// What a person reads of a text: a masked text that holds nothing but its fixed
// characters (an SSN never typed, "   -  -    ") reads blank, in a report's line as on the
// printed card; any other text as it stands.
std::string text_as_read(const ObjectDef& o, std::string_view text);

// A module's own copies of the cards it carries, loaded once and kept for the run.
class CardSet {
  public:
    // Loads the cards a module carries: CardSet::from_embedded(varnel::embedded_cards()).
    static CardSet from_embedded(std::span<const struct EmbeddedCard> cards);
    // Loads every *.json file of a folder (tests, tools).
    static CardSet from_folder(const std::string& folder);

    void add(std::shared_ptr<const CardDef> def);
    Card& card(std::string_view name);  // throws CardError when the card is not carried
    bool has(std::string_view name) const;
    std::vector<std::string> names() const;

  private:
    std::map<std::string, std::unique_ptr<Card>, std::less<>> cards_;
};

// The cards of every loaded module, by module name. A module offers its own when it is
// entered first, so that whoever watches the program (the automation driver) can read the
// cards of the module that runs; the run-time library is shared, so there is one list.
void offer_module_cards(const std::string& module, CardSet& cards);
CardSet* module_cards(std::string_view module);  // nullptr when the module offered none

}  // namespace varnel
