// The marks of where a server file's records came from (varnel.marks, step 4 of the
// layout): an import keeps one per record it writes, in the same transaction as the
// records, so that a second import of the same lines is told. A mark counts while its
// record is in the file.
#include <stdexcept>
#include <string>

#include "server_store.h"

namespace varnel::server {
namespace {

// Rows of one INSERT of marks: far fewer statements, well inside the server's limit of
// parameters.
constexpr std::size_t marks_per_insert = 1000;

}  // namespace

std::map<std::int64_t, std::string> ServerStore::find_marks(
    const std::vector<std::int64_t>& marks) {
    return guarded("reading", [&] {
        std::map<std::int64_t, std::string> found;
        for (std::size_t at = 0; at < marks.size(); at += marks_per_insert) {
            std::string list;
            pg::Params params;
            params.int64(file_id_);
            for (std::size_t i = at; i < marks.size() && i < at + marks_per_insert; ++i) {
                list += (list.empty() ? "$" : ", $") + std::to_string(i - at + 2);
                params.int64(marks[i]);
            }
            pg::Result r =
                exec("SELECT m.mark, m.note FROM varnel.marks m JOIN " + table() +
                         " r ON r.id = m.record WHERE m.file_id = $1 AND m.mark IN (" + list + ")",
                     params);
            for (int row = 0; row < r.rows(); ++row)
                found.emplace(r.int64(row, 0), std::string(r.text(row, 1)));
        }
        return found;
    });
}

CardfileStore::Id ServerStore::add_marked(const std::vector<std::vector<Value>>& records,
                                          const std::vector<Mark>& marks,
                                          const std::vector<std::string>& sort_keys) {
    if (marks.size() != records.size())
        throw std::invalid_argument("add_marked: one mark for each record");
    release();
    std::vector<int> keys;
    for (const std::string& name : sort_keys) {
        std::size_t i = 0;
        while (i < card_.fields.size() && card_.fields[i].name != name) ++i;
        if (i == card_.fields.size())
            throw StoreError(say("has no field named \"" + name + "\" to sort by."));
        keys.push_back(static_cast<int>(i));
    }
    if (records.empty()) return end;
    return guarded("adding records to", [&] {
        pg::Transaction tx(conn_);
        SortState state = lock_file();
        std::vector<const std::vector<Value>*> rows;
        for (const auto& values : records) rows.push_back(&values);
        const Id first = append_records(rows);
        // A mark left by a record since deleted is taken over; one whose record is in the
        // file is held, and then nothing is written.
        for (std::size_t at = 0; at < marks.size(); at += marks_per_insert) {
            std::string values;
            pg::Params params;
            params.int64(file_id_);
            std::size_t n = 0;
            for (std::size_t i = at; i < marks.size() && i < at + marks_per_insert; ++i, ++n) {
                const std::string p = std::to_string(2 + 3 * n);
                values += std::string(n ? ", " : "") + "($1, $" + p + ", $" +
                          std::to_string(3 + 3 * n) + ", $" + std::to_string(4 + 3 * n) + ")";
                params.int64(marks[i].mark).int64(first + static_cast<Id>(i)).text(marks[i].note);
            }
            pg::Result written =
                exec("INSERT INTO varnel.marks(file_id, mark, record, note) VALUES " + values +
                         " ON CONFLICT (file_id, mark) DO UPDATE SET record = excluded.record, "
                         "note = excluded.note WHERE NOT EXISTS (SELECT 1 FROM " +
                         table() + " r WHERE r.id = varnel.marks.record) RETURNING 1",
                     params);
            if (written.rows() != static_cast<int>(n))
                throw MarkHeld(
                    say("already holds records of these lines: another program "
                        "added them meanwhile."));
        }
        const Id last = first + static_cast<Id>(records.size()) - 1;
        if (keys.empty()) {
            // Appended as they came: a file in order but for one record keeps that state.
            if (records.size() == 1 && !state.keys.empty() && state.misplaced == end)
                state.misplaced = last;
            else
                state = SortState{};
            save_sort_state(state);
        } else {
            full_sort(keys);
            save_sort_state(SortState{encode_keys(keys), end});
            last_sort_path_ = SortPath::full;
        }
        tx.commit();
        return last;
    });
}

}  // namespace varnel::server
