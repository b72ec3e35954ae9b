#pragma once

// The fields of a cardfile as every store sees them, and the rules by which the sort
// compares them, shared by the local file store and the server store.

#include <cstdint>
#include <string>
#include <vector>

#include <varnel/card.h>

namespace varnel {

// A record field as the store sees it: the card's data object in card order.
struct StoredField {
    std::string name;
    Kind kind = Kind::text;  // text, real, long_int, short_int or choice
    int size = 0;            // texts: most characters
    std::string mask;        // texts: "" or the entry mask
    int choices = 0;         // choices: how many
};

// The fields of an index of the records (storage order, from 0), main field first.
using IndexFields = std::vector<int>;

// How the sort compares a field.
enum class SortRule { text, date, number };
SortRule sort_rule(const StoredField& field);
// Where a record at place `mine` goes for the order, given the places of the records
// that must stand before and after it (has_before / has_after false: none): nowhere when
// it stands between them already, else halfway between them, a gap past the one before
// or a gap short of the one after; renumber when the two are too close for one between.
struct NewPlace {
    enum { in_place, renumber, move } what;
    std::int64_t to = 0;
};
NewPlace place_between(bool has_before, std::int64_t before, bool has_after, std::int64_t after,
                       std::int64_t mine, std::int64_t gap);
// The sort state's words for a sort by keys (field indices): each key's rule and field
// number ("t1,d10"), the same in every store so that a copied sort state holds.
std::string encode_sort_keys(const std::vector<StoredField>& fields, const std::vector<int>& keys);
// A 10-character mask of two, two and four entry positions split by one fixed character
// ("  -  -    ", "  /  /    "): a month-day-year date.
bool is_date_mask(const std::string& mask);

// The fields of a card's cardfile: its data objects in card order (cardfile.cpp).
std::vector<StoredField> stored_fields(const CardDef& def);
// The indexes a card's cardfile keeps, as the card names them (cardfile.cpp).
std::vector<IndexFields> stored_indexes(const CardDef& def);

// What the records of a card are called: its own wording ("case records"), else
// "records of <card>".
std::string records_of(const CardDef& def);

// A stored text as a read hands it to the card: malformed UTF-8 and NULs replaced.
std::string stored_text(std::string s);

}  // namespace varnel
