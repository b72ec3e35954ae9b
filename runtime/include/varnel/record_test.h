#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <varnel/card.h>
#include <varnel/value.h>

namespace varnel {

// The date key of a month-day-year text: characters 7-10, 1-2 and 4-5 copied into an
// emptied scratch text as its characters 1-4, 5-6 and 7-8 (copy_text), read as a number
// from position 1 (text_to_long). A date typed in part gives what those conversions give.
std::int32_t date_key(std::string_view date);

// True when a stored text is well-formed UTF-8 without control characters: every step
// from the file to the card (stored_text, the card's own rules) leaves it as it is.
bool kept_as_stored(std::string_view text);

// A test of a record that a store can answer without reading each record into the card.
// Each condition is checked on the value the field's object would hold after the record is
// read into the card (texts made well-formed, masked and cut to size; numbers finite;
// choices in range), with the comparison rules of the flows: texts whole, A-Z case-blind,
// trailing spaces counted; a prefix as the first characters of the field, copied; numbers
// as reals. All conditions must hold; a test without conditions passes every record.
class RecordTest {
  public:
    enum class Op {
        text_equals,       // the entry with the whole field
        prefix_equals,     // the entry with the field's first `length` characters
        number_equals,     // the entry with the field's number
        choice_is,         // the field's choice is `number`
        date_key_between,  // low <= the field's date key <= high
        date_key_above,    // the field's date key > high
    };
    struct Condition {
        int field = 0;  // index among the card's fields, in storage order
        ObjectDef object;
        Op op = Op::text_equals;
        std::string text;
        std::size_t length = 0;
        double number = 0;
        std::int32_t low = 0;
        std::int32_t high = 0;
    };

    RecordTest() = default;

    // Conditions on the fields of def by object name; a name that is no field of the card
    // throws CardError.
    RecordTest& text_equals(const CardDef& def, std::string_view object, std::string entry);
    RecordTest& prefix_equals(const CardDef& def, std::string_view object, std::string entry,
                              int length);
    RecordTest& number_equals(const CardDef& def, std::string_view object, double entry);
    RecordTest& choice_is(const CardDef& def, std::string_view object, int choice);
    RecordTest& date_key_between(const CardDef& def, std::string_view object, std::int32_t low,
                                 std::int32_t high);
    RecordTest& date_key_above(const CardDef& def, std::string_view object, std::int32_t high);

    const std::vector<Condition>& conditions() const { return conditions_; }

    // Whether a record passes, given its values as a store hands them to a card (every
    // field, storage order).
    bool passes(const std::vector<Value>& stored) const;
    // One condition on the stored value of its field: a text, or a number.
    static bool holds(const Condition& c, std::string_view stored_text);
    static bool holds(const Condition& c, double stored_number);

  private:
    Condition& add(const CardDef& def, std::string_view object, Op op);
    std::vector<Condition> conditions_;
};

}  // namespace varnel
