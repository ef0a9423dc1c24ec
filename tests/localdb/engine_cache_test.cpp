// A session keeps what it worked out for a statement text (its translation, the catalog rows
// and privileges it read). After DDL, GRANT/REVOKE or a recompiled unit the very same text must
// see the new state, in the session that made the change and in any other.
#include "engine_fixture.h"

namespace localdb::test {
namespace {

class StatementCacheTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        owner = makeUser("OWNERA");
        other = makeUser("OTHERB");
        owner->execute("CREATE TABLE t (a NUMBER)");
        owner->execute("INSERT INTO t VALUES (1)");
        owner->commit();
    }

    // Runs `sql` in each session once beforehand, so that its text is cached in both.
    void warm(const std::string &sql, std::initializer_list<Session *> sessions)
    {
        for (Session *session : sessions)
            errorOf(*session, sql);
    }

    std::shared_ptr<Session> owner;
    std::shared_ptr<Session> other;
};

TEST_F(StatementCacheTest, AlteredTableIsSeenBySameAndOtherSession)
{
    sys->execute("GRANT SELECT ON ownera.t TO otherb");
    const std::string query = "SELECT * FROM ownera.t";
    EXPECT_EQ(rows(*owner, query), "1");
    EXPECT_EQ(rows(*other, query), "1");
    owner->execute("ALTER TABLE t ADD (b VARCHAR2(5) DEFAULT 'x')");
    EXPECT_EQ(rows(*owner, query), "1|x");
    EXPECT_EQ(rows(*other, query), "1|x");

    const std::string insert = "INSERT INTO ownera.t (a, b) VALUES (2, 'toolong')";
    EXPECT_EQ(errorOf(*owner, insert), 12899);
    owner->execute("ALTER TABLE t MODIFY (b VARCHAR2(10))");
    EXPECT_EQ(errorOf(*owner, insert), 0);
    owner->rollback();
}

TEST_F(StatementCacheTest, DroppedAndRecreatedTableIsSeenBySameAndOtherSession)
{
    sys->execute("GRANT SELECT ON ownera.t TO otherb");
    const std::string query = "SELECT * FROM ownera.t";
    warm(query, {owner.get(), other.get()});
    owner->execute("DROP TABLE t");
    EXPECT_EQ(errorOf(*owner, query), 942);
    EXPECT_EQ(errorOf(*other, query), 942);
    owner->execute("CREATE TABLE t (c VARCHAR2(3), d NUMBER)");
    owner->execute("INSERT INTO t VALUES ('new', 7)");
    owner->commit();
    EXPECT_EQ(rows(*owner, query), "new|7");
    // The new table carries none of the old table's grants.
    EXPECT_EQ(errorOf(*other, query), 942);
    sys->execute("GRANT SELECT ON ownera.t TO otherb");
    EXPECT_EQ(rows(*other, query), "new|7");
}

TEST_F(StatementCacheTest, GrantAndRevokeAreSeenAtTheNextStatement)
{
    const std::string query = "SELECT a FROM ownera.t";
    const std::string insert = "INSERT INTO ownera.t VALUES (5)";
    EXPECT_EQ(errorOf(*other, query), 942);
    EXPECT_EQ(errorOf(*other, insert), 942);
    owner->execute("GRANT SELECT ON t TO otherb");
    EXPECT_EQ(rows(*other, query), "1");
    EXPECT_EQ(errorOf(*other, insert), 1031);
    owner->execute("GRANT INSERT ON t TO otherb");
    EXPECT_EQ(errorOf(*other, insert), 0);
    other->rollback();
    owner->execute("REVOKE SELECT, INSERT ON t FROM otherb");
    EXPECT_EQ(errorOf(*other, query), 942);
    EXPECT_EQ(errorOf(*other, insert), 942);

    // A system privilege taken away from the session's own user, and given back.
    sys->execute("GRANT SELECT ANY TABLE TO otherb");
    EXPECT_EQ(rows(*other, query), "1");
    sys->execute("REVOKE SELECT ANY TABLE FROM otherb");
    EXPECT_EQ(errorOf(*other, query), 942);
}

TEST_F(StatementCacheTest, RecompiledPackageIsRunBySameAndOtherSession)
{
    owner->execute("CREATE OR REPLACE PACKAGE p AS FUNCTION f RETURN NUMBER; END;");
    owner->execute("CREATE OR REPLACE PACKAGE BODY p AS FUNCTION f RETURN NUMBER IS BEGIN RETURN 1; END; END;");
    owner->execute("GRANT EXECUTE ON p TO otherb");
    const std::string query = "SELECT ownera.p.f FROM dual";
    EXPECT_EQ(rows(*owner, query), "1");
    EXPECT_EQ(rows(*other, query), "1");
    owner->execute("CREATE OR REPLACE PACKAGE BODY p AS FUNCTION f RETURN NUMBER IS BEGIN RETURN 2; END; END;");
    EXPECT_EQ(rows(*owner, query), "2");
    EXPECT_EQ(rows(*other, query), "2");

    const std::string block = "BEGIN :r := ownera.p.f; END;";
    auto call = [&](Session &session) {
        auto statement = session.prepare(block);
        statement->bind("R", Value());
        statement->execute();
        return statement->boundValue("R").asNumber().integer;
    };
    EXPECT_EQ(call(*other), 2);
    owner->execute("CREATE OR REPLACE PACKAGE BODY p AS FUNCTION f RETURN NUMBER IS BEGIN RETURN 3; END; END;");
    EXPECT_EQ(call(*owner), 3);
    EXPECT_EQ(call(*other), 3);

    // The unit a name stands for is kept between calls; taking EXECUTE away ends that.
    const std::string plainCall = "DECLARE r NUMBER; BEGIN r := ownera.p.f; END;";
    EXPECT_EQ(errorOf(*other, plainCall), 0);
    owner->execute("REVOKE EXECUTE ON p FROM otherb");
    EXPECT_EQ(errorOf(*other, plainCall), 6550);
    owner->execute("GRANT EXECUTE ON p TO otherb");
    EXPECT_EQ(errorOf(*other, plainCall), 0);
}

TEST_F(StatementCacheTest, QueryOfAViewWhoseTableIsDroppedReportsTheView)
{
    owner->execute("CREATE VIEW v AS SELECT a FROM t");
    sys->execute("GRANT SELECT ON ownera.v TO otherb");
    const std::string query = "SELECT * FROM ownera.v";
    EXPECT_EQ(rows(*owner, query), "1");
    EXPECT_EQ(rows(*other, query), "1");
    owner->execute("DROP TABLE t");
    EXPECT_EQ(errorOf(*owner, query), 4063);
    EXPECT_EQ(errorOf(*other, query), 4063);
}

// Inside a transaction a cursor's statement is kept for the next cursor of the same text: each
// opening sees its own binds, the transaction's own changes and a changed table.
TEST_F(StatementCacheTest, CursorReopenedInATransactionSeesItsBindsChangesAndNewColumns)
{
    owner->execute("INSERT INTO t VALUES (2)");
    const std::string query = "SELECT * FROM t WHERE a = :k";
    EXPECT_EQ(rows(*owner, query, {{"K", Value::integer(1)}}), "1");
    EXPECT_EQ(rows(*owner, query, {{"K", Value::integer(2)}}), "2");
    owner->execute("UPDATE t SET a = 3 WHERE a = 2");
    EXPECT_EQ(rows(*owner, query, {{"K", Value::integer(2)}}), "");
    EXPECT_EQ(rows(*owner, query, {{"K", Value::integer(3)}}), "3");
    owner->execute("ALTER TABLE t ADD (b VARCHAR2(5) DEFAULT 'x')");
    owner->execute("INSERT INTO t VALUES (4, 'y')");
    EXPECT_EQ(rows(*owner, query, {{"K", Value::integer(4)}}), "4|y");
    owner->rollback();
}

}  // namespace
}  // namespace localdb::test
