#pragma once

// What both benchmark programs share: the generated case records, written once as a
// Varnel case file and once into the raw-SQLite baseline's plain table.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/record_names.h>
#include <varnel/status.h>

#include "datagen/records.h"

namespace varnel::bench {

inline std::shared_ptr<const CardDef> case_def() {
    static auto def = load_card_file(std::string(VARNEL_CARDS_DIR) + "/CPR-Card.json");
    return def;
}

inline void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// The baseline's table: the case record's twenty columns, an order column and an index
// on the child's name, which keeps the name order without any re-sorting.
inline const char* const raw_schema =
    "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
    "CREATE TABLE cases(id INTEGER PRIMARY KEY, pos INTEGER NOT NULL, child TEXT, child_ssn TEXT,"
    " payee TEXT, payee_addr TEXT, payee_csz TEXT, recip TEXT, recip_addr TEXT, recip_csz TEXT,"
    " payee_ssn TEXT, recip_ssn TEXT, amount REAL, case_no TEXT, file_no TEXT, civil_no TEXT,"
    " order_date TEXT, insurance INTEGER, notes TEXT, freq INTEGER, status INTEGER, paid_to "
    "INTEGER);"
    "CREATE INDEX cases_pos ON cases(pos);"
    "CREATE INDEX cases_child ON cases(child COLLATE NOCASE);";
inline const char* const raw_insert =
    "INSERT INTO cases(pos, child, child_ssn, payee, payee_addr, payee_csz, recip, recip_addr,"
    " recip_csz, payee_ssn, recip_ssn, amount, case_no, file_no, civil_no, order_date, insurance,"
    " notes, freq, status, paid_to) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12,"
    " ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20, ?21)";

inline void bind_record(sqlite3_stmt* st, const std::vector<Value>& v, sqlite3_int64 pos) {
    sqlite3_bind_int64(st, 1, pos);
    for (std::size_t i = 0; i < v.size(); ++i) {
        const int p = static_cast<int>(i) + 2;
        if (v[i].type == Value::Type::text)
            sqlite3_bind_text(st, p, v[i].text.data(), static_cast<int>(v[i].text.size()),
                              SQLITE_TRANSIENT);
        else
            sqlite3_bind_double(st, p, v[i].number);
    }
}

// The baseline's table: the rows in their order, positions 1024 apart as a cardfile keeps them.
inline void write_raw_table(const std::vector<std::vector<Value>>& rows, const std::string& raw,
                            const char* schema, const char* insert) {
    sqlite3* db = nullptr;
    check(sqlite3_open(raw.c_str(), &db), db, "open");
    check(sqlite3_exec(db, schema, nullptr, nullptr, nullptr), db, "schema");
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* st = nullptr;
    check(sqlite3_prepare_v2(db, insert, -1, &st, nullptr), db, "prepare");
    sqlite3_int64 pos = 0;
    for (const auto& r : rows) {
        bind_record(st, r, pos += 1024);
        check(sqlite3_step(st), db, "insert");
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    sqlite3_close(db);
}

// n generated cases as field values in card order.
inline std::vector<std::vector<Value>> records(long n, std::uint32_t seed) {
    Card card(case_def());
    datagen::RecordMaker maker(seed);
    std::vector<std::vector<Value>> rows;
    rows.reserve(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) {
        maker.make_case(card);
        std::vector<Value> v;
        for (int f : card.def().fields()) v.push_back(card.get(f));
        rows.push_back(std::move(v));
    }
    return rows;
}

// The same records as a case file in child-name order and as the baseline's table.
inline void write_case_files(const std::vector<std::vector<Value>>& rows,
                             const std::string& cardfile, const std::string& raw) {
    Card card(case_def());
    Cardfile file;
    if (open_cardfile(open_mode::create, file, cardfile, card) != status::done ||
        add_records(file, rows) != status::done ||
        sort_cardfile(file, {varnel::case_field::child_name}) != status::done)
        throw std::runtime_error(file.reason());
    close_cardfile(file);

    write_raw_table(rows, raw, raw_schema, raw_insert);
}

// A case file and the baseline's file holding the same generated records.
struct Dataset {
    std::string cardfile;  // sorted by child name, as the program keeps a case file
    std::string raw;
};

// The files of each size, generated once with a fixed seed in a folder of their own and
// removed at the end of the run.
class CaseFiles {
  public:
    CaseFiles(std::string folder_name, std::uint32_t seed)
        : folder_name_(std::move(folder_name)), seed_(seed) {}
    ~CaseFiles() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    CaseFiles(const CaseFiles&) = delete;
    CaseFiles& operator=(const CaseFiles&) = delete;

    const Dataset& get(long n) {
        auto it = sets_.find(n);
        if (it != sets_.end()) return it->second;
        Dataset d = names(n, "cases");
        write_case_files(records(n, seed_), d.cardfile, d.raw);
        return sets_.emplace(n, d).first->second;
    }

    // A copy of the files of size n, for a benchmark that writes to them.
    Dataset copy(long n, const std::string& use) {
        const Dataset& master = get(n);
        Dataset d = names(n, use);
        std::filesystem::copy_file(master.cardfile, d.cardfile,
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(master.raw, d.raw,
                                   std::filesystem::copy_options::overwrite_existing);
        return d;
    }

  private:
    Dataset names(long n, const std::string& use) {
        if (dir_.empty()) {
            dir_ = std::filesystem::temp_directory_path() /
                   (folder_name_ + "-" + std::to_string(::getpid()));
            std::filesystem::create_directories(dir_);
        }
        return {(dir_ / (use + "-" + std::to_string(n) + ".CPR")).string(),
                (dir_ / (use + "-" + std::to_string(n) + ".db")).string()};
    }

    std::string folder_name_;
    std::uint32_t seed_;
    std::filesystem::path dir_;
    std::map<long, Dataset> sets_;
};

// A connection to the baseline's file with the same durability settings.
// Takes the columns first to last of the row a statement stands on out, as reading a
// record into the card does (texts copied).
inline void take_columns(sqlite3_stmt* st, int first, int last) {
    for (int c = first; c <= last; ++c) {
        if (sqlite3_column_type(st, c) == SQLITE_TEXT) {
            std::string t(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                          static_cast<std::size_t>(sqlite3_column_bytes(st, c)));
            benchmark::DoNotOptimize(t.size());
        } else {
            benchmark::DoNotOptimize(sqlite3_column_double(st, c));
        }
    }
}

// Steps a statement through all its rows, taking each row's columns out; the number of rows.
inline long take_every_row(sqlite3_stmt* st, int first, int last) {
    long n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        take_columns(st, first, last);
        ++n;
    }
    sqlite3_reset(st);
    return n;
}

struct Raw {
    explicit Raw(const std::string& path) {
        check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
        sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr,
                     nullptr);
    }
    ~Raw() { sqlite3_close(db); }
    Raw(const Raw&) = delete;
    Raw& operator=(const Raw&) = delete;
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* st = nullptr;
        check(sqlite3_prepare_v2(db, sql, -1, &st, nullptr), db, sql);
        return st;
    }
    sqlite3* db = nullptr;
};

}  // namespace varnel::bench
