// Reads card files (docs/cards.md) and checks them, so that a faulty card stops the
// program at start-up with a message naming the file and the object, not later in a flow.
#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include <varnel/card.h>
#include <varnel/text_rules.h>

namespace varnel {

namespace {

using nlohmann::json;

class Checker {
public:
    explicit Checker(std::string file) : file_(std::move(file)) {}

    [[noreturn]] void fail(const std::string& where, const std::string& what) const {
        throw CardError(file_ + ": " + where + ": " + what);
    }

    std::string text(const json& j, const char* key, const std::string& where, bool required = false) const {
        if (!j.contains(key)) {
            if (required) fail(where, std::string("\"") + key + "\" is missing");
            return {};
        }
        if (!j[key].is_string()) fail(where, std::string("\"") + key + "\" must be a text");
        return j[key].get<std::string>();
    }

    int integer(const json& j, const char* key, const std::string& where, int fallback,
                int low, int high) const {
        if (!j.contains(key)) return fallback;
        if (!j[key].is_number_integer()) fail(where, std::string("\"") + key + "\" must be a whole number");
        const auto v = j[key].get<long long>();
        if (v < low || v > high)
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
            if (!item.is_string()) fail(where, std::string("\"") + key + "\" must be a list of texts");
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
            if (!r[static_cast<std::size_t>(i)].is_number_integer())
                fail(where, "\"rect\" must hold whole numbers");
            v[i] = r[static_cast<std::size_t>(i)].get<int>();
        }
        if (v[2] < 0 || v[3] < 0) fail(where, "\"rect\" must not have a negative size");
        return {v[0], v[1], v[2], v[3]};
    }

private:
    std::string file_;
};

Kind parse_kind(const Checker& c, const std::string& kind, const std::string& where) {
    static const std::pair<const char*, Kind> kinds[] = {
        {"text", Kind::text},     {"real", Kind::real},     {"long", Kind::long_int},
        {"short", Kind::short_int}, {"choice", Kind::choice}, {"list", Kind::list},
        {"button", Kind::button}, {"label", Kind::label}};
    for (const auto& [n, k] : kinds)
        if (kind == n) return k;
    c.fail(where, "unknown kind \"" + kind + "\"");
}

const std::set<std::string>& known_keys() {
    static const std::set<std::string> keys = {
        "name", "kind", "rect", "label", "hidden", "readonly", "font", "buddy", "size", "mask", "multiline",
        "lines", "format", "choices", "style", "rows", "capacity", "selectable", "numeric",
        "items", "caption", "picture", "text"};
    return keys;
}

ObjectDef parse_object(const Checker& c, const json& j, std::size_t index) {
    std::string where = "object " + std::to_string(index + 1);
    if (!j.is_object()) c.fail(where, "must be an object");
    ObjectDef o;
    o.name = c.text(j, "name", where);
    if (!o.name.empty()) where = "object \"" + o.name + "\"";
    for (const auto& [key, value] : j.items())
        if (!known_keys().count(key)) c.fail(where, "unknown key \"" + key + "\"");
    o.kind = parse_kind(c, c.text(j, "kind", where, true), where);
    if (o.name.empty() && o.kind != Kind::label) c.fail(where, "\"name\" is missing");
    o.box = c.box(j, where);
    o.hidden = c.flag(j, "hidden", where, false);
    o.read_only = c.flag(j, "readonly", where, false);
    o.font = c.text(j, "font", where);
    if (!o.font.empty() && o.font != "bold" && o.font != "title" && o.font != "small")
        c.fail(where, "\"font\" must be \"bold\", \"title\" or \"small\"");
    o.label = c.text(j, "label", where);

    switch (o.kind) {
    case Kind::text:
        o.size = c.integer(j, "size", where, 0, 1, 32000);
        if (o.size == 0) c.fail(where, "a text needs a \"size\"");
        o.mask = c.text(j, "mask", where);
        if (!o.mask.empty() && text::length(o.mask) != static_cast<std::size_t>(o.size))
            c.fail(where, "the mask must be as long as the text (" + std::to_string(o.size) + ")");
        if (!o.mask.empty() && o.mask.find(' ') == std::string::npos)
            c.fail(where, "the mask has no entry position");
        o.multiline = c.flag(j, "multiline", where, false);
        o.lines = c.integer(j, "lines", where, o.multiline ? 3 : 1, 1, 100);
        if (o.multiline && !o.mask.empty()) c.fail(where, "a multi-line text cannot have a mask");
        break;
    case Kind::real:
    case Kind::long_int:
    case Kind::short_int:
        o.format = c.text(j, "format", where);
        if (!o.format.empty() && o.format != "money") c.fail(where, "\"format\" must be \"money\"");
        break;
    case Kind::choice: {
        o.choices = c.texts(j, "choices", where);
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
        o.capacity = c.integer(j, "capacity", where, 0, 0, 1 << 20);
        o.selectable = c.flag(j, "selectable", where, true);
        o.numeric = c.flag(j, "numeric", where, false);
        o.items = c.texts(j, "items", where);
        if (o.capacity > 0 && o.items.size() > static_cast<std::size_t>(o.capacity))
            c.fail(where, "more \"items\" than its \"capacity\"");
        o.format = c.text(j, "format", where);
        // A text list's capacity in characters, shared by its lines.
        o.size = c.integer(j, "size", where, 0, 0, 1 << 24);
        if (o.size > 0 && o.capacity == 0) c.fail(where, "a list with a \"size\" needs a \"capacity\"");
        break;
    case Kind::button:
        o.caption = c.text(j, "caption", where);
        o.picture = c.text(j, "picture", where);
        if (o.caption.empty() == o.picture.empty())
            c.fail(where, "a button needs either a \"caption\" or a \"picture\"");
        break;
    case Kind::label:
        o.label = c.text(j, "text", where);
        o.buddy = c.text(j, "buddy", where);
        break;
    }
    return o;
}

}  // namespace

std::shared_ptr<const CardDef> parse_card(std::string_view json_text, const std::string& file) {
    Checker c(file);
    json j;
    try {
        j = json::parse(json_text);
    } catch (const json::parse_error& e) {
        throw CardError(file + ": not valid JSON: " + e.what());
    }
    if (!j.is_object()) c.fail("card", "the file must hold one JSON object");
    auto def = std::make_shared<CardDef>();
    def->file = file;
    def->name = c.text(j, "card", "card", true);
    if (def->name.empty()) c.fail("card", "\"card\" must name the card");
    def->title = c.text(j, "title", "card " + def->name);
    def->records = c.text(j, "records", "card " + def->name);
    def->paper = c.flag(j, "paper", "card " + def->name, false);
    if (!j.contains("extent") || !j["extent"].is_array() || j["extent"].size() != 2 ||
        !j["extent"][0].is_number_integer() || !j["extent"][1].is_number_integer())
        c.fail("card " + def->name, "\"extent\" must be [width, height]");
    def->width = j["extent"][0].get<int>();
    def->height = j["extent"][1].get<int>();
    if (!j.contains("objects") || !j["objects"].is_array())
        c.fail("card " + def->name, "\"objects\" must be a list");
    std::set<std::string> names;
    int labels = 0;
    for (std::size_t i = 0; i < j["objects"].size(); ++i) {
        ObjectDef o = parse_object(c, j["objects"][i], i);
        if (o.name.empty()) o.name = "label-" + std::to_string(++labels);
        if (!names.insert(o.name).second) c.fail("object \"" + o.name + "\"", "the name is used twice");
        def->objects.push_back(std::move(o));
    }
    for (const ObjectDef& o : def->objects)
        if (!o.buddy.empty() && !names.count(o.buddy))
            c.fail("object \"" + o.name + "\"", "\"buddy\" names no object of the card: " + o.buddy);
    def->tab_order = c.texts(j, "tab_order", "card " + def->name);
    for (const std::string& n : def->tab_order)
        if (!names.count(n)) c.fail("card " + def->name, "\"tab_order\" names no object: " + n);
    for (const auto& [key, value] : j.items())
        if (key != "card" && key != "title" && key != "records" && key != "paper" &&
            key != "extent" && key != "objects" && key != "tab_order")
            c.fail("card " + def->name, "unknown key \"" + key + "\"");
    return def;
}

std::shared_ptr<const CardDef> load_card_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CardError(path + ": the card file cannot be read");
    std::ostringstream s;
    s << in.rdbuf();
    return parse_card(s.str(), path);
}

}  // namespace varnel
