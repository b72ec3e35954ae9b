// Copying a cardfile: a consistent snapshot of it into a new file.
#include "sqlite_connection.h"
#include "sqlite_store.h"

namespace varnel {

using sqlite::Database;
using sqlite::SqliteError;
namespace code = sqlite::code;

void copy_database(const std::string& from, const std::string& to) {
    try {
        // Read-write when it may be, so that a journal left by a crashed writer is rolled
        // back before the copy is taken; else read-only.
        Database source;
        try {
            source = Database(from, sqlite::open_flag::readwrite | sqlite::open_flag::nofollow);
        } catch (const SqliteError& e) {
            const int p = e.primary();
            if (p != code::readonly && p != code::perm && p != code::cantopen) throw;
            source = Database(from, sqlite::open_flag::readonly | sqlite::open_flag::nofollow);
        }
        harden(source);
        Database copy(to, sqlite::open_flag::readwrite | sqlite::open_flag::nofollow);
        harden(copy);
        // Nobody else sees the copy yet: its journal stays in memory, so that nothing but
        // the copy itself is written beside its name.
        copy.exec("PRAGMA journal_mode=MEMORY");
        // The read transaction holds the file still for the whole copy: a writer in another
        // program waits (up to its busy wait) instead of changing pages under the copy.
        source.exec("BEGIN");
        source.query_int("SELECT count(*) FROM sqlite_schema");
        source.backup_into(copy);
        source.exec("COMMIT");
        source.close();
        if (copy.query_text("PRAGMA integrity_check(1)") != "ok") {
            throw StoreError(say(from, "is damaged; no copy was made."), FileProblem::damaged);
        }
        copy.close();
    } catch (const SqliteError& e) {
        if (e.primary() == code::notadb)
            throw StoreError(say(from, "is not a database."), FileProblem::not_cardfile);
        if (e.primary() == code::corrupt) {
            throw StoreError(say(from, "is damaged; no copy was made."), FileProblem::damaged);
        }
        throw reason_for(e, from, "copying it");
    }
}

}  // namespace varnel
