/*
 * Carries out what a program does with a cardfile: opening and closing it, moving a current record
 * through it, exchanging that record's values with a card, and asking whole-file questions.
 * Operations on an open file run inside guarded, which refuses a closed handle and turns the
 * store's exceptions into a status, with the reason kept on the handle. The handle also holds the
 * current record's id and whether the card shows it. Changing and deleting insist on that flag, so
 * a record newly moved to has to be read first. The CardfileStore methods defined here are plain
 * passes or refusals, for stores that do not override them.
 */
#include <varnel/cardfile.h>

#include <varnel/file_home.h>
#include <varnel/host.h>
#include <varnel/record_test.h>
#include <varnel/status.h>
#include <varnel/text_rules.h>

#include <algorithm>
#include <exception>
#include <utility>

#include "sqlite_store.h"

namespace varnel {

// Keeps the order of def.fields(). A field's position in this list is its storage index, and
// card_values and read_record exchange values in the same order, so all three have to agree on it.
std::vector<StoredField> stored_fields(const CardDef& def) {
    std::vector<StoredField> out;
    for (int index : def.fields()) {
        const ObjectDef& o = def.objects[static_cast<std::size_t>(index)];
        out.push_back(
            StoredField{o.name, o.kind, o.size, o.mask, static_cast<int>(o.choices.size())});
    }
    return out;
}

// Turns the names of each index into storage indexes, which are positions within def.fields() and
// not within def.objects. If fields() is {4, 7, 9} and an index names the objects at 7 and 9, the
// result is {1, 2}.
std::vector<IndexFields> stored_indexes(const CardDef& def) {
    const std::vector<int>& fields = def.fields();
    std::vector<IndexFields> out;
    for (const std::vector<std::string>& names : def.indexes) {
        IndexFields index;
        for (const std::string& name : names) {
            const auto at = std::find(fields.begin(), fields.end(), def.find(name));
            if (at != fields.end()) index.push_back(static_cast<int>(at - fields.begin()));
        }
        // An index with a name that is no stored field is dropped whole. Keeping the names that
        // were found would pass on an index over fewer fields than the card asked for.
        if (index.size() == names.size()) out.push_back(std::move(index));
    }
    return out;
}

// Gives the free functions below a way to the handle's own members, and keeps together the steps
// that have to change the current record and the shown flag at the same time.
struct Cardfile::Access {
    static std::unique_ptr<CardfileStore>& store(Cardfile& f) { return f.store_; }
    static CardfileStore::Id& current(Cardfile& f) { return f.current_; }
    static std::string& reason(Cardfile& f) { return f.reason_; }
    static std::string& name(Cardfile& f) { return f.name_; }
    static Card*& card(Cardfile& f) { return f.card_; }
    static bool& shows_current(Cardfile& f) { return f.card_shows_current_; }
    static CardfileStore::Seen& shown(Cardfile& f) { return f.shown_; }
    static FileProblem& problem(Cardfile& f) { return f.problem_; }
    static std::string& problem_card(Cardfile& f) { return f.problem_card_; }
    // Makes id current; the card shows it only when the caller says so.
    static void make_current(Cardfile& f, CardfileStore::Id id, bool shown) {
        f.current_ = id;
        // The end is a position and not a record, so the card cannot show it, whatever the caller
        // passed.
        f.card_shows_current_ = shown && id != CardfileStore::end;
    }
    // The card now shows the current record, as the store saw it.
    static void show_current(Cardfile& f, const CardfileStore::Seen& seen) {
        f.card_shows_current_ = f.current_ != CardfileStore::end;
        f.shown_ = seen;
    }
    // Saved under the name the file was open by, because the handle may be opened on another file
    // next. start_position compares the names before it trusts the saved id.
    static void remember_position(Cardfile& f) {
        f.closed_name_ = f.name_;
        f.closed_current_ = f.current_;
        f.closed_card_shows_current_ = f.card_shows_current_;
        f.closed_shown_ = f.shown_;
    }
    // Under a reading order of the handle's own, the record it stood on may have given its
    // place to another since (another program changed the file): that one is current now.
    static void settle(Cardfile& f, CardfileStore& store) {
        const CardfileStore::Id now = store.settle(f.current_);
        // The card still holds the values of the earlier record, so the flag drops and a read is
        // needed before a change. When nothing moved, the flag has to stay as it is, or each
        // settle would force a new read.
        if (now != f.current_) make_current(f, now, false);
    }
    // The record to start on when a file is opened: where it was when it was closed, if
    // it is the same file and that record is still there, else the first.
    static void start_position(Cardfile& f, CardfileStore& store) {
        if (f.closed_name_ == f.name_ && f.closed_current_ != CardfileStore::end &&
            store.exists(f.closed_current_)) {
            make_current(f, f.closed_current_, f.closed_card_shows_current_);
            // Goes back together with the flag, since change_record and delete_record hand this to
            // the store as the state the card was read in.
            f.shown_ = f.closed_shown_;
        } else {
            make_current(f, store.first(), false);
        }
    }
};

namespace {

using A = Cardfile::Access;

// Every open cardfile, so that their read snapshots end before the program waits.
std::vector<Cardfile*>& open_files() {
    // Holds bare pointers, so a handle has to be taken out before it is destroyed. Each handle
    // listed has a store: open_cardfile adds it after setting the store, and close_cardfile
    // removes it before dropping the store.
    static std::vector<Cardfile*> files;
    return files;
}

// Puts the whole account of a failure on the handle and gives back the status, so that an
// operation can end with a single return. It overwrites whatever the operation before it left
// there.
int fail(Cardfile& file, int status, std::string reason, FileProblem problem = FileProblem::other,
         std::string card = {}) {
    A::reason(file) = std::move(reason);
    A::problem(file) = problem;
    A::problem_card(file) = std::move(card);
    return status;
}

int fail(Cardfile& file, int status, const StoreError& e) {
    return fail(file, status, e.what(), e.problem(), e.card());
}

// Clears what an earlier failure left, so that the reason on the handle belongs to the latest
// operation.
int done(Cardfile& file) {
    A::reason(file).clear();
    A::problem(file) = FileProblem::none;
    A::problem_card(file).clear();
    return status::done;
}

// Whether the program was told, since it last waited for the person, that the place a
// file is kept cannot be reached: told once, at the action that needed it.
bool& away_told() {
    static bool told = false;
    return told;
}

// What an operation is, for a failure to reach the file: a write's failure the flow tells
// in a line of its own; a read's (a move, a read, a search, a report's pass), which no flow
// tells, the run time tells in one line.
enum class Op { read, write };

// The flag is set even when nothing is shown. A write that fails first therefore also keeps later
// reads from putting up the message, until release_cardfiles clears the flag.
void tell_unreachable(const StoreError& e, Op op) {
    if (e.problem() != FileProblem::unreachable || away_told()) return;
    away_told() = true;
    if (op != Op::read || !has_host()) return;
    std::string line = e.what();
    // In ASCII a small letter lies 32 above its capital, so 'v' (118) becomes 'V' (86). Anything
    // else at the front, such as a digit or a byte of a longer character, is left alone.
    if (!line.empty() && line[0] >= 'a' && line[0] <= 'z')
        line[0] = static_cast<char>(line[0] - 32);
    host().message_box("Varnel", line, MessageIcon::stop);
}

// Runs one operation on an open file; store failures become status failed with the
// store's sentence as the reason.
template <class F>
int guarded(Cardfile& file, F&& body, Op op = Op::read) {
    // Has to come before the store is dereferenced, since a closed handle has none. Closing leaves
    // the name on the handle, so the reason can still say which file was meant.
    if (!file.is_open()) {
        return fail(file, status::not_open,
                    file.name().empty() ? std::string("No cardfile is open.")
                                        : file.name() + " is not open.");
    }
    try {
        // A status the body returns goes back unchanged. The handlers below run from the narrowest
        // type to the widest: RecordChanged is passed on as a StoreError, so with that handler
        // first a changed record would come back as a plain failure and the current record would
        // not move.
        return body(*A::store(file));
    } catch (const RecordChanged& e) {
        // Nothing was stored; the record to show now becomes current.
        A::make_current(file, e.now(), false);
        return fail(file, e.removed() ? status::removed_elsewhere : status::changed_elsewhere, e);
    } catch (const StoreError& e) {
        const int st = fail(file, status::failed, e);
        tell_unreachable(e, op);
        return st;
    } catch (const std::exception& e) {
        return fail(file, status::failed, file.name() + ": " + e.what());
    }
}

std::vector<Value> card_values(const Card& card) {
    std::vector<Value> values;
    for (int index : card.def().fields()) values.push_back(card.get(index));
    return values;
}

// Why one of the names is no data object of the card ("" when each is one).
std::string not_a_field(const CardDef& def, const std::vector<std::string>& keys,
                        const char* purpose) {
    for (const std::string& key : keys) {
        const int index = def.find(key);
        // A name that is not found gives a negative index, which has to be ruled out before it is
        // used on objects. An empty list of keys passes, and the callers take the empty answer as
        // leave to go on.
        if (index < 0 || !def.objects[static_cast<std::size_t>(index)].is_data())
            return def.name + " has no field named \"" + key + "\" to " + purpose + ".";
    }
    return {};
}

}  // namespace

// Closing also takes the handle out of open_files(), which would otherwise keep a pointer to an
// object that is gone.
Cardfile::~Cardfile() {
    close_cardfile(*this);
}

int open_cardfile(int mode, Cardfile& file, const std::string& name, Card& card) {
    // Comes before the name is replaced, because the position is remembered under the name still
    // on the handle. Reopening the same file can then return to its record.
    close_cardfile(file);
    A::name(file) = name;
    if (mode != open_mode::existing && mode != open_mode::create) {
        return fail(
            file, status::bad_argument,
            "Open mode " + std::to_string(mode) + " is not one of 2 (existing) or 3 (new).");
    }
    try {
        std::vector<StoredField> fields = stored_fields(card.def());
        std::unique_ptr<CardfileStore> store;
        // A file home is asked by the bare name and is given no indexes. Without one, the SQLite
        // store gets the name as it came, together with the indexes the card defines.
        if (FileHome* home = file_home()) {
            const StoreCard wanted{card.name(), records_of(card.def()), std::move(fields),
                                   card.def().file_mark};
            store = mode == open_mode::existing ? home->open(bare_name(name), wanted)
                                                : home->create(bare_name(name), wanted);
        } else {
            const std::vector<IndexFields> indexes = stored_indexes(card.def());
            const SqliteStore::CardName wording{card.name(), records_of(card.def()),
                                                card.def().file_mark};
            store = mode == open_mode::existing
                        ? SqliteStore::open(name, wording, fields, indexes)
                        : SqliteStore::create(name, wording, fields, indexes);
        }
        // Runs on the new store while the handle is still closed. If looking for the first record
        // throws, the handle stays closed and is not listed among the open files.
        A::start_position(file, *store);
        A::store(file) = std::move(store);
        A::card(file) = &card;
        // The close at the top removed any earlier entry, so a handle is not listed twice.
        open_files().push_back(&file);
        return done(file);
    } catch (const StoreError& e) {
        // A file held open elsewhere gets a status of its own. Other store failures share one
        // status, and the problem kept on the handle tells them apart.
        return fail(
            file,
            e.problem() == FileProblem::open_elsewhere ? status::open_elsewhere : status::failed,
            e);
    } catch (const std::exception& e) {
        return fail(file, status::failed, name + " cannot be opened: " + e.what());
    }
}

// May be called on a handle that is already closed, as open_cardfile and the destructor do: there
// is then nothing to erase, no position to remember and no store to close.
int close_cardfile(Cardfile& file) {
    std::erase(open_files(), &file);
    // Has to run before make_current below resets the position. A closed handle is skipped, so
    // closing twice, or after a failed open, does not overwrite the saved position with the end.
    if (file.is_open()) A::remember_position(file);
    if (auto& store = A::store(file)) {
        try {
            store->close();
        } catch (const std::exception&) {
            // Closing never fails in a way the caller could act on.
        }
        store.reset();
    }
    A::card(file) = nullptr;
    A::make_current(file, CardfileStore::end, false);
    return done(file);
}

void release_cardfiles() {
    away_told() = false;  // the program waits: the next action is told afresh
    for (Cardfile* file : open_files()) {
        try {
            // The try block stands inside the loop so that one file's failure does not keep the
            // others from being released.
            A::store(*file)->release();
        } catch (const std::exception&) {
            // A snapshot that cannot be ended cleanly is dropped by the store itself.
        }
    }
}

// Reads the card again when the record it shows was changed by another program. True means that
// the card was filled anew. False covers no change as well as a failure.
bool refresh_from_elsewhere(Card& card) {
    for (Cardfile* file : open_files()) {
        if (file->card() != &card) continue;
        CardfileStore& store = *A::store(*file);
        try {
            const std::vector<CardfileStore::Id> changed = store.changed_elsewhere();
            const CardfileStore::Id shown = A::current(*file);
            if (!A::shows_current(*file) ||
                std::find(changed.begin(), changed.end(), shown) == changed.end())
                continue;
            if (!store.exists(shown)) {
                // The shown record is gone, so the one now standing in its place becomes current
                // and the read below fills the card with it. If no record is left, the card keeps
                // its old values.
                A::make_current(*file, store.in_place_of(A::shown(*file)), false);
                if (file->at_end()) continue;
            }
        } catch (const std::exception&) {
            continue;  // the next operation that needs the file tells what is wrong
        }
        return read_record(*file) == status::done;
    }
    return false;
}

const char* const not_shown =
    "The card does not show the current record; move to the record first.";

int add_record(Cardfile& file) {
    return guarded(
        file,
        [&](CardfileStore& store) {
            CardfileStore::Seen seen;
            // The card holds exactly what was stored, so the new record counts as shown. With the
            // Seen from the same call, it can be changed or deleted at once without a read.
            A::make_current(file, store.add(card_values(*file.card()), &seen), true);
            A::shown(file) = seen;
            return done(file);
        },
        Op::write);
}

int add_records(Cardfile& file, const std::vector<std::vector<Value>>& records) {
    return guarded(
        file,
        [&](CardfileStore& store) {
            // An empty batch succeeds and leaves the current record where it was.
            if (records.empty()) return done(file);
            // The records came from the caller and not from the card, so the card does not show
            // the one that becomes current.
            A::make_current(file, store.add_batch(records), false);
            return done(file);
        },
        Op::write);
}

int change_record(Cardfile& file) {
    return guarded(
        file,
        [&](CardfileStore& store) {
            if (file.at_end())
                return fail(file, status::no_record, "There is no current record to change.");
            // Without this the values of one record, still in the card after a move, would be
            // written over another.
            if (!A::shows_current(file)) return fail(file, status::no_record, not_shown);
            // The store gets the Seen of the last read along with the new values. The Seen it
            // returns replaces that one, so a second change in a row starts from the result of the
            // first.
            A::show_current(
                file, store.change(A::current(file), card_values(*file.card()), A::shown(file)));
            return done(file);
        },
        Op::write);
}

int delete_record(Cardfile& file) {
    return guarded(
        file,
        [&](CardfileStore& store) {
            if (file.at_end())
                return fail(file, status::no_record, "There is no current record to delete.");
            if (!A::shows_current(file)) return fail(file, status::no_record, not_shown);
            CardfileStore::Id gone = A::current(file);
            // Both neighbours are asked for while the record still has a place in the order. Of
            // records A, B and C, deleting B makes C current, deleting C makes B current, and
            // deleting a sole record leaves the end.
            CardfileStore::Id after = store.next(gone);
            CardfileStore::Id before = store.previous(gone);
            store.remove(gone, A::shown(file));
            A::make_current(file, after != CardfileStore::end ? after : before, false);
            return done(file);
        },
        Op::write);
}

int move_record(int mode, Cardfile& file) {
    return guarded(file, [&](CardfileStore& store) {
        // Only these two moves start from the current record. The first record and the end are
        // found without it.
        if (mode == move_mode::next || mode == move_mode::previous) A::settle(file, store);
        const CardfileStore::Id current = A::current(file);
        // A record moved to is not shown until it is read into the card.
        const auto land = [&](CardfileStore::Id to) {
            // Landing on the record that is already current keeps the shown flag, so the card need
            // not be read again.
            if (to != current) A::make_current(file, to, false);
            return done(file);
        };
        switch (mode) {
            case move_mode::next:
                if (current == CardfileStore::end) {
                    return fail(file, status::no_record,
                                "There is no record after the end of the file.");
                }
                // Stepping past the last record succeeds and lands on the end. It is the next step
                // after that which fails.
                return land(store.next(current));
            case move_mode::previous: {
                // From the end, a step back lands on the last record.
                CardfileStore::Id to =
                    current == CardfileStore::end ? store.last() : store.previous(current);
                // The position is not touched on this path: a step back from the first record
                // fails and leaves that record current.
                if (to == CardfileStore::end) {
                    return fail(file, status::no_record,
                                current == CardfileStore::end
                                    ? "The file holds no records."
                                    : "There is no record before the first.");
                }
                return land(to);
            }
            case move_mode::first: {
                CardfileStore::Id to = store.first();
                // Moves before the test, so that in an empty file the position becomes the end
                // even though the call then reports no record.
                land(to);
                if (to == CardfileStore::end)
                    return fail(file, status::no_record, "The file holds no records.");
                return done(file);
            }
            case move_mode::end:
                return land(CardfileStore::end);
            default:
                return fail(file, status::bad_argument,
                            "Move mode " + std::to_string(mode) + " is not one of 1 to 4.");
        }
    });
}

int read_record(Cardfile& file) {
    return guarded(file, [&](CardfileStore& store) {
        A::settle(file, store);
        if (file.at_end()) {
            return fail(file, status::no_record,
                        store.count() == 0 ? "The file holds no records."
                                           : "There is no record at the end of the file.");
        }
        CardfileStore::Seen seen;
        std::vector<Value> values = store.read(A::current(file), &seen);
        Card& card = *file.card();
        const std::vector<int>& fields = card.def().fields();
        // Stops at the shorter of the two lists. If the store gives fewer values than the card has
        // fields, the remaining fields keep what they held.
        for (std::size_t i = 0; i < fields.size() && i < values.size(); ++i) {
            card.set(fields[i], std::move(values[i]));
        }
        A::show_current(file, seen);
        return done(file);
    });
}

FilePosition file_position(const Cardfile& file) {
    return {file.current_record(), file.card_shows_current()};
}

int return_to_position(Cardfile& file, const FilePosition& at) {
    return guarded(file, [&](CardfileStore& store) {
        if (at.record == CardfileStore::end) {
            A::make_current(file, CardfileStore::end, false);
            return done(file);
        }
        // If the saved record is gone, the position becomes the end and not whatever record the
        // caller's own search last stood on.
        if (!store.exists(at.record)) {
            A::make_current(file, CardfileStore::end, false);
            return fail(file, status::no_record, "The record is no longer in the file.");
        }
        // Brings back the id and the flag, but neither the card's values nor the Seen. A position
        // saved as shown therefore needs a card that still holds that record.
        A::make_current(file, at.record, at.shown);
        return done(file);
    });
}

// ---------------------------------------------------------------------------------------
// Whole-file questions: the passes a store that knows no better answers them with.

CardfileStore::Id CardfileStore::in_place_of(const Seen& seen) {
    // Walks the file in reading order to the first record whose place is not before the lost one.
    // With places 10, 20 and 40, a lost 30 gives 40. A lost 50 also gives 40, because the last
    // record visited is kept. An empty file gives the end.
    Id at = end;
    for (Id id = first(); id != end; id = next(id)) {
        at = id;
        Seen here;
        read(id, &here);
        if (here.place >= seen.place) break;
    }
    return at;
}

// No keys means the file's own order, which the store already reads in, so that request succeeds
// without doing anything.
void CardfileStore::read_in_order(const std::vector<std::string>& keys) {
    if (!keys.empty()) throw StoreError("This file cannot be read in another order than its own.");
}

// Tests the starting record too. To search on after a hit, a caller has to start from the record
// after it.
CardfileStore::Id CardfileStore::find(Id from, const RecordTest& test) {
    for (Id id = from; id != end; id = next(id))
        if (test.passes(read(id))) return id;
    return end;
}

// Counts the first record but not the last: from A to D in A, B, C, D gives 3. If the second
// record does not follow the first, the count runs to the end of the file.
long CardfileStore::count_between(Id from, Id to) {
    long n = 0;
    for (Id id = from; id != end && id != to; id = next(id)) ++n;
    return n;
}

long CardfileStore::count_passing(const RecordTest& test) {
    long n = 0;
    for (Id id = first(); id != end; id = next(id))
        if (test.passes(read(id))) ++n;
    return n;
}

// Counts from zero, so 0 is the first record, and a number past the last gives the end. A negative
// number skips the loop and would give the first record, which the final test prevents.
CardfileStore::Id CardfileStore::nth(long k) {
    Id id = first();
    for (long i = 0; i < k && id != end; ++i) id = next(id);
    return k < 0 ? end : id;
}

// Throws, since an empty map would look like a search that found no marks.
std::map<std::int64_t, std::string> CardfileStore::find_marks(const std::vector<std::int64_t>&) {
    throw StoreError("This file keeps no marks of where its records came from.");
}

CardfileStore::Id CardfileStore::add_marked(const std::vector<std::vector<Value>>&,
                                            const std::vector<Mark>&,
                                            const std::vector<std::string>&) {
    throw StoreError("This file keeps no marks of where its records came from.");
}

void CardfileStore::each_passing(const std::vector<RecordTest>& tests,
                                 const std::vector<int>& fields, const Visit& visit,
                                 std::vector<long>* counts) {
    each_passing_with_texts(
        tests, fields, {},
        [&](Id id, unsigned passed, const double* numbers, const std::string*) {
            visit(id, passed, numbers);
        },
        counts);
}

// Each record read once: its tests, its numbers and its texts from the same values.
void CardfileStore::each_passing_with_texts(const std::vector<RecordTest>& tests,
                                            const std::vector<int>& fields,
                                            const std::vector<int>& text_fields,
                                            const VisitTexts& visit, std::vector<long>* counts) {
    // The results of the tests travel as bits of one unsigned number, so tests beyond the first 32
    // are not run. The counts are sized to match.
    const std::size_t n = std::min<std::size_t>(tests.size(), 32);
    if (counts) counts->assign(n, 0);
    // Both buffers are reused for each record, so a visitor has to copy whatever it wants to keep.
    std::vector<double> numbers(fields.size());
    std::vector<std::string> texts(text_fields.size());
    for (Id id = first(); id != end; id = next(id)) {
        const std::vector<Value> values = read(id);
        unsigned passed = 0;
        for (std::size_t t = 0; t < n; ++t)
            if (tests[t].passes(values)) {
                // Test t owns bit t: a record that passes tests 0 and 2 gives 1 + 4 = 5.
                passed |= 1u << t;
                if (counts) ++(*counts)[t];
            }
        // The first test decides whether a record is visited. The counts were raised before this,
        // so those of the other tests include records that fail the first. With no tests at all,
        // no record is visited.
        if ((passed & 1u) == 0) continue;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            const auto at = static_cast<std::size_t>(fields[f]);
            numbers[f] = at < values.size() ? values[at].number : 0;
        }
        for (std::size_t f = 0; f < text_fields.size(); ++f) {
            const auto at = static_cast<std::size_t>(text_fields[f]);
            texts[f] = at < values.size() ? values[at].text : std::string();
        }
        visit(id, passed, numbers.data(), texts.data());
    }
}

// Inside guarded this exception becomes a failed status, so a caller of read_record_terms gets a
// reason and its terms stay unchanged.
RecordTerms CardfileStore::read_terms(Id) {
    throw StoreError("This file keeps nothing beside its records.");
}

std::int64_t CardfileStore::write_terms(Id, const RecordTerms&) {
    throw StoreError("This file keeps nothing beside its records.");
}

int read_record_terms(Cardfile& file, CardfileStore::Id record, RecordTerms& terms) {
    return guarded(file, [&](CardfileStore& store) {
        terms = store.read_terms(record);
        return done(file);
    });
}

int write_record_terms(Cardfile& file, CardfileStore::Id record, RecordTerms& terms) {
    return guarded(
        file,
        [&](CardfileStore& store) {
            try {
                // The new version goes into the caller's terms, so that the next write from them
                // builds on this one. If the write throws, the old version stays.
                terms.version = store.write_terms(record, terms);
            } catch (const TermsChanged& e) {
                // Caught here to tell a clash over the terms from other failures, and to leave the
                // current record where it is.
                return fail(file, e.removed() ? status::no_record : status::changed_elsewhere, e);
            }
            return done(file);
        },
        Op::write);
}

// Does not move the current record. The end comes back both when no record passes and when the
// search fails; the handle's reason is empty only in the first case.
CardfileStore::Id find_record(Cardfile& file, CardfileStore::Id from, const RecordTest& test) {
    CardfileStore::Id found = CardfileStore::end;
    guarded(file, [&](CardfileStore& store) {
        found = store.find(from, test);
        return done(file);
    });
    return found;
}

long count_records_between(Cardfile& file, CardfileStore::Id from, CardfileStore::Id to) {
    long n = 0;
    guarded(file, [&](CardfileStore& store) {
        n = store.count_between(from, to);
        return done(file);
    });
    return n;
}

long count_records_passing(Cardfile& file, const RecordTest& test) {
    long n = 0;
    guarded(file, [&](CardfileStore& store) {
        n = store.count_passing(test);
        return done(file);
    });
    return n;
}

// Gives the end for a failure as well as for a number outside the file, and leaves the current
// record alone.
CardfileStore::Id nth_record(Cardfile& file, long k) {
    CardfileStore::Id found = CardfileStore::end;
    guarded(file, [&](CardfileStore& store) {
        found = store.nth(k);
        return done(file);
    });
    return found;
}

int each_record_passing(
    Cardfile& file, const std::vector<RecordTest>& tests, const std::vector<std::string>& fields,
    const std::function<void(CardfileStore::Id, unsigned, const std::vector<double>&)>& visit,
    std::vector<long>* counts) {
    return each_record_passing(
        file, tests, fields, {},
        [&](CardfileStore::Id id, unsigned passed, const std::vector<double>& numbers,
            const std::vector<std::string>&) { visit(id, passed, numbers); },
        counts);
}

int each_record_passing(
    Cardfile& file, const std::vector<RecordTest>& tests, const std::vector<std::string>& fields,
    const std::vector<std::string>& text_fields,
    const std::function<void(CardfileStore::Id, unsigned, const std::vector<double>&,
                             const std::vector<std::string>&)>& visit,
    std::vector<long>* counts) {
    return guarded(file, [&](CardfileStore& store) {
        const CardDef& def = file.card()->def();
        const std::vector<int>& all = def.fields();
        // The storage index and the object of each named field.
        const auto field_of = [&](const std::string& name, int& index, const ObjectDef*& object) {
            // Two positions are in play: the store wants the place among the stored fields, while
            // fitting a value needs the object itself. With fields() as {4, 7, 9}, the object at 7
            // has storage index 1.
            const int at = def.find(name);
            const auto it = std::find(all.begin(), all.end(), at);
            if (at < 0 || it == all.end()) return false;
            index = static_cast<int>(it - all.begin());
            object = &def.objects[static_cast<std::size_t>(at)];
            return true;
        };
        std::vector<int> indices(fields.size()), text_indices(text_fields.size());
        std::vector<const ObjectDef*> objects(fields.size()), text_objects(text_fields.size());
        // The names are all resolved before the pass starts, so a wrong one fails the call without
        // a single visit.
        for (std::size_t f = 0; f < fields.size(); ++f)
            if (!field_of(fields[f], indices[f], objects[f]))
                return fail(file, status::bad_argument,
                            def.name + " has no field named \"" + fields[f] + "\".");
        for (std::size_t f = 0; f < text_fields.size(); ++f)
            if (!field_of(text_fields[f], text_indices[f], text_objects[f]) ||
                text_objects[f]->kind != Kind::text)
                return fail(file, status::bad_argument,
                            def.name + " has no text field named \"" + text_fields[f] + "\".");
        std::vector<double> numbers(fields.size());
        std::vector<std::string> texts(text_fields.size());
        store.each_passing_with_texts(
            tests, indices, text_indices,
            [&](CardfileStore::Id id, unsigned passed, const double* stored,
                const std::string* stored_texts) {
                // Fits the stored values to the card's definition before the visitor sees them,
                // with a separate rule for choices. The vectors are overwritten for the next
                // record, so the visitor may not hold on to them.
                for (std::size_t f = 0; f < objects.size(); ++f)
                    numbers[f] = objects[f]->kind == Kind::choice
                                     ? fitted_choice(*objects[f], stored[f])
                                     : fitted_number(*objects[f], stored[f]);
                for (std::size_t f = 0; f < text_objects.size(); ++f)
                    texts[f] = fitted_text(*text_objects[f], stored_texts[f]);
                visit(id, passed, numbers, texts);
            },
            counts);
        return done(file);
    });
}

int total_records_passing(Cardfile& file, const RecordTest& test,
                          const std::vector<RecordTest>& groups, const std::string& field,
                          CardfileStore::PassTotals& totals) {
    // Reset before anything can fail, so that a refused call leaves zeros and not the totals of an
    // earlier one.
    totals = CardfileStore::PassTotals{};
    totals.sums.assign(groups.size(), 0.0);
    totals.uncounted.assign(groups.size(), 0);
    // The test itself takes one of the 32 bits in a pass, which leaves 31 for the groups.
    if (groups.size() > 31)
        return fail(file, status::bad_argument, "At most 31 groups are totalled at once.");
    // The card of a closed file is null, so its definition cannot be looked at. Calling guarded
    // here only sets the usual status and reason; its body does not run.
    if (!file.is_open()) return guarded(file, [](CardfileStore&) { return status::done; });
    const CardDef& def = file.card()->def();
    const std::vector<int>& all = def.fields();
    const int at = def.find(field);
    const auto it = std::find(all.begin(), all.end(), at);
    if (at < 0 || it == all.end() || def.objects[static_cast<std::size_t>(at)].kind == Kind::text)
        return fail(file, status::bad_argument,
                    def.name + " has no number field named \"" + field + "\".");
    const ObjectDef& object = def.objects[static_cast<std::size_t>(at)];
    const int index = static_cast<int>(it - all.begin());
    bool answered = false;
    const int st = guarded(file, [&](CardfileStore& store) {
        answered = store.total_passing(test, groups, index, object, totals);
        return done(file);
    });
    // The store may have worked out the totals itself. Only when it declines without failing are
    // the records gone through one by one.
    if (st != status::done || answered) return st;
    // The pass: the record's bits for the groups after the test's own.
    std::vector<RecordTest> tests{test};
    tests.insert(tests.end(), groups.begin(), groups.end());
    return each_record_passing(
        file, tests, {field},
        [&](CardfileStore::Id id, unsigned passed, const std::vector<double>& n) {
            for (std::size_t g = 0; g < groups.size(); ++g) {
                // Bit 0 belongs to the main test, so group g is at bit g + 1: group 0 is tested
                // with 2 and group 2 with 8. A record may count in several groups.
                if ((passed & (1u << (g + 1))) == 0) continue;
                if (text::countable_money(n[0])) {
                    totals.sums[g] += n[0];
                } else {
                    ++totals.uncounted[g];
                    // The end stands for none found yet, so this keeps the first such record of
                    // the pass, whichever group it fell in.
                    if (totals.first_uncounted == CardfileStore::end) totals.first_uncounted = id;
                }
            }
        });
}

// Gives 0 for a failure as well as for an empty file; the reason on the handle tells them apart.
long count_records(Cardfile& file) {
    long n = 0;
    int st = guarded(file, [&](CardfileStore& store) {
        n = store.count();
        return done(file);
    });
    return st == status::done ? n : 0;
}

int sort_cardfile(Cardfile& file, const std::vector<std::string>& keys) {
    return guarded(
        file,
        [&](CardfileStore& store) {
            // The names are checked against the card first, so a wrong one gives a bad argument
            // and the store is left as it was.
            const std::string refused = not_a_field(file.card()->def(), keys, "sort by");
            if (!refused.empty()) return fail(file, status::bad_argument, refused);
            store.sort(keys);
            return done(file);
        },
        Op::write);
}

// Runs as a read, unlike sort_cardfile, so an unreachable file may be told in a message here. An
// empty list of keys passes the check and goes to the store as a request for the file's own order.
int read_in_order(Cardfile& file, const std::vector<std::string>& keys) {
    return guarded(file, [&](CardfileStore& store) {
        const std::string refused = not_a_field(file.card()->def(), keys, "read by");
        if (!refused.empty()) return fail(file, status::bad_argument, refused);
        store.read_in_order(keys);
        return done(file);
    });
}

bool file_sorted_by(Cardfile& file, const std::vector<std::string>& keys) {
    bool sorted = false;
    guarded(file, [&](CardfileStore& store) {
        // The store is asked only when the names are all fields of the card. An unknown name, a
        // closed file and a failure each give false, just as an unsorted file does.
        sorted = not_a_field(file.card()->def(), keys, "sort by").empty() && store.sorted_by(keys);
        return done(file);
    });
    return sorted;
}

// Leaves the current record and the shown flag as they are. It runs as a write, so an unreachable
// file is reported by status and reason, without a message.
int compact_cardfile(Cardfile& file) {
    return guarded(
        file,
        [&](CardfileStore& store) {
            store.compact();
            return done(file);
        },
        Op::write);
}

}  // namespace varnel
