#include "app/batchLine.h"
#include "common/passwordRules.h"
#include "support/tempSettings.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quvo;

namespace {

struct LineCase {
    const char *line;
    const char *action, *p1, *p2, *p3;
};

const LineCase kLineCases[] = {
    // Everything is upper-cased, whichever way it was written.
    {"import file.dmp zelk db1", "IMPORT", "FILE.DMP", "ZELK", "DB1"},
    {"IMPORT FILE.DMP ZELK DB1", "IMPORT", "FILE.DMP", "ZELK", "DB1"},
    // A quoted parameter keeps its blanks; blanks right after the quote go.
    {"IMPORT \"my dump.dmp\" b", "IMPORT", "MY DUMP.DMP", "B", ""},
    {"IMPORT \"   my dump.dmp\" b", "IMPORT", "MY DUMP.DMP", "B", ""},
    // An unclosed quote gives an empty parameter and leaves the rest for the next.
    {"X \"abc def", "X", "", "ABC", "DEF"},
    // Two blanks after the action word give an empty first parameter.
    {"CONNECT  zelk pw", "CONNECT", "", "ZELK", "PW"},
    // A line that begins with a blank has no action.
    {" SCRIPT a.sql", "", "SCRIPT", "A.SQL", ""},
    // Text after the third parameter is ignored.
    {"A 1 2 3 4 5", "A", "1", "2", "3"},
    {"", "", "", "", ""},
    {"VERSION", "VERSION", "", "", ""},
};

TEST(BatchLine, SplitsActionAndParameters)
{
    for (const LineCase &c : kLineCases) {
        SCOPED_TRACE(c.line);
        const BatchLine line = parseBatchLine(QString::fromUtf8(c.line));
        EXPECT_EQ(line.action, QString::fromUtf8(c.action));
        EXPECT_EQ(line.p1, QString::fromUtf8(c.p1));
        EXPECT_EQ(line.p2, QString::fromUtf8(c.p2));
        EXPECT_EQ(line.p3, QString::fromUtf8(c.p3));
    }
}

TEST(BatchLine, KeepsTheTypedCaseBesideTheUpperCase)
{
    const BatchLine line = parseBatchLine("connect Zelk SeCr3t \"My Db\"");
    EXPECT_EQ(line.p2, "SECR3T");
    EXPECT_EQ(line.p2Typed, "SeCr3t");
    EXPECT_EQ(line.p1Typed, "Zelk");
    EXPECT_EQ(line.p3Typed, "My Db");
    EXPECT_EQ(line.typedParameter(3), line.p3Typed);
    EXPECT_EQ(line.parameter(3), "MY DB");
}

TEST(BatchLine, CutsTheTextAfterTheActionAtOneHundredCharacters)
{
    const QString first(95, QLatin1Char('a'));
    const BatchLine line = parseBatchLine("X " + first + " bcdefghij klm");
    EXPECT_EQ(line.p1, first.toUpper());
    EXPECT_EQ(line.p2, "BCDE");  // the 100th character is its last
    EXPECT_EQ(line.p3, "");

    // A quoted parameter is cut the same way: no closing quote within the limit.
    const BatchLine quoted = parseBatchLine("X \"" + QString(120, QLatin1Char('q')) + "\" z");
    EXPECT_EQ(quoted.p1, "");

    // What is lost is told; blanks alone past the limit lose nothing.
    EXPECT_EQ(cutOffText("X " + first + " bcdefghij klm"), "fghij klm");
    EXPECT_EQ(cutOffText("X " + first + " bcde" + QString(30, QLatin1Char(' '))), "");
    EXPECT_EQ(cutOffText("X " + first + " bcde"), "");
    EXPECT_EQ(cutLineWarning(3, "X " + first + " bcdefghij klm", false),
              "Line 3 is longer than 100 characters after its action word; this part is not read: fghij klm");
}

TEST(BatchLine, TakingAParameterReportsWhetherTextRemains)
{
    QString rest = "one two";
    QString parameter, typed;
    EXPECT_TRUE(vzemiEnParameter(rest, parameter, typed));
    EXPECT_EQ(parameter, "ONE");
    EXPECT_EQ(rest, "two");
    EXPECT_FALSE(vzemiEnParameter(rest, parameter, typed));
    EXPECT_EQ(parameter, "TWO");
    EXPECT_EQ(rest, "");
}

// The three forms: no arguments, one action (plain, or user + password code +
// server, which becomes a CONNECT line) and "@" + action file.
TEST(CommandLine, BuildsTheStartUpLinesOfEachForm)
{
    const CommandLine none = readCommandLine({});
    EXPECT_FALSE(none.declRunParam);
    EXPECT_EQ(startupBatchLines(none, isPasswordCode), QStringList({"", "   "}));

    const CommandLine script = readCommandLine({"SCRIPT", "upd1.sql", "/data/scripts"});
    EXPECT_TRUE(script.declRunParam);
    EXPECT_EQ(startupBatchLines(script, isPasswordCode),
              QStringList({"", "SCRIPT upd1.sql /data/scripts "}));

    const CommandLine coded = readCommandLine({"zelk", "1", "PROD"});
    EXPECT_EQ(startupBatchLines(coded, isPasswordCode),
              QStringList({"", "CONNECT zelk 1 PROD "}));
    // A plain password is no code: the line stays as given. Arguments after the
    // fourth are not kept.
    const CommandLine plain = readCommandLine({"zelk", "pw", "PROD", "x", "dropped"});
    EXPECT_EQ(startupBatchLines(plain, isPasswordCode),
              QStringList({"", "zelk pw PROD x"}));

    QTemporaryDir folder;
    const QString actions = folder.filePath("actions.txt");
    QFile file(actions);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("CONNECT\r\nVERSION\r\n");
    file.close();
    const CommandLine atFile = readCommandLine({"@" + actions, "zelk", "pw", "PROD"});
    EXPECT_TRUE(atFile.isActionFile());
    EXPECT_EQ(startupBatchLines(atFile, isPasswordCode), QStringList({"CONNECT", "VERSION"}));

    // A missing action file leaves the one empty line.
    const CommandLine missing = readCommandLine({"@" + folder.filePath("none.txt")});
    EXPECT_EQ(startupBatchLines(missing, isPasswordCode), QStringList({""}));
}

TEST(CommandLine, ActionFileNameIsCutAtFiftyCharactersAndFoundWithoutCase)
{
    const CommandLine longName = readCommandLine({"@" + QString(60, QLatin1Char('f'))});
    EXPECT_EQ(longName.actionFileName(), QString(50, QLatin1Char('f')));
    EXPECT_TRUE(readCommandLine({"@mu_hosting.txt"}).namesHostedInstallationFile());
    EXPECT_FALSE(readCommandLine({"@hosting.txt"}).namesHostedInstallationFile());

    QTemporaryDir folder;
    QFile file(folder.filePath("Actions.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("VERSION\n");
    file.close();
    const CommandLine upper = readCommandLine({"@" + folder.path() + "/ACTIONS.TXT"});
    EXPECT_EQ(startupBatchLines(upper, isPasswordCode), QStringList({"VERSION"}));
}

TEST(MarkerFile, FirstLineThatBeginsWithTheServerDecides)
{
    struct Case {
        QStringList lines;
        const char *server;
        bool expected;
    };
    const Case cases[] = {
        {{"PROD=TRUE"}, "prod", true},
        {{"prod  true"}, "PROD", true},
        {{"PROD=FALSE", "PROD=TRUE"}, "PROD", false},
        {{"TEST=TRUE"}, "PROD", false},
        // Only the beginning is compared: a longer name matches the shorter one.
        {{"PROD2=TRUE"}, "PROD", true},
        {{}, "PROD", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines.join('|').toStdString() + " / " + c.server);
        EXPECT_EQ(markerNamesServer(c.lines, c.server), c.expected);
    }
}

TEST(MarkerFile, IsReadFromTheCurrentFolder)
{
    QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    EXPECT_FALSE(aliJeVecInstacijNaTrenutniInstanci("PROD"));
    QFile file(folder.filePath(kMarkerFileName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("test false\r\nprod TRUE\r\n");
    file.close();
    EXPECT_TRUE(aliJeVecInstacijNaTrenutniInstanci("PROD"));
    EXPECT_FALSE(aliJeVecInstacijNaTrenutniInstanci("TEST"));
    QDir::setCurrent(previous);
}

}  // namespace
