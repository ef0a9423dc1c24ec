// The script window offscreen on a demo installation as ZELK: running statements one by one
// and all at once, the grid and the result memo, transactions, files, and the automatic run.
#include "sqldev/partSQL.h"
#include "sqldev/partSQLLogic.h"

#include "oracle/oracleDataSet.h"
#include "common/sharedOps.h"
#include "oracle/oracleQuery.h"
#include "sqldev/workSheet_fixture.h"
#include "support/scriptedDialogs.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace quvo;
using namespace quvo::test;

namespace {

const QString kThree = QStringLiteral(
    "create table zelk.t_part (a number, b varchar2(10))\r\n/\r\n"
    "insert into zelk.t_part values (1, 'one')\r\n/\r\n"
    "insert into zelk.t_part values (2, 'two')\r\n/\r\n");

class PartSqlTest : public WorkSheetTest {
protected:
    TfmSQLPart &openPart()
    {
        auto *window = new TfmSQLPart(main->windowContext());
        parts.append(window);
        return *window;
    }

    void TearDown() override
    {
        for (const QPointer<TfmSQLPart> &part : parts)
            delete part.data();
        WorkSheetTest::TearDown();
    }

    static SqlCodeEditor &memo(TfmSQLPart &part) { return *control<SqlCodeEditor>(&part, "mePart"); }
    static QString result(TfmSQLPart &part) { return control<QPlainTextEdit>(&part, "MeResult")->toPlainText(); }
    static QString page(TfmSQLPart &part)
    {
        return control<QStackedWidget>(&part, "pcPart")->currentWidget()->objectName();
    }
    static void press(TfmSQLPart &part, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(&memo(part), &event);
    }
    QString count(const QString &query)
    {
        oracle::TOracleQuery q;
        q.SetSession(&other());
        q.SQL.SetText(query);
        q.Execute();
        return q.Eof() ? QString() : q.FieldAsString(0);
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QList<QPointer<TfmSQLPart>> parts;
};

}  // namespace

TEST_F(PartSqlTest, ExecuteAllRunsEveryStatementFromTheTopAndSaysEnd)
{
    DialogScript dialogs;
    dialogs->expect(DialogKind::Information, QStringLiteral("END"), mrOk);
    TfmSQLPart &part = openPart();
    EXPECT_TRUE(part.windowTitle().startsWith(QStringLiteral("WorkSheet-SCRIPT  (ZELK@LOCAL)")));
    memo(part).setText(kThree);
    memo(part).setCaretOffset(0);
    control<QToolButton>(&part, "spAll")->click();
    EXPECT_EQ(main->osOracle->InTransaction(), true);
    EXPECT_TRUE(control<QPushButton>(&part, "btCommit")->isEnabled());
    EXPECT_EQ(result(part), QStringLiteral("Done"));
    // Out of edit mode after a run.
    EXPECT_TRUE(memo(part).isReadOnly());

    dialogs->expect(DialogKind::Information, QStringLiteral("Commit current transaction"), mrYes);
    part.close();
    EXPECT_EQ(count(QStringLiteral("select count(*) from zelk.t_part")), QStringLiteral("2"));
}

// A commit or rollback the server refuses: the error is shown, the transaction stays open with
// its buttons, and the window does not close over a commit that did not happen.
TEST_F(PartSqlTest, ARefusedCommitOrRollbackIsShownAndKeepsTheTransactionAndTheWindow)
{
    DialogScript dialogs;
    dialogs->expect(DialogKind::Information, QStringLiteral("END"), mrOk);
    TfmSQLPart &part = openPart();
    part.show();
    memo(part).setText(kThree);
    memo(part).setCaretOffset(0);
    control<QToolButton>(&part, "spAll")->click();
    auto *commit = control<QPushButton>(&part, "btCommit");
    ASSERT_TRUE(commit->isEnabled());

    refuseNext(QStringLiteral("ROLLBACK"));
    dialogs->expect(DialogKind::Error, QStringLiteral("ORA-02049"), mrOk);
    control<QPushButton>(&part, "btRollback")->click();
    EXPECT_TRUE(commit->isEnabled());
    EXPECT_TRUE(main->osOracle->InTransaction());

    refuseNext(QStringLiteral("COMMIT"));
    dialogs->expect(DialogKind::Information, QStringLiteral("Commit current transaction"), mrYes);
    dialogs->expect(DialogKind::Error, QStringLiteral("ORA-02049"), mrOk);
    EXPECT_FALSE(part.close());
    EXPECT_TRUE(part.isVisible());
    EXPECT_TRUE(commit->isEnabled());
    EXPECT_EQ(count(QStringLiteral("select count(*) from zelk.t_part")), QStringLiteral("0"));

    dialogs->expect(DialogKind::Information, QStringLiteral("Commit current transaction"), mrYes);
    EXPECT_TRUE(part.close());
    EXPECT_EQ(count(QStringLiteral("select count(*) from zelk.t_part")), QStringLiteral("2"));
}

TEST_F(PartSqlTest, KeysRunTheStatementAtTheCaretAndMoveBetweenStatements)
{
    DialogScript dialogs;
    TfmSQLPart &part = openPart();
    const QString text = QStringLiteral("select 1 as x from dual\r\n/\r\nselect 2 as y from dual\r\n/\r\nselect 3 as z from dual\r\n");
    memo(part).setText(text);
    control<QToolButton>(&part, "spEdit")->click();  // out of edit mode
    ASSERT_TRUE(memo(part).isReadOnly());
    memo(part).setCaretOffset(int(text.indexOf(QLatin1String("2 as"))));
    press(part, Qt::Key_F9);
    EXPECT_EQ(page(part), QStringLiteral("tabResult"));
    EXPECT_EQ(part.resultDataSet()->FieldNames(), QStringList({"Y"}));
    press(part, Qt::Key_Down);
    EXPECT_EQ(trimmedLeft(memo(part).selectedText()), QStringLiteral("select 3 as z from dual\r\n"));
    press(part, Qt::Key_Up);
    EXPECT_EQ(trimmedLeft(memo(part).selectedText()), QStringLiteral("select 2 as y from dual"));
    press(part, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(part.resultDataSet()->FieldNames(), QStringList({"Y"}));
}

TEST_F(PartSqlTest, EighteenSelectedCharactersRunAloneSeventeenRunTheStatement)
{
    DialogScript dialogs;
    TfmSQLPart &part = openPart();
    memo(part).setText(QStringLiteral("select 7 b from dual"));
    memo(part).selectCharacters(0, 17);  // "select 7 b from d" alone would fail
    control<QToolButton>(&part, "spExe")->click();
    EXPECT_EQ(page(part), QStringLiteral("tabResult"));
    EXPECT_EQ(part.resultDataSet()->FieldNames(), QStringList({"B"}));

    memo(part).setText(QStringLiteral("  select 5 c from dual\r\nunion all select 6 from dual"));
    memo(part).selectCharacters(0, 22);  // 18 and more: the first query alone, trimmed
    control<QToolButton>(&part, "spExe")->click();
    part.resultDataSet()->FetchAll();
    EXPECT_EQ(part.resultDataSet()->RecordCount(), 1);
}

TEST_F(PartSqlTest, ServerOutputDoneWithQueryAndErrorBlock)
{
    DialogScript dialogs;
    TfmSQLPart &part = openPart();
    struct Case {
        QString statement;
        QString page;
        QString memo;  // the memo's text on the memo page
    };
    const Case cases[] = {
        {"begin dbms_output.put_line('first'); dbms_output.put_line('second'); end;", "tabMemo", "first\nsecond"},
        {"begin null; end;", "tabMemo", "Done"},
        {"-- rows\r\nwith n as (select 4 as v from dual) select v from n", "tabResult", {}},
        {"select * from zelk.no_such_table", "tabMemo",
         "ERROR:\n-----------------------------------------------------\nORA-00942"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement.toStdString());
        memo(part).setText(c.statement);
        control<QToolButton>(&part, "spExe")->click();
        EXPECT_EQ(page(part), c.page);
        if (!c.memo.isEmpty()) {
            EXPECT_TRUE(result(part).startsWith(c.memo)) << result(part).toStdString();
        }
    }
    EXPECT_TRUE(result(part).contains(QStringLiteral("STATEMENT:\n-----------------------------------------------------\n"
                                                     "select * from zelk.no_such_table")));
}

TEST_F(PartSqlTest, GridEditsAreCommittedOrRolledBackOnTheMainSession)
{
    DialogScript dialogs;
    TfmSQLPart &part = openPart();
    memo(part).setText(QStringLiteral("create table zelk.t_grid (a number)\r\n/\r\ninsert into zelk.t_grid values (1)\r\n/\r\n"));
    memo(part).setCaretOffset(0);
    dialogs->expect(DialogKind::Information, QStringLiteral("END"), mrOk);
    control<QToolButton>(&part, "spAll")->click();
    control<QPushButton>(&part, "btCommit")->click();
    EXPECT_FALSE(main->osOracle->InTransaction());

    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit);
        memo(part).setText(QStringLiteral("select rowid, a from zelk.t_grid"));
        control<QToolButton>(&part, "spExe")->click();
        oracle::TOracleDataSet &rows = *part.resultDataSet();
        rows.First();
        rows.Edit();
        EXPECT_TRUE(control<QPushButton>(&part, "btCommit")->isEnabled());
        rows.FieldByName(QStringLiteral("A")).SetAsString(commit ? QStringLiteral("3") : QStringLiteral("2"));
        rows.Post();
        control<QPushButton>(&part, commit ? "btCommit" : "btRollback")->click();
        EXPECT_EQ(count(QStringLiteral("select a from zelk.t_grid")), commit ? QStringLiteral("3") : QStringLiteral("1"));
    }
}

TEST_F(PartSqlTest, LoadSaveAsAndNewKeepTheLastFile)
{
    DialogScript dialogs;
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("part.sql"));
    ASSERT_NO_FATAL_FAILURE(writeFile(source, "select 1 from dual\n/\n"));
    TfmSQLPart &part = openPart();
    dialogs->expect(DialogKind::OpenFile, QString(), mrOk, source);
    part.mmLoadClick();
    EXPECT_EQ(memo(part).text(), QStringLiteral("select 1 from dual\r\n/\r\n"));
    EXPECT_EQ(main->windowContext().settings.CurrentPartFile, QStringLiteral("part.sql"));
    EXPECT_EQ(main->windowContext().settings.CurrentPartInitDir, folder.path() + QLatin1Char('/'));

    // Saved in the line ends it was read with; the name gets ".sql".
    dialogs->expect(DialogKind::SaveFile, QString(), mrOk, folder.filePath(QStringLiteral("copy")));
    part.mmSaveAsClick();
    QFile copy(folder.filePath(QStringLiteral("copy.sql")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("select 1 from dual\n/\n"));
    EXPECT_EQ(main->windowContext().settings.CurrentPartFile, QStringLiteral("copy.sql"));

    // A new window opens the last file.
    TfmSQLPart &second = openPart();
    EXPECT_EQ(memo(second).text(), QStringLiteral("select 1 from dual\r\n/\r\n"));
    EXPECT_FALSE(memo(second).isReadOnly());
    second.mmNewClick();
    EXPECT_TRUE(memo(second).text().isEmpty());
    EXPECT_TRUE(main->windowContext().settings.CurrentPartFile.isEmpty());

    // A last file that is gone: the error, and the window is still set up for work.
    main->windowContext().settings.CurrentPartFile = QStringLiteral("gone.sql");
    dialogs->expect(DialogKind::Error, QStringLiteral("gone.sql"), mrOk);
    TfmSQLPart &third = openPart();
    EXPECT_FALSE(memo(third).isReadOnly());
    EXPECT_TRUE(control<QToolButton>(&third, "spClearMemo")->isVisibleTo(&third));
}

TEST_F(PartSqlTest, AutomaticRunWritesTheResultFileAndCloses)
{
    DialogScript dialogs;
    QTemporaryDir folder;
    const QString statements = folder.filePath(QStringLiteral("run.sql"));
    ASSERT_NO_FATAL_FAILURE(writeFile(statements, "select 'x' as k, 2 as n from dual\r\n/\r\n"
                                                  "create table zelk.t_auto (a number)\r\n/\r\n"
                                                  "select * from zelk.missing\r\n/\r\n"
                                                  "begin dbms_output.put_line('said'); end;\r\n/\r\n/\r\n"));
    TfmSQLPart &part = openPart();
    part.pAuto = true;
    part.pFile = statements;
    part.pShraniFile = folder.filePath(QStringLiteral("QUDEMO01.txt"));
    part.reportHeader = [] { return QStringList({QStringLiteral("HEADER"), QString()}); };
    QSignalSpy closed(&part, &TfmSQLPart::closed);
    part.tiStartTimer();
    ASSERT_EQ(closed.size(), 1);
    EXPECT_FALSE(closed.first().first().value<SqlPartOutcome>().failed);

    const TextFileContent written = readTextFile(folder.filePath(QStringLiteral("QUDEMO01.txt")));
    EXPECT_EQ(written.lineEnd, LineEnd::CrLf);
    const QString hashes(80, QLatin1Char('#'));
    const QString unders(80, QLatin1Char('_'));
    const QStringList expected = {
        "HEADER", "",
        hashes, "select 'x' as k, 2 as n from dual", unders, "K   N   ", QString(80, QLatin1Char('-')), "x" + pretvoriDescriptor(main->settings().currDescriptor) + "2", "", "", "",
        hashes, "create table zelk.t_auto (a number)", unders, "Done", "", "", "",
        hashes, "select * from zelk.missing", unders, "ERROR:", QString(53, QLatin1Char('-'))};
    EXPECT_EQ(written.lines.mid(0, expected.size()), expected) << written.lines.join('\n').toStdString();
    EXPECT_EQ(written.lines.count(hashes), 4);
    EXPECT_TRUE(written.lines.contains(QStringLiteral("said")));
}

// Shown to a person, the window's memo holds what the result file does; a value with line
// breaks goes on lines of its own.
TEST_F(PartSqlTest, ShownAutomaticRunFillsTheMemoAsTheFile)
{
    DialogScript dialogs;
    QTemporaryDir folder;
    const QString statements = folder.filePath(QStringLiteral("run.sql"));
    ASSERT_NO_FATAL_FAILURE(writeFile(statements, "select 'up'||chr(10)||'down' as v from dual\r\n/\r\n"));
    TfmSQLPart &part = openPart();
    part.pAuto = true;
    part.pFile = statements;
    part.pShraniFile = folder.filePath(QStringLiteral("QUDEMO01.txt"));
    part.show();
    part.tiStartTimer();
    const TextFileContent written = readTextFile(part.pShraniFile);
    const qsizetype up = written.lines.indexOf(QStringLiteral("up"));
    ASSERT_GE(up, 0) << written.lines.join('\n').toStdString();
    EXPECT_TRUE(written.lines.at(up + 1).startsWith(QStringLiteral("down")));
    EXPECT_EQ(result(part), written.lines.join(QLatin1Char('\n')));
}

// Unseen, the run writes the grid's rows straight into the file's text; seen, it keeps the
// lines for the memo. Both files are the same, whatever the cells hold.
TEST_F(PartSqlTest, UnseenAndShownAutomaticRunsWriteTheSameFile)
{
    DialogScript dialogs;
    QTemporaryDir folder;
    const QString statements = folder.filePath(QStringLiteral("run.sql"));
    ASSERT_NO_FATAL_FAILURE(writeFile(
        statements, "select level as n, decode(level, 2, null, 'čaj ' || level) as t, -level * 1.5 as r, "
                    "date '2024-02-29' + level as d, 'a' || chr(10) || 'b' || chr(13) || 'c' as l "
                    "from dual connect by level <= 3\r\n/\r\n"
                    "begin dbms_output.put_line('said'); end;\r\n/\r\n"
                    "select * from zelk.missing\r\n/\r\n"));
    QByteArray files[2];
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "shown" : "unseen");
        TfmSQLPart &part = openPart();
        part.pAuto = true;
        part.pFile = statements;
        part.pShraniFile = folder.filePath(shown ? QStringLiteral("shown.txt") : QStringLiteral("unseen.txt"));
        part.reportHeader = [] { return QStringList({QString::fromUtf8("glava Ž"), QString()}); };
        if (shown)
            part.show();
        part.tiStartTimer();
        QFile file(part.pShraniFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        files[shown] = file.readAll();
    }
    EXPECT_EQ(files[0], files[1]);
    const QString text = QString::fromUtf8(files[0]);
    EXPECT_TRUE(text.contains(QString::fromUtf8("1%1čaj 1%1-1.5%1").arg(pretvoriDescriptor(main->settings().currDescriptor))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("%1a\r\nb\rc\r\n").arg(pretvoriDescriptor(main->settings().currDescriptor))))
        << "a line break in a value ends the line there";
}

TEST_F(PartSqlTest, AutomaticRunWithAMissingFileStaysOpenAndFails)
{
    DialogScript dialogs;
    dialogs->expect(DialogKind::Error, QStringLiteral("nothing.sql"), mrOk);
    TfmSQLPart &part = openPart();
    part.pAuto = true;
    part.pFile = QStringLiteral("/nonexistent/nothing.sql");
    part.pShraniFile = QStringLiteral("/nonexistent/QU.txt");
    QSignalSpy closed(&part, &TfmSQLPart::closed);
    part.show();
    part.tiStartTimer();
    EXPECT_TRUE(part.isVisible());
    EXPECT_EQ(closed.size(), 0);
    part.close();
    ASSERT_EQ(closed.size(), 1);
    EXPECT_TRUE(closed.first().first().value<SqlPartOutcome>().failed);
}
