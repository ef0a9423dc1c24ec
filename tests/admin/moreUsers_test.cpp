// The hosted-installations window offscreen on a demo installation with two hosted
// installations: its lists, modes and details, the invalid objects of an installation, its
// users, the clean-up of script rows, the copy of an installation's script log, and passwords
// that stay in the password store.
#include "admin/adminWindows.h"
#include "admin/moreUsers.h"
#include "admin/moreUsersLogic.h"

#include "app/Main.h"
#include "common/CThemedDBGrid.h"
#include "common/hostedInstallations.h"
#include "common/iKript.h"
#include "common/sharedOps.h"
#include "oracle/localDbFixture.h"
#include "sqldev/sqlDevWindows.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleNavigator.h"
#include "support/demoInstance.h"
#include "support/newWindows.h"
#include "support/scriptedDialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyleOptionComboBox>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace quvo;
using quvo::test::DialogScript;
using quvo::test::kDemoPassword;

namespace {

class MoreUsersTest : public oracle::test::LocalDbTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::copyDemoInstance(m_settings.path())) << "the demo installation could not be built";
        const QString variant =
            test::applyDemoVariant(m_settings.path() + QStringLiteral("/localdb/LOCAL"),
                                   QStringLiteral("hosted_installations.sql"));
        ASSERT_TRUE(variant.isEmpty()) << variant.toStdString();
        for (const char *user : {"DUDA1", "ZIDE1", "DUDA2", "ZIDE2"})
            storeInstallationPassword(QStringLiteral("LOCAL"), QLatin1String(user), kDemoPassword);
        main = std::make_unique<TfmMain>(QStringList());
        main->osOracle->SetLogonUsername(QStringLiteral("ZELK"));
        main->osOracle->SetLogonPassword(kDemoPassword);
        main->osOracle->SetLogonDatabase(QStringLiteral("LOCAL"));
        main->osOracle->LogOn();
        ASSERT_TRUE(main->changeDateFormat(QStringLiteral("DD.MM.YYYY")));
        main->settings().connUser = QStringLiteral("ZELK");
        main->settings().connServer = QStringLiteral("LOCAL");
        main->settings().CurrentUserIpl = QStringLiteral("QUV");
    }

    void TearDown() override
    {
        delete window.data();
        main.reset();
        LocalDbTest::TearDown();
    }

    TfmMoreUsers &open()
    {
        MoreUsersHooks hooks;
        hooks.setReplacementUsers = [this](const QString &zelk, const QString &porvik) {
            replacement = {zelk, porvik};
        };
        hooks.openScriptRunner = [this](const QString &script) { runnerScripts.append(script); };
        hooks.substituteScript = [this](const QString &text) {
            return zamenjave(text, QStringLiteral("SKRIPTA"), {replacement.first, replacement.second});
        };
        window = new TfmMoreUsers(main->windowContext(), hooks);
        window->resize(1000, 640);
        window->show();
        return *window;
    }

    template <typename T>
    T *control(const char *name)
    {
        T *found = window->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            ADD_FAILURE() << "no control " << name;
        return found;
    }

    void click(const char *name) { control<QAbstractButton>(name)->click(); }
    void showTab(const char *name) { control<QTabWidget>("pcMU")->setCurrentWidget(control<QWidget>(name)); }

    // The grid's cells of one column, top to bottom.
    QStringList column(const char *grid, const QString &field)
    {
        QAbstractItemModel *model = control<TThemedDBGrid>(grid)->model();
        int index = -1;
        for (int c = 0; c < model->columnCount(); ++c) {
            if (model->headerData(c, Qt::Horizontal).toString().compare(field, Qt::CaseInsensitive) == 0)
                index = c;
        }
        QStringList cells;
        if (index < 0)
            return {QStringLiteral("<no column ") + field + QLatin1Char('>')};
        while (model->canFetchMore({}))
            model->fetchMore({});
        for (int row = 0; row < model->rowCount(); ++row)
            cells.append(model->index(row, index).data().toString());
        return cells;
    }

    // The texts the grid draws in one column, as its delegate gives them.
    QStringList shown(const char *grid, const QString &field)
    {
        struct DrawnText : QStyledItemDelegate {
            static QString of(QAbstractItemDelegate *delegate, const QModelIndex &index)
            {
                QStyleOptionViewItem option;
                static_cast<DrawnText *>(static_cast<QStyledItemDelegate *>(delegate))->initStyleOption(&option, index);
                return option.text;
            }
        };
        TThemedDBGrid *view = control<TThemedDBGrid>(grid);
        const int index = int(headers(grid).indexOf(field));
        QStringList texts;
        for (int row = 0; index >= 0 && row < view->model()->rowCount(); ++row)
            texts << DrawnText::of(view->itemDelegate(), view->model()->index(row, index));
        return texts;
    }

    QStringList headers(const char *grid)
    {
        QAbstractItemModel *model = control<TThemedDBGrid>(grid)->model();
        QStringList names;
        for (int c = 0; c < model->columnCount(); ++c)
            names.append(model->headerData(c, Qt::Horizontal).toString());
        return names;
    }

    void clickRow(const char *grid, int row)
    {
        TThemedDBGrid *view = control<TThemedDBGrid>(grid);
        const QModelIndex cell = view->model()->index(row, 1);
        view->setCurrentIndex(cell);
        emit view->clicked(cell);
    }

    QString sql(const QString &query)
    {
        oracle::TOracleQuery read;
        read.SetSession(main->osOracle);
        read.SQL.SetText(query);
        read.Execute();
        QStringList rows;
        for (; !read.Eof(); read.Next())
            rows.append(read.FieldAsString(0));
        return rows.join(QLatin1Char(','));
    }

    // Runs statements as SYSTEM and commits them.
    void asSystem(std::initializer_list<const char *> statements)
    {
        auto &system = logOn(QStringLiteral("SYSTEM"), kDemoPassword);
        for (const char *statement : statements)
            exec(system, QString::fromLatin1(statement));
        system.Commit();
    }

    std::unique_ptr<TfmMain> main;
    QPointer<TfmMoreUsers> window;
    QPair<QString, QString> replacement;
    QStringList runnerScripts;
};

TEST_F(MoreUsersTest, OpensOnTheExecutedScriptsOfTheNewestDayAndChoosesTheFirstInstallation)
{
    open();
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("Več uporabnikov-hosting"));
    EXPECT_EQ(control<QLineEdit>("eddatumOD")->text(), QStringLiteral("11.12.2026"));
    // Default status set "EN": the installation with a failed and an unexecuted statement.
    EXPECT_EQ(column("dbgInstall", "USERNAME"), QStringList({"DUDA1"}));
    EXPECT_EQ(column("dbgNapake", "SCRIPT_STAT"), QStringList({"E", "N"}));
    EXPECT_EQ(column("dbgSkripte", "SCRIPT_NAME"), QStringList({"UPD_2"}));
    control<TThemedDBGrid>("dbgNapake")->setCurrentIndex(control<TThemedDBGrid>("dbgNapake")->model()->index(0, 0));
    EXPECT_EQ(control<QPlainTextEdit>("meScriptErr")->toPlainText(), QStringLiteral("ORA-00942: table or view does not exist"));
    EXPECT_EQ(replacement, qMakePair(QStringLiteral("DUDA1"), QStringLiteral("ZIDE1")));
}

TEST_F(MoreUsersTest, StatusSetsOrdersAndTheMissingScriptsMode)
{
    open();
    control<QLineEdit>("eddatumOD")->setText(QStringLiteral("01.12.2026"));
    const struct {
        bool executed, failed, notExecuted;
        QStringList installations;
    } cases[] = {
        {true, false, false, {"DUDA1"}},
        {false, false, false, {}},
        {false, true, false, {"DUDA1"}},
    };
    for (const auto &c : cases) {
        control<QAbstractButton>("cbIzvedeno")->setChecked(c.executed);
        control<QAbstractButton>("cbNapake")->setChecked(c.failed);
        control<QAbstractButton>("cbNeizvedeno")->setChecked(c.notExecuted);
        click("btOsvezi");
        EXPECT_EQ(column("dbgInstall", "USERNAME"), c.installations) << c.executed << c.failed << c.notExecuted;
    }
    ASSERT_EQ(control<QComboBox>("cbZap")->count(), 4);
    control<QComboBox>("cbZap")->setCurrentText(QStringLiteral("INSTANCA"));
    click("rbManjkajoce");
    click("btOsvezi");
    EXPECT_FALSE(control<QWidget>("meScriptCont")->isVisible());
    EXPECT_EQ(column("dbgInstall", "USERNAME"), QStringList({"DUDA2"}));
    EXPECT_EQ(column("dbgNapake", "SCRIPT_NAME"), QStringList({"UPD_1", "UPD_2"}));
    control<QAbstractButton>("rbManjkajoce")->click();
    EXPECT_TRUE(control<QAbstractButton>("rbManjkajoce")->isChecked()) << "the mode stays";

    // Double-click opens the runner on the missing script.
    auto *napake = control<TThemedDBGrid>("dbgNapake");
    napake->setCurrentIndex(napake->model()->index(1, 0));
    emit napake->doubleClicked(napake->model()->index(1, 0));
    EXPECT_EQ(runnerScripts, QStringList({"UPD_2"}));
}

TEST_F(MoreUsersTest, DetailFollowsClicksAndArrowKeys)
{
    open();
    control<QLineEdit>("eddatumOD")->setText(QStringLiteral("01.12.2026"));
    control<QAbstractButton>("cbIzvedeno")->setChecked(true);
    oracle::TOracleQuery insert;
    insert.SetSession(main->osOracle);
    insert.SQL.SetText(QStringLiteral("insert into quvo_util.quvo_exs values ('UPD_1',1,'X','x',null,'DUDA2',"
                                      "to_date('05.12.2026','DD.MM.YYYY'))"));
    insert.Execute();
    main->osOracle->Commit();
    click("btOsvezi");
    ASSERT_EQ(column("dbgInstall", "USERNAME"), QStringList({"DUDA1", "DUDA2"}));
    EXPECT_EQ(column("dbgNapake", "SCRIPT_OWNER").value(0), QStringLiteral("DUDA1"));
    clickRow("dbgInstall", 1);
    EXPECT_EQ(column("dbgNapake", "SCRIPT_OWNER"), QStringList({"DUDA2"}));
    QTest::keyClick(control<TThemedDBGrid>("dbgInstall"), Qt::Key_Up);
    EXPECT_EQ(column("dbgNapake", "SCRIPT_OWNER").value(0), QStringLiteral("DUDA1"));
}

TEST_F(MoreUsersTest, InvalidObjectsOfAnInstallationInCompileOrderWithTheirSource)
{
    open();
    showTab("tsInvalid");
    clickRow("dbgPrevedi", 0);
    EXPECT_EQ(control<QLabel>("laLastnik")->text(), QStringLiteral("DUDA1"));
    EXPECT_EQ(column("DBGUserNapake", "OBJECT_NAME"), QStringList({"GETSEQUENCE", "PCKSTOCK", "PCKSTOCK", "V_GONE"}));
    EXPECT_EQ(column("DBGUserNapake", "OBJECT_TYPE"), QStringList({"FUNCTION", "PACKAGE", "PACKAGE BODY", "VIEW"}));
    auto *objects = control<TThemedDBGrid>("DBGUserNapake");
    objects->setCurrentIndex(objects->model()->index(3, 0));
    emit objects->clicked(objects->model()->index(3, 0));
    EXPECT_EQ(control<QPlainTextEdit>("meProcedura")->toPlainText(),
              QStringLiteral("CREATE OR REPLACE VIEW V_GONE AS SELECT A FROM DUDA1.GONE"));
    objects->setCurrentIndex(objects->model()->index(1, 0));
    emit objects->clicked(objects->model()->index(1, 0));
    EXPECT_TRUE(control<QPlainTextEdit>("meProcedura")->toPlainText().startsWith(
        u"CREATE OR REPLACE PACKAGE DUDA1.PCKSTOCK IS\n  FUNCTION onHand"_qs))
        << control<QPlainTextEdit>("meProcedura")->toPlainText().toStdString();

    click("spInvalidPorvik");
    EXPECT_FALSE(control<QAbstractButton>("spInvalidZelk")->isChecked());
    EXPECT_EQ(control<QLabel>("laLastnik")->text(), QStringLiteral("ZIDE1"));
    EXPECT_TRUE(column("DBGUserNapake", "OBJECT_NAME").isEmpty());
    EXPECT_EQ(replacement, qMakePair(QStringLiteral("DUDA1"), QStringLiteral("ZIDE1")));

    control<QAbstractButton>("cbSamoInvalidni")->setChecked(true);
    click("btInvalidOsvezi");
    EXPECT_EQ(column("dbgPrevedi", "USERNAME"), QStringList({"DUDA1"}));

    showTab("tsNapake");
    EXPECT_EQ(column("DBGrid1", "OWNER"), QStringList({"DUDA1"}));
    EXPECT_EQ(column("DBGrid2", "POZ"), QStringList({"@", "A", "B", "C"}));
}

TEST(MoreUsersLogic, CompileStatementsByTheTrimmedType)
{
    EXPECT_EQ(compileStatement("PACKAGE     ", "DUDA1", "PCKSTOCK"), "ALTER PACKAGE \"DUDA1\".\"PCKSTOCK\" COMPILE PACKAGE");
    EXPECT_EQ(compileStatement("PACKAGE BODY     ", "DUDA1", "PCKSTOCK"), "ALTER PACKAGE \"DUDA1\".\"PCKSTOCK\" COMPILE BODY");
    EXPECT_EQ(compileStatement("VIEW     ", "DUDA1", "V_GONE"), "ALTER VIEW \"DUDA1\".\"V_GONE\" COMPILE ");
}

// With the tables back, compiling the owner's invalid objects leaves none; re-creating them
// on the installation's own session does the same and puts the replacement users back.
TEST_F(MoreUsersTest, InvalidObjectsAreCompiledOrReCreatedOnTheInstallation)
{
    DialogScript dialogs;
    auto &system = logOn(QStringLiteral("SYSTEM"), kDemoPassword);
    const auto bringTablesBack = [&] {
        exec(system, "create table duda1.table_keys (table_name varchar2(30), last_key number)");
        exec(system, "create table duda1.gone (a number)");
    };
    const QString invalid = QStringLiteral("select count(*) from all_objects where owner = 'DUDA1' and status = 'INVALID'");
    bringTablesBack();
    open();
    showTab("tsNapake");
    click("btPrevediInvalide");
    EXPECT_TRUE(column("DBGrid2", "OBJECT_NAME").isEmpty());
    EXPECT_EQ(sql(invalid), QStringLiteral("0"));

    exec(system, "drop table duda1.gone");
    exec(system, "drop table duda1.table_keys");
    for (const char *object : {"function duda1.getsequence", "package duda1.pckstock", "view duda1.v_gone"})
        exec(system, QStringLiteral("alter %1 compile").arg(QLatin1String(object)));
    bringTablesBack();
    ASSERT_NE(sql(invalid), QStringLiteral("0"));
    showTab("tsInvalid");
    clickRow("dbgPrevedi", 0);
    click("btPrevediVse");
    EXPECT_EQ(sql(invalid), QStringLiteral("0"));
    EXPECT_EQ(replacement, qMakePair(QStringLiteral("DUDA1"), QStringLiteral("ZIDE1")));
    EXPECT_TRUE(control<QPlainTextEdit>("meProcedura")->toPlainText().isEmpty());
}

// The re-creation stops at the view whose table is gone; the objects re-created before it are
// valid by then, and the list read again shows only what still is invalid.
TEST_F(MoreUsersTest, ListIsReadAgainAfterAReCreationThatStoppedOnAnError)
{
    asSystem({"create table duda1.table_keys (table_name varchar2(30), last_key number)"});
    open();
    showTab("tsInvalid");
    clickRow("dbgPrevedi", 0);
    ASSERT_TRUE(column("DBGUserNapake", "OBJECT_NAME").contains(QStringLiteral("GETSEQUENCE")));
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Error, QStringLiteral("ORA-00942"), mrOk);
        click("btPrevediVse");
    }
    EXPECT_EQ(sql("select status from all_objects where owner = 'DUDA1' and object_name = 'GETSEQUENCE'"),
              QStringLiteral("VALID"));
    const QStringList listed = column("DBGUserNapake", "OBJECT_NAME");
    EXPECT_FALSE(listed.contains(QStringLiteral("GETSEQUENCE"))) << listed.join(u',').toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("V_GONE"))) << listed.join(u',').toStdString();
    EXPECT_EQ(replacement, qMakePair(QStringLiteral("DUDA1"), QStringLiteral("ZIDE1")));
}

TEST_F(MoreUsersTest, UsersOfAnInstallationArePlainNewNames)
{
    open();
    showTab("tsUporabniki");
    clickRow("dbgInst", 0);
    EXPECT_EQ(column("dbgUpor", "USERNAME"), QStringList({"I1ANA"}));
    auto *navigator = window->findChild<oracle::TOracleNavigator *>(QStringLiteral("DBNavigator2"));
    ASSERT_TRUE(navigator);
    auto *users = control<TThemedDBGrid>("dbgUpor");
    const auto addUser = [&](const QString &name) {
        navigator->BtnClick(oracle::nbInsert);
        const int nameColumn = headers("dbgUpor").indexOf(QStringLiteral("USERNAME"));
        users->model()->setData(users->model()->index(0, nameColumn), name);
        navigator->BtnClick(oracle::nbPost);
    };
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Error, QString::fromUtf8("Ime uporabnika ni veljavno: x; drop user zelk"), mrOk);
        dialogs->expect(DialogKind::Error, QString::fromUtf8("Izbrani uporabnik že obstaja ! Index: 1  I2BOR"), mrOk);
        addUser(QStringLiteral("x; drop user zelk"));
        navigator->BtnClick(oracle::nbCancel);
        addUser(QStringLiteral("i2bor"));
        navigator->BtnClick(oracle::nbCancel);
    }
    addUser(QStringLiteral("i1nova"));
    EXPECT_EQ(sql(QStringLiteral("select userindex||username from quvo_util.quvo_inst_users order by 1")),
              QStringLiteral("1I1ANA,1I1NOVA,2I2BOR"));
    EXPECT_EQ(sql(QStringLiteral("select username from all_users where username='I1NOVA'")), QStringLiteral("I1NOVA"));
    oracle::TOracleSession asNewUser;
    asNewUser.SetLogonUsername(QStringLiteral("I1NOVA"));
    asNewUser.SetLogonPassword(QStringLiteral("I1NOVA"));
    asNewUser.SetLogonDatabase(QStringLiteral("LOCAL"));
    EXPECT_THROW(asNewUser.LogOn(), oracle::EOracleError) << "the name is no password";

    // Deleting the row drops the user first.
    const int newRow = int(column("dbgUpor", "USERNAME").indexOf(QStringLiteral("I1NOVA")));
    ASSERT_GE(newRow, 0);
    users->setCurrentIndex(users->model()->index(newRow, 0));
    navigator->BtnClick(oracle::nbDelete);
    EXPECT_EQ(sql(QStringLiteral("select count(*) from all_users where username='I1NOVA'")), QStringLiteral("0"));
    main->osOracle->Rollback();
    EXPECT_EQ(sql(QStringLiteral("select username from quvo_util.quvo_inst_users where userindex=1")),
              QStringLiteral("I1ANA"));
}

// The navigator's + gives the new users row its installation's number at once, for the second
// installation as for the first.
TEST_F(MoreUsersTest, NewUsersRowShowsItsInstallationBeforeItIsPosted)
{
    open();
    showTab("tsUporabniki");
    auto *navigator = window->findChild<oracle::TOracleNavigator *>(QStringLiteral("DBNavigator2"));
    ASSERT_TRUE(navigator);
    QToolButton *plus = nullptr;
    for (QToolButton *button : navigator->findChildren<QToolButton *>())
        if (button->text() == QLatin1String("+"))
            plus = button;
    ASSERT_TRUE(plus);
    for (int row : {0, 1}) {
        clickRow("dbgInst", row);
        QTest::mouseClick(plus, Qt::LeftButton);
        const QStringList numbers = column("dbgUpor", "USERINDEX");
        EXPECT_EQ(numbers.value(control<TThemedDBGrid>("dbgUpor")->currentIndex().row()), QString::number(row + 1))
            << numbers.join(u',').toStdString();
        navigator->BtnClick(oracle::nbCancel);
    }
}

// A user that cannot be created, or that could not be given CONNECT, shows the server's error
// and keeps neither the row nor the user.
TEST_F(MoreUsersTest, FailedCreateUserOrGrantRefusesTheRowAndLeavesNoUser)
{
    open();
    showTab("tsUporabniki");
    clickRow("dbgInst", 0);
    auto *navigator = window->findChild<oracle::TOracleNavigator *>(QStringLiteral("DBNavigator2"));
    ASSERT_TRUE(navigator);
    auto *users = control<TThemedDBGrid>("dbgUpor");
    const struct {
        const char *user, *fault;
        int code;
    } cases[] = {{"i1ena", "create user I1ENA", 1031}, {"i1dva", "grant connect to I1DVA", 1919}};
    for (const auto &c : cases) {
        asSystem({QStringLiteral("begin sys.localdb_test.inject_fault('%1', %2); end;")
                      .arg(QLatin1String(c.fault))
                      .arg(c.code)
                      .toLatin1()
                      .constData()});
        {
            DialogScript dialogs;
            dialogs->expect(DialogKind::Error, QStringLiteral("ORA-0%1").arg(c.code), mrOk);
            navigator->BtnClick(oracle::nbInsert);
            const int nameColumn = headers("dbgUpor").indexOf(QStringLiteral("USERNAME"));
            users->model()->setData(users->model()->index(0, nameColumn), QLatin1String(c.user));
            navigator->BtnClick(oracle::nbPost);
        }
        navigator->BtnClick(oracle::nbCancel);
        const QString name = QString::fromLatin1(c.user).toUpper();
        EXPECT_EQ(sql(QStringLiteral("select count(*) from all_users where username='%1'").arg(name)), QStringLiteral("0"))
            << c.user;
        main->osOracle->Rollback();
        EXPECT_EQ(sql(QStringLiteral("select count(*) from quvo_util.quvo_inst_users where username='%1'").arg(name)),
                  QStringLiteral("0"))
            << c.user;
    }
}

// Two runs of one day are told apart: the installation grids show the time of the last run, in
// a column wide enough for it; the order box shows its longest item whole.
TEST_F(MoreUsersTest, InstallationGridsShowTheTimeOfTheLastRun)
{
    asSystem({"update quvo_util.quvo_instalations set lastscriptdate = "
              "to_date('12.12.2026 14:05:09', 'DD.MM.YYYY HH24:MI:SS') where userindex = 1"});
    open();
    const QString when = QStringLiteral("12.12.2026 14:05:09");
    for (const char *grid : {"dbUsers", "dbgPrevedi", "dbgInst", "dbgInstall"}) {
        const QStringList dates = shown(grid, QStringLiteral("LASTSCRIPTDATE"));
        EXPECT_TRUE(dates.contains(when)) << grid << dates.join(u'|').toStdString();
        auto *view = control<TThemedDBGrid>(grid);
        // The grid as the user sees it: on its page.
        for (QWidget *page = view; page; page = page->parentWidget())
            if (auto *tabs = qobject_cast<QTabWidget *>(page->parentWidget() ? page->parentWidget()->parentWidget() : nullptr))
                tabs->setCurrentWidget(page);
        QCoreApplication::processEvents();
        // The narrow grid of the invalid objects' page shares its width among all its columns.
        if (QLatin1String(grid) == QLatin1String("dbgPrevedi"))
            continue;
        const int column = int(headers(grid).indexOf(QStringLiteral("LASTSCRIPTDATE")));
        EXPECT_GE(view->columnWidth(column), view->fontMetrics().horizontalAdvance(when) + 4) << grid;
    }
    auto *order = control<QComboBox>("cbZap");
    QStyleOptionComboBox option;
    option.initFrom(order);
    const int widest = order->fontMetrics().horizontalAdvance(QStringLiteral("ZADNJA SKRIPTA"));
    EXPECT_GE(order->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, order).width(),
              widest)
        << order->width();
}

TEST_F(MoreUsersTest, LogTabReadsTheImportLogOfTheChosenUser)
{
    QTemporaryDir logs;
    QFile log(logs.filePath(QStringLiteral("duda2.LOG")));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write(" \"CREATE TRIGGER X\"\r\n");
    log.close();
    open();
    showTab("tsLog");
    control<QLineEdit>("edLogFile")->setText(logs.path() + QLatin1Char('/'));
    clickRow("dbgLog", 1);
    click("btPreberi");
    EXPECT_EQ(control<QPlainTextEdit>("meLogFile")->toPlainText(), QStringLiteral(" \"CREATE TRIGGER X\""));
    EXPECT_EQ(replacement, qMakePair(QStringLiteral("DUDA2"), QStringLiteral("ZIDE2")));
    clickRow("dbgLog", 0);
    click("btPreberi");  // no log of DUDA1: nothing shown, nothing asked
    EXPECT_TRUE(control<QPlainTextEdit>("meLogFile")->toPlainText().isEmpty());
}

// A log line: a blank, the text between double quotes.
static QString logLine(const QString &text)
{
    return QStringLiteral(" \"") + text + QLatin1Char('"');
}

TEST(MoreUsersLogic, ImportLogLinesLoseTheirQuotesAndWrappedLinesTheirBlanks)
{
    const struct {
        QString line, unquoted;
    } unquoteCases[] = {
        {logLine(QStringLiteral("END;")), QStringLiteral("  END;")},
        {QStringLiteral("ab\"c\"d"), QStringLiteral("aabc")},  // the last character is never read
        {QStringLiteral("x"), QStringLiteral("x")},
        {QString(), QString()},
    };
    for (const auto &c : unquoteCases)
        EXPECT_EQ(unquoteLogLine(c.line), c.unquoted) << c.line.toStdString();

    const struct {
        QString text, trimmed;
    } trimCases[] = {
        {QStringLiteral("a  b"), QStringLiteral("a  b")},
        {QStringLiteral("   a b"), QStringLiteral("a b")},
        {QStringLiteral("    "), QString()},
        {QString(150, QLatin1Char('x')), QString(150, QLatin1Char('x'))},  // not cut when it starts
        {QLatin1Char(' ') + QString(150, QLatin1Char('x')), QString(100, QLatin1Char('x'))},
    };
    for (const auto &c : trimCases)
        EXPECT_EQ(trimLeadingBlanks(c.text), c.trimmed) << c.text.toStdString();
}

// A log line of 79 characters (blank, quote, 76, quote) and one of 78 are wrapped, one of
// 77 is not; an END; at depth 1 ends the trigger, a trigger the log cuts short is dropped.
TEST(MoreUsersLogic, TriggersOfAnImportLogAreJoinedAgain)
{
    const struct {
        int length;
        bool wrapped;
    } lengthCases[] = {{79, true}, {78, true}, {77, false}};
    for (const auto &c : lengthCases) {
        const QString body = QStringLiteral("  v := '") + QString(c.length - 3 - 8, QLatin1Char('a'));
        ASSERT_EQ(logLine(body).size(), c.length);
        const QList<LogTrigger> triggers = triggersFromImportLog({
            QStringLiteral("other lines of the log"),
            logLine(QStringLiteral("CREATE TRIGGER T1 BEFORE INSERT ON X FOR EACH ROW")),
            logLine(QStringLiteral("BEGIN")),
            logLine(body),
            logLine(QStringLiteral("  b';")),
            logLine(QStringLiteral("END;")),
        });
        ASSERT_EQ(triggers.size(), 1) << c.length;
        EXPECT_EQ(triggers[0].header, QStringLiteral("  CREATE TRIGGER T1 BEFORE INSERT ON X FOR EACH ROW"));
        const QString joined = QStringLiteral("  ") + body + (c.wrapped ? QStringLiteral("b';") : QStringLiteral("\r\n    b';"));
        EXPECT_EQ(triggers[0].statement, QStringLiteral("  CREATE TRIGGER T1 BEFORE INSERT ON X FOR EACH ROW\r\n  BEGIN\r\n")
                                             + joined + QStringLiteral("\r\n  END;"))
            << c.length;
    }

    const QList<LogTrigger> nested = triggersFromImportLog({
        logLine(QStringLiteral("CREATE TRIGGER T2 AFTER DELETE ON X")),
        logLine(QStringLiteral("begin")),
        logLine(QStringLiteral("  begin null; end;")),
        logLine(QStringLiteral("end;")),
        logLine(QStringLiteral("CREATE TRIGGER T3 AFTER DELETE ON X")),
        logLine(QStringLiteral("BEGIN")),
        logLine(QStringLiteral("  NULL;")),
    });
    ASSERT_EQ(nested.size(), 1);
    EXPECT_EQ(nested[0].statement, QStringLiteral("  CREATE TRIGGER T2 AFTER DELETE ON X\r\n  begin\r\n    begin null; end;\r\n  end;"));
}

// The ZELK log's triggers are created again on the main session, the failed ones listed;
// a PORVIK log that cannot be read leaves the ZELK results.
TEST_F(MoreUsersTest, TriggersOfTheImportLogAreCreatedAgain)
{
    QTemporaryDir logs;
    QFile log(logs.filePath(QStringLiteral("duda2.LOG")));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    const QString wrapped = QStringLiteral("  v := 'ab") + QString(66, QLatin1Char('c'));
    const QStringList lines = {
        logLine(QStringLiteral("CREATE TRIGGER DUDA2.TRG_LOG BEFORE INSERT ON DUDA2.PARTNERS FOR EACH ROW")),
        logLine(QStringLiteral("DECLARE v VARCHAR2(200);")),
        logLine(QStringLiteral("BEGIN")),
        logLine(wrapped),
        logLine(QStringLiteral("  de';")),
        logLine(QStringLiteral("END;")),
        logLine(QStringLiteral("CREATE TRIGGER DUDA2.TRG_BAD BEFORE INSERT ON DUDA2.NO_SUCH FOR EACH ROW")),
        logLine(QStringLiteral("BEGIN")),
        logLine(QStringLiteral("  NULL;")),
        logLine(QStringLiteral("END;")),
    };
    log.write(lines.join(QStringLiteral("\r\n")).toUtf8());
    log.close();
    open();
    showTab("tsLog");
    control<QLineEdit>("edLogFile")->setText(logs.path() + QLatin1Char('/'));
    clickRow("dbgLog", 1);
    ASSERT_TRUE(control<QAbstractButton>("btPopraviLog")->isEnabled());
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, QStringLiteral("KONEC PREVAJANJA NAPAK IZ LOG DATOTEKE!"), mrOk);
        click("btPopraviLog");
    }
    EXPECT_EQ(sql(QStringLiteral("select status from all_objects where owner='DUDA2' and object_name='TRG_LOG'")),
              QStringLiteral("VALID"));
    EXPECT_EQ(sql(QStringLiteral("select count(*) from all_source where owner='DUDA2' and name='TRG_LOG' "
                                 "and text like '%ab") + QString(66, QLatin1Char('c')) + QStringLiteral("de''%'")),
              QStringLiteral("1"));
    EXPECT_EQ(control<QPlainTextEdit>("meTrigg")->toPlainText(),
              QStringLiteral("NOK:  ") + unquoteLogLine(lines[6]));
    const QString folder = qEnvironmentVariable("QUVO_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        window->grab().save(folder + QStringLiteral("/moreUsers_tsLog.png"));
}

// The sample logs of the first installation: each kind's failed triggers are created again
// under the installation's users, and the failures of both kinds stay listed.
TEST_F(MoreUsersTest, SampleImportLogsOfAnInstallationAreFixed)
{
    // Where run.sh puts them: the settings folder's importlog/, the window's default.
    const QDir samples(QStringLiteral(QUVO_SOURCE_DIR "/deploy/importlog"));
    const QString logs = m_settings.path() + QStringLiteral("/importlog/");
    ASSERT_TRUE(QDir().mkpath(logs));
    for (const QString &log : samples.entryList({QStringLiteral("*.log")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(samples.filePath(log), logs + log));
    open();
    showTab("tsLog");
    EXPECT_EQ(control<QLineEdit>("edLogFile")->text(), logs);
    clickRow("dbgLog", 0);
    ASSERT_EQ(control<QLabel>("laUpor")->text(), QStringLiteral("DUDA1"));
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, QStringLiteral("KONEC PREVAJANJA NAPAK IZ LOG DATOTEKE!"), mrOk);
        click("btPopraviLog");
    }
    EXPECT_EQ(sql(QStringLiteral("select table_owner || '.' || table_name || ' ' || status from all_triggers "
                                 "where owner='DUDA1' and trigger_name='BTORDERS_NOTE'")),
              QStringLiteral("DUDA1.ORDERS ENABLED"));
    EXPECT_EQ(sql(QStringLiteral("select status from all_objects where owner='DUDA1' and object_name='BTORDERS_NOTE'")),
              QStringLiteral("VALID"));
    EXPECT_EQ(sql(QStringLiteral("select table_owner || '.' || table_name from all_triggers "
                                 "where owner='ZIDE1' and trigger_name='BTWAREHOUSES_CITY'")),
              QStringLiteral("ZIDE1.WAREHOUSES"));
    EXPECT_EQ(control<QPlainTextEdit>("meTrigg")->toPlainText(),
              QStringLiteral("NOK:    CREATE TRIGGER ZELK.BTPARTNERS_DEL"));
}

namespace {

// The sample audit scripts in the settings folder's MU_proc, one of them named in another case.
void copyAuditScripts(const QString &settingsFolder)
{
    const QDir samples(QStringLiteral(QUVO_SOURCE_DIR "/deploy/MU_proc"));
    const QDir folder(settingsFolder + QStringLiteral("/MU_proc"));
    ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
    for (const QString &name : auditScriptFiles()) {
        const QString target = name == QLatin1String("04_PCKAUDITKLIENT.sql") ? QStringLiteral("04_pckauditklient.SQL") : name;
        ASSERT_TRUE(QFile::copy(samples.filePath(name), folder.filePath(target))) << name.toStdString();
    }
}

void writeAuditScript(const QString &settingsFolder, const QString &name, const QString &text)
{
    QFile file(settingsFolder + QStringLiteral("/MU_proc/") + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

}  // namespace

TEST(MoreUsersLogic, AuditScriptsRunInTheirOrderAndTellTheirFailures)
{
    const QStringList files = auditScriptFiles();
    ASSERT_EQ(files.size(), 14);
    EXPECT_EQ(files.first(), QStringLiteral("01_BTPR107PAR.sql"));
    EXPECT_EQ(files.mid(1, 2), QStringList({"02_PCKAUDITSERVER.sql", "03_PCKAUDITSERVER_BODY.sql"}));
    for (const QString &name : files)
        EXPECT_TRUE(QFile::exists(QStringLiteral(QUVO_SOURCE_DIR "/deploy/MU_proc/") + name)) << name.toStdString();
    EXPECT_EQ(auditScriptsMessage(0), QStringLiteral("Prevedene procedure in triggerji za Audit  "));
    EXPECT_EQ(auditScriptsMessage(3), QStringLiteral("Prevedene procedure in triggerji za Audit   z 3 napak"));
}

// The scripts run on the installation's own session with its users in the maker's names; a
// script that fails, or stores its unit with compile errors, is counted; the old parameter
// trigger is gone also when its script fails; a missing script ends the run naming it.
TEST_F(MoreUsersTest, AuditScriptsAreMadeOnTheInstallationAndTheirFailuresCounted)
{
    copyAuditScripts(m_settings.path());
    asSystem({"CREATE TRIGGER DUDA1.BTPR107PAR BEFORE INSERT ON DUDA1.PR107PAR FOR EACH ROW BEGIN NULL; END;"});
    open();
    showTab("tsLog");
    clickRow("dbgLog", 0);
    auto *second = window->findChild<oracle::TOracleSession *>(QStringLiteral("osOracleTMP"));
    ASSERT_TRUE(second);
    ASSERT_TRUE(control<QAbstractButton>("btPosebnosti")->isEnabled());
    const auto run = [this](DialogKind kind, const QString &expected) {
        DialogScript dialogs;
        dialogs->expect(kind, expected, mrOk);
        click("btPosebnosti");
        EXPECT_EQ(dialogs->requests().size(), 1);
        return dialogs->requests().isEmpty() ? QString() : dialogs->requests().first().text;
    };
    const QString audit = QStringLiteral("select object_type || ' ' || status from all_objects where owner='DUDA1' "
                                         "and object_name in ('BTPR107PAR','PCKAUDITSERVER','PCKAUDITKLIENT',"
                                         "'AUDIT_ENABLE','AUDIT_PURGE','AUDIT_SHUTDOWN','AUDIT_STATE','BAUDIT_PARAMS',"
                                         "'AUDIT_ORDERS','AUDIT_PARTNERS','V_AUDIT_TABLES','AUDIT_START') "
                                         "order by object_name, object_type");
    const auto clean = QStringLiteral("Prevedene procedure in triggerji za Audit  ");
    EXPECT_EQ(run(DialogKind::Information, clean), clean);
    const QStringList made = sql(audit).split(QLatin1Char(','));
    EXPECT_EQ(made.size(), 14) << made.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(made.filter(QStringLiteral(" VALID")).size(), made.size()) << made.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(sql(QStringLiteral("select table_owner || '.' || table_name from all_triggers where owner='DUDA1' "
                                 "and trigger_name='BTPR107PAR'")),
              QStringLiteral("DUDA1.PR107PAR"));
    EXPECT_EQ(sql(QStringLiteral("select count(*) from all_source where owner='DUDA1' and name='PCKAUDITSERVER' "
                                 "and type='PACKAGE' and text like '%''DUDA1''%'")),
              QStringLiteral("1"));
    EXPECT_EQ(sql(QStringLiteral("select count(*) from all_source where owner='ZELK' and name='PCKAUDITSERVER' "
                                 "and text like '%c_idle_wait%'")),
              QStringLiteral("2")) << "the maker's own audit server stays as it was";
    EXPECT_FALSE(second->Connected());

    writeAuditScript(m_settings.path(), QStringLiteral("01_BTPR107PAR.sql"),
                     QStringLiteral("CREATE OR REPLACE TRIGGER ZELK.BTPR107PAR BEFORE INSERT ON ZELK.NO_SUCH\n"
                                    "FOR EACH ROW\nBEGIN\n  NULL;\nEND;\n/\n"));
    writeAuditScript(m_settings.path(), QStringLiteral("09_AUDIT_STATE.sql"),
                     QStringLiteral("CREATE OR REPLACE FUNCTION ZELK.AUDIT_STATE RETURN VARCHAR2 IS\nBEGIN\n"
                                    "  RETURN ZELK.NO_SUCH_FUNCTION;\nEND;\n/\n"));
    EXPECT_EQ(run(DialogKind::Information, clean), clean + QStringLiteral(" z 2 napak"));
    EXPECT_EQ(sql(QStringLiteral("select count(*) from all_triggers where owner='DUDA1' and trigger_name='BTPR107PAR'")),
              QStringLiteral("0"));
    EXPECT_EQ(sql(QStringLiteral("select status from all_objects where owner='DUDA1' and object_name='AUDIT_STATE'")),
              QStringLiteral("INVALID"));

    ASSERT_TRUE(QFile::remove(m_settings.path() + QStringLiteral("/MU_proc/07_AUDIT_PURGE.sql")));
    const QString missing = run(DialogKind::Error, QStringLiteral("07_AUDIT_PURGE.sql"));
    EXPECT_TRUE(missing.contains(QStringLiteral("MU_proc/07_AUDIT_PURGE.sql"))) << missing.toStdString();
    EXPECT_FALSE(second->Connected());
    const QString folder = qEnvironmentVariable("QUVO_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        window->grab().save(folder + QStringLiteral("/moreUsers_posebnosti.png"));
}

TEST_F(MoreUsersTest, DeletingScriptRowsBindsTheFieldsAndAsksFirst)
{
    open();
    showTab("tsBrisiSkripte");
    EXPECT_EQ(column("sbBrisaneSkripte", "SCRIPT_NAME"), QStringList({"UPD_1", "UPD_2"}));
    {
        DialogScript dialogs;  // all three at "%": nothing asked, nothing deleted
        click("btBrisanjeSkript");
    }
    control<QLineEdit>("edBrisiSkripteManjse")->setText(QStringLiteral("U' or '1'='1"));
    emit control<QLineEdit>("edBrisiSkripteManjse")->editingFinished();
    EXPECT_EQ(control<QLineEdit>("edBrisiSkripteLike")->text(), QStringLiteral("U%"));
    control<QLineEdit>("edBrisiSkripteLike")->setText(QStringLiteral("UPD' or '1'='1"));
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Warning, QString::fromUtf8("ALI ZARES HOČETE BRISATI"), mrYes);
        dialogs->expect(DialogKind::Information, QStringLiteral("Skripte so brisane"), mrOk);
        click("btBrisanjeSkript");
    }
    EXPECT_EQ(sql(QStringLiteral("select count(*) from quvo_util.quvo_exs")), QStringLiteral("5"));
    control<QLineEdit>("edBrisiSkripteLike")->setText(QStringLiteral("UPD_2"));
    control<QLineEdit>("edBrisiSkripteOd")->setText(QStringLiteral("11.12.2026"));
    click("btPrikazi");
    EXPECT_TRUE(column("sbBrisaneSkripte", "SCRIPT_NAME").isEmpty()) << "rows of that day are later than its start";
    control<QLineEdit>("edBrisiSkripteOd")->setText(QStringLiteral("12.12.2026"));
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Warning, QString(), mrNo);
        click("btBrisanjeSkript");
    }
    EXPECT_EQ(sql(QStringLiteral("select count(*) from quvo_util.quvo_exs")), QStringLiteral("5"));
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Warning, QString(), mrYes);
        dialogs->expect(DialogKind::Information, QStringLiteral("Skripte so brisane"), mrOk);
        click("btBrisanjeSkript");
    }
    EXPECT_EQ(sql(QStringLiteral("select distinct script_name from quvo_util.quvo_exs")), QStringLiteral("UPD_1"));
    EXPECT_EQ(control<QLineEdit>("edBrisiSkripteLike")->text(), QStringLiteral("%"));
}

TEST_F(MoreUsersTest, CopiesAnInstallationsOwnScriptLogOnce)
{
    open();
    showTab("tsLog");
    clickRow("dbgLog", 1);
    EXPECT_EQ(control<QLabel>("laUpor")->text(), QStringLiteral("DUDA2"));
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, QStringLiteral("Tabela QUVO_EXS prepisana"), mrOk);
        click("btPrepisiEXS");
    }
    EXPECT_EQ(sql(QStringLiteral("select script_name||script_counter||script_stat from quvo_util.quvo_exs "
                                 "where script_owner='DUDA2' order by 1")),
              QStringLiteral("UPD_11X,UPD_12X"));
    EXPECT_EQ(sql(QStringLiteral("select count(*) from all_tables where owner='DUDA2' and table_name='QUVO_EXS'")),
              QStringLiteral("0"));
    clickRow("dbgLog", 0);
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, QString::fromUtf8("Podatki že obstajajo v QUVO_UTIL.QUVO_EXS !!!"), mrOk);
        click("btPrepisiEXS");
    }
}

TEST_F(MoreUsersTest, PasswordsGoToTheStoreAndNeverShow)
{
    open();
    showTab("tsNastavitev");
    for (const char *grid : {"dbUsers", "dbgLog", "dbgInstall"}) {
        for (const QString &header : headers(grid))
            EXPECT_FALSE(header.startsWith(QStringLiteral("PASS"), Qt::CaseInsensitive)) << grid;
    }
    clickRow("dbUsers", 1);
    EXPECT_EQ(control<QLineEdit>("dbeZelk")->text(), QStringLiteral("DUDA2"));
    EXPECT_TRUE(control<QLineEdit>("DBEGesloZelk")->text().isEmpty());
    QTest::keyClicks(control<QLineEdit>("DBEGesloZelk"), QStringLiteral("Novo#Geslo9"));
    QTest::keyClicks(control<QLineEdit>("DBEdit3"), QStringLiteral(" 2"));
    window->findChild<oracle::TOracleNavigator *>(QStringLiteral("DBNavigator1"))->BtnClick(oracle::nbPost);
    EXPECT_EQ(TKript::vzemiGeslo(QStringLiteral("LOCAL"), QStringLiteral("DUDA2")), QStringLiteral("Novo#Geslo9"));
    EXPECT_EQ(sql(QStringLiteral("select pass_zelk||'/'||pass_porvik||'/'||fullname from quvo_util.quvo_instalations "
                                 "where userindex=2")),
              QStringLiteral("xxxxx/xxxxx/Druga instalacija 2"));
    EXPECT_TRUE(control<QLineEdit>("DBEGesloZelk")->text().isEmpty());
    EXPECT_FALSE(m_settings.readFile(QStringLiteral("MONITOR.INI")).contains("Novo#Geslo9"));
    for (QLineEdit *edit : window->findChildren<QLineEdit *>())
        EXPECT_FALSE(edit->text().contains(kDemoPassword)) << edit->objectName().toStdString();
}

// New installations get their defaults, users and group role; a create that fails shows the
// statement without the password; a typed password changes only that user's.
TEST_F(MoreUsersTest, NewInstallationsAreCreatedWithUsersAndRightsAndPasswordsChange)
{
    DialogScript dialogs;
    open();
    showTab("tsNastavitev");
    auto *navigator = window->findChild<oracle::TOracleNavigator *>(QStringLiteral("DBNavigator1"));
    // Only a typed password is changed.
    clickRow("dbUsers", 0);
    QTest::keyClicks(control<QLineEdit>("DBEdit3"), QStringLiteral(" x"));
    navigator->BtnClick(oracle::nbPost);
    EXPECT_NO_THROW(logOn(QStringLiteral("ZIDE1"), kDemoPassword));
    QTest::keyClicks(control<QLineEdit>("DBEGesloPorvik"), QStringLiteral("Novo#Geslo1"));
    navigator->BtnClick(oracle::nbPost);
    EXPECT_NO_THROW(logOn(QStringLiteral("ZIDE1"), QStringLiteral("Novo#Geslo1")));
    EXPECT_NO_THROW(logOn(QStringLiteral("DUDA1"), kDemoPassword));

    navigator->BtnClick(oracle::nbInsert);
    EXPECT_EQ(control<QLineEdit>("DBEdit1")->text(), QStringLiteral("3"));
    EXPECT_EQ(control<QLineEdit>("DBEdit2")->text(), QStringLiteral("DUDA3"));
    EXPECT_EQ(control<QLineEdit>("dbeZelk")->text(), QStringLiteral("DUDA3"));
    EXPECT_EQ(control<QLineEdit>("dbePorvik")->text(), QStringLiteral("ZIDE3"));
    EXPECT_EQ(control<QLineEdit>("DBEInstanca")->text(), QStringLiteral("LOCAL"));
    QTest::keyClicks(control<QLineEdit>("DBEGesloZelk"), QStringLiteral("Prvo#Geslo3"));
    // The PORVIK user got no password: it is not created, and the rights step cannot log on as it.
    dialogs->expect(DialogKind::Error, QString::fromUtf8("Neuspešna prijava na instanco:LOCAL  uporabnik:ZIDE3"), mrOk);
    navigator->BtnClick(oracle::nbPost);
    EXPECT_EQ(sql("select username from dba_users where username in ('DUDA3','ZIDE3')"), QStringLiteral("DUDA3"));
    EXPECT_EQ(sql("select role from dba_roles where role = 'GUDA3'"), QStringLiteral("GUDA3")) << "the rights step ran";
    EXPECT_EQ(sql("select granted_role from dba_role_privs where grantee = 'DUDA3' order by 1"),
              QStringLiteral("CONNECT,DBA,GUDA3,ZDR"));

    navigator->BtnClick(oracle::nbInsert);
    control<QLineEdit>("dbeZelk")->setText(QStringLiteral("ZIDE2"));
    emit control<QLineEdit>("dbeZelk")->textEdited(QStringLiteral("ZIDE2"));
    QTest::keyClicks(control<QLineEdit>("DBEGesloZelk"), QStringLiteral("Drugo#Geslo4"));
    dialogs->expect(DialogKind::Information,
                    QStringLiteral("NAPAKA: CREATE USER ZIDE2 IDENTIFIED BY *** default tablespace zelk_pr"), mrOk);
    dialogs->setLenient(true);  // the rights step's logons with the new password fail
    navigator->BtnClick(oracle::nbPost);
    dialogs->setLenient(false);
    for (const auto &request : dialogs->requests())
        EXPECT_FALSE(request.text.contains(QStringLiteral("Drugo#Geslo4"))) << request.text.toStdString();
    const QString folder = qEnvironmentVariable("QUVO_SCREENSHOT_DIR");
    for (const char *tab : {"tsNastavitev", "tsUporabniki", "tsInvalid"}) {
        showTab(tab);
        if (!folder.isEmpty())
            window->grab().save(folder + QStringLiteral("/moreUsers_") + QLatin1String(tab) + QStringLiteral(".png"));
    }
}

TEST_F(MoreUsersTest, RightsGiveTheGroupToTheInstallationsUsersButNotTheLockingServer)
{
    DialogScript dialogs;
    asSystem({"create user dzas3 identified by \"Demo1pass\"", "grant connect, dba to dzas3",
          "create user izas3 identified by \"Demo1pass\"", "create user fzas3 identified by \"Demo1pass\"",
          "create user kupec3 identified by \"Demo1pass\"", "grant zdr to izas3, fzas3",
          "create table dzas3.artikli (id number)",
          "create or replace package dzas3.pcksemaphorserver is procedure server; end;",
          "insert into quvo_util.quvo_instalations (userindex, username, instance, user_zelk, user_porvik) "
          "values (3, 'DZAS3', 'LOCAL', 'DZAS3', null)",
          "insert into quvo_util.quvo_inst_users (userindex, username) values (3, 'KUPEC3')"});
    storeInstallationPassword(QStringLiteral("LOCAL"), QStringLiteral("DZAS3"), kDemoPassword);
    open();
    showTab("tsUporabniki");
    click("btUporabnikiOsvezi");
    clickRow("dbgInst", 2);
    dialogs->expect(DialogKind::Information, QStringLiteral("PRAVICE nastavljene"), mrOk);
    click("btPravice");
    EXPECT_EQ(sql("select grantee || ':' || granted_role from dba_role_privs where grantee in "
                  "('IZAS3','FZAS3','KUPEC3') order by 1"),
              QStringLiteral("FZAS3:GZAS3,FZAS3:IGRUPA,IZAS3:GZAS3,IZAS3:IGRUPA,KUPEC3:GZAS3,KUPEC3:IGRUPA"));
    EXPECT_EQ(sql("select table_name || ':' || privilege from dba_tab_privs where grantee = 'GZAS3' "
                  "and privilege in ('SELECT','EXECUTE') order by 1"),
              QStringLiteral("ARTIKLI:SELECT"));
}

// The installation's application users become its users "I1" + name; a user whose Oracle
// user cannot be made is neither registered nor renamed.
TEST_F(MoreUsersTest, ApplicationUsersAreCopiedOnlyWhereTheirOracleUserIsMade)
{
    DialogScript dialogs;
    asSystem({"create table duda1.revu_users (username varchar2(30))", "insert into duda1.revu_users values ('ANA')",
          "insert into duda1.revu_users values ('BOB')", "insert into duda1.revu_users values ('CID')",
          "insert into duda1.revu_users values ('ZELK')", "create role i1cid"});
    open();
    showTab("tsUporabniki");
    clickRow("dbgInst", 0);
    click("btPrepisiRevu");
    EXPECT_EQ(sql("select username from quvo_util.quvo_inst_users where userindex = 1 order by 1"),
              QStringLiteral("I1ANA,I1ANA,I1BOB"));
    EXPECT_EQ(sql("select username from duda1.revu_users order by 1"), QStringLiteral("CID,I1ANA,I1BOB,ZELK"));
    EXPECT_EQ(sql("select count(*) from dba_users where username in ('I1ANA','I1BOB')"), QStringLiteral("2"));
    EXPECT_EQ(column("dbgUpor", "USERNAME"), QStringList({"I1ANA", "I1ANA", "I1BOB"}));
}

// Deleting an installation drops its further users and deletes the script rows of its default
// name, DUDA and its number, whatever its USERNAME was changed to; another owner's rows stay.
TEST_F(MoreUsersTest, DeletingAnInstallationAsksAndKeepsOtherInstallationsRows)
{
    DialogScript dialogs;
    asSystem({"create user kupec2 identified by \"Demo1pass\"",
          "insert into quvo_util.quvo_inst_users (userindex, username) values (2, 'KUPEC2')",
          "insert into quvo_util.quvo_exs (script_name, script_counter, script_owner) values ('S1', 1, 'DUDA2')",
          "insert into quvo_util.quvo_exs (script_name, script_counter, script_owner) values ('S1', 1, 'DUDA7')",
          "insert into quvo_util.quvo_exs (script_name, script_counter, script_owner) values ('S1', 1, 'TRETJA')",
          "update quvo_util.quvo_instalations set username = 'TRETJA' where userindex = 2"});
    const QString before = sql("select count(*) from quvo_util.quvo_exs where script_owner = 'DUDA7'");
    open();
    showTab("tsNastavitev");
    clickRow("dbUsers", 1);
    dialogs->expect(DialogKind::Warning, QStringLiteral("BRISANJE UPORABNIKA - PAZITE !!!"), mrNo);
    click("brBrisanje");
    EXPECT_EQ(sql("select count(*) from quvo_util.quvo_instalations"), QStringLiteral("2"));
    dialogs->expect(DialogKind::Warning, QStringLiteral("BRISANJE UPORABNIKA"), mrYes);
    // I2BOR was never created: its drop fails, the deletion goes on.
    dialogs->expect(DialogKind::Information, QStringLiteral("NAPAKA: DROP USER I2BOR"), mrOk);
    click("brBrisanje");
    EXPECT_EQ(sql("select userindex from quvo_util.quvo_instalations"), QStringLiteral("1"));
    EXPECT_EQ(sql("select count(*) from quvo_util.quvo_inst_users where userindex = 2"), QStringLiteral("0"));
    EXPECT_EQ(sql("select count(*) from dba_users where username = 'KUPEC2'"), QStringLiteral("0"));
    EXPECT_EQ(sql("select count(*) from dba_users where username = 'DUDA2'"), QStringLiteral("1"));
    EXPECT_EQ(sql("select count(*) from quvo_util.quvo_exs where script_owner = 'DUDA2'"), QStringLiteral("0"));
    EXPECT_EQ(sql("select count(*) from quvo_util.quvo_exs where script_owner = 'DUDA7'"), before);
    EXPECT_EQ(sql("select count(*) from quvo_util.quvo_exs where script_owner = 'TRETJA'"), QStringLiteral("1"));
    EXPECT_EQ(column("dbUsers", QStringLiteral("USERINDEX")), QStringList{QStringLiteral("1")});
}

}  // namespace

namespace {

// The main window on a server that hosts installations: its menu entry and caption, and the
// installation of the logged-on user.
class HostedMainWindowTest : public MoreUsersTest {
protected:
    HostedMainWindowTest() : m_previousFolder(QDir::currentPath()) { QDir::setCurrent(work.path()); }
    ~HostedMainWindowTest() override { QDir::setCurrent(m_previousFolder); }

    void writeMarker(const QByteArray &text)
    {
        QFile marker(work.filePath(QStringLiteral("vecInstalacij")));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.write(text);
    }

    QTemporaryDir work;

private:
    QString m_previousFolder;
};

TEST_F(HostedMainWindowTest, MenuEntryAndCaptionNeedTheMarkerAndTheTable)
{
    QAction *entry = main->action(QStringLiteral("mmInstalationsformoreusers"));
    ASSERT_TRUE(entry);
    main->FormActivate();
    EXPECT_FALSE(entry->isVisible()) << "no marker file";
    EXPECT_FALSE(main->windowTitle().contains(QStringLiteral("(MULTIUSER)")));

    writeMarker("OTHER TRUE\r\nLOCAL true\r\n");
    main->FormActivate();
    EXPECT_TRUE(entry->isVisible());
    EXPECT_TRUE(main->windowTitle().contains(QStringLiteral("  (MULTIUSER)")));

    registerAdminWindows(*main);
    QPointer<QWidget> opened = main->openToolWindow(QStringLiteral("mmInstalationsformoreusers"));
    ASSERT_TRUE(qobject_cast<TfmMoreUsers *>(opened.data()));
    EXPECT_EQ(main->currUserAsZelk, QStringLiteral("DUDA1")) << "the first listed installation's users";
    delete opened.data();

    oracle::TOracleQuery drop;
    drop.SetSession(main->osOracle);
    drop.SQL.SetText(QStringLiteral("drop table quvo_util.quvo_inst_users"));
    drop.Execute();
    drop.SQL.SetText(QStringLiteral("drop table quvo_util.quvo_instalations"));
    drop.Execute();
    main->FormActivate();
    EXPECT_FALSE(entry->isVisible()) << "no table";
    EXPECT_FALSE(main->windowTitle().contains(QStringLiteral("(MULTIUSER)")));
}

// A script row's double-click opens a runner of its own on that script.
TEST_F(HostedMainWindowTest, ScriptRowOpensTheRunnerOnItsScript)
{
    registerAdminWindows(*main);
    registerSqlDevWindows(*main);
    window = qobject_cast<TfmMoreUsers *>(main->openToolWindow(QStringLiteral("mmInstalationsformoreusers")));
    ASSERT_TRUE(window);
    auto *rows = control<TThemedDBGrid>("dbgNapake");
    ASSERT_EQ(column("dbgNapake", "SCRIPT_NAME").value(0), QStringLiteral("UPD_2"));
    rows->setCurrentIndex(rows->model()->index(0, 0));
    const test::NewWindows opened;
    emit rows->doubleClicked(rows->model()->index(0, 0));
    QWidget *runner = opened.find<QWidget>(
        [](QWidget &widget) { return widget.objectName() == QLatin1String("fmScript") && widget.isVisible(); });
    ASSERT_TRUE(runner);
    EXPECT_EQ(runner->findChild<QComboBox *>(QStringLiteral("cbAllScripts"))->currentText(), QStringLiteral("UPD_2"));
    EXPECT_EQ(main->settings().currentScript, QStringLiteral("UPD_2"));
    EXPECT_FALSE(runner->isModal());
}

TEST_F(HostedMainWindowTest, LoggedOnUserFindsItsInstallation)
{
    main->settings().connUser = QStringLiteral("I2BOR");
    main->najdiglavnegaUserja();
    EXPECT_EQ(main->currUserIndex, 0) << "only in hosted-installation mode";

    main->currMoreInstall = true;
    const struct {
        const char *user;
        int index;
        const char *zelk;
        const char *porvik;
    } cases[] = {
        {"I2BOR", 2, "DUDA2", "ZIDE2"},  // a further user
        {"ZIDE1", 1, "DUDA1", "ZIDE1"},  // a schema user
        {"NOBODY", 1, "DUDA1", "ZIDE1"}, // no installation: the fields keep their values
    };
    for (const auto &c : cases) {
        main->settings().connUser = QLatin1String(c.user);
        main->najdiglavnegaUserja();
        EXPECT_EQ(main->currUserIndex, c.index) << c.user;
        EXPECT_EQ(main->currUserAsZelk, QLatin1String(c.zelk)) << c.user;
        EXPECT_EQ(main->currUserAsPorvik, QLatin1String(c.porvik)) << c.user;
        EXPECT_EQ(main->currInstanceAs, QStringLiteral("LOCAL")) << c.user;
    }
}

}  // namespace
