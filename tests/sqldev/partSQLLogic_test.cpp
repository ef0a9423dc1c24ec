// Statement bounds and moves of the script window over texts with CR LF and LF line ends.
#include "sqldev/partSQLLogic.h"

#include <gtest/gtest.h>

using namespace quvo;

namespace {

// The statement around `caret`, as text.
QString around(const QString &text, int caret)
{
    const TextSpan span = statementAround(text, caret);
    return text.mid(span.start, span.length());
}

const QString kCrLf = QStringLiteral("select 1 from dual\r\n/\r\nupdate t set a = 1\r\n/\r\nbegin null; end;\r\n/\r\n");
const QString kLf = QStringLiteral("select 1 from dual\n/\nupdate t set a = 1\n/\nbegin null; end;\n/\n");

}  // namespace

TEST(StatementBounds, StatementAroundTheCaretInBothLineEnds)
{
    struct Case {
        QString text;
        int caret;
        QString statement;
    };
    const int second = int(kCrLf.indexOf(QLatin1String("update"))) + 3;
    const Case cases[] = {
        {kCrLf, 0, "select 1 from dual"},                    // the very start counts the first character
        {kCrLf, 5, "select 1 from dual"},
        {kCrLf, second, "\r\nupdate t set a = 1"},           // begins with the break after "/"
        {kLf, int(kLf.indexOf(QLatin1String("update"))) + 3, "\nupdate t set a = 1"},
        {kCrLf, int(kCrLf.indexOf(QLatin1String("\r\n/"))), "select 1 from dual"},  // end of the line
        {kCrLf, int(kCrLf.size()), "\r\n"},                  // after the last separator
        {kCrLf, 1000, "\r\n"},                                 // clamped to the text
        // "/*" at a line start separates too; the statement starts right after its "/".
        {QStringLiteral("a\r\n/* note */\r\nb"), 15, "* note */\r\nb"},
        {QStringLiteral("x := a / b"), 9, "x := a / b"},      // "/" inside a line does not
        {QString(), 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " @" + std::to_string(c.caret));
        EXPECT_EQ(around(c.text, c.caret), c.statement);
        EXPECT_EQ(trimmedLeft(around(c.text, c.caret)), trimmedLeft(c.statement));
    }
}

TEST(StatementBounds, MovesReachEveryStatementAndStopAtTheEnds)
{
    for (const QString &text : {kCrLf, kLf}) {
        SCOPED_TRACE(text.toStdString());
        int caret = 0;
        QStringList reached;
        for (int step = 0; step < 5; ++step) {
            reached << trimmedLeft(around(text, caret));
            caret = nextStatementCaret(text, caret);
        }
        EXPECT_EQ(reached, QStringList({"select 1 from dual", "update t set a = 1", "begin null; end;", "", ""}));
        EXPECT_EQ(caret, text.size());
        EXPECT_EQ(nextStatementCaret(text, caret), text.size());

        // Up from the third statement goes to the second, then the first, then stays there.
        caret = statementAround(text, int(text.indexOf(QLatin1String("begin")))).start;
        caret = previousStatementCaret(text, caret);
        EXPECT_EQ(trimmedLeft(around(text, caret)), "update t set a = 1");
        caret = previousStatementCaret(text, statementAround(text, caret).start);
        EXPECT_EQ(trimmedLeft(around(text, caret)), "select 1 from dual");
        EXPECT_EQ(previousStatementCaret(text, caret), 0);
    }
}

TEST(StatementBounds, ErrorBlockKeepsTheStatementsLines)
{
    const QStringList block = statementErrorBlock(QStringLiteral("ORA-00942: table or view does not exist"),
                                                  QStringLiteral("select *\r\nfrom nowhere"));
    const QString rule(53, QLatin1Char('-'));
    EXPECT_EQ(block, QStringList({"ERROR:", rule, "ORA-00942: table or view does not exist", "", "STATEMENT:", rule,
                                  "select *", "from nowhere"}));
    EXPECT_TRUE(isBlankStatement(QStringLiteral("\r\n \t\r\n")));
    EXPECT_FALSE(isBlankStatement(QStringLiteral("\r\n x")));
}
