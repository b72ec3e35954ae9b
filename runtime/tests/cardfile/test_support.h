#pragma once

// Shared helpers of the cardfile tests: the real record cards, a scratch folder, and
// reading a file's order without moving its current record.

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <varnel/card.h>
#include <varnel/cardfile.h>
#include <varnel/status.h>

#include "sqlite_store.h"

namespace varnel::testing {

inline std::shared_ptr<const CardDef> case_card_def() {
    static auto def = load_card_file(std::string(VARNEL_CARDS_DIR) + "/CPR-Card.json");
    return def;
}

inline std::shared_ptr<const CardDef> payment_card_def() {
    static auto def = load_card_file(std::string(VARNEL_CARDS_DIR) + "/PMT-Card.json");
    return def;
}

// A folder of its own for each test, removed afterwards.
class ScratchDir {
public:
    ScratchDir() {
        static std::atomic<int> serial{0};
        path_ = std::filesystem::temp_directory_path() /
                ("varnel-cardfile-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename().string());
        return names;
    }

private:
    std::filesystem::path path_;
};

inline std::string slurp(const std::string& path) {
    std::string bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
        std::fclose(f);
    }
    return bytes;
}

inline void spit(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    std::fclose(f);
}

// Field values of every record in file order, read through the store so that the
// file's current record stays where it is.
inline std::vector<std::vector<Value>> records_in_order(Cardfile& file) {
    std::vector<std::vector<Value>> out;
    CardfileStore* store = file.store();
    if (!store) return out;
    for (auto id = store->first(); id != CardfileStore::end; id = store->next(id)) {
        out.push_back(store->read(id));
    }
    return out;
}

// The texts of one field of every record, in file order.
inline std::vector<std::string> column_in_order(Cardfile& file, const std::string& object) {
    const CardDef& def = file.card()->def();
    std::vector<int> fields = def.fields();
    std::size_t k = 0;
    while (k < fields.size() && def.objects[static_cast<std::size_t>(fields[k])].name != object) ++k;
    std::vector<std::string> out;
    for (auto& r : records_in_order(file)) out.push_back(r.at(k).text);
    return out;
}

inline SqliteStore::SortPath last_sort_path(Cardfile& file) {
    auto* store = dynamic_cast<SqliteStore*>(file.store());
    return store ? store->last_sort_path() : SqliteStore::SortPath::none;
}

}  // namespace varnel::testing
