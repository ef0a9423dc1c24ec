// A subquery used as a value gives NULL without rows and its value with one row; a second row
// fails the statement with ORA-01427 and leaves nothing changed. IN, EXISTS, ANY and
// subqueries in FROM take any number of rows.
#include "engine_fixture.h"

#include <regex>

namespace localdb::test {
namespace {

class ScalarSubquery : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        app = makeUser("APP");
        // K has no row for 0, one row for 1 and two rows for 2.
        for (const char *sql : {
                 "create table k (id number, v varchar2(10))",
                 "insert into k values (1, 'a')",
                 "insert into k values (2, 'b')",
                 "insert into k values (2, 'c')",
                 "create table t (id number, v varchar2(10))",
                 "insert into t values (0, 'x')",
                 "insert into t values (1, 'y')",
                 "insert into t values (2, 'z')",
             })
            app->execute(sql);
        app->commit();
    }

    void TearDown() override
    {
        app.reset();
        EngineTest::TearDown();
    }

    std::string tableT() { return rows(*app, "select id, v from t order by id, v"); }

    std::shared_ptr<Session> app;
};

// `N` in a statement stands for the key whose rows the subquery finds. A query's result is its
// rows, another statement's the rows of T after it.
struct Case {
    const char *context;
    const char *sql;
    const char *oneRow;  // with key 1
    const char *noRow;   // with key 0
};

TEST_F(ScalarSubquery, OneRowGivesItsValueNoneNullTwoFailWithNothingChanged)
{
    const std::string unchanged = "0|x\n1|y\n2|z";
    const Case cases[] = {
        {"select list", "select (select v from k where id = N) from dual", "a", ""},
        {"comparison in WHERE", "select id from t where id = (select id from k where id = N)", "1", ""},
        {"SET of an UPDATE", "update t set v = (select v from k where id = N) where id = 0", "0|a\n1|y\n2|z",
         "0|\n1|y\n2|z"},
        {"VALUES of an INSERT", "insert into t values (5, (select v from k where id = N))", "0|x\n1|y\n2|z\n5|a",
         "0|x\n1|y\n2|z\n5|"},
        {"column-list UPDATE", "update t set (id, v) = (select id + 10, v from k where id = N) where id = 0",
         "1|y\n2|z\n11|a", "1|y\n2|z\n|"},
        {"MERGE", "merge into t using (select 0 id from dual) s on (t.id = s.id) when matched then update set"
                  " t.v = (select v from k where id = N)",
         "0|a\n1|y\n2|z", "0|\n1|y\n2|z"},
        {"INSERT of a query", "insert into t select 7, (select v from k where id = N) from dual",
         "0|x\n1|y\n2|z\n7|a", "0|x\n1|y\n2|z\n7|"},
        {"PL/SQL assignment", "declare x varchar2(10); begin x := (select v from k where id = N);"
                              " insert into t values (6, nvl(x, '-')); end;",
         "0|x\n1|y\n2|z\n6|a", "0|x\n1|y\n2|z\n6|-"},
        {"SELECT INTO in PL/SQL", "declare x varchar2(10); begin select (select v from k where id = N) into x from dual;"
                                  " insert into t values (6, nvl(x, '-')); end;",
         "0|x\n1|y\n2|z\n6|a", "0|x\n1|y\n2|z\n6|-"},
        {"set operation", "select (select v from k where id = N union all select v from k where id = N and 1 = 0) from dual",
         "a", ""},
        {"nested in an expression", "select nvl((select v from k where id = N), '-') || '!' from dual", "a!", "-!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.context);
        auto withKey = [&](const char *key) { return std::regex_replace(c.sql, std::regex("\\bN\\b"), key); };
        auto run = [&](const char *key) {
            if (std::string_view(c.sql).starts_with("select"))
                return rows(*app, withKey(key));
            app->execute(withKey(key));
            return tableT();
        };
        EXPECT_EQ(run("1"), c.oneRow);
        app->rollback();
        EXPECT_EQ(run("0"), c.noRow);
        app->rollback();
        EXPECT_EQ(errorOf(*app, withKey("2")), 1427);
        EXPECT_EQ(tableT(), unchanged);
        app->rollback();
    }
}

TEST_F(ScalarSubquery, CorrelatedSubqueryFailsAtTheFirstOuterRowWithTwo)
{
    EXPECT_EQ(rows(*app, "select t.id, (select k.v from k where k.id = t.id) from t where t.id < 2 order by t.id"),
              "0|\n1|a");
    EXPECT_EQ(errorOf(*app, "select t.id, (select k.v from k where k.id = t.id) from t order by t.id"), 1427);
    // The rows updated before the failing one are undone with it.
    EXPECT_EQ(errorOf(*app, "update t set v = (select k.v from k where k.id = t.id)"), 1427);
    EXPECT_EQ(tableT(), "0|x\n1|y\n2|z");
    EXPECT_EQ(errorOf(*app, "update t set (id, v) = (select k.id, k.v from k where k.id = t.id)"), 1427);
    EXPECT_EQ(tableT(), "0|x\n1|y\n2|z");
    EXPECT_EQ(errorOf(*app, "insert into t select t.id + 10, (select k.v from k where k.id = t.id) from t"), 1427);
    EXPECT_EQ(tableT(), "0|x\n1|y\n2|z");
    app->execute("update t set v = (select k.v from k where k.id = t.id) where t.id < 2");
    EXPECT_EQ(tableT(), "0|\n1|a\n2|z");
}

TEST_F(ScalarSubquery, RowsNarrowedInsideOrAggregatedPass)
{
    // ROWNUM after ORDER BY picks one row; an aggregate gives one row; DISTINCT makes the two one.
    EXPECT_EQ(rows(*app, "select (select v from (select v from k where id = 2 order by v desc) where rownum = 1) from dual"),
              "c");
    EXPECT_EQ(rows(*app, "select (select count(*) from k where id = t.id) from t order by id"), "0\n1\n2");
    EXPECT_EQ(rows(*app, "select (select distinct id from k where id = 2) from dual"), "2");
    EXPECT_EQ(errorOf(*app, "select (select id from k where id = 2 group by id, v) from dual"), 1427);
}

TEST_F(ScalarSubquery, LookUpByUniqueKeyIsCheckedOnlyWhereTheKeyDoesNotBoundIt)
{
    app->execute("create table u (a number, b number, code varchar2(5), v varchar2(10), primary key (a, b))");
    app->execute("alter table u add constraint u_code unique (code)");
    for (const char *row : {"1, 1, '1', 'p'", "1, 2, '01', 'q'"})
        app->execute(std::string("insert into u values (") + row + ")");
    EXPECT_EQ(rows(*app, "select t.id, (select v from u where u.a = 1 and u.b = t.id) from t order by t.id"),
              "0|\n1|p\n2|q");
    EXPECT_EQ(rows(*app, "select (select v from u where code = '01') from dual"), "q");
    // Part of a key, or a text key compared as a number ('1' and '01'), finds two rows.
    EXPECT_EQ(errorOf(*app, "select (select v from u where u.a = 1) from dual"), 1427);
    EXPECT_EQ(errorOf(*app, "select (select v from u where u.code = 1) from dual"), 1427);
    // Without its unique index the key bounds nothing, also for a statement prepared before.
    const std::string byCode = "select (select v from u where code = '1') from dual";
    EXPECT_EQ(rows(*app, byCode), "p");
    app->execute("alter table u disable constraint u_code");
    app->execute("insert into u values (2, 1, '1', 'r')");
    EXPECT_EQ(errorOf(*app, byCode), 1427);
}

TEST_F(ScalarSubquery, InExistsAnyAndFromTakeEveryRow)
{
    EXPECT_EQ(rows(*app, "select id from t where id in (select id from k) order by id"), "1\n2");
    EXPECT_EQ(rows(*app, "select id from t where exists (select 1 from k where k.id = t.id) order by id"), "1\n2");
    EXPECT_EQ(rows(*app, "select id from t where id = any (select id from k) order by id"), "1\n2");
    EXPECT_EQ(rows(*app, "select id from t where id >= all (select id from k) order by id"), "2");
    EXPECT_EQ(rows(*app, "select count(*) from (select v from k where id = 2)"), "2");
    app->execute("declare n number := 0; begin if 2 in (select id from k) then n := 1; end if;"
                 " for r in (select v from k where id = 2) loop n := n + 1; end loop;"
                 " insert into t values (n, 'n'); end;");
    EXPECT_EQ(rows(*app, "select v from t where id = 3"), "n");
}

TEST_F(ScalarSubquery, TriggeredUpdateFailsAsThePlainOne)
{
    app->execute("create trigger t_br before update on t for each row begin :new.v := upper(:new.v); end;");
    app->execute("update t set (id, v) = (select id, v from k where k.id = t.id) where t.id = 1");
    EXPECT_EQ(tableT(), "0|x\n1|A\n2|z");
    app->rollback();
    EXPECT_EQ(errorOf(*app, "update t set (id, v) = (select id, v from k where k.id = t.id)"), 1427);
    EXPECT_EQ(errorOf(*app, "update t set v = (select v from k where k.id = t.id)"), 1427);
    EXPECT_EQ(tableT(), "0|x\n1|y\n2|z");
}

}  // namespace
}  // namespace localdb::test
