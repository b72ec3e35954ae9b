#pragma once

// How a record test is answered through one of the file's indexes (sqlite_queries.cpp):
// the index, the terms on it, and whether those terms alone give exactly the records that
// pass. Only for a clean file (sqlite_store.h), whose stored values are the card's.

#include <cstdint>
#include <string>
#include <vector>

#include <varnel/record_test.h>

#include "sqlite_store.h"

namespace varnel {

struct IndexPlan {
    enum class Way {
        scan,   // no index helps: every record is tested
        none,   // no record can pass (an entry longer than the characters compared)
        index,  // the records the terms select on the index, tested unless exact
    };
    struct Bind {
        enum class Type { integer, real, text } type = Type::integer;
        std::int64_t integer = 0;
        double real = 0;
        std::string text;
    };
    Way way = Way::scan;
    std::string index;  // its name, for INDEXED BY
    std::string where;  // terms on it, with parameters ?1, ?2, ... in the order of binds
    std::vector<Bind> binds;
    bool exact = false;  // the terms select exactly the records that pass
};

IndexPlan plan_for(const RecordTest& test, const std::vector<StoredField>& fields,
                   const std::vector<IndexFields>& indexes);

// The lower and upper bounds, as NOCASE compares texts, of the texts that begin with
// prefix: the prefix with A-Z made small, and the same with its last byte raised.
std::pair<std::string, std::string> nocase_prefix_range(std::string prefix);

}  // namespace varnel
