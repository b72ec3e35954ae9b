#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace varnel {

// Kinds of card objects.
enum class Kind { text, real, long_int, short_int, choice, list, button, label };

const char* kind_name(Kind k);  // "text", "real", "long", "short", "choice", "list", ...

// The value of one object as a flow reads or writes it. Lists are held item by item
// (texts, or numbers for a number list); buttons and labels hold none.
struct Value {
    enum class Type { none, text, number, list_texts, list_numbers };
    Type type = Type::none;
    std::string text;
    double number = 0;
    std::vector<std::string> texts;
    std::vector<double> numbers;

    static Value of_text(std::string s) { return {Type::text, std::move(s), 0, {}, {}}; }
    static Value of_number(double v) { return {Type::number, {}, v, {}, {}}; }
};

// The comparison rule of conditions: the right operand takes the left one's kind.
// Texts compare whole and A-Z case-blind; numbers (reals, integers, choices) as reals.
bool values_equal(const Value& left, const Value& right);

}  // namespace varnel
