#pragma once

// Payment files for the benchmarks: generated records in file order (date, then payee),
// written once as a Varnel payment file and once into the raw-SQLite baseline's plain
// table with the same columns, an order column and the indexes its questions need: the
// order, the date key, the payee's name, the child and payee of a case, both amounts.

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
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
    "CREATE INDEX payments_pos ON payments(pos);"
    "CREATE INDEX payments_sortdate ON payments(sortdate);"
    "CREATE INDEX payments_payee ON payments(payee COLLATE NOCASE);"
    "CREATE INDEX payments_case ON payments(support_for COLLATE NOCASE, payee COLLATE NOCASE);"
    "CREATE INDEX payments_to_pay ON payments(to_pay);"
    "CREATE INDEX payments_amount ON payments(amount);";
inline const char* const raw_payment_insert =
    "INSERT INTO payments(pos, date, to_pay, amount, notes, kind, payee, support_for, sortdate,"
    " mm, dd, yyyy) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";

// Generated payments, n in all, a batch at a time, in the order the program keeps a
// payment file: by date, then payee. The ledger gives them in date order, so each day's
// payments are put in payee order as the day is complete.
inline RowSource payment_source(long n, std::uint32_t seed) {
    struct State {
        State(std::uint32_t seed, long n) : ledger(seed, n), left(n) {}
        datagen::PaymentLedger ledger;
        long left;
        std::vector<std::vector<Value>> day;  // the day being gathered
        std::vector<Value> ahead;             // the first payment of the next day
    };
    auto s = std::make_shared<State>(seed, n);
    return [s](std::vector<std::vector<Value>>& rows) {
        const std::size_t date = 7, payee = 5;  // PMT-SortDate, PMT-PayeeName
        rows.clear();
        Card card(payment_def());
        while (static_cast<long>(rows.size()) < batch && (s->left > 0 || !s->ahead.empty())) {
            if (!s->ahead.empty()) s->day.push_back(std::move(s->ahead)), s->ahead.clear();
            while (s->left > 0) {
                s->ledger.next(card);
                --s->left;
                std::vector<Value> v;
                for (int f : card.def().fields()) v.push_back(card.get(f));
                if (!s->day.empty() && v[date].number != s->day.front()[date].number) {
                    s->ahead = std::move(v);
                    break;
                }
                s->day.push_back(std::move(v));
            }
            std::stable_sort(s->day.begin(), s->day.end(), [&](const auto& a, const auto& b) {
                return text::compare(a[payee].text, b[payee].text) < 0;
            });
            for (auto& r : s->day) rows.push_back(std::move(r));
            s->day.clear();
        }
    };
}

// The rows of a source written as a payment file and as the baseline's table.
inline void write_payment_files(const std::function<RowSource()>& source,
                                const std::string& cardfile, const std::string& raw) {
    Card card(payment_def());
    Cardfile file;
    if (open_cardfile(open_mode::create, file, cardfile, card) != status::done)
        throw std::runtime_error(file.reason());
    const RowSource next = source();
    std::vector<std::vector<Value>> rows;
    for (next(rows); !rows.empty(); next(rows))
        if (add_records(file, rows) != status::done) throw std::runtime_error(file.reason());
    close_cardfile(file);

    write_raw_table(source(), raw, raw_payment_schema, raw_payment_insert);
}

inline void write_payment_files(long n, std::uint32_t seed, const std::string& cardfile,
                                const std::string& raw) {
    write_payment_files([=] { return payment_source(n, seed); }, cardfile, raw);
}

// All n generated payments at once, in file order, for a benchmark that changes some.
inline std::vector<std::vector<Value>> payment_records(long n, std::uint32_t seed) {
    std::vector<std::vector<Value>> all, part;
    const RowSource next = payment_source(n, seed);
    for (next(part); !part.empty(); next(part))
        all.insert(all.end(), std::make_move_iterator(part.begin()),
                   std::make_move_iterator(part.end()));
    return all;
}

// Given rows written as a payment file and as the baseline's table, a batch at a time.
inline void write_payment_files(const std::vector<std::vector<Value>>& rows,
                                const std::string& cardfile, const std::string& raw) {
    write_payment_files(
        [&rows] {
            auto at = std::make_shared<std::size_t>(0);
            return RowSource([&rows, at](std::vector<std::vector<Value>>& out) {
                out.clear();
                for (; *at < rows.size() && static_cast<long>(out.size()) < batch; ++*at)
                    out.push_back(rows[*at]);
            });
        },
        cardfile, raw);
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
        write_payment_files(n, seed_, d.cardfile, d.raw);
        return sets_.emplace(n, d).first->second;
    }

  private:
    std::uint32_t seed_;
    std::filesystem::path dir_;
    std::map<long, Dataset> sets_;
};

}  // namespace varnel::bench
