#include "sqlite_schema.h"

#include <sys/stat.h>

#include <cstdint>
#include <string_view>
#include <utility>

#include <varnel/file_home.h>

#include "sqlite_connection.h"

namespace varnel {

using sqlite::Database;
using sqlite::SqliteError;
using sqlite::Statement;
using sqlite::Transaction;
namespace code = sqlite::code;

std::int64_t header_version(const std::string& mark, int format) {
    std::int64_t version = 0;
    for (std::size_t i = 0; i < 3; ++i)
        version = version << 8 | (i < mark.size() ? static_cast<unsigned char>(mark[i]) : 0);
    return version << 8 | (format & 0xFF);
}

int format_of_header(std::int64_t user_version) {
    return static_cast<int>(user_version & 0xFF);
}

std::string card_of_cardfile(const std::string& path) {
    if (FileHome* home = file_home()) return home->card_of(bare_name(path));
    return card_of_local_file(path);
}

std::string card_of_local_file(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return "";
    try {
        Database db(path, sqlite::open_flag::readonly | sqlite::open_flag::nofollow);
        harden(db);
        if (db.query_int("PRAGMA application_id") != SqliteStore::application_id) return "";
        return db.query_text("SELECT value FROM meta WHERE key = 'card'");
    } catch (const SqliteError&) {
        return "";
    }
}

const char* kind_word(Kind k) {
    switch (k) {
        case Kind::text:
            return "text";
        case Kind::real:
            return "real";
        case Kind::long_int:
            return "long";
        case Kind::short_int:
            return "short";
        case Kind::choice:
            return "choice";
        default:
            return "";
    }
}

const char* column_type(Kind k) {
    switch (k) {
        case Kind::text:
            return "TEXT";
        case Kind::real:
            return "REAL";
        default:
            return "INTEGER";
    }
}

std::string column(std::size_t field) {
    return "f" + std::to_string(field + 1);
}

std::string columns(std::size_t n, const char* prefix) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) {
        if (i) s += ", ";
        s += prefix + column(i);
    }
    return s;
}

std::string index_name(const IndexFields& index) {
    std::string name = "records_by";
    for (const int f : index) name += "_" + column(static_cast<std::size_t>(f));
    return name;
}

std::vector<int> index_fields(std::string_view name, std::size_t fields) {
    constexpr std::string_view head = "records_by";
    if (name.substr(0, head.size()) != head) return {};
    name.remove_prefix(head.size());
    std::vector<int> out;
    while (!name.empty()) {
        if (name.size() < 3 || name.substr(0, 2) != "_f" || name[2] == '0') return {};
        name.remove_prefix(2);
        std::size_t n = 0;
        int k = 0;
        while (n < name.size() && n < 4 && name[n] >= '0' && name[n] <= '9')
            k = k * 10 + (name[n++] - '0');
        if (n == 0 || k < 1 || static_cast<std::size_t>(k) > fields) return {};
        out.push_back(k - 1);
        name.remove_prefix(n);
    }
    return out;
}

std::string date_key_sql(const std::string& c) {
    // CAST takes the leading digits (and would take a sign or leading blanks, which the
    // date key does not): only a first character that is a digit gives more than 0.
    return "(CASE WHEN substr(" + c + ", 7, 1) BETWEEN '0' AND '9' THEN CAST(substr(" + c +
           ", 7, 4) || substr(" + c + ", 1, 2) || substr(" + c + ", 4, 2) AS INTEGER) ELSE 0 END)";
}

std::string index_term(const StoredField& field, std::size_t c) {
    switch (sort_rule(field)) {
        case SortRule::text:
            return column(c) + " COLLATE NOCASE";
        case SortRule::date:
            return date_key_sql(column(c));
        case SortRule::number:
            return column(c);
    }
    return column(c);
}

std::string index_sql(const std::vector<StoredField>& fields, const IndexFields& index) {
    std::string terms;
    for (const int f : index) {
        if (!terms.empty()) terms += ", ";
        terms += index_term(fields[static_cast<std::size_t>(f)], static_cast<std::size_t>(f));
    }
    return "CREATE INDEX " + index_name(index) + " ON records(" + terms + ")";
}

namespace {

const char* const meta_sql =
    "CREATE TABLE meta(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) STRICT, "
    "WITHOUT ROWID";
const char* const fields_sql =
    "CREATE TABLE fields(idx INTEGER PRIMARY KEY, name TEXT NOT NULL, kind TEXT NOT NULL, "
    "size INTEGER NOT NULL, mask TEXT NOT NULL) STRICT";
const char* const order_index_sql = "CREATE INDEX records_by_pos ON records(pos)";
const char* const sequence_sql = "CREATE TABLE sqlite_sequence(name,seq)";
// From format 4: where records came from (an import keeps a 64-bit fingerprint of each
// source line), kept in order of the mark, which a batch of marks in that order fills at
// the end of its pages. A mark counts while its record is in the file; Compact drops the
// others.
const char* const marks_sql =
    "CREATE TABLE marks(mark INTEGER PRIMARY KEY, record INTEGER NOT NULL, note TEXT NOT NULL) "
    "STRICT";
// The records table up to its first field column, by format version.
const char* records_head(int version) {
    return version == 1 ? "CREATE TABLE records(id INTEGER PRIMARY KEY, pos INTEGER NOT NULL"
                        : "CREATE TABLE records(id INTEGER PRIMARY KEY AUTOINCREMENT, pos INTEGER "
                          "NOT NULL, ver INTEGER NOT NULL";
}
const char* const records_tail = ") STRICT";

std::string records_sql(const std::vector<StoredField>& fields) {
    std::string sql = records_head(cardfile_format_version);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        sql += ", f" + std::to_string(i + 1) + " " + column_type(fields[i].kind) + " NOT NULL";
    }
    sql += records_tail;
    return sql;
}

std::string indexes_sql(const std::vector<StoredField>& fields,
                        const std::vector<IndexFields>& indexes) {
    std::string sql;
    for (const IndexFields& index : indexes) sql += index_sql(fields, index) + "; ";
    return sql;
}

// Upgrade steps, applied in order when an older file is opened, all in one transaction:
// each brings a file of format version `from` to `from + 1`.
struct Upgrade {
    int from;
    std::string (*sql)(const std::vector<StoredField>& fields,
                       const std::vector<IndexFields>& indexes);
};
const Upgrade upgrades[] = {
    // 1 -> 2: ids by AUTOINCREMENT (the highest id so far is where it goes on from) and a
    // version for every record. The old table is moved aside so that the new one is made
    // under its own name, with exactly the definition the schema check expects.
    {1,
     [](const std::vector<StoredField>& fields, const std::vector<IndexFields>&) {
         const std::string cols = columns(fields.size());
         const std::string sep = cols.empty() ? "" : ", ";
         return "ALTER TABLE records RENAME TO records_v1; " + records_sql(fields) +
                "; INSERT INTO records(id, pos, ver" + sep + cols + ") SELECT id, pos, 1" + sep +
                cols + " FROM records_v1 ORDER BY id; DROP TABLE records_v1; " + order_index_sql;
     }},
    // 2 -> 3: the side tables that keep a record's terms beside it.
    {2,
     [](const std::vector<StoredField>&, const std::vector<IndexFields>&) {
         return std::string(record_terms_sql) + "; " + record_modifications_sql;
     }},
    // 3 -> 4: the marks of where records came from.
    {3, [](const std::vector<StoredField>&,
           const std::vector<IndexFields>&) { return std::string(marks_sql); }},
    // 4 -> 5: the card's indexes (the clean mark is set after the steps).
    {4, indexes_sql},
};

const char* const clean_key = "clean_counter";

}  // namespace

void write_schema(Database& db, const SqliteStore::CardName& card,
                  const std::vector<StoredField>& fields, const std::vector<IndexFields>& indexes) {
    // A new file is built where nobody else sees it: its journal stays in memory, so that
    // nothing but the file itself is written beside its name.
    db.exec(("PRAGMA journal_mode=MEMORY; PRAGMA application_id=" +
             std::to_string(SqliteStore::application_id) + "; PRAGMA user_version=" +
             std::to_string(header_version(card.mark, cardfile_format_version)) +
             "; PRAGMA synchronous=FULL")
                .c_str());
    Transaction tx(db);
    db.exec(meta_sql);
    db.exec(fields_sql);
    db.exec(records_sql(fields).c_str());
    db.exec(order_index_sql);
    db.exec(record_terms_sql);
    db.exec(record_modifications_sql);
    db.exec(marks_sql);
    db.exec(indexes_sql(fields, indexes).c_str());
    const std::uint32_t counter = db.change_counter();
    Statement meta(db, "INSERT INTO meta(key, value) VALUES (?1, ?2)");
    meta.bind(1, std::string_view("card")).bind(2, card.name).run();
    meta.bind(1, std::string_view("records")).bind(2, card.records).run();
    meta.bind(1, std::string_view("format_version"))
        .bind(2, std::to_string(cardfile_format_version))
        .run();
    meta.bind(1, std::string_view("sort_keys")).bind(2, std::string_view("")).run();
    meta.bind(1, std::string_view("sort_misplaced")).bind(2, std::string_view("")).run();
    meta.bind(1, std::string_view(clean_key)).bind(2, std::string_view("")).run();
    set_clean_mark(db, counter);
    Statement field(db,
                    "INSERT INTO fields(idx, name, kind, size, mask) VALUES (?1, ?2, ?3, ?4, ?5)");
    for (std::size_t i = 0; i < fields.size(); ++i) {
        field.bind(1, static_cast<std::int64_t>(i + 1))
            .bind(2, fields[i].name)
            .bind(3, std::string_view(kind_word(fields[i].kind)))
            .bind(4, fields[i].kind == Kind::text ? fields[i].size : 0)
            .bind(5, fields[i].mask)
            .run();
    }
    meta = Statement();
    field = Statement();
    tx.commit();
}

bool clean_mark_holds(Database& db) {
    Statement meta(db, "SELECT value FROM meta WHERE key = ?1");
    return clean_mark_holds(db, meta);
}

bool clean_mark_holds(Database& db, Statement& meta_get) {
    meta_get.bind(1, std::string_view(clean_key));
    const bool held =
        meta_get.step() && meta_get.column_text(0) == std::to_string(db.change_counter());
    meta_get.reset();
    return held;
}

void set_clean_mark(Database& db, std::uint32_t counter_before) {
    // SQLite sets the counter to one past what it was when the transaction began.
    Statement meta(db,
                   "INSERT INTO meta(key, value) VALUES (?1, ?2) "
                   "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    meta.bind(1, std::string_view(clean_key))
        .bind(2, std::to_string(static_cast<std::uint32_t>(counter_before + 1)))
        .run();
}

void SqliteStore::check_file(int version) {
    const StoreError not_ours(say(path_, "is not a Varnel cardfile."), FileProblem::not_cardfile);
    const StoreError damaged(say(path_, "is damaged and cannot be opened."), FileProblem::damaged);

    // The schema: exactly our tables and index, with their exact definitions (and, from
    // format 2 on, SQLite's table of AUTOINCREMENT counters, from format 3 on the side
    // tables, from format 4 on the marks, from format 5 on indexes of our own making); the
    // records table has one typed column per field, f1..fN.
    Statement schema(db_, "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY name");
    int objects = 0;
    std::string records_def;
    // Checked once the fields are known to be the card's, which their definitions follow.
    std::vector<std::pair<IndexFields, std::string>> indexes;
    while (schema.step()) {
        std::string type = schema.column_text(0);
        std::string name = schema.column_text(1);
        std::string table = schema.column_text(2);
        std::string sql = schema.column_text(3);
        bool ok = false;
        if (type == "table" && name == table) {
            if (name == "meta")
                ok = sql == meta_sql;
            else if (name == "fields")
                ok = sql == fields_sql;
            else if (name == "sqlite_sequence")
                ok = version >= 2 && sql == sequence_sql;
            else if (name == "record_terms")
                ok = version >= 3 && sql == record_terms_sql;
            else if (name == "record_modifications")
                ok = version >= 3 && sql == record_modifications_sql;
            else if (name == "marks")
                ok = version >= 4 && sql == marks_sql;
            else if (name == "records") {
                ok = true;
                records_def = sql;
            }
        } else if (type == "index" && name == "records_by_pos" && table == "records") {
            ok = sql == order_index_sql;
        } else if (type == "index" && table == "records" && version >= 5) {
            // Fields past the card's are told once the file is known to be of this card.
            IndexFields index = index_fields(name, 9999);
            ok = !index.empty();
            if (ok) indexes.emplace_back(std::move(index), std::move(sql));
        }
        if (!ok) throw not_ours;
        ++objects;
    }
    if (objects != (version >= 4   ? 8
                    : version >= 3 ? 7
                    : version >= 2 ? 5
                                   : 4) +
                       static_cast<int>(indexes.size()))
        throw not_ours;
    // The records definition: head, then ", fK TYPE NOT NULL" for K = 1.., then tail.
    std::string_view rest = records_def;
    auto take = [&rest](std::string_view s) {
        if (rest.substr(0, s.size()) != s) return false;
        rest.remove_prefix(s.size());
        return true;
    };
    if (!take(records_head(version))) throw not_ours;
    std::vector<std::string> file_types;
    while (!rest.empty() && rest.front() == ',') {
        std::string col = ", f" + std::to_string(file_types.size() + 1) + " ";
        if (!take(col)) throw not_ours;
        std::string type;
        for (const char* t : {"TEXT", "REAL", "INTEGER"}) {
            if (take(std::string(t) + " NOT NULL")) {
                type = t;
                break;
            }
        }
        if (type.empty()) throw not_ours;
        file_types.push_back(type);
    }
    if (rest != records_tail) throw not_ours;

    // The card the file belongs to and its format version as recorded in it.
    Statement meta(db_, "SELECT value FROM meta WHERE key = ?1");
    auto meta_value = [&meta](std::string_view key) {
        meta.bind(1, key);
        std::string v = meta.step() ? meta.column_text(0) : std::string("\x01");
        meta.reset();
        return v;
    };
    if (meta_value("format_version") != std::to_string(version)) throw damaged;
    std::string file_card = meta_value("card");
    if (file_card != card_) {
        // What the file's records are called, as the file keeps it.
        std::string file_records = meta_value("records");
        if (file_records == "\x01" || file_records.empty())
            file_records = "records of " + file_card;
        throw StoreError(say(path_, "holds " + file_records + " (" + file_card + "), not " +
                                        records_ + " (" + card_ + ")."),
                         FileProblem::other_card, file_card);
    }
    Statement fields(db_, "SELECT idx, name, kind, size FROM fields ORDER BY idx");
    std::size_t n = 0;
    const StoreError other_card(
        say(path_, "was made with a different " + card_ + " and cannot be read."),
        FileProblem::other_card);
    while (fields.step()) {
        if (n >= fields_.size()) throw other_card;
        const StoredField& f = fields_[n];
        if (fields.column_int(0) != static_cast<std::int64_t>(n + 1) ||
            fields.column_text(1) != f.name || fields.column_text(2) != kind_word(f.kind) ||
            (f.kind == Kind::text && fields.column_int(3) != f.size)) {
            throw other_card;
        }
        ++n;
    }
    if (n != fields_.size() || file_types.size() != n) throw other_card;
    for (std::size_t i = 0; i < n; ++i) {
        if (file_types[i] != column_type(fields_[i].kind)) throw other_card;
    }
    in_file_.clear();
    for (auto& [index, sql] : indexes) {
        for (const int f : index)
            if (static_cast<std::size_t>(f) >= n) throw not_ours;
        if (sql != index_sql(fields_, index)) throw not_ours;
        in_file_.push_back(std::move(index));
    }
}

// Brings a file of an older format up to date, all steps in one transaction: a crash or
// a failure leaves it as it was. Two programs opening it at once: the second finds it done.
void SqliteStore::upgrade(int version) {
    const StoreError cannot(say(path_,
                                "was written by an older version of Varnel and, being read-only, "
                                "cannot be brought up to date."),
                            FileProblem::outdated_read_only);
    if (db_.readonly()) throw cannot;
    try {
        Transaction tx(db_);
        const int now = format_of_header(db_.query_int("PRAGMA user_version"));
        if (now < version || now > cardfile_format_version) {
            throw StoreError(say(path_, "is damaged and cannot be opened."), FileProblem::damaged);
        }
        if (now < cardfile_format_version) {
            check_file(now);
            const std::uint32_t counter = db_.change_counter();
            // Renaming a table is allowed only while the upgrade runs.
            for (const Upgrade& step : upgrades) {
                if (step.from >= now) db_.exec(step.sql(fields_, indexes_).c_str());
            }
            // The upgraded file is one no older program reads: it takes its mark too.
            db_.exec(("PRAGMA user_version=" +
                      std::to_string(header_version(mark_of_card_, cardfile_format_version)))
                         .c_str());
            Statement bump(db_, "UPDATE meta SET value = ?1 WHERE key = 'format_version'");
            bump.bind(1, std::to_string(cardfile_format_version)).run();
            if (indexed_fields_clean(db_, fields_, indexes_)) set_clean_mark(db_, counter);
        }
        tx.commit();
    } catch (const SqliteError& e) {
        const int p = e.primary();
        if (p == code::readonly || p == code::perm || p == code::cantopen) throw cannot;
        throw reason_for(e, path_, "bringing it up to date");
    }
}

}  // namespace varnel
