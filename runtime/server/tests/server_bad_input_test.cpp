// What the server store refuses or mends: a file altered on the server by hand, a file of
// the other card, a file that is not there, names made to look like SQL, and texts no
// server column can hold.

#include <gmock/gmock.h>

#include <varnel/record_names.h>
#include <varnel/record_test.h>

#include "server_fixture.h"

namespace varnel::testing {
namespace {

class ServerBadInput : public OnServer {};

TEST_F(ServerBadInput, FilesAlteredByHandOrOfAnotherCardAreRefusedWithTheirReason) {
    make_cases("c.CPR", {"Ann"});
    Card card(case_card_def());
    Card payments(payment_card_def());
    Cardfile file;
    EXPECT_EQ(open_cardfile(open_mode::existing, file, "c.CPR", payments), status::failed);
    EXPECT_EQ(file.problem(), FileProblem::other_card);
    EXPECT_EQ(file.problem_card(), "CPR-Card");
    EXPECT_EQ(open_cardfile(open_mode::existing, file, "none.CPR", card), status::failed);
    EXPECT_EQ(file.problem(), FileProblem::missing);
    EXPECT_THAT(file.reason(), ::testing::HasSubstr("none.CPR does not exist on the server"));

    const std::string r = "varnel.r" + file_id("c.CPR");
    struct Damage {
        const char* what;
        std::string sql, undo;
    };
    const Damage damages[] = {
        {"a column's type",
         "DROP TRIGGER changed ON " + r + "; ALTER TABLE " + r + " ALTER COLUMN f11 TYPE text",
         "ALTER TABLE " + r + " ALTER COLUMN f11 TYPE double precision USING f11::float8; " +
             "SELECT varnel.equip_file(" + file_id("c.CPR") + ")"},
        {"a column dropped", "ALTER TABLE " + r + " RENAME COLUMN f2 TO g2",
         "ALTER TABLE " + r + " RENAME COLUMN g2 TO f2"},
        {"a column that may be empty", "ALTER TABLE " + r + " ALTER COLUMN f1 DROP NOT NULL",
         "ALTER TABLE " + r + " ALTER COLUMN f1 SET NOT NULL"},
        {"the records gone", "ALTER TABLE " + r + " RENAME TO gone",
         "ALTER TABLE varnel.gone RENAME TO " + r.substr(7)},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        db->admin(d.sql);
        EXPECT_EQ(open_cardfile(open_mode::existing, file, "c.CPR", card), status::failed);
        EXPECT_EQ(file.problem(), FileProblem::damaged);
        EXPECT_EQ(file.reason(),
                  "c.CPR on the server " + db->name() + " is damaged and cannot be opened.");
        db->admin(d.undo);
    }
    db->admin("UPDATE varnel.fields SET size = 31 WHERE idx = 1 AND file_id = " + file_id("c.CPR"));
    EXPECT_EQ(open_cardfile(open_mode::existing, file, "c.CPR", card), status::failed);
    EXPECT_EQ(file.reason(), "c.CPR was made with a different CPR-Card and cannot be read.");
}

TEST_F(ServerBadInput, NamesAreDataNeverSql) {
    const std::vector<std::string> names = {"a'; DROP TABLE varnel.files; --.CPR", "\"quoted\".CPR",
                                            "Zoë's cases.CPR", "%_*.CPR", "\\x.CPR"};
    for (const std::string& n : names) make_cases(n, {"Ann"});
    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        Program p(n);
        EXPECT_EQ(count_records(p.file), 1);
    }
    EXPECT_EQ(home->names("*.CPR").size(), names.size());
    EXPECT_EQ(home->names("%_*.CPR"), std::vector<std::string>{"%_*.CPR"});
    Card card(case_card_def());
    Cardfile file;
    EXPECT_EQ(open_cardfile(open_mode::create, file, std::string(300, 'n') + ".CPR", card),
              status::failed);
}

TEST_F(ServerBadInput, TextsNoColumnCanHoldAreStoredAsTheCardHoldsThem) {
    Card card(case_card_def());
    Cardfile file;
    ASSERT_EQ(open_cardfile(open_mode::create, file, "c.CPR", card), status::done);
    std::vector<Value> record;
    for (int f : card.def().fields()) record.push_back(card.get(f));
    record[0] = Value::of_text(std::string("Ann\0e", 5));
    record[2] = Value::of_text("Be\xffn");
    record[11] = Value::of_text(std::string(50, '7'));  // the case number holds 20
    ASSERT_EQ(add_records(file, {record}), status::done) << file.reason();
    ASSERT_EQ(move_record(move_mode::first, file), status::done);
    ASSERT_EQ(read_record(file), status::done);
    EXPECT_EQ(card.text(varnel::case_field::child_name), "Ann e");
    EXPECT_EQ(card.text(varnel::case_field::payee_name), "Be?n");
    EXPECT_EQ(card.text(varnel::case_field::case_number), std::string(20, '7'));
    RecordTest t;
    t.text_equals(card.def(), varnel::case_field::child_name, std::string("Ann\0e", 5));
    EXPECT_EQ(file.store()->count_passing(t), 0) << "a NUL equals nothing the server holds";
    RecordTest u;
    u.text_equals(card.def(), varnel::case_field::child_name, "ann e");
    EXPECT_EQ(file.store()->count_passing(u), 1);
}

}  // namespace
}  // namespace varnel::testing
