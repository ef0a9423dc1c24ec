// The demo installation's server routines, called on a fresh demo instance the way the
// tool's windows call them (the same statement texts and binds), checking what the windows
// rely on. The instance is made by `quvo_localdb init --demo`, then opened in this process
// so that job sessions run beside the test's sessions.
#include "engine_fixture.h"
#include "localdb/functions/functions.h"
#include "localdb/localdb.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace localdb::test {
namespace {

namespace fs = std::filesystem;

using Binds = std::map<std::string, Value>;

const char kPassword[] = "DemoRoutines7";

class DemoRoutinesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quvo_demo_routines_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        setenv("QUVO_LOCALDB_PASSWORD", kPassword, 1);
        setenv("QUVO_LOCALDB_DEMO_DIR", (fs::path(QUVO_SOURCE_DIR) / "deploy" / "local").c_str(), 1);
        std::string output;
        ASSERT_EQ(runInit(output), 0) << output;
        ASSERT_EQ(output.find("ORA-"), std::string::npos) << output;
        ASSERT_EQ(output.find("Warning"), std::string::npos) << output;
        instance = Instance::open((m_root / "instance").string());
        zelk = logon("ZELK");
    }

    void TearDown() override
    {
        zelk.reset();
        if (instance)
            instance->close();
        instance.reset();
        unsetenv("QUVO_LOCALDB_DEMO_DIR");
        unsetenv("QUVO_LOCALDB_PASSWORD");
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    std::shared_ptr<Session> logon(const std::string &user) { return Session::logon(instance, user, kPassword); }

    // All rows of a query: values joined by "|", rows by "\n".
    static std::string rows(Session &session, const std::string &sql, const Binds &binds = {})
    {
        auto statement = session.prepare(sql);
        for (const auto &[name, value] : binds)
            statement->bind(name, value);
        statement->execute();
        return text(session, *statement->cursor());
    }

    static std::string text(Session &session, Cursor &cursor)
    {
        FunctionContext context;
        context.nlsDateFormat = session.nlsDateFormat();
        std::string out;
        std::vector<Value> row;
        while (cursor.fetch(row)) {
            if (!out.empty())
                out += "\n";
            for (size_t i = 0; i < row.size(); ++i)
                out += (i ? "|" : "") + displayText(row[i], context);
        }
        return out;
    }

    // Runs a block or statement; OUT binds come back in `binds`.
    static void call(Session &session, const std::string &text, Binds &binds)
    {
        auto statement = session.prepare(text);
        for (const auto &[name, value] : binds)
            statement->bind(name, value);
        statement->execute();
        for (auto &[name, value] : binds)
            value = statement->boundValue(name);
    }

    static void call(Session &session, const std::string &text)
    {
        Binds none;
        call(session, text, none);
    }

    // The error text a statement fails with, or "" when it succeeds.
    static std::string failure(Session &session, const std::string &text)
    {
        try {
            call(session, text);
        } catch (const Error &error) {
            return error.message();
        }
        return "";
    }

    static std::string textOf(const Value &value) { return value.isNull() ? "" : displayText(value, FunctionContext{}); }

    fs::path m_root;
    std::shared_ptr<Instance> instance;
    std::shared_ptr<Session> zelk;

private:
    int runInit(std::string &output)
    {
        const fs::path outputFile = m_root / "init.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<std::string> argv = {QUVO_LOCALDB_BINARY, "init", (m_root / "instance").string(), "--demo"};
        std::vector<char *> pointers;
        for (std::string &argument : argv)
            pointers.push_back(argument.data());
        pointers.push_back(nullptr);
        pid_t pid = 0;
        int status = -1;
        const int spawned = posix_spawn(&pid, QUVO_LOCALDB_BINARY, &actions, nullptr, pointers.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned == 0)
            waitpid(pid, &status, 0);
        std::ifstream in(outputFile);
        std::ostringstream read;
        read << in.rdbuf();
        output = read.str();
        return spawned == 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// ---------------------------------------------------------------------------------------
// Logon check and the application user of the session

TEST_F(DemoRoutinesTest, ApplicationUserIsSetPerSessionAndDecidesTheLargeSegment)
{
    auto clerk = logon("DEMO_CLERK");
    // The logon check as an application user runs it; its package must be VALID to be used.
    EXPECT_EQ(rows(*clerk, "select status from ALL_objects where object_name='PCKLOGPARAM'\n       and owner='ZELK'"),
              "VALID");
    EXPECT_EQ(rows(*clerk,
                   "select ROWID,USER__ID, USERNAME, USERPSWD, USERDEF1, USERDEF2, USERLACC, USERACCC, USERENAB,USERADMI, "
                   "ZELK.PCKQUVOLOG.USERISVALID(USERDEF1) as UserIsValid \nfrom ZELK.REVU_USERS \n"
                   "where UPPER(USERNAME)=UPPER(:USERNAME)",
                   {{"USERNAME", Value::text("demo_clerk")}})
                  .substr(19),
              "2|DEMO_CLERK||DC|Demo clerk||0|1|0|D");

    const std::string getUser = "select zelk.pckLogParam.getUser from dual";
    const std::string largeRB = " select ZELK.PCKLogParam.CanUseLargeRB largeRB from dual";
    EXPECT_EQ(rows(*clerk, getUser), "");
    EXPECT_EQ(rows(*clerk, largeRB), "D");

    Binds initials = {{"USERDEF1", Value::text("dc")}};
    call(*clerk, "BEGIN zelk.pckLogParam.initParam(:USERDEF1); END;", initials);
    EXPECT_EQ(rows(*clerk, getUser), "DC");
    EXPECT_EQ(rows(*clerk, largeRB), "N") << "a clerk may not switch the large segment";

    auto admin = logon("DEMO_ADMIN");
    EXPECT_EQ(rows(*admin, getUser), "") << "the user belongs to the session that set it";
    call(*admin, "begin\n  zelk.pckLogParam.InitParam('DA');\nend;");
    EXPECT_EQ(rows(*admin, largeRB), "D");
}

TEST_F(DemoRoutinesTest, UserCheckTellsKnownEnabledInitials)
{
    zelk->execute("update zelk.revu_users set userenab = 0 where userdef1 = 'DC'");
    EXPECT_EQ(rows(*zelk, "select zelk.pckquvolog.userisvalid('da'), zelk.pckquvolog.userisvalid('DC'),"
                          " zelk.pckquvolog.userisvalid('XX'), zelk.pckquvolog.userisvalid(null) from dual"),
              "D|N|N|N");
}

// ---------------------------------------------------------------------------------------
// View search of the schema browser

TEST_F(DemoRoutinesTest, ViewSearchListsViewsWhoseTextHoldsTheTable)
{
    const std::string quViews = "select view_name from all_views"
                                " where owner like :upor and (:tabela='*' or "
                                "zelk.pckQuvoMemo.instrAllViews(:upor,all_views.view_name,:tabela)>0 ) order by 1";
    const struct {
        const char *tabela;
        const char *views;
    } cases[] = {
        {"*", "V_OPEN_ORDERS\nV_ORDER_TOTALS"},
        {"PARTNERS", "V_ORDER_TOTALS"},
        {"v_order_totals", "V_OPEN_ORDERS"},
        {"STOCK_MOVES", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rows(*zelk, quViews, {{"UPOR", Value::text("ZELK%")}, {"TABELA", Value::text(c.tabela)}}), c.views)
            << c.tabela;
    EXPECT_EQ(rows(*zelk, quViews, {{"UPOR", Value::text("PORVIK%")}, {"TABELA", Value::text("ARTICLES")}}), "V_STOCK");
}

// ---------------------------------------------------------------------------------------
// Login log

TEST_F(DemoRoutinesTest, LoginLogCursorFiltersAndSortsAsAsked)
{
    const std::string quProc = "begin\nzelk.pckQuvoLog.getTerminate(:terminate,:dateFrom,:userIpl,:postaja,:modul,:notEQ,:ord,:curs);\nend;";
    const struct {
        const char *terminate, *dateFrom, *user, *station, *module, *notEQ, *ord;
        const char *counters;
    } cases[] = {
        {"A", "01.11.2026", "ALL", "ALL", "ALL", "N", "DATUMOD", "3 2 1"},
        {"A", "01.12.2026", "ALL", "ALL", "ALL", "N", "DATUMOD", "3 2"},
        {"P", "01.11.2026", "ALL", "ALL", "ALL", "N", "UPORABNIK", "3"},
        {"P", "01.11.2026", "ALL", "ALL", "ALL", "D", "UPORABNIK", "1 2"},
        {"A", "01.11.2026", "D%", "WS02%", "ALL", "N", "POSTAJA", "3 2"},
        {"A", "01.11.2026", "ALL", "ALL", "ORD%", "N", "MODUL", "3 1"},
        {"A", "01.11.2026", "ALL", "ALL", "ALL", "N", "UPORABNIK", "1 3 2"},
        // Users who have not logged in since the given day: their last login.
        {"?", "02.12.2026", "ALL", "ALL", "ALL", "N", "UPORABNIK", "1"},
        {"?", "03.12.2026", "ALL", "ALL", "ALL", "N", "UPORABNIK", "1 3"},
    };
    for (const auto &c : cases) {
        Binds binds = {{"TERMINATE", Value::text(c.terminate)}, {"DATEFROM", Value::text(c.dateFrom)},
                       {"USERIPL", Value::text(c.user)},        {"POSTAJA", Value::text(c.station)},
                       {"MODUL", Value::text(c.module)},        {"NOTEQ", Value::text(c.notEQ)},
                       {"ORD", Value::text(c.ord)},             {"CURS", Value::null(OraType::RefCursor)}};
        call(*zelk, quProc, binds);
        auto cursor = binds.at("CURS").asCursor();
        ASSERT_TRUE(cursor);
        ASSERT_EQ(cursor->columns().at(0).name, "LOG_COUNTER");
        std::string counters;
        std::vector<Value> row;
        while (cursor->fetch(row))
            counters += (counters.empty() ? "" : " ") + textOf(row.at(0));
        EXPECT_EQ(counters, c.counters) << c.terminate << " " << c.dateFrom << " " << c.ord;
    }
}

TEST_F(DemoRoutinesTest, LogOutMarksOnlyAnOpenLogin)
{
    const std::string quLogOut = "declare\n  rez VARCHAR2(100);\nbegin\n  rez:=zelk.pckQuvoLog.logOut(:stevec,:status);\nend;";
    Binds binds = {{"STEVEC", Value::integer(3)}, {"STATUS", Value::text("K")}};
    call(*zelk, quLogOut, binds);
    EXPECT_EQ(rows(*zelk, "select log_terminate, nvl2(log_dateto, 'closed', 'open') from zelk.login_log order by 1"),
              "K|closed\nK|closed\nO|closed");
    zelk->rollback();
    EXPECT_EQ(rows(*zelk, "select log_terminate from zelk.login_log where log_counter = 3"), "P")
        << "the caller's transaction decides";

    const struct {
        int counter;
        const char *status;
        const char *result;
    } cases[] = {{3, "X", "OK"}, {3, "K", "NOK"}, {1, "K", "NOK"}, {99, "K", "NOK"}, {2, "Q", "NOK"}};
    for (const auto &c : cases) {
        Binds result = {{"STEVEC", Value::integer(c.counter)}, {"STATUS", Value::text(c.status)}, {"REZ", Value::null()}};
        call(*zelk, "begin :rez := zelk.pckQuvoLog.logOut(:stevec,:status); end;", result);
        EXPECT_EQ(textOf(result.at("REZ")), c.result) << c.counter << c.status;
    }
}

// ---------------------------------------------------------------------------------------
// Keys and the parameter table's trigger

TEST_F(DemoRoutinesTest, JobLogNumbersComeFromTheKeyGenerator)
{
    const std::string insert = "INSERT INTO ZELK.JOB_START_LOG (LOG_ID, JOB_NAME, JOB_DATE, JOB_ACTION, ACTOR_NAME, JOB_INFO) "
                               "VALUES (zelk.getsequence('JOB_START_LOG'), 'LOCK_JOB', SYSDATE, :ACTION, :PRIIMEKINIME, :RAZLOG)";
    for (const char *action : {"START", "STOP"}) {
        Binds binds = {{"ACTION", Value::text(action)}, {"PRIIMEKINIME", Value::text("Demo")}, {"RAZLOG", Value::text("test")}};
        call(*zelk, insert, binds);
    }
    zelk->commit();
    EXPECT_EQ(rows(*zelk, "select log_id, job_action from zelk.job_start_log order by 1"), "1|START\n2|STOP");
    EXPECT_EQ(rows(*zelk, "select zelk.getsequence('orders_archive') from dual"), "1") << "a new table starts at 1";
}

TEST_F(DemoRoutinesTest, ParameterRowsGetKeyStatusAndWorkstation)
{
    zelk->execute("insert into zelk.pr107par (attr_007, val1_107) values ('aiDemoKey', 'x')");
    zelk->execute("insert into zelk.pr107par (sifra107, attr_007, val1_107, stat_107) values (40, 'aiOther', 'y', '0')");
    EXPECT_EQ(rows(*zelk, "select sifra107, stat_107, nvl2(wksid107, 'set', 'empty') from zelk.pr107par"
                          " where attr_007 in ('aiDemoKey', 'aiOther') order by 1"),
              "16|1|set\n40|0|set");
}

// ---------------------------------------------------------------------------------------
// Script store filter

TEST_F(DemoRoutinesTest, ScriptStoreFilterMatchesStatementTextCaseSensitively)
{
    const char *statements[] = {"update zelk.orders set note = 'x'", "UPDATE ZELK.ORDERS SET NOTE = NULL",
                                "#PL/SQL#begin null; end;"};
    int counter = 0;
    for (const char *statement : statements) {
        Binds binds = {{"N", Value::integer(++counter)}, {"C", Value::text(statement, OraType::Long)}};
        call(*zelk, "insert into quvo_util.quvo_exs (script_name,script_counter,script_stat,script_cont) values ('DEMO_F',:n,'N',:c)",
             binds);
    }
    zelk->commit();
    auto clerk = logon("DEMO_CLERK");
    const std::string quFind = "SELECT exs.script_counter FROM QUVO_UTIL.QUVO_EXS exs\n"
                               "    WHERE (:skripte='A' or script_name like :skripte) and\n"
                               "           (:stat ='A' or SCRIPT_STAT=:stat) AND\n"
                               "           (:napaka='A' or  instr(script_err,:napaka)<>0 )   AND \n"
                               "           (:filter='A' or quvo_util.getMemoFiltExs(rowid,:filter) ='T')\n"
                               "ORDER BY SCRIPT_NAME,SCRIPT_COUNTER";
    const struct {
        const char *filter;
        const char *counters;
    } cases[] = {{"A", "1\n2\n3"}, {"zelk.orders", "1"}, {"ORDERS", "2"}, {"#PL/SQL#", "3"}, {"orders set note = null", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(rows(*clerk, quFind,
                       {{"SKRIPTE", Value::text("DEMO%")}, {"STAT", Value::text("A")}, {"NAPAKA", Value::text("A")},
                        {"FILTER", Value::text(c.filter)}}),
                  c.counters)
            << c.filter;
}

// ---------------------------------------------------------------------------------------
// Structure text

TEST_F(DemoRoutinesTest, StructureTextComesLineByLineThenNull)
{
    auto fetchAll = [&](const std::string &owner, const std::string &name, const std::string &type) {
        Binds binds = {{"U", Value::text(owner)}, {"N", Value::text(name)}, {"T", Value::text(type)}};
        call(*zelk, "begin QUVO_UTIL.PCKSTRUKTURE.GETALLSTRUCTURE(:u, :n, :t); end;", binds);
        std::vector<std::string> lines;
        for (int guard = 0; guard < 1000; ++guard) {
            Binds line = {{"L", Value::null()}};
            call(*zelk, "begin :l := QUVO_UTIL.PCKSTRUKTURE.GETFROMTABLE; end;", line);
            const std::string text = textOf(line.at("L"));
            if (text == "NULL")
                break;
            lines.push_back(text);
        }
        return lines;
    };
    const std::vector<std::string> articles = {
        "###TABLE#ARTICLES#",
        "ARTICLE_ID NUMBER(10) NOT NULL",
        "CODE VARCHAR2(20) NOT NULL",
        "NAME VARCHAR2(100) NOT NULL",
        "UNIT VARCHAR2(5) NOT NULL",
        "PRICE NUMBER(12,2)",
        "#CON",
        "ARTICLES_CODE_UK U CODE ENABLED",
        "ARTICLES_PK P ARTICLE_ID ENABLED",
        "ARTICLES_PRICE_CK C PRICE ENABLED",
        "#IND",
        "ARTICLES_CODE_UK (CODE) UNIQUE",
        "ARTICLES_PK (ARTICLE_ID) UNIQUE",
        "###END##",
    };
    // System-named constraints (the NOT NULL checks) are numbered per instance.
    std::vector<std::string> lines;
    int systemNamed = 0;
    for (const std::string &line : fetchAll("zelk", "ARTICLES", "TABLE"))
        if (line.rfind("SYS_C", 0) == 0)
            ++systemNamed;
        else
            lines.push_back(line);
    EXPECT_EQ(lines, articles);
    EXPECT_EQ(systemNamed, 4);

    // Other objects: type and name in the header, what defines them and their status below.
    std::vector<std::string> others;
    for (const std::string &line : fetchAll("ZELK", "PARTNERS%", ""))
        if (line == "###TABLE#PARTNERS#")
            break;
        else
            others.push_back(line);
    EXPECT_EQ(others, (std::vector<std::string>{
                          "###INDEX#PARTNERS_PK#", "TABLE PARTNERS", "(PARTNER_ID) UNIQUE", "STATUS VALID",
                          "###INDEX#PARTNERS_TAX_UK#", "TABLE PARTNERS", "(TAX_NUMBER) UNIQUE", "STATUS VALID",
                          "###SEQUENCE#PARTNERS_SEQ#", "MINVALUE 1", "MAXVALUE 9999999999999999999999999999",
                          "INCREMENT BY 1", "CYCLE N", "ORDER N", "CACHE 0", "STATUS VALID"}));
}

// ---------------------------------------------------------------------------------------
// Grants in another owner's schema

TEST_F(DemoRoutinesTest, GrantHelperRunsGrantsAndRevokesOnly)
{
    const std::string grantBlock = "begin PORVIK.dodeliPravice(:niz); end;";
    const std::string privileges = "select privilege from dba_tab_privs where owner='PORVIK' and table_name='WAREHOUSES'"
                                   " and grantee='QUVO_AUDIT' order by 1";
    Binds grant = {{"NIZ", Value::text("GRANT SELECT, UPDATE ON PORVIK.WAREHOUSES TO QUVO_AUDIT")}};
    call(*zelk, grantBlock, grant);
    EXPECT_EQ(rows(*zelk, privileges), "SELECT\nUPDATE");
    Binds revoke = {{"NIZ", Value::text("revoke update on porvik.warehouses from quvo_audit")}};
    call(*zelk, grantBlock, revoke);
    EXPECT_EQ(rows(*zelk, privileges), "SELECT");

    for (const char *refused : {"DROP TABLE PORVIK.STOCK_MOVES", "GRANT SELECT ON PORVIK.STOCK TO ZDR; DROP TABLE PORVIK.STOCK_MOVES",
                                "GRANTED", "", "  \n"}) {
        Binds binds = {{"NIZ", Value::text(refused)}};
        try {
            call(*zelk, grantBlock, binds);
            ADD_FAILURE() << "accepted: " << refused;
        } catch (const Error &error) {
            EXPECT_NE(std::string(error.message()).find("ORA-20070"), std::string::npos) << refused << ": " << error.message();
        }
    }
    EXPECT_EQ(rows(*zelk, "select count(*) from porvik.stock_moves"), "4");

    // Each owner has its own, running with that owner's rights.
    call(*zelk, "begin QUVO_UTIL.dodeliPravice('GRANT SELECT ON QUVO_UTIL.QUVO_LOCK TO QUVO_AUDIT'); end;");
    EXPECT_EQ(rows(*zelk, "select grantor from dba_tab_privs where table_name='QUVO_LOCK' and grantee='QUVO_AUDIT'"),
              "QUVO_UTIL");
}

// ---------------------------------------------------------------------------------------
// Auditing

TEST_F(DemoRoutinesTest, AuditTriggersRecordChangesWhileAuditingIsOn)
{
    const std::string audited = "select aud_action, aud_user, nvl(aud_ipl, '-'), order_id, status from quvo_audit.aud_orders order by aud_id";
    zelk->execute("update zelk.orders set status = 'C' where order_id = 2");
    EXPECT_EQ(rows(*zelk, audited), "") << "Auditing is FALSE in the demo";

    zelk->execute("update zelk.pr107par set val1_107='TRUE' where attr_007='Auditing' and stat_107='1'");
    zelk->execute("update zelk.audit_params set enabled = 'N' where table_name = 'PARTNERS'");
    zelk->commit();
    auto clerk = logon("DEMO_CLERK");
    call(*clerk, "begin zelk.pckLogParam.InitParam('DC'); end;");
    clerk->execute("update zelk.orders set note = 'checked' where order_id = 3");
    Binds auditUser = {{"UPOR", Value::text("porvik")}};
    call(*clerk, "begin zelk.pckAuditKlient.setAuditUser(:upor); end;", auditUser);
    clerk->execute("insert into zelk.orders (order_id, partner_id, status) values (7, 2, 'O')");
    clerk->execute("delete zelk.orders where order_id = 7");
    clerk->execute("update zelk.partners set city = 'Piran' where partner_id = 2");
    clerk->commit();
    EXPECT_EQ(rows(*zelk, audited), "U|DEMO_CLERK|DC|3|O\nI|PORVIK|DC|7|O\nD|PORVIK|DC|7|O");
    EXPECT_EQ(rows(*zelk, "select count(*) from quvo_audit.aud_partners"), "0") << "PARTNERS is not enabled";
    EXPECT_EQ(rows(*zelk, "select status,count(*) stevilo from all_triggers where trigger_name like 'AUDIT_%' group by status"),
              "ENABLED|2");
}

// ---------------------------------------------------------------------------------------
// Server log files

TEST_F(DemoRoutinesTest, LogFileIsServedInPiecesUntilEnd)
{
    const fs::path folder = m_root / "log";
    fs::create_directories(folder);
    const std::string entries = "written before the first entry\n"
                                "##01 08:00:01/DA/LOGIN/3\n"
                                "workstation WS01\n"
                                "##01 09:10:00/DC/SAVE ORDER/120\n"
                                "order 2\n"
                                "order 3\n"
                                "##02 10:00:00/DA/LOGOUT/\n";
    std::ofstream(folder / "LONG202612.log") << entries;
    std::string large;
    for (int i = 0; i < 300; ++i)
        large += "##03 11:00:" + std::to_string(10 + i % 50) + "/DA/STEP " + std::to_string(i) + "/1\n" + std::string(20, 'x') + "\n";
    std::ofstream(folder / "LARGE202612.log") << large;
    auto sys = Session::logon(instance, "SYS", kPassword, ConnectMode::SysDba);
    sys->execute("CREATE OR REPLACE DIRECTORY QUVO_LOG AS '" + folder.string() + "'");
    sys->execute("GRANT READ ON DIRECTORY QUVO_LOG TO ZELK");
    zelk->execute("update zelk.pr107par set val1_107 = 'QUVO_LOG' where attr_007 = 'LogDirPath'");
    zelk->commit();

    Binds pot = {{"RETPOT", Value::null()}};
    call(*zelk, "begin\n  :retPot:=zelk.pckOsnUtil.getPot;\nend;", pot);
    EXPECT_EQ(textOf(pot.at("RETPOT")), "QUVO_LOG");

    // The viewer's loop: the same call until END or NOK, pieces joined.
    auto load = [&](const char *kind, const char *month, const char *filter, int duration, size_t *pieces) {
        std::string text;
        *pieces = 0;
        for (int guard = 0; guard < 100; ++guard) {
            Binds binds = {{"RETNIZ", Value::null()}, {"LETO", Value::text("2026")}, {"MESEC", Value::text(month)},
                           {"TIP", Value::text(kind)}, {"FLT", Value::text(filter)}, {"CAS", Value::integer(duration)}};
            call(*zelk, "begin\n   :retNiz:=zelk.pckOsnUtil.QUVO_showLog(:leto,:mesec,:tip,:flt,:cas);\nend;", binds);
            const std::string piece = textOf(binds.at("RETNIZ"));
            if (piece == "END" || piece == "NOK")
                return text + "<" + piece + ">";
            EXPECT_LE(piece.size(), 4000u);
            text += piece;
            ++*pieces;
        }
        return text + "<no end>";
    };
    size_t pieces = 0;
    const std::string preamble = "written before the first entry\n";
    const struct {
        const char *filter;
        int duration;
        std::string text;
    } cases[] = {
        {"", 0, entries},
        {"save", 0, preamble + "##01 09:10:00/DC/SAVE ORDER/120\norder 2\norder 3\n"},
        {"", 100, preamble + "##01 09:10:00/DC/SAVE ORDER/120\norder 2\norder 3\n"},
        {"NOTHING", 0, preamble},
    };
    for (const auto &c : cases)
        EXPECT_EQ(load("LONG", "12", c.filter, c.duration, &pieces), c.text + "<END>") << c.filter << c.duration;
    EXPECT_EQ(load("LONG", "12", "", 0, &pieces), entries + "<END>") << "a finished load starts again";
    EXPECT_EQ(load("LARGE", "12", "", 0, &pieces), large + "<END>");
    EXPECT_GT(pieces, 2u);
    EXPECT_EQ(load("LONG", "11", "", 0, &pieces), "<NOK>");
}

// ---------------------------------------------------------------------------------------
// Job bodies of the table-size, monitor and analyze windows

TEST_F(DemoRoutinesTest, TableSizeJobCountsTheRowsOfTheOwnersTables)
{
    for (int run = 0; run < 2; ++run)
        call(*zelk, "begin QUVO_DT_COUNT; end;");
    // The demo holds ten weekly runs of its own.
    EXPECT_EQ(rows(*zelk, "select idxofdt from quvo_util.quvo_dt_main where idxofdt > 10 order by 1"), "11\n12");
    EXPECT_EQ(rows(*zelk, "select tableofdt, recofdt from quvo_util.quvo_dt_col where idxofdt = 12 and tableofdt in"
                          " ('ZELK.PARTNERS', 'ZELK.ORDER_ITEMS', 'PORVIK.STOCK_MOVES', 'ZELK.TABLE_KEYS') order by 1"),
              "PORVIK.STOCK_MOVES|4\nZELK.ORDER_ITEMS|3\nZELK.PARTNERS|3\nZELK.TABLE_KEYS|3");
    EXPECT_EQ(rows(*zelk, "select count(*) from quvo_util.quvo_dt_col where idxofdt > 10"
                          " and tableofdt not like 'ZELK.%' and tableofdt not like 'PORVIK.%'"),
              "0");

    zelk->execute("update quvo_util.quvo_dt_param set param_value = 'SYS,PORVIK' where param_name = 'SKIP_OWNERS'");
    zelk->commit();
    call(*zelk, "begin QUVO_DT_COUNT; end;");
    EXPECT_EQ(rows(*zelk, "select count(*) from quvo_util.quvo_dt_col where idxofdt = 13 and tableofdt like 'PORVIK.%'"), "0");
}

TEST_F(DemoRoutinesTest, MonitorWarnsOnceAboutATablespaceBelowItsLimit)
{
    const std::string warnings = "select priority, messtxt from quvo_util.ruvu_warning"
                                 " where messtype = 'TS_FREESPACE' and messtxt like 'Tablespace %' order by messtxt";
    // SYSTEM has some 32 GB free in a fresh instance, USERS none of its own.
    zelk->execute("update quvo_util.ruvu_param set ts_tablespaces = 'USERS;SYSTEM', ts_malameja = 0, ts_velikameja = 0");
    zelk->commit();
    call(*zelk, "begin QUVO_UTIL.QUVO_MONITOR; end;");
    EXPECT_EQ(rows(*zelk, warnings), "");

    zelk->execute("update quvo_util.ruvu_param set ts_malameja = 10, ts_velikameja = 1000000");
    zelk->commit();
    call(*zelk, "begin QUVO_UTIL.QUVO_MONITOR; end;");
    call(*zelk, "begin QUVO_UTIL.QUVO_MONITOR; end;");
    EXPECT_EQ(rows(*zelk, warnings),
              "2|Tablespace SYSTEM has less than 1000000 MB free\n1|Tablespace USERS has less than 10 MB free")
        << "an unread warning is not repeated";
}

TEST_F(DemoRoutinesTest, AnalyzeJobComputesStatisticsOfTheOwnersTables)
{
    call(*zelk, "begin QUVO_UTIL.QUVO_ANALYZE; end;");
    EXPECT_EQ(rows(*zelk, "select messtxt from quvo_util.ruvu_warning where messtype = 'ANALYZE'"), "");
    EXPECT_EQ(rows(*zelk, "select table_name, num_rows, nvl2(last_analyzed, 'analyzed', 'never') from dba_tables"
                          " where (owner = 'ZELK' and table_name = 'PARTNERS') or (owner = 'PORVIK' and table_name = 'STOCK')"
                          " or (owner = 'SYS' and table_name = 'DUAL') order by 1"),
              "DUAL||never\nPARTNERS|3|analyzed\nSTOCK|3|analyzed");
}

// ---------------------------------------------------------------------------------------
// Large rollback segment

TEST_F(DemoRoutinesTest, LargeSegmentSwitchRefusesAnythingButANameAndAMode)
{
    const struct {
        const char *segment, *mode, *error;
    } refused[] = {
        {"LARGERB", "DROP", "ORA-20050"},
        {"LARGERB", "", "ORA-20050"},
        {"LARGERB ONLINE; DROP TABLE X", "ONLINE", "ORA-20051"},
        {"1LARGERB", "ONLINE", "ORA-20051"},
        {"", "ONLINE", "ORA-20051"},
    };
    for (const auto &c : refused) {
        const std::string error = failure(*zelk, std::string("begin\nquvo_util.activateLARGERB('") + c.segment + "','" +
                                                     c.mode + "');\nend;");
        EXPECT_EQ(error.substr(0, 9), c.error) << c.segment << " " << c.mode << ": " << error;
    }
}

TEST_F(DemoRoutinesTest, LargeSegmentSwitchesOnlineAndOffline)
{
    const std::string status = "select status from dba_rollback_segs where segment_name = 'LARGERB'";
    const std::string online = "begin\nquvo_util.activateLARGERB('LARGERB','ONLINE');\nend;";
    EXPECT_EQ(failure(*zelk, online), "");
    EXPECT_EQ(rows(*zelk, status), "ONLINE");
    call(*zelk, "begin\nquvo_util.activateLARGERB('LARGERB','OFFLINE');\nend;");
    EXPECT_EQ(rows(*zelk, status), "OFFLINE");
    EXPECT_EQ(failure(*zelk, "begin\nquvo_util.activateLARGERB('NO_SUCH_RB','ONLINE');\nend;").substr(0, 9), "ORA-01534");
}

// ---------------------------------------------------------------------------------------
// Pipes: the refresher, the cube's progress, the locking and audit servers

TEST_F(DemoRoutinesTest, RefresherPipeProceduresPassOneMessagePerCall)
{
    for (const char *message : {" ?S100?U3?I1?", "#/?S120?U3?I2?D0?"}) {
        Binds binds = {{"M", Value::text(message)}};
        call(*zelk, "begin sendtoPipe('REFRESH', :m); end;", binds);
    }
    auto window = logon("ZELK");
    const std::string spReadPipe = "begin\n  readPipe('REFRESH',1,:outniz);\nend;";
    std::vector<std::string> read;
    for (int i = 0; i < 3; ++i) {
        Binds binds = {{"OUTNIZ", Value::null()}};
        call(*window, spReadPipe, binds);
        read.push_back(textOf(binds.at("OUTNIZ")));
    }
    EXPECT_EQ(read, (std::vector<std::string>{" ?S100?U3?I1?", "#/?S120?U3?I2?D0?", ""}));
}

TEST_F(DemoRoutinesTest, CubeLoadWritesItsRunOverTheLinkAndReportsProgress)
{
    call(*zelk, "begin zelk.FILL_ETL_MDW('DEMO01', 'TRUE'); end;");
    EXPECT_EQ(rows(*zelk, "select proces_id, Status from zgodovina_log@kelmar where proces_id= ( select max(proces_id) from"
                          " zgodovina_log@kelmar)"),
              "2|O");
    EXPECT_EQ(rows(*zelk, "select proces, status from zgodovina@kelmar where proces_id = 2 order by zgodovina_id"),
              "LOGIN|OK\nPRODAJA|OK: 3 rows\nZALOGA|OK: 3 rows\nPARTNERJI|OK: 2 rows\nLOGOUT|OK");

    // The window's progress timer reads the latest message only.
    auto window = logon("ZELK");
    Binds binds = {{"CNIZ", Value::text("*")}};
    const std::string tick = "DECLARE cNiz VARCHAR2(100):='*'; BEGIN IF dbms_pipe.receive_message('QUVO_KOCKA_MESS',0.1)=0 THEN"
                             " dbms_pipe.unpack_message(:cNiz); END if; END;";
    call(*window, tick, binds);
    EXPECT_EQ(textOf(binds.at("CNIZ")), "KONEC");
    call(*window, tick, binds);
    EXPECT_EQ(textOf(binds.at("CNIZ")), "KONEC") << "no further message";

    // An incremental load takes the orders since the last finished run only.
    call(*zelk, "begin zelk.FILL_ETL_MDW('DEMO01', 'FALSE'); end;");
    EXPECT_EQ(rows(*zelk, "select status from zgodovina@kelmar where proces_id = 3 and proces = 'PRODAJA'"), "OK: 0 rows");
}

// Submits a job as the job windows do and returns its number.
int64_t submitJob(Session &session, const std::string &what)
{
    auto statement = session.prepare("DECLARE job BINARY_INTEGER; begin dbms_job.submit( job, :what, sysdate, null ); "
                                     ":job := job; commit; END;");
    statement->bind("WHAT", Value::text(what));
    statement->bind("JOB", Value::null(OraType::Number));
    statement->execute();
    return statement->boundValue("JOB").asNumber().integer;
}

TEST_F(DemoRoutinesTest, LockingServerServesRequestsAsAJobUntilShutdown)
{
    EXPECT_EQ(rows(*zelk, "select zelk.PCKSEMAPHORSERVER.Get_Version verzija from dual"), "3.2.1");
    const int64_t job = submitJob(*zelk, "begin zelk.pckSemaphorServer.server; end;");
    const std::string running = "select count(*) from dba_jobs_running where job = " + std::to_string(job);
    // The server listens once it has its identifier (requests sent before are dropped at its start).
    ASSERT_TRUE(eventually([&] { return rows(*zelk, "select count(*) from v$session where client_identifier = 'SEMAPHOR'") == "1"; }));

    auto first = logon("DEMO_CLERK");
    auto second = logon("DEMO_ADMIN");
    call(*first, "begin zelk.pckLogParam.InitParam('DC'); end;");
    auto request = [](Session &session, const std::string &function, const std::string &value) {
        Binds binds = {{"R", Value::null()}, {"V", Value::text(value)}};
        call(session, "begin :r := zelk.pckSemaphor." + function + "('ORDERS', :v); end;", binds);
        return textOf(binds.at("R"));
    };
    EXPECT_EQ(request(*first, "lockRecord", "2"), "OK");
    EXPECT_EQ(request(*first, "lockRecord", "2"), "OK") << "a connection may lock its record again";
    const std::string firstConn = rows(*first, "select sys_context('USERENV','SID') from dual");
    EXPECT_EQ(request(*second, "lockRecord", "2"), "NOK " + firstConn + " DC");
    EXPECT_EQ(request(*second, "unlockRecord", "2"), "NOK");
    EXPECT_EQ(request(*first, "unlockRecord", "2"), "OK");
    EXPECT_EQ(request(*second, "lockRecord", "2"), "OK");
    EXPECT_EQ(request(*first, "setAlarm", "2"), "OK");
    EXPECT_EQ(rows(*zelk, "select user_sem, tip__sem, vred_sem from zelk.quvosemaphor where tip__sem like :tip and vred_sem like :vred"
                          " order by datumsem desc",
                   {{"TIP", Value::text("ORD%")}, {"VRED", Value::text("%")}}),
              "DEMO_ADMIN|ORDERS|2");
    EXPECT_EQ(rows(*zelk, "select substr(pipename,6) conn ,tip__alm,vred_alm from zelk.quvo_alm where (:conn='ALARM0' or pipename=:conn)"
                          " and tip__alm like :tip and vred_alm like :vred",
                   {{"CONN", Value::text("ALARM0")}, {"TIP", Value::text("%")}, {"VRED", Value::text("%")}}),
              firstConn + "|ORDERS|2");
    EXPECT_EQ(rows(*zelk, "select count(*) from quvo_util.quvo_lock where lockresp is not null and lockrespdate >= lockdate"), "7");

    // Ended sessions drop out of the lists when the window asks for them.
    first->logoff();
    call(*zelk, "begin zelk.pcksemaphor.notifyShow; end;");
    EXPECT_EQ(rows(*zelk, "select count(*) stevilo from zelk.quvo_alm"), "0");
    call(*zelk, "begin zelk.pcksemaphor.showAllSemaphor; end;");
    EXPECT_EQ(rows(*zelk, "select count(*) stevilo from zelk.quvosemaphor"), "1");

    const std::string secondConn = rows(*second, "select sys_context('USERENV','SID') from dual");
    for (const char *expected : {"OK", "connection "}) {
        Binds binds = {{"CONN", Value::text(secondConn)}, {"RETVRED", Value::text("")}};
        call(*zelk, "begin zelk.PCKSEMAPHOR.CLOSEALLCONN(:conn,:RETVRED); end;", binds);
        EXPECT_EQ(textOf(binds.at("RETVRED")).substr(0, std::string(expected).size()), expected);
    }

    call(*zelk, "begin zelk.pckSemaphor.ShutdownSemaphor; end;");
    EXPECT_TRUE(eventually([&] { return rows(*zelk, running) == "0"; }));
    EXPECT_EQ(rows(*zelk, "select count(*) from dba_jobs where upper(what) like '%PCKSEMAPHORSERVER.SERVER%'"), "0")
        << "a job without interval is gone after its run";
    // Logged as the lock history reads it: kind K, the pipe of the sender's connection.
    EXPECT_EQ(rows(*zelk, "select lockresp from quvo_util.quvo_lock where lockmess = 'K#LOCK' || "
                          "sys_context('USERENV','SID') || '##' || sys_context('USERENV','SID') || '###'"),
              "STOPPED");
}

TEST_F(DemoRoutinesTest, AuditServerTrimsTheAuditTablesAsAJobUntilShutdown)
{
    for (const char *age : {"sysdate - 40", "sysdate - 1"})
        zelk->execute(std::string("insert into quvo_audit.aud_orders (aud_id, aud_date, aud_user, aud_action, order_id)"
                                  " values (quvo_audit.aud_seq.nextval, ") + age + ", 'ZELK', 'U', 2)");
    zelk->commit();
    const int64_t job = submitJob(*zelk, "begin zelk.pckAuditServer.server; end;");
    const std::string running = "select count(*) from dba_jobs_running where job = " + std::to_string(job);
    // The server listens once it has its identifier (requests sent before are dropped at its start).
    ASSERT_TRUE(eventually([&] { return rows(*zelk, "select count(*) from v$session where client_identifier = 'AUDIT'") == "1"; }));

    call(*zelk, "begin zelk.pckAuditKlient.purgeAudit(30); end;");
    EXPECT_TRUE(eventually([&] { return rows(*zelk, "select count(*) from quvo_audit.aud_orders") == "1"; }));

    call(*zelk, "begin zelk.PCKAUDITKLIENT.SHUTDOWNAUDIT; end;");
    EXPECT_TRUE(eventually([&] { return rows(*zelk, running) == "0"; }));
    EXPECT_EQ(rows(*zelk, "select count(*) from dba_jobs where upper(what) like '%PCKAUDITSERVER.SERVER%'"), "0");
}

}  // namespace
}  // namespace localdb::test
