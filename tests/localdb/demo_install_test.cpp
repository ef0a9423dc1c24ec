// The demo installation (deploy/local/) run through the quvo_localdb tool on a fresh
// instance, then checked with the statements the tool's windows send.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int exitCode = -1;
    std::string output;
};

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Letters and digits, starting with a letter: valid as an unquoted password.
std::string randomPassword()
{
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::random_device device;
    std::uniform_int_distribution<size_t> pick(0, sizeof(alphabet) - 2);
    std::string password = "Demo";
    for (int i = 0; i < 10; ++i)
        password += alphabet[pick(device)];
    return password;
}

// The scripts of the installation in the order init --demo runs them; variants/ is not part
// of it.
std::vector<fs::path> demoScripts()
{
    std::vector<fs::path> scripts;
    for (const auto &entry : fs::directory_iterator(fs::path(QUVO_SOURCE_DIR) / "deploy" / "local"))
        if (entry.is_regular_file() && entry.path().extension() == ".sql")
            scripts.push_back(entry.path());
    std::sort(scripts.begin(), scripts.end());
    return scripts;
}

class DemoInstallTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/quvo_demo_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        m_password = randomPassword();
        setPassword(m_password);
        const ToolRun init = runTool({"init", instanceFolder()}, "");
        ASSERT_EQ(init.exitCode, 0) << init.output;
        for (const fs::path &script : demoScripts()) {
            const ToolRun run = runScript("SYS", script);
            ASSERT_EQ(run.exitCode, 0) << script.filename() << ":\n" << run.output;
        }
    }

    void TearDown() override
    {
        unsetenv("QUVO_LOCALDB_PASSWORD");
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    std::string instanceFolder() const { return (m_root / "instance").string(); }

    static void setPassword(const std::string &password)
    {
        setenv("QUVO_LOCALDB_PASSWORD", password.c_str(), 1);
    }

    ToolRun runSql(const std::string &user, const std::string &statements)
    {
        return runTool({"sql", instanceFolder(), user}, statements);
    }

    ToolRun runScript(const std::string &user, const fs::path &script)
    {
        return runSql(user, readFile(script));
    }

    // Runs the tool with `input` on standard input; stdout and stderr are captured together.
    ToolRun runTool(const std::vector<std::string> &arguments, const std::string &input)
    {
        const fs::path inputFile = m_root / "input.sql";
        const fs::path outputFile = m_root / "output.txt";
        std::ofstream(inputFile, std::ios::binary) << input;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, inputFile.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);

        std::vector<std::string> argv = {QUVO_LOCALDB_BINARY};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<char *> pointers;
        for (std::string &argument : argv)
            pointers.push_back(argument.data());
        pointers.push_back(nullptr);

        ToolRun run;
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, QUVO_LOCALDB_BINARY, &actions, nullptr, pointers.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            run.output = "cannot start " QUVO_LOCALDB_BINARY;
            return run;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        run.output = readFile(outputFile);
        return run;
    }

    fs::path m_root;
    std::string m_password;
};

struct Case {
    const char *what;
    const char *statements;
    const char *expected;  // the tool's whole output
};

TEST_F(DemoInstallTest, VendorUsersLogOnWithTheEnvironmentPasswordAndHoldTheirRights)
{
    const ToolRun zelk = runSql("ZELK", "select user from dual;\n");
    EXPECT_EQ(zelk.output, "USER\nZELK\n(1 row)\n");

    const ToolRun rights = runSql("ZELK",
        "select grantee, granted_role from dba_role_privs\n"
        " where grantee in ('ZELK','DEMO_ADMIN','DEMO_CLERK') and granted_role in ('DBA','ZDR')\n"
        " order by 1, 2;\n"
        "select grantee from dba_sys_privs where privilege = 'SELECT ANY DICTIONARY'\n"
        " and grantee in ('ZELK','PORVIK','QUVO_UTIL') order by 1;\n");
    EXPECT_EQ(rights.output,
              "GRANTEE|GRANTED_ROLE\nDEMO_ADMIN|ZDR\nDEMO_CLERK|ZDR\nZELK|DBA\n(3 rows)\n"
              "GRANTEE\nPORVIK\nQUVO_UTIL\nZELK\n(3 rows)\n");

    setPassword(m_password + "x");
    const ToolRun wrong = runSql("ZELK", "select user from dual;\n");
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_NE(wrong.output.find("ORA-01017"), std::string::npos) << wrong.output;
}

TEST_F(DemoInstallTest, LogonCheckTellsTheAdministratorFromOtherApplicationUsers)
{
    // The logon check's query, as an application user runs it through the role ZDR.
    const ToolRun check = runSql("DEMO_CLERK",
        "select USER__ID, USERNAME, USERDEF1, USERADMI from ZELK.REVU_USERS\n"
        " where UPPER(USERNAME) in (UPPER('demo_admin'), UPPER('Demo_Clerk')) order by USER__ID;\n");
    EXPECT_EQ(check.exitCode, 0) << check.output;
    EXPECT_EQ(check.output, "USER__ID|USERNAME|USERDEF1|USERADMI\n1|DEMO_ADMIN|DA|1\n2|DEMO_CLERK|DC|0\n(2 rows)\n");

    const ToolRun audit = runSql("DEMO_CLERK", "select count(*) from quvo_audit.aud_orders;\n");
    EXPECT_EQ(audit.output, "ORA-00942: table or view does not exist\n");
}

// Statements as the tool's windows send them, run as ZELK (the usual logon), each group on
// its own session. They fail when a column the tool names is missing, has a type that
// refuses the statement (a LONG under INSTR, a LOB in ORDER BY) or lacks its rows.
TEST_F(DemoInstallTest, ToolStatementsRunAgainstTheUtilityAndVendorTables)
{
    const std::vector<Case> cases = {
        {"script store offers the owner columns",
         "select count(*) stevec from all_tab_columns where owner='QUVO_UTIL' and table_name='QUVO_EXS' and\n"
         "          column_name in ('SCRIPT_OWNER','SCRIPT_DATE');\n",
         "STEVEC\n2\n(1 row)\n"},
        {"store and list a script row through the index hint",
         " insert into quvo_util.quvo_exs (script_name,script_counter,script_stat,script_cont,script_err,"
         "script_owner,script_date) values ('DEMO_1',1,'N','update zelk.orders set note=null',null,'ZELK',sysdate);\n"
         "SELECT /*+ INDEX(quvo_exs, QUVO_EX1)*/ script_name, count(*) stevilo FROM QUVO_UTIL.QUVO_EXS exs\n"
         "    WHERE SCRIPT_NAME like 'DEMO%' group by script_name;\n",
         "1 row processed.\nSCRIPT_NAME|STEVILO\nDEMO_1|1\n(1 row)\n"},
        {"history text takes string functions and conditions",
         "insert into quvo_util.quvo_hist values(0,'2',user);\n"
         "insert into quvo_util.quvo_hist values(1,'select *'||chr(10)||'from dual',user);\n"
         "insert into quvo_util.quvo_hist values(2,'',user);\n"
         "select decode(instr(hist_ukaz,chr(10)),0,hist_ukaz,substr(hist_ukaz,1,instr(hist_ukaz,chr(10))-1)||'  ...') SQL,\n"
         "        hist_zpst\n from quvo_util.quvo_hist\n"
         "    where hist_user='ZELK' and length(hist_ukaz)>5\n order by hist_zpst;\n",
         "1 row processed.\n1 row processed.\n1 row processed.\nSQL|HIST_ZPST\nselect *  ...|1\n(1 row)\n"},
        {"table-size and monitor windows find their tables",
         "select count(*) n from all_tables where owner='QUVO_UTIL' and table_name like 'QUVO_DT_%';\n"
         "select count(*) n from all_tables where owner='QUVO_UTIL' and table_name like 'RUVU_%';\n"
         "select * from quvo_util.rUvu_longQU where upper(qu) like '%SELECT%' order by QU;\n",
         "N\n3\n(1 row)\nN\n4\n(1 row)\n"
         "WRITEDATE|QU|EXECUTIONS|ROWSPEREXEC|BUFFERGETS|ROWSPROCESSED\n"
         "01-DEC-26|select * from zelk.order_items i, zelk.orders o where i.order_id = o.order_id|12|4500|880000|54000\n"
         "01-DEC-26|select count(*) from porvik.stock_moves where note like '%O''Brien%'|3|1|1200000|3\n(2 rows)\n"},
        {"report header and locking parameters are there under the keys the tool reads",
         "select count(*) n from zelk.pr107par where attr_007 in ('aiOrganization','aiAddress','aiCity',"
         "'aiPhone','aiOrganizationBPI','LogDirPath') and val1_107 is not null;\n"
         "select app__007, val1_107 from ZELK.PR107PAR where ATTR_007 = 'aiLockingMode' and STAT_107 = '1'"
         " order by sifra107;\n"
         "select count(*) n from zelk.pr107par where attr_007 in ('LockEnabled','AlarmEnabled',"
         "'aiLockingDurationTime','aiLockingCleaningPeriod','aiLockingPreserveLocks','Auditing') and stat_107='1';\n",
         "N\n6\n(1 row)\nAPP__007|VAL1_107\nFIN|LockingModeNew\nSKL|LockingModeNew\nPRO|LockingModeNone\n(3 rows)\n"
         "N\n6\n(1 row)\n"},
        {"settings table takes rows without a column list; the version row is empty",
         " insert into quvo_util.talmoraSys \n   values('DemoKey','v','d');\n"
         " select sysVred,sysOpis from quvo_util.talmoraSys \n   where sysSprem='OracleVersion';\n",
         "1 row processed.\nSYSVRED|SYSOPIS\n|Oracle version override; empty: the server reports it\n(1 row)\n"},
        {"hosted-installation lookup and the audit-link count",
         "select instance,userIndex,user_ZELK,USER_PORVIK,pass_zelk,pass_porvik\n  from  QUVO_UTIL.QUVO_INSTALATIONS \n"
         "  where userIndex in\n       (select userindex from QUVO_UTIL.QUVO_INST_USERS  where username='ZELK' )\n"
         "union\nselect instance,userIndex,user_ZELK,USER_PORVIK,pass_zelk,pass_porvik\n"
         "  from  QUVO_UTIL.QUVO_INSTALATIONS\n        where (user_zelk='ZELK' or user_porvik='ZELK');\n"
         "SELECT SUM(NUM) NUM FROM (SELECT COUNT(*) AS NUM FROM DBA_DB_LINKS WHERE owner = 'ZELK' AND DB_LINK ="
         " 'QUVOAUDT' UNION ALL SELECT COUNT(*) AS NUM FROM zelk.audit_params WHERE dblink_n IS NOT NULL);\n",
         "INSTANCE|USERINDEX|USER_ZELK|USER_PORVIK|PASS_ZELK|PASS_PORVIK\n(0 rows)\nNUM\n0\n(1 row)\n"},
        {"audit window pairs audit tables with ZELK tables",
         "select substr(table_name,5,10) audited from all_tables where owner='QUVO_AUDIT' order by 1;\n",
         "AUDITED\nORDERS\nPARTNERS\n(2 rows)\n"},
        {"cube history through the link",
         "select proces_id, Status from zgodovina_log@kelmar where proces_id= ( select max(proces_id) from"
         " zgodovina_log@kelmar);\n",
         "PROCES_ID|STATUS\n1|O\n(1 row)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = runSql("ZELK", c.statements);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.output, c.expected);
    }
}

// KELMAR is public: every application user reaches the cube history through it, and nothing
// else of ZELK's.
TEST_F(DemoInstallTest, PublicLinkReachesTheCubeHistoryOnly)
{
    const std::vector<Case> cases = {
        {"the cube window's reads and stop request",
         "select count(*) n from zgodovina@kelmar;\n"
         "update zgodovina_log@kelmar set ustaviProces='D' where proces_id=1;\n",
         "N\n6\n(1 row)\n1 row processed.\n"},
        {"the application's users", "select count(*) n from zelk.revu_users@kelmar;\n",
         "ORA-00942: table or view does not exist\n"},
        {"making oneself an administrator", "update zelk.revu_users@kelmar set useradmi = 1;\n",
         "ORA-00942: table or view does not exist\n"},
        {"the history rows themselves", "delete from zgodovina_log@kelmar;\n",
         "ORA-00942: table or view does not exist\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(runSql("DEMO_CLERK", c.statements).output, c.expected);
    }
}

TEST_F(DemoInstallTest, LockDurationComesOutInSeconds)
{
    const ToolRun run = runSql("ZELK",
        "insert into quvo_util.quvo_lock (lockdate, lockrespdate) values\n"
        " (to_timestamp('2026-12-01 10:00:00.25','YYYY-MM-DD HH24:MI:SS.FF'),\n"
        "  to_timestamp('2026-12-01 10:00:01.75','YYYY-MM-DD HH24:MI:SS.FF'));\n"
        "select EXTRACT(SECOND FROM(lockrespdate - lockdate)) durationinsec from quvo_util.quvo_lock;\n"
        "select column_name from dba_tab_columns where owner = 'QUVO_UTIL' AND table_name = 'QUVO_LOCK'"
        " AND DATA_TYPE LIKE 'TIME%' order by 1;\n");
    EXPECT_EQ(run.output,
              "1 row processed.\nDURATIONINSEC\n1.5\n(1 row)\nCOLUMN_NAME\nLOCKDATE\nLOCKRESPDATE\n(2 rows)\n");
}

TEST_F(DemoInstallTest, ApplicationTablesEnforceKeysAndKeepOneReferenceDisabled)
{
    const ToolRun run = runSql("ZELK",
        "insert into zelk.orders (order_id, partner_id) values (99, 42);\n"
        "delete zelk.orders where order_id = 1;\n"
        "select count(*) n from zelk.order_items where order_id = 1;\n"
        "select order_id, total from zelk.v_open_orders order by order_id;\n"
        "select constraint_name, status from all_constraints where owner = 'PORVIK' and status = 'DISABLED';\n"
        "alter table porvik.stock_moves enable constraint stock_moves_stock_fk;\n");
    EXPECT_EQ(run.output,
              "ORA-02291: integrity constraint (ZELK.ORDERS_PARTNER_FK) violated - parent key not found\n"
              "1 row processed.\nN\n0\n(1 row)\n"
              "ORDER_ID|TOTAL\n2|69.8\n3|0\n(2 rows)\n"
              "CONSTRAINT_NAME|STATUS\nSTOCK_MOVES_STOCK_FK|DISABLED\n(1 row)\n"
              "ORA-02298: cannot validate (PORVIK.STOCK_MOVES_STOCK_FK) - parent keys not found\n");
}

TEST_F(DemoInstallTest, FiveColumnScriptStoreLeavesOutTheOwnerColumns)
{
    const fs::path variant = fs::path(QUVO_SOURCE_DIR) / "deploy" / "local" / "variants" / "quvo_exs_5col.sql";
    const ToolRun install = runScript("SYS", variant);
    ASSERT_EQ(install.exitCode, 0) << install.output;

    // The store as an application administrator uses it without the owner columns.
    const ToolRun run = runSql("DEMO_ADMIN",
        "select count(*) stevec from all_tab_columns where owner='QUVO_UTIL' and table_name='QUVO_EXS' and\n"
        "          column_name in ('SCRIPT_OWNER','SCRIPT_DATE');\n"
        " insert into quvo_util.quvo_exs (script_name,script_counter,script_stat,script_cont,script_err) "
        "values ('DEMO_1',1,'N','select 1 from dual',null);\n"
        "select index_name from all_indexes where table_owner='QUVO_UTIL' and table_name='QUVO_EXS';\n");
    EXPECT_EQ(run.output, "STEVEC\n0\n(1 row)\n1 row processed.\nINDEX_NAME\nQUVO_EX1\n(1 row)\n");
}

}  // namespace
