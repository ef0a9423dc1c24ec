#include "app/Main.h"
#include "app/logon.h"
#include "app/setup.h"
#include "support/scriptedDialogs.h"
#include "support/tempSettings.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quvo;
using quvo::test::DialogScript;
using quvo::test::TempSettingsFolder;

namespace {

const QByteArray kMacroFile = "#s\r\nselect * from :?\r\n#w\r\nwhere rownum < 10\r\n"
                              "/Count\r\nselect count(*)\r\n  from :?\r\n/Sessions\r\nselect sid from v$session\r\n";

class SetupMacros : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder.writeFile(QStringLiteral("QUVO_SQL.MCR"), kMacroFile);
        main.settings().currMacroFile = QStringLiteral("QUVO_SQL.MCR");
        setup = new TFmSetup(main, MainWindowLogonHost(main).passwords());
        setup->show();
    }
    void TearDown() override { delete setup.data(); }

    template <typename T> T *control(const char *name) { return setup->control<T>(name); }
    QTableWidget *keys() { return control<QTableWidget>("sgMacro"); }
    QTableWidget *popups() { return control<QTableWidget>("sgMC"); }
    QString text(QTableWidget *grid, int row, int column)
    {
        return grid->item(row, column) ? grid->item(row, column)->text() : QString();
    }
    void click(const char *button) { control<QToolButton>(button)->click(); }
    std::string saved() const { return folder.readFile(QStringLiteral("QUVO_SQL.MCR")).toStdString(); }

    TempSettingsFolder folder;
    TfmMain main{QStringList()};
    QPointer<TFmSetup> setup;
};

}  // namespace

TEST_F(SetupMacros, ReadsTheFileIntoBothPagesAndSavesItUnchanged)
{
    DialogScript dialogs;
    control<QAction>("mmShortCuts")->trigger();
    EXPECT_EQ(control<QStackedWidget>("pcSetup")->currentWidget()->objectName(), QStringLiteral("TabSM"));
    EXPECT_EQ(control<QLabel>("laStat")->text(), QStringLiteral("Shortcuts"));
    ASSERT_EQ(keys()->rowCount(), 2);
    EXPECT_EQ(text(keys(), 1, 0), QStringLiteral("w"));
    EXPECT_EQ(text(keys(), 1, 1), QStringLiteral("where rownum < 10"));

    control<QAction>("mmMacros")->trigger();
    EXPECT_EQ(control<QLabel>("laStat")->text(), QStringLiteral("Macro"));
    EXPECT_EQ(control<QStackedWidget>("pcMacros")->currentWidget()->objectName(), QStringLiteral("Tab1Macro"));
    ASSERT_EQ(popups()->rowCount(), 2);
    EXPECT_EQ(control<QPlainTextEdit>("meMacro")->toPlainText(), QStringLiteral("select count(*)\n  from :?"));
    popups()->setCurrentCell(1, 0);
    EXPECT_EQ(control<QPlainTextEdit>("meMacro")->toPlainText(), QStringLiteral("select sid from v$session"));

    dialogs->expect(DialogKind::Information, QStringLiteral("successfuly saved"), mrOk);
    click("spSave");
    EXPECT_EQ(saved(), kMacroFile.toStdString());
}

TEST_F(SetupMacros, NewDeleteMoveAndEditedBodiesReachTheFile)
{
    DialogScript dialogs;
    control<QAction>("mmShortCuts")->trigger();
    click("spNew");
    EXPECT_EQ(keys()->rowCount(), 3);
    EXPECT_EQ(keys()->currentRow(), 2);
    keys()->setItem(2, 0, new QTableWidgetItem(QStringLiteral("o")));
    keys()->setItem(2, 1, new QTableWidgetItem(QStringLiteral("order by 1")));
    keys()->setCurrentCell(0, 0);
    click("spDelete");
    EXPECT_EQ(text(keys(), 0, 0), QStringLiteral("w"));

    control<QAction>("mmMacros")->trigger();
    popups()->verticalHeader()->moveSection(1, 0);  // "Sessions" first, with its body
    popups()->setCurrentCell(popups()->verticalHeader()->logicalIndex(0), 0);
    EXPECT_EQ(control<QPlainTextEdit>("meMacro")->toPlainText(), QStringLiteral("select sid from v$session"));
    control<QPlainTextEdit>("meMacro")->setPlainText(QStringLiteral("select sid, serial#\nfrom v$session"));
    click("spNew");
    EXPECT_TRUE(control<QPlainTextEdit>("meMacro")->toPlainText().isEmpty());
    popups()->setItem(2, 0, new QTableWidgetItem(QStringLiteral("Dual")));
    control<QPlainTextEdit>("meMacro")->setPlainText(QStringLiteral("select 1 from dual"));

    // Unsaved edits survive the window being shown again.
    setup->hide();
    setup->show();
    EXPECT_EQ(text(popups(), 2, 0), QStringLiteral("Dual"));

    dialogs->expect(DialogKind::Information, QStringLiteral("successfuly saved"), mrOk);
    click("spSave");
    EXPECT_EQ(saved(), std::string("#w\r\nwhere rownum < 10\r\n#o\r\norder by 1\r\n"
                                  "/Sessions\r\nselect sid, serial#\r\nfrom v$session\r\n/Count\r\nselect count(*)\r\n  from :?\r\n"
                                  "/Dual\r\nselect 1 from dual\r\n"));

    // Down to one data row, Delete does nothing.
    control<QAction>("mmShortCuts")->trigger();
    click("spDelete");
    click("spDelete");
    EXPECT_EQ(keys()->rowCount(), 1);
}

TEST_F(SetupMacros, SplittingLinesAreAskedAboutAndWriteErrorsReported)
{
    DialogScript dialogs;
    control<QAction>("mmMacros")->trigger();
    control<QPlainTextEdit>("meMacro")->setPlainText(QStringLiteral("select count(*)\n/* all rows */ from :?"));
    dialogs->expect(DialogKind::Confirmation, QStringLiteral("/* all rows */ from :?"), mrNo);
    click("spSave");
    EXPECT_EQ(saved(), kMacroFile.toStdString());

    dialogs->expect(DialogKind::Confirmation, QStringLiteral("\"Count\""), mrYes);
    dialogs->expect(DialogKind::Information, QStringLiteral("successfuly saved"), mrOk);
    click("spSave");
    EXPECT_NE(saved().find("/* all rows */"), std::string::npos);

    control<QLineEdit>("edShortFile")->setText(folder.file(QStringLiteral("missing/folder/X.MCR")));
    dialogs->expect(DialogKind::Confirmation, QString(), mrYes);
    dialogs->expect(DialogKind::Error, QStringLiteral("Error on Writing to file ") + folder.file(QStringLiteral("missing/folder/X.MCR")) + QStringLiteral(" !"), mrOk);
    click("spSave");
    EXPECT_EQ(keys()->rowCount(), 2);  // the grids keep their rows
    EXPECT_EQ(main.settings().currMacroFile, QStringLiteral("QUVO_SQL.MCR"));
}

TEST(SetupMacrosMain, ParsedOnceAndOfferedToEveryWindow)
{
    TempSettingsFolder folder;
    TfmMain main{QStringList()};
    main.currMacros = {"/One", "1", "#k", "K"};
    QMenu first;
    QMenu second;
    QWidget owner;
    main.preberiMacroTipke(&owner, &first, [](int) {});
    main.currMacros = {"/Changed", "2"};  // parsed once per run
    main.preberiMacroTipke(&owner, &second, [](int) {});
    ASSERT_EQ(second.actions().size(), 1);
    EXPECT_EQ(second.actions().first()->text(), QStringLiteral("One"));
    EXPECT_EQ(main.windowContext().macros()->keys, QStringLiteral("k"));
}

TEST(SetupMacrosLanguages, MacroPagesInBothLanguages)
{
    for (const char *language : {"ENG", "SLO"}) {
        TempSettingsFolder folder;
        folder.writeFile(QStringLiteral("QUVO_SQL.MCR"), kMacroFile);
        folder.writeFile(QStringLiteral("MONITOR.INI"), QByteArray("[PL/SQL]\r\nCURR_LANGUAGE=") + language + "\r\n");
        TfmMain main{QStringList()};
        main.settings().currMacroFile = QStringLiteral("QUVO_SQL.MCR");
        QPointer<TFmSetup> setup = new TFmSetup(main, MainWindowLogonHost(main).passwords());
        setup->show();
        const bool slovene = QLatin1String(language) == QLatin1String("SLO");
        const QString folderShots = qEnvironmentVariable("QUVO_SCREENSHOT_DIR");
        setup->control<QAction>("mmShortCuts")->trigger();
        EXPECT_EQ(setup->control<QLabel>("laStat")->text(), slovene ? QString::fromUtf8("Okrajšave") : QStringLiteral("Shortcuts"));
        EXPECT_EQ(setup->control<QTableWidget>("sgMacro")->horizontalHeaderItem(0)->text(),
                  slovene ? QStringLiteral("Tipka") : QStringLiteral("Key"));
        if (!folderShots.isEmpty())
            setup->grab().save(folderShots + QStringLiteral("/setup_shortcuts_") + QLatin1String(language) + QStringLiteral(".png"));
        setup->control<QAction>("mmMacros")->trigger();
        EXPECT_EQ(setup->control<QLabel>("laStat")->text(), slovene ? QStringLiteral("Makroji") : QStringLiteral("Macro"));
        if (!folderShots.isEmpty())
            setup->grab().save(folderShots + QStringLiteral("/setup_popup_macros_") + QLatin1String(language) + QStringLiteral(".png"));
        delete setup.data();
    }
}
