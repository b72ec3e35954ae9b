/*
 * Keeps the values shown on a card apart from the card's definition. A CardDef lists the objects
 * and finds them by name; a Card holds one slot for each object at the same position and fits what
 * is stored to the object's kind, size, mask or choices. Callers reach a slot by name, which
 * throws CardError for an unknown name or a wrong kind, or by position through get and set, which
 * carry a Value. Changes through the setters raise revision_. A CardSet owns cards by name, and a
 * program-wide table lends such sets out by module.
 */
#include <varnel/card.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <varnel/embedded_cards.h>
#include <varnel/status.h>
#include <varnel/text_rules.h>

namespace varnel {

// Lists, buttons and labels are not data: they are left out of fields() and cannot be named in a
// card's indexes.
bool ObjectDef::is_data() const {
    return kind == Kind::text || kind == Kind::real || kind == Kind::long_int ||
           kind == Kind::short_int || kind == Kind::choice;
}

const CardDef::Index& CardDef::index() const {
    // The index is built at the first lookup and again only when the number of objects differs.
    // Names and kinds must therefore be settled before the first lookup, since a change in place
    // keeps the count and goes unnoticed.
    if (index_.built_for != objects.size()) {
        index_ = Index{};
        for (std::size_t i = 0; i < objects.size(); ++i) {
            // emplace keeps the first entry, so of two objects with one name the earlier would be
            // found.
            index_.by_name.emplace(objects[i].name, static_cast<int>(i));
            if (objects[i].is_data()) index_.fields.push_back(static_cast<int>(i));
        }
        index_.built_for = objects.size();
    }
    return index_;
}

int CardDef::find(std::string_view object) const {
    const Index& ix = index();
    auto it = ix.by_name.find(object);
    return it == ix.by_name.end() ? -1 : it->second;
}

const ObjectDef& CardDef::object(std::string_view object_name) const {
    const int i = find(object_name);
    if (i < 0)
        throw CardError("card " + name + " has no object \"" + std::string(object_name) + "\"");
    return objects[static_cast<std::size_t>(i)];
}

const std::vector<int>& CardDef::fields() const {
    return index().fields;
}

namespace {
// Length in bytes of the UTF-8 character that starts with byte c.
std::size_t char_bytes(unsigned char c) {
    // Bytes below 0xC0 count as one, which covers ASCII and also a stray continuation byte, so
    // that a caller moves on by at least one byte whatever the text holds.
    if (c < 0xC0) return 1;
    if (c < 0xE0) return 2;
    if (c < 0xF0) return 3;
    return 4;
}
}  // namespace

std::string text_as_read(const ObjectDef& o, std::string_view text) {
    // A masked text nobody filled in holds just the mask's fixed characters and blanks; it is read
    // as empty, so that it does not pass for an entry.
    if (!o.mask.empty() && text == apply_mask(o.mask, "")) return {};
    return std::string(text);
}

// Value and mask advance together, one character each. A fixed mask character replaces the value's
// character at that place: mask "  -  " with "12/15" gives "12-15". A short value leaves the
// remaining entry positions blank, so "12" gives "12-  ", and whatever goes beyond the mask is
// dropped.
std::string apply_mask(std::string_view mask, std::string_view value) {
    std::string out;
    out.reserve(mask.size());
    std::size_t v = 0;  // byte position in value, kept in step with the mask's characters
    for (std::size_t m = 0; m < mask.size();) {
        // The length is capped by the bytes left, so a character broken off at the end does not
        // lead past the text.
        const std::size_t mn =
            std::min(char_bytes(static_cast<unsigned char>(mask[m])), mask.size() - m);
        std::string_view entry;
        if (v < value.size()) {
            const std::size_t vn =
                std::min(char_bytes(static_cast<unsigned char>(value[v])), value.size() - v);
            entry = value.substr(v, vn);
            v += vn;
        }
        if (mn == 1 && mask[m] == ' ') {
            // An entry position takes the value's character there; a line break or tab
            // (or nothing) leaves it blank.
            if (entry.empty() || entry == "\n" || entry == "\r" || entry == "\t")
                out += ' ';
            else
                out += entry;
        } else {
            out += mask.substr(m, mn);
        }
        m += mn;
    }
    return out;
}

Card::Card(std::shared_ptr<const CardDef> def) : def_(std::move(def)) {
    // slots_ and the definition's objects share their positions; the methods below index both with
    // one number and rely on equal sizes. The slots must exist before clear fills them.
    slots_.resize(def_->objects.size());
    clear();
}

int Card::index_of(std::string_view object) const {
    const int i = def_->find(object);
    if (i < 0)
        throw CardError("card " + def_->name + " has no object \"" + std::string(object) + "\"");
    return i;
}

// Up to three kinds are accepted, as for the numbers; only the first is named in the message.
const ObjectDef& Card::checked(std::string_view object, Kind a, Kind b, Kind c) const {
    const ObjectDef& o = def_->objects[static_cast<std::size_t>(index_of(object))];
    if (o.kind != a && o.kind != b && o.kind != c)
        throw CardError("object \"" + o.name + "\" of card " + def_->name + " is a " +
                        kind_name(o.kind) + ", not a " + kind_name(a));
    return o;
}

Card::Slot& Card::slot(std::string_view object) {
    return slots_[static_cast<std::size_t>(index_of(object))];
}
const Card::Slot& Card::slot(std::string_view object) const {
    return slots_[static_cast<std::size_t>(index_of(object))];
}

const std::string& Card::text(std::string_view object) const {
    checked(object, Kind::text);
    return slot(object).text;
}

namespace {
std::string fit_text(const ObjectDef& o, std::string_view value) {
    return fitted_text(o, value);
}
double fit_number(const ObjectDef& o, double v) {
    return fitted_number(o, v);
}
}  // namespace

std::string fitted_text(const ObjectDef& o, std::string_view value) {
    // Cleaning comes first, so that the mask and the size apply to the text that is really stored.
    // A mask decides the length by itself, and size is not looked at then.
    std::string clean = text::sanitize(value);
    if (!o.mask.empty()) return apply_mask(o.mask, clean);
    if (o.size > 0) return text::cut(clean, static_cast<std::size_t>(o.size));
    return clean;
}

double fitted_number(const ObjectDef& o, double v) {
    if (o.kind == Kind::long_int) return text::to_long(v);
    // A real that is not a number becomes 0, as such a value equals nothing, not even itself, and
    // would upset comparisons and sums.
    if (o.kind == Kind::short_int) return text::to_short(v);
    // An infinite amount (written by another program) is kept, so that it is shown and told
    // as what it is instead of counting as 0.
    return std::isnan(v) ? 0.0 : v;
}

int fitted_choice(const ObjectDef& o, double v) {
    // Choices count from 1, and 0 means none. With three choices, 2 stays 2, while 4 or -1 becomes
    // 0.
    const int n = text::to_long(v);
    return (n >= 1 && n <= static_cast<int>(o.choices.size())) ? n : 0;
}

void Card::set_text(std::string_view object, std::string_view value) {
    const ObjectDef& o = checked(object, Kind::text);
    slot(object).text = fit_text(o, value);
    // The revision rises with each call, even when the stored text is the same as before.
    ++revision_;
}

double Card::number(std::string_view object) const {
    checked(object, Kind::real, Kind::long_int, Kind::short_int);
    return slot(object).number;
}

void Card::set_number(std::string_view object, double value) {
    const ObjectDef& o = checked(object, Kind::real, Kind::long_int, Kind::short_int);
    slot(object).number = fit_number(o, value);
    ++revision_;
}

int Card::choice(std::string_view object) const {
    checked(object, Kind::choice);
    return slot(object).choice;
}

void Card::set_choice(std::string_view object, int n) {
    const ObjectDef& o = checked(object, Kind::choice);
    slot(object).choice = (n >= 1 && n <= static_cast<int>(o.choices.size())) ? n : 0;
    ++revision_;
}

const std::vector<std::string>& Card::list_texts(std::string_view object) const {
    checked(object, Kind::list);
    return slot(object).texts;
}

const std::vector<double>& Card::list_numbers(std::string_view object) const {
    checked(object, Kind::list);
    return slot(object).numbers;
}

std::string Card::list_item(std::string_view object, int index) const {
    const ObjectDef& o = checked(object, Kind::list);
    const Slot& s = slot(object);
    // Lines count from 1. An index below 1 or beyond the last line gives an empty text, not an
    // error, unlike the setters' bad_argument.
    if (index < 1) return {};
    const auto i = static_cast<std::size_t>(index - 1);
    if (o.numeric) return i < s.numbers.size() ? text::number_to_text(s.numbers[i]) : std::string{};
    return i < s.texts.size() ? s.texts[i] : std::string{};
}

namespace {
// Lists without a stated capacity hold as many items as a flow gives them, within reason.
constexpr int unbounded_list = 1 << 20;
int capacity_of(const ObjectDef& o) {
    return o.capacity > 0 ? o.capacity : unbounded_list;
}

// A line of a text list whose card gives the list's text capacity (size) holds its share
// of it, the capacity divided by the lines; a longer text is cut there, so that it never
// takes room from the other lines.
std::string list_line(const ObjectDef& o, std::string_view item) {
    std::string clean = text::sanitize(item);
    if (o.size > 0 && o.capacity > 0)
        return text::cut(clean, static_cast<std::size_t>(o.size / o.capacity));
    return clean;
}
}  // namespace

int Card::set_list_item(std::string_view object, int index, std::string_view item) {
    const ObjectDef& o = checked(object, Kind::list);
    // The index is checked before anything is stored, so a refused call leaves the list and the
    // revision as they were.
    if (index < 1 || index > capacity_of(o)) return status::bad_argument;
    Slot& s = slot(object);
    const auto i = static_cast<std::size_t>(index - 1);
    if (o.numeric) {
        if (s.numbers.size() <= i) s.numbers.resize(i + 1, 0.0);
        s.numbers[i] = text::text_to_number(item);
    } else {
        if (s.texts.size() <= i) s.texts.resize(i + 1);
        s.texts[i] = list_line(o, item);
    }
    ++revision_;
    return status::done;
}

int Card::set_list_number(std::string_view object, int index, double item) {
    const ObjectDef& o = checked(object, Kind::list);
    // A text list takes the number in its written form and goes through set_list_item, which
    // checks the index, cuts the line and raises the revision.
    if (!o.numeric) return set_list_item(object, index, text::number_to_text(item));
    if (index < 1 || index > capacity_of(o)) return status::bad_argument;
    Slot& s = slot(object);
    const auto i = static_cast<std::size_t>(index - 1);
    if (s.numbers.size() <= i) s.numbers.resize(i + 1, 0.0);
    s.numbers[i] = std::isnan(item) ? 0.0 : item;
    ++revision_;
    return status::done;
}

int Card::remove_list_item(std::string_view object, int index) {
    const ObjectDef& o = checked(object, Kind::list);
    Slot& s = slot(object);
    // n is the count before the removal. With three lines and the third selected, removing one
    // moves the selection to 2; removing the only line leaves 0, no selection.
    const int n = o.numeric ? static_cast<int>(s.numbers.size()) : static_cast<int>(s.texts.size());
    if (index < 1 || index > n) return status::bad_argument;
    if (o.numeric)
        s.numbers.erase(s.numbers.begin() + (index - 1));
    else
        s.texts.erase(s.texts.begin() + (index - 1));
    // The highlight stays on the same line number, as long as that line exists.
    if (s.selected > n - 1) s.selected = n - 1;
    ++revision_;
    return status::done;
}

// The list ends up empty, without the items the card file gives it; reset is what puts those back.
void Card::clear_list(std::string_view object) {
    checked(object, Kind::list);
    Slot& s = slot(object);
    s.texts.clear();
    s.numbers.clear();
    s.selected = 0;
    ++revision_;
}

int Card::list_count(std::string_view object) const {
    const ObjectDef& o = checked(object, Kind::list);
    const Slot& s = slot(object);
    return o.numeric ? static_cast<int>(s.numbers.size()) : static_cast<int>(s.texts.size());
}

int Card::selection(std::string_view object) const {
    checked(object, Kind::list);
    return slot(object).selected;
}

void Card::select(std::string_view object, int index) {
    checked(object, Kind::list);
    const int n = list_count(object);
    // An index outside the list takes the selection away instead of being refused.
    slot(object).selected = (index >= 1 && index <= n) ? index : 0;
    ++revision_;
}

Value Card::get(int index) const {
    // at throws for a position outside the card, and this also guards the plain access to slots_
    // on the next line, as both have the same size.
    const ObjectDef& o = def_->objects.at(static_cast<std::size_t>(index));
    const Slot& s = slots_[static_cast<std::size_t>(index)];
    switch (o.kind) {
        case Kind::text:
            return Value::of_text(s.text);
        case Kind::real:
        case Kind::long_int:
        case Kind::short_int:
            return Value::of_number(s.number);
        // A choice travels as a plain number, 0 for none, and set turns it back with
        // fitted_choice.
        case Kind::choice:
            return Value::of_number(s.choice);
        case Kind::list: {
            Value v;
            if (o.numeric) {
                v.type = Value::Type::list_numbers;
                v.numbers = s.numbers;
            } else {
                v.type = Value::Type::list_texts;
                v.texts = s.texts;
            }
            return v;
        }
        case Kind::button:
        case Kind::label:
            break;
    }
    return {};
}

namespace {
// A text the object holds exactly as given: well-formed, within its size, or of its mask's
// very shape (fixed characters in place, no line break or tab in an entry position).
bool fits_as_is(const ObjectDef& o, std::string_view t) {
    if (o.mask.empty())
        return text::well_formed(t) &&
               (o.size <= 0 || text::length(t) <= static_cast<std::size_t>(o.size));
    if (t.size() != o.mask.size()) return false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const auto m = static_cast<unsigned char>(o.mask[i]);
        const auto c = static_cast<unsigned char>(t[i]);
        if (m >= 0x80 || c >= 0x80) return false;
        if (m == ' ' ? (c == '\n' || c == '\r' || c == '\t') : c != m) return false;
    }
    return true;
}
}  // namespace

// Text that already fits is moved in without a copy. Everything else goes to the overload below;
// the cast selects it, since v passed on as an rvalue would call this method again without end.
void Card::set(int index, Value&& v) {
    const ObjectDef& o = def_->objects.at(static_cast<std::size_t>(index));
    if (o.kind == Kind::text && v.type == Value::Type::text && fits_as_is(o, v.text)) {
        slots_[static_cast<std::size_t>(index)].text = std::move(v.text);
        ++revision_;
        return;
    }
    set(index, static_cast<const Value&>(v));
}

void Card::set(int index, const Value& v) {
    const ObjectDef& o = def_->objects.at(static_cast<std::size_t>(index));
    Slot& s = slots_[static_cast<std::size_t>(index)];
    // Text and numbers are turned into one another as the object needs, so a value can come from
    // an object of the other sort.
    const auto as_text = [&] {
        return v.type == Value::Type::number ? text::number_to_text(v.number) : v.text;
    };
    const auto as_number = [&] {
        return v.type == Value::Type::text ? text::text_to_number(v.text) : v.number;
    };
    switch (o.kind) {
        case Kind::text:
            s.text = fit_text(o, as_text());
            break;
        case Kind::real:
        case Kind::long_int:
        case Kind::short_int:
            s.number = fit_number(o, as_number());
            break;
        case Kind::choice:
            s.choice = fitted_choice(o, as_number());
            break;
        case Kind::list:
            // The list is replaced, not added to. Both parts of the value are taken, the part of
            // the list's own type first and the other converted after it, so the order between the
            // two parts is not kept.
            s.texts.clear();
            s.numbers.clear();
            if (o.numeric) {
                s.numbers = v.numbers;
                for (const auto& t : v.texts) s.numbers.push_back(text::text_to_number(t));
            } else {
                for (const auto& t : v.texts) s.texts.push_back(list_line(o, t));
                for (double d : v.numbers) s.texts.push_back(list_line(o, text::number_to_text(d)));
            }
            // Lines beyond the capacity are dropped without a word. resize is reached only when
            // there are too many, so it never adds lines.
            if (o.capacity > 0) {
                if (s.texts.size() > static_cast<std::size_t>(o.capacity))
                    s.texts.resize(o.capacity);
                if (s.numbers.size() > static_cast<std::size_t>(o.capacity))
                    s.numbers.resize(o.capacity);
            }
            // A selection past the new end is taken away; it does not move to the last line as it
            // does in remove_list_item.
            if (s.selected > static_cast<int>(o.numeric ? s.numbers.size() : s.texts.size()))
                s.selected = 0;
            break;
        case Kind::button:
        case Kind::label:
            // Buttons and labels hold no value, so the call changes nothing and the revision
            // stays.
            return;
    }
    ++revision_;
}

// Puts one object back to its opening state: numbers, choice and selection at nothing, a list with
// the items of its card file. It leaves the revision alone, so that clear raises it once for the
// whole card.
void Card::reset(int index) {
    const ObjectDef& o = def_->objects[static_cast<std::size_t>(index)];
    Slot& s = slots_[static_cast<std::size_t>(index)];
    s = Slot{};
    if (o.kind == Kind::text) s.text = o.mask;  // the blank form of a masked text
    if (o.kind == Kind::list) {
        if (o.numeric)
            for (const auto& t : o.items) s.numbers.push_back(text::text_to_number(t));
        else
            s.texts = o.items;
    }
}

void Card::clear() {
    for (std::size_t i = 0; i < slots_.size(); ++i) reset(static_cast<int>(i));
    ++revision_;
}

void Card::choose_object(std::string_view object) {
    index_of(object);  // an unknown name is a programming error, found at once
    chosen_ = std::string(object);
}

CardSet CardSet::from_embedded(std::span<const EmbeddedCard> cards) {
    CardSet set;
    for (const EmbeddedCard& c : cards) set.add(parse_card(c.json, c.file));
    return set;
}

CardSet CardSet::from_folder(const std::string& folder) {
    CardSet set;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    // A folder is listed in no fixed order. Sorting makes the load order the same on each run, and
    // so also which of two cards with one name is reported.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) set.add(load_card_file(f.string()));
    return set;
}

void CardSet::add(std::shared_ptr<const CardDef> def) {
    // The name is copied out because def is given away to the new Card in the same call that uses
    // the name as key.
    const std::string name = def->name;
    if (cards_.count(name))
        throw CardError(def->file + ": a card named " + name + " is loaded already");
    cards_.emplace(name, std::make_unique<Card>(std::move(def)));
}

Card& CardSet::card(std::string_view name) {
    auto it = cards_.find(name);
    if (it == cards_.end()) throw CardError("no card named " + std::string(name) + " is loaded");
    return *it->second;
}

bool CardSet::has(std::string_view name) const {
    return cards_.find(name) != cards_.end();
}

std::vector<std::string> CardSet::names() const {
    std::vector<std::string> out;
    for (const auto& [name, card] : cards_) out.push_back(name);
    return out;
}

namespace {
std::map<std::string, CardSet*, std::less<>>& offered_cards() {
    // The table is made at its first use, so a module may offer its cards while static objects are
    // still being set up.
    static std::map<std::string, CardSet*, std::less<>> offered;
    return offered;
}
}  // namespace

void offer_module_cards(const std::string& module, CardSet& cards) {
    // Only the address is kept: the set must outlive its use through module_cards. A second offer
    // under the same module name replaces the first.
    offered_cards()[module] = &cards;
}

CardSet* module_cards(std::string_view module) {
    auto it = offered_cards().find(module);
    return it == offered_cards().end() ? nullptr : it->second;
}

}  // namespace varnel
