#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <varnel/card.h>
#include <varnel/text_list.h>

namespace varnel {

// Why a file was refused or an operation failed, for a line that tells the person.
enum class FileProblem {
    none,                // the operation was done
    missing,             // no file of that name
    not_cardfile,        // not a Varnel cardfile at all
    other_card,          // a cardfile of another card (a payment file opened as a case file),
                         // or one made with another layout of the same card
    newer_format,        // written by a newer version of Varnel
    damaged,             // a cardfile that is damaged
    busy,                // another program holds the file for the moment
    read_only,           // the file or its folder cannot be written
    outdated_read_only,  // an older format that cannot be brought up to date: read-only
    open_elsewhere,      // another program has the file open, so it is not replaced
    mark_unusable,       // the file's open-file mark cannot be taken (a folder, a link, another
                         // user's file), so the file is not replaced
    no_more_records,     // the file's record numbers are used up: it takes no more records
    unreachable,         // where the file is kept (an office's server) cannot be reached now
    other,               // anything else: the reason sentence tells
};

// Thrown by a store when an operation fails; what() is a sentence a person can read.
class StoreError : public std::runtime_error {
  public:
    explicit StoreError(const std::string& sentence, FileProblem problem = FileProblem::other,
                        std::string card = {})
        : std::runtime_error(sentence), problem_(problem), card_(std::move(card)) {}
    FileProblem problem() const { return problem_; }
    // For other_card: the card the file belongs to ("" when it is the same card, made
    // with another layout).
    const std::string& card() const { return card_; }

  private:
    FileProblem problem_;
    std::string card_;
};
class RecordTest;  // record_test.h

// What a cardfile keeps beside a record, in side tables of its own that leave the record
// and its card as they are: for a case, the interest rule set chosen for its statement and
// the modifications of its order. The run time stores them; the statement of account gives
// them their meaning (docs/interest.md).
struct RecordTerms {
    struct Modification {
        std::string from;         // "YYYY-MM-DD"
        std::int64_t amount = 0;  // cents
        int frequency = 0;        // as the case card's Pmt Freq: 1 monthly, 2 weekly, 3 other
        std::string note;
        bool operator==(const Modification&) const = default;
    };
    std::string rule_set;       // a rule set's name; "" none chosen
    std::string interest_from;  // "YYYY-MM-DD"; "" from the order date
    std::string custom_rules;   // the rule file text of a rule set made for this case, or ""
    std::vector<Modification> modifications;  // one a date, by date
    // Raised by every write of them; 0 while none were written. A write is refused when
    // another program wrote them since they were read.
    std::int64_t version = 0;
    bool operator==(const RecordTerms&) const = default;
};

// The storage behind a cardfile. SQLite is the embedded backend (sqlite_store.cpp); the
// server store (runtime/server) keeps an office's files on a PostgreSQL server.
// Positions are the user-visible file order; ids are stable record identities, never
// used twice within a file.
class CardfileStore {
  public:
    virtual ~CardfileStore() = default;

    using Id = std::int64_t;
    static constexpr Id end = 0;  // the position after the last record

    // What a read saw of a record besides its fields: its version, which every change of
    // the record raises, and its place in the file order at that moment.
    struct Seen {
        std::int64_t version = 0;
        std::int64_t place = 0;
    };

    virtual Id first() = 0;          // end when empty
    virtual Id last() = 0;           // end when empty
    virtual Id next(Id id) = 0;      // end after the last record
    virtual Id previous(Id id) = 0;  // end before the first record
    virtual bool exists(Id id) = 0;
    virtual long count() = 0;
    // Field values in card order; seen, when given, receives the record's version and place.
    virtual std::vector<Value> read(Id id, Seen* seen) = 0;
    std::vector<Value> read(Id id) { return read(id, nullptr); }
    virtual Id add(const std::vector<Value>& fields, Seen* seen) = 0;  // appended at the end
    Id add(const std::vector<Value>& fields) { return add(fields, nullptr); }
    // Appends many records in one transaction; returns the id of the last one.
    virtual Id add_batch(const std::vector<std::vector<Value>>& records) = 0;
    // Change and remove act only when the record is still the version seen, checked in
    // the same transaction; otherwise they throw RecordChanged. Change returns what the
    // record is after it.
    virtual Seen change(Id id, const std::vector<Value>& fields, const Seen& seen) = 0;
    virtual void remove(Id id, const Seen& seen) = 0;
    // Stable sort by the named fields, main key first; an empty list keeps the order.
    virtual void sort(const std::vector<std::string>& keys) = 0;
    virtual void compact() = 0;
    virtual void close() = 0;
    // Ends a read snapshot that reads may share (see release_cardfiles); writes end it too.
    virtual void release() {}

    // What other programs did to the file since the last call, as far as the store hears
    // of it (a server tells its clients at once; a local file tells nothing): the records
    // they changed or removed.
    virtual std::vector<Id> changed_elsewhere() { return {}; }
    // The record to show in place of a removed one that was seen at seen.place: the first
    // at or after that place, else the last (end when the file is empty).
    virtual Id in_place_of(const Seen& seen);

    // Reading in an order of this handle's own, for a report that must not reorder a file
    // others have open. After read_in_order(keys) the moves (first, last, next, previous)
    // and the whole-file questions below follow the named fields, main key first (texts
    // whole and A-Z case-blind, trailing spaces counted; month-day-year dates by their
    // date key; numbers and choices as numbers), ties in file order. Nothing is written
    // and other handles keep the file's order. An empty list is the file order again; a
    // name that is no field throws StoreError. A store that knows no other order refuses
    // a list that is not empty (the default).
    virtual void read_in_order(const std::vector<std::string>& keys);
    // The record a handle standing on id reads now. In the file order: id. In a reading
    // order of its own, when another program changed the file since the handle came to id:
    // the record now in that place, found as the handle found id (the first record after
    // the one a next came from, the last before the one a previous came from, the first or
    // last of the order), end when there is none.
    virtual Id settle(Id id) { return id; }
    // Whether the file's own order is that of the named fields, as the store knows it from
    // its last sort (false when not known, as by default).
    virtual bool sorted_by(const std::vector<std::string>&) { return false; }

    // Questions about the whole file that a store may answer itself. Each gives what a pass
    // in file order that reads every record would find; the defaults are such passes.
    // The first record at or after `from` that passes the test (end: none).
    virtual Id find(Id from, const RecordTest& test);
    // The records from `from` up to, not including, `to` (end: up to the end of the file).
    virtual long count_between(Id from, Id to);
    virtual long count_passing(const RecordTest& test);
    // The record k records after the first (the first for 0); end past the last.
    virtual Id nth(long k);
    // Every record that passes the first test, in file order: its id, which of the tests
    // (at most 32) it passes (bit i for tests[i]) and the stored numbers of the given fields
    // (indices in storage order), as read() would give them. counts, when given, receives
    // for each test the number of records that pass it.
    using Visit = std::function<void(Id id, unsigned passed, const double* numbers)>;
    void each_passing(const std::vector<RecordTest>& tests, const std::vector<int>& fields,
                      const Visit& visit, std::vector<long>* counts);
    // As each_passing, with the stored texts of text_fields too (indices in storage order),
    // as read() would give them, for a flow that needs a few texts of a few records.
    using VisitTexts = std::function<void(Id id, unsigned passed, const double* numbers,
                                          const std::string* texts)>;
    virtual void each_passing_with_texts(const std::vector<RecordTest>& tests,
                                         const std::vector<int>& fields,
                                         const std::vector<int>& text_fields,
                                         const VisitTexts& visit, std::vector<long>* counts);
    // The totals of a field's amounts over the records that pass a test, per group (a
    // test each), as a pass in order adding one amount at a time from 0 would give them
    // (PassTotals, below). A store that answers it itself fills totals and returns true;
    // the default returns false, and total_records_passing does the pass.
    struct PassTotals {
        std::vector<double> sums;     // per group: the amounts that can be counted
        std::vector<long> uncounted;  // per group: the records whose amount cannot be
        Id first_uncounted = end;     // the first of those, of any group, in order
    };
    virtual bool total_passing(const RecordTest& test, const std::vector<RecordTest>& groups,
                               int field, const ObjectDef& object, PassTotals& totals) {
        (void)test, (void)groups, (void)field, (void)object, (void)totals;
        return false;
    }

    // The terms kept beside a record (empty, version 0, when none were written), and a
    // write of them in one transaction, only while they are still the version read and the
    // record is there (else TermsChanged); it returns the new version. A store that keeps
    // none throws StoreError.
    virtual RecordTerms read_terms(Id id);
    virtual std::int64_t write_terms(Id id, const RecordTerms& terms);

    // Where records came from: a mark (an import keeps a 64-bit fingerprint of each source
    // line) and a note a person can read ("imported from bank.csv, line 4, on
    // 2026-01-05"), which count while the record is in the file. A store that keeps none
    // throws.
    struct Mark {
        std::int64_t mark = 0;
        std::string note;
    };
    // Of these marks, the ones a record of the file holds, each with its note.
    virtual std::map<std::int64_t, std::string> find_marks(const std::vector<std::int64_t>& marks);
    // Appends the records, the i-th with marks[i], and puts the file in order of sort_keys
    // (as sort does; the order kept when empty), all in one transaction: all of it is
    // written or none. Throws MarkHeld, writing nothing, when a record of the file holds
    // one of the marks already (another program wrote it meanwhile). Returns the last id.
    virtual Id add_marked(const std::vector<std::vector<Value>>& records,
                          const std::vector<Mark>& marks,
                          const std::vector<std::string>& sort_keys);
};

// A write of a record's terms refused: another program wrote them since they were read, or
// removed the record.
class TermsChanged : public StoreError {
  public:
    TermsChanged(const std::string& sentence, bool removed)
        : StoreError(sentence), removed_(removed) {}
    bool removed() const { return removed_; }

  private:
    bool removed_;
};

// add_marked refused: a record of the file holds one of the marks already.
class MarkHeld : public StoreError {
  public:
    using StoreError::StoreError;
};

// A change or delete refused because another program changed or removed the record
// since it was read. now() is the record to show instead: the record itself as it now
// is, or, when it was removed, the one that took its place (end when none is left).
class RecordChanged : public StoreError {
  public:
    RecordChanged(const std::string& sentence, bool removed, CardfileStore::Id now)
        : StoreError(sentence), removed_(removed), now_(now) {}
    bool removed() const { return removed_; }
    CardfileStore::Id now() const { return now_; }

  private:
    bool removed_;
    CardfileStore::Id now_;
};

// An open (or closed) cardfile of one card, with its current record.
// The current record follows its record through sorts; after a delete the next record
// is current (the new last one when the last was deleted, the end when none is left).
// Opening makes the first record current (the end on an empty file); opening again the
// file that was closed last brings back the record that was current then, so that a
// file closed for a copy and reopened goes on where it was.
//
// Change and delete act only on a record the card shows: one read into the card (or
// just added or changed from it) since it became current. After an open, or a move that
// was not followed by a read, the card may show another record, and storing it over the
// current one would lose that record; those calls give no_record instead. They also act
// only while the record in the file is still as the card read it: when another program
// changed or removed it meanwhile they give changed_elsewhere or removed_elsewhere, store
// nothing, and make current the record to show now (itself, or the one in its place).
class Cardfile {
  public:
    Cardfile() = default;
    Cardfile(const Cardfile&) = delete;
    Cardfile& operator=(const Cardfile&) = delete;
    ~Cardfile();

    bool is_open() const { return store_ != nullptr; }
    const std::string& name() const { return name_; }
    // Why the last operation did not report done, as one readable sentence.
    const std::string& reason() const { return reason_; }
    // The kind of cause behind reason(), for a line that tells it; none after done.
    FileProblem problem() const { return problem_; }
    // For other_card: the card the refused file belongs to.
    const std::string& problem_card() const { return problem_card_; }
    Card* card() const { return card_; }
    bool at_end() const { return current_ == CardfileStore::end; }
    CardfileStore::Id current_record() const { return current_; }
    bool card_shows_current() const { return card_shows_current_; }
    // The storage behind the open file (nullptr when closed), for tests and tools.
    CardfileStore* store() const { return store_.get(); }

    // Internal to the run time's operations below.
    struct Access;

  private:
    friend struct Access;
    std::unique_ptr<CardfileStore> store_;
    Card* card_ = nullptr;
    std::string name_;
    std::string reason_;
    FileProblem problem_ = FileProblem::none;
    std::string problem_card_;
    CardfileStore::Id current_ = CardfileStore::end;
    bool card_shows_current_ = false;
    CardfileStore::Seen shown_;  // what the read into the card saw of the current record
    // Where the file stood when it was last closed, for a reopen of the same file.
    std::string closed_name_;
    CardfileStore::Id closed_current_ = CardfileStore::end;
    bool closed_card_shows_current_ = false;
    CardfileStore::Seen closed_shown_;
};

namespace open_mode {
inline constexpr int existing = 2;
inline constexpr int create = 3;  // a new empty cardfile, replacing a file of that name
}  // namespace open_mode

namespace move_mode {
inline constexpr int next = 1;
inline constexpr int previous = 2;
inline constexpr int first = 3;
inline constexpr int end = 4;  // after the last record
}  // namespace move_mode

// The cardfile operations of the run time. Each returns a status (status.h): 1 = done.
// A status other than 1 leaves file.reason() telling why.
int open_cardfile(int mode, Cardfile& file, const std::string& name, Card& card);
int close_cardfile(Cardfile& file);  // harmless when not open
int add_record(Cardfile& file);      // the card's values become a new last record, now current
// Appends many records (field values in card order) in one transaction, for tools that
// fill a file; the last becomes current.
int add_records(Cardfile& file, const std::vector<std::vector<Value>>& records);
int change_record(Cardfile& file);  // the card's values replace the record the card shows
int delete_record(Cardfile& file);  // the record the card shows
// 1 next, 2 previous, 3 first, 4 end. Next from the last record reaches the end; next at
// the end stays there. Previous from the end gives the last record; previous at the first
// record stays there (status no_record).
int move_record(int mode, Cardfile& file);
// Reads the current record into the card. At the end position, or on an empty file, the
// card keeps its values and the status is no_record.
int read_record(Cardfile& file);
long count_records(Cardfile& file);  // 0 when not open

// Services on cardfiles (exported from BBXLIB too).
// Stable sort by the named objects of the file's card, main key first: texts A-Z
// case-blind, month-day-year masked dates by the calendar, numbers and choices as numbers.
// An empty list keeps the order; a name that is not a field of the card gives
// bad_argument and leaves the order. The current record stays on its record.
int sort_cardfile(Cardfile& file, const std::vector<std::string>& keys);
// Frees the space of deleted records; the file stays open on its current record.
int compact_cardfile(Cardfile& file);

// Reads the file in the order of the named objects from now on, through this handle only
// (CardfileStore::read_in_order): a report that needs another order than the file's gets
// it without sorting a file that others have open. The moves, read_record (which reads the
// record now in the place the handle came to, when another program changed the file
// meanwhile) and the whole-file questions below follow it until the file is closed. An
// empty list is the file order again; a name that is not a field of the card gives
// bad_argument and leaves the order.
int read_in_order(Cardfile& file, const std::vector<std::string>& keys);
// Whether the file's own order is that of the named objects, as its last sort left it: a
// module that must leave the file so sorts it only when it is not (false when not open).
bool file_sorted_by(Cardfile& file, const std::vector<std::string>& keys);

// Where an open file stands: its current record (or the end) and whether the card shows
// it, to come back to after a pass over the file (a printed report).
struct FilePosition {
    CardfileStore::Id record = CardfileStore::end;
    bool shown = false;
};
FilePosition file_position(const Cardfile& file);
// Makes the record of a position current again, as it was; the end when that record is
// gone meanwhile (status no_record).
int return_to_position(Cardfile& file, const FilePosition& at);

// Whole-file questions answered by the store (CardfileStore::find and the rest), each what
// a pass reading every record into the file's card would find, for flows that would
// otherwise read every record. They neither move the file nor change the card; on a
// failure the file's reason() says why and the answer is end, 0 or nothing visited.
CardfileStore::Id find_record(Cardfile& file, CardfileStore::Id from, const RecordTest& test);
long count_records_between(Cardfile& file, CardfileStore::Id from, CardfileStore::Id to);
long count_records_passing(Cardfile& file, const RecordTest& test);
CardfileStore::Id nth_record(Cardfile& file, long k);
// The numbers are those the card's objects would hold: reals as stored (an infinite one
// kept), integers truncated, choices in range.
int each_record_passing(Cardfile& file, const std::vector<RecordTest>& tests,
                        const std::vector<std::string>& fields,
                        const std::function<void(CardfileStore::Id, unsigned passed,
                                                 const std::vector<double>& numbers)>& visit,
                        std::vector<long>* counts = nullptr);
// The same with texts: the numbers of `fields` and the texts of `text_fields` as the card's
// objects would hold them after a read (well-formed, masked, cut to size).
int each_record_passing(
    Cardfile& file, const std::vector<RecordTest>& tests, const std::vector<std::string>& fields,
    const std::vector<std::string>& text_fields,
    const std::function<void(CardfileStore::Id, unsigned passed, const std::vector<double>& numbers,
                             const std::vector<std::string>& texts)>& visit,
    std::vector<long>* counts = nullptr);

// The totals of the amounts of `field` over the records that pass test, in the order the
// moves follow, for a report's grand totals without reading each record: for each group
// (a test of its own), the amounts as the card's object holds them added one at a time
// from 0, those that can be counted to the cent (text::countable_money) only; how many of
// the group's records have one that cannot; and the first such record of any group (end:
// none). What each_record_passing and a sum in the visit would give.
int total_records_passing(Cardfile& file, const RecordTest& test,
                          const std::vector<RecordTest>& groups, const std::string& field,
                          CardfileStore::PassTotals& totals);

// Brings card up to date when the open file whose current record it shows heard that
// another program changed or removed that record (changed_elsewhere): the record as it
// now is is read into the card, or, when it was removed, the record in its place becomes
// current and is read (the card keeps its values when none is left). True when the card
// was read again. The host calls it for a card nobody has typed on since it was shown.
bool refresh_from_elsewhere(Card& card);

// The terms kept beside a record of the file (any record, current or not), and a write of
// them: done, and terms.version the new version; changed_elsewhere when another program
// wrote them since they were read (terms are left as given; read them again), no_record
// when the record is gone. Neither moves the file nor changes its card.
int read_record_terms(Cardfile& file, CardfileStore::Id record, RecordTerms& terms);
int write_record_terms(Cardfile& file, CardfileStore::Id record, RecordTerms& terms);

// Ends the read snapshot of every open cardfile. The run time calls it before the program
// waits for a person: the reads in between (a scan, printing every record) share one read
// transaction and one file lock, and other programs can write while the person works.
void release_cardfiles();

// The name of the card a cardfile was made with ("CPR-Card"), read without opening it as a
// cardfile of any card; "" for a file that is not one of ours, or cannot be read now.
std::string card_of_cardfile(const std::string& path);

// The current format version written into new cardfiles. Files of older versions are
// brought up to it when they are opened.
inline constexpr int cardfile_format_version = 5;

// How long an operation waits for a file that another program holds busy before it
// gives up and says so: 3000 ms, or VARNEL_BUSY_WAIT_MS from the environment. Tests set
// it shorter; it applies to files opened afterwards.
int busy_wait_ms();
void set_busy_wait_ms(int milliseconds);

}  // namespace varnel
