// The PL/SQL interpreter on a real instance: blocks run through SessionHost, embedded SQL
// goes through the session as a client's would.
#include "engine_fixture.h"
#include "localdb/plsql/parser.h"
#include "localdb/sql/parser.h"
#include "localdb/plsql/session_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace localdb::test {
namespace {

using plsql::TriggerEvent;

class PlsqlTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        app = makeUser("APP");
        host = std::make_unique<plsql::SessionHost>(app);
        // The blocks' output is read as a client reads it that enabled it at logon.
        plsql::BindMap none;
        host->run("BEGIN DBMS_OUTPUT.ENABLE(NULL); END;", none);
    }
    void TearDown() override
    {
        host.reset();
        app.reset();
        EngineTest::TearDown();
    }

    // Runs a block; returns its DBMS_OUTPUT lines joined by "\n".
    std::string run(const std::string &text, plsql::BindMap binds = {})
    {
        host->run(text, binds);
        lastBinds = binds;
        std::string out;
        for (const std::string &line : host->state.takeOutput())
            out += (out.empty() ? "" : "\n") + line;
        return out;
    }

    // The error a block fails with, or "" when it succeeds.
    std::string failure(const std::string &text)
    {
        try {
            run(text);
        } catch (const Error &error) {
            return error.message();
        }
        return "";
    }

    std::shared_ptr<Session> app;
    std::unique_ptr<plsql::SessionHost> host;
    plsql::BindMap lastBinds;
};

struct BlockCase {
    const char *name;
    const char *block;
    const char *output;
};

class PlsqlBlocks : public PlsqlTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(PlsqlBlocks, PrintsExpectedOutput)
{
    EXPECT_EQ(run(GetParam().block), GetParam().output) << GetParam().name;
}

const BlockCase kBlocks[] = {
    {"arithmetic and concatenation",
     "declare n number := 7; s varchar2(20) := 'x'; begin n := n * 3 - 1; s := s || n || null;"
     " dbms_output.put_line(s); dbms_output.put_line(n / 4); end;",
     "x20\n5"},
    {"if elsif else and null logic",
     "declare n number; begin if n = 1 then dbms_output.put_line('one'); elsif n is null then"
     " dbms_output.put_line('null'); else dbms_output.put_line('other'); end if;"
     " if not (n > 1) then dbms_output.put_line('bad'); else dbms_output.put_line('unknown'); end if; end;",
     "null\nunknown"},
    {"three-valued logic is the same in IF and in BOOLEAN values",
     "declare procedure show(a number, b number) is"
     " changed boolean := (a <> b) or ((a is null or b is null) and not (a is null and b is null));"
     " same boolean := a = b and a > 0; r varchar2(10); begin"
     " if (a <> b) or ((a is null or b is null) and not (a is null and b is null)) then r := 'if'; else r := 'no';"
     " end if; dbms_output.put_line(r || ' ' || case when changed then 'T' when not changed then 'F' else 'N' end"
     " || case when same then 'T' when not same then 'F' else 'N' end"
     " || case when same = changed then 'T' when not (same = changed) then 'F' else 'N' end); end;"
     " begin show(1, 1); show(1, 2); show(1, null); show(null, null); end;",
     "no FTF\nif TFF\nif TNN\nno NNN"},
    {"case statement and expression",
     "declare g char(1) := 'B'; begin case g when 'A' then dbms_output.put_line('a'); when 'B' then"
     " dbms_output.put_line('b'); end case; dbms_output.put_line(case when g > 'A' then 'gt' else 'le' end); end;",
     "b\ngt"},
    {"loops with exit, continue and labels",
     "declare i pls_integer := 0; s varchar2(100); begin loop i := i + 1; exit when i > 5;"
     " continue when mod(i, 2) = 0; s := s || i; end loop;"
     " for j in reverse 1 .. 3 loop s := s || '-' || j; end loop;"
     " <<outer>> for a in 1 .. 3 loop for b in 1 .. 3 loop exit outer when a * b = 4; s := s || ':' || a || b;"
     " end loop; end loop; while i > 3 loop i := i - 2; end loop; dbms_output.put_line(s || '/' || i); end;",
     "135-3-2-1:11:12:13:21/2"},
    {"local functions, recursion, out params, defaults and named notation",
     "declare function fact(n number) return number is begin if n <= 1 then return 1; end if;"
     " return n * fact(n - 1); end; procedure split(s varchar2, head out varchar2, rest in out varchar2,"
     " sep varchar2 default ',') is begin head := substr(s, 1, instr(s, sep) - 1); rest := rest || substr(s, instr(s, sep) + 1);"
     " end; h varchar2(10); r varchar2(10) := '>'; begin split('ab;cd', h, r, sep => ';');"
     " dbms_output.put_line(fact(5) || ' ' || h || ' ' || r); end;",
     "120 ab >cd"},
    {"a declaration named like a built-in function hides it in its scope only",
     "declare length number := 4; function mod(a number, b number) return number is begin"
     " return a + b; end; begin dbms_output.put_line(mod(7, 3) || ' ' || length);"
     " declare function abs(x number) return number is begin return -1; end; upper varchar2(3) := 'v';"
     " begin dbms_output.put_line(abs(5) || ' ' || mod(1, 1) || ' ' || upper); end;"
     " dbms_output.put_line(abs(-5) || ' ' || upper('w')); end;",
     "10 4\n-1 2 v\n5 W"},
    {"overloading by type and count",
     "declare procedure p(x number) is begin dbms_output.put_line('num'); end;"
     " procedure p(x varchar2) is begin dbms_output.put_line('text'); end;"
     " procedure p(x number, y number) is begin dbms_output.put_line('two'); end;"
     " begin p(1); p('a'); p(1, 2); end;",
     "num\ntext\ntwo"},
    {"records and index-by tables",
     "declare type r_t is record (id number, name varchar2(10)); type tab_t is table of r_t index by pls_integer;"
     " type map_t is table of number index by varchar2(10); t tab_t; m map_t; r r_t; k varchar2(10); i pls_integer;"
     " begin r.id := 1; r.name := 'a'; t(5) := r; t(2).id := 2; t(2).name := 'b'; m('x') := 1; m('a') := 2;"
     " i := t.first; while i is not null loop dbms_output.put_line(i || t(i).name); i := t.next(i); end loop;"
     " k := m.last; dbms_output.put_line(k || m.count || case when m.exists('q') then 'y' else 'n' end);"
     " t.delete(2); dbms_output.put_line(t.count || t.first); end;",
     "2b\n5a\nx2n\n15"},
    {"nested tables and varrays",
     "declare type nt is table of varchar2(5); type va is varray(3) of number; n nt := nt('a', 'b'); v va := va();"
     " begin n.extend; n(3) := 'c'; v.extend(2); v(1) := 10; v(2) := 20; n.trim;"
     " dbms_output.put_line(n.count || n(n.last) || v.count || v.limit || v(2)); end;",
     "2b2320"},
    {"subtypes, constants and %TYPE",
     "declare subtype short_t is varchar2(3); c constant number := 2; s short_t := 'ab'; t s%type; begin t := s || c;"
     " dbms_output.put_line(t); end;",
     "ab2"},
    {"exceptions: user, predefined, SQLCODE/SQLERRM, re-raise, EXCEPTION_INIT",
     "declare e exception; f exception; pragma exception_init(f, -20042); n number; begin"
     " begin raise e; exception when e then dbms_output.put_line('e ' || sqlcode); end;"
     " begin n := 1 / 0; exception when zero_divide then dbms_output.put_line(sqlcode || ' ' || sqlerrm); end;"
     " begin raise_application_error(-20042, 'custom'); exception when f then dbms_output.put_line(sqlerrm); end;"
     " begin begin raise no_data_found; exception when others then dbms_output.put_line('inner'); raise; end;"
     " exception when no_data_found then dbms_output.put_line('outer ' || sqlcode); end; end;",
     "e 1\n-1476 ORA-01476: divisor is equal to zero\nORA-20042: custom\ninner\nouter 100"},
    {"chains of operators longer than a few terms keep their order",
     "begin dbms_output.put_line('a' || 'b' || 'c' || 'd' || 'e' || 'f' || 'g' || 'h' || 'i' || 'j' || 'k');"
     " dbms_output.put_line(100 - 1 - 2 - 3 - 4 - 5 - 6 - 7 - 8 - 9 - 10); end;",
     "abcdefghijk\n45"},
    {"value errors are ORA-06502 and catchable, the variable keeps its value; values are fitted to the type",
     "declare s varchar2(3) := 'ab'; n number(3) := 5; p number(5,2); i integer; begin begin s := 'abcd';"
     " exception when value_error then dbms_output.put_line(sqlerrm || ' ' || s); end; begin n := 1000;"
     " exception when others then dbms_output.put_line(sqlcode || ' ' || n); end;"
     " p := 1.234; i := 2.6; dbms_output.put_line(p || ' ' || i); end;",
     "ORA-06502: PL/SQL: numeric or value error: character string buffer too small ab\n-6502 5\n1.23 3"},
};

INSTANTIATE_TEST_SUITE_P(Interpreter, PlsqlBlocks, ::testing::ValuesIn(kBlocks));

TEST_F(PlsqlTest, HostBindsInAndOut)
{
    plsql::BindMap binds{{"A", Value::integer(4)}, {"B", Value()}, {"C", Value::text("x")}};
    run("begin :b := :a * 2; :c := :c || :b; end;", binds);
    EXPECT_EQ(lastBinds["B"].asNumber().integer, 8);
    EXPECT_EQ(lastBinds["C"].asText(), "x8");
    EXPECT_NE(failure("begin :missing := 1; end;").find("ORA-01008"), std::string::npos);
}

TEST_F(PlsqlTest, UnhandledErrorKeepsItsCodeAndTheLine)
{
    app->execute("create table t (id number primary key)");
    try {
        run("declare n number;\nbegin\n  select id into n from t;\nend;");
        FAIL() << "no error";
    } catch (const Error &error) {
        EXPECT_EQ(error.code(), 1403);
        EXPECT_EQ(std::string(error.message()), "ORA-01403: no data found\nORA-06512: at line 3");
    }
    EXPECT_EQ(failure("begin raise_application_error(-20001, 'stop here'); end;"),
              "ORA-20001: stop here\nORA-06512: at line 1");
    EXPECT_EQ(failure("declare e exception; begin raise e; end;"),
              "ORA-06510: PL/SQL: unhandled user-defined exception\nORA-06512: at line 1");
    EXPECT_NE(failure("begin x := 1; end;").find("PLS-00201: identifier 'X' must be declared"), std::string::npos);
}

// One SELECT ... INTO run again after each outcome (a row, none, too many, an error in the
// query), on a snapshot while nothing is pending and on the session's own rows after a change.
TEST_F(PlsqlTest, SelectIntoRunsAgainAfterEveryOutcome)
{
    app->execute("create table k (id number primary key, v number)");
    app->execute("insert into k values (1, 10)");
    app->execute("insert into k values (2, 20)");
    app->execute("insert into k values (3, 10)");
    app->commit();
    const std::string block =
        "declare x number; begin for i in 0 .. 5 loop begin"
        " select 100 / (v - 20) into x from k where id = i or (i = 4 and v = 10);"
        " dbms_output.put_line(i || ':' || x || ':' || sql%rowcount);"
        " exception when no_data_found then dbms_output.put_line(i || ':none:' || sql%rowcount);"
        " when too_many_rows then dbms_output.put_line(i || ':many');"
        " when zero_divide then dbms_output.put_line(i || ':zero'); end; end loop; end;";
    const std::string expected = "0:none:0\n1:-10:1\n2:zero\n3:-10:1\n4:many\n5:none:0";
    EXPECT_EQ(run(block), expected);
    app->execute("insert into k values (5, 30)");  // pending: read on the session's connection
    EXPECT_EQ(run(block), "0:none:0\n1:-10:1\n2:zero\n3:-10:1\n4:many\n5:10:1");
    app->rollback();
    EXPECT_EQ(run(block), expected);
}

TEST_F(PlsqlTest, SelectIntoDmlAndImplicitCursor)
{
    app->execute("create table emp (id number, name varchar2(20), sal number)");
    EXPECT_EQ(run("declare id number := 99; n number; nm emp.name%type; r emp%rowtype; begin"
                  " for i in 1 .. 3 loop insert into emp values (i, 'e' || i, i * 100); end loop;"
                  " update emp set sal = sal + 1 where id > 1; dbms_output.put_line(sql%rowcount);"
                  // a column wins over a variable of the same name
                  " select count(*) into n from emp where id = id; dbms_output.put_line(n);"
                  " select name into nm from emp where sal = 201; select * into r from emp where id = 3;"
                  " dbms_output.put_line(nm || ' ' || r.name || ' ' || r.sal);"
                  " delete from emp where id = 1; dbms_output.put_line(case when sql%found then 'found' end);"
                  " begin select id into n from emp; exception when too_many_rows then dbms_output.put_line('many'); end;"
                  " end;"),
              "2\n3\ne2 e3 301\nfound\nmany");
    EXPECT_EQ(rows(*app, "select count(*) from emp"), "2");
}

// The target's columns are not in scope in VALUES or in the feeding query: a variable named
// like one of them is the variable there; RETURNING names the column.
TEST_F(PlsqlTest, VariableNamedLikeATargetColumnInValues)
{
    app->execute("create table nr (k number, i number)");
    EXPECT_EQ(run("declare r number; begin for i in 1 .. 3 loop"
                  " insert into nr (k, i) values (10, i) returning i * 2 into r;"
                  " insert into nr (k, i) select 20, i from dual; end loop; dbms_output.put_line(r); end;"),
              "6");
    EXPECT_EQ(rows(*app, "select k, i from nr order by k, i"), "10|1\n10|2\n10|3\n20|1\n20|2\n20|3");
}

TEST_F(PlsqlTest, RowtypeOfATableOverADatabaseLink)
{
    sys->execute("grant create database link to app");
    app->execute("create database link home using ''");
    app->execute("create table emp (id number, name varchar2(10))");
    app->execute("insert into emp values (1, 'ann')");
    app->commit();
    EXPECT_EQ(run("declare r emp@home%rowtype; begin select * into r from emp@home where id = 1;"
                  " dbms_output.put_line(r.id || r.name); end;"),
              "1ann");
}

TEST_F(PlsqlTest, CursorsWithParametersAndAttributes)
{
    app->execute("create table item (id number, grp varchar2(1))");
    app->execute("insert into item select level, case when mod(level, 2) = 0 then 'E' else 'O' end from dual connect by level <= 6");
    EXPECT_EQ(run("declare cursor c(g varchar2) is select id from item where grp = g order by id; v number; s varchar2(50);"
                  " begin open c('E'); loop fetch c into v; exit when c%notfound; s := s || v; end loop;"
                  " dbms_output.put_line(s || ' ' || c%rowcount || case when c%isopen then ' open' end); close c;"
                  " for r in c('O') loop s := s || r.id; end loop;"
                  " for r in (select grp, count(*) n from item group by grp order by grp) loop s := s || r.grp || r.n; end loop;"
                  " dbms_output.put_line(s); end;"),
              "246 3 open\n246135E3O3");
    EXPECT_NE(failure("declare cursor c is select 1 from dual; v number; begin fetch c into v; end;").find("ORA-01001"),
              std::string::npos);
}

// A cursor's parameters keep their scope from one open to the next: each open still sees only
// its own arguments, also when an argument reopens the cursor, fails half way, or a default
// value stands in.
// A name is resolved once per place in the text and scope it is read from: these blocks read the
// same names from other activations (recursion, blocks and loops run again, cursors per level) and would show
// another activation's value, or a freed one, if a resolution outlived its scope.
const BlockCase kNameBlocks[] = {
    {"a recursive function's parameter and locals are its own at every level",
     "declare function f(n number) return varchar2 is v varchar2(100) := 'L' || n; r varchar2(100);"
     " begin if n = 0 then return v; end if; r := f(n - 1); return v || '(' || r || ')' || n; end;"
     " begin dbms_output.put_line(f(3)); end;",
     "L3(L2(L1(L0)1)2)3"},
    {"blocks in a loop: one without declarations, one whose declaration hides the outer name, a label",
     "declare s varchar2(200); begin <<outer>> declare x number := 1; begin for i in 1 .. 3 loop"
     " begin s := s || x; end;"
     " declare x number := 10 * i; begin s := s || ',' || x || ',' || outer.x; x := x + 1; s := s || ',' || x; end;"
     " s := s || ';'; end loop; end; dbms_output.put_line(s); end;",
     "1,10,1,11;1,20,1,21;1,30,1,31;"},
    {"a cursor declared in a recursive function is opened with each level's parameter",
     "declare function g(n number) return varchar2 is cursor c(k number) is select k * 10 from dual;"
     " v number; rest varchar2(100); begin open c(n); if n > 1 then rest := g(n - 1); end if;"
     " fetch c into v; close c; return v || '/' || rest; end;"
     " begin dbms_output.put_line(g(3)); end;",
     "30/20/10/"},
    {"a FOR loop's index is that loop's, in nested and repeated loops",
     "declare s varchar2(100); begin for i in 1 .. 3 loop for j in 1 .. i loop s := s || i || j || ' '; end loop;"
     " end loop; for i in reverse 1 .. 2 loop s := s || i; end loop; dbms_output.put_line(s); end;",
     "11 21 22 31 32 33 21"},
};

INSTANTIATE_TEST_SUITE_P(Names, PlsqlBlocks, ::testing::ValuesIn(kNameBlocks));

// rec.FIELD read and written in a record whose type changed between two runs of its block: the
// field is found again by its name, not at the position it had in the earlier type.
TEST_F(PlsqlTest, RecordFieldsFollowTheirRecordsTypeWhenTheTableIsRecreated)
{
    app->execute("create table t (a number, b number)");
    app->execute("insert into t values (1, 2)");
    EXPECT_EQ(run("declare s varchar2(100); begin for i in 1 .. 2 loop"
                  " if i = 2 then execute immediate 'drop table t';"
                  " execute immediate 'create table t (b number, a number)';"
                  " execute immediate 'insert into t values (2, 1)'; end if;"
                  " declare r t%rowtype; begin select * into r from t; r.a := r.a * 10;"
                  " s := s || r.a || ' ' || r.b || ';'; end; end loop; dbms_output.put_line(s); end;"),
              "10 2;10 2;");
}

// Names that are no variables (package members, built-ins) are asked for afresh on every read.
TEST_F(PlsqlTest, PackageMembersAndBuiltinsReadInALoop)
{
    host->storeUnit("create or replace package pk is n number := 0; end;");
    EXPECT_EQ(run("declare s varchar2(100); begin for i in 1 .. 3 loop pk.n := pk.n + i; app.pk.n := app.pk.n * 2;"
                  " s := s || to_char(pk.n) || upper('x'); end loop; dbms_output.put_line(s); end;"),
              "2X8X22X");
}

TEST_F(PlsqlTest, CursorParametersAreFreshAtEveryOpen)
{
    EXPECT_EQ(run("declare\n"
                  "  cursor c(a number, b number) is select a + b from dual;\n"
                  "  cursor d(a number, b number := a * 2) is select a + b from dual;\n"
                  "  v number;\n"
                  "  function inner(x number) return number is w number;\n"
                  "  begin open c(x, 100); fetch c into w; close c; return w; end;\n"
                  "begin\n"
                  "  for i in 1 .. 3 loop open c(i, 10 * i); fetch c into v; close c; dbms_output.put_line(v); end loop;\n"
                  "  open c(1, inner(5)); fetch c into v; close c; dbms_output.put_line(v);\n"
                  "  begin open c(7, 1 / 0); exception when zero_divide then dbms_output.put_line('failed'); end;\n"
                  "  open c(2, 3); fetch c into v; close c; dbms_output.put_line(v);\n"
                  "  open d(3); fetch d into v; close d; dbms_output.put_line(v);\n"
                  "  open d(4, 1); fetch d into v; close d; dbms_output.put_line(v);\n"
                  "end;"),
              "11\n22\n33\n106\nfailed\n5\n9\n5");
}

// A cursor opened again takes the objects of its last open: each open still has rows of its
// own, read with the columns of the table as it is now, also when a recursive call opens the
// same cursor while the caller's is open, after an open that failed, and after its table was
// dropped and created anew.
TEST_F(PlsqlTest, ReopenedCursorsKeepTheirOwnRows)
{
    app->execute("create table t (k number)");
    for (const char *statement : {"insert into t values (1)", "insert into t values (2)"})
        app->execute(statement);
    EXPECT_EQ(run("declare\n"
                  "  s varchar2(100);\n"
                  "  procedure walk(depth number) is\n"
                  "    cursor c is select k from t order by k;\n"
                  "    x number;\n"
                  "  begin\n"
                  "    open c;\n"
                  "    loop fetch c into x; exit when c%notfound; s := s || depth || ':' || x || ' ';\n"
                  "      if depth < 2 then walk(depth + 1); end if; end loop;\n"
                  "    close c;\n"
                  "  end;\n"
                  "begin walk(1); dbms_output.put_line(s); end;"),
              "1:1 2:1 2:2 1:2 2:1 2:2 ");
    EXPECT_EQ(run("declare cursor c(p varchar2) is select to_number(p) from dual; v number;\n"
                  "begin\n"
                  "  open c('1'); fetch c into v; close c;\n"
                  "  begin open c('x'); exception when invalid_number then\n"
                  "    dbms_output.put_line(case when c%isopen then 'open' else 'closed' end); end;\n"
                  "  open c('5'); fetch c into v; dbms_output.put_line(v || ' ' || c%rowcount); close c;\n"
                  "end;"),
              "closed\n5 1");
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "rows read at open" : "rows read from a snapshot");
        app->execute("create table u (k number)");
        if (!inTransaction) {
            app->execute("insert into u values (1)");
            app->commit();
        }
        const std::string inserted = inTransaction ? "  insert into u values (1);\n" : "";
        const std::string committed = inTransaction ? "" : "  commit;\n";
        EXPECT_EQ(run("declare cursor c is select * from u; v varchar2(20);\n"
                      "begin\n" +
                      inserted +
                      "  open c; fetch c into v; close c; dbms_output.put_line(v);\n"
                      "  execute immediate 'drop table u';\n"
                      "  execute immediate 'create table u (d date)';\n"
                      "  execute immediate 'insert into u values (date ''2020-01-02'')';\n" +
                      committed +
                      "  open c; fetch c into v; close c; dbms_output.put_line(to_char(to_date(v), 'YYYY-MM-DD'));\n"
                      "end;"),
                  "1\n2020-01-02");
        app->rollback();
        app->execute("drop table u");
    }
}

// The shape of generated maintenance blocks: a cursor over one table updating another
// through WHERE CURRENT OF, local subprograms, and WHEN OTHERS logging the failure.
TEST_F(PlsqlTest, GeneratedStyleBlockWithForUpdateAndCurrentOf)
{
    app->execute("create table src (k number, v varchar2(10))");
    app->execute("create table dst (k number, v varchar2(10), note varchar2(40))");
    app->execute("insert into src values (1, 'one')");
    app->execute("insert into src values (2, 'two')");
    app->execute("insert into dst values (1, 'old', null)");
    app->execute("insert into dst values (2, 'old', null)");
    app->execute("insert into dst values (3, 'old', null)");
    run("declare\n"
        "  cursor c_dst is select k, v from dst for update;\n"
        "  l_v src.v%type;\n"
        "  l_done pls_integer := 0;\n"
        "  l_error varchar2(200);\n"
        "  function lookup(p_k number) return varchar2 is r varchar2(10);\n"
        "  begin select v into r from src where k = p_k; return r; end;\n"
        "  procedure mark(p_note varchar2) is begin l_done := l_done + 1; dbms_output.put_line(p_note); end;\n"
        "begin\n"
        "  for r in c_dst loop\n"
        "    begin\n"
        "      l_v := lookup(r.k);\n"
        "      update dst set v = l_v, note = 'copied' where current of c_dst;\n"
        "      mark('copied ' || r.k);\n"
        "    exception when others then\n"
        "      l_error := sqlerrm;\n"
        "      update dst set note = substr(l_error, 1, 40) where current of c_dst;\n"
        "      mark('failed ' || r.k);\n"
        "    end;\n"
        "  end loop;\n"
        "end;");
    EXPECT_EQ(rows(*app, "select k, v, note from dst order by k"),
              "1|one|copied\n2|two|copied\n3|old|ORA-01403: no data found");
}

// A FOR UPDATE cursor finds its rows again for WHERE CURRENT OF, and a ROWID it selects is
// Oracle's text, equal to the one SQL shows and usable in WHERE ROWID = :text.
TEST_F(PlsqlTest, ForUpdateCursorsFindTheirRowsAndShowRowidsAsText)
{
    struct Case {
        const char *name;
        const char *block;
        const char *output;
        const char *table;
    };
    const Case cases[] = {
        {"per-row open with a parameter",
         "declare cursor c(p number) is select v from t where k = p for update; x varchar2(10);"
         " begin for i in 1 .. 3 loop open c(i); fetch c into x; if i <> 2 then"
         " update t set v = x || i where current of c; end if; close c; end loop; end;",
         "", "1|a1\n2|b\n3|c3"},
        {"select * and DELETE",
         "declare cursor c is select * from t where k >= 2 order by k for update; r t%rowtype;"
         " begin open c; fetch c into r; delete t where current of c;"
         " dbms_output.put_line(r.k || r.v || sql%rowcount); close c; end;",
         "2b1", "1|a\n3|c"},
        {"the selected ROWID is the text SQL shows",
         "declare cursor c is select t.rowid rid, k from t where k = 3 for update; rid varchar2(18); k number;"
         " s varchar2(18); begin open c; fetch c into rid, k; select rowid into s from t where k = 3;"
         " dbms_output.put_line(length(rid) || case when rid = s then ' same' end);"
         " update t set v = 'z' where rowid = rid; dbms_output.put_line(sql%rowcount); close c; end;",
         "18 same\n1", "1|a\n2|b\n3|z"},
        {"a record of the cursor's own row type leaves the hidden row columns out",
         "declare cursor c is select k, v from t where k = 2 for update; r c%rowtype;"
         " begin open c; fetch c into r; dbms_output.put_line(r.k || r.v);"
         " update t set v = r.v || r.k where current of c; close c; end;",
         "2b", "1|a\n2|b2\n3|c"},
        {"CURRENT OF another table's cursor changes nothing there",
         "declare cursor c is select k from other for update; x number;"
         " begin open c; fetch c into x; update t set v = 'w' where current of c;"
         " dbms_output.put_line(sql%rowcount); close c; end;",
         "0", "1|a\n2|b\n3|c"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *statement : {"create table t (k number, v varchar2(10))", "insert into t values (1, 'a')",
                                      "insert into t values (2, 'b')", "insert into t values (3, 'c')",
                                      "create table other (k number)", "insert into other values (1)"})
            app->execute(statement);
        EXPECT_EQ(run(c.block), c.output);
        EXPECT_EQ(rows(*app, "select k, v from t order by k"), c.table);
        app->execute("drop table t");
        app->execute("drop table other");
    }
}

TEST_F(PlsqlTest, RefCursorReachesTheClientThroughAnOutBind)
{
    app->execute("create table t (a number)");
    app->execute("insert into t values (1)");
    app->execute("insert into t values (2)");
    plsql::BindMap binds{{"RC", Value::null(OraType::RefCursor)}};
    run("declare lim number := 1; begin open :rc for select a, a * 10 b from t where a > lim - 1 order by a; end;", binds);
    ASSERT_FALSE(lastBinds["RC"].isNull());
    auto cursor = lastBinds["RC"].asCursor();
    ASSERT_EQ(cursor->columns().size(), 2u);
    EXPECT_EQ(cursor->columns()[1].name, "B");
    std::vector<Value> row;
    std::string seen;
    while (cursor->fetch(row))
        seen += std::to_string(row[0].asNumber().integer) + ":" + std::to_string(row[1].asNumber().integer) + " ";
    EXPECT_EQ(seen, "1:10 2:20 ");
}

TEST_F(PlsqlTest, ExecuteImmediateAndBulkCollect)
{
    EXPECT_EQ(run("declare n number; type nums is table of number; l nums; begin"
                  " execute immediate 'create table dyn (x number)';"
                  " for i in 1 .. 4 loop execute immediate 'insert into dyn values (:1)' using i * 2; end loop;"
                  " execute immediate 'select sum(x) from dyn where x > :lo' into n using 2;"
                  " select x bulk collect into l from dyn order by x desc;"
                  " dbms_output.put_line(n || ' ' || l.count || ' ' || l(1)); end;"),
              "18 4 8");
}

TEST_F(PlsqlTest, PackageStateLivesPerSessionAndIsDiscardedOnceAfterRecompile)
{
    host->storeUnit("create or replace package cnt is n number := 0; function next return number; end;");
    host->storeUnit("create or replace package body cnt is function next return number is begin n := n + 1; return n; end;"
                    " begin n := 10; end;");
    EXPECT_EQ(run("begin dbms_output.put_line(cnt.next); end;"), "11");
    EXPECT_EQ(run("begin dbms_output.put_line(cnt.next || ' ' || cnt.n); end;"), "12 12");
    host->storeUnit("create or replace package body cnt is function next return number is begin n := n + 2; return n; end;"
                    " end;");
    EXPECT_NE(failure("begin dbms_output.put_line(cnt.next); end;").find("ORA-04068"), std::string::npos);
    EXPECT_EQ(run("begin dbms_output.put_line(cnt.next); end;"), "2");
}

TEST_F(PlsqlTest, StoredProcedureAndFunctionCalls)
{
    app->execute("create table log (msg varchar2(50))");
    host->storeUnit("create procedure add_log(p_msg varchar2, p_count out number) is begin"
                    " insert into log values (p_msg); select count(*) into p_count from log; end;");
    host->storeUnit("create function twice(x number) return number is begin return x * 2; end;");
    plsql::BindMap binds{{"N", Value()}};
    run("begin add_log('a', :n); add_log(p_msg => 'b' || twice(21), p_count => :n); end;", binds);
    EXPECT_EQ(lastBinds["N"].asNumber().integer, 2);
    EXPECT_EQ(rows(*app, "select msg from log order by msg"), "a\nb42");
}

TEST_F(PlsqlTest, BreakExecutionStopsAnEndlessLoop)
{
    // The block tells through a pipe that its loop has begun; only then comes the break.
    sys->execute("GRANT EXECUTE ON SYS.DBMS_PIPE TO APP");
    std::thread breaker([this] {
        sys->execute("DECLARE s INTEGER; BEGIN s := DBMS_PIPE.RECEIVE_MESSAGE('LOOPING', 600); END;");
        app->breakExecution();
    });
    const std::string error = failure("declare n number := 0; s integer; begin s := dbms_pipe.send_message('LOOPING'); "
                                      "loop n := n + 1; end loop; end;");
    breaker.join();
    EXPECT_EQ(error.substr(0, 9), "ORA-01013");
}

TEST_F(PlsqlTest, RowTriggerSeesAndChangesRowsAndHonoursWhen)
{
    app->execute("create table audit_log (what varchar2(40))");
    auto trigger = plsql::parseUnit(
        "create trigger emp_biu before insert or update of sal on emp referencing new as n for each row\n"
        "when (n.sal > 0)\n"
        "declare\n"
        "  l_what varchar2(40) := case when inserting then 'ins ' when updating('SAL') then 'sal ' end;\n"
        "begin\n"
        "  :n.name := upper(:n.name);\n"
        "  insert into audit_log values (l_what || :old.sal || '>' || :n.sal);\n"
        "  if :n.sal > 1000 then raise_application_error(-20005, 'too much'); end if;\n"
        "end;");
    plsql::TriggerFiring firing;
    firing.event = TriggerEvent::Kind::Update;
    firing.updatedColumns = {"SAL"};
    firing.columns = {{"NAME", OraType::Varchar2, 10}, {"SAL", OraType::Number, 22}};
    firing.oldRow = {Value::text("ann"), Value::integer(5)};
    firing.newRow = {Value::text("ann"), Value::integer(7)};
    EXPECT_TRUE(plsql::fireTrigger(*host, host->state, *trigger, "APP", firing));
    EXPECT_EQ(firing.newRow[0].asText(), "ANN");
    firing.newRow = {Value::text("bob"), Value::integer(0)};
    EXPECT_FALSE(plsql::fireTrigger(*host, host->state, *trigger, "APP", firing));
    EXPECT_EQ(firing.newRow[0].asText(), "bob");
    firing.event = TriggerEvent::Kind::Insert;
    firing.oldRow.clear();
    firing.newRow = {Value::text("cy"), Value::integer(2000)};
    try {
        plsql::fireTrigger(*host, host->state, *trigger, "APP", firing);
        FAIL() << "no error";
    } catch (const Error &error) {
        EXPECT_EQ(error.code(), 20005);
        EXPECT_EQ(std::string(error.message()), "ORA-20005: too much\nORA-06512: at \"APP.EMP_BIU\", line 6\n"
                                                "ORA-04088: error during execution of trigger 'APP.EMP_BIU'");
    }
    EXPECT_EQ(rows(*app, "select what from audit_log order by what"), "ins >2000\nsal 5>7");
}

TEST_F(PlsqlTest, TriggeredDmlFiresStatementAndRowTriggersInOrder)
{
    app->execute("create table acct (id number, bal number, tag varchar2(10))");
    app->execute("create table trail (n number, what varchar2(40))");
    app->execute("create sequence trail_seq");
    app->execute("insert into acct values (1, 10, null)");
    app->execute("insert into acct values (2, 20, null)");
    std::vector<plsql::TriggerRef> triggers;
    for (const char *text :
         {"create trigger a_bs before update on acct begin insert into trail values (trail_seq.nextval, 'start'); end;",
          "create trigger a_br before update of bal on acct for each row begin :new.tag := 'was ' || :old.bal; end;",
          "create trigger a_ar after update on acct for each row when (new.bal > 25)\n"
          "begin insert into trail values (trail_seq.nextval, :new.id || ':' || :new.tag); end;",
          "create trigger a_bd before delete on acct for each row begin raise_application_error(-20001, 'no delete'); end;"})
        triggers.push_back({plsql::parseUnit(text), "APP"});
    plsql::ReturnedRows returned;
    const std::vector<std::string> defaults(3);
    auto update = sql::parseStatement("update acct a set bal = a.bal + :d where id >= :lo");
    EXPECT_EQ(plsql::runTriggeredDml(*host, host->state, *update, triggers, defaults,
                                     {{"D", Value::integer(10)}, {"LO", Value::integer(1)}}, returned),
              2);
    EXPECT_EQ(rows(*app, "select id, bal, tag from acct order by id"), "1|20|was 10\n2|30|was 20");
    EXPECT_EQ(rows(*app, "select what from trail order by n"), "start\n2:was 20");
    auto del = sql::parseStatement("delete from acct");
    EXPECT_THROW(plsql::runTriggeredDml(*host, host->state, *del, triggers, defaults, {}, returned), Error);
    auto insert = sql::parseStatement("insert into acct (id, bal) values (3, 5)");
    EXPECT_EQ(plsql::runTriggeredDml(*host, host->state, *insert, triggers, defaults, {}, returned), 1);
    EXPECT_EQ(rows(*app, "select count(*) from acct"), "3");
}

}  // namespace
}  // namespace localdb::test
