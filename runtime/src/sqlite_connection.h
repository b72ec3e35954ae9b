#pragma once

// What every connection to a cardfile shares: how it is set up for a file that may come
// from anywhere, and how a failure of SQLite is told to the person.

#include <string>
#include <string_view>

#include <varnel/cardfile.h>

#include "sqlite_db.h"

namespace varnel {

// "PATH rest": a sentence that names the file.
std::string say(const std::string& path, std::string_view rest);
// Sets up a connection for a file that may come from anywhere. A statement may have at
// most most_variables parameters (a query of our own needs few; a file's own SQL never runs).
inline constexpr int most_variables = 300;
void harden(sqlite::Database& db);
// The failure of SQLite on path while doing something ("saving the record"), as a
// sentence and its kind.
StoreError reason_for(const sqlite::SqliteError& e, const std::string& path, const char* doing);
// Syncs a file (or, with folder, a folder) to the disk; a path that cannot be opened is
// passed over.
void fsync_path(const std::string& path, bool folder);
// The folder a path is in ("." for a bare name).
std::string folder_of(const std::string& path);

}  // namespace varnel
