// Who may do what on the server: the owner lays the files out, clerks read and write
// records and read the history, and no clerk can change the layout or the history. Every
// add, change and delete is in the history, with who did it, when, before and after.

#include <gmock/gmock.h>

#include <varnel/record_names.h>
#include <varnel/services.h>
#include <varnel/stored_field.h>

#include "pg.h"
#include "server_fixture.h"
#include "server_schema.h"

namespace varnel::testing {
namespace {

using namespace move_mode;

class Roles : public OnServer {};

TEST_F(Roles, AClerkMayNotLayOutAnEmptyDatabaseTheOwnerDoes) {
    use_role("clerk_ann");
    Card card(case_card_def());
    Cardfile file;
    EXPECT_EQ(open_cardfile(open_mode::create, file, "c.CPR", card), status::failed);
    EXPECT_THAT(file.reason(), ::testing::HasSubstr("the office's owner opens it first"));
    EXPECT_EQ(db->admin("SELECT count(*) FROM pg_namespace WHERE nspname = 'varnel'"), "0");

    use_role("varnel_owner");
    make_cases("c.CPR", {"Ann"});
    EXPECT_EQ(
        db->admin("SELECT nspowner::regrole::text FROM pg_namespace WHERE nspname = 'varnel'"),
        "varnel_owner");
    use_role("clerk_ann");
    Program a("c.CPR");
    EXPECT_EQ(count_records(a.file), 1);
}

TEST_F(Roles, ADatabaseHoldingOtherDataIsNotTaken) {
    db->admin(
        "CREATE TABLE public.payroll(id int); ALTER TABLE public.payroll OWNER TO varnel_owner");
    Card card(case_card_def());
    Cardfile file;
    EXPECT_EQ(open_cardfile(open_mode::create, file, "c.CPR", card), status::failed);
    EXPECT_THAT(file.reason(), ::testing::HasSubstr("holds other data and no Varnel files"));
}

TEST_F(Roles, EveryWriteIsInTheHistoryWithWhoBeforeAndAfter) {
    make_cases("c.CPR", {"Ann", "Ben"});
    use_role("clerk_ann");
    {
        Program a("c.CPR");
        a.show({first});
        ASSERT_EQ(a.change("Anne"), status::done) << a.file.reason();
        ASSERT_EQ(sort_cardfile(a.file, {varnel::case_field::child_name}),
                  status::done);  // no history
        a.show({first, next});
        ASSERT_EQ(delete_record(a.file), status::done) << a.file.reason();
    }
    const std::string rows = db->admin(
        "SELECT string_agg(action || ' ' || who || ' ' || coalesce(before->>'f1', '-') || ' ' || "
        "coalesce(after->>'f1', '-'), '; ' ORDER BY n) FROM varnel.history");
    EXPECT_EQ(rows,
              "add varnel_owner - Ann; add varnel_owner - Ben; change clerk_ann Ann Anne; "
              "delete clerk_ann Ben -");
    EXPECT_EQ(db->admin("SELECT count(DISTINCT file_name) || ' ' || bool_and(at <= now()) FROM "
                        "varnel.history"),
              "1 true");
}

// Save As and New over a file: the copy is one row (from which file, how many records),
// not an add per record, and the file a New or a copy replaced is one row with the count
// of records it held, under the clerk who did it.
TEST_F(Roles, AFileCopiedOrReplacedIsOneHistoryRowEach) {
    make_cases("c.CPR", {"Ann", "Ben"});
    make_cases("d.CPR", {"Dan"});
    use_role("clerk_ben");
    std::string why;
    ASSERT_EQ(services::copy_file("c.CPR", "d.CPR", &why), status::done) << why;
    {
        Card card(case_card_def());
        Cardfile file;
        ASSERT_EQ(open_cardfile(open_mode::create, file, "c.CPR", card), status::done)
            << file.reason();
    }
    const std::string d = file_id("d.CPR");
    EXPECT_EQ(db->admin("SELECT string_agg(action || ' ' || who || ' ' || file_name || ' ' || "
                        "record || ' ' || coalesce(before::text, '-') || ' ' || "
                        "coalesce(after::text, '-'), '; ' ORDER BY n) FROM varnel.history WHERE "
                        "who = 'clerk_ben'"),
              "remove clerk_ben d.CPR 0 {\"records\": 1} -; copy clerk_ben d.CPR 0 - "
              "{\"from\": \"c.CPR\", \"records\": 2}; remove clerk_ben c.CPR 0 {\"records\": 2} -");
    // The copy's records are all there, with their own history from now on.
    use_role("clerk_ann");
    Program copy("d.CPR");
    EXPECT_EQ(count_records(copy.file), 2);
    copy.show({first});
    ASSERT_EQ(copy.change("Anna"), status::done) << copy.file.reason();
    EXPECT_EQ(db->admin("SELECT action || ' ' || (after->>'f1') FROM varnel.history WHERE "
                        "file_id = " +
                        d + " AND record > 0"),
              "change Anna");
}

TEST_F(Roles, AClerkCanNeitherAlterTheHistoryNorTheLayout) {
    make_cases("c.CPR", {"Ann"});
    const std::string r = "varnel.r" + file_id("c.CPR");
    const std::string denied = "error 42501";  // insufficient_privilege
    struct Attempt {
        const char* what;
        std::string sql;
    };
    const Attempt attempts[] = {
        {"change history", "UPDATE varnel.history SET who = 'nobody'"},
        {"delete history", "DELETE FROM varnel.history"},
        {"forge history",
         "INSERT INTO varnel.history(file_id, file_name, record, action, who, at) "
         "VALUES (1, 'c.CPR', 1, 'add', 'x', now())"},
        {"empty history", "TRUNCATE varnel.history"},
        {"drop a file's records", "DROP TABLE " + r},
        {"empty a file", "TRUNCATE " + r},
        {"stop the history", "ALTER TABLE " + r + " DISABLE TRIGGER changed"},
        {"add a column", "ALTER TABLE " + r + " ADD COLUMN x int"},
        {"make a table", "CREATE TABLE varnel.mine(x int)"},
        {"rename a file", "UPDATE varnel.files SET name = 'x'"},
        {"change a file's fields", "UPDATE varnel.fields SET size = 1"},
        {"change the layout's version", "UPDATE varnel.meta SET value = '1'"},
        {"rewrite a file's triggers", "SELECT varnel.equip_file(" + file_id("c.CPR") + ")"},
        {"alter a file's search keys", "DELETE FROM varnel.k" + file_id("c.CPR")},
        {"replace a function",
         "CREATE OR REPLACE FUNCTION varnel.fold(t text) RETURNS text LANGUAGE sql AS 'SELECT t'"},
    };
    for (const Attempt& a : attempts) EXPECT_EQ(db->as("clerk_ann", a.sql), denied) << a.what;
    // What a clerk may do: read the history, and write records, which the history then
    // holds under the clerk's name.
    EXPECT_EQ(db->as("clerk_ann", "SELECT count(*) FROM varnel.history"), "1");
    EXPECT_EQ(db->as("clerk_ann", "UPDATE " + r + " SET f1 = 'Edited', ver = ver + 1"), "");
    EXPECT_EQ(db->admin("SELECT who || ' ' || (after->>'f1') FROM varnel.history WHERE action = "
                        "'change'"),
              "clerk_ann Edited");
}

// A case file made on the layout of version 1 (which kept no history): two records.
void make_old_file(pg::Connection& c) {
    const std::vector<StoredField> fields = stored_fields(*case_card_def());
    const char* kinds[] = {"text", "real", "long", "short", "choice"};
    std::string names, kind, sizes, masks, values;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const char* sep = i ? "," : "";
        names += sep + std::string("\"") + fields[i].name + "\"";
        kind += sep + std::string(kinds[static_cast<int>(fields[i].kind)]);
        sizes += sep + std::to_string(fields[i].kind == Kind::text ? fields[i].size : 0);
        masks += sep + std::string("\"") + fields[i].mask + "\"";
        values += i == 0 ? "" : fields[i].kind == Kind::text ? ", ''" : ", 0";
    }
    pg::Result made = c.exec("SELECT varnel.create_file('old.CPR', 'CPR-Card', 'case records', '{" +
                             names + "}', '{" + kind + "}', '{" + sizes + "}', '{" + masks + "}')");
    const std::string t = "varnel.r" + std::string(made.text(0, 0));
    std::string cols;
    for (std::size_t i = 0; i < fields.size(); ++i) cols += ", f" + std::to_string(i + 1);
    c.exec("INSERT INTO " + t + "(id, pos, ver" + cols + ") VALUES (1, 1024, 1, 'Ann'" + values +
           "), (2, 2048, 1, 'Ben'" + values + "); UPDATE varnel.files SET next_id = 3");
}

TEST_F(Roles, AnOlderLayoutIsBroughtUpToDateStepByStepKeepingTheFiles) {
    {
        pg::Connection c(db->conninfo());
        server::migrate_to(c, 1);
        make_old_file(c);
    }
    EXPECT_EQ(db->admin("SELECT to_regclass('varnel.history') IS NULL"), "t");
    Program a("old.CPR");
    EXPECT_EQ(db->admin("SELECT value FROM varnel.meta WHERE key = 'schema_version'"),
              std::to_string(server::schema_version));
    EXPECT_EQ(count_records(a.file), 2);
    a.show({first});
    EXPECT_EQ(a.shown(), "Ann");
    // The file made before the history keeps one from now on.
    ASSERT_EQ(a.change("Anne"), status::done) << a.file.reason();
    a.card.set_text(varnel::case_field::child_name, "Cal");
    ASSERT_EQ(add_record(a.file), status::done) << a.file.reason();
    EXPECT_EQ(db->admin("SELECT string_agg(action || ' ' || record, ', ' ORDER BY n) FROM "
                        "varnel.history"),
              "change 1, add 3");
}

TEST_F(Roles, AClerkFindingAnOlderLayoutIsToldTheOwnerUpdatesIt) {
    {
        pg::Connection c(db->conninfo());
        server::migrate_to(c, 1);
    }
    use_role("clerk_ann");
    Card card(case_card_def());
    Cardfile file;
    EXPECT_EQ(open_cardfile(open_mode::create, file, "c.CPR", card), status::failed);
    EXPECT_EQ(file.problem(), FileProblem::outdated_read_only);
    EXPECT_THAT(file.reason(), ::testing::HasSubstr("older version of Varnel"));
}

TEST_F(Roles, ANewerLayoutIsRefused) {
    make_cases("c.CPR", {"Ann"});
    db->admin("UPDATE varnel.meta SET value = '99' WHERE key = 'schema_version'");
    Card card(case_card_def());
    Cardfile file;
    EXPECT_EQ(open_cardfile(open_mode::existing, file, "c.CPR", card), status::failed);
    EXPECT_EQ(file.problem(), FileProblem::newer_format);
}

}  // namespace
}  // namespace varnel::testing
