// What a cardfile keeps beside a record (format 3): one row of terms per record that has
// any, with a version of its own, and the record's modifications keyed by their date.
// Records themselves are never touched; deleting a record deletes its terms with it.

#include <limits>

#include "sqlite_store.h"

namespace varnel {

using sqlite::SqliteError;
using sqlite::Statement;
using sqlite::Transaction;

// check_file compares this text character for character with the definition kept in the file, so
// even a change of spacing here makes existing files fail to open.
const char* const record_terms_sql =
    "CREATE TABLE record_terms(record INTEGER PRIMARY KEY, ver INTEGER NOT NULL, "
    "rule_set TEXT NOT NULL, interest_from TEXT NOT NULL, custom_rules TEXT NOT NULL) STRICT";
// The key allows one modification per record and date, and WITHOUT ROWID keeps the rows in that
// order, the one read_terms asks for.
const char* const record_modifications_sql =
    "CREATE TABLE record_modifications(record INTEGER NOT NULL, from_date TEXT NOT NULL, "
    "amount INTEGER NOT NULL, frequency INTEGER NOT NULL, note TEXT NOT NULL, "
    "PRIMARY KEY(record, from_date)) STRICT, WITHOUT ROWID";

// Opens no transaction of its own: write_terms calls it inside one, so that both deletes and the
// new rows take effect together. A record without terms is no error.
void remove_record_terms(sqlite::Database& db, CardfileStore::Id id) {
    Statement terms(db, "DELETE FROM record_terms WHERE record = ?1");
    terms.bind(1, id).run();
    Statement modifications(db, "DELETE FROM record_modifications WHERE record = ?1");
    modifications.bind(1, id).run();
}

namespace {

// Gives 0 when the record has no row, so 0 stands for "no terms yet" in the check write_terms
// makes.
std::int64_t stored_version(sqlite::Database& db, CardfileStore::Id id) {
    Statement st(db, "SELECT ver FROM record_terms WHERE record = ?1");
    st.bind(1, id);
    return st.step() ? st.column_int(0) : 0;
}

}  // namespace

// A record without a row keeps the defaults of RecordTerms; its modifications are read either way,
// in order of their date text.
RecordTerms SqliteStore::read_terms(Id id) {
    check_open();
    begin_reading();
    RecordTerms terms;
    try {
        Statement t(db_,
                    "SELECT ver, rule_set, interest_from, custom_rules FROM record_terms "
                    "WHERE record = ?1");
        t.bind(1, id);
        if (t.step()) {
            terms.version = t.column_int(0);
            terms.rule_set = stored_text(t.column_text(1));
            terms.interest_from = stored_text(t.column_text(2));
            terms.custom_rules = stored_text(t.column_text(3));
        }
        Statement m(db_,
                    "SELECT from_date, amount, frequency, note FROM record_modifications "
                    "WHERE record = ?1 ORDER BY from_date");
        m.bind(1, id);
        while (m.step()) {
            // The range is checked on the 64-bit value before it is narrowed: 4294967297 becomes 0
            // here, where a cast first could turn it into 1.
            const std::int64_t frequency = m.column_int(2);
            terms.modifications.push_back(
                {stored_text(m.column_text(0)), m.column_int(1),
                 frequency < 0 || frequency > 3 ? 0 : static_cast<int>(frequency),
                 stored_text(m.column_text(3))});
        }
    } catch (const SqliteError& e) {
        rethrow(e, "reading it");
    }
    return terms;
}

// Replaces the whole set of terms, provided the caller's version is still the stored one. Terms
// read at version 4 are saved as 5, and 5 is returned for the next save; saving with 4 again
// throws TermsChanged.
std::int64_t SqliteStore::write_terms(Id id, const RecordTerms& terms) {
    check_open();
    end_reading();  // a write takes the file lock for itself
    try {
        Transaction tx(db_);
        const CleanWrite before = clean_before_write();
        Statement there(db_, "SELECT 1 FROM records WHERE id = ?1");
        // Without this check, terms could be written for a record that is gone. The flag tells the
        // two cases apart: true for a removed record, false for newer terms.
        if (!there.bind(1, id).step())
            throw TermsChanged(path_ + " no longer holds that record: another program removed it.",
                               true);
        if (stored_version(db_, id) != terms.version)
            throw TermsChanged(path_ +
                                   " holds newer terms of that record: another program "
                                   "changed them.",
                               false);
        const std::int64_t now = terms.version;
        // Past the largest value the count restarts at 1, not 0, which would read as having no
        // row.
        const std::int64_t next = now == std::numeric_limits<std::int64_t>::max() ? 1 : now + 1;
        // Clears modifications the caller has dropped from the list, and makes room for the plain
        // INSERT below, which would fail on an existing row.
        remove_record_terms(db_, id);
        Statement t(db_,
                    "INSERT INTO record_terms(record, ver, rule_set, interest_from, custom_rules) "
                    "VALUES (?1, ?2, ?3, ?4, ?5)");
        t.bind(1, id)
            .bind(2, next)
            .bind(3, terms.rule_set)
            .bind(4, terms.interest_from)
            .bind(5, terms.custom_rules)
            .run();
        // If two modifications in the list share a date, the later one replaces the earlier.
        Statement m(db_,
                    "INSERT OR REPLACE INTO record_modifications(record, from_date, amount, "
                    "frequency, note) VALUES (?1, ?2, ?3, ?4, ?5)");
        for (const RecordTerms::Modification& mod : terms.modifications)
            m.bind(1, id)
                .bind(2, mod.from)
                .bind(3, mod.amount)
                .bind(4, mod.frequency)
                .bind(5, mod.note)
                .run();
        keep_clean(before, true);  // the records themselves are as they were
        tx.commit();
        return next;
    } catch (const SqliteError& e) {
        rethrow(e, "saving what the case keeps beside its record");
    }
}

}  // namespace varnel
