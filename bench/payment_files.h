#pragma once

// Payment files for the benchmarks: generated records in file order (date, then payee),
// written once as a Varnel payment file and once into the raw-SQLite baseline's plain
// table with the same columns, an order column and an index on it.

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/status.h>
#include <varnel/text_rules.h>

#include "case_files.h"
#include "datagen/records.h"

namespace varnel::bench {

inline std::shared_ptr<const CardDef> payment_def() {
    static auto def = load_card_file(std::string(VARNEL_CARDS_DIR) + "/PMT-Card.json");
    return def;
}

inline const char* const raw_payment_schema =
    "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;"
    "CREATE TABLE payments(id INTEGER PRIMARY KEY, pos INTEGER NOT NULL, date TEXT, to_pay REAL,"
    " amount REAL, notes TEXT, kind INTEGER, payee TEXT, support_for TEXT, sortdate INTEGER,"
    " mm INTEGER, dd INTEGER, yyyy INTEGER);"
    "CREATE INDEX payments_pos ON payments(pos);";
inline const char* const raw_payment_insert =
    "INSERT INTO payments(pos, date, to_pay, amount, notes, kind, payee, support_for, sortdate,"
    " mm, dd, yyyy) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";

// n generated payments as field values in card order, in the order the program keeps a
// payment file: by date, then payee.
inline std::vector<std::vector<Value>> payment_records(long n, std::uint32_t seed) {
    Card card(payment_def());
    datagen::PaymentLedger ledger(seed, n);
    std::vector<std::vector<Value>> rows;
    rows.reserve(static_cast<std::size_t>(n));
    for (long i = 0; i < n; ++i) {
        ledger.next(card);
        std::vector<Value> v;
        for (int f : card.def().fields()) v.push_back(card.get(f));
        rows.push_back(std::move(v));
    }
    const std::size_t date = 7, payee = 5;  // PMT-SortDate, PMT-PayeeName
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        if (a[date].number != b[date].number) return a[date].number < b[date].number;
        return text::compare(a[payee].text, b[payee].text) < 0;
    });
    return rows;
}

inline void write_payment_files(const std::vector<std::vector<Value>>& rows,
                                const std::string& cardfile, const std::string& raw) {
    Card card(payment_def());
    Cardfile file;
    if (open_cardfile(open_mode::create, file, cardfile, card) != status::done)
        throw std::runtime_error(file.reason());
    for (std::size_t at = 0; at < rows.size(); at += 10000) {
        std::vector<std::vector<Value>> part(
            rows.begin() + static_cast<long>(at),
            rows.begin() + static_cast<long>(std::min(rows.size(), at + 10000)));
        if (add_records(file, part) != status::done) throw std::runtime_error(file.reason());
    }
    close_cardfile(file);

    write_raw_table(rows, raw, raw_payment_schema, raw_payment_insert);
}

// The files of each size, generated once with a fixed seed and removed at the end of the run.
class PaymentFiles {
  public:
    explicit PaymentFiles(std::uint32_t seed) : seed_(seed) {}
    ~PaymentFiles() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    PaymentFiles(const PaymentFiles&) = delete;
    PaymentFiles& operator=(const PaymentFiles&) = delete;

    const Dataset& get(long n) {
        auto it = sets_.find(n);
        if (it != sets_.end()) return it->second;
        if (dir_.empty()) {
            dir_ = std::filesystem::temp_directory_path() /
                   ("varnel-payment-bench-" + std::to_string(::getpid()));
            std::filesystem::create_directories(dir_);
        }
        Dataset d{(dir_ / ("payments-" + std::to_string(n) + ".PMT")).string(),
                  (dir_ / ("payments-" + std::to_string(n) + ".db")).string()};
        write_payment_files(payment_records(n, seed_), d.cardfile, d.raw);
        return sets_.emplace(n, d).first->second;
    }

  private:
    std::uint32_t seed_;
    std::filesystem::path dir_;
    std::map<long, Dataset> sets_;
};

}  // namespace varnel::bench
