#include "workSheet_fixture.h"

#include "oracle/oracleDataSet.h"
#include "sqldev/getPict.h"
#include "sqldev/keyMacros.h"
#include "support/comboDropDown.h"
#include "support/screenshot.h"
#include "support/scriptedDialogs.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStringEncoder>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace quvo;
using namespace quvo::test;

namespace {

QAction *menuAction(QWidget *sheet, const char *name)
{
    return sheet->findChild<QAction *>(QString::fromLatin1(name));
}

int gridRows(TfmWorkSheet &sheet)
{
    auto *grid = sheet.findChild<QTableView *>(QStringLiteral("dbgSelect"));
    return grid && grid->model() ? grid->model()->rowCount() : -1;
}

QTreeWidgetItem *child(QTreeWidgetItem *parent, const QString &text)
{
    for (int i = 0; i < parent->childCount(); ++i)
        if (parent->child(i)->text(0) == text)
            return parent->child(i);
    return nullptr;
}

QTreeWidgetItem *root(QTreeWidget *tree, const char *text)
{
    return tree->findItems(QString::fromLatin1(text), Qt::MatchExactly).value(0);
}

void setCell(QTableWidget *grid, int row, int column, const QString &text)
{
    if (!grid->item(row, column))
        grid->setItem(row, column, new QTableWidgetItem);
    grid->item(row, column)->setText(text);
}

int findRow(QTableWidget *grid, int column, const QString &text)
{
    for (int row = 0; row < grid->rowCount(); ++row)
        if (grid->item(row, column) && grid->item(row, column)->text() == text)
            return row;
    return -1;
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

class WorkSheetAidsTest : public WorkSheetTest {
protected:
    void SetUp() override
    {
        WorkSheetTest::SetUp();
        main->settings().currOwner = QStringLiteral("ZELK");
    }

    // The block the call builder writes for `node`, its argument values typed first.
    QString prepareCall(TfmWorkSheet &sheet, QTreeWidgetItem *node, const QStringList &values = {})
    {
        sheet.tvSQLClick(node);
        auto *params = control<QTableWidget>(&sheet, "sgParams");
        for (int row = 0; row < values.size(); ++row)
            setCell(params, row, 3, values.at(row));
        control<QPushButton>(&sheet, "btInsert")->click();
        return editor(sheet).text();
    }

    TfmGetPict *doubleClick(TfmWorkSheet &sheet, int column)
    {
        auto *grid = control<QTableView>(&sheet, "dbgSelect");
        grid->setCurrentIndex(grid->model()->index(0, column));
        const qsizetype before = viewers.size();
        sheet.dbgSelectDblClick();
        return viewers.size() > before ? qobject_cast<TfmGetPict *>(viewers.last().data()) : nullptr;
    }

    void commit(TfmWorkSheet &sheet)
    {
        auto *commitButton = control<QPushButton>(&sheet, "btCommit");
        EXPECT_TRUE(commitButton->isEnabled());
        commitButton->click();
    }

    QTemporaryDir files;
};

TEST_F(WorkSheetAidsTest, TwoSheetsListThePopupMacrosAndKeyMacrosTypeIntoTheEditor)
{
    main->currMacros = {"#`", "select * from :?", "/Count rows", "select count(*)", "  from :?", "/Sessions",
                        "select sid from v$session"};
    QGuiApplication::clipboard()->setText(QStringLiteral("articles"));
    TfmWorkSheet &first = open();
    TfmWorkSheet &second = open();
    for (TfmWorkSheet *sheet : {&first, &second}) {
        auto *popup = sheet->findChild<QMenu *>(QStringLiteral("pmWorkMacros"));
        ASSERT_NE(popup, nullptr);
        ASSERT_NE(menuAction(sheet, "Macro2"), nullptr);
        EXPECT_EQ(menuAction(sheet, "Macro1")->text(), QStringLiteral("Count rows"));
    }
    // A popup macro is framed by line breaks; ":?" takes the clipboard's word.
    menuAction(&second, "Macro1")->trigger();
    EXPECT_EQ(editor(second).lines(), (QStringList{"", "select count(*)", "  from articles", ""}));
    run(second, editor(second).text());
    EXPECT_EQ(gridRows(second), 1);

    // A held macro key types its macro; a tap its character.
    SqlCodeEditor &work = editor(first);
    qint64 now = 1000;
    first.keyMacros()->setClock([&now] { return now; });
    work.setFocus();
    QTest::keyPress(&work, Qt::Key_QuoteLeft, Qt::NoModifier);
    now += 300;
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_QuoteLeft, Qt::NoModifier, QStringLiteral("`"), true);
    QApplication::sendEvent(&work, &repeat);
    QTest::keyRelease(&work, Qt::Key_QuoteLeft, Qt::NoModifier);
    EXPECT_EQ(work.text(), QStringLiteral("select * from articles"));
    QTest::keyClick(&work, Qt::Key_QuoteLeft);
    EXPECT_EQ(work.text(), QStringLiteral("select * from articles`"));
}

TEST_F(WorkSheetAidsTest, CallBuilderWritesBlocksThatRun)
{
    TfmWorkSheet &sheet = open();
    menuAction(&sheet, "FuncProcPackage1")->trigger();
    EXPECT_EQ(page(sheet), QStringLiteral("tabProcFunc"));
    EXPECT_EQ(control<QLineEdit>(&sheet, "edUser")->text(), QStringLiteral("ZELK"));
    auto *tree = control<QTreeWidget>(&sheet, "tvSQL");
    QTreeWidgetItem *getSequence = child(root(tree, "FUNCTION"), "zelk.GETSEQUENCE");
    QTreeWidgetItem *readPipe = child(root(tree, "PROCEDURE"), "zelk.READPIPE");
    QTreeWidgetItem *semaphor = child(root(tree, "PACKAGE"), "zelk.PCKSEMAPHOR");
    ASSERT_TRUE(getSequence && readPipe && semaphor);
    QTreeWidgetItem *shutdown = child(semaphor, "SHUTDOWNSEMAPHOR");
    ASSERT_NE(shutdown, nullptr);

    // GETSEQUENCE: the result row and its table argument.
    const QString sequence = prepareCall(sheet, getSequence, {QString(), QStringLiteral("ORDERS")});
    EXPECT_EQ(control<QTableWidget>(&sheet, "sgParams")->rowCount(), 2);
    EXPECT_TRUE(sequence.contains(QStringLiteral("dbms_output.put_line( to_char(zelk.GETSEQUENCE(")));
    run(sheet, sequence);
    EXPECT_EQ(page(sheet), QStringLiteral("TabRespSQL")) << memo(sheet, "meRespError").toStdString();
    bool number = false;
    memo(sheet, "meRespSQL").split(QLatin1Char('\n')).last().toLongLong(&number);
    EXPECT_TRUE(number) << memo(sheet, "meRespSQL").toStdString();

    // READPIPE: its OUT message is declared and passed to itself.
    const QString pipe = prepareCall(sheet, readPipe, {QStringLiteral("NO_SUCH_PIPE"), QStringLiteral("0")});
    EXPECT_TRUE(pipe.contains(QStringLiteral("P_MESSAGE VARCHAR2(200):='' ;")));
    EXPECT_TRUE(pipe.contains(QStringLiteral("P_MESSAGE=> P_MESSAGE")));
    run(sheet, pipe);
    EXPECT_EQ(page(sheet), QStringLiteral("TabRespSQL")) << memo(sheet, "meRespError").toStdString();

    // A package member without arguments: no grid, "()"; the same text twice.
    const QString once = prepareCall(sheet, shutdown);
    EXPECT_TRUE(control<QTableWidget>(&sheet, "sgParams")->isHidden());
    EXPECT_EQ(once, QStringLiteral("-- zelk.PCKSEMAPHOR.SHUTDOWNSEMAPHOR\nbegin \n  zelk.PCKSEMAPHOR.SHUTDOWNSEMAPHOR();\nend;")
                        .replace(QLatin1Char('\n'), QLatin1Char('\r')));
    EXPECT_EQ(prepareCall(sheet, shutdown), once);
    EXPECT_EQ(shutdown->text(0), QStringLiteral("SHUTDOWNSEMAPHOR"));

    // A filter narrows the tree; a server error leaves it usable.
    control<QLineEdit>(&sheet, "edFilter")->setText(QStringLiteral("GETSEQ"));
    control<QPushButton>(&sheet, "btRefresh")->click();
    EXPECT_EQ(root(tree, "FUNCTION")->childCount(), 1);
    EXPECT_EQ(root(tree, "PROCEDURE")->childCount(), 0);
}

TEST_F(WorkSheetAidsTest, SelectBuilderWritesFiltersAndALiveQuery)
{
    TfmWorkSheet &sheet = open();
    menuAction(&sheet, "PrepareSelectStatement1")->trigger();
    EXPECT_EQ(page(sheet), QStringLiteral("tabTabela"));
    EXPECT_EQ(control<QLineEdit>(&sheet, "edUserTabela")->text(), QStringLiteral("ZELK"));
    control<QLineEdit>(&sheet, "edFilterTabela")->setText(QStringLiteral("ART"));
    sheet.cbTabelaEnter();
    auto *tables = control<QComboBox>(&sheet, "cbTabela");
    EXPECT_EQ(tables->count(), 2);  // ARTICLES, ARTICLE_PICTURES
    tables->setCurrentText(QStringLiteral("ARTICLES"));
    auto *columns = control<QTableWidget>(&sheet, "sgColumns");
    EXPECT_FALSE(columns->isHidden());
    EXPECT_EQ(columns->rowCount(), 5);
    const int code = findRow(columns, 1, QStringLiteral("CODE"));
    const int price = findRow(columns, 1, QStringLiteral("PRICE"));
    const int name = findRow(columns, 1, QStringLiteral("NAME"));
    ASSERT_GE(code, 0);
    sheet.sgColumnsClick(code, 0);
    sheet.sgColumnsClick(name, 0);
    sheet.sgColumnsClick(name, 0);  // marked and unmarked again
    sheet.sgColumnsClick(price, 0);
    setCell(columns, code, 8, QStringLiteral("%-0%"));
    setCell(columns, price, 8, QStringLiteral(">1"));
    control<QPushButton>(&sheet, "btStavek")->click();
    EXPECT_EQ(editor(sheet).lines(), (QStringList{"select ", "xxx.code,xxx.price,rowid", " from ZELK.ARTICLES xxx",
                                                  "where CODE like '%-0%' and PRICE>1"}));
    run(sheet, editor(sheet).text());
    ASSERT_EQ(page(sheet), QStringLiteral("TabRespGrid")) << memo(sheet, "meRespError").toStdString();
    EXPECT_TRUE(sheet.gridDataSet()->CachedUpdates());  // editable
    const qint64 expected = scalar(*main->osOracle,
                                   QStringLiteral("select count(*) from zelk.articles where code like '%-0%' and price>1"))
                                .toLongLong();
    EXPECT_EQ(gridRows(sheet), expected);

    // Another table: its columns, the filters kept.
    tables->setCurrentText(QStringLiteral("ARTICLE_PICTURES"));
    EXPECT_EQ(columns->rowCount(), 3);
    EXPECT_EQ(columns->item(0, 0)->text(), QStringLiteral(" "));
}

// Entering the table combo lists the tables; the focus that comes back from its drop-down
// must not list them again under the item being chosen.
TEST_F(WorkSheetAidsTest, ATableChosenFromTheDropDownStaysChosenWithItsColumns)
{
    TfmWorkSheet &sheet = open();
    sheet.show();
    menuAction(&sheet, "PrepareSelectStatement1")->trigger();
    control<QLineEdit>(&sheet, "edFilterTabela")->setText(QStringLiteral("ART"));
    auto *tables = control<QComboBox>(&sheet, "cbTabela");
    auto *columns = control<QTableWidget>(&sheet, "sgColumns");
    EXPECT_EQ(tables->count(), 0);  // listed on entering

    ASSERT_TRUE(chooseFromDropDown(tables, QStringLiteral("ARTICLES")));
    EXPECT_EQ(tables->count(), 2);  // ARTICLES, ARTICLE_PICTURES
    EXPECT_EQ(tables->currentText(), QStringLiteral("ARTICLES"));
    EXPECT_FALSE(columns->isHidden());
    EXPECT_EQ(columns->rowCount(), 5);

    ASSERT_TRUE(chooseFromDropDown(tables, QStringLiteral("ARTICLE_PICTURES")));
    EXPECT_EQ(tables->currentText(), QStringLiteral("ARTICLE_PICTURES"));
    EXPECT_EQ(columns->rowCount(), 3);

    // Leaving and entering again lists the tables anew and keeps the chosen one.
    control<QLineEdit>(&sheet, "edFilterTabela")->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(focusInto(tables));
    EXPECT_EQ(tables->currentText(), QStringLiteral("ARTICLE_PICTURES"));
    EXPECT_EQ(columns->rowCount(), 3);
}

TEST_F(WorkSheetAidsTest, LiveQueryStringLiteralsAndHelp)
{
    DialogScript dialogs;
    TfmWorkSheet &sheet = open();
    editor(sheet).setText(QStringLiteral("'select code, name'#$D#$A'  from zelk.articles'#$A'where article_id = 1'"));
    menuAction(&sheet, "ConvertStringLiteral1")->trigger();
    EXPECT_EQ(editor(sheet).lines(), (QStringList{"select code, name", "  from zelk.articles", "where article_id = 1"}));
    control<QToolButton>(&sheet, "btLive")->click();
    EXPECT_TRUE(editor(sheet).text().contains(QStringLiteral("rowid"), Qt::CaseInsensitive));
    run(sheet, editor(sheet).text());
    EXPECT_EQ(gridRows(sheet), 1);
    EXPECT_TRUE(sheet.gridDataSet()->CachedUpdates());

    dialogs->expect(DialogKind::Error, QStringLiteral("C++ string literal"), mrOk);
    editor(sheet).setText(QStringLiteral("select 1 from dual"));
    menuAction(&sheet, "ConvertStringLiteral1")->trigger();
    EXPECT_EQ(editor(sheet).text(), QStringLiteral("select 1 from dual"));

    menuAction(&sheet, "mmHelp")->trigger();
    EXPECT_EQ(page(sheet), QStringLiteral("TabHelp"));
    EXPECT_TRUE(control<QTextBrowser>(&sheet, "reHints")->toPlainText().contains(QStringLiteral("INDEX_FFS")));
    control<QToolButton>(&sheet, "spSelExp")->click();
    EXPECT_EQ(control<QStackedWidget>(&sheet, "pcHelp")->currentWidget()->objectName(), QStringLiteral("reExamples"));
}

TEST_F(WorkSheetAidsTest, FilesKeepTheirEncodingAndTheOutputHasItsOwnFile)
{
    DialogScript dialogs;
    main->settings().currUnicode = true;
    TfmWorkSheet &sheet = open();
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    const QString source = files.filePath(QStringLiteral("Query.SQL"));
    const QByteArray sourceBytes = "select '\xE8" "as' from dual\r\nwhere 1 = 1\r\n";  // Windows-1250
    writeBytes(source, sourceBytes);

    dialogs->expect(DialogKind::OpenFile, QString(), mrOk, source);
    menuAction(&sheet, "Open2")->trigger();
    EXPECT_EQ(editor(sheet).lines().first(), QString::fromUtf8("select 'čas' from dual"));
    EXPECT_TRUE(sheet.windowTitle().endsWith(QStringLiteral("  FILE:") + source.toLower()));
    editor(sheet).setFocus();
    QApplication::processEvents();
    menuAction(&sheet, "Save2")->trigger();  // no dialog: the file is known
    EXPECT_EQ(fileBytes(source), sourceBytes);

    // The output memo: asked for a file on its first save, UTF-16LE without a byte-order mark.
    auto *output = control<QPlainTextEdit>(&sheet, "meRespSQL");
    output->setPlainText(QString::fromUtf8("první\nline 2"));
    output->setFocus();
    QApplication::processEvents();
    const QString outputFile = files.filePath(QStringLiteral("out.txt"));
    dialogs->expect(DialogKind::SaveFile, QString(), mrOk, outputFile);
    menuAction(&sheet, "Save2")->trigger();
    QStringEncoder utf16(QStringEncoder::Utf16LE);
    EXPECT_EQ(fileBytes(outputFile), QByteArray(utf16.encode(QString::fromUtf8("první\r\nline 2"))));
    output->appendPlainText(QStringLiteral("more"));
    menuAction(&sheet, "Save2")->trigger();  // the output's own file again
    EXPECT_TRUE(fileBytes(outputFile).endsWith(QByteArray(utf16.encode(QStringLiteral("\r\nmore")))));
    EXPECT_EQ(fileBytes(source), sourceBytes);
    EXPECT_EQ(sheet.currentFile, source);

    // Save As from the editor: a name without extension gets ".sql".
    editor(sheet).setFocus();
    QApplication::processEvents();
    dialogs->expect(DialogKind::SaveFile, QString(), mrOk, files.filePath(QStringLiteral("copy")));
    menuAction(&sheet, "SaveAs1")->trigger();
    EXPECT_EQ(fileBytes(files.filePath(QStringLiteral("copy.sql"))), sourceBytes);

    control<QToolButton>(&sheet, "spClearMemo")->click();
    EXPECT_TRUE(editor(sheet).text().isEmpty());
    EXPECT_TRUE(sheet.windowTitle().endsWith(QStringLiteral("  FILE:")));
    EXPECT_TRUE(sheet.currentFile.isEmpty());
    control<QPushButton>(&sheet, "spClear")->click();
    EXPECT_TRUE(output->toPlainText().isEmpty());
}

TEST_F(WorkSheetAidsTest, GridToTextAndTheMemoUnderTheGrid)
{
    main->settings().currDescriptor = QStringLiteral(";");
    TfmWorkSheet &sheet = open();
    run(sheet, QStringLiteral("select article_id, code, name from zelk.articles where article_id <= 2 order by 1"));
    control<QToolButton>(&sheet, "spConvertToAscii")->click();
    EXPECT_EQ(page(sheet), QStringLiteral("TabRespSQL"));
    EXPECT_TRUE(memo(sheet, "meRespSQL").endsWith(QStringLiteral(">>>\nARTICLE_ID   CODE   NAME   \n") + QString(80, '-')
                                                  + QStringLiteral("\n1;FL-001;Wheat flour 1 kg\n2;SG-002;Sugar 1 kg")))
        << memo(sheet, "meRespSQL").toStdString();
    EXPECT_TRUE(sheet.gridDataSet()->Eof());

    auto *memoUnder = control<QPlainTextEdit>(&sheet, "dbmMemo");
    sheet.dbgSelectTitleClick(2);
    EXPECT_FALSE(memoUnder->isHidden());
    control<QTableView>(&sheet, "dbgSelect")->setCurrentIndex(
        control<QTableView>(&sheet, "dbgSelect")->model()->index(1, 0));
    EXPECT_EQ(memoUnder->toPlainText(), QStringLiteral("Sugar 1 kg"));
    sheet.dbgSelectTitleClick(2);
    EXPECT_TRUE(memoUnder->isHidden());
    EXPECT_TRUE(memoUnder->isReadOnly());  // no ROWID: not editable

    // On a live query the memo edits its column, committed with the sheet.
    run(sheet, QStringLiteral("select article_id, description, rowid from zelk.article_pictures"));
    sheet.dbgSelectTitleClick(1);
    EXPECT_FALSE(memoUnder->isReadOnly());
    memoUnder->setPlainText(QStringLiteral("Edited\nin the memo"));
    commit(sheet);
    EXPECT_EQ(scalar(other(), QStringLiteral("select description from zelk.article_pictures")).toString(),
              QStringLiteral("Edited\r\nin the memo"));
}

TEST_F(WorkSheetAidsTest, PictureViewerShowsLoadsAndCommitsPicturesAndTexts)
{
    DialogScript dialogs;
    TfmWorkSheet &sheet = open();
    run(sheet, QStringLiteral("select article_id, picture, description, rowid from zelk.article_pictures"));
    ASSERT_EQ(gridRows(sheet), 1);
    EXPECT_EQ(doubleClick(sheet, 0), nullptr);  // a NUMBER column

    TfmGetPict *viewer = doubleClick(sheet, 1);
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->pImage);
    EXPECT_TRUE(viewer->popravljanje);
    const QPixmap shown = viewer->findChild<QLabel *>(QStringLiteral("DBImage"))->pixmap();
    EXPECT_EQ(shown.size(), QSize(16, 16));

    for (const char *name : {"photo.JPG", "plan.bmp"}) {
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        const QString path = files.filePath(QLatin1String(name));
        ASSERT_TRUE(image.save(path, QString::fromLatin1(name).endsWith(QLatin1String("bmp")) ? "BMP" : "JPG"));
        dialogs->expect(DialogKind::OpenFile, QString(), mrOk, path);
        viewer->findChild<QPushButton *>(QStringLiteral("LoadButton"))->click();
        EXPECT_EQ(viewer->findChild<QLabel *>(QStringLiteral("DBImage"))->pixmap().size(), QSize(8, 4));
        commit(sheet);
        EXPECT_EQ(scalar(other(), QStringLiteral("select picture from zelk.article_pictures")).toByteArray(), fileBytes(path))
            << name;
    }
    viewer->close();

    // A text column: the memo, and a text file loaded into it.
    TfmGetPict *text = doubleClick(sheet, 2);
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->pImage);
    auto *memo = text->findChild<QPlainTextEdit *>(QStringLiteral("DBMemo"));
    EXPECT_TRUE(memo->toPlainText().startsWith(QStringLiteral("Shown in the catalogue")));
    const QString textFile = files.filePath(QStringLiteral("about.TXT"));
    writeBytes(textFile, "First line\r\nsecond line");
    dialogs->expect(DialogKind::OpenFile, QString(), mrOk, textFile);
    text->findChild<QPushButton *>(QStringLiteral("LoadButton"))->click();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("First line\nsecond line"));
    text->close();
    commit(sheet);
    EXPECT_EQ(scalar(other(), QStringLiteral("select description from zelk.article_pictures")).toString(),
              QStringLiteral("First line\r\nsecond line"));

    // Without ROWID nothing can be loaded.
    run(sheet, QStringLiteral("select article_id, description from zelk.article_pictures"));
    TfmGetPict *refused = doubleClick(sheet, 1);
    ASSERT_NE(refused, nullptr);
    EXPECT_FALSE(refused->popravljanje);
    dialogs->expect(DialogKind::Error, QStringLiteral("does not select ROWID"), mrOk);
    refused->findChild<QPushButton *>(QStringLiteral("LoadButton"))->click();
    EXPECT_EQ(sheet.gridDataSet()->State(), oracle::dsBrowse);
}

TEST_F(WorkSheetAidsTest, NewPagesInBothLanguages)
{
    main->currMacros = {"/Count rows", "select count(*) from :?", "/Sessions", "select sid from v$session"};
    for (const QString &language : {QStringLiteral("ENG"), QStringLiteral("SLO")}) {
        main->settings().currLanguage = language;
        const bool slovene = language == QLatin1String("SLO");
        TfmWorkSheet &sheet = open();
        sheet.resize(900, 650);
        sheet.show();
        menuAction(&sheet, "FuncProcPackage1")->trigger();
        auto *tree = control<QTreeWidget>(&sheet, "tvSQL");
        prepareCall(sheet, child(root(tree, "PROCEDURE"), "zelk.READPIPE"), {"MY_PIPE", "0"});
        EXPECT_EQ(control<QPushButton>(&sheet, "btInsert")->text(), slovene ? QStringLiteral("&Pripravi stavek")
                                                                              : QStringLiteral("&Prepare Statement"));
        saveScreenshot(&sheet, QStringLiteral("worksheet_procedures_") + language);

        menuAction(&sheet, "PrepareSelectStatement1")->trigger();
        sheet.cbTabelaEnter();
        control<QComboBox>(&sheet, "cbTabela")->setCurrentText(QStringLiteral("ARTICLES"));
        sheet.sgColumnsClick(1, 0);
        setCell(control<QTableWidget>(&sheet, "sgColumns"), 1, 8, QStringLiteral("FL%"));
        control<QPushButton>(&sheet, "btStavek")->click();
        EXPECT_EQ(control<QTableWidget>(&sheet, "sgColumns")->horizontalHeaderItem(0)->text(),
                  slovene ? QStringLiteral("Prikaz") : QStringLiteral("Show"));
        saveScreenshot(&sheet, QStringLiteral("worksheet_select_") + language);

        menuAction(&sheet, "mmHelp")->trigger();
        saveScreenshot(&sheet, QStringLiteral("worksheet_help_hints_") + language);
        control<QToolButton>(&sheet, "spSelExp")->click();
        saveScreenshot(&sheet, QStringLiteral("worksheet_help_examples_") + language);

        auto *popup = sheet.findChild<QMenu *>(QStringLiteral("pmWorkMacros"));
        popup->popup(sheet.mapToGlobal(QPoint(100, 400)));
        saveScreenshot(popup, QStringLiteral("worksheet_macro_popup_") + language);
        popup->hide();

        run(sheet, QStringLiteral("select article_id, picture, description, rowid from zelk.article_pictures"));
        for (int column : {1, 2}) {
            TfmGetPict *viewer = doubleClick(sheet, column);
            ASSERT_NE(viewer, nullptr);
            viewer->resize(420, 300);
            EXPECT_EQ(viewer->findChild<QPushButton *>(QStringLiteral("LoadButton"))->text(),
                      column == 1 ? (slovene ? QString::fromUtf8("Naloži sliko") : QStringLiteral("Load Image"))
                                  : (slovene ? QString::fromUtf8("Naloži besedilo") : QStringLiteral("Load text")));
            saveScreenshot(viewer, QStringLiteral("picture_viewer_%1_").arg(column == 1 ? "image" : "text") + language);
            viewer->close();
        }
        control<QPushButton>(&sheet, "btRollback")->click();
    }
}
