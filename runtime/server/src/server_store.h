#pragma once

// The server cardfile store: one cardfile of an office's server (server_schema.h), on
// a connection of its own. Reads outside a write run one statement each; a move fetches
// the record it lands on, so a Next or Previous and the read after it are one round
// trip. Each add, change or delete is one statement, which locks the file's row in
// varnel.files first: writers of one file take turns, as on a local file, and a stale
// version is refused in the same statement. The open mark is a session-level advisory
// lock on the file's id, shared while the file is open, exclusive while New or a copy
// replaces it. A lost connection is told in one line; the next operation connects again.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <varnel/cardfile.h>
#include <varnel/file_home.h>
#include <varnel/record_test.h>
#include <varnel/value.h>

#include "pg.h"

namespace varnel::server {

// Where the files are: the connection string and a few words that name the server in a
// sentence ("the server county").
struct ServerPlace {
    std::string conninfo;
    std::string label;
};

class ServerStore final : public CardfileStore {
  public:
    static constexpr std::int64_t gap = 1024;  // order step between records

    static std::unique_ptr<ServerStore> open(const ServerPlace& place, const std::string& name,
                                             const StoreCard& card);
    // A new empty file; one of that name is replaced when `replace` says so and nobody has
    // it open, else the create is refused.
    static std::unique_ptr<ServerStore> create(const ServerPlace& place, const std::string& name,
                                               const StoreCard& card, bool replace = true);
    ~ServerStore() override;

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
    Id add_batch(const std::vector<std::vector<Value>>& records) override;
    // The marks of where records came from (varnel.marks, step 4; server_marks.cpp).
    std::map<std::int64_t, std::string> find_marks(const std::vector<std::int64_t>& marks) override;
    Id add_marked(const std::vector<std::vector<Value>>& records, const std::vector<Mark>& marks,
                  const std::vector<std::string>& sort_keys) override;
    Seen change(Id id, const std::vector<Value>& fields, const Seen& seen) override;
    void remove(Id id, const Seen& seen) override;
    void sort(const std::vector<std::string>& keys) override;
    void compact() override;
    void close() override;
    void release() override;
    std::vector<Id> changed_elsewhere() override;
    Id in_place_of(const Seen& seen) override;

    // Whole-file questions answered by the server (server_queries.cpp).
    Id find(Id from, const RecordTest& test) override;
    long count_between(Id from, Id to) override;
    long count_passing(const RecordTest& test) override;
    Id nth(long k) override;
    void each_passing_with_texts(const std::vector<RecordTest>& tests,
                                 const std::vector<int>& fields,
                                 const std::vector<int>& text_fields, const VisitTexts& visit,
                                 std::vector<long>* counts) override;
    // The totals in one query, summed on the server in the pass's order.
    bool total_passing(const RecordTest& test, const std::vector<RecordTest>& groups, int field,
                       const ObjectDef& object, PassTotals& totals) override;

    // Reading in an order of this handle's own (server_reading_order.cpp): keyset queries
    // over (keys, pos, id), a batch at a time, each batch larger than the one before; never
    // a write. The whole-file questions follow the order in one query each.
    void read_in_order(const std::vector<std::string>& keys) override;
    Id settle(Id id) override;
    bool sorted_by(const std::vector<std::string>& keys) override;

    // What the file keeps beside a record (server_schema.h: varnel.terms, .modifications).
    RecordTerms read_terms(Id id) override;
    std::int64_t write_terms(Id id, const RecordTerms& terms) override;

    // What the last sort did, for tests and benchmarks.
    enum class SortPath { none, kept, moved_one, full };
    SortPath last_sort_path() const { return last_sort_path_; }
    // Statements sent to the server so far, for the benchmarks' count of round trips.
    long round_trips() const { return round_trips_; }
    std::int64_t file_id() const { return file_id_; }
    const std::string& name() const { return name_; }

  private:
    ServerStore(ServerPlace place, std::string name, StoreCard card);

    struct Row {
        Id id = end;
        Seen seen;
        std::vector<Value> values;
    };
    struct SortState {
        std::string keys;
        Id misplaced = end;
    };

    // Connects (again) when there is no working connection: the open mark, the notices
    // and the statements are set up anew, and the file must still be the one opened.
    pg::Connection& connection();
    void attach();
    // Runs body; a lost connection becomes the sentence that the server is away, after one
    // more try on a new connection when the first failed before anything was sent.
    template <class F>
    auto guarded(const char* doing, F&& body) -> decltype(body());
    // sent: the statement may have reached the server before the connection was lost.
    [[noreturn]] void fail(const pg::PgError& e, const char* doing, bool sent = false);
    void open_on_server();
    void build_statements();
    pg::Result run_first(const std::string& before);
    std::string first_sql(const std::string& id) const;
    std::string writers_lock(bool exclusive) const;
    void hear(std::vector<pg::Notice> notices);
    pg::Result run(const char* statement, const pg::Params& params);
    pg::Result exec(const std::string& sql, const pg::Params& params, bool binary = false);

    std::vector<Value> row_values(const pg::Result& r, int row, int first) const;
    Row row_at(const pg::Result& r, int row) const;  // id, ver, pos, fields
    Id land(pg::Result r);
    pg::Params& add_fields(pg::Params& p, const std::vector<Value>& values) const;
    [[noreturn]] void refuse(Id id, const Seen& seen);
    std::string table() const;
    std::string columns(const char* prefix = "") const;
    std::string key_expr(int field, const char* table) const;
    std::string order_terms(const std::vector<int>& keys, const char* table) const;
    std::string encode_keys(const std::vector<int>& keys) const;
    SortState lock_file();  // inside a transaction: the file's row, locked
    void save_sort_state(const SortState& state);
    void full_sort(const std::vector<int>& keys);
    Id append_records(const std::vector<const std::vector<Value>*>& records);
    void move_into_place(const std::vector<int>& keys, Id id);
    void renumber();
    void note_top();
    std::string condition(const RecordTest& test, pg::Params& params) const;
    std::string key_condition(const RecordTest::Condition& c, pg::Params& params) const;
    void forget_reads();
    std::string say(const std::string& rest) const { return name_ + " " + rest; }

    // The reading order (server_reading_order.cpp); none: the file order.
    struct Order;
    struct DropOrder {
        void operator()(Order* o) const;
    };
    std::vector<int> field_indices(const std::vector<std::string>& names, const char* doing) const;
    Id ordered_move(int how, Id id);
    bool ordered_exists(Id id);
    void order_waits();  // the reading order's walks end with the read snapshot
    Id ordered_find(Id from, const RecordTest& test);
    long ordered_count_between(Id from, Id to);
    Id ordered_nth(long k);
    std::string ordered_terms(const char* prefix) const;
    std::vector<std::string> ordered_exprs() const;  // the key expressions on r.

    std::unique_ptr<Order, DropOrder> order_;
    ServerPlace place_;
    std::string name_;
    StoreCard card_;
    std::int64_t file_id_ = 0;
    pg::Connection conn_;
    long round_trips_ = 0;
    SortPath last_sort_path_ = SortPath::none;
    // The record the last move landed on, and the records after it that a walk fetched
    // ahead, until the program next waits for the person or writes.
    Row prefetched_;
    Id walk_after_ = end;  // the records in walk_ follow this one
    std::deque<Row> walk_;
    bool walk_complete_ = false;  // walk_ reaches the end of the file
    Id last_next_ = end;          // what the last next() gave, to tell a walk from a step
    std::vector<Id> heard_;       // changes told by the server, not yet handed over
    std::vector<char> keyed_;     // per field: whether the file keeps its search key
    std::vector<std::pair<std::string, std::string>> statements_;  // name, SQL
    Row opened_first_;          // the first record as the open found it
    bool first_fresh_ = false;  // ... for the first move after the open
    int replaced_while_opening_ = 0;

    friend class ServerFiles;
};

template <class F>
inline auto ServerStore::guarded(const char* doing, F&& body) -> decltype(body()) {
    // A read that found the connection gone is tried once more on a new one; a write is
    // not, since it may have been done.
    for (int attempt = 0;; ++attempt) {
        bool connected = false;
        try {
            connection();
            connected = true;
            return body();
        } catch (const pg::PgError& e) {
            if (e.lost()) {
                conn_.close();
                forget_reads();
                // Only a single read is tried again: a pass may have handed out records.
                const bool reading = std::string_view(doing).rfind("reading", 0) == 0;
                if (attempt == 0 && connected && std::string_view(doing) == "reading") continue;
                fail(e, doing, connected && !reading);
            }
            fail(e, doing);
        }
    }
}

// The key of a file's open mark among the advisory locks of the database.
std::int64_t open_mark_key(std::int64_t file_id);

}  // namespace varnel::server
