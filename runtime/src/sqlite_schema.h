#pragma once

// The schema of a cardfile (sqlite_store.h tells its tables): how a new file's tables are
// made, and the column names the statements use.

#include <cstddef>
#include <string>
#include <vector>

#include "sqlite_db.h"
#include "sqlite_store.h"

namespace varnel {

// The word a field's kind is kept as in the fields table ("" for no storable kind).
const char* kind_word(Kind k);
const char* column_type(Kind k);
// The column of a field (from 0): "f1", "f2", ...
std::string column(std::size_t field);
// "f1, f2, ..., fN" (prefix before each name), or "" for no fields.
std::string columns(std::size_t n, const char* prefix = "");
// Makes the tables of a new, empty cardfile of this card in db, with its header fields;
// the journal of db stays in memory (a new file being built is seen by nobody else).
void write_schema(sqlite::Database& db, const SqliteStore::CardName& card,
                  const std::vector<StoredField>& fields);

}  // namespace varnel
