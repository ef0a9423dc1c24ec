#include "engine_fixture.h"

#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace localdb::test {

TEST_F(EngineTest, DatabaseLinksReachAnotherLocalInstanceAndThisOne)
{
    // A second instance beside this one, named by its folder.
    auto remote = Instance::create(folder + "/remote", "rpw");
    {
        auto remoteSys = Session::logon(remote, "SYS", "rpw", ConnectMode::SysDba);
        remoteSys->execute("CREATE USER bob IDENTIFIED BY bobpw");
        remoteSys->execute("GRANT CONNECT, RESOURCE TO bob");
        auto bob = Session::logon(remote, "BOB", "bobpw");
        bob->execute("CREATE TABLE items (id NUMBER, name VARCHAR2(10), doc CLOB)");
        bob->execute("INSERT INTO items VALUES (1, 'far', 'text')");
        bob->commit();
    }
    auto zelk = makeUser("ZELK");
    sys->execute("GRANT CREATE DATABASE LINK TO zelk");
    zelk->execute("CREATE DATABASE LINK bad CONNECT TO bob IDENTIFIED BY wrong USING 'remote'");
    zelk->execute("CREATE DATABASE LINK far CONNECT TO bob IDENTIFIED BY bobpw USING 'remote'");
    zelk->execute("CREATE DATABASE LINK home USING ''");
    zelk->execute("CREATE TABLE mine (id NUMBER)");
    zelk->execute("INSERT INTO mine VALUES (5)");

    EXPECT_EQ(rows(*zelk, "SELECT id, name FROM items@far"), "1|far");
    EXPECT_EQ(zelk->execute("INSERT INTO items@far (id, name) VALUES (2, 'near')"), 1);
    EXPECT_EQ(rows(*zelk, "SELECT count(*) FROM bob.items@far i"), "2");
    EXPECT_EQ(rows(*zelk, "SELECT m.id, i.name FROM mine m, items@far i WHERE i.id + 3 = m.id"), "5|near");
    EXPECT_EQ(rows(*zelk, "SELECT id FROM mine@home"), "5");
    EXPECT_EQ(errorOf(*zelk, "SELECT doc FROM items@far"), 22992);
    EXPECT_EQ(errorOf(*zelk, "SELECT * FROM items@nowhere"), 2019);
    EXPECT_EQ(errorOf(*zelk, "SELECT * FROM items@bad"), 1017);
    EXPECT_EQ(errorOf(*zelk, "SELECT * FROM nothing@far"), 942);
    EXPECT_EQ(rows(*zelk, "SELECT db_link, username FROM user_db_links ORDER BY 1"), "BAD|BOB\nFAR|BOB\nHOME|");
    zelk->commit();
    remote->close();
}

// A link logs on to its target as a session would, each time a session opens it: the stored
// password is checked then, not when the link is made, and never SYS.
TEST_F(EngineTest, LinksLogOnWhenOpenedAndOnlyToInstancesByAlias)
{
    auto zelk = makeUser("ZELK");
    sys->execute("GRANT CREATE DATABASE LINK, CREATE PUBLIC DATABASE LINK TO zelk");
    sys->execute("CREATE USER mute IDENTIFIED BY mutepw");
    for (const char *sql : {
             "CREATE DATABASE LINK wrong CONNECT TO bob IDENTIFIED BY guess USING 'later'",
             "CREATE DATABASE LINK right CONNECT TO bob IDENTIFIED BY bobpw USING 'later'",
             "CREATE DATABASE LINK remote_sys CONNECT TO sys IDENTIFIED BY rpw USING 'later'",
             "CREATE DATABASE LINK home_sys CONNECT TO sys IDENTIFIED BY syspw USING ''",
             "CREATE DATABASE LINK home_mute CONNECT TO mute IDENTIFIED BY mutepw USING ''",
             "CREATE PUBLIC DATABASE LINK home USING ''"})
        EXPECT_EQ(errorOf(*zelk, sql), 0) << sql;
    // USING takes the alias of an instance beside this one, never a path.
    for (const char *target : {"/tmp", "../db", "later/../later", "./later", ".hidden", "a b"})
        EXPECT_EQ(errorOf(*zelk, std::string("CREATE DATABASE LINK by_path USING '") + target + "'"), 12154) << target;

    // The target appears after the links were made.
    auto later = Instance::create(folder + "/later", "rpw");
    {
        auto laterSys = Session::logon(later, "SYS", "rpw", ConnectMode::SysDba);
        laterSys->execute("CREATE USER bob IDENTIFIED BY bobpw");
        laterSys->execute("GRANT CREATE SESSION, CREATE TABLE, UNLIMITED TABLESPACE TO bob");
        laterSys->execute("CREATE TABLE bob.items (id NUMBER)");
        laterSys->execute("CREATE TABLE sys.secrets (id NUMBER)");
    }
    zelk = Session::logon(instance, "ZELK", "pw");
    const std::pair<const char *, int> opens[] = {
        {"SELECT count(*) FROM items@wrong", 1017},
        {"SELECT count(*) FROM items@right", 0},
        {"SELECT count(*) FROM secrets@remote_sys", 28009},
        {"SELECT count(*) FROM dual@home_sys", 28009},
        {"SELECT count(*) FROM dual@home_mute", 1045},
        {"SELECT count(*) FROM dual@home", 0},
    };
    for (const auto &[sql, code] : opens)
        EXPECT_EQ(errorOf(*zelk, sql), code) << sql;
    // SYS itself cannot go through a link that connects as the current user.
    EXPECT_EQ(errorOf(*sys, "SELECT count(*) FROM dual@home"), 28009);

    // An open link stays open; a new session logs on again and meets the new password.
    {
        auto laterSys = Session::logon(later, "SYS", "rpw", ConnectMode::SysDba);
        laterSys->execute("ALTER USER bob IDENTIFIED BY newpw");
    }
    EXPECT_EQ(errorOf(*zelk, "SELECT count(*) FROM items@right"), 0);
    auto again = Session::logon(instance, "ZELK", "pw");
    EXPECT_EQ(errorOf(*again, "SELECT count(*) FROM items@right"), 1017);
    later->close();
}

TEST_F(EngineTest, LinkPasswordsAreKeptEnciphered)
{
    sys->execute("CREATE DATABASE LINK far CONNECT TO bob IDENTIFIED BY Secret_Link_42 USING 'remote'");
    sys.reset();
    instance->close();
    for (const char *file : {"instance.db", "instance.db-wal"}) {
        std::ifstream in(folder + "/db/" + file, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find("Secret_Link_42"), std::string::npos) << file;
    }
    struct stat info {};
    ASSERT_EQ(::stat((folder + "/db/link.key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    instance = Instance::open(folder + "/db");
    sys = Session::logon(instance, "SYS", "syspw", ConnectMode::SysDba);
}

}  // namespace localdb::test
