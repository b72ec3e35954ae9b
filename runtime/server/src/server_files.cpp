#include <varnel/server/server_files.h>

#include <libpq-fe.h>

#include <fnmatch.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "pg.h"
#include "server_schema.h"
#include "server_store.h"

namespace varnel::server {

struct ServerFiles::Impl {
    ServerPlace place;
    pg::Connection conn;  // for listing and copying; connected when needed

    pg::Connection& connection() {
        if (conn.is_open()) {
            conn.notices();  // finds out whether the server closed it meanwhile
            if (conn.ok()) return conn;
            conn.close();
        }
        conn = pg::Connection(place.conninfo);
        ensure_schema(conn, place.label);
        return conn;
    }

    [[noreturn]] void fail(const pg::PgError& e, const std::string& doing) {
        if (e.lost()) {
            conn.close();
            throw StoreError(place.label + " cannot be reached (" + e.what() + ") while " + doing +
                                 "; try again when it is back.",
                             FileProblem::unreachable);
        }
        if (e.sqlstate() == pg::state::insufficient_privilege)
            throw StoreError(
                doing + " on " + place.label + " is not allowed to " + conn.user() + ".",
                FileProblem::read_only);
        throw StoreError(place.label + ": " + e.what() + " (while " + doing + ").");
    }
};

ServerFiles::ServerFiles(std::string conninfo) : impl_(std::make_unique<Impl>()) {
    impl_->place.label = "the server " + server_label(conninfo);
    impl_->place.conninfo = std::move(conninfo);
}

ServerFiles::~ServerFiles() = default;

const std::string& ServerFiles::conninfo() const {
    return impl_->place.conninfo;
}

const std::string& ServerFiles::label() const {
    return impl_->place.label;
}

std::string ServerFiles::where() const {
    return impl_->place.label.substr(4);  // "server county"
}

std::unique_ptr<CardfileStore> ServerFiles::open(const std::string& name, const StoreCard& card) {
    return ServerStore::open(impl_->place, name, card);
}

std::unique_ptr<CardfileStore> ServerFiles::create(const std::string& name, const StoreCard& card) {
    return ServerStore::create(impl_->place, name, card);
}

std::unique_ptr<CardfileStore> ServerFiles::create_new(const std::string& name,
                                                       const StoreCard& card) {
    return ServerStore::create(impl_->place, name, card, false);
}

void ServerFiles::remove(const std::string& name) {
    try {
        pg::Connection c(impl_->place.conninfo);
        pg::Result r =
            c.exec("SELECT id FROM varnel.files WHERE name = $1", pg::Params().text(name));
        if (r.rows() == 0) return;
        const std::int64_t id = r.int64(0, 0);
        if (!c.exec("SELECT pg_try_advisory_lock($1)", pg::Params().int64(open_mark_key(id)))
                 .boolean(0, 0))
            throw StoreError(name + " is open in another program and is not removed.",
                             FileProblem::open_elsewhere);
        c.exec("SELECT varnel.drop_file($1)", pg::Params().int64(id));
    } catch (const pg::PgError& e) {
        impl_->fail(e, "removing " + name);
    }
}

std::vector<std::string> ServerFiles::names(const std::string& pattern) {
    try {
        pg::Result r =
            impl_->connection().exec("SELECT name FROM varnel.files ORDER BY name COLLATE \"C\"");
        const bool literal = pattern.find_first_of("*?[") == std::string::npos;
        std::vector<std::string> out;
        for (int i = 0; i < r.rows(); ++i) {
            std::string name(r.text(i, 0));
            if (literal ? name == pattern
                        : fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0)
                out.push_back(std::move(name));
        }
        return out;
    } catch (const pg::PgError& e) {
        impl_->fail(e, "listing the files");
    }
}

std::string ServerFiles::card_of(const std::string& name) {
    try {
        pg::Result r = impl_->connection().exec("SELECT card FROM varnel.files WHERE name = $1",
                                                pg::Params().text(name));
        return r.rows() == 1 ? std::string(r.text(0, 0)) : std::string();
    } catch (const StoreError&) {
        return "";  // the open that follows tells what is wrong
    }
}

// The copy is made on the server in one transaction, from one snapshot of the source
// (varnel.copy_file): its records with their ids, places and versions, their keys, what it
// keeps beside them, the next id and the sort state, told in the history by one row (and
// the file it replaced by another). The source is marked open meanwhile, so nobody
// replaces it; the target is replaced only when nobody has it open.
void ServerFiles::copy(const std::string& from, const std::string& to) {
    const std::string doing = "copying " + from + " to " + to;
    if (to.empty() || from.empty()) throw StoreError("No file name was given.");
    try {
        // A connection of its own: its open marks go with it, whatever happens.
        pg::Connection c(impl_->place.conninfo);
        ensure_schema(c, impl_->place.label);
        const auto id_of = [&c](const std::string& name) -> std::int64_t {
            pg::Result r =
                c.exec("SELECT id FROM varnel.files WHERE name = $1", pg::Params().text(name));
            return r.rows() == 1 ? r.int64(0, 0) : 0;
        };
        const std::int64_t source = id_of(from);
        if (source == 0)
            throw StoreError(from + " does not exist on " + impl_->place.label + ".",
                             FileProblem::missing);
        c.exec("SET lock_timeout = " + std::to_string(std::max(busy_wait_ms(), 1)));
        try {
            c.exec("SELECT pg_advisory_lock_shared($1)", pg::Params().int64(open_mark_key(source)));
        } catch (const pg::PgError& e) {
            if (e.sqlstate() != pg::state::lock_not_available) throw;
            throw StoreError(from + " is being replaced by another program; try again in a moment.",
                             FileProblem::busy);
        }
        if (id_of(from) != source)
            throw StoreError(from + " was replaced meanwhile; try again.", FileProblem::busy);
        const std::int64_t target = id_of(to);
        if (target != 0 &&
            !c.exec("SELECT pg_try_advisory_lock($1)", pg::Params().int64(open_mark_key(target)))
                 .boolean(0, 0))
            throw StoreError(to + " is open in another program and is not replaced.",
                             FileProblem::open_elsewhere);
        pg::Transaction tx(c);
        if (target != 0) c.exec("SELECT varnel.drop_file($1)", pg::Params().int64(target));
        c.exec("SELECT varnel.copy_file($1, $2)", pg::Params().int64(source).text(to));
        tx.commit();
    } catch (const pg::PgError& e) {
        impl_->fail(e, doing);
    }
}

std::string server_label(const std::string& conninfo) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.c_str(), &error);
    if (error) PQfreemem(error);
    std::string service, dbname, host, user;
    for (PQconninfoOption* o = options; o && o->keyword; ++o) {
        if (!o->val || !*o->val) continue;
        const std::string key = o->keyword;
        if (key == "service") service = o->val;
        if (key == "dbname") dbname = o->val;
        if (key == "host") host = o->val;
        if (key == "user") user = o->val;
    }
    if (options) PQconninfoFree(options);
    if (!service.empty()) return service;
    std::string label = !dbname.empty() ? dbname : !user.empty() ? user : "varnel";
    if (!host.empty() && host.front() != '/') label += " at " + host;
    return label;
}

std::string chosen_server(std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--server" && i + 1 < args.size()) {
            std::string chosen = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i),
                       args.begin() + static_cast<long>(i) + 2);
            return chosen;
        }
        if (args[i].rfind("--server=", 0) == 0) {
            std::string chosen = args[i].substr(9);
            args.erase(args.begin() + static_cast<long>(i));
            return chosen;
        }
    }
    if (const char* v = std::getenv("VARNEL_SERVER"); v && *v) return v;
    std::string folder;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        folder = x;
    else if (const char* home = std::getenv("HOME"); home && *home)
        folder = std::string(home) + "/.config";
    if (folder.empty()) return {};
    std::ifstream settings(folder + "/Varnel/Varnel.conf");
    bool general = true;  // lines before any [section] are the general ones
    for (std::string line; std::getline(settings, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        const std::size_t start = line.find_first_not_of(' ');
        if (start == std::string::npos) continue;
        line.erase(0, start);
        if (line.front() == '[') {
            general = line == "[General]";
            continue;
        }
        if (!general || line.rfind("server", 0) != 0) continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos || line.find_first_not_of(' ', 6) != eq) continue;
        std::string value = line.substr(eq + 1);
        value.erase(0, std::min(value.find_first_not_of(' '), value.size()));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

}  // namespace varnel::server
