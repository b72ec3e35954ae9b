#include <varnel/file_home.h>

#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <utility>

#include <varnel/services.h>
#include <varnel/status.h>

#include "sqlite_store.h"

namespace varnel {
namespace {

class LocalFiles final : public FileHome {
  public:
    std::string where() const override { return "this computer"; }
    std::unique_ptr<CardfileStore> open(const std::string& name, const StoreCard& card) override {
        return SqliteStore::open(name, {card.name, card.records, card.mark}, card.fields);
    }
    std::unique_ptr<CardfileStore> create(const std::string& name, const StoreCard& card) override {
        return SqliteStore::create(name, {card.name, card.records, card.mark}, card.fields);
    }
    void copy(const std::string& from, const std::string& to) override {
        std::string why;
        const int st = services::copy_local_file(from, to, &why);
        if (st != status::done)
            throw StoreError(why, st == status::open_elsewhere ? FileProblem::open_elsewhere
                                                               : FileProblem::other);
    }
    std::string card_of(const std::string& name) override { return card_of_local_file(name); }
    std::vector<std::string> names(const std::string& pattern) override {
        namespace fs = std::filesystem;
        const fs::path p(pattern);
        const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
        const std::string wanted = p.filename().string();
        std::vector<std::string> out;
        std::error_code ec;
        for (fs::directory_iterator it(dir, ec), stop; !ec && it != stop; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (fnmatch(wanted.c_str(), name.c_str(), FNM_CASEFOLD) == 0 && it->is_regular_file(ec))
                out.push_back((p.has_parent_path() ? (dir / name).string() : name));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

std::shared_ptr<FileHome>& home_slot() {
    static std::shared_ptr<FileHome> home;
    return home;
}

}  // namespace

std::string bare_name(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void set_file_home(std::shared_ptr<FileHome> home) {
    home_slot() = std::move(home);
}

FileHome* file_home() {
    return home_slot().get();
}

std::shared_ptr<FileHome> local_files() {
    static std::shared_ptr<FileHome> local = std::make_shared<LocalFiles>();
    return local;
}

}  // namespace varnel
