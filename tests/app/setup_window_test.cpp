#include "app/Main.h"
#include "app/logon.h"
#include "app/setup.h"
#include "common/iniFile.h"
#include "common/secretStore.h"
#include "oracle/oci/ociLibrary.h"
#include "support/eventually.h"
#include "support/scriptedDialogs.h"
#include "support/tempSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace quvo;
using quvo::test::DialogScript;
using quvo::test::TempSettingsFolder;
using suite::eventually;

namespace {

MonitorSettings readBack(const TempSettingsFolder &folder, const TfmMain &main)
{
    MonitorSettings settings;
    readMonitorSettings(IniFile(folder.file("MONITOR.INI")),
                        ScreenMetrics{100000, 100000, main.width()}, settings);
    return settings;
}

// The settings window as the main window opens it, on the main window's logon passwords.
TFmSetup *openSetup(TfmMain &main)
{
    return new TFmSetup(main, MainWindowLogonHost(main).passwords());
}

void type(TFmSetup &setup, const char *edit, const QString &text)
{
    auto *control = setup.control<QLineEdit>(edit);
    ASSERT_NE(control, nullptr) << edit;
    control->setText(text);
}

void choose(TFmSetup &setup, const char *combo, const QString &text)
{
    auto *control = setup.control<QComboBox>(combo);
    ASSERT_NE(control, nullptr) << combo;
    control->setCurrentText(text);
}

TEST(SetupWindow, SavesEveryKeyAsChangedAndReadsItBack)
{
    TempSettingsFolder folder;
    TfmMain main{QStringList()};
    QPointer<TFmSetup> setup = openSetup(main);
    setup->show();
    type(*setup, "edDateFormat", "DD.MM.YY");
    type(*setup, "edUser", "PORVIK");
    type(*setup, "edPassword", "NotInFile1");
    type(*setup, "edPasswordUtil", "NotInFile2");
    type(*setup, "edServer", "TEST");
    setup->control<QCheckBox>("cbSavePassword")->setChecked(true);
    type(*setup, "edTalmoraUser", "JN");
    type(*setup, "edLanguage", "SLO");
    type(*setup, "edLastnik", "ZELK");
    choose(*setup, "cbForceOCI", "Yes");
    type(*setup, "edDesc", "#9");
    type(*setup, "edMDQDir", "/q/mdq");
    type(*setup, "edMDQFile", "last.mdq");
    type(*setup, "edPartDir", "/q/part");
    type(*setup, "edPartFile", "part.sql");
    type(*setup, "edPLDir", "/q/pl");
    type(*setup, "edPLFont", "Courier New");
    type(*setup, "edVerUser", "VOWNER");
    type(*setup, "edVerType", "PACKAGE,TRIGGER");
    type(*setup, "edVerFile", "/q/v.VER");
    type(*setup, "edPrProject", "P1");
    type(*setup, "edPrType", "PACKAGE");
    type(*setup, "edScriptDir", "/q/scripts");
    type(*setup, "edScriptFile", "upd.sql");
    type(*setup, "edMacroFile", "my.mcr");
    type(*setup, "edRefreshDir", "/q/rfs");
    type(*setup, "edCompareDir", "/q/sfg");
    setup->control<QCheckBox>("cbSmall")->click();
    type(*setup, "edTop", "123");
    type(*setup, "edLeft", "45");
    type(*setup, "edComment", "/q/comments");
    type(*setup, "edShowLog", "LONG,SHORT");
    type(*setup, "edLoader", "imp");
    type(*setup, "edLargeRB", "RBBIG");
    type(*setup, "edTalmoraDir", "/q/tns/");
    choose(*setup, "cbCharSet", "RUSSIAN");
    setup->control<QCheckBox>("cbUnicode")->setChecked(true);
    type(*setup, "edCubeCompany", "K9");
    type(*setup, "edOracleClient", " /opt/oracle/instantclient ");
    setup->control<QPushButton>("btSaveToDisk")->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(setup.isNull() || !setup->isVisible());

    const MonitorSettings s = readBack(folder, main);
    EXPECT_EQ(s.currentDateFormat, "DD.MM.YY");
    EXPECT_EQ(s.connUser, "PORVIK");
    EXPECT_EQ(s.connServer, "TEST");
    EXPECT_EQ(s.CurrentUserIpl, "JN");
    EXPECT_EQ(s.currLanguage, "SLO");
    EXPECT_EQ(s.currOwner, "ZELK");
    EXPECT_EQ(s.currForceOCI, "Yes");
    EXPECT_EQ(s.currOracleClient, "/opt/oracle/instantclient");
    EXPECT_EQ(oracle::oci_driver::OciLibrary::configuredLocation(), "/opt/oracle/instantclient");
    oracle::oci_driver::OciLibrary::setConfiguredLocation(QString());
    EXPECT_EQ(s.currDescriptor, "#9");
    EXPECT_EQ(s.CurrentMDQInitDir, "/q/mdq");
    EXPECT_EQ(s.CurrentMDQLast, "last.mdq");
    EXPECT_EQ(s.CurrentPartInitDir, "/q/part");
    EXPECT_EQ(s.CurrentPartFile, "part.sql");
    EXPECT_EQ(s.CurrentEditInitDir, "/q/pl");
    EXPECT_EQ(s.currEditPLFont, "Courier New");
    EXPECT_EQ(s.currVerOwner, "VOWNER");
    EXPECT_EQ(s.currVerType, "PACKAGE,TRIGGER");
    EXPECT_EQ(s.currVerFile, "/q/v.VER");
    EXPECT_EQ(s.CurrentActiveProject, "P1");
    EXPECT_EQ(s.CurrentActiveType, "PACKAGE");
    EXPECT_EQ(s.currentScriptDir, "/q/scripts");
    EXPECT_EQ(s.currentScript, "upd.sql");
    EXPECT_EQ(s.currMacroFile, "my.mcr");
    EXPECT_EQ(s.currentRefreshDir, "/q/rfs");
    EXPECT_EQ(s.CurrentCheckInitDir, "/q/sfg");
    EXPECT_EQ(s.currMinimizedMain, "D");
    EXPECT_EQ(s.currMinTop, 123);
    EXPECT_EQ(s.currMinLeft, 45);
    EXPECT_EQ(s.currCommentsFile, "/q/comments/");
    EXPECT_EQ(s.currShowLogType, "LONG,SHORT");
    EXPECT_EQ(s.currLoader, "imp");
    EXPECT_EQ(s.currLargeRBName, "RBBIG");
    EXPECT_EQ(s.currTALMORADir, "/q/tns/");
    EXPECT_EQ(s.currCharset, "RUSSIAN");
    EXPECT_TRUE(s.currUnicode);
    EXPECT_EQ(s.currCubeCompany, "K9");
    EXPECT_EQ(s.currShrani, "IVC0");
    EXPECT_EQ(s.CurrStructureSelected, "D");

    const QByteArray text = folder.readFile("MONITOR.INI");
    EXPECT_FALSE(text.contains("NotInFile"));
    EXPECT_TRUE(text.contains("CURR_PASSWORD=xxxxx"));
    // The main window holds what was applied.
    EXPECT_EQ(MainWindowLogonHost(main).passwords().connPassword, "NotInFile1");
    EXPECT_EQ(main.settings().currOwnerFile, "ZELK");
    // With passwords stored, the next start reads the user's password back.
    TfmMain next{QStringList()};
    EXPECT_EQ(next.settings().connUser, "PORVIK");
    EXPECT_EQ(MainWindowLogonHost(next).passwords().connPassword, "NotInFile1");
}

// The last version of this server and user is shown and recorded through the store: the
// other servers' entries stay, a changed name moves to the end.
TEST(SetupWindow, LastVersionOfThisServerAndUser)
{
    TempSettingsFolder folder;
    folder.writeFile("MONITOR.INI", "[PL/SQL]\r\nCURR_USER=ZELK\r\nCURR_SERVER=PROD\r\n"
                                    "VER_LAST=#PROD/ZELK/UPD_6##TEST/ZELK/UPD_1#\r\n");
    TfmMain main{QStringList()};
    QPointer<TFmSetup> setup = openSetup(main);
    auto *edit = setup->control<QLineEdit>("edLastVer");
    EXPECT_EQ(edit->text(), "UPD_6");
    edit->setText("upd_7");
    setup->btSaveToDiskClick();
    EXPECT_EQ(main.settings().currLastVer, "#TEST/ZELK/UPD_1##PROD/ZELK/UPD_7#");
    EXPECT_TRUE(folder.readFile("MONITOR.INI").contains("VER_LAST=#TEST/ZELK/UPD_1##PROD/ZELK/UPD_7#"));
    delete setup.data();
}

TEST(SetupWindow, UntouchedSaveKeepsValuesAndVersionTypes)
{
    TempSettingsFolder folder;
    folder.writeFile("MONITOR.INI",
                     "[PL/SQL]\r\nVER_TYPE=PACKAGE BODY\r\nVER_LAST=#PROD/ZELK=V12#\r\n"
                     "CURR_EDIT_WIDTH=640\r\nCURR_UNICODE=n\r\nCURR_COMMENT_DIR=\r\n");
    TfmMain main{QStringList()};
    QPointer<TFmSetup> setup = openSetup(main);
    setup->autoSave = true;
    setup->show();
    ASSERT_TRUE(eventually([&] { return setup.isNull() || !setup->isVisible(); }));

    const MonitorSettings s = readBack(folder, main);
    EXPECT_EQ(s.currVerType, "PACKAGE BODY");
    EXPECT_EQ(s.currLastVer, "#PROD/ZELK=V12#");
    EXPECT_EQ(s.currEditWidth, 640);
    EXPECT_TRUE(s.currUnicode);
    EXPECT_TRUE(folder.readFile("MONITOR.INI").contains("CURR_UNICODE=Y"));
    // The comments folder became the program's folder at start-up.
    EXPECT_EQ(s.currCommentsFile, folder.path() + "/");
}

TEST(SetupWindow, FontOfEditGroupWinsAndEmptyCommentsFolderBecomesASeparator)
{
    TempSettingsFolder folder;
    TfmMain main{QStringList()};
    QPointer<TFmSetup> setup = openSetup(main);
    choose(*setup, "cbEditPLFont", "Courier New");
    type(*setup, "edPLFont", "Monospace");
    type(*setup, "edComment", "");
    setup->control<QPushButton>("btChangeParam")->click();
    EXPECT_EQ(main.settings().currEditPLFont, "Monospace");
    EXPECT_EQ(main.settings().currCommentsFile, "/");
    delete setup.data();
}

TEST(SetupWindow, ShrunkMainWindowSavesItsPresentPosition)
{
    TempSettingsFolder folder;
    folder.writeFile("MONITOR.INI", "[PL/SQL]\r\nCURR_MIN_TOP=100\r\nCURR_MIN_LEFT=50\r\n");
    TfmMain main{QStringList()};
    main.toggleMainPanel(true);
    main.move(70, 80);
    QPointer<TFmSetup> setup = openSetup(main);
    EXPECT_EQ(setup->control<QLineEdit>("edTop")->text(), "80");
    EXPECT_EQ(setup->control<QLineEdit>("edLeft")->text(), "70");
    setup->btSaveToDiskClick();
    const MonitorSettings s = readBack(folder, main);
    EXPECT_EQ(s.currMinTop, 80);
    EXPECT_EQ(s.currMinLeft, 70);
}

TEST(SetupWindow, InvalidDescriptorIsRefusedAndReset)
{
    TempSettingsFolder folder;
    TfmMain main{QStringList()};
    QPointer<TFmSetup> setup = openSetup(main);
    DialogScript dialogs;
    dialogs->expect(DialogKind::Error, "After # there must be a valid number", mrOk);
    type(*setup, "edDesc", "#x9");
    setup->edDescExit();
    EXPECT_EQ(setup->control<QLineEdit>("edDesc")->text(), ",");
    type(*setup, "edDesc", "#124");
    setup->edDescExit();  // a valid code: no message
    EXPECT_EQ(setup->control<QLineEdit>("edDesc")->text(), "#124");
    delete setup.data();
}

TEST(SetupWindow, StoredPasswordFieldsGoToTheSecretStoreOnly)
{
    TempSettingsFolder folder;
    TfmMain main{QStringList()};
    QPointer<TFmSetup> setup = openSetup(main);
    EXPECT_EQ(setup->control<QLineEdit>("edCodePassword1")->placeholderText(), "(not set)");
    type(*setup, "edCodePassword1", "Code1Secret");
    type(*setup, "edDesKey", "K3y4D3s!");
    setup->btSaveToDiskClick();

    const SecretStore store;
    EXPECT_EQ(store.secret(secret::kCodePassword1), "Code1Secret");
    EXPECT_EQ(store.secret(secret::kDesKey), "K3y4D3s!");
    EXPECT_FALSE(folder.readFile("MONITOR.INI").contains("Code1Secret"));

    // A later window never shows the value, and leaving the field empty keeps it.
    QPointer<TFmSetup> again = openSetup(main);
    auto *field = again->control<QLineEdit>("edCodePassword1");
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_EQ(field->placeholderText(), "(stored)");
    again->btSaveToDiskClick();
    EXPECT_EQ(SecretStore().secret(secret::kCodePassword1), "Code1Secret");
}

TEST(SetupWindow, SloveneCaptions)
{
    TempSettingsFolder folder;
    folder.writeFile("MONITOR.INI", "[PL/SQL]\r\nCURR_LANGUAGE=SLO\r\n");
    TfmMain main{QStringList()};
    QPointer<TFmSetup> setup = openSetup(main);
    EXPECT_EQ(setup->control<QLabel>("laUser")->text(), "Uporabnik:");
    EXPECT_EQ(setup->control<QLabel>("laPasswordUtil")->text(), "Geslo util:");
    EXPECT_EQ(setup->control<QLabel>("laMDQDir")->text(), "Tren.direktorij:");
    EXPECT_EQ(setup->control<QPushButton>("btChangeParam")->text(), "S&premeni");
    EXPECT_EQ(setup->control<QPushButton>("btSaveToDisk")->text(), "&Shrani");
    EXPECT_EQ(setup->control<QAction>("mmSpecial")->text(), "&Specialne nastavitve");
    delete setup.data();
}

// A language saved in the settings window speaks at once: in the main window's menus, tool
// hints and caption, and in the windows opened afterwards; choosing it back restores English.
TEST(SetupWindow, SavedLanguageAppliesWithoutARestart)
{
    TempSettingsFolder folder;
    TfmMain main{QStringList()};
    const QString englishCaption = main.windowTitle();
    for (const char *language : {"SLO", "ANG"}) {
        SCOPED_TRACE(language);
        const bool slovene = QLatin1String(language) == QLatin1String("SLO");
        QPointer<TFmSetup> setup = openSetup(main);
        type(*setup, "edLanguage", QLatin1String(language));
        setup->btSaveToDiskClick();
        EXPECT_EQ(main.action("mmExit")->text(), slovene ? "&Konec" : "E&xit");
        EXPECT_EQ(main.action("tbExit")->toolTip(), slovene ? "Izhod iz programa" : "Exit");
        EXPECT_EQ(main.action("mmRefreshTables")->isVisible(), !slovene);
        EXPECT_TRUE(main.windowTitle().startsWith(main.texts().nizMain));
        EXPECT_EQ(main.windowTitle() == englishCaption, !slovene);
        EXPECT_EQ(main.windowContext().texts.slovene, slovene);
        EXPECT_EQ(main.texts().nizExit, slovene ? "&Izhod" : "E&xit");
        delete setup.data();
    }
}

// Windows that are open when the language changes keep theirs, and saving says so in the new
// language; a window kept hidden for the next request is made anew in the new language.
TEST(SetupWindow, SavedLanguageSaysWhatKeepsTheFormerOne)
{
    TempSettingsFolder folder;
    TfmMain main{QStringList()};
    QStringList madeIn;
    for (const char *windowClass : {"TfmPipes", "TfmLock"}) {
        main.windowRegistry().provide(QLatin1String(windowClass), [&madeIn](const WindowContext &context) {
            madeIn.append(context.texts.slovene ? u"SLO"_qs : u"ENG"_qs);
            return new QWidget;
        });
    }
    main.ORACLEVersion = u"12"_qs;
    QPointer<QWidget> open = main.openToolWindow(u"mmPipe"_qs);
    QPointer<QWidget> kept = main.openToolWindow(u"mmLock"_qs);
    ASSERT_TRUE(open && kept);
    kept->close();

    DialogScript dialogs;
    dialogs->expect(DialogKind::Information, u"ostanejo v prej"_qs, 0);
    QPointer<TFmSetup> setup = openSetup(main);
    type(*setup, "edLanguage", u"SLO"_qs);
    setup->btSaveToDiskClick();
    delete setup.data();
    EXPECT_TRUE(eventually([&] { return kept.isNull(); }));
    main.openToolWindow(u"mmLock"_qs);
    EXPECT_EQ(madeIn, (QStringList{u"ENG"_qs, u"ENG"_qs, u"SLO"_qs}));

    delete open.data();
}

}  // namespace

namespace {

TEST(SetupWindow, SpecialPageWithoutTheParameterTableSaysSo)
{
    TempSettingsFolder folder;
    TfmMain main{QStringList()};
    QPointer<TFmSetup> setup = openSetup(main);
    setup->show();
    setup->mmSpecialClick();
    EXPECT_TRUE(setup->control<QLineEdit>("edSysVersion")->text().isEmpty());
    setup->control<QLineEdit>("edSysVersion")->setText("19.3");
    DialogScript dialogs;
    dialogs->expect(DialogKind::Error, "QUVO_UTIL.TALMORASYS doesn't exists", mrOk);
    setup->control<QPushButton>("sysSysSave")->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(setup.isNull() || !setup->isVisible());
}

}  // namespace
