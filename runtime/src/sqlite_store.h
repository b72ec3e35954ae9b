#pragma once

// The SQLite cardfile store. One cardfile is one SQLite database:
//   meta     key/value rows: the card's name, the format version, the sort state
//   fields   one row per field: index (from 1), object name, kind, size, mask
//   records  id (stable identity, AUTOINCREMENT: never used twice in the file), pos (file
//            order, with gaps), ver (the record's version, raised by every change),
//            f1..fN (one per field)
//   records_by_pos  the index that file order is read through
//   records_by_f3, records_by_f7_f6, ...  from format 5 on, an index for each list of fields
//            the card names (its searches, views and reports): texts by SQLite's NOCASE,
//            month-day-year dates by their date key, numbers as they are. Built-in
//            collations and functions only, so that any SQLite program can write the file.
//   sqlite_sequence SQLite's own: the highest id ever given
//   record_terms, record_modifications  what is kept beside a record without touching it
//            (sqlite_record_terms.cpp): a case's interest rule set, its order's changes
//   marks    mark (a 64-bit fingerprint), record id, note: where a record came from (an
//            import's fingerprint of its source line), in order of the mark; it counts
//            while its record is in the file, and Compact drops it once the record is gone
// The header also carries the format version (PRAGMA user_version) and our
// application id, so that the sqlite3 tool and file(1) can tell what the file is. From
// format 3 on, user_version also holds the mark of the file's kind (header_version):
// the desktop tells a case file from a payment file by its first bytes.
// Format 1 had neither AUTOINCREMENT nor ver, format 2 not the side tables, format 3 not
// the marks, format 4 no indexes but the order's; such a file is brought up to the current
// format when it is opened, in one transaction. A read-only file of an older format is
// read as it is, without the indexes.
//
// The clean mark (meta clean_counter) says that every indexed field of every record holds
// what the card would hold for it, so that an index answers exactly what a pass reading
// every record into the card would: it is the header's change counter as the program's
// own last write left it. Every write of the program that stores only such values keeps
// it; a write of any other program raises the counter past it, and the queries then read
// every record until the program has checked the file again.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/stored_field.h>
#include <varnel/value.h>

#include "side_files.h"
#include "sqlite_db.h"

namespace varnel {

struct IndexPlan;  // sqlite_plan.h

// The card a local cardfile was made with (card_of_cardfile for a local path).
std::string card_of_local_file(const std::string& path);

class SqliteStore final : public CardfileStore {
  public:
    static constexpr std::int64_t application_id = 0x56524E4C;  // "VRNL"
    static constexpr std::int64_t gap = 1024;                   // order step between records

    // The card a file is opened with: its name and what its records are called ("case
    // records"), for the reason given when the file belongs to another card.
    struct CardName {
        std::string name;
        std::string records;
        std::string mark;  // the card's file mark ("CPR"), written into new files' headers
    };

    // Opens an existing cardfile of the card with these fields. Throws StoreError with a
    // sentence naming the file when it is not such a cardfile.
    static std::unique_ptr<SqliteStore> open(const std::string& path, const CardName& card,
                                             const std::vector<StoredField>& fields,
                                             const std::vector<IndexFields>& indexes = {});
    // Makes a new empty cardfile, replacing a file of that name, then opens it. The new
    // file is built under a temporary name and renamed into place; it keeps what its
    // records are called.
    static std::unique_ptr<SqliteStore> create(const std::string& path, const CardName& card,
                                               const std::vector<StoredField>& fields,
                                               const std::vector<IndexFields>& indexes = {});

    ~SqliteStore() override;

    Id first() override;
    Id last() override;
    Id next(Id id) override;
    Id previous(Id id) override;
    bool exists(Id id) override;
    long count() override;
    using CardfileStore::read;
    std::vector<Value> read(Id id, Seen* seen) override;
    using CardfileStore::add;
    Id add(const std::vector<Value>& fields, Seen* seen) override;
    Seen change(Id id, const std::vector<Value>& fields, const Seen& seen) override;
    void remove(Id id, const Seen& seen) override;
    void sort(const std::vector<std::string>& keys) override;
    void compact() override;
    void close() override;
    void release() override;
    RecordTerms read_terms(Id id) override;
    std::int64_t write_terms(Id id, const RecordTerms& terms) override;

    // Appends many records in one transaction (generators, imports). Returns the last id.
    Id add_batch(const std::vector<std::vector<Value>>& records) override;
    // The marks of where records came from (sqlite_marks.cpp).
    std::map<std::int64_t, std::string> find_marks(const std::vector<std::int64_t>& marks) override;
    Id add_marked(const std::vector<std::vector<Value>>& records, const std::vector<Mark>& marks,
                  const std::vector<std::string>& sort_keys) override;

    // Whole-file questions answered in SQL (sqlite_queries.cpp): the tests run inside the
    // query as functions of our own, on the values the card would hold.
    Id find(Id from, const RecordTest& test) override;
    long count_between(Id from, Id to) override;
    long count_passing(const RecordTest& test) override;
    Id nth(long k) override;
    void each_passing_with_texts(const std::vector<RecordTest>& tests,
                                 const std::vector<int>& fields,
                                 const std::vector<int>& text_fields, const VisitTexts& visit,
                                 std::vector<long>* counts) override;

    // Reading in an order of this handle's own (sqlite_reading_order.cpp): keyset queries
    // over (keys, pos, id), a batch at a time, never an offset and never a write; the file
    // order's index when the file's sort state says it is in that order already.
    void read_in_order(const std::vector<std::string>& keys) override;
    Id settle(Id id) override;
    bool sorted_by(const std::vector<std::string>& keys) override;

    // What the last sort did, for tests and benchmarks: nothing to do (already in that
    // order or no keys), moved the one record out of place, or reordered the whole file;
    // for records added in order (add_marked), appended in their order after the others.
    enum class SortPath { none, kept, moved_one, full, appended };
    SortPath last_sort_path() const { return last_sort_path_; }
    const std::string& path() const { return path_; }
    // The indexes the file has (format 5 on), and whether the clean mark holds now.
    const std::vector<IndexFields>& indexes_in_file() const { return in_file_; }
    bool clean();
    // What the last open did about the check of the whole file, for tests.
    enum class OpenCheck { full, remembered };
    OpenCheck last_open_check() const { return open_check_; }

  private:
    SqliteStore(std::string path, CardName card, std::vector<StoredField> fields,
                std::vector<IndexFields> indexes);

    struct Statements;
    struct Queries;  // sqlite_queries.cpp
    struct DropQueries {
        void operator()(Queries* q) const;
    };
    Queries& queries();
    struct Order;  // sqlite_reading_order.cpp
    struct DropOrder {
        void operator()(Order* o) const;
    };
    // The moves and questions under a reading order; each begins within the read snapshot.
    Id ordered_first();
    Id ordered_last();
    Id ordered_next(Id id);
    Id ordered_previous(Id id);
    bool ordered_exists(Id id);
    void forget_order_walks();  // at the end of a read snapshot
    // Whether the order is walked through the file order's index now (the file is in that
    // order and, when given, the record at `from` still stands where the handle found it).
    bool order_by_pos(Id from = end);
    Id ordered_find(Id from, const RecordTest& test);  // sqlite_queries.cpp
    long ordered_count_between(Id from, Id to);        // sqlite_queries.cpp
    // A query's part that keeps the records at the place of `from` in the order and after it
    // (after it only, when strict), and its ORDER BY terms; bind binds where's parameters,
    // numbered from first_param. False when from has no place.
    struct OrderedRange {
        std::string where;
        std::string order;
        std::function<void(sqlite3_stmt*)> bind;
    };
    bool ordered_range(Id from, bool strict, int first_param, OrderedRange& out);
    std::vector<int> field_indices(const std::vector<std::string>& names) const;
    struct SortState {
        std::string keys;    // encoded key list the file is sorted by; "" = unknown
        Id misplaced = end;  // the one record out of place, or end
    };

    // Opens the file at path_, holding mark (or, when it holds none, a new open mark).
    void open_existing(OpenMark mark);
    // Checks that the file is exactly a cardfile of format version of this card, and notes
    // the indexes it has.
    void check_file(int version);
    void upgrade(int version);
    void prepare();
    SortState load_sort_state();
    void save_sort_state(const SortState& state);
    void note_written(Id id);  // inside a write transaction
    std::string encode_keys(const std::vector<int>& keys) const;
    std::string key_expr(int field, const char* table) const;
    std::string order_terms(const std::vector<int>& keys, const char* table) const;
    std::vector<int> sort_keys_of(const std::vector<std::string>& names) const;
    bool put_in_order(const std::vector<int>& keys);  // inside a write transaction
    double stored_number(std::size_t field, double v) const;
    std::optional<std::vector<std::size_t>> order_of(
        const std::vector<int>& keys, const std::vector<std::vector<Value>>& records) const;
    bool sorts_after(const std::vector<int>& keys, Id id, Id other);
    void add_marks(const std::vector<Mark>& marks, const std::vector<Id>& ids);
    sqlite::Statement& insert_statement(std::size_t rows);
    void full_sort(const std::vector<int>& keys);
    void register_place_function();  // varnel_place(id): the sort's place of a record
    void move_into_place(const std::vector<int>& keys, Id id);
    void renumber();
    std::int64_t top_position(std::int64_t room);  // inside a write transaction
    [[noreturn]] void refuse(Id id, const Seen& seen);
    void refuse_when_numbers_used_up(const sqlite::SqliteError& e);
    void bind_fields(sqlite::Statement& st, const std::vector<Value>& fields, int first);
    void check_open();  // also forgets the prefetched record
    void begin_reading();
    void end_reading();  // release() without telling the memory of checked files
    std::vector<Value> row_values(const sqlite::Statement& st, int first) const;
    Id land(sqlite::Statement& st);  // steps a move, keeping the record it lands on
    [[noreturn]] void rethrow(const sqlite::SqliteError& e, const char* doing) const;
    std::string say_unreadable() const;

    // Writes (sqlite_store.cpp): inside the write transaction, before anything is written,
    // whether the clean mark holds; before its commit, the mark kept when it did and the
    // values written are clean.
    struct CleanWrite {
        bool held = false;
        std::uint32_t counter = 0;
    };
    CleanWrite clean_before_write();
    bool clean_mark_held();
    void keep_clean(const CleanWrite& before, bool values_clean);
    bool values_clean(const std::vector<Value>& values) const;
    // The open's check of the whole file, unless this state of it passed before.
    void check_whole_file();
    void mark_clean_if_so();
    // How a test is answered through the file's indexes, when they answer as the card would.
    IndexPlan plan(const RecordTest& test);
    // Whether an index of the file begins with the field as a sort compares it (a text by
    // NOCASE, a number; not a date, whose index holds the date key).
    bool has_index_on(int field) const;
    // Tells the memory of checked files how the file now stands when only this program
    // wrote it since it was checked (checked_files.h).
    void remember_state();

    std::string path_;  // as it was given, for the sentences that name it
    std::string file_;  // the file itself: path_, or where a link at path_ leads
    std::string card_;
    std::string records_;  // what the card's records are called
    std::string mark_of_card_;
    std::vector<StoredField> fields_;
    std::vector<IndexFields> indexes_;  // the card's
    std::vector<IndexFields> in_file_;  // the file's
    int format_ = 0;                    // the file's format version once open
    enum class Clean { unknown, yes, no };
    Clean clean_ = Clean::unknown;  // within the read snapshot
    // The clean mark as last read and the file's change number it was read at (SQLite's
    // data version of the file, raised by every commit of this program's and whenever
    // another's is seen): a read snapshot that finds the same number need not read it again.
    struct CleanSeen {
        std::uint32_t change = 0;
        Clean clean = Clean::unknown;
    };
    CleanSeen clean_seen_;
    std::optional<std::uint32_t> file_change();  // inside a read transaction only
    OpenCheck open_check_ = OpenCheck::full;
    std::int64_t checked_version_ = -1;  // PRAGMA data_version when the file was last known sound
    std::int64_t remember_from_ns_ = 0;  // no state is trusted before this time
    bool state_told_ = false;            // the memory knows the file as it now stands
    const void* sort_places_ = nullptr;  // the places a full sort gives (sqlite_sort.cpp)

    // What is known of the file as SQLite's data version `version` has it: how many
    // records it holds, and whether their places are exactly gap, 2 gap, ... (dense), so
    // that the k-th record is at place (k + 1) gap. Other programs' writes change the
    // version; this program's own writes keep what they can of it (note_shape).
    struct Shape {
        std::int64_t version = -1;
        long count = -1;  // -1: not known
        int dense = -1;   // -1: not known, 0: no, 1: yes
    };
    Shape shape_;
    std::int64_t data_version();
    Shape& shape();  // inside a read or write transaction
    bool dense();    // inside a read transaction
    // Inside a write transaction, before its commit: the records it added (negative:
    // removed) and whether it leaves the places dense (-1: as they were, when known).
    static constexpr int keep_dense = -1, unknown_dense = -2;
    void note_shape(long added, int dense);
    std::int64_t place_of(Id id);
    OpenMark mark_;  // held from before the database opens until after it closes
    sqlite::Database db_;
    std::unique_ptr<Statements> st_;
    std::unique_ptr<Queries, DropQueries> queries_;
    std::unique_ptr<Order, DropOrder> order_;  // none: the file order
    SortPath last_sort_path_ = SortPath::none;
    // The record the last move landed on, fetched by the same statement, so the read that
    // follows a move needs no statement of its own. Any other call forgets it.
    Id prefetched_id_ = end;
    std::vector<Value> prefetched_;
    Seen prefetched_seen_;
    bool reading_ = false;  // a read transaction is open (see begin_reading)
    Id walk_at_ = end;      // the record the walk statement stands on, if it is stepping
};

// The side tables of format 3 (sqlite_record_terms.cpp), as the schema check expects them.
extern const char* const record_terms_sql;
extern const char* const record_modifications_sql;
// Removes what is kept beside a record, inside the transaction that deletes it.
void remove_record_terms(sqlite::Database& db, CardfileStore::Id id);

// Writes a consistent snapshot of the SQLite database at from into to, a new empty file
// the caller made: the backup API within one read transaction of from, so a copy taken
// while another program writes is still whole. The copy must pass SQLite's integrity
// check; it is not yet synced. Throws StoreError: not_cardfile when from is no database.
void copy_database(const std::string& from, const std::string& to);

// The header's user_version: the format version in its low byte, the card's file mark
// (three letters, or none) in the three bytes above it, so that the file's bytes 60 to 62
// spell the mark. Files written before the mark hold the bare format version: their mark
// is none, and a program that knows no mark takes a marked file for a newer format.
std::int64_t header_version(const std::string& mark, int format);
int format_of_header(std::int64_t user_version);

}  // namespace varnel
