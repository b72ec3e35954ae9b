#include <varnel/server/transfer.h>

#include <sys/stat.h>

#include <cmath>

#include <varnel/file_home.h>
#include <varnel/stored_field.h>

namespace varnel::server {
namespace {

constexpr std::size_t batch = 5000;  // records copied in one transaction

struct Opened {
    std::unique_ptr<CardfileStore> store;
    const CardDef* def = nullptr;
};

StoreCard store_card(const CardDef& def) {
    return {def.name, records_of(def), stored_fields(def), def.file_mark};
}

// Opens a file with whichever of the cards it belongs to; the reason of the first card's
// refusal when none fits.
Opened open_any(FileHome& home, const std::string& name, const std::vector<const CardDef*>& cards) {
    std::string first_reason;
    for (const CardDef* def : cards) {
        try {
            return {home.open(name, store_card(*def)), def};
        } catch (const StoreError& e) {
            if (e.problem() != FileProblem::other_card) throw;
            if (first_reason.empty()) first_reason = e.what();
        }
    }
    throw StoreError(first_reason.empty() ? name + " cannot be opened." : first_reason);
}

void copy_records(CardfileStore& from, CardfileStore& to) {
    std::vector<std::vector<Value>> records;
    for (auto id = from.first(); id != CardfileStore::end; id = from.next(id)) {
        records.push_back(from.read(id));
        if (records.size() == batch) {
            from.release();
            to.add_batch(records);
            records.clear();
        }
    }
    from.release();
    if (!records.empty()) to.add_batch(records);
}

// The values as the card's objects hold them after a read.
std::vector<Value> as_card_holds(const CardDef& def, std::vector<Value> values) {
    const std::vector<int>& fields = def.fields();
    for (std::size_t i = 0; i < values.size() && i < fields.size(); ++i) {
        const ObjectDef& o = def.objects[static_cast<std::size_t>(fields[i])];
        Value& v = values[i];
        if (o.kind == Kind::text)
            v.text = fitted_text(o, v.text);
        else if (o.kind == Kind::choice)
            v.number = fitted_choice(o, v.number);
        else
            v.number = fitted_number(o, v.number);
    }
    return values;
}

bool same(const std::vector<Value>& a, const std::vector<Value>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].text != b[i].text || a[i].number != b[i].number) return false;
    return true;
}

// The number of records when both files hold the same records in the same order, else
// a reason.
long check_same(CardfileStore& a, CardfileStore& b, const CardDef& def, std::string& why) {
    long n = 0;
    auto x = a.first();
    auto y = b.first();
    while (x != CardfileStore::end && y != CardfileStore::end) {
        ++n;
        if (!same(as_card_holds(def, a.read(x)), as_card_holds(def, b.read(y)))) {
            why = "record " + std::to_string(n) + " differs in the copy";
            return -1;
        }
        x = a.next(x);
        y = b.next(y);
    }
    a.release();
    b.release();
    if (x != y) {
        why = "the copy holds another number of records";
        return -1;
    }
    return n;
}

bool local_exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

}  // namespace

int upload(ServerFiles& server, const std::vector<std::string>& paths,
           const std::vector<const CardDef*>& cards, std::ostream& out) {
    int failures = 0;
    if (paths.empty()) {
        out << "vrn21 upload: name the files to upload.\n";
        return 1;
    }
    for (const std::string& path : paths) {
        const std::string name = bare_name(path);
        bool made = false;
        try {
            Opened local = open_any(*local_files(), path, cards);
            {
                std::unique_ptr<CardfileStore> copy =
                    server.create_new(name, store_card(*local.def));
                made = true;
                copy_records(*local.store, *copy);
            }
            std::unique_ptr<CardfileStore> copy = server.open(name, store_card(*local.def));
            std::string why;
            const long n = check_same(*local.store, *copy, *local.def, why);
            if (n < 0) throw StoreError(why + "; it is left on " + server.label() + ".");
            out << "vrn21: " << path << ": " << n << " " << records_of(*local.def)
                << " uploaded to " << server.label() << " as " << name << " and checked.\n";
        } catch (const StoreError& e) {
            ++failures;
            if (made && std::string(e.what()).find("left on") == std::string::npos) {
                try {
                    server.remove(name);  // a half copy is not left behind
                } catch (const StoreError&) {
                }
            }
            out << "vrn21: " << path << ": not uploaded: " << e.what() << "\n";
        }
    }
    return failures == 0 ? 0 : 1;
}

int download(ServerFiles& server, const std::string& name, const std::string& path,
             const std::vector<const CardDef*>& cards, std::ostream& out) {
    if (local_exists(path)) {
        out << "vrn21: " << path << " exists already; " << name << " was not downloaded.\n";
        return 1;
    }
    bool made = false;
    try {
        Opened remote = open_any(server, bare_name(name), cards);
        {
            std::unique_ptr<CardfileStore> copy =
                local_files()->create(path, store_card(*remote.def));
            made = true;
            copy_records(*remote.store, *copy);
        }
        std::unique_ptr<CardfileStore> copy = local_files()->open(path, store_card(*remote.def));
        std::string why;
        const long n = check_same(*remote.store, *copy, *remote.def, why);
        if (n < 0) throw StoreError(why + ".");
        out << "vrn21: " << name << ": " << n << " " << records_of(*remote.def)
            << " downloaded from " << server.label() << " to " << path << " and checked.\n";
        return 0;
    } catch (const StoreError& e) {
        if (made) ::unlink(path.c_str());
        out << "vrn21: " << name << ": not downloaded: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace varnel::server
