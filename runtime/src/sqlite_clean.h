#pragma once

// Whether a stored value is what the card would hold for it once read: the texts and
// numbers a read hands on unchanged. Only then does an index on the stored values answer
// what a test of the card's values would (sqlite_store.h, the clean mark).

#include <string_view>

#include "sqlite_store.h"

namespace varnel {

// A text well-formed, without control characters, within its size or exactly its mask.
bool clean_text(const StoredField& field, std::string_view stored);
// A number finite and within what the field's kind holds (a choice one of its choices or 0).
bool clean_number(const StoredField& field, double stored);
bool clean_value(const StoredField& field, const Value& value);

}  // namespace varnel
