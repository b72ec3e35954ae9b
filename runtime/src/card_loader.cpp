// Reads card files (docs/cards.md) and checks them, so that a faulty card stops the
// program at start-up with a message naming the file and the object, not later in a flow.
#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include <varnel/card.h>
#include <varnel/text_rules.h>

namespace varnel {

namespace {

using nlohmann::json;

// Positions and sizes on a card are pixels; anything beyond this is a mistake.
constexpr long long coordinate_limit = 32767;

// The value of j as a whole number within [low, high], or false.
bool whole_number(const json& j, long long low, long long high, long long& out) {
    // The unsigned case comes first because is_number_integer holds for it too. Compared as
    // unsigned, a huge value is refused before the cast; 18446744073709551615 would otherwise turn
    // into -1 and pass a range that allows negatives.
    if (j.is_number_unsigned()) {
        const auto u = j.get<json::number_unsigned_t>();
        if (u > static_cast<json::number_unsigned_t>(high)) return false;
        out = static_cast<long long>(u);
    } else if (j.is_number_integer()) {
        out = j.get<json::number_integer_t>();
    } else {
        // A number written with a fraction or exponent is no whole number here, so 3.0 is refused
        // as well as 3.5.
        return false;
    }
    return out >= low && out <= high;
}

// Parses JSON into a DOM while keeping track of where in the card it is, so that a value
// the parser cannot take (a number out of range, a syntax error) is told with the object
// it belongs to.
class LocatingParser {
  public:
    using Dom = nlohmann::detail::json_sax_dom_parser<json>;
    // The DOM is built straight into root, which must outlive the parser. The parser's calls are
    // passed on to dom_ after the place has been noted, except parse_error, which is handled here
    // so that dom_ does not throw.
    explicit LocatingParser(json& root) : dom_(root) {}

    bool null() { return begin_value() && dom_.null(); }
    bool boolean(bool v) { return begin_value() && dom_.boolean(v); }
    bool number_integer(json::number_integer_t v) {
        return begin_value() && dom_.number_integer(v);
    }
    bool number_unsigned(json::number_unsigned_t v) {
        return begin_value() && dom_.number_unsigned(v);
    }
    bool number_float(json::number_float_t v, const json::string_t& s) {
        return begin_value() && dom_.number_float(v, s);
    }
    bool string(json::string_t& v) {
        // The value is counted before its text is looked at. A string under the key "name" is
        // remembered for its object, and from then on an error inside that object is told with the
        // name.
        begin_value();
        if (!frames_.empty() && !frames_.back().array && frames_.back().key == "name")
            frames_.back().name = v;
        return dom_.string(v);
    }
    bool binary(json::binary_t& v) { return begin_value() && dom_.binary(v); }
    bool start_object(std::size_t n) {
        // The new object is counted in the array around it, so this must come before its own frame
        // is pushed; afterwards back() would be the object itself.
        begin_value();
        frames_.emplace_back();
        return dom_.start_object(n);
    }
    bool key(json::string_t& k) {
        // A key comes only inside an object, whose frame start_object has pushed, so there is a
        // last frame to write to.
        frames_.back().key = k;
        return dom_.key(k);
    }
    bool end_object() {
        frames_.pop_back();
        return dom_.end_object();
    }
    bool start_array(std::size_t n) {
        begin_value();
        Frame array;
        array.array = true;
        frames_.push_back(array);
        return dom_.start_array(n);
    }
    bool end_array() {
        frames_.pop_back();
        return dom_.end_array();
    }
    // The place is worked out at once, while the frames still show where the parser stands. Error
    // 406 is the library's number overflow, as for 1e999. Returning false ends the parse, and
    // parse_card then tells where() and what().
    bool parse_error(std::size_t, const std::string& token, const nlohmann::detail::exception& e) {
        where_ = place();
        what_ = e.id == 406 ? "the number " + token + " is out of range"
                            : "not valid JSON: " + std::string(e.what());
        return false;
    }

    const std::string& where() const { return where_; }
    const std::string& what() const { return what_; }

  private:
    // One level of nesting, outermost first in frames_. An array uses count and an object uses key
    // and name.
    struct Frame {
        bool array = false;
        std::size_t count = 0;  // arrays: values begun so far
        std::string key;        // objects: the key being read
        std::string name;       // objects: their "name", once read
    };
    bool begin_value() {
        // The count rises as a value begins, so it is the position, from 1, of the value being
        // read. The result is constant and lets the callers chain the DOM call behind it.
        if (!frames_.empty() && frames_.back().array) ++frames_.back().count;
        return true;
    }
    // As the checker names places: "card", or an object of the "objects" list.
    std::string place() const {
        // frames_[0] is the card, frames_[1] its "objects" array and frames_[2] the object being
        // read. An error in the third object is told as "object 3" until its name has been read.
        // Errors deeper down, as inside "rect", still belong to that object.
        if (frames_.size() >= 2 && frames_[0].key == "objects" && frames_[1].array) {
            if (frames_.size() >= 3 && !frames_[2].name.empty())
                return "object \"" + frames_[2].name + "\"";
            // The count is 0 when the error comes before the first object, and is then told as
            // object 1.
            return "object " + std::to_string(std::max<std::size_t>(frames_[1].count, 1));
        }
        if (!frames_.empty() && !frames_[0].key.empty()) return "card: \"" + frames_[0].key + "\"";
        return "card";
    }

    Dom dom_;
    std::vector<Frame> frames_;
    std::string where_, what_;
};

// Reads typed values out of the JSON and ends the load at the first fault. The callers pass where,
// the place to be named; file_ goes in front of it, so a message reads file, place, fault.
class Checker {
  public:
    explicit Checker(std::string file) : file_(std::move(file)) {}

    // It never returns, so the code after a failed check may rely on the check, and a function may
    // end in it without a result.
    [[noreturn]] void fail(const std::string& where, const std::string& what) const {
        throw CardError(file_ + ": " + where + ": " + what);
    }

    std::string text(const json& j, const char* key, const std::string& where,
                     bool required = false) const {
        // The key is looked for first because operator[] on a constant JSON value must not be
        // given a missing key. An absent optional text comes back empty, so callers cannot tell it
        // from one written as "".
        if (!j.contains(key)) {
            if (required) fail(where, std::string("\"") + key + "\" is missing");
            return {};
        }
        if (!j[key].is_string()) fail(where, std::string("\"") + key + "\" must be a text");
        return j[key].get<std::string>();
    }

    int integer(const json& j, const char* key, const std::string& where, int fallback, int low,
                int high) const {
        // The fallback is returned without the range check. A caller can thus use a value outside
        // the range as a sign that the key is absent, as "size" of a text does with 0 and a range
        // from 1.
        if (!j.contains(key)) return fallback;
        if (!j[key].is_number_integer())
            fail(where, std::string("\"") + key + "\" must be a whole number");
        long long v = 0;
        if (!whole_number(j[key], low, high, v))
            fail(where, std::string("\"") + key + "\" must lie between " + std::to_string(low) +
                            " and " + std::to_string(high));
        return static_cast<int>(v);
    }

    bool flag(const json& j, const char* key, const std::string& where, bool fallback) const {
        if (!j.contains(key)) return fallback;
        if (!j[key].is_boolean()) fail(where, std::string("\"") + key + "\" must be true or false");
        return j[key].get<bool>();
    }

    std::vector<std::string> texts(const json& j, const char* key, const std::string& where) const {
        std::vector<std::string> out;
        if (!j.contains(key)) return out;
        if (!j[key].is_array()) fail(where, std::string("\"") + key + "\" must be a list of texts");
        for (const auto& item : j[key]) {
            if (!item.is_string())
                fail(where, std::string("\"") + key + "\" must be a list of texts");
            out.push_back(item.get<std::string>());
        }
        return out;
    }

    Box box(const json& j, const std::string& where) const {
        if (!j.contains("rect")) fail(where, "\"rect\" is missing");
        const json& r = j["rect"];
        if (!r.is_array() || r.size() != 4) fail(where, "\"rect\" must be [x, y, width, height]");
        int v[4];
        for (int i = 0; i < 4; ++i) {
            const json& n = r[static_cast<std::size_t>(i)];
            if (!n.is_number_integer()) fail(where, "\"rect\" must hold whole numbers");
            long long x = 0;
            // The limit is tested on the wide type, so the cast to int below cannot lose anything.
            if (!whole_number(n, -coordinate_limit, coordinate_limit, x))
                fail(where, "\"rect\" must hold numbers from -32767 to 32767");
            v[i] = static_cast<int>(x);
        }
        // x and y may be negative, width and height may not; a size of 0 is accepted.
        if (v[2] < 0 || v[3] < 0) fail(where, "\"rect\" must not have a negative size");
        return {v[0], v[1], v[2], v[3]};
    }

  private:
    std::string file_;
};

Kind parse_kind(const Checker& c, const std::string& kind, const std::string& where) {
    static const std::pair<const char*, Kind> kinds[] = {
        {"text", Kind::text},       {"real", Kind::real},     {"long", Kind::long_int},
        {"short", Kind::short_int}, {"choice", Kind::choice}, {"list", Kind::list},
        {"button", Kind::button},   {"label", Kind::label}};
    for (const auto& [n, k] : kinds)
        if (kind == n) return k;
    // Kinds are matched letter for letter, so "Text" ends here, as does an empty kind.
    c.fail(where, "unknown kind \"" + kind + "\"");
}

// The keys of all kinds are in one set. A new key must be added here, or parse_object refuses the
// cards that use it; whether it suits the object's kind is a separate check.
const std::set<std::string>& known_keys() {
    static const std::set<std::string> keys = {
        "name",     "kind",       "rect",      "label", "hidden",  "readonly", "font",  "buddy",
        "size",     "mask",       "multiline", "lines", "format",  "choices",  "style", "rows",
        "capacity", "selectable", "numeric",   "items", "caption", "picture",  "text",  "tip",
        "align",    "frame",      "negative",  "enter", "fill",    "columns"};
    return keys;
}

ObjectDef parse_object(const Checker& c, const json& j, std::size_t index) {
    // Objects are numbered from 1 in messages, as LocatingParser does. Once the name is known it
    // replaces the number.
    std::string where = "object " + std::to_string(index + 1);
    if (!j.is_object()) c.fail(where, "must be an object");
    ObjectDef o;
    o.name = c.text(j, "name", where);
    if (!o.name.empty()) where = "object \"" + o.name + "\"";
    // This comes before the kind is read, so a misspelt "kind" is told as the unknown key it is,
    // not as a missing one.
    for (const auto& [key, value] : j.items())
        if (!known_keys().count(key)) c.fail(where, "unknown key \"" + key + "\"");
    o.kind = parse_kind(c, c.text(j, "kind", where, true), where);
    // Only a label may go without a name; parse_card makes one up for it.
    if (o.name.empty() && o.kind != Kind::label) c.fail(where, "\"name\" is missing");
    o.box = c.box(j, where);
    o.hidden = c.flag(j, "hidden", where, false);
    o.read_only = c.flag(j, "readonly", where, false);
    o.font = c.text(j, "font", where);
    if (!o.font.empty() && o.font != "bold" && o.font != "title" && o.font != "small")
        c.fail(where, "\"font\" must be \"bold\", \"title\" or \"small\"");
    o.label = c.text(j, "label", where);
    o.tip = c.text(j, "tip", where);
    o.enter = c.text(j, "enter", where);

    switch (o.kind) {
        case Kind::text:
            // The fallback 0 can only mean that the key is absent, because a written 0 is refused
            // by the range.
            o.size = c.integer(j, "size", where, 0, 1, 32000);
            if (o.size == 0) c.fail(where, "a text needs a \"size\"");
            o.mask = c.text(j, "mask", where);
            // Mask and size are compared by text::length and not by bytes, so a fixed character
            // beyond ASCII does not upset the check.
            if (!o.mask.empty() && text::length(o.mask) != static_cast<std::size_t>(o.size))
                c.fail(where,
                       "the mask must be as long as the text (" + std::to_string(o.size) + ")");
            // apply_mask fills only the blanks of a mask; without one the text could never take an
            // entry.
            if (!o.mask.empty() && o.mask.find(' ') == std::string::npos)
                c.fail(where, "the mask has no entry position");
            o.fill = c.text(j, "fill", where);
            if (!o.fill.empty() && o.fill != "file") c.fail(where, "\"fill\" must be \"file\"");
            o.multiline = c.flag(j, "multiline", where, false);
            // The default depends on multiline, which must be read first: three lines for a
            // multi-line text and one for the rest.
            o.lines = c.integer(j, "lines", where, o.multiline ? 3 : 1, 1, 100);
            if (o.multiline && !o.mask.empty())
                c.fail(where, "a multi-line text cannot have a mask");
            break;
        case Kind::real:
        case Kind::long_int:
        case Kind::short_int:
            o.format = c.text(j, "format", where);
            if (!o.format.empty() && o.format != "money")
                c.fail(where, "\"format\" must be \"money\"");
            o.negative = c.flag(j, "negative", where, true);
            break;
        case Kind::choice: {
            o.choices = c.texts(j, "choices", where);
            // Without choices, fitted_choice could return nothing but 0.
            if (o.choices.empty()) c.fail(where, "a choice needs \"choices\"");
            const std::string style = c.text(j, "style", where);
            if (style.empty() || style == "options")
                o.style = ChoiceStyle::option_buttons;
            else if (style == "checkboxes")
                o.style = ChoiceStyle::check_boxes;
            else
                c.fail(where, "\"style\" must be \"options\" or \"checkboxes\"");
            break;
        }
        case Kind::list:
            o.rows = c.integer(j, "rows", where, 1, 1, 1000);
            // 0 means that no capacity is stated. The upper limit, 1048576, equals the bound that
            // card.cpp sets for a list without one.
            o.capacity = c.integer(j, "capacity", where, 0, 0, 1 << 20);
            o.selectable = c.flag(j, "selectable", where, true);
            o.numeric = c.flag(j, "numeric", where, false);
            o.items = c.texts(j, "items", where);
            if (o.capacity > 0 && o.items.size() > static_cast<std::size_t>(o.capacity))
                c.fail(where, "more \"items\" than its \"capacity\"");
            o.format = c.text(j, "format", where);
            // A text list's capacity in characters, shared by its lines.
            o.size = c.integer(j, "size", where, 0, 0, 1 << 24);
            // A line's share is the size divided by the capacity, so a size alone would give no
            // share to cut at.
            if (o.size > 0 && o.capacity == 0)
                c.fail(where, "a list with a \"size\" needs a \"capacity\"");
            if (j.contains("columns")) {
                const json& cols = j["columns"];
                // Starting at -1 lets the first column be 0, and each later one must be greater
                // than the one before. In a list 200 wide, [0, 40, 120] is accepted, [0, 40, 40]
                // fails at the last 40, and 200 fails as the highest position is 199. The box must
                // have been read before this.
                long long at = -1;
                if (!cols.is_array() || cols.empty())
                    c.fail(where, "\"columns\" must be a list of positions");
                for (const json& x : cols) {
                    long long v = 0;
                    if (!whole_number(x, 0, o.box.w - 1, v) || v <= at)
                        c.fail(where, "\"columns\" must rise from 0 within the list's width");
                    at = v;
                    o.columns.push_back(static_cast<int>(v));
                }
            }
            break;
        case Kind::button:
            o.caption = c.text(j, "caption", where);
            o.picture = c.text(j, "picture", where);
            // The two are equal when both are empty or both are given, so one test refuses either
            // case.
            if (o.caption.empty() == o.picture.empty())
                c.fail(where, "a button needs either a \"caption\" or a \"picture\"");
            break;
        case Kind::label: {
            // A label's own words come from "text" and replace what "label" may have put into the
            // same field above.
            o.label = c.text(j, "text", where);
            o.buddy = c.text(j, "buddy", where);
            o.frame = c.flag(j, "frame", where, false);
            break;
        }
    }
    // known_keys lets these keys through for any kind, so their kinds are checked here. Otherwise
    // a card with one in the wrong place would load and the key would have no effect.
    if (o.kind != Kind::label && j.contains("frame")) c.fail(where, "only a label has \"frame\"");
    if (o.kind != Kind::text && j.contains("fill")) c.fail(where, "only a text has \"fill\"");
    if (o.kind != Kind::list && j.contains("columns")) c.fail(where, "only a list has \"columns\"");
    if (o.kind != Kind::label && j.contains("align") && (o.kind != Kind::text || o.multiline))
        c.fail(where, "only a label or a one-line text has \"align\"");
    const std::string align = c.text(j, "align", where);
    // With "left" or no key at all, o.align keeps the value it has from ObjectDef.
    if (align == "right")
        o.align = Align::right;
    else if (align == "center")
        o.align = Align::center;
    else if (!align.empty() && align != "left")
        c.fail(where, "\"align\" must be \"left\", \"right\" or \"center\"");
    return o;
}

// "indexes": a list whose items are a field's name or a list of one to four field names.
std::vector<std::vector<std::string>> indexes(const Checker& c, const json& j, const CardDef& def) {
    std::vector<std::vector<std::string>> out;
    if (!j.contains("indexes")) return out;
    const std::string where = "card " + def.name;
    const char* const shape = "\"indexes\" must be a list of field names or lists of them";
    if (!j["indexes"].is_array()) c.fail(where, shape);
    for (const json& item : j["indexes"]) {
        std::vector<std::string> names;
        if (item.is_string()) {
            names.push_back(item.get<std::string>());
        } else if (item.is_array() && !item.empty() && item.size() <= 4) {
            for (const json& n : item) {
                if (!n.is_string()) c.fail(where, shape);
                names.push_back(n.get<std::string>());
            }
        } else {
            c.fail(where, shape);
        }
        for (const std::string& n : names) {
            // The lookup needs the card's objects to be complete, so parse_card calls this after
            // it has read them. Lists, buttons and labels are found but refused, as they hold no
            // data.
            const int i = def.find(n);
            if (i < 0 || !def.objects[static_cast<std::size_t>(i)].is_data())
                c.fail(where, "\"indexes\" names no field of the card: " + n);
        }
        // Lists are compared in order, so the same two fields the other way round are a different
        // index. A field given alone and the same field in a list of one are the same.
        if (std::find(out.begin(), out.end(), names) != out.end())
            c.fail(where, "\"indexes\" names one index twice");
        out.push_back(std::move(names));
    }
    return out;
}

}  // namespace

// Turns a card's JSON into its definition or throws CardError. Parsing and the card's own keys
// come first, then the objects, and last the references between objects, which need the full list.
// The caller gets a finished definition or none, so no half-checked card is passed on.
std::shared_ptr<const CardDef> parse_card(std::string_view json_text, const std::string& file) {
    Checker c(file);
    json j;
    LocatingParser parser(j);
    bool parsed = false;
    try {
        parsed = json::sax_parse(json_text, &parser);
    } catch (const json::exception& e) {
        c.fail("card", std::string("not valid JSON: ") + e.what());
    }
    // Errors noted by LocatingParser arrive as a false result, with their place; the catch above
    // is for what the library throws itself.
    if (!parsed) c.fail(parser.where(), parser.what());
    if (!j.is_object()) c.fail("card", "the file must hold one JSON object");
    auto def = std::make_shared<CardDef>();
    def->file = file;
    def->name = c.text(j, "card", "card", true);
    // Being present is not enough: an empty text passes the check for a required key and is
    // refused here, since a CardSet files cards by this name.
    if (def->name.empty()) c.fail("card", "\"card\" must name the card");
    def->title = c.text(j, "title", "card " + def->name);
    def->records = c.text(j, "records", "card " + def->name);
    def->file_mark = c.text(j, "file_mark", "card " + def->name);
    // The mark may be left out. "PMT" or "A12" is accepted; "Pmt" and "PMTS" are not.
    if (!def->file_mark.empty() &&
        (def->file_mark.size() != 3 ||
         !std::all_of(def->file_mark.begin(), def->file_mark.end(), [](char ch) {
             return (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
         })))
        c.fail("card " + def->name, "\"file_mark\" must be three capital letters or digits");
    def->paper = c.flag(j, "paper", "card " + def->name, false);
    def->numbered = c.flag(j, "numbered", "card " + def->name, false);
    def->sheet = c.text(j, "sheet", "card " + def->name);
    if (!def->sheet.empty() && ((def->sheet != "letter" && def->sheet != "a4") || !def->paper))
        c.fail("card " + def->name, "\"sheet\" must be \"letter\" or \"a4\", on a paper card");
    // The shape is checked before the elements are read, so the loop below can take both of them
    // without looking again.
    if (!j.contains("extent") || !j["extent"].is_array() || j["extent"].size() != 2 ||
        !j["extent"][0].is_number_integer() || !j["extent"][1].is_number_integer())
        c.fail("card " + def->name, "\"extent\" must be [width, height]");
    long long extent[2] = {0, 0};
    for (std::size_t i = 0; i < 2; ++i) {
        if (!whole_number(j["extent"][i], 0, coordinate_limit, extent[i]))
            c.fail("card " + def->name, "\"extent\" must hold sizes from 0 to 32767");
    }
    def->width = static_cast<int>(extent[0]);
    def->height = static_cast<int>(extent[1]);
    if (!j.contains("objects") || !j["objects"].is_array())
        c.fail("card " + def->name, "\"objects\" must be a list");
    std::set<std::string> names;
    int labels = 0;
    for (std::size_t i = 0; i < j["objects"].size(); ++i) {
        ObjectDef o = parse_object(c, j["objects"][i], i);
        // Only nameless labels are counted: the first becomes label-1, the second label-2,
        // wherever they stand. A made-up name goes through the same test as a written one, so an
        // object that is itself named "label-1" may clash with it.
        if (o.name.empty()) o.name = "label-" + std::to_string(++labels);
        if (!names.insert(o.name).second)
            c.fail("object \"" + o.name + "\"", "the name is used twice");
        def->objects.push_back(std::move(o));
    }
    // A second pass is needed because "buddy" and "enter" may name an object further down the
    // list. It also puts the first find after the last push_back, when the names are final.
    for (const ObjectDef& o : def->objects) {
        if (!o.buddy.empty() && !names.count(o.buddy))
            c.fail("object \"" + o.name + "\"",
                   "\"buddy\" names no object of the card: " + o.buddy);
        if (o.enter.empty()) continue;
        const int b = def->find(o.enter);
        // The name must belong to a button; find alone would accept any object.
        if (b < 0 || def->objects[static_cast<std::size_t>(b)].kind != Kind::button)
            c.fail("object \"" + o.name + "\"",
                   "\"enter\" names no button of the card: " + o.enter);
    }
    def->tab_order = c.texts(j, "tab_order", "card " + def->name);
    for (const std::string& n : def->tab_order)
        if (!names.count(n)) c.fail("card " + def->name, "\"tab_order\" names no object: " + n);
    def->default_button = c.text(j, "default", "card " + def->name);
    if (!def->default_button.empty()) {
        const int i = def->find(def->default_button);
        if (i < 0 || def->objects[static_cast<std::size_t>(i)].kind != Kind::button)
            c.fail("card " + def->name,
                   "\"default\" names no button of the card: " + def->default_button);
    }
    def->indexes = indexes(c, j, *def);
    // Unknown keys are looked for last, so a fault in a known key is told first. A new card key
    // has to be added to this condition as well as read above.
    for (const auto& [key, value] : j.items())
        if (key != "card" && key != "title" && key != "records" && key != "file_mark" &&
            key != "paper" && key != "numbered" && key != "extent" && key != "objects" &&
            key != "tab_order" && key != "default" && key != "sheet" && key != "indexes")
            c.fail("card " + def->name, "unknown key \"" + key + "\"");
    return def;
}

std::shared_ptr<const CardDef> load_card_file(const std::string& path) {
    // Binary mode hands the bytes over unchanged. The path also serves as the file name in
    // messages.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CardError(path + ": the card file cannot be read");
    std::ostringstream s;
    // An empty file gives an empty text, which parse_card refuses as not valid JSON, so it needs
    // no check here.
    s << in.rdbuf();
    return parse_card(s.str(), path);
}

}  // namespace varnel
