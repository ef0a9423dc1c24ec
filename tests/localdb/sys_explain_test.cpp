// EXPLAIN PLAN, ANALYZE and the damage model.
#include "engine_fixture.h"

#include "localdb/instance/test_hooks.h"

namespace localdb::test {
namespace {

class ExplainAnalyzeTest : public EngineTest {
protected:
    ExplainAnalyzeTest() { opening.testHooks = true; }

    void SetUp() override
    {
        EngineTest::SetUp();
        scott = makeUser("scott");
        scott->execute("CREATE TABLE emp(id NUMBER PRIMARY KEY, name VARCHAR2(30), dept NUMBER)");
        scott->execute("CREATE INDEX emp_dept ON emp(dept)");
        scott->execute("INSERT INTO emp SELECT level, 'E' || level, MOD(level, 5) FROM dual CONNECT BY level <= 200");
        scott->commit();
    }

    std::shared_ptr<Session> scott;
};

TEST_F(ExplainAnalyzeTest, ExplainPlanFillsThePlanTableWithoutRunningTheStatement)
{
    scott->execute("EXPLAIN PLAN SET STATEMENT_ID = 'q1' FOR SELECT * FROM emp WHERE name LIKE 'E%' ORDER BY name");
    EXPECT_EQ(rows(*scott, "SELECT id, NVL(parent_id, -1), operation, options, object_owner, object_name FROM plan_table "
                           "WHERE statement_id = 'q1' ORDER BY id"),
              "0|-1|SELECT STATEMENT|||\n"
              "1|0|SORT|ORDER BY||\n"
              "2|1|TABLE ACCESS|FULL|SCOTT|EMP");
    EXPECT_EQ(rows(*scott, "SELECT cardinality, NVL2(cost, 1, 0), NVL2(timestamp, 1, 0) FROM plan_table "
                           "WHERE statement_id = 'q1' AND id = 2"),
              "200|1|1");

    scott->execute("EXPLAIN PLAN SET STATEMENT_ID = 'd1' FOR DELETE FROM emp WHERE id = 7");
    EXPECT_EQ(rows(*scott, "SELECT count(*) FROM emp"), "200");
    EXPECT_EQ(rows(*scott, "SELECT operation FROM plan_table WHERE statement_id = 'd1' AND id = 0"), "DELETE STATEMENT");
}

TEST_F(ExplainAnalyzeTest, IndexAccessAndJoinsShowAsOracleNamesThem)
{
    scott->execute("EXPLAIN PLAN SET STATEMENT_ID = 'ix' FOR SELECT name FROM emp WHERE dept = 3");
    EXPECT_EQ(rows(*scott, "SELECT operation || ' ' || options || ' ' || object_name FROM plan_table "
                           "WHERE statement_id = 'ix' AND id > 0 ORDER BY id"),
              "TABLE ACCESS BY INDEX ROWID EMP\nINDEX RANGE SCAN EMP_DEPT");
    scott->execute("EXPLAIN PLAN SET STATEMENT_ID = 'j' FOR SELECT a.name FROM emp a, emp b WHERE a.dept = b.id");
    EXPECT_EQ(rows(*scott, "SELECT operation FROM plan_table WHERE statement_id = 'j' AND id = 1"), "NESTED LOOPS");
    EXPECT_EQ(rows(*scott, "SELECT count(*) FROM plan_table WHERE statement_id = 'j' AND parent_id = 1"), "2");
}

TEST_F(ExplainAnalyzeTest, ExplainPlanIntoAnotherTableAndErrors)
{
    scott->execute("CREATE TABLE my_plan AS SELECT * FROM plan_table WHERE 1 = 0");
    scott->execute("EXPLAIN PLAN INTO scott.my_plan FOR SELECT * FROM emp");
    EXPECT_EQ(rows(*scott, "SELECT count(*) FROM my_plan"), "2");
    EXPECT_EQ(errorOf(*scott, "EXPLAIN PLAN FOR SELECT * FROM no_such_table"), 942);
    EXPECT_EQ(errorOf(*scott, "EXPLAIN PLAN INTO nothing_here FOR SELECT * FROM emp"), 942);
    EXPECT_EQ(errorOf(*scott, "EXPLAIN PLAN SELECT * FROM emp"), 905);
}

TEST_F(ExplainAnalyzeTest, AnalyzeComputeFillsTableStatistics)
{
    EXPECT_EQ(rows(*scott, "SELECT NVL(num_rows, -1), NVL2(last_analyzed, 1, 0) FROM user_tables WHERE table_name = 'EMP'"),
              "-1|0");
    scott->execute("ANALYZE TABLE emp COMPUTE STATISTICS");
    EXPECT_EQ(rows(*scott, "SELECT num_rows, blocks, NVL2(last_analyzed, 1, 0) FROM user_tables WHERE table_name = 'EMP'"),
              "200|4|1");
    scott->execute("DELETE FROM emp WHERE id > 100");
    scott->execute("ANALYZE TABLE emp ESTIMATE STATISTICS SAMPLE 10 PERCENT");
    EXPECT_FALSE(scott->inTransaction());
    EXPECT_EQ(rows(*scott, "SELECT num_rows FROM user_tables WHERE table_name = 'EMP'"), "100");
    scott->execute("ANALYZE TABLE emp DELETE STATISTICS");
    EXPECT_EQ(rows(*scott, "SELECT NVL(num_rows, -1) FROM user_tables WHERE table_name = 'EMP'"), "-1");
    auto other = makeUser("other");
    EXPECT_EQ(errorOf(*other, "ANALYZE TABLE scott.emp COMPUTE STATISTICS"), 942);
}

TEST_F(ExplainAnalyzeTest, DamagedTableFailsScansThatReachThePointButReadsThroughAHintedIndex)
{
    test_hooks::damageTable(*instance, "SCOTT", "EMP", 150);
    // A scan fails at the first damaged row it reaches, even when it needs no column.
    EXPECT_EQ(errorOf(*scott, "SELECT count(*) FROM emp"), 1578);
    EXPECT_EQ(rows(*scott, "SELECT count(*) FROM emp WHERE rownum <= 149"), "149");
    EXPECT_EQ(errorOf(*scott, "SELECT count(*) FROM emp WHERE rownum <= 150"), 1578);
    EXPECT_EQ(rows(*scott, "SELECT name FROM emp WHERE id = 149"), "E149");
    try {
        rows(*scott, "SELECT * FROM emp");
        FAIL() << "a damaged row was read";
    } catch (const Error &error) {
        EXPECT_EQ(error.code(), 1578);
        EXPECT_EQ(std::string(error.what()), "ORA-01578: ORACLE data block corrupted (file # 4, block # 132)");
    }
    EXPECT_EQ(errorOf(*scott, "SELECT name FROM emp WHERE id = 150"), 1578);
    EXPECT_EQ(errorOf(*scott, "ANALYZE TABLE emp COMPUTE STATISTICS"), 1578);

    // Through the index the hint names (by the table's name or alias), the index's columns of
    // every row read; other columns of a damaged row do not. A hint for another table or an
    // index the table lacks is ignored.
    EXPECT_EQ(rows(*scott, "SELECT /*+ INDEX(emp emp_dept) */ count(*), sum(dept) FROM emp"), "200|400");
    EXPECT_EQ(rows(*scott, "SELECT /*+INDEX(e,EMP_DEPT)*/ count(*) FROM emp e"), "200");
    EXPECT_EQ(rows(*scott, "SELECT /*+INDEX(\"EMP\",\"EMP_DEPT\")*/ count(*) FROM emp"), "200");
    EXPECT_EQ(errorOf(*scott, "SELECT /*+ INDEX(emp emp_dept) */ count(name) FROM emp"), 1578);
    EXPECT_EQ(errorOf(*scott, "SELECT /*+ INDEX(scott.emp emp_dept) */ count(*) FROM emp"), 1578);
    EXPECT_EQ(errorOf(*scott, "SELECT /*+ INDEX(emp no_such) */ count(*) FROM emp"), 1578);

    // A damaged index fails every read through it.
    sys->execute("BEGIN SYS.LOCALDB_TEST.DAMAGE_TABLE('SCOTT', 'EMP', 150, 'EMP_DEPT'); END;");
    EXPECT_EQ(errorOf(*scott, "SELECT /*+ INDEX(emp emp_dept) */ count(*) FROM emp"), 1578);
    EXPECT_EQ(errorOf(*sys, "BEGIN SYS.LOCALDB_TEST.DAMAGE_TABLE('SCOTT', 'EMP', 150, 'NO_SUCH'); END;"), 1418);

    test_hooks::damageTable(*instance, "SCOTT", "EMP", 0);
    EXPECT_EQ(rows(*scott, "SELECT count(name) FROM emp"), "200");
    sys->execute("BEGIN SYS.LOCALDB_TEST.DAMAGE_TABLE('SCOTT', 'EMP', 0, 'EMP_DEPT'); END;");
    EXPECT_EQ(rows(*scott, "SELECT /*+ INDEX(emp emp_dept) */ count(*) FROM emp"), "200");
}

TEST_F(ExplainAnalyzeTest, ValidateStructureReportsTheDamagedRows)
{
    scott->execute("ANALYZE TABLE emp VALIDATE STRUCTURE CASCADE");
    scott->execute("CREATE TABLE invalid_rows(owner_name VARCHAR2(128), table_name VARCHAR2(128), "
                   "partition_name VARCHAR2(128), subpartition_name VARCHAR2(128), head_rowid ROWID, "
                   "analyze_timestamp DATE)");
    test_hooks::damageTable(*instance, "SCOTT", "EMP", 199);
    EXPECT_EQ(errorOf(*scott, "ANALYZE TABLE emp VALIDATE STRUCTURE"), 1498);
    // The rows' index columns read through the index (dept is MOD(id, 5)).
    EXPECT_EQ(rows(*scott, "SELECT /*+ INDEX(e emp_dept) */ i.table_name, e.dept FROM invalid_rows i "
                           "JOIN emp e ON e.rowid = i.head_rowid ORDER BY e.dept"),
              "EMP|0\nEMP|4");
}

}  // namespace
}  // namespace localdb::test
