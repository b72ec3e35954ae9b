#pragma once

// The schema of a cardfile (sqlite_store.h tells its tables): how a new file's tables are
// made, and the column names the statements use.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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
// The name of the index on these fields: "records_by_f3", "records_by_f7_f6".
std::string index_name(const IndexFields& index);
// The fields of an index by its name, or nothing when the name is none of ours.
std::vector<int> index_fields(std::string_view name, std::size_t fields);
// What an index keeps of a field, as the statements that use it compare: a text by
// SQLite's NOCASE (whole texts, A-Z case-blind, trailing spaces counted), a month-day-year
// date by its date key, a number as it is.
std::string index_term(const StoredField& field, std::size_t column);
std::string index_sql(const std::vector<StoredField>& fields, const IndexFields& index);
// The date key of a month-day-year text column, as record_test.h's date_key reads it:
// characters 7-10, 1-2 and 4-5 side by side, the number their leading digits spell.
std::string date_key_sql(const std::string& column);

// Makes the tables and indexes of a new, empty cardfile of this card in db, with its
// header fields; the new file is marked clean. The journal of db stays in memory (a new
// file being built is seen by nobody else).
void write_schema(sqlite::Database& db, const SqliteStore::CardName& card,
                  const std::vector<StoredField>& fields, const std::vector<IndexFields>& indexes);

// The clean mark (sqlite_store.h): whether the file is still as the program left it,
// inside a transaction that has read the file; and marking it so after this transaction.
bool clean_mark_holds(sqlite::Database& db);
// The same with the store's prepared "SELECT value FROM meta WHERE key = ?1", reset after.
bool clean_mark_holds(sqlite::Database& db, sqlite::Statement& meta_get);
void set_clean_mark(sqlite::Database& db, std::uint32_t counter_before);
// Whether every indexed field of every record holds what the card would hold for it.
bool indexed_fields_clean(sqlite::Database& db, const std::vector<StoredField>& fields,
                          const std::vector<IndexFields>& indexes);

}  // namespace varnel
