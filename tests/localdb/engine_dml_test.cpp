#include "engine_fixture.h"

namespace localdb::test {

namespace {

struct ErrorCase {
    const char *sql;
    int code;
    const char *text;  // the start of the message, or nullptr
};

std::string messageOf(Session &session, const std::string &sql)
{
    try {
        session.execute(sql);
    } catch (const Error &error) {
        return error.what();
    }
    return "";
}

}  // namespace

TEST_F(EngineTest, ConstraintsAreEnforcedWithOracleErrors)
{
    auto zelk = makeUser("ZELK");
    for (const char *sql : {
             "CREATE TABLE parent (id NUMBER CONSTRAINT parent_pk PRIMARY KEY, code VARCHAR2(3) UNIQUE)",
             "CREATE TABLE child (id NUMBER, parent_id NUMBER CONSTRAINT child_fk REFERENCES parent ON DELETE CASCADE, "
             "qty NUMBER(5,2) CONSTRAINT qty_positive CHECK (qty > 0), note CHAR(3), name VARCHAR2(4 CHAR) NOT NULL)",
             "INSERT INTO parent VALUES (1, 'A')", "INSERT INTO parent VALUES (2, 'B')",
             "INSERT INTO child VALUES (1, 1, 1.5, 'x', 'ok')"})
        zelk->execute(sql);
    const ErrorCase cases[] = {
        {"INSERT INTO parent VALUES (1, 'C')", 1, "ORA-00001: unique constraint (ZELK.PARENT_PK) violated"},
        {"INSERT INTO parent VALUES (NULL, 'C')", 1400, "ORA-01400: cannot insert NULL into (\"ZELK\".\"PARENT\".\"ID\")"},
        {"INSERT INTO parent VALUES (3, 'ABCD')", 12899,
         "ORA-12899: value too large for column \"ZELK\".\"PARENT\".\"CODE\" (actual: 4, maximum: 3)"},
        {"INSERT INTO child VALUES (2, 9, 1, NULL, 'x')", 2291,
         "ORA-02291: integrity constraint (ZELK.CHILD_FK) violated - parent key not found"},
        {"INSERT INTO child VALUES (2, 1, -1, NULL, 'x')", 2290, "ORA-02290: check constraint (ZELK.QTY_POSITIVE) violated"},
        {"INSERT INTO child VALUES (2, 1, 1234.5, NULL, 'x')", 1438, nullptr},
        {"INSERT INTO child (id, parent_id) VALUES (2, 1)", 1400, nullptr},
        {"UPDATE child SET name = NULL", 1407, "ORA-01407: cannot update (\"ZELK\".\"CHILD\".\"NAME\") to NULL"},
        {"UPDATE parent SET id = 5 WHERE id = 1", 2292, "ORA-02292: integrity constraint (ZELK.CHILD_FK) violated - child record found"},
        {"INSERT INTO child VALUES ('x', 1, 1, NULL, 'x')", 1722, nullptr},
        {"INSERT INTO parent VALUES (3)", 947, nullptr},
        {"INSERT INTO parent (id, nothere) VALUES (3, 1)", 904, nullptr},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.sql);
        std::string message = messageOf(*zelk, c.sql);
        EXPECT_EQ(std::atoi(message.c_str() + 4), c.code) << message;
        if (c.text) {
            EXPECT_EQ(message, c.text);
        }
    }
    // Values that fit: multi-byte characters count as characters, CHAR pads, NUMBER(5,2) rounds.
    zelk->execute("INSERT INTO child VALUES (3, 2, 2.345, 'y', 'äöüß')");
    EXPECT_EQ(rows(*zelk, "SELECT qty, note || '|', name FROM child WHERE id = 3"), "2.35|y  ||äöüß");
    // A failing statement undoes only itself; the transaction keeps the rows before it.
    EXPECT_EQ(rows(*zelk, "SELECT count(*) FROM child"), "2");
    // ON DELETE CASCADE removes the children.
    EXPECT_EQ(zelk->execute("DELETE FROM parent WHERE id = 1"), 1);
    EXPECT_EQ(rows(*zelk, "SELECT id FROM child"), "3");
}

TEST_F(EngineTest, DisabledConstraintIsNotEnforcedAndEnableValidates)
{
    auto zelk = makeUser("ZELK");
    zelk->execute("CREATE TABLE p (id NUMBER PRIMARY KEY)");
    zelk->execute("CREATE TABLE c (pid NUMBER, CONSTRAINT c_fk FOREIGN KEY (pid) REFERENCES p (id) ON DELETE SET NULL, "
                  "v NUMBER CONSTRAINT v_ck CHECK (v < 10))");
    zelk->execute("INSERT INTO p VALUES (1)");
    zelk->execute("INSERT INTO c VALUES (1, 1)");
    zelk->execute("DELETE FROM p");
    EXPECT_EQ(rows(*zelk, "SELECT nvl(pid, -1) FROM c"), "-1");
    zelk->execute("ALTER TABLE c DISABLE CONSTRAINT c_fk");
    zelk->execute("ALTER TABLE c DISABLE CONSTRAINT v_ck");
    zelk->execute("INSERT INTO c VALUES (7, 50)");
    EXPECT_EQ(rows(*zelk, "SELECT status FROM user_constraints WHERE constraint_name = 'C_FK'"), "DISABLED");
    EXPECT_EQ(errorOf(*zelk, "ALTER TABLE c ENABLE CONSTRAINT c_fk"), 2298);
    EXPECT_EQ(errorOf(*zelk, "ALTER TABLE c ENABLE CONSTRAINT v_ck"), 2293);
    zelk->execute("INSERT INTO p VALUES (1)");
    EXPECT_EQ(errorOf(*zelk, "ALTER TABLE p ADD CONSTRAINT p_u UNIQUE (id)"), 2261);
    zelk->execute("CREATE TABLE d (id NUMBER)");
    zelk->execute("INSERT INTO d VALUES (1)");
    zelk->execute("INSERT INTO d VALUES (1)");
    EXPECT_EQ(errorOf(*zelk, "ALTER TABLE d ADD CONSTRAINT d_pk PRIMARY KEY (id)"), 2437);
    EXPECT_EQ(rows(*zelk, "SELECT count(*) FROM user_constraints WHERE table_name = 'D'"), "0");
}

TEST_F(EngineTest, DmlFormsAndReturning)
{
    auto zelk = makeUser("ZELK");
    zelk->execute("CREATE TABLE t (id NUMBER, name VARCHAR2(20) DEFAULT 'none', created DATE DEFAULT SYSDATE)");
    zelk->execute("CREATE SEQUENCE t_seq START WITH 10 INCREMENT BY 5");
    EXPECT_EQ(errorOf(*zelk, "SELECT t_seq.CURRVAL FROM dual"), 8002);
    auto insert = zelk->prepare("INSERT INTO t (id) VALUES (t_seq.NEXTVAL) RETURNING ROWID, id INTO :rid, :id");
    insert->execute();
    Value rowid = insert->boundValue("RID");
    ASSERT_FALSE(rowid.isNull());
    EXPECT_EQ(rowid.asText().size(), 18u);
    EXPECT_EQ(insert->boundValue("id").asNumber().integer, 10);
    insert->execute();
    EXPECT_EQ(insert->boundValue("ID").asNumber().integer, 15);
    EXPECT_EQ(rows(*zelk, "SELECT t_seq.CURRVAL, count(*), min(name), count(created) FROM t"), "15|2|none|2");
    EXPECT_EQ(zelk->execute("INSERT INTO t (id, name) SELECT id + 100, 'copy' FROM t"), 2);
    EXPECT_EQ(zelk->execute("UPDATE t SET name = (SELECT min(name) FROM t) WHERE id < 100"), 2);
    EXPECT_EQ(zelk->execute("DELETE t WHERE name = 'copy'"), 4);
    zelk->execute("INSERT INTO t (id) VALUES (1)");
    zelk->execute("CREATE TABLE src (id NUMBER, name VARCHAR2(20))");
    zelk->execute("INSERT INTO src VALUES (1, 'merged')");
    zelk->execute("INSERT INTO src VALUES (2, 'new')");
    EXPECT_EQ(zelk->execute("MERGE INTO t USING src s ON (t.id = s.id) WHEN MATCHED THEN UPDATE SET t.name = s.name "
                            "WHEN NOT MATCHED THEN INSERT (id, name) VALUES (s.id, s.name)"),
              2);
    EXPECT_EQ(rows(*zelk, "SELECT id, name FROM t ORDER BY id"), "1|merged\n2|new");
    zelk->execute("CREATE TABLE copy AS SELECT id, name n FROM t WHERE id = 2");
    EXPECT_EQ(rows(*zelk, "SELECT n FROM copy"), "new");
    zelk->execute("TRUNCATE TABLE copy");
    EXPECT_EQ(rows(*zelk, "SELECT count(*) FROM copy"), "0");
}

// A run of INSERTs that differ only in their literals: each row gets its own values, each value
// is checked against its own column, a trigger sees each statement's values, and a change of
// the table is seen by the next INSERT.
TEST_F(EngineTest, InsertsDifferingInLiteralsKeepTheirOwnValues)
{
    auto zelk = makeUser("ZELK");
    zelk->execute("CREATE TABLE t (id NUMBER(5), name VARCHAR2(5), amount NUMBER(6,2))");
    for (int i = 1; i <= 3; ++i)
        zelk->execute("INSERT INTO t VALUES (" + std::to_string(i) + ", 'n" + std::to_string(i) + "', " +
                      std::to_string(i) + ".25)");
    zelk->execute("INSERT INTO t (name, id) VALUES ('x', 4)");
    zelk->execute("INSERT INTO t (name, id) VALUES ('y', 5)");
    zelk->execute("INSERT INTO t VALUES (6, '6', '7')");
    EXPECT_EQ(rows(*zelk, "SELECT id, name, amount FROM t ORDER BY id"),
              "1|n1|1.25\n2|n2|2.25\n3|n3|3.25\n4|x|\n5|y|\n6|6|7");
    EXPECT_NE(messageOf(*zelk, "INSERT INTO t VALUES (7, 'toolong', 1)").find("ORA-12899: value too large for column "
                                                                            "\"ZELK\".\"T\".\"NAME\" (actual: 7, maximum: 5)"),
              std::string::npos);
    EXPECT_EQ(errorOf(*zelk, "INSERT INTO t VALUES (123456, 'a', 1)"), 1438);
    EXPECT_EQ(errorOf(*zelk, "INSERT INTO t VALUES (8, 'b', 'c')"), 1722);
    zelk->execute("CREATE TABLE log (id NUMBER)");
    zelk->execute("CREATE TRIGGER t_log AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO log VALUES (:new.id); END;");
    zelk->execute("INSERT INTO t VALUES (10, 'a', 1)");
    zelk->execute("INSERT INTO t VALUES (11, 'b', 2)");
    zelk->execute("INSERT INTO t (id, name) VALUES (12, 'c')");
    zelk->execute("ALTER TABLE t ADD (note VARCHAR2(5) DEFAULT 'd')");
    zelk->execute("UPDATE t SET note = NULL");
    zelk->execute("INSERT INTO t (id, name) VALUES (13, 'e')");
    EXPECT_EQ(rows(*zelk, "SELECT id FROM log ORDER BY id"), "10\n11\n12\n13");
    EXPECT_EQ(rows(*zelk, "SELECT id, name, note FROM t WHERE id > 9 ORDER BY id"), "10|a|\n11|b|\n12|c|\n13|e|d");
}

TEST_F(EngineTest, RownumLimitsAndNumbersDmlRows)
{
    auto zelk = makeUser("ZELK");
    zelk->execute("CREATE TABLE t (id NUMBER, n NUMBER)");
    for (int i = 1; i <= 5; ++i)
        zelk->execute("INSERT INTO t (id) VALUES (" + std::to_string(i) + ")");
    EXPECT_EQ(zelk->execute("UPDATE t SET n = ROWNUM * 10 WHERE id > 1"), 4);
    EXPECT_EQ(rows(*zelk, "SELECT sum(n) FROM t"), "100");
    EXPECT_EQ(zelk->execute("DELETE FROM t WHERE id > 1 AND ROWNUM <= 2"), 2);
    EXPECT_EQ(rows(*zelk, "SELECT count(*) FROM t"), "3");
}

TEST_F(EngineTest, SequencesStayAdvancedAndForUpdateHoldsTheLock)
{
    auto zelk = makeUser("ZELK");
    zelk->execute("CREATE SEQUENCE s");
    zelk->execute("CREATE TABLE t (id NUMBER)");
    EXPECT_EQ(rows(*zelk, "SELECT s.NEXTVAL FROM dual"), "1");
    EXPECT_FALSE(zelk->inTransaction());
    zelk->rollback();
    EXPECT_EQ(rows(*zelk, "SELECT s.NEXTVAL, s.CURRVAL FROM dual"), "2|2");
    rows(*zelk, "SELECT * FROM t FOR UPDATE");
    EXPECT_TRUE(zelk->inTransaction());
    zelk->commit();
    // A view whose table is gone reports itself.
    zelk->execute("CREATE VIEW v AS SELECT id FROM t");
    zelk->execute("DROP TABLE t");
    EXPECT_EQ(errorOf(*zelk, "SELECT * FROM v"), 4063);
}

TEST_F(EngineTest, NationalCharacterColumnsCountCharacters)
{
    auto zelk = makeUser("ZELK");
    zelk->execute("CREATE TABLE n (v NVARCHAR2(3))");
    zelk->execute("INSERT INTO n VALUES ('äöü')");
    try {
        zelk->execute("INSERT INTO n VALUES ('abcd')");
        ADD_FAILURE() << "no error";
    } catch (const Error &error) {
        EXPECT_STREQ(error.what(), "ORA-12899: value too large for column \"ZELK\".\"N\".\"V\" (actual: 4, maximum: 3)");
    }
}

TEST_F(EngineTest, LongColumnsKeepOracleRestrictions)
{
    auto zelk = makeUser("ZELK");
    zelk->execute("CREATE TABLE l (id NUMBER, body LONG)");
    zelk->execute("INSERT INTO l VALUES (1, 'text')");
    EXPECT_EQ(rows(*zelk, "SELECT body FROM l"), "text");
    EXPECT_EQ(errorOf(*zelk, "SELECT id FROM l WHERE body = 'text'"), 997);
    EXPECT_EQ(errorOf(*zelk, "SELECT upper(body) FROM l"), 932);
    EXPECT_EQ(errorOf(*zelk, "SELECT DISTINCT body FROM l"), 997);
    EXPECT_EQ(errorOf(*zelk, "SELECT id FROM l ORDER BY body"), 997);
}

TEST_F(EngineTest, ErrorsPointAtTheFailingToken)
{
    auto zelk = makeUser("ZELK");
    zelk->execute("CREATE TABLE t (a NUMBER)");
    struct Case {
        const char *sql;
        int code, line, column;
    } cases[] = {
        {"SELECT a FROM nothere", 942, 1, 15},
        {"SELECT a,\n       b\n  FROM t", 904, 2, 8},
        {"SELECT a FROM t;", 911, 1, 16},
        {"SELECT x.a FROM t y", 904, 1, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            zelk->execute(c.sql);
            ADD_FAILURE() << "no error";
        } catch (const Error &error) {
            EXPECT_EQ(error.code(), c.code) << error.what();
            EXPECT_EQ(error.line(), c.line);
            EXPECT_EQ(error.column(), c.column);
        }
    }
}

}  // namespace localdb::test
