#include "engine_fixture.h"

namespace localdb::test {

namespace {

class QueryTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        scott = makeUser("SCOTT");
        for (const char *sql : {
                 "CREATE TABLE dept (deptno NUMBER(2) PRIMARY KEY, dname VARCHAR2(14), loc VARCHAR2(13))",
                 "CREATE TABLE emp (empno NUMBER(4) PRIMARY KEY, ename VARCHAR2(10), job VARCHAR2(9), "
                 "mgr NUMBER(4), hiredate DATE, sal NUMBER(7,2), comm NUMBER(7,2), deptno NUMBER(2) REFERENCES dept)",
                 "INSERT INTO dept VALUES (10, 'ACCOUNTING', 'NEW YORK')",
                 "INSERT INTO dept VALUES (20, 'RESEARCH', 'DALLAS')",
                 "INSERT INTO dept VALUES (30, 'SALES', 'CHICAGO')",
                 "INSERT INTO dept VALUES (40, 'OPERATIONS', 'BOSTON')",
                 "INSERT INTO emp VALUES (7839, 'KING', 'PRESIDENT', NULL, DATE '1981-11-17', 5000, NULL, 10)",
                 "INSERT INTO emp VALUES (7566, 'JONES', 'MANAGER', 7839, DATE '1981-04-02', 2975, NULL, 20)",
                 "INSERT INTO emp VALUES (7698, 'BLAKE', 'MANAGER', 7839, DATE '1981-05-01', 2850, NULL, 30)",
                 "INSERT INTO emp VALUES (7788, 'SCOTT', 'ANALYST', 7566, DATE '1987-04-19', 3000, NULL, 20)",
                 "INSERT INTO emp VALUES (7499, 'ALLEN', 'SALESMAN', 7698, DATE '1981-02-20', 1600, 300, 30)",
                 "INSERT INTO emp VALUES (7521, 'WARD', 'SALESMAN', 7698, DATE '1981-02-22', 1250.5, 500, 30)",
                 "COMMIT"})
            scott->execute(sql);
    }

    std::shared_ptr<Session> scott;
};

struct Case {
    const char *sql;
    const char *expected;
};

}  // namespace

TEST_F(QueryTest, OracleSemanticsTable)
{
    const Case cases[] = {
        // joins: ANSI, comma, (+) beside an inner join, (+) with a bind
        {"SELECT e.ename, d.dname FROM emp e JOIN dept d ON d.deptno = e.deptno WHERE e.sal > 2900 ORDER BY 1",
         "JONES|RESEARCH\nKING|ACCOUNTING\nSCOTT|RESEARCH"},
        {"SELECT d.dname, count(e.empno) FROM dept d, emp e WHERE e.deptno(+) = d.deptno GROUP BY d.dname ORDER BY d.dname",
         "ACCOUNTING|1\nOPERATIONS|0\nRESEARCH|2\nSALES|3"},
        {"SELECT d.dname, e.ename, m.ename FROM dept d, emp e, emp m WHERE e.deptno = d.deptno AND m.empno(+) = e.mgr "
         "AND d.deptno = 10", "ACCOUNTING|KING|"},
        // subqueries: scalar, IN, EXISTS, correlated, inline view
        {"SELECT ename FROM emp WHERE sal = (SELECT max(sal) FROM emp)", "KING"},
        {"SELECT dname FROM dept d WHERE NOT EXISTS (SELECT 1 FROM emp e WHERE e.deptno = d.deptno)", "OPERATIONS"},
        {"SELECT ename FROM emp e WHERE sal > (SELECT avg(sal) FROM emp x WHERE x.deptno = e.deptno) ORDER BY ename",
         "BLAKE\nSCOTT"},
        {"SELECT v.n FROM (SELECT count(*) n FROM emp WHERE deptno IN (SELECT deptno FROM dept WHERE loc = 'DALLAS')) v", "2"},
        // ORDER BY alias, DESC, NULLS FIRST, position; DISTINCT; set operators
        {"SELECT ename x, comm FROM emp WHERE deptno = 30 ORDER BY comm DESC NULLS LAST, x", "WARD|500\nALLEN|300\nBLAKE|"},
        {"SELECT DISTINCT job FROM emp ORDER BY 1", "ANALYST\nMANAGER\nPRESIDENT\nSALESMAN"},
        {"SELECT deptno FROM dept MINUS SELECT deptno FROM emp", "40"},
        // set operators inside a correlated subquery: a branch that does not use the outer row
        // is computed once, one that does for every row
        {"SELECT dname FROM dept d WHERE NOT EXISTS (SELECT job FROM emp WHERE deptno = 20 MINUS "
         "SELECT job FROM emp e WHERE e.deptno = d.deptno)", "RESEARCH"},
        {"SELECT dname FROM dept d WHERE EXISTS (SELECT job FROM emp e WHERE e.deptno = d.deptno MINUS "
         "SELECT job FROM emp WHERE deptno = 30) ORDER BY 1", "ACCOUNTING\nRESEARCH"},
        {"SELECT dname FROM dept d WHERE NOT EXISTS (SELECT job FROM emp MINUS SELECT job FROM emp e "
         "WHERE e.deptno = d.deptno MINUS SELECT job FROM emp WHERE deptno IN (10, 30))", "RESEARCH"},
        {"SELECT d.deptno, (SELECT count(*) FROM (SELECT job FROM emp UNION SELECT loc FROM dept x "
         "WHERE x.deptno = d.deptno)) FROM dept d WHERE d.deptno < 30 ORDER BY 1", "10|5\n20|5"},
        {"SELECT job FROM emp WHERE deptno = 10 UNION ALL SELECT job FROM emp WHERE deptno = 20 ORDER BY 1",
         "ANALYST\nMANAGER\nPRESIDENT"},
        // '' is NULL, NVL, DECODE with NULL, CASE, || with NULL
        {"SELECT count(*) FROM emp WHERE comm = ''", "0"},
        {"SELECT ename || NULL || '-' || comm FROM emp WHERE empno = 7839", "KING-"},
        {"SELECT DECODE(comm, NULL, 'none', 300, 'low', 'other') FROM emp WHERE empno IN (7839, 7499, 7521) ORDER BY empno",
         "low\nother\nnone"},
        {"SELECT NVL(comm, 0) + sal FROM emp WHERE empno = 7521", "1750.5"},
        {"SELECT CASE WHEN sal > 2900 THEN 'high' ELSE 'low' END FROM emp WHERE empno = 7788", "high"},
        // numbers and dates
        {"SELECT 7/2, 10/5, -0.5 FROM dual", "3.5|2|-.5"},
        {"SELECT TO_CHAR(hiredate + 1, 'DD.MM.YYYY') FROM emp WHERE empno = 7839", "18.11.1981"},
        {"SELECT DATE '2020-03-01' - DATE '2020-02-01' FROM dual", "29"},
        // MOD: the sign follows the dividend, MOD(m, 0) is m, NULL stays NULL; whole or not
        {"SELECT MOD(empno, 7), MOD(-empno, 7), MOD(empno, -7), MOD(empno, 0), MOD(sal, 7) FROM emp WHERE empno = 7521",
         "3|-3|3|7521|4.5"},
        {"SELECT MOD(empno, mgr), MOD(mgr, empno), MOD(mgr, deptno) FROM emp WHERE empno IN (7566, 7839) ORDER BY empno",
         "7566|273|19\n||"},
        {"SELECT MOD(empno, 2), count(*) FROM emp GROUP BY MOD(empno, 2) ORDER BY 1 DESC", "1|3\n0|3"},
        {"SELECT TO_CHAR(ADD_MONTHS(DATE '2020-01-31', 1), 'YYYY-MM-DD') FROM dual", "2020-02-29"},
        {"SELECT count(*) FROM emp WHERE hiredate < '01-JAN-82'", "5"},
        // ROWNUM before ORDER BY, rownum <= n, ROWNUM in the select list
        {"SELECT ename FROM (SELECT ename FROM emp ORDER BY sal DESC) WHERE ROWNUM <= 2", "KING\nSCOTT"},
        {"SELECT count(*) FROM emp WHERE ROWNUM < 4", "3"},
        {"SELECT ROWNUM, dname FROM dept WHERE deptno > 15 ORDER BY deptno", "1|RESEARCH\n2|SALES\n3|OPERATIONS"},
        {"SELECT count(*) FROM emp WHERE ROWNUM > 1", "0"},
        // aggregates with DISTINCT, HAVING
        {"SELECT count(DISTINCT job), sum(sal), max(hiredate) FROM emp", "4|16675.5|19-APR-87"},
        {"SELECT deptno, count(*) FROM emp GROUP BY deptno HAVING count(*) > 1 ORDER BY deptno", "20|2\n30|3"},
        // CONNECT BY with LEVEL and ORDER SIBLINGS BY
        {"SELECT LEVEL, ename FROM emp START WITH mgr IS NULL CONNECT BY PRIOR empno = mgr ORDER SIBLINGS BY ename",
         "1|KING\n2|BLAKE\n3|ALLEN\n3|WARD\n2|JONES\n3|SCOTT"},
        // ROWNUM with CONNECT BY: the rows in the hierarchy's order (depth first) that pass WHERE;
        // over DUAL also in the CONNECT BY condition, and inside an aggregate
        {"SELECT ROWNUM, LEVEL FROM dual CONNECT BY LEVEL <= 3", "1|1\n2|2\n3|3"},
        {"SELECT LEVEL FROM dual CONNECT BY ROWNUM <= 3", "1\n2\n3"},
        {"SELECT ROWNUM, LEVEL FROM dual WHERE ROWNUM <= 2 CONNECT BY LEVEL <= 5", "1|1\n2|2"},
        {"SELECT max(ROWNUM), count(*) FROM dual CONNECT BY LEVEL <= 4", "4|4"},
        // the levels of DUAL's row generator: the root row whatever the bound, a strict bound,
        // the bound written first, a START WITH that takes no root, a bound that is no whole number
        {"SELECT LEVEL FROM dual CONNECT BY LEVEL <= 0", "1"},
        {"SELECT LEVEL, ROWNUM FROM dual CONNECT BY LEVEL < 3", "1|1\n2|2"},
        {"SELECT LEVEL FROM dual CONNECT BY 3 >= LEVEL", "1\n2\n3"},
        {"SELECT LEVEL FROM dual CONNECT BY 3 > LEVEL", "1\n2"},
        {"SELECT count(*) FROM dual START WITH 1 = 0 CONNECT BY LEVEL <= 3", "0"},
        {"SELECT LEVEL FROM dual CONNECT BY LEVEL <= 2.5", "1\n2"},
        {"SELECT LEVEL, dummy FROM dual WHERE LEVEL > 2 CONNECT BY LEVEL <= 4", "3|X\n4|X"},
        {"SELECT ROWNUM, ename FROM emp START WITH mgr IS NULL CONNECT BY PRIOR empno = mgr ORDER SIBLINGS BY ename",
         "1|KING\n2|BLAKE\n3|ALLEN\n4|WARD\n5|JONES\n6|SCOTT"},
        {"SELECT ROWNUM, ename FROM emp WHERE job <> 'MANAGER' AND ROWNUM <= 3 START WITH mgr IS NULL "
         "CONNECT BY PRIOR empno = mgr ORDER SIBLINGS BY ename", "1|KING\n2|ALLEN\n3|WARD"},
        // functions through the library
        {"SELECT SUBSTR(ename, 2, 3), INSTR(ename, 'L'), LPAD(empno, 6, '*'), UPPER('x') FROM emp WHERE empno = 7499",
         "LLE|2|**7499|X"},
        {"SELECT TRIM(' a '), EXTRACT(YEAR FROM hiredate) FROM emp WHERE empno = 7839", "a|1981"},
        {"SELECT ename FROM emp WHERE ename LIKE 'k%'", ""},
        {"SELECT /*+ FULL(e) */ ename FROM emp e WHERE ename LIKE 'K%'", "KING"},
        // USING and NATURAL joins name the shared column without a qualifier
        {"SELECT deptno, dname FROM emp JOIN dept USING (deptno) WHERE ename = 'KING'", "10|ACCOUNTING"},
        {"SELECT count(*) FROM emp NATURAL JOIN dept WHERE deptno = 30", "3"},
        {"SELECT d.dname FROM dept d LEFT JOIN emp e ON e.deptno = d.deptno WHERE e.empno IS NULL", "OPERATIONS"},
        // CHAR compares blank-padded with CHAR, not with VARCHAR2
        {"SELECT count(*) FROM dual WHERE CAST('ab' AS CHAR(5)) = 'ab'", "1"},
        // analytic functions
        {"SELECT ename, LAG(ename) OVER (ORDER BY empno), RANK() OVER (PARTITION BY deptno ORDER BY sal DESC) "
         "FROM emp WHERE deptno = 20 ORDER BY empno", "JONES||2\nSCOTT|JONES|1"},
        // keywords usable as names
        {"SELECT 1 type, 2 name, 3 status FROM dual", "1|2|3"},
        // WITH subqueries that only pass columns on (renamed, reordered, by *, qualified, through a
        // column list) read the subquery they come from, whatever an inner WITH names alike
        {"WITH a AS (SELECT ename, sal FROM emp WHERE deptno = 20), b AS (SELECT sal s, ename FROM a), "
         "c (n, pay) AS (SELECT x.ename, x.s FROM b x), d AS (SELECT c.*, pay FROM c) SELECT * FROM d ORDER BY n",
         "JONES|2975|2975\nSCOTT|3000|3000"},
        {"WITH a AS (SELECT deptno x FROM dept WHERE deptno = 10), b AS (SELECT x FROM a) "
         "SELECT * FROM (WITH a AS (SELECT deptno x FROM dept WHERE deptno = 40) SELECT a.x, b.x FROM a, b)", "40|10"},
        {"WITH a AS (SELECT deptno, loc FROM dept), b AS (SELECT loc, deptno FROM a), c AS (SELECT deptno FROM b) "
         "SELECT count(*), sum(c.deptno) FROM c JOIN b ON b.deptno = c.deptno WHERE b.loc LIKE 'B%'", "1|40"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            EXPECT_EQ(rows(*scott, c.sql), c.expected);
        } catch (const Error &error) {
            ADD_FAILURE() << error.what();
        }
    }
}

TEST_F(QueryTest, GroupingErrorsAsOracle)
{
    EXPECT_EQ(errorOf(*scott, "SELECT deptno, ename, count(*) FROM emp GROUP BY deptno"), 979);
    EXPECT_EQ(errorOf(*scott, "SELECT ename, count(*) FROM emp"), 937);
    EXPECT_EQ(rows(*scott, "SELECT deptno + 1, count(*), USER FROM emp WHERE deptno = 10 GROUP BY deptno + 1"), "11|1|SCOTT");
    EXPECT_EQ(rows(*scott, "SELECT job, max(sal) - min(sal) FROM emp WHERE job = 'MANAGER' GROUP BY job"), "MANAGER|125");
}

TEST_F(QueryTest, ColumnsAreDescribedAsOracleLabelsThem)
{
    auto statement = scott->prepare("SELECT ename, sal * 2, count(*) OVER () total, hiredate, rowid FROM emp");
    statement->execute();
    const auto &columns = statement->columns();
    ASSERT_EQ(columns.size(), 5u);
    EXPECT_EQ(columns[0].name, "ENAME");
    EXPECT_EQ(columns[0].type, OraType::Varchar2);
    EXPECT_EQ(columns[0].size, 10);
    EXPECT_EQ(columns[1].name, "SAL*2");
    EXPECT_EQ(columns[1].type, OraType::Number);
    EXPECT_EQ(columns[2].name, "TOTAL");
    EXPECT_EQ(columns[3].type, OraType::Date);
    EXPECT_EQ(columns[4].name, "ROWID");
    EXPECT_EQ(columns[4].type, OraType::RowId);
}

TEST_F(QueryTest, BindsAreTypedByTheirUse)
{
    EXPECT_EQ(rows(*scott, "SELECT ename FROM emp WHERE deptno = :d AND sal > :S ORDER BY ename",
                   {{"D", Value::text("30")}, {":s", Value::integer(1500)}}),
              "ALLEN\nBLAKE");
    EXPECT_EQ(rows(*scott, "SELECT ename FROM emp WHERE hiredate = :when", {{"WHEN", Value::text("17-NOV-81")}}), "KING");
    EXPECT_EQ(rows(*scott, "SELECT d.dname FROM dept d, emp e WHERE e.deptno(+) = d.deptno AND e.ename(+) = :n "
                           "AND d.deptno <= 20 ORDER BY 1", {{"N", Value::text("KING")}}),
              "ACCOUNTING\nRESEARCH");
    EXPECT_EQ(errorOf(*scott, "SELECT ename FROM emp WHERE empno = :missing"), 1008);
}

// One statement bound again and again: in the first order, in another, by the name's other
// spellings, and a quoted lower-case name beside the plain one of the same letters.
TEST_F(QueryTest, RebindingInAnyOrderAndSpellingTakesEachValue)
{
    auto query = scott->prepare("SELECT :a || '-' || :b || '-' || :\"a\" FROM dual");
    const std::vector<std::vector<std::pair<std::string, std::string>>> runs = {
        {{"A", "1"}, {"B", "2"}, {"\"a\"", "3"}},
        {{"A", "4"}, {"B", "5"}, {"\"a\"", "6"}},
        {{"B", "7"}, {"\"a\"", "8"}, {"A", "9"}},
        {{":a", "10"}, {"b", "11"}, {":\"a\"", "12"}},
        {{"B", "14"}, {"a", "13"}, {"\"a\"", "15"}},
        {{"\"a\"", "16"}},
    };
    const std::vector<std::string> expected = {"1-2-3", "4-5-6", "9-7-8", "10-11-12", "13-14-15", "13-14-16"};
    for (size_t run = 0; run < runs.size(); ++run) {
        for (const auto &[name, value] : runs[run])
            query->bind(name, Value::text(value));
        query->execute();
        std::vector<Value> row;
        ASSERT_TRUE(query->fetch(row));
        EXPECT_EQ(row[0].asText(), expected[run]) << "run " << run;
    }
    query->clearBinds();
    query->bind("B", Value::text("x"));
    try {
        query->execute();
        ADD_FAILURE() << "ran without :a";
    } catch (const Error &error) {
        EXPECT_EQ(error.code(), 1008);
    }
}

TEST_F(QueryTest, RowidIsStableAndAddressesTheRow)
{
    std::string rowid = rows(*scott, "SELECT rowid FROM emp WHERE empno = 7839");
    ASSERT_EQ(rowid.size(), 18u);
    scott->execute("UPDATE emp SET sal = sal + 1 WHERE empno = 7839");
    EXPECT_EQ(rows(*scott, "SELECT e.rowid FROM emp e WHERE empno = 7839"), rowid);
    EXPECT_EQ(rows(*scott, "SELECT ename FROM emp WHERE rowid = :r", {{"R", Value::text(rowid, OraType::RowId)}}), "KING");
    auto del = scott->prepare("DELETE FROM emp WHERE rowid = :r");
    del->bind("R", Value::text(rowid));
    del->execute();
    EXPECT_EQ(del->rowsProcessed(), 1);
}

}  // namespace localdb::test

namespace localdb::test {

namespace {

// A stored function in the WHERE of a query over a dictionary view runs for the view's rows
// that pass the other conditions, not for every object the view's join visits.
TEST_F(QueryTest, StoredFunctionOverADictionaryViewRunsForRowsThatPassTheOtherConditions)
{
    for (const char *sql : {
             "CREATE PACKAGE calls AS n NUMBER := 0; FUNCTION seen(p VARCHAR2) RETURN NUMBER; END;",
             "CREATE PACKAGE BODY calls AS FUNCTION seen(p VARCHAR2) RETURN NUMBER IS BEGIN n := n + 1; "
             "RETURN 1; END; END;",
             "CREATE VIEW v_dept AS SELECT * FROM dept",
             "CREATE VIEW v_emp AS SELECT * FROM emp"})
        scott->execute(sql);
    for (int table = 0; table < 20; ++table)
        scott->execute("CREATE TABLE t" + std::to_string(table) + " (id NUMBER)");
    EXPECT_EQ(rows(*scott, "SELECT view_name FROM all_views WHERE owner LIKE :o AND (:t = '*' OR "
                           "calls.seen(all_views.view_name) > 0) ORDER BY view_name",
                   {{"O", Value::text("SCOTT%")}, {"T", Value::text("EMP")}}),
              "V_DEPT\nV_EMP");
    auto statement = scott->prepare("BEGIN :n := calls.n; END;");
    statement->bind("N", Value::null(OraType::Number));
    statement->execute();
    EXPECT_EQ(displayText(statement->boundValue("N"), FunctionContext{}), "2") << "once per view of the owner";
}

}  // namespace

}  // namespace localdb::test
