#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The value rules of the card run time: texts are UTF-8 and their lengths count
// characters (code points); equality is whole-text and blind to the case of A-Z only.
namespace varnel::text {

// Number of characters (UTF-8 code points) in s.
std::size_t length(std::string_view s);

// The first n characters of s (whole characters, never a broken sequence).
std::string cut(std::string_view s, std::size_t n);

// Characters [start, start+count) of s, positions from 0; clipped to s.
std::string substring(std::string_view s, std::size_t start, std::size_t count);

// Byte offset of character index i (or s.size() when past the end).
std::size_t byte_offset(std::string_view s, std::size_t i);

// Whole-text equality, A-Z case-blind, trailing spaces counted.
bool equal(std::string_view a, std::string_view b);

// Three-way comparison, A-Z case-blind (bytes otherwise): <0, 0, >0.
int compare(std::string_view a, std::string_view b);

// Replaces malformed UTF-8 with U+FFFD so that stored texts are always valid.
std::string sanitize(std::string_view s);
// True when sanitize leaves s as it is (s is well-formed UTF-8).
bool well_formed(std::string_view s);

// Division as the run time does it: a division by zero gives 0.
double divide(double a, double b);

// The largest amount counted, shown and typed to the cent: thirteen digits before the
// decimal sign, where a double still holds every cent exactly.
inline constexpr double largest_money = 9'999'999'999'999.99;
// Whether an amount can be counted to the cent: finite and no larger than largest_money
// either way. An amount that cannot be (one written into a file by another program) is
// left out of totals, and the flow that leaves it out says so.
bool countable_money(double amount);

// Real to integer, truncating toward zero and clamping to the target range.
std::int32_t to_long(double v);
std::int16_t to_short(double v);

// Shortest text that reads back as v ("5", "-2.5"); used when a number meets a text.
std::string number_to_text(double v);

// Leading number of a text ("12.5abc" -> 12.5, "" -> 0); used when a text meets a number.
double text_to_number(std::string_view s);

}  // namespace varnel::text
