#include "logon_fixture.h"

#include "app/connect.h"
#include "app/logon.h"
#include "common/iKript.h"
#include "common/iniFile.h"
#include "common/loginData.h"

#include <QApplication>
#include <QLabel>

using namespace quvo;
using namespace quvo::test;

namespace {

class ConnectDialog : public LogonTest {
protected:
    void SetUp() override
    {
        LogonTest::SetUp();
        host.monitor.connUser = QStringLiteral("ZELK");
        host.logonPasswords.connPassword = kSchemaPassword;
    }

    // A dialog of the main session, shown and filled by its activation.
    std::unique_ptr<TfmConnect> openMainDialog()
    {
        auto dialog = std::make_unique<TfmConnect>(host, &host.mainWindow);
        dialog->doaOracle = &host.session;
        dialog->connForm = &host.mainWindow;
        EXPECT_TRUE(showActive(*dialog));
        return dialog;
    }

    // Types a logon over what the activation filled in and presses Connect.
    static void logOn(TfmConnect &dialog, const QString &user, const QString &password)
    {
        ConnectControls controls(dialog);
        controls.edUser->setText(user);
        controls.edPassword->setText(password);
        QTest::mouseClick(controls.btConnect, Qt::LeftButton);
    }

    static bool accepted(const TfmConnect &dialog)
    {
        return !dialog.isVisible() && dialog.result() == QDialog::Accepted;
    }
};

TEST_F(ConnectDialog, GoodLogonShowsItAndSavesUserServerPasswordAndLoginData)
{
    auto dialog = openMainDialog();
    ConnectControls controls(*dialog);
    EXPECT_EQ(controls.edUser->text(), "ZELK");
    EXPECT_EQ(controls.edPassword->text(), kSchemaPassword);
    EXPECT_EQ(controls.cbDatabases->currentText(), "LOCAL");
    EXPECT_TRUE(controls.edPassword->hasFocus());

    controls.cbConnect->setChecked(true);
    dialog->setSaveLoginData(true);
    QTest::mouseClick(controls.btConnect, Qt::LeftButton);

    ASSERT_TRUE(accepted(*dialog));
    EXPECT_TRUE(host.session.Connected());
    EXPECT_EQ(host.session.LogonUser(), "ZELK");
    EXPECT_EQ(host.caption, "MAIN  (ZELK@LOCAL)");
    EXPECT_EQ(host.monitor.connUser, "ZELK");
    EXPECT_EQ(host.monitor.connServer, "LOCAL");
    EXPECT_EQ(host.monitor.currOwner, "ZELK");

    const IniFile monitorIni(monitorIniPath());
    EXPECT_EQ(monitorIni.readString("PL/SQL", "CURR_USER"), "ZELK");
    EXPECT_EQ(monitorIni.readString("PL/SQL", "CURR_SERVER"), "LOCAL");
    EXPECT_EQ(TKript::vzemiGeslo(monitorIni, "LOCAL", "ZELK"), kSchemaPassword);
    EXPECT_FALSE(monitorIni.readString("BAZA_LOCAL", "ZELK").contains(kSchemaPassword));

    const auto loginData = LoginDataStore().read();
    ASSERT_TRUE(loginData.has_value());
    EXPECT_EQ(loginData->user, "ZELK");
    EXPECT_EQ(loginData->password, kSchemaPassword);
    EXPECT_EQ(loginData->alias, "LOCAL");
}

TEST_F(ConnectDialog, UtilityUserTakesAndKeepsItsOwnPassword)
{
    sys({"create user quvo_util identified by \"Util#Pass2\"",
         "grant create session to quvo_util"});
    host.monitor.connUser = QStringLiteral("QUVO_UTIL");
    host.logonPasswords.connPasswordUtil = QStringLiteral("Util#Pass2");
    host.logonPasswords.connPassword = QStringLiteral("other");
    host.monitor.currOwner = QStringLiteral("ZELK");

    auto dialog = openMainDialog();
    EXPECT_EQ(ConnectControls(*dialog).edPassword->text(), "Util#Pass2");
    QTest::mouseClick(ConnectControls(*dialog).btConnect, Qt::LeftButton);

    ASSERT_TRUE(accepted(*dialog));
    EXPECT_EQ(host.logonPasswords.connPasswordUtil, "Util#Pass2");
    EXPECT_EQ(host.logonPasswords.connPassword, "other");
    EXPECT_EQ(host.monitor.currOwner, "QUVO_UTIL");
}

struct Refusal {
    const char *name;
    QString user;
    QString password;
    QString server;  // connServer before the dialog opens
    QString message;
};

// Every refused logon leaves the dialog open, the session logged off and the main
// window's logon values as they were.
TEST_F(ConnectDialog, RefusedLogonsKeepTheDialogOpenAndTheSessionOff)
{
    const Refusal cases[] = {
        {"wrong password", "ZELK", "wrong", "LOCAL", "ACCESS DENIED \r\n\r\nORA-01017"},
        {"empty password", "ZELK", "", "LOCAL", "Empty password or database!"},
        {"unknown database", "ZELK", "x", "NOWHERE",
         "ACCESS DENIED \r\n\r\nORA-12154: TNS:could not resolve the connect identifier "
         "specified (NOWHERE)"},
        // Without ZELK.REVU_USERS the check cannot be made, and that refuses.
        {"check fails", "demo_admin", kSchemaPassword, "LOCAL",
         "ACCESS DENIED \r\n\r\nORA-"},
    };
    for (const Refusal &refusal : cases) {
        SCOPED_TRACE(refusal.name);
        DialogScript dialogs;
        dialogs->expect(DialogKind::Error, refusal.message, mrOk);
        host.monitor.connServer = refusal.server;
        auto dialog = openMainDialog();
        logOn(*dialog, refusal.user, refusal.password);

        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(host.session.Connected());
        EXPECT_EQ(host.monitor.connUser, "ZELK");
        EXPECT_TRUE(host.caption.isEmpty());
    }
}

TEST_F(ConnectDialog, OnlyApplicationAdministratorsGetIn)
{
    installUsersTable();
    installUserCheckPackage();

    sys({"create user demo_other identified by \"" + kSchemaPassword.toStdString() + "\"",
         "grant create session to demo_other"});

    auto dialog = openMainDialog();
    // A clerk's row says no; a user without a row is no administrator either.
    for (const QString &user : {QStringLiteral("demo_clerk"), QStringLiteral("demo_other")}) {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Error,
                        "ACCESS DENIED \r\n\r\nUser " + user + " has no right of access.",
                        mrOk);
        logOn(*dialog, user, kSchemaPassword);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(host.session.Connected());
    }
    logOn(*dialog, "Demo_Admin", kSchemaPassword);
    EXPECT_TRUE(accepted(*dialog));
    EXPECT_EQ(host.session.LogonUser(), "DEMO_ADMIN");
    EXPECT_EQ(host.monitor.connUser, "DEMO_ADMIN");
}

TEST_F(ConnectDialog, BuiltInAccountsSkipTheCheckWhateverTheirCase)
{
    // No ZELK.REVU_USERS at all: only the built-in accounts can get in.
    host.monitor.currOwner = QStringLiteral("PORVIK");
    auto dialog = openMainDialog();
    logOn(*dialog, "zelk", kSchemaPassword);
    ASSERT_TRUE(accepted(*dialog));
    // "zelk," is not in the owner list (the test is case-sensitive); the owner stays.
    EXPECT_EQ(host.monitor.currOwner, "PORVIK");
    EXPECT_EQ(host.monitor.connUser, "ZELK");
    EXPECT_EQ(host.caption, "MAIN  (zelk@LOCAL)");
}

TEST_F(ConnectDialog, TheDeploymentNamesItsOwnBuiltInAccounts)
{
    IniFile monitorIni(monitorIniPath());
    monitorIni.writeString("PL/SQL", kBuiltInAccountsKey, "demo_clerk, SYS");
    monitorIni.save();

    auto dialog = openMainDialog();
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Error, "ACCESS DENIED \r\n\r\nORA-", mrOk);
        logOn(*dialog, "ZELK", kSchemaPassword);
        EXPECT_FALSE(host.session.Connected());
    }
    logOn(*dialog, "DEMO_CLERK", kSchemaPassword);
    EXPECT_TRUE(accepted(*dialog));
}

TEST_F(ConnectDialog, SysdbaLogsOnAsSysdbaAndOnlyThen)
{
    auto dialog = openMainDialog();
    ConnectControls controls(*dialog);
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Error, "ORA-28009", mrOk);
        logOn(*dialog, "sys", kSysPassword);
        EXPECT_FALSE(host.session.Connected());
    }
    controls.cbSysdba->setChecked(true);
    logOn(*dialog, "sys", kSysPassword);
    ASSERT_TRUE(accepted(*dialog));
    EXPECT_EQ(host.session.ConnectAs(), oracle::caSYSDBA);
    EXPECT_EQ(host.session.LogonUser(), "SYS");
}

TEST_F(ConnectDialog, SysoperLogsOnAsSysoperAndExcludesSysdba)
{
    auto dialog = openMainDialog();
    ConnectControls controls(*dialog);
    controls.cbSysdba->setChecked(true);
    controls.cbSysoper->setChecked(true);
    EXPECT_FALSE(controls.cbSysdba->isChecked()) << "one administrative mode at a time";
    logOn(*dialog, "sys", kSysPassword);
    ASSERT_TRUE(accepted(*dialog));
    EXPECT_EQ(host.session.ConnectAs(), oracle::caSYSOPER);
    EXPECT_EQ(host.session.LogonUser(), "PUBLIC");
}

TEST_F(ConnectDialog, AliasFileMapsTheChosenNameButTheLogonKeepsIt)
{
    // ZELK exists on LOCAL only, so a logon that gets in went through the mapping.
    createInstance(QStringLiteral("OTHER"));
    settings.writeFile("TNSNAMES.INI", "[ALIAS]\r\nOTHER=LOCAL\r\n");
    host.monitor.connServer = QStringLiteral("other");

    auto dialog = openMainDialog();
    ConnectControls controls(*dialog);
    EXPECT_EQ(controls.cbDatabases->currentText(), "OTHER");
    QTest::mouseClick(controls.btConnect, Qt::LeftButton);
    ASSERT_TRUE(accepted(*dialog));
    EXPECT_EQ(host.session.LogonDatabase(), "LOCAL");
    EXPECT_EQ(host.monitor.connServer, "OTHER");
    EXPECT_EQ(host.caption, "MAIN  (ZELK@OTHER)");
}

TEST_F(ConnectDialog, AliasFolderWithoutFinalSeparatorMapsNothing)
{
    createInstance(QStringLiteral("OTHER"));
    settings.writeFile("TNSNAMES.INI", "[ALIAS]\r\nOTHER=LOCAL\r\n");
    EXPECT_EQ(mappedAlias(settings.path() + "/", "OTHER"), "LOCAL");
    EXPECT_EQ(mappedAlias(settings.path() + "\\", "OTHER"), "LOCAL");
    EXPECT_EQ(mappedAlias(settings.path() + "/", "LOCAL"), "LOCAL");

    host.monitor.currTALMORADir = settings.path();
    host.monitor.connServer = QStringLiteral("OTHER");
    DialogScript dialogs;
    dialogs->expect(DialogKind::Error, "ORA-01017", mrOk);
    auto dialog = openMainDialog();
    QTest::mouseClick(ConnectControls(*dialog).btConnect, Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(ConnectDialog, WorkSheetSessionShowsTheLogonOnItsOwnWindow)
{
    oracle::TOracleSession sheetSession;
    QWidget sheet;
    auto dialog = std::make_unique<TfmConnect>(host, &host.mainWindow);
    dialog->doaOracle = &sheetSession;
    dialog->connForm = &sheet;
    dialog->connFormCaption = QStringLiteral("WorkSheet 1");
    ASSERT_TRUE(showActive(*dialog));
    logOn(*dialog, "system", kSysPassword);

    ASSERT_TRUE(accepted(*dialog));
    EXPECT_TRUE(sheetSession.Connected());
    EXPECT_FALSE(host.session.Connected());
    EXPECT_EQ(sheet.windowTitle(), "WorkSheet 1  (system@LOCAL)");
    EXPECT_TRUE(host.caption.isEmpty());
    EXPECT_EQ(host.monitor.connUser, "ZELK");
    sheetSession.LogOff();
}

TEST_F(ConnectDialog, ExitEndsTheProgramOnlyFromTheMainSession)
{
    oracle::TOracleSession sheetSession;
    TfmConnect sheetDialog(host, &host.mainWindow);
    sheetDialog.doaOracle = &sheetSession;
    ASSERT_TRUE(showActive(sheetDialog));
    QTest::mouseClick(ConnectControls(sheetDialog).btExit, Qt::LeftButton);
    EXPECT_FALSE(sheetDialog.isVisible());
    EXPECT_EQ(host.terminateCalls, 0);
    EXPECT_FALSE(sheetDialog.programExitRequested());

    auto mainDialog = openMainDialog();
    QTest::mouseClick(ConnectControls(*mainDialog).btExit, Qt::LeftButton);
    EXPECT_FALSE(mainDialog->isVisible());
    EXPECT_EQ(host.terminateCalls, 1);
    EXPECT_TRUE(mainDialog->programExitRequested());
}

TEST_F(ConnectDialog, AutomaticLogonConnectsBySelfAndCannotSave)
{
    TfmConnect dialog(host, &host.mainWindow);
    dialog.doaOracle = &host.session;
    dialog.setAutomatic(true);
    EXPECT_FALSE(ConnectControls(dialog).cbConnect->isEnabled());
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(host.session.Connected());
}

TEST_F(ConnectDialog, FailedAutomaticLogonWaitsForTheUser)
{
    host.logonPasswords.connPassword = QStringLiteral("wrong");
    TfmConnect dialog(host, &host.mainWindow);
    dialog.doaOracle = &host.session;
    dialog.setAutomatic(true);
    DialogScript dialogs;
    dialogs->expect(DialogKind::Error, "ORA-01017", mrOk);

    bool stillOpen = false;
    QTimer::singleShot(2500, &dialog, [&] {
        stillOpen = dialog.isVisible();
        dialog.reject();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(dialogs->requests().size(), 1) << "the timer fired again";
    EXPECT_FALSE(host.session.Connected());
}

TEST_F(ConnectDialog, SloveneDialog)
{
    host.monitor.currLanguage = QStringLiteral("SLO");
    auto dialog = openMainDialog();
    ConnectControls controls(*dialog);
    EXPECT_EQ(controls.cbConnect->text(), "Shrani:");
    EXPECT_EQ(dialog->findChild<QLabel *>("laUser")->text(), "Uporabnik:");
    EXPECT_EQ(dialog->findChild<QLabel *>("laPassword")->text(), "Geslo:");
    EXPECT_EQ(dialog->findChild<QLabel *>("laDatabase")->text(), "Baza:");
    EXPECT_EQ(controls.btConnect->text(), "Prijava");
    EXPECT_EQ(controls.btExit->text(), "Izhod");

    EXPECT_EQ(dialog->windowTitle(), "Prijava");

    DialogScript dialogs;
    dialogs->expect(DialogKind::Error, "NEDOVOLJEN DOSTOP \r\n\r\nORA-01017", mrOk);
    logOn(*dialog, "ZELK", "wrong");
    dialogs->expect(DialogKind::Error, "Prazno geslo ali baza!", mrOk);
    logOn(*dialog, "ZELK", "");
}

TEST(LogonRules, CurrentOwnerAfterLogon)
{
    struct Case {
        const char *owner;
        const char *typed;
        const char *expected;
    };
    const Case cases[] = {
        {"", "zelk", "zelk"},            // an empty owner takes the user as typed
        {"PORVIK", "zelk", "PORVIK"},    // the list test is case-sensitive
        {"PORVIK", "ZELK", "ZELK"},
        {"ZELK", "QUVO_UTIL", "QUVO_UTIL"},
        {"ZELK", "DEMO_ADMIN", "ZELK"},
        {"ZELK", "UTIL", "UTIL"},        // a plain text test: "UTIL," is in the list
    };
    for (const Case &c : cases)
        EXPECT_EQ(ownerAfterLogon(c.owner, c.typed), c.expected) << c.owner << " / " << c.typed;
}

TEST(LogonRules, BuiltInAccountsFromTheSettings)
{
    TempSettingsFolder settings;
    IniFile monitorIni(monitorIniPath());
    EXPECT_EQ(builtInAccounts(monitorIni), defaultBuiltInAccounts());
    EXPECT_TRUE(isBuiltInAccount("quvo_audit", builtInAccounts(monitorIni)));
    EXPECT_FALSE(isBuiltInAccount("DEMO_ADMIN", builtInAccounts(monitorIni)));

    monitorIni.writeString("PL/SQL", kBuiltInAccountsKey, " SYS ,, Demo_Admin ");
    EXPECT_EQ(builtInAccounts(monitorIni), QStringList({"SYS", "Demo_Admin"}));
    EXPECT_TRUE(isBuiltInAccount("demo_admin", builtInAccounts(monitorIni)));
    EXPECT_FALSE(isBuiltInAccount("ZELK", builtInAccounts(monitorIni)));
}

}  // namespace
