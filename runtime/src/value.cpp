#include <varnel/text_rules.h>
#include <varnel/value.h>

namespace varnel {

const char* kind_name(Kind k) {
    switch (k) {
        case Kind::text:
            return "text";
        case Kind::real:
            return "real";
        case Kind::long_int:
            return "long";
        case Kind::short_int:
            return "short";
        case Kind::choice:
            return "choice";
        case Kind::list:
            return "list";
        case Kind::button:
            return "button";
        case Kind::label:
            return "label";
    }
    return "?";
}

namespace {

std::string as_text(const Value& v) {
    if (v.type == Value::Type::text) return v.text;
    if (v.type == Value::Type::number) return text::number_to_text(v.number);
    return {};
}

double as_number(const Value& v) {
    if (v.type == Value::Type::number) return v.number;
    if (v.type == Value::Type::text) return text::text_to_number(v.text);
    return 0;
}

}  // namespace

bool values_equal(const Value& left, const Value& right) {
    switch (left.type) {
        case Value::Type::text:
            return text::equal(left.text, as_text(right));
        case Value::Type::number:
            return left.number == as_number(right);
        case Value::Type::list_texts:
            return right.type == left.type && left.texts == right.texts;
        case Value::Type::list_numbers:
            return right.type == left.type && left.numbers == right.numbers;
        case Value::Type::none:
            return right.type == Value::Type::none;
    }
    return false;
}

}  // namespace varnel
