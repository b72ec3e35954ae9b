#include <varnel/record_test.h>

#include <limits>

#include <varnel/record_names.h>
#include <varnel/services.h>
#include <varnel/text_rules.h>

namespace varnel {
namespace {

// Printable ASCII only: a text that the card's rules leave as it is, byte for byte, when
// it fits its size or mask (the common case, checked without building a copy).
bool plain(std::string_view s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            return false;
    return true;
}

}  // namespace

bool kept_as_stored(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            if (c < 0x20 || c == 0x7F) return false;
            ++i;
            continue;
        }
        // Well-formed sequences only: no overlong forms, surrogates or values past U+10FFFF.
        std::size_t n = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
            n = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            n = 3;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (i + n > s.size()) return false;
        const auto c1 = static_cast<unsigned char>(s[i + 1]);
        if (c1 < low || c1 > high) return false;
        for (std::size_t k = 2; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

namespace {

// The text the object holds for a stored text: the stored text itself when the card
// would keep it unchanged, else the fitted copy in buffer.
std::string_view card_text(const ObjectDef& o, std::string_view stored, std::string& buffer) {
    if (!o.mask.empty()) {
        if (plain(stored) && stored.size() == o.mask.size()) {
            bool same = true;
            for (std::size_t i = 0; same && i < stored.size(); ++i)
                same = o.mask[i] == ' ' || o.mask[i] == stored[i];
            if (same) return stored;
        }
    } else if (kept_as_stored(stored) &&
               (o.size <= 0 || text::length(stored) <= static_cast<std::size_t>(o.size))) {
        return stored;
    }
    buffer = fitted_text(o, stored);
    return buffer;
}

// A-Z case-blind equality, as text::equal.
bool same_text(std::string_view a, std::string_view b) {
    return text::equal(a, b);
}

}  // namespace

std::int32_t date_key(std::string_view date) {
    // The digits the scratch text starts with, built straight from a plain date of ten
    // characters; anything else goes the long way through the text services.
    if (date.size() == 10 && plain(date)) {
        const char scratch[8] = {date[6], date[7], date[8], date[9],
                                 date[0], date[1], date[3], date[4]};
        long long v = 0;
        for (const char c : scratch) {
            if (c < '0' || c > '9') break;
            v = v * 10 + (c - '0');
        }
        return static_cast<std::int32_t>(v);
    }
    std::string scratch;
    services::copy_text(date, 7, work_text_capacity, scratch, 1, 4);
    services::copy_text(date, 1, work_text_capacity, scratch, 5, 2);
    services::copy_text(date, 4, work_text_capacity, scratch, 7, 2);
    return services::text_to_long(scratch, 1);
}

RecordTest::Condition& RecordTest::add(const CardDef& def, std::string_view object, Op op) {
    const int index = def.find(object);
    const std::vector<int>& fields = def.fields();
    int field = -1;
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i] == index) field = static_cast<int>(i);
    if (field < 0)
        throw CardError(def.name + " has no field named \"" + std::string(object) + "\"");
    Condition c;
    c.field = field;
    c.object = def.objects[static_cast<std::size_t>(index)];
    c.op = op;
    conditions_.push_back(std::move(c));
    return conditions_.back();
}

RecordTest& RecordTest::text_equals(const CardDef& def, std::string_view object,
                                    std::string entry) {
    add(def, object, Op::text_equals).text = std::move(entry);
    return *this;
}

RecordTest& RecordTest::prefix_equals(const CardDef& def, std::string_view object,
                                      std::string entry, int length) {
    Condition& c = add(def, object, Op::prefix_equals);
    c.text = std::move(entry);
    c.length = length < 0 ? 0 : static_cast<std::size_t>(length);
    return *this;
}

RecordTest& RecordTest::number_equals(const CardDef& def, std::string_view object, double entry) {
    add(def, object, Op::number_equals).number = entry;
    return *this;
}

RecordTest& RecordTest::choice_is(const CardDef& def, std::string_view object, int choice) {
    add(def, object, Op::choice_is).number = choice;
    return *this;
}

RecordTest& RecordTest::date_key_between(const CardDef& def, std::string_view object,
                                         std::int32_t low, std::int32_t high) {
    Condition& c = add(def, object, Op::date_key_between);
    c.low = low;
    c.high = high;
    return *this;
}

RecordTest& RecordTest::date_key_above(const CardDef& def, std::string_view object,
                                       std::int32_t high) {
    add(def, object, Op::date_key_above).high = high;
    return *this;
}

bool RecordTest::holds(const Condition& c, std::string_view stored_text) {
    if (c.object.kind != Kind::text) return holds(c, text::text_to_number(stored_text));
    std::string buffer;
    const std::string_view held = card_text(c.object, stored_text, buffer);
    switch (c.op) {
        case Op::text_equals:
            return same_text(c.text, held);
        case Op::prefix_equals: {
            // The first characters as copy_text leaves them in an emptied compare buffer.
            const std::size_t count = std::min<std::size_t>(c.length, work_text_capacity);
            if (kept_as_stored(held))
                return same_text(c.text, held.substr(0, text::byte_offset(held, count)));
            if (count == 0) return same_text(c.text, "");
            std::string prefix;
            services::copy_text(held, 1, work_text_capacity, prefix, 1, static_cast<int>(count));
            return same_text(c.text, prefix);
        }
        case Op::number_equals:
            return c.number == text::text_to_number(held);
        case Op::choice_is:
            return false;
        case Op::date_key_between: {
            const std::int32_t key = date_key(held);
            return key >= c.low && key <= c.high;
        }
        case Op::date_key_above:
            return date_key(held) > c.high;
    }
    return false;
}

bool RecordTest::holds(const Condition& c, double stored_number) {
    if (c.object.kind == Kind::text) return holds(c, text::number_to_text(stored_number));
    switch (c.op) {
        case Op::number_equals:
            return c.number == fitted_number(c.object, stored_number);
        case Op::choice_is:
            return c.object.kind == Kind::choice
                       ? fitted_choice(c.object, stored_number) == static_cast<int>(c.number)
                       : fitted_number(c.object, stored_number) == c.number;
        case Op::text_equals:
            return same_text(c.text, text::number_to_text(fitted_number(c.object, stored_number)));
        default:
            return false;
    }
}

bool RecordTest::passes(const std::vector<Value>& stored) const {
    for (const Condition& c : conditions_) {
        if (c.field < 0 || static_cast<std::size_t>(c.field) >= stored.size()) return false;
        const Value& v = stored[static_cast<std::size_t>(c.field)];
        const bool ok = v.type == Value::Type::text ? holds(c, v.text) : holds(c, v.number);
        if (!ok) return false;
    }
    return true;
}

}  // namespace varnel
