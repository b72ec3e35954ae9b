#pragma once

// The statements a store keeps prepared for its connection (sqlite_store.cpp prepares
// them; the sort uses those for moving one record into place).

#include <map>
#include <string>

#include "sqlite_db.h"
#include "sqlite_store.h"

namespace varnel {

struct SqliteStore::Statements {
    using Statement = sqlite::Statement;
    Statement first, last, walk, previous, exists, count, read, max_pos, insert, update, remove,
        meta_get, meta_set, at_or_after, data_version, not_by_gap, min_pos, at_pos, begin, commit,
        application_id;
    // Moving one record into place.
    Statement first_other, last_other, before_pos, own_pos, set_pos;
    std::string probe_keys;  // the key list probe was prepared for
    Statement probe;
    std::map<std::size_t, Statement> inserts;  // inserting many records at once, by rows
};

}  // namespace varnel
