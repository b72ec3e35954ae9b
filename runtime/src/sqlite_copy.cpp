// Copying a cardfile: a consistent snapshot of it into a new file.
#include "sqlite_connection.h"
#include "sqlite_schema.h"
#include "sqlite_store.h"

namespace varnel {

using sqlite::Database;
using sqlite::SqliteError;
using sqlite::Transaction;
namespace code = sqlite::code;

namespace {

// Whether a database is a cardfile whose clean mark holds (sqlite_store.h); inside a
// transaction that has read it.
bool cardfile_clean(Database& db) {
    try {
        return clean_mark_holds(db);
    } catch (const SqliteError&) {
        return false;  // no meta table: not a cardfile of format 5
    }
}

}  // namespace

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
        const bool clean = cardfile_clean(source);
        source.backup_into(copy);
        source.exec("COMMIT");
        source.close();
        // Every page of the copy read and its b-trees checked; that each index holds what its
        // table holds is SQLite's own doing, and checking it entry by entry took most of a
        // copy's time once a file keeps several indexes.
        if (copy.query_text("PRAGMA quick_check(1)") != "ok") {
            throw StoreError(say(from, "is damaged; no copy was made."), FileProblem::damaged);
        }
        // The copy holds what the file held: clean when it was (its own counter differs).
        if (clean) {
            Transaction tx(copy);
            set_clean_mark(copy, copy.change_counter());
            tx.commit();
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
