// The SQLite wrapper: failures carry the file and SQLite's code, transactions roll back
// unless committed, statements give back exactly what was bound.

#include "sqlite_db.h"
#include "test_support.h"

namespace varnel::sqlite {
namespace {

TEST(SqliteDb, ATransactionRollsBackUnlessCommitted) {
    testing::ScratchDir dir;
    Database db(dir.file("t.db"), open_flag::readwrite | open_flag::create);
    // STRICT matters for the last block: an ordinary INTEGER column would store 'not a number' as
    // text and raise no error.
    db.exec("CREATE TABLE t(x INTEGER) STRICT");
    {
        Transaction tx(db);
        db.exec("INSERT INTO t VALUES (1)");
    }
    EXPECT_EQ(db.query_int("SELECT count(*) FROM t"), 0);
    {
        Transaction tx(db);
        db.exec("INSERT INTO t VALUES (2)");
        tx.commit();
    }
    EXPECT_EQ(db.query_int("SELECT count(*) FROM t"), 1);
    // A failure inside leaves nothing half done.
    try {
        Transaction tx(db);
        db.exec("INSERT INTO t VALUES (3)");
        // The row 3 insert has already succeeded when this one throws. Unwinding destroys tx
        // before the handler runs, which takes row 3 back out.
        db.exec("INSERT INTO t VALUES ('not a number')");
        tx.commit();
        ADD_FAILURE() << "a text went into a strict integer column";
    } catch (const SqliteError& e) {
        EXPECT_EQ(e.primary(), code::constraint);
    }
    // The sum shows which row survived: 2 from the committed block, where a leftover row 3 would
    // make it 5.
    EXPECT_EQ(db.query_int("SELECT sum(x) FROM t"), 2);
}

TEST(SqliteDb, FailuresNameTheFileAndKeepSqlitesCode) {
    testing::ScratchDir dir;
    const std::string missing = dir.file("missing.db");
    try {
        Database db(missing, open_flag::readwrite);
        ADD_FAILURE() << "opened a missing file without create";
    } catch (const SqliteError& e) {
        EXPECT_EQ(e.primary(), code::cantopen);
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
    }
    Database db(dir.file("e.db"), open_flag::readwrite | open_flag::create);
    try {
        // SQLite looks up table names while preparing, so the constructor throws and no step is
        // needed.
        Statement st(db, "SELECT x FROM nowhere");
        ADD_FAILURE() << "prepared a query on a missing table";
    } catch (const StoreError& e) {  // a SqliteError is a StoreError for the run time
        EXPECT_NE(std::string(e.what()).find("e.db"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("nowhere"), std::string::npos) << e.what();
    }
}

TEST(SqliteDb, StatementsGiveBackWhatWasBound) {
    testing::ScratchDir dir;
    Database db(dir.file("s.db"), open_flag::readwrite | open_flag::create);
    Statement st(db, "SELECT ?1, ?2, ?3, ?4");
    // The explicit length keeps the bytes after the NUL; built from the bare literal, the string
    // would end at "a".
    const std::string with_nul("a\0b", 3);
    // Parameters count from 1 but columns from 0, so ?1 comes back as column 0. The value 2^40
    // would be lost if cut to 32 bits.
    st.bind(1, with_nul).bind(2, 2.5).bind(3, std::int64_t{1} << 40).bind_null(4);
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.column_text(0), with_nul);
    EXPECT_EQ(st.column_type(1), Statement::Type::real);
    EXPECT_EQ(st.column_double(1), 2.5);
    EXPECT_EQ(st.column_int(2), std::int64_t{1} << 40);
    EXPECT_TRUE(st.column_null(3));
    // A NULL reads as empty text, so only column_null tells the two apart.
    EXPECT_EQ(st.column_text(3), "");
    // A SELECT without FROM yields a single row.
    EXPECT_FALSE(st.step());
    // reset clears the bindings too: an unbound parameter reads as NULL.
    st.reset();
    // SQLite's own reset keeps bindings, so without the clearing column 0 would hold the old text
    // again.
    ASSERT_TRUE(st.step());
    EXPECT_TRUE(st.column_null(0));
}

}  // namespace
}  // namespace varnel::sqlite
