// Runs the built quvo_localdb binary on a temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace {

struct Result {
    int exitCode = -1;
    std::string output;
};

class CliTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/localdb_cli_XXXXXX";
        folder = mkdtemp(pattern);
        setenv("QUVO_LOCALDB_PASSWORD", "secret", 1);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Runs the tool with an argument list (no shell), standard input from a file, and
    // collects standard output and error.
    Result run(const std::vector<std::string> &args, const std::string &input = "")
    {
        std::string inputFile = folder + "/input.sql";
        std::ofstream(inputFile) << input;
        std::string outputFile = folder + "/output.txt";
        std::vector<char *> argv;
        std::string binary = QUVO_LOCALDB_BINARY;
        argv.push_back(binary.data());
        std::vector<std::string> copies = args;
        for (std::string &arg : copies)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, inputFile.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = 0;
        Result result;
        if (posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
            int status = 0;
            waitpid(pid, &status, 0);
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        std::ifstream output(outputFile);
        result.output.assign(std::istreambuf_iterator<char>(output), std::istreambuf_iterator<char>());
        return result;
    }

    std::string folder;
};

TEST_F(CliTest, InitThenRunScriptPrintsOneBlockPerStatement)
{
    ASSERT_EQ(run({"init", folder + "/db", "--version", "12.2.0.1.0"}).exitCode, 0);
    std::string script =
        "-- a comment line\n"
        "REM a remark\n"
        "CREATE USER zelk IDENTIFIED BY secret;\n"
        "GRANT CONNECT, RESOURCE TO zelk;\n"
        "CONNECT zelk/secret\n"
        "CREATE TABLE t (id NUMBER, name VARCHAR2(10), d DATE)\n"
        "/\n"
        "INSERT INTO t VALUES (1, 'one', DATE '2020-05-06');\n"
        "INSERT INTO t SELECT id + 1, NULL, NULL FROM t;\n"
        "SELECT id, name, d\n"
        "  FROM t ORDER BY id;\n"
        "SELECT * FROM t WHERE id = 1;\n"
        "SELECT nothing FROM t;\n"
        "VARIABLE n NUMBER\n"
        "PRINT n\n"
        "SELECT banner FROM v$version;\n"
        "COMMIT;\n";
    Result result = run({"sql", folder + "/db", "SYS"}, script);
    EXPECT_EQ(result.output,
              "Done.\n"
              "Done.\n"
              "Connected.\n"
              "Done.\n"
              "1 row processed.\n"
              "1 row processed.\n"
              "ID|NAME|D\n1|one|06-MAY-20\n2||\n(2 rows)\n"
              "ID|NAME|D\n1|one|06-MAY-20\n(1 row)\n"
              "ORA-00904: \"NOTHING\": invalid identifier\n"
              "N\n\n(1 row)\n"
              "BANNER\nOracle Database 12c Enterprise Edition Release 12.2.0.1.0 - Production\n(1 row)\n"
              "Done.\n");
    EXPECT_EQ(result.exitCode, 1);
}

TEST_F(CliTest, UncommittedWorkIsRolledBackAtTheEnd)
{
    ASSERT_EQ(run({"init", folder + "/db"}).exitCode, 0);
    Result first = run({"sql", folder + "/db", "SYSTEM"}, "CREATE TABLE t (id NUMBER);\nINSERT INTO t VALUES (1);\n");
    EXPECT_EQ(first.exitCode, 0) << first.output;
    Result second = run({"sql", folder + "/db", "SYSTEM"}, "SELECT count(*) FROM t;\n");
    EXPECT_EQ(second.output, "COUNT(*)\n0\n(1 row)\n");
    EXPECT_EQ(second.exitCode, 0);
    EXPECT_EQ(run({"sql", folder + "/db", "SYSTEM"}, "x").exitCode, 1);
}

// The tool opens a user's instance: its DBAs find no test package to move the clock or fake
// the version with, and the version stays what the instance was made with.
TEST_F(CliTest, InstanceHasNoTestPackage)
{
    ASSERT_EQ(run({"init", folder + "/db", "--version", "12.2.0.1.0"}).exitCode, 0);
    for (const char *user : {"SYS", "SYSTEM"}) {
        SCOPED_TRACE(user);
        Result result = run({"sql", folder + "/db", user},
                            "BEGIN SYS.LOCALDB_TEST.SET_VERSION('9.2.0.1.0'); END;\n/\n"
                            "SELECT version FROM v$instance;\n");
        EXPECT_NE(result.output.find("PLS-00201: identifier 'SYS.LOCALDB_TEST' must be declared"), std::string::npos)
            << result.output;
        EXPECT_NE(result.output.find("VERSION\n12.2.0.1.0\n"), std::string::npos) << result.output;
    }
}

TEST_F(CliTest, WrongPasswordFailsTheRun)
{
    ASSERT_EQ(run({"init", folder + "/db"}).exitCode, 0);
    setenv("QUVO_LOCALDB_PASSWORD", "wrong", 1);
    Result result = run({"sql", folder + "/db", "SYSTEM"}, "SELECT 1 FROM dual;\n");
    EXPECT_EQ(result.output, "ORA-01017: invalid username/password; logon denied\n");
    EXPECT_EQ(result.exitCode, 1);
}

}  // namespace
