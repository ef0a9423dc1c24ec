// The PL/SQL editor offscreen on a demo installation, logged on as ZELK.
#include "workSheet_fixture.h"

#include "common/settingsFolder.h"
#include "oracle/oracleQuery.h"
#include "sqldev/editpl.h"
#include "sqldev/keyMacros.h"
#include "sqldev/sqlDevWindows.h"
#include "support/newWindows.h"
#include "support/queryRows.h"
#include "support/screenshot.h"
#include "support/scriptedDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QTableView>
#include <QTableWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace quvo;
using namespace quvo::test;

namespace {

class EditPlTest : public WorkSheetTest {
protected:
    TfmEditPL &openEditor()
    {
        auto *editor = new TfmEditPL(main->windowContext());
        editors.append(editor);
        return *editor;
    }

    void TearDown() override
    {
        for (const QPointer<TfmEditPL> &editor : editors)
            delete editor.data();
        WorkSheetTest::TearDown();
    }

    static SqlCodeEditor &text(TfmEditPL &editor) { return *control<SqlCodeEditor>(&editor, "mePLSQL"); }
    static QString status(TfmEditPL &editor) { return control<QLineEdit>(&editor, "edStatus")->text(); }
    static QString shownError(TfmEditPL &editor) { return control<QPlainTextEdit>(&editor, "meError")->toPlainText(); }
    static void compile(TfmEditPL &editor, const QString &source)
    {
        text(editor).setText(source);
        control<QToolButton>(&editor, "spCompile")->click();
    }
    static int caretLine(TfmEditPL &editor)
    {
        int line = 0;
        int column = 0;
        text(editor).getCursorPosition(&line, &column);
        return line;
    }
    static int caretColumn(TfmEditPL &editor)
    {
        int line = 0;
        int column = 0;
        text(editor).getCursorPosition(&line, &column);
        return column;
    }

    static bool writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    QList<QPointer<TfmEditPL>> editors;
};

const QString kSpecAndBody = QStringLiteral(
    "-- the package\r\n"
    "create or replace package zelk.pck_t is\r\n"
    "  procedure a;\r\n"
    "\r\n"
    "  v nosuch_t;\r\n"
    "end;\r\n"
    "/\r\n"
    "create or replace package body zelk.pck_t is\r\n"
    "  procedure a is begin null; end;\r\n"
    "end;\r\n"
    "/\r\n");

}  // namespace

TEST_F(EditPlTest, SpecAndBodyErrorsAreListedWithCaretAndMarks)
{
    DialogScript dialogs;
    TfmEditPL &editor = openEditor();
    EXPECT_EQ(editor.windowTitle(), QStringLiteral("Edit PL/SQL  (ZELK@LOCAL)"));
    compile(editor, kSpecAndBody);

    ASSERT_EQ(editor.stNapak(), 3);
    EXPECT_EQ(status(editor), QStringLiteral("NOK"));
    EXPECT_EQ(control<QLabel>(&editor, "laAllErr")->text(), QStringLiteral("3"));
    EXPECT_EQ(control<QLabel>(&editor, "laError")->text(), QStringLiteral("PCK_T"));
    // The blank line is left out of the compiled text; the comment before CREATE is not.
    EXPECT_EQ(editor.ListaNapak().at(0).vrsta, 4);
    EXPECT_EQ(caretLine(editor), 4);
    EXPECT_TRUE(shownError(editor).startsWith(QStringLiteral("4/3   PL/SQL: Item ignored")));
    EXPECT_TRUE(text(editor).hasErrorMark());

    control<QToolButton>(&editor, "spbNaprej")->click();
    EXPECT_TRUE(shownError(editor).contains(QStringLiteral("NOSUCH_T")));
    EXPECT_EQ(caretColumn(editor), 4);
    control<QToolButton>(&editor, "spbNaprej")->click();
    EXPECT_TRUE(shownError(editor).contains(QStringLiteral("PLS-00905")));
    EXPECT_EQ(caretLine(editor), 7);
    EXPECT_FALSE(control<QToolButton>(&editor, "spbNaprej")->isEnabled());
    control<QToolButton>(&editor, "spbNazaj")->click();
    EXPECT_EQ(control<QPushButton>(&editor, "btErrCodeNr")->text(), QStringLiteral("2"));

    // The next run clears the list and the marks.
    compile(editor, QStringLiteral("create or replace package zelk.pck_t is\r\n  procedure a;\r\nend;\r\n/\r\n"
                                   "create or replace package body zelk.pck_t is\r\n"
                                   "  procedure a is begin null; end;\r\nend;\r\n"));
    EXPECT_EQ(editor.stNapak(), 0);
    EXPECT_EQ(status(editor), QStringLiteral("OK"));
    EXPECT_FALSE(text(editor).hasErrorMark());
    EXPECT_TRUE(control<QWidget>(&editor, "paPLSQLError")->isHidden());
}

// The object comes from each block's own CREATE: neither a "." in a comment on line 1 nor
// another owner in a later block hides an invalid unit.
TEST_F(EditPlTest, EachBlockReadsTheErrorsOfItsOwnUnit)
{
    DialogScript dialogs;
    TfmEditPL &editor = openEditor();
    compile(editor, QStringLiteral("create or replace procedure first_p is begin y := 1; end;\r\n"
                                   "-- calls zelk.other\r\n"
                                   "/\r\n"
                                   "create or replace procedure porvik.x is\r\nbegin\r\n  z := 2;\r\nend;\r\n"));
    ASSERT_EQ(editor.stNapak(), 4);
    EXPECT_EQ(editor.ListaNapak().at(0).objekt, QStringLiteral("FIRST_P"));
    EXPECT_EQ(editor.ListaNapak().at(3).objekt, QStringLiteral("X"));
    EXPECT_EQ(editor.ListaNapak().at(3).vrsta, 6);
    EXPECT_EQ(status(editor), QStringLiteral("NOK"));
}

TEST_F(EditPlTest, RaisingBlockShowsItsMessageAndTheRunGoesOn)
{
    DialogScript dialogs;
    dialogs->expect(DialogKind::Error, QStringLiteral("ORA-04043"), mrOk);
    TfmEditPL &editor = openEditor();
    editor.AutoCompile = true;
    compile(editor, QStringLiteral("drop procedure zelk.no_such_proc\r\n/\r\n"
                                   "create or replace procedure zelk.after_drop is begin null; end;\r\n"));
    EXPECT_EQ(status(editor), QStringLiteral("NOK"));
    EXPECT_EQ(editor.stNapak(), 0);
    EXPECT_EQ(scalar(*main->osOracle, QStringLiteral("select status from all_objects where owner='ZELK' and "
                                                     "object_name='AFTER_DROP'")).toString(),
              QStringLiteral("VALID"));
    EXPECT_TRUE(editor.AutoCompile);  // only an "OK" run clears it and closes
}

TEST_F(EditPlTest, AutoCompileClosesAfterAnOkRunOnly)
{
    DialogScript dialogs;
    TfmEditPL &failing = openEditor();
    failing.show();
    failing.AutoCompile = true;
    compile(failing, QStringLiteral("create or replace procedure zelk.auto_p is begin y := 1; end;"));
    EXPECT_TRUE(failing.isVisible());

    TfmEditPL &good = openEditor();
    good.show();
    good.AutoCompile = true;
    // The text was typed, not loaded: closing asks about it like any close.
    dialogs->expect(DialogKind::Confirmation, QStringLiteral("Save Changes"), mrNo);
    compile(good, QStringLiteral("create or replace procedure zelk.auto_p is begin null; end;"));
    EXPECT_EQ(status(good), QStringLiteral("OK"));
    EXPECT_FALSE(good.isVisible());
    EXPECT_FALSE(good.AutoCompile);
}

TEST_F(EditPlTest, RefusedWhileAWorkSheetHoldsATransaction)
{
    DialogScript dialogs;
    TfmWorkSheet &sheet = open();
    sheet.setObjectName(QStringLiteral("WorkSheet_1"));
    run(sheet, QStringLiteral("update zelk.revu_users set username = username"));
    dialogs->expect(DialogKind::Information, QStringLiteral("Open transaction. Compiling is not available!"), mrOk);
    TfmEditPL &editor = openEditor();
    compile(editor, QStringLiteral("create or replace procedure zelk.refused_p is begin null; end;"));
    EXPECT_EQ(status(editor), QString());
    EXPECT_TRUE(scalar(*main->osOracle, QStringLiteral("select count(*) from all_objects where "
                                                       "object_name='REFUSED_P'")).toInt() == 0);
}

TEST_F(EditPlTest, TranslatedTextCompilesForTheInstallationsUserAndIsKept)
{
    DialogScript dialogs;
    main->currMoreInstall = true;
    main->currUserAsZelk = QStringLiteral("QUVO_UTIL");
    main->currUserAsPorvik = QStringLiteral("PORVIK");
    TfmEditPL &editor = openEditor();
    EXPECT_TRUE(control<QCheckBox>(&editor, "cbTranslate")->isChecked());
    compile(editor, QStringLiteral("create or replace procedure zelk.moved_p is begin y := 1; end;"));
    ASSERT_EQ(editor.stNapak(), 2);
    EXPECT_TRUE(text(editor).text().contains(QStringLiteral("QUVO_UTIL.moved_p"), Qt::CaseInsensitive));
    QFile kept(TfmEditPL::substitutedTextPath());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(kept.readAll()).contains(QStringLiteral("QUVO_UTIL.moved_p"), Qt::CaseInsensitive));
}

TEST_F(EditPlTest, TwoHundredOfTwoHundredFiftyErrorsAreKept)
{
    DialogScript dialogs;
    QString source = QStringLiteral("create or replace procedure zelk.many_p is\r\nbegin\r\n");
    for (int line = 0; line < 125; ++line)
        source += QStringLiteral("  v%1 := 1;\r\n").arg(line);
    source += QStringLiteral("end;\r\n");
    TfmEditPL &editor = openEditor();
    compile(editor, source);
    ASSERT_EQ(editor.stNapak(), kMaxCompileErrors);
    EXPECT_EQ(control<QLabel>(&editor, "laAllErr")->text(), QStringLiteral("200"));
    for (int step = 1; step < 205; ++step)
        control<QToolButton>(&editor, "spbNaprej")->click();
    EXPECT_EQ(editor.trenutnaNapaka, 200);
    EXPECT_FALSE(control<QToolButton>(&editor, "spbNaprej")->isEnabled());
}

// Typed as a developer types it: a new line starts at the first column, so the "/" under the
// indented body ends the block and the second procedure is a block of its own.
TEST_F(EditPlTest, ASlashTypedUnderAnIndentedLineEndsTheBlock)
{
    DialogScript dialogs;
    TfmEditPL &editor = openEditor();
    editor.show();
    SqlCodeEditor &plsql = text(editor);
    plsql.setFocus();
    const QStringList typed = {"create or replace procedure zelk.typed_a is", "begin", "    null;", "end;", "/",
                               "create or replace procedure zelk.typed_b is begin null; end;"};
    for (const QString &line : typed) {
        QTest::keyClicks(&plsql, line);
        QTest::keyClick(&plsql, Qt::Key_Return);
    }
    ASSERT_GE(plsql.lines().size(), typed.size());
    EXPECT_EQ(plsql.lines().mid(0, typed.size()), typed);

    control<QToolButton>(&editor, "spCompile")->click();

    EXPECT_EQ(status(editor), QStringLiteral("OK")) << shownError(editor).toStdString();
    for (const char *name : {"TYPED_A", "TYPED_B"})
        EXPECT_EQ(scalar(*main->osOracle, QStringLiteral("select status from all_objects where owner='ZELK' and "
                                                         "object_name='%1'").arg(QLatin1String(name))).toString(),
                  QStringLiteral("VALID")) << name;
}

TEST_F(EditPlTest, KeysDebugAndErrorsButton)
{
    DialogScript dialogs;
    registerSqlDevWindows(*main);
    TfmEditPL &editor = openEditor();
    editor.show();
    text(editor).setText(QStringLiteral("create or replace procedure zelk.key_p is begin null; end;"));
    QTest::keyClick(&text(editor), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(status(editor), QStringLiteral("OK"));
    EXPECT_EQ(text(editor).lines().size(), 1);  // the key is swallowed

    control<QLineEdit>(&editor, "edStatus")->clear();
    QTest::keyClick(&text(editor), Qt::Key_F9, Qt::ShiftModifier);
    EXPECT_EQ(status(editor), QStringLiteral("OK"));

    control<QToolButton>(&editor, "spDebug")->setChecked(true);
    dialogs->expect(DialogKind::Information, QStringLiteral("procedure zelk.key_p"), mrOk);
    control<QToolButton>(&editor, "spCompile")->click();
    EXPECT_FALSE(control<QToolButton>(&editor, "spDebug")->isChecked());

    const test::NewWindows opened;
    control<QToolButton>(&editor, "spErrors")->click();
    QWidget *errors = opened.find<QWidget>(
        [](QWidget &window) { return window.objectName().startsWith(QStringLiteral("fmErrors")); });
    ASSERT_NE(errors, nullptr);
    EXPECT_EQ(errors->windowTitle(), QStringLiteral("INVALID OBJECTS"));
    delete errors;
}

TEST_F(EditPlTest, FilesHistoryAndUnsavedChanges)
{
    DialogScript dialogs;
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("proc_a.sql"));
    ASSERT_TRUE(writeFile(source, "create procedure a is\nbegin null; end;\n"));
    TfmEditPL &first = openEditor();
    // Without history Load goes straight to the dialog.
    dialogs->expect(DialogKind::OpenFile, QString(), mrOk, source);
    first.spLoadClick();
    EXPECT_EQ(first.windowTitle(), QStringLiteral("proc_a.sql"));
    EXPECT_EQ(text(first).text(), QStringLiteral("create procedure a is\r\nbegin null; end;"));
    EXPECT_EQ(main->settings().TmpCurrentEditInitDir, folder.path() + QLatin1Char('/'));
    ASSERT_EQ(first.history().entries().size(), 1);

    // A changed text asks before New; Yes saves it in its own line ends.
    text(first).setText(QStringLiteral("create procedure a is\r\nbegin null; null; end;"));
    dialogs->expect(DialogKind::Confirmation, QStringLiteral("Save Changes"), mrYes);
    first.spNewClick();
    EXPECT_TRUE(text(first).text().isEmpty());
    QFile saved(source);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("create procedure a is\nbegin null; null; end;\n"));

    dialogs->expect(DialogKind::Information, QStringLiteral("NO ACTIVE FILE!"), mrOk);
    first.spSaveClick();

    // A second editor: the first Load offers the history, a double click opens the file.
    TfmEditPL &second = openEditor();
    auto *list = control<QListWidget>(&second, "lbHistFile");
    second.spLoadClick();
    ASSERT_FALSE(list->isHidden());
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("PROC_A         ")));
    list->setCurrentRow(0);
    second.lbHistFileDblClick();
    EXPECT_TRUE(list->isHidden());
    EXPECT_EQ(second.CurrentFile, source);
    EXPECT_TRUE(text(second).text().contains(QStringLiteral("null; null;")));

    // Gone from the disk: the message, and the text stays.
    QFile::remove(source);
    second.spLoadClick();
    list->setCurrentRow(0);
    dialogs->expect(DialogKind::Information, QStringLiteral("File does not exists"), mrOk);
    second.lbHistFileDblClick();
    EXPECT_TRUE(text(second).text().contains(QStringLiteral("null; null;")));

    // Deleting the entry leaves no history: Load then opens the dialog.
    second.spLoadClick();
    list->setCurrentRow(0);
    dialogs->expect(DialogKind::OpenFile, QString(), mrCancel);
    second.findChild<QAction *>(QStringLiteral("miHistFileDelete"))->trigger();
    EXPECT_TRUE(second.history().entries().isEmpty());

    // Save As names the window; a cancelled Save As at closing keeps the window and its text.
    text(second).setText(QStringLiteral("begin null; end;"));
    dialogs->expect(DialogKind::SaveFile, QString(), mrOk, folder.filePath(QStringLiteral("copy")));
    second.spSaveAsClick();
    EXPECT_EQ(second.windowTitle(), QStringLiteral("copy.sql"));
    EXPECT_EQ(second.history().entries().size(), 0);  // Save As adds no history entry
    second.show();
    text(second).setText(QStringLiteral("begin changed; end;"));
    second.CurrentFile.clear();
    dialogs->expect(DialogKind::Confirmation, QStringLiteral("Save Changes"), mrYes);
    dialogs->expect(DialogKind::SaveFile, QString(), mrCancel);
    EXPECT_FALSE(second.close());
    EXPECT_EQ(text(second).text(), QStringLiteral("begin changed; end;"));
}

TEST_F(EditPlTest, TwinFinderSelectsTheTwinOfTheSelectedWord)
{
    DialogScript dialogs;
    TfmEditPL &editor = openEditor();
    text(editor).setText(QString::fromUtf8("-- čšž\r\nBEGIN\r\n  IF a THEN NULL; END IF;\r\nEND pkg;\r\nEND;\r\n"));
    const int begin = int(text(editor).text().indexOf(QLatin1String("BEGIN")));
    text(editor).selectCharacters(begin, begin + 5);
    control<QToolButton>(&editor, "spFindEQ")->click();
    EXPECT_EQ(text(editor).selectedText(), QStringLiteral("END"));
    EXPECT_EQ(caretLine(editor), 4);

    // Another word has no twin: the selection stays.
    text(editor).selectCharacters(begin + 19, begin + 23);
    control<QToolButton>(&editor, "spFindEQ")->click();
    EXPECT_EQ(text(editor).selectedText(), QStringLiteral("NULL"));

    // The IF of the second line closes on the same line.
    text(editor).selectCharacters(begin + 9, begin + 11);
    control<QToolButton>(&editor, "spFindEQ")->click();
    EXPECT_EQ(text(editor).selectedText(), QStringLiteral("END IF"));
}

namespace {

QStringList comboItems(const QComboBox *combo)
{
    QStringList items;
    for (int index = 0; index < combo->count(); ++index)
        items << combo->itemText(index);
    return items;
}

void selectRows(QTableWidget *grid, std::initializer_list<int> rows)
{
    grid->clearSelection();
    for (const int row : rows)
        grid->selectionModel()->select(grid->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

}  // namespace

TEST_F(EditPlTest, ToolsPanelListsTablesAndInsertsTheirColumns)
{
    DialogScript dialogs;
    TfmEditPL &editor = openEditor();
    editor.show();
    editor.move(100, 40);
    const int width = editor.width();
    control<QToolButton>(&editor, "spDataBase")->click();
    ASSERT_TRUE(editor.toolsPanelOpen());
    // The window moves left and grows by the panel as far as the screen lets it (this screen is
    // narrower than the 70 + 620 + 480 pixels asked for; tests/windows checks the fit).
    EXPECT_LT(editor.x(), 100);
    EXPECT_GT(editor.width(), width);

    // The users are listed with the logon user chosen; a table shows its columns.
    auto *users = control<QComboBox>(&editor, "lcbUsers");
    auto *tables = control<QComboBox>(&editor, "lcbTables");
    auto *columns = control<QTableWidget>(&editor, "sgColumns");
    EXPECT_TRUE(comboItems(users).contains(QStringLiteral("PORVIK")));
    EXPECT_EQ(users->currentText(), QStringLiteral("ZELK"));
    EXPECT_EQ(tables->currentIndex(), -1);
    EXPECT_TRUE(comboItems(tables).contains(QStringLiteral("PR107PAR")));
    EXPECT_FALSE(control<QPushButton>(&editor, "btConstraints")->isEnabled());
    tables->setCurrentIndex(tables->findText(QStringLiteral("ARTICLES")));
    ASSERT_EQ(columns->rowCount(), 5);
    EXPECT_EQ(columns->item(1, 0)->text() + u' ' + columns->item(1, 1)->text() + u' ' + columns->item(1, 2)->text(),
              QStringLiteral("CODE VARCHAR2 20"));

    // The selected rows from the top, behind a short clipboard text as the alias.
    QGuiApplication::clipboard()->setText(QStringLiteral("a."));
    text(editor).setText(QStringLiteral("select  from zelk.articles a"));
    text(editor).setCaretOffset(7);
    selectRows(columns, {2, 1});
    control<QToolButton>(&editor, "spInsert")->click();
    EXPECT_EQ(text(editor).text(), QStringLiteral("select a.CODE, a.NAME from zelk.articles a"));
    // A long clipboard text is no alias; a double click adds one name and a comma.
    QGuiApplication::clipboard()->setText(QStringLiteral("not an alias"));
    text(editor).setCaretOffset(7);
    emit columns->cellDoubleClicked(0, 1);
    EXPECT_EQ(text(editor).text(), QStringLiteral("select ARTICLE_ID,a.CODE, a.NAME from zelk.articles a"));

    // Another user lists its own tables and no columns until a table is chosen.
    users->setCurrentIndex(users->findText(QStringLiteral("PORVIK")));
    EXPECT_EQ(columns->rowCount(), 0);
    EXPECT_FALSE(comboItems(tables).contains(QStringLiteral("ARTICLES")));
    ASSERT_GT(tables->count(), 0);

    // Without the table-content window in this build the button says so.
    tables->setCurrentIndex(0);
    dialogs->expect(DialogKind::Information, QStringLiteral("Table construct.: this window is not part"), mrOk);
    control<QPushButton>(&editor, "btConstraints")->click();

    // Closing gives the window its width and place back and drops the lists.
    control<QToolButton>(&editor, "spUtilBack")->click();
    EXPECT_FALSE(editor.toolsPanelOpen());
    EXPECT_EQ(editor.x(), 100);
    EXPECT_EQ(editor.width(), width);
    EXPECT_EQ(users->count(), 0);
    EXPECT_EQ(tables->count(), 0);
}

TEST_F(EditPlTest, TemplatesAreFoundCopiedAndSavedOnTheMainSession)
{
    DialogScript dialogs;
    TfmEditPL &editor = openEditor();
    editor.show();
    control<QToolButton>(&editor, "spDataBase")->click();
    control<QToolButton>(&editor, "spUtilTemplate")->click();
    auto *code = control<QLineEdit>(&editor, "edTemplate");
    auto *description = control<QLineEdit>(&editor, "edDesc");
    auto *memo = control<QPlainTextEdit>(&editor, "meTemplate");
    auto *grid = control<QTableView>(&editor, "dbgTemplate");
    auto *save = control<QPushButton>(&editor, "btSaveTemplate");
    auto button = [&](const char *name) { return control<QPushButton>(&editor, name); };

    QTest::keyClicks(code, QStringLiteral("cur"));
    EXPECT_EQ(code->text(), QStringLiteral("CUR"));
    button("btFindTpl")->click();
    EXPECT_FALSE(grid->isHidden());
    EXPECT_EQ(code->text(), QStringLiteral("CURLOOP"));
    EXPECT_EQ(description->text(), QStringLiteral("Cursor loop"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("FOR r IN (SELECT * FROM dual) LOOP\n  NULL;\nEND LOOP;"));
    QTest::mouseDClick(memo->viewport(), Qt::LeftButton);
    EXPECT_TRUE(grid->isHidden());

    // Copy puts the template on lines of its own at the caret.
    text(editor).setText(QStringLiteral("BEGIN\r\nEND;"));
    text(editor).setCaretOffset(5);
    button("btCopy")->click();
    EXPECT_EQ(text(editor).lines(), (QStringList{"BEGIN", "FOR r IN (SELECT * FROM dual) LOOP", "  NULL;",
                                                 "END LOOP;", "", "END;"}));

    // A new template waits for the main session's commit.
    oracle::TOracleSession &second = other();
    auto stored = [&second] {
        return queryRows(second, QStringLiteral("select tpl_desc, tpl_cont from quvo_util.quvo_pl_tpl "
                                                "where tpl_sifra='MYTPL'"));
    };
    button("btNew")->click();
    EXPECT_TRUE(code->text().isEmpty());
    EXPECT_FALSE(button("btFindTpl")->isEnabled());
    EXPECT_FALSE(button("btUpdate")->isEnabled());
    EXPECT_TRUE(save->isEnabled());
    code->setText(QStringLiteral("MYTPL"));
    description->setText(QStringLiteral("Mine"));
    memo->setPlainText(QStringLiteral("NULL;\nNULL;"));
    save->click();
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(button("btFindTpl")->isEnabled() && button("btUpdate")->isEnabled() && button("btNew")->isEnabled());
    EXPECT_TRUE(stored().isEmpty());
    main->osOracle->Commit();
    EXPECT_EQ(stored(), QStringLiteral("Mine|NULL;\r\nNULL;"));

    // Update changes description and text of the code shown.
    button("btUpdate")->click();
    EXPECT_FALSE(button("btNew")->isEnabled());
    description->setText(QStringLiteral("Changed"));
    save->click();
    main->osOracle->Commit();
    EXPECT_EQ(stored(), QStringLiteral("Changed|NULL;\r\nNULL;"));

    // A code that exists: the server's error, and the buttons stay for another try.
    button("btNew")->click();
    code->setText(QStringLiteral("CURLOOP"));
    dialogs->expect(DialogKind::Error, QStringLiteral("ORA-00001"), mrOk);
    save->click();
    EXPECT_TRUE(save->isEnabled());
    EXPECT_FALSE(button("btFindTpl")->isEnabled());
    button("btCancel")->click();
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(code->text().isEmpty() && description->text().isEmpty());
    EXPECT_TRUE(button("btFindTpl")->isEnabled() && button("btUpdate")->isEnabled());

    // What is typed stops at 200 characters.
    memo->setPlainText(QString(199, u'x'));
    memo->moveCursor(QTextCursor::End);
    QTest::keyClicks(memo, QStringLiteral("yz"));
    EXPECT_EQ(memo->toPlainText(), QString(199, u'x') + u'y');
}

TEST_F(EditPlTest, CompareFileAndMacros)
{
    DialogScript dialogs;
    QTemporaryDir folder;
    const QString source = folder.filePath(QStringLiteral("other.sql"));
    ASSERT_TRUE(writeFile(source, "select 1\nfrom dual;\n"));
    main->currMacros = {"#`", "select * from :?", "/Loop", "FOR r IN :? LOOP", "END LOOP;"};
    QGuiApplication::clipboard()->setText(QStringLiteral("cur"));
    TfmEditPL &editor = openEditor();
    editor.show();
    control<QToolButton>(&editor, "spDataBase")->click();
    control<QToolButton>(&editor, "spUtilFile")->click();

    // The compare text: a chosen file, or nothing after a cancelled choice.
    auto &compare = *control<SqlCodeEditor>(&editor, "meCompare");
    dialogs->expect(DialogKind::OpenFile, QString(), mrOk, source);
    EXPECT_EQ(editor.OpenFile(), 1);
    EXPECT_EQ(compare.lines(), (QStringList{"select 1", "from dual;"}));
    compare.setCursorPosition(1, 0);
    QApplication::processEvents();
    EXPECT_EQ(control<QLabel>(&editor, "wpStatusLine")->text(), QStringLiteral("Line:2"));
    dialogs->expect(DialogKind::OpenFile, QString(), mrCancel);
    control<QToolButton>(&editor, "SpeedButton1")->click();
    EXPECT_TRUE(compare.text().isEmpty());

    // A popup macro on lines of its own, its ":?" from the clipboard.
    auto *popup = editor.findChild<QMenu *>(QStringLiteral("pmMacros"));
    ASSERT_NE(popup, nullptr);
    QAction *loop = editor.findChild<QAction *>(QStringLiteral("Macro1"));
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->text(), QStringLiteral("Loop"));
    loop->trigger();
    EXPECT_EQ(text(editor).lines(), (QStringList{"", "FOR r IN cur LOOP", "END LOOP;", ""}));

    // A held macro key types its macro, a tap its character.
    text(editor).clear();
    SqlCodeEditor &plsql = text(editor);
    qint64 now = 1000;
    editor.keyMacros()->setClock([&now] { return now; });
    plsql.setFocus();
    QTest::keyPress(&plsql, Qt::Key_QuoteLeft, Qt::NoModifier);
    now += 300;
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_QuoteLeft, Qt::NoModifier, QStringLiteral("`"), true);
    QApplication::sendEvent(&plsql, &repeat);
    QTest::keyRelease(&plsql, Qt::Key_QuoteLeft, Qt::NoModifier);
    EXPECT_EQ(plsql.text(), QStringLiteral("select * from cur"));
    QTest::keyClick(&plsql, Qt::Key_QuoteLeft);
    EXPECT_EQ(plsql.text(), QStringLiteral("select * from cur`"));
}

TEST_F(EditPlTest, ToolPagesInBothLanguages)
{
    DialogScript dialogs;
    for (const QString &language : {QStringLiteral("ENG"), QStringLiteral("SLO")}) {
        main->settings().currLanguage = language;
        TfmEditPL &editor = openEditor();
        editor.resize(620, 560);
        editor.show();
        text(editor).setText(kSpecAndBody);
        control<QToolButton>(&editor, "spDataBase")->click();
        auto *tables = control<QComboBox>(&editor, "lcbTables");
        tables->setCurrentIndex(tables->findText(QStringLiteral("ARTICLES")));
        const bool slovene = language == QStringLiteral("SLO");
        EXPECT_EQ(control<QPushButton>(&editor, "btConstraints")->text(),
                  slovene ? QStringLiteral("Konstrainti") : QStringLiteral("Table construct."));
        saveScreenshot(&editor, QStringLiteral("editpl_structure_") + language);
        control<QToolButton>(&editor, "spUtilTemplate")->click();
        control<QLineEdit>(&editor, "edTemplate")->setText(QStringLiteral("C"));
        control<QPushButton>(&editor, "btFindTpl")->click();
        EXPECT_EQ(control<QPushButton>(&editor, "btUpdate")->text(),
                  slovene ? QStringLiteral("&Popravi") : QStringLiteral("&Update"));
        saveScreenshot(&editor, QStringLiteral("editpl_template_") + language);
        control<QToolButton>(&editor, "spUtilFile")->click();
        control<SqlCodeEditor>(&editor, "meCompare")->setText(kSpecAndBody);
        saveScreenshot(&editor, QStringLiteral("editpl_file_") + language);
        delete &editor;
    }
}
