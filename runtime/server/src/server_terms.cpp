// What a server file keeps beside a record (varnel.terms and varnel.modifications, step 3
// of the layout): one row of terms per record that has any, with a version of its own, and
// the record's modifications by date. Records themselves are never touched; a record's
// delete removes its terms in the same transaction (the records table's trigger).
#include <limits>

#include "server_store.h"

namespace varnel::server {

RecordTerms ServerStore::read_terms(Id id) {
    return guarded("reading", [&] {
        RecordTerms terms;
        pg::Result t = exec(
            "SELECT ver, rule_set, interest_from, custom_rules FROM varnel.terms WHERE file_id = "
            "$1 AND record = $2",
            pg::Params().int64(file_id_).int64(id));
        if (t.rows() == 1) {
            terms.version = t.int64(0, 0);
            terms.rule_set = std::string(t.text(0, 1));
            terms.interest_from = std::string(t.text(0, 2));
            terms.custom_rules = std::string(t.text(0, 3));
        }
        pg::Result m = exec(
            "SELECT from_date, amount, frequency, note FROM varnel.modifications WHERE file_id = "
            "$1 AND record = $2 ORDER BY from_date COLLATE \"C\"",
            pg::Params().int64(file_id_).int64(id));
        for (int i = 0; i < m.rows(); ++i) {
            const std::int64_t frequency = m.int64(i, 2);
            terms.modifications.push_back(
                {std::string(m.text(i, 0)), m.int64(i, 1),
                 frequency < 0 || frequency > 3 ? 0 : static_cast<int>(frequency),
                 std::string(m.text(i, 3))});
        }
        return terms;
    });
}

// In one transaction, with the file's row locked as every write of the file: only while the
// record is there and its terms are still the version read.
std::int64_t ServerStore::write_terms(Id id, const RecordTerms& terms) {
    release();
    return guarded("saving what the case keeps beside its record in", [&] {
        pg::Transaction tx(conn_);
        lock_file();
        if (run("exists", pg::Params().int64(id)).rows() == 0)
            throw TermsChanged(say("no longer holds that record: another program removed it."),
                               true);
        pg::Result v = exec("SELECT ver FROM varnel.terms WHERE file_id = $1 AND record = $2",
                            pg::Params().int64(file_id_).int64(id));
        if ((v.rows() == 1 ? v.int64(0, 0) : 0) != terms.version)
            throw TermsChanged(
                say("holds newer terms of that record: another program changed them."), false);
        const std::int64_t next =
            terms.version == std::numeric_limits<std::int64_t>::max() ? 1 : terms.version + 1;
        exec("DELETE FROM varnel.terms WHERE file_id = $1 AND record = $2; ",
             pg::Params().int64(file_id_).int64(id));
        exec("DELETE FROM varnel.modifications WHERE file_id = $1 AND record = $2",
             pg::Params().int64(file_id_).int64(id));
        exec(
            "INSERT INTO varnel.terms(file_id, record, ver, rule_set, interest_from, "
            "custom_rules) VALUES ($1, $2, $3, $4, $5, $6)",
            pg::Params()
                .int64(file_id_)
                .int64(id)
                .int64(next)
                .text(stored_text(terms.rule_set))
                .text(stored_text(terms.interest_from))
                .text(stored_text(terms.custom_rules)));
        for (const RecordTerms::Modification& mod : terms.modifications)
            exec(
                "INSERT INTO varnel.modifications(file_id, record, from_date, amount, frequency, "
                "note) VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (file_id, record, from_date) "
                "DO UPDATE SET amount = excluded.amount, frequency = excluded.frequency, "
                "note = excluded.note",
                pg::Params()
                    .int64(file_id_)
                    .int64(id)
                    .text(stored_text(mod.from))
                    .int64(mod.amount)
                    .int64(mod.frequency)
                    .text(stored_text(mod.note)));
        tx.commit();
        return next;
    });
}

}  // namespace varnel::server
