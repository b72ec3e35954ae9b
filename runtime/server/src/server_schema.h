#pragma once

// The layout of an office's files on the server, all in the schema "varnel" of one
// database, owned by the role that first used the empty database (the office's owner):
//   varnel.meta      key/value rows: the layout's version (schema_version)
//   varnel.files     one row per cardfile: id (never given twice), name, card, what its
//                    records are called, the next record id, the sort state
//   varnel.fields    one row per field of each file: index (from 1), name, kind, size, mask
//   varnel.r<ID>     the records of file ID: id (never used twice in the file), pos (file
//                    order, with gaps), ver (raised by every change), f1..fN
//   varnel.terms, varnel.modifications  what a file keeps beside a record (a case's
//                    interest terms and its order's modifications), with a version
//   varnel.marks     where a file's records came from: an import's fingerprint of each
//                    source line, the record and a note; it counts while the record is there
//   varnel.history   every add, change and delete: who (the clerk's role), when, the record
//                    before and after; written by triggers in the writing transaction,
//                    readable by clerks, never writable by them
// Clerks are members of the group role varnel_clerks, which may read and write records,
// create and replace files (through functions that run as the owner) and read the
// history, and nothing more. Changes are told to other programs with NOTIFY on the
// channel varnel_<ID>: "a" for records added, "c ID" changed, "d ID" removed.

#include <string>

#include "pg.h"

namespace varnel::server {

inline constexpr int schema_version = 5;
inline constexpr const char* clerks_role = "varnel_clerks";

// Makes sure the database holds the current layout: creates it in an empty database,
// brings an older one up to date step by step, each step in the same transaction. Only
// the owner (or a role allowed to create in the database) can create or update it; a
// clerk finding it missing or older is refused with a sentence that says so. Throws
// StoreError.
void ensure_schema(pg::Connection& c, const std::string& where);

// The sort's date key of a column, as varnel.sort_date gives it, with the function's short
// way for a date of ten characters written out in the statement: the server runs a STRICT
// SQL function holding a CASE through its function executor row by row (it cannot inline
// it), several times slower than the expression itself.
std::string sort_date_expr(const std::string& column);

// Applies the layout's steps up to version `to` only, for tests of the steps.
void migrate_to(pg::Connection& c, int to);

}  // namespace varnel::server
