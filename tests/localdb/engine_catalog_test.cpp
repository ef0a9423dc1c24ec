#include "engine_fixture.h"

namespace localdb::test {

TEST_F(EngineTest, PrivilegesDecideWhatOtherSchemasShow)
{
    auto owner = makeUser("OWNER");
    owner->execute("CREATE TABLE t (id NUMBER)");
    owner->execute("INSERT INTO t VALUES (1)");
    owner->commit();
    auto other = makeUser("OTHER");
    EXPECT_EQ(errorOf(*other, "SELECT * FROM owner.t"), 942);
    owner->execute("GRANT SELECT ON t TO other");
    EXPECT_EQ(rows(*other, "SELECT id FROM owner.t"), "1");
    EXPECT_EQ(errorOf(*other, "INSERT INTO owner.t VALUES (2)"), 1031);
    EXPECT_EQ(rows(*other, "SELECT privilege FROM user_tab_privs WHERE table_name = 'T'"), "SELECT");
    owner->execute("REVOKE SELECT ON t FROM other");
    EXPECT_EQ(errorOf(*other, "SELECT * FROM owner.t"), 942);
    sys->execute("GRANT SELECT ANY TABLE TO other");
    EXPECT_EQ(rows(*other, "SELECT count(*) FROM owner.t"), "1");
    EXPECT_EQ(errorOf(*other, "DELETE FROM owner.t"), 1031);
    // Synonyms: private first, then PUBLIC.
    sys->execute("CREATE PUBLIC SYNONYM pt FOR owner.t");
    EXPECT_EQ(rows(*other, "SELECT count(*) FROM pt"), "1");
    other->execute("CREATE SYNONYM pt FOR owner.t");
    EXPECT_EQ(rows(*other, "SELECT synonym_name, table_owner FROM user_synonyms"), "PT|OWNER");
    EXPECT_EQ(errorOf(*other, "DROP PUBLIC SYNONYM pt"), 1031);
    EXPECT_EQ(errorOf(*other, "CREATE TABLE owner.x (id NUMBER)"), 1031);
    // Roles carry privileges to their grantees.
    sys->execute("CREATE ROLE writer");
    sys->execute("GRANT INSERT ANY TABLE TO writer");
    sys->execute("GRANT writer TO other");
    EXPECT_EQ(other->execute("INSERT INTO owner.t VALUES (2)"), 1);
    EXPECT_EQ(rows(*sys, "SELECT grantee FROM dba_role_privs WHERE granted_role = 'WRITER' ORDER BY 1"), "OTHER\nSYS");
    EXPECT_EQ(rows(*sys, "SELECT count(*) FROM dba_sys_privs WHERE grantee = 'CONNECT' AND privilege = 'CREATE SESSION'"), "1");
    EXPECT_EQ(errorOf(*other, "SELECT * FROM dba_users"), 942);
}

TEST_F(EngineTest, DropUserNeedsCascadeForOwnedObjects)
{
    auto gone = makeUser("GONE");
    gone->execute("CREATE TABLE p (id NUMBER PRIMARY KEY)");
    gone->execute("CREATE TABLE c (id NUMBER REFERENCES p)");
    gone->execute("CREATE VIEW v AS SELECT id FROM c");
    gone->execute("CREATE SEQUENCE s");
    gone.reset();
    EXPECT_EQ(errorOf(*sys, "DROP USER gone"), 1922);
    sys->execute("DROP USER gone CASCADE");
    EXPECT_EQ(rows(*sys, "SELECT count(*) FROM dba_objects WHERE owner = 'GONE'"), "0");
    EXPECT_EQ(rows(*sys, "SELECT count(*) FROM dba_users WHERE username = 'GONE'"), "0");
    EXPECT_EQ(errorOf(*sys, "DROP USER gone"), 1918);
    EXPECT_EQ(errorOf(*sys, "CREATE USER system IDENTIFIED BY x"), 1920);
}

TEST_F(EngineTest, DictionaryViewsDescribeTheSchema)
{
    auto zelk = makeUser("ZELK");
    zelk->execute("CREATE TABLE dept (deptno NUMBER(2) CONSTRAINT dept_pk PRIMARY KEY, dname VARCHAR2(14 CHAR) DEFAULT 'x', "
                  "made DATE NOT NULL, stamp TIMESTAMP(3), body CLOB)");
    zelk->execute("CREATE TABLE emp (empno NUMBER, deptno NUMBER(2), CONSTRAINT emp_dept FOREIGN KEY (deptno) "
                  "REFERENCES dept ON DELETE CASCADE)");
    zelk->execute("CREATE INDEX emp_dept_ix ON emp (deptno, empno DESC)");
    zelk->execute("CREATE VIEW dept_v AS SELECT deptno, dname FROM dept");
    zelk->execute("CREATE SEQUENCE dept_seq START WITH 5 INCREMENT BY 2 MAXVALUE 100 CYCLE NOCACHE");
    zelk->execute("COMMENT ON TABLE dept IS 'Departments'");
    zelk->execute("COMMENT ON COLUMN dept.dname IS 'Name'");
    EXPECT_EQ(rows(*zelk, "SELECT table_name FROM user_tables ORDER BY 1"), "DEPT\nEMP");
    EXPECT_EQ(rows(*zelk, "SELECT column_name, data_type, data_length, data_precision, data_scale, nullable, column_id, "
                          "char_used FROM user_tab_columns WHERE table_name = 'DEPT' ORDER BY column_id"),
              "DEPTNO|NUMBER|22|2|0|N|1|\n"
              "DNAME|VARCHAR2|14|||Y|2|C\n"
              "MADE|DATE|7|||N|3|\n"
              "STAMP|TIMESTAMP(3)|11||3|Y|4|\n"
              "BODY|CLOB|4000|||Y|5|");
    EXPECT_EQ(rows(*zelk, "SELECT data_default FROM user_tab_columns WHERE table_name = 'DEPT' AND column_name = 'DNAME'"), "'x'");
    EXPECT_EQ(rows(*zelk, "SELECT constraint_name, constraint_type, r_constraint_name, delete_rule, status, validated "
                          "FROM user_constraints WHERE table_name = 'EMP'"),
              "EMP_DEPT|R|DEPT_PK|CASCADE|ENABLED|VALIDATED");
    EXPECT_EQ(rows(*zelk, "SELECT count(*) FROM user_constraints WHERE table_name = 'DEPT' AND constraint_type = 'C' "
                          "AND search_condition IS NOT NULL"),
              "1");
    EXPECT_EQ(rows(*zelk, "SELECT column_name, position FROM user_cons_columns WHERE constraint_name = 'EMP_DEPT'"), "DEPTNO|1");
    EXPECT_EQ(rows(*zelk, "SELECT index_name, uniqueness, table_owner FROM user_indexes WHERE table_name = 'EMP'"),
              "EMP_DEPT_IX|NONUNIQUE|ZELK");
    EXPECT_EQ(rows(*zelk, "SELECT column_name, descend FROM user_ind_columns WHERE index_name = 'EMP_DEPT_IX' "
                          "ORDER BY column_position"),
              "DEPTNO|ASC\nEMPNO|DESC");
    EXPECT_EQ(rows(*zelk, "SELECT text FROM user_views"), "SELECT deptno, dname FROM dept");
    EXPECT_EQ(rows(*zelk, "SELECT min_value, max_value, increment_by, cycle_flag, cache_size, last_number FROM user_sequences"),
              "1|100|2|Y|0|5");
    EXPECT_EQ(rows(*zelk, "SELECT comments FROM user_tab_comments WHERE table_name = 'DEPT'"), "Departments");
    EXPECT_EQ(rows(*zelk, "SELECT comments FROM user_col_comments WHERE table_name = 'DEPT' AND column_name = 'DNAME'"), "Name");
    EXPECT_EQ(rows(*zelk, "SELECT object_type, status, length(timestamp) FROM user_objects WHERE object_name = 'DEPT_V'"),
              "VIEW|VALID|19");
    EXPECT_EQ(rows(*zelk, "SELECT count(*) FROM all_objects WHERE owner = 'SYSTEM'"), "0");
    EXPECT_EQ(rows(*zelk, "SELECT owner FROM all_tables WHERE table_name = 'DUAL'"), "SYS");
    EXPECT_EQ(rows(*sys, "SELECT name FROM sys.obj$ WHERE name = 'EMP_DEPT_IX' AND type# = 1"), "EMP_DEPT_IX");
    EXPECT_EQ(errorOf(*zelk, "DROP INDEX emp_dept_ix"), 0);
    EXPECT_EQ(errorOf(*zelk, "DROP INDEX emp_dept_ix"), 1418);
    for (const char *view : {"DBA_TABLES", "DBA_TAB_COLUMNS", "DBA_CONSTRAINTS", "DBA_CONS_COLUMNS", "DBA_INDEXES",
                             "DBA_IND_COLUMNS", "DBA_VIEWS", "DBA_SEQUENCES", "DBA_SYNONYMS", "DBA_OBJECTS", "DBA_USERS",
                             "DBA_DB_LINKS", "DBA_TAB_PRIVS", "DBA_ROLE_PRIVS", "DBA_SYS_PRIVS", "DBA_TABLESPACES",
                             "DBA_DATA_FILES", "DBA_FREE_SPACE", "DBA_SEGMENTS", "DBA_SOURCE", "DBA_ERRORS",
                             "DBA_TRIGGERS", "DBA_ARGUMENTS", "DBA_DEPENDENCIES", "DBA_JOBS", "DBA_SCHEDULER_JOBS",
                             "V$SESSION", "V$PARAMETER", "V$VERSION", "ALL_TAB_COMMENTS", "USER_COL_COMMENTS",
                             "SYS.ERROR$", "V$SESS_IO", "GV$SESSION", "V$ROLLSTAT", "V$DB_PIPES", "ALL_MVIEWS"}) {
        SCOPED_TRACE(view);
        EXPECT_EQ(errorOf(*sys, std::string("SELECT * FROM ") + view), 0);
    }
    EXPECT_EQ(rows(*sys, "SELECT value FROM v$parameter WHERE name = 'compatible'"), "19.0.0.0.0");
}

// A sequence's default bounds have 27 and 28 digits: the dictionary shows every one of them,
// and the sequence still advances and stops against them.
TEST_F(EngineTest, SequenceBoundsKeepAllTheirDigits)
{
    sys->execute("create sequence sys.up_seq");
    sys->execute("create sequence sys.down_seq increment by -1");
    sys->execute("create sequence sys.wide_seq maxvalue 12345678901234567890123 minvalue -98765432109876543210");
    EXPECT_EQ(rows(*sys, "select sequence_name, min_value, max_value, last_number from dba_sequences "
                         "where sequence_owner = 'SYS' order by 1"),
              "DOWN_SEQ|-999999999999999999999999999|-1|-1\n"
              "UP_SEQ|1|9999999999999999999999999999|1\n"
              "WIDE_SEQ|-98765432109876543210|12345678901234567890123|-98765432109876543210");
    EXPECT_EQ(rows(*sys, "select sys.up_seq.nextval, sys.down_seq.nextval from dual"), "1|-1");
    EXPECT_EQ(rows(*sys, "select sys.up_seq.nextval, sys.down_seq.nextval from dual"), "2|-2");
    EXPECT_EQ(rows(*sys, "select to_char(max_value) || ';' || (max_value - 1e27) from user_sequences where sequence_name = 'UP_SEQ'"),
              "9999999999999999999999999999;8999999999999999999999999999");
    sys->execute("alter sequence sys.up_seq maxvalue 3");
    EXPECT_EQ(rows(*sys, "select sys.up_seq.nextval from dual"), "3");
    EXPECT_EQ(errorOf(*sys, "select sys.up_seq.nextval from dual"), 8004);
    sys->execute("alter sequence sys.up_seq nomaxvalue");
    EXPECT_EQ(rows(*sys, "select max_value from user_sequences where sequence_name = 'UP_SEQ'"),
              "9999999999999999999999999999");
    EXPECT_EQ(rows(*sys, "select sys.up_seq.nextval from dual"), "4");
}

TEST_F(EngineTest, AlterTableChangesColumnsAndRefusesWhatOracleRefuses)
{
    auto zelk = makeUser("ZELK");
    zelk->execute("CREATE TABLE t (id NUMBER, name VARCHAR2(10))");
    zelk->execute("INSERT INTO t VALUES (1, 'abcdefgh')");
    zelk->execute("ALTER TABLE t ADD (flag CHAR(1) DEFAULT 'N', extra NUMBER)");
    EXPECT_EQ(rows(*zelk, "SELECT flag FROM t"), "N");
    EXPECT_EQ(errorOf(*zelk, "ALTER TABLE t ADD must NUMBER NOT NULL"), 1758);
    EXPECT_EQ(errorOf(*zelk, "ALTER TABLE t MODIFY name VARCHAR2(5)"), 1441);
    zelk->execute("ALTER TABLE t MODIFY name VARCHAR2(20)");
    EXPECT_EQ(errorOf(*zelk, "INSERT INTO t (id, name) VALUES (2, '123456789012345678901')"), 12899);
    zelk->execute("ALTER TABLE t MODIFY id NOT NULL");
    EXPECT_EQ(errorOf(*zelk, "INSERT INTO t (name) VALUES ('x')"), 1400);
    // An empty column may change its type; text then stays text.
    zelk->execute("ALTER TABLE t MODIFY extra VARCHAR2(5)");
    zelk->execute("UPDATE t SET extra = '007'");
    EXPECT_EQ(rows(*zelk, "SELECT extra FROM t"), "007");
    EXPECT_EQ(errorOf(*zelk, "ALTER TABLE t MODIFY extra NUMBER"), 1439);
    zelk->execute("ALTER TABLE t DROP COLUMN extra");
    zelk->execute("ALTER TABLE t RENAME COLUMN name TO title");
    zelk->execute("ALTER TABLE t RENAME TO t2");
    EXPECT_EQ(rows(*zelk, "SELECT id, title, flag FROM t2"), "1|abcdefgh|N");
    EXPECT_EQ(rows(*zelk, "SELECT column_name FROM user_tab_columns WHERE table_name = 'T2' ORDER BY column_id"),
              "ID\nTITLE\nFLAG");
    EXPECT_EQ(errorOf(*zelk, "CREATE TABLE t2 (x NUMBER)"), 955);
    EXPECT_EQ(errorOf(*zelk, "CREATE TABLE bad (x NUMBER, x NUMBER)"), 957);
    // A failing DDL leaves nothing behind.
    EXPECT_EQ(errorOf(*zelk, "CREATE TABLE half (x NUMBER CONSTRAINT ck CHECK (nothere > 0))"), 904);
    EXPECT_EQ(rows(*zelk, "SELECT count(*) FROM user_objects WHERE object_name = 'HALF'"), "0");
    zelk->execute("CREATE TABLE p (id NUMBER CONSTRAINT p_pk PRIMARY KEY)");
    EXPECT_EQ(errorOf(*zelk, "DROP INDEX p_pk"), 2429);
    zelk->execute("CREATE TABLE c (pid NUMBER REFERENCES p)");
    EXPECT_EQ(errorOf(*zelk, "DROP TABLE p"), 2449);
    zelk->execute("DROP TABLE p CASCADE CONSTRAINTS");
    zelk->execute("INSERT INTO c VALUES (42)");
}

TEST_F(EngineTest, AKeyIsEnforcedByTheIndexItNamesOrAnIndexOfItsColumns)
{
    auto zelk = makeUser("ZELK");
    const char *keyIndex = "SELECT constraint_name || ':' || index_owner || '.' || index_name FROM user_constraints "
                           "WHERE table_name = 'K' AND constraint_type IN ('P', 'U') ORDER BY 1";
    zelk->execute("CREATE TABLE k (a NUMBER, b NUMBER, c NUMBER)");
    zelk->execute("CREATE UNIQUE INDEX k_a_ix ON k (a)");
    zelk->execute("ALTER TABLE k ADD CONSTRAINT k_pk PRIMARY KEY (a) USING INDEX zelk.k_a_ix");
    // A key over columns an index already leads with uses that index.
    zelk->execute("CREATE INDEX k_cb_ix ON k (c, b, a)");
    zelk->execute("ALTER TABLE k ADD CONSTRAINT k_bc_uk UNIQUE (b, c)");
    EXPECT_EQ(rows(*zelk, keyIndex), "K_BC_UK:ZELK.K_CB_IX\nK_PK:ZELK.K_A_IX");
    EXPECT_EQ(rows(*zelk, "SELECT index_name FROM user_indexes WHERE table_name = 'K' ORDER BY 1"), "K_A_IX\nK_CB_IX");
    EXPECT_EQ(errorOf(*zelk, "DROP INDEX k_a_ix"), 2429);
    EXPECT_EQ(errorOf(*zelk, "INSERT INTO k (a) SELECT 1 FROM dual CONNECT BY level <= 2"), 1);
    // Dropping the key leaves the index it used.
    zelk->execute("ALTER TABLE k DROP CONSTRAINT k_pk");
    EXPECT_EQ(rows(*zelk, "SELECT count(*) FROM user_indexes WHERE index_name = 'K_A_IX'"), "1");
    zelk->execute("DROP INDEX k_a_ix");
    zelk->execute("CREATE TABLE other (a NUMBER)");
    zelk->execute("CREATE INDEX other_ix ON other (a)");
    EXPECT_EQ(errorOf(*zelk, "ALTER TABLE k ADD CONSTRAINT k_pk PRIMARY KEY (a) USING INDEX other_ix"), 14196);
    EXPECT_EQ(errorOf(*zelk, "ALTER TABLE k ADD CONSTRAINT k_pk PRIMARY KEY (a) USING INDEX nothere"), 1418);
}

TEST_F(EngineTest, AKeyCreatesTheIndexThatEnforcesIt)
{
    auto zelk = makeUser("ZELK");
    const char *keyIndex = "SELECT constraint_name || ':' || index_name FROM user_constraints "
                           "WHERE constraint_type IN ('P', 'U') ORDER BY 1";
    zelk->execute("CREATE TABLE u (a NUMBER, b NUMBER)");
    zelk->execute("ALTER TABLE u ADD CONSTRAINT u_pk PRIMARY KEY (a) "
                  "USING INDEX (CREATE UNIQUE INDEX zelk.u_a_ix ON zelk.u (a) TABLESPACE users)");
    // A non-unique index may lead with the key and carry more columns.
    zelk->execute("ALTER TABLE u ADD CONSTRAINT u_b_uk UNIQUE (b) USING INDEX (CREATE INDEX u_ba_ix ON u (b, a))");
    zelk->execute("CREATE TABLE v (id NUMBER, CONSTRAINT v_pk PRIMARY KEY (id) USING INDEX (CREATE UNIQUE INDEX v_ix ON v (id)))");
    EXPECT_EQ(rows(*zelk, keyIndex), "U_B_UK:U_BA_IX\nU_PK:U_A_IX\nV_PK:V_IX");
    EXPECT_EQ(rows(*zelk, "SELECT index_name FROM user_indexes ORDER BY 1"), "U_A_IX\nU_BA_IX\nV_IX");
    EXPECT_EQ(errorOf(*zelk, "DROP INDEX u_a_ix"), 2429);
    zelk->execute("INSERT INTO u VALUES (1, 1)");
    EXPECT_EQ(errorOf(*zelk, "INSERT INTO u VALUES (2, 1)"), 1);
    // An index that cannot enforce the key fails the statement and is not left behind.
    zelk->execute("CREATE TABLE w (a NUMBER, b NUMBER)");
    EXPECT_EQ(errorOf(*zelk, "ALTER TABLE w ADD CONSTRAINT w_uk UNIQUE (a) USING INDEX (CREATE UNIQUE INDEX w_ab ON w (a, b))"),
              14196);
    EXPECT_EQ(errorOf(*zelk, "ALTER TABLE w ADD CONSTRAINT w_uk UNIQUE (a) USING INDEX (CREATE INDEX w_b ON w (b))"), 14196);
    EXPECT_EQ(errorOf(*zelk, "ALTER TABLE w ADD CONSTRAINT w_uk UNIQUE (a) USING INDEX (CREATE INDEX w_u ON u (b))"), 14196);
    EXPECT_EQ(rows(*zelk, "SELECT count(*) FROM user_indexes WHERE table_name = 'W'"), "0");
    EXPECT_EQ(errorOf(*zelk, "ALTER TABLE w ADD CONSTRAINT w_uk UNIQUE (a) USING INDEX (CREATE INDEX w_a ON w (a)"), 907);
}

TEST_F(EngineTest, IndexesAndForeignKeysInAnotherSchemaFollowTheOwnersPrivileges)
{
    auto zelk = makeUser("ZELK");
    zelk->execute("CREATE TABLE partners (id NUMBER PRIMARY KEY, name VARCHAR2(20), city VARCHAR2(20))");
    auto porvik = makeUser("PORVIK");
    auto admin = makeUser("ADMIN");
    sys->execute("GRANT DBA TO admin");
    // CREATE ANY INDEX: an index in any schema on any table.
    admin->execute("CREATE INDEX zelk.partners_name_ix ON zelk.partners (name)");
    admin->execute("CREATE INDEX porvik.partners_city_ix ON zelk.partners (city)");
    EXPECT_EQ(rows(*sys, "SELECT owner || '.' || index_name FROM dba_indexes WHERE table_name = 'PARTNERS' "
                         "AND index_name LIKE '%IX' ORDER BY 1"),
              "PORVIK.PARTNERS_CITY_IX\nZELK.PARTNERS_NAME_IX");
    // Without it: one's own schema only, and the INDEX privilege on another's table.
    EXPECT_EQ(errorOf(*porvik, "CREATE INDEX p_ix ON zelk.partners (name, city)"), 942);
    zelk->execute("GRANT SELECT ON partners TO porvik");
    EXPECT_EQ(errorOf(*porvik, "CREATE INDEX p_ix ON zelk.partners (name, city)"), 1031);
    zelk->execute("GRANT INDEX ON partners TO porvik");
    porvik->execute("CREATE INDEX p_ix ON zelk.partners (name, city)");
    EXPECT_EQ(errorOf(*porvik, "CREATE INDEX zelk.z_ix ON zelk.partners (city, name)"), 1031);
    // A foreign key needs REFERENCES held by the key table's owner, whoever writes it.
    EXPECT_EQ(errorOf(*admin, "CREATE TABLE porvik.stock (partner_id NUMBER REFERENCES zelk.partners)"), 1031);
    EXPECT_EQ(errorOf(*admin, "CREATE TABLE own_stock (partner_id NUMBER REFERENCES zelk.partners)"), 1031);
    EXPECT_EQ(errorOf(*porvik, "CREATE TABLE stock (partner_id NUMBER REFERENCES zelk.partners)"), 1031);
    zelk->execute("GRANT REFERENCES ON partners TO porvik");
    admin->execute("CREATE TABLE porvik.stock (partner_id NUMBER CONSTRAINT stock_partner_fk REFERENCES zelk.partners)");
    porvik->execute("CREATE TABLE moves (partner_id NUMBER)");
    porvik->execute("ALTER TABLE moves ADD CONSTRAINT moves_partner_fk FOREIGN KEY (partner_id) REFERENCES zelk.partners");
    EXPECT_EQ(rows(*sys, "SELECT constraint_name || ':' || r_owner FROM dba_constraints WHERE owner = 'PORVIK' "
                         "AND constraint_type = 'R' ORDER BY 1"),
              "MOVES_PARTNER_FK:ZELK\nSTOCK_PARTNER_FK:ZELK");
    // A parent the writer cannot see at all stays unknown.
    auto stranger = makeUser("STRANGER");
    EXPECT_EQ(errorOf(*stranger, "CREATE TABLE s (partner_id NUMBER REFERENCES zelk.partners)"), 942);
}

TEST_F(EngineTest, AlterSessionChangesDateFormatAndSchema)
{
    auto zelk = makeUser("ZELK");
    zelk->execute("ALTER SESSION SET NLS_DATE_FORMAT = 'YYYY-MM-DD HH24:MI:SS'");
    EXPECT_EQ(rows(*zelk, "SELECT DATE '2021-02-03' + 0.5 FROM dual"), "2021-02-03 12:00:00");
    EXPECT_EQ(errorOf(*zelk, "ALTER SESSION SET NLS_DATE_FORMAT = 'ABC'"), 1821);
    zelk->execute("ALTER SESSION SET CURRENT_SCHEMA = system");
    EXPECT_EQ(zelk->currentSchema(), "SYSTEM");
    EXPECT_EQ(zelk->user(), "ZELK");
    EXPECT_EQ(errorOf(*zelk, "ALTER SESSION SET CURRENT_SCHEMA = nobody"), 1435);
}

}  // namespace localdb::test

#include <sqlite3.h>

namespace localdb::test {

TEST_F(EngineTest, OlderDictionaryIsUpgradedOnOpenKeepingGrants)
{
    makeUser("ZELK")->execute("CREATE VIEW zelk_users AS SELECT username FROM all_users");
    sys->execute("GRANT SELECT ON sys.v$session TO zelk");
    sys.reset();
    instance->close();
    instance.reset();
    // Make the file look as an older build left it: an older version mark, one view missing,
    // the dictionary as SQLite views and a user's view reading one of them.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((folder + "/db/instance.db").c_str(), &db), SQLITE_OK);
    const int changed = sqlite3_exec(
        db,
        "UPDATE cat_param SET value = '1' WHERE name = 'dictionary_version';"
        "DELETE FROM cat_object WHERE name = 'V$ROLLNAME';"
        "CREATE VIEW \"SYS.ALL_USERS\"(\"USERNAME\", \"USER_ID\", \"CREATED\") AS "
        "SELECT name, user_id, created FROM cat_user WHERE is_role = 0;"
        "DROP VIEW \"ZELK.ZELK_USERS\";"
        "CREATE VIEW \"ZELK.ZELK_USERS\"(\"USERNAME\") AS SELECT \"USERNAME\" FROM \"SYS.ALL_USERS\"",
        nullptr, nullptr, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(changed, SQLITE_OK);
    instance = Instance::open(folder + "/db");
    sys = Session::logon(instance, "SYS", "syspw", ConnectMode::SysDba);
    EXPECT_EQ(rows(*sys, "SELECT name FROM v$rollname WHERE usn = 0"), "SYSTEM");
    auto zelk = Session::logon(instance, "ZELK", "pw");
    EXPECT_EQ(rows(*zelk, "SELECT count(*) FROM sys.v$session WHERE username = 'ZELK'"), "1");
    EXPECT_EQ(errorOf(*zelk, "SELECT * FROM sys.v$parameter"), 942);
    // The user's view compiles again over the dictionary as this build serves it.
    EXPECT_EQ(rows(*zelk, "SELECT count(*) FROM zelk_users WHERE username IN ('SYS', 'ZELK')"), "2");
    EXPECT_EQ(rows(*zelk, "SELECT status FROM user_objects WHERE object_name = 'ZELK_USERS'"), "VALID");
}

// The dictionary's views are no SQLite views (a new connection parses none of them): they
// compile as they are, a view SYS makes again under a dictionary view's name is read as SYS
// defined it, and a user's view over the dictionary reads it like any query.
TEST_F(EngineTest, DictionaryViewsAreServedWithoutSqliteViews)
{
    auto zelk = makeUser("ZELK");
    zelk->execute("CREATE VIEW my_tables AS SELECT table_name FROM user_tables");
    zelk->execute("CREATE TABLE t1 (a NUMBER)");
    EXPECT_EQ(rows(*zelk, "SELECT * FROM my_tables"), "T1");
    EXPECT_EQ(rows(*sys, "SELECT count(*) FROM dba_views WHERE owner = 'SYS' AND view_name = 'ALL_USERS'"), "1");
    sys->execute("ALTER VIEW sys.all_users COMPILE");
    EXPECT_EQ(rows(*zelk, "SELECT count(*) FROM all_users WHERE username = 'ZELK'"), "1");
    sys->execute("CREATE OR REPLACE VIEW sys.v$rollname AS SELECT 'MINE' name FROM dual");
    EXPECT_EQ(rows(*sys, "SELECT name FROM v$rollname"), "MINE");
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2((folder + "/db/instance.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt *views = nullptr;
    sqlite3_prepare_v2(db, "SELECT group_concat(name) FROM sqlite_schema WHERE type = 'view' AND name LIKE 'SYS.%'", -1,
                       &views, nullptr);
    ASSERT_EQ(sqlite3_step(views), SQLITE_ROW);
    const unsigned char *names = sqlite3_column_text(views, 0);
    EXPECT_EQ(std::string(names ? reinterpret_cast<const char *>(names) : ""), "SYS.V$ROLLNAME");
    sqlite3_finalize(views);
    sqlite3_close(db);
}

// Oracle's names map one-to-one to SQLite's: dots and colons inside a quoted name never make
// two objects (or two constraints' indexes) one.
TEST_F(EngineTest, QuotedNamesWithDotsStayApart)
{
    sys->execute("create user \"ZELK.X\" identified by pw");
    sys->execute("create user zelk identified by pw");
    sys->execute("create table \"ZELK.X\".t (a number constraint \"PK:A\" primary key)");
    sys->execute("create table zelk.\"X.T\" (b number constraint \"X.T:PK\" primary key)");
    sys->execute("create table zelk.\"X\\T\" (c number)");
    sys->execute("insert into \"ZELK.X\".t values (1)");
    sys->execute("insert into zelk.\"X.T\" values (1)");
    EXPECT_EQ(rows(*sys, "select a from \"ZELK.X\".t"), "1");
    EXPECT_EQ(rows(*sys, "select b from zelk.\"X.T\""), "1");
    EXPECT_EQ(errorOf(*sys, "insert into zelk.\"X.T\" values (1)"), 1);
    sys->execute("drop table \"ZELK.X\".t");
    EXPECT_EQ(rows(*sys, "select count(*) from zelk.\"X.T\""), "1");
    EXPECT_EQ(rows(*sys, "select count(*) from zelk.\"X\\T\""), "0");
}

}  // namespace localdb::test
