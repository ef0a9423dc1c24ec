// The installation records and system parameters windows offscreen on a demo installation,
// and the parameter rules without a window: value checks, value editors, copying definitions.
#include "admin/instUsers.h"
#include "admin/sistemskiParametri.h"
#include "admin/systemParameters.h"

#include "admin/demoWindow_fixture.h"
#include "common/dbAction.h"
#include "oracle/oracleNavigator.h"
#include "support/scriptedDialogs.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quvo;
using quvo::test::DialogScript;
using quvo::test::kDemoPassword;

namespace {

TEST(ParameterValueErrors, TypesAndChoices)
{
    struct Case {
        const char *type, *choices, *value, *dateFormat;
        int errors;
    } const cases[] = {
        {"N", "", "12", "DD.MM.YYYY", 0},
        {"N", "", "1.5", "DD.MM.YYYY", 1},
        {"N", "", "abc", "DD.MM.YYYY", 1},
        {"N", "", "3000000000", "DD.MM.YYYY", 1},  // past the signed 32-bit range
        {"N", "", "-2147483648", "DD.MM.YYYY", 0},
        {"D", "", "1.5.2010", "DD.MM.YYYY", 0},
        {"D", "", "31.02.2010", "DD.MM.YYYY", 1},
        {"D", "", "2010-05-01", "DD.MM.YYYY", 1},
        {"D", "", "2010-05-01", "YYYY-MM-DD", 0},  // the program's format, not the desktop's
        {"C", "A,B,C", "B", "", 0},
        {"C", "A,B,C", "AB", "", 1},
        {"C", "A,B,C", "", "", 0},
        {"C", "", "anything, really", "", 0},
        {"N", "1,2", "x", "", 2},  // both messages for one value
    };
    for (const Case &c : cases) {
        const QStringList errors = parameterValueErrors(QString::fromLatin1(c.type),
                                                        QString::fromLatin1(c.choices),
                                                        QString::fromLatin1(c.value),
                                                        QString::fromLatin1(c.dateFormat));
        EXPECT_EQ(errors.size(), c.errors) << c.type << " " << c.value;
    }
    EXPECT_EQ(parameterValueErrors(u"N"_qs, u"1,2"_qs, u"x"_qs, {}),
              QStringList({u"Vrednost:  'x'   ni tipa N!"_qs,
                           u"Vrednost:  'x'  ni v definiranih vrednostih!"_qs}));
}

TEST(ValueEditors, FollowTheUseOfValueFields)
{
    const ValueEditors editors = valueEditorsFor(u"13M"_qs);
    EXPECT_TRUE(editors.first);
    EXPECT_FALSE(editors.second);
    EXPECT_TRUE(editors.third);
    EXPECT_TRUE(editors.memo);
    const ValueEditors none = valueEditorsFor(QString());
    EXPECT_FALSE(none.first || none.second || none.third || none.memo);
}

using ParameterWindowsTest = test::DemoWindowTest;

TEST_F(ParameterWindowsTest, InstallationsFilterTemplateAndPendingWork)
{
    exec(other(), u"insert into quvo_util.quvo_inst (inst_desc, inst_instance) values ('ABC KLIENT', 'ABC1')"_qs);
    exec(other(), u"insert into quvo_util.quvo_inst (inst_desc, inst_instance) values ('XABC', 'X1')"_qs);
    exec(other(), u"commit"_qs);
    auto &w = open<TfmInstUsers>();
    EXPECT_EQ(w.quInstUsers->RecordCount(), 3);
    EXPECT_TRUE(control<QLineEdit>("edInstDesc")->isReadOnly());  // the navigator starts editing
    screenshot(u"instUsers_en"_qs);

    control<QLineEdit>("edUpor")->setText(u"abc"_qs);
    control<QPushButton>("btRefresh")->click();
    ASSERT_EQ(w.quInstUsers->RecordCount(), 1);
    EXPECT_EQ(control<QLineEdit>("edInstDesc")->text(), u"ABC KLIENT"_qs);

    // The operating-system form is offered only while the record is edited.
    auto *tabs = control<QTabWidget>("pcInstalations");
    tabs->setCurrentIndex(2);
    EXPECT_TRUE(control<QPlainTextEdit>("meOS")->toPlainText().isEmpty());
    tabs->setCurrentIndex(0);
    control<oracle::TOracleNavigator>("DBNavigator1")->BtnClick(oracle::nbEdit);
    tabs->setCurrentIndex(2);
    EXPECT_EQ(control<QPlainTextEdit>("meOS")->toPlainText(),
              QString(kOperatingSystemTemplate).replace(u"\r\n"_qs, u"\n"_qs));
    control<oracle::TOracleNavigator>("DBNavigator1")->BtnClick(oracle::nbPost);
    EXPECT_EQ(scalar(*main->osOracle, u"select inst_os from quvo_util.quvo_inst where inst_desc='ABC KLIENT'"_qs)
                  .toString(),
              kOperatingSystemTemplate);

    // The posted row is pending in the main session: no reload until it is finished.
    control<QLineEdit>("edUpor")->setText(QString());
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, u"Finish Transaction!"_qs, mrOk);
        control<QPushButton>("btRefresh")->click();
    }
    EXPECT_EQ(w.quInstUsers->RecordCount(), 1);
    main->osOracle->Commit();
    control<QPushButton>("btRefresh")->click();
    EXPECT_EQ(w.quInstUsers->RecordCount(), 3);
}

// The last installation shows its time, keeps it when the row is saved for another change, and
// takes a new time typed into it; a text that is no date and time is refused at the post.
TEST_F(ParameterWindowsTest, LastInstallationKeepsAndTakesItsTime)
{
    open<TfmInstUsers>();
    const auto lastInstallation = [this] {
        return scalar(*main->osOracle, u"select to_char(inst_last, 'DD.MM.YYYY HH24:MI:SS') from quvo_util.quvo_inst "
                                       "where inst_desc='DEMO'"_qs)
            .toString();
    };
    auto *last = control<QLineEdit>("edLast");
    EXPECT_EQ(last->text(), u"01.12.2026 10:00:00"_qs);
    screenshot(u"instUsers_last_en"_qs);
    // The navigator's buttons as the user clicks them: edit, post, cancel.
    const auto press = [this](const QString &caption) {
        for (QToolButton *button : control<oracle::TOracleNavigator>("DBNavigator1")->findChildren<QToolButton *>())
            if (button->text() == caption)
                QTest::mouseClick(button, Qt::LeftButton);
    };
    const QString edit = u"^"_qs, post = u"\u2713"_qs, cancel = u"x"_qs;
    press(edit);
    QTest::keyClicks(control<QLineEdit>("edCurrent"), u"X"_qs);
    press(post);
    EXPECT_EQ(lastInstallation(), u"01.12.2026 10:00:00"_qs);

    press(edit);
    last->selectAll();
    QTest::keyClicks(last, u"02.12.2026 14:35"_qs);
    press(post);
    EXPECT_EQ(lastInstallation(), u"02.12.2026 14:35:00"_qs);
    EXPECT_EQ(last->text(), u"02.12.2026 14:35:00"_qs);

    press(edit);
    last->selectAll();
    QTest::keyClicks(last, u"02.12.2026 14:3"_qs);
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Error, u"\"02.12.2026 14:3\" is not a date and time"_qs, mrOk);
        press(post);
    }
    EXPECT_EQ(static_cast<TfmInstUsers *>(window.data())->quInstUsers->State(), oracle::dsEdit);
    press(cancel);
    EXPECT_EQ(last->text(), u"02.12.2026 14:35:00"_qs);
}

TEST_F(ParameterWindowsTest, InstallationsInSlovene)
{
    open<TfmInstUsers>(true);
    EXPECT_EQ(control<QTabWidget>("pcInstalations")->tabText(1), u"Init.ora datoteka"_qs);
    EXPECT_EQ(window->windowTitle(), u"Users Instalation Parameters"_qs);
    screenshot(u"instUsers_slo"_qs);
}

TEST_F(ParameterWindowsTest, NewDefinitionGetsItsDefaultsAndIsCommitted)
{
    auto &w = open<TfmSistemskiParametri>();
    control<QTabWidget>("pcParametri")->setCurrentIndex(1);
    auto *navigator = control<oracle::TOracleNavigator>("dbnSisPar");
    navigator->BtnClick(oracle::nbInsert);
    EXPECT_EQ(control<QLineEdit>("dbePartner")->text(), u"SETUP"_qs);
    EXPECT_EQ(control<QLineEdit>("dbeUserIpl")->text(), u"QUV"_qs);
    type("dbeIme", u"NOV_PARAM"_qs);
    auto *types = control<QComboBox>("dbeParTip");
    types->setCurrentIndex(1);
    emit types->activated(1);
    type("dbeVnosDef", u"13M"_qs);
    navigator->BtnClick(oracle::nbPost);
    EXPECT_EQ(w.quSisPar->State(), oracle::dsBrowse);
    EXPECT_EQ(scalar(other(), u"select param_tip||user_ipl||to_char(datumipl,'YYYY-MM-DD') from "
                              "quvo_util.sistemski_parametri where param_ime='NOV_PARAM'"_qs)
                  .toString(),
              u"NQUV2011-01-01"_qs);
    screenshot(u"sistemskiParametri_definicija"_qs);
}

TEST_F(ParameterWindowsTest, CopyingDefinitionsTwiceChangesNothingTheSecondTime)
{
    open<TfmSistemskiParametri>();
    type("edPartner", u"DEMO01"_qs);
    exec(other(), u"update quvo_util.sistemski_parametri set param_nabor='EUR,USD' where param_partner='DEMO01'"_qs);
    exec(other(), u"commit"_qs);
    control<QPushButton>("btNovPartner")->click();
    const QString copied = partnerRows(u"DEMO01"_qs);
    EXPECT_EQ(copied, u"ROK_PLACILA/N//1/;VALUTA/C/EUR,USD,CHF/1/EUR;ZACETEK_OBDOBJA/D//12/"_qs);
    EXPECT_EQ(copyDefinitionsToPartner(*main->osOracle, u"DEMO01"_qs), 0);
    EXPECT_EQ(partnerRows(u"DEMO01"_qs), copied);
    EXPECT_EQ(qobject_cast<TfmSistemskiParametri *>(window.data())->quSisPar->RecordCount(), 3);
}

TEST_F(ParameterWindowsTest, CopyFailingMidwayLeavesNothing)
{
    open<TfmSistemskiParametri>();
    exec(other(), u"update quvo_util.sistemski_parametri set param_nabor='EUR' where param_partner='DEMO01'"_qs);
    exec(other(), u"commit"_qs);
    exec(logOn(QStringLiteral("SYSTEM"), kDemoPassword),
         u"begin sys.localdb_test.inject_fault('UPDATE QUVO_UTIL.SISTEMSKI_PARAMETRI', 54); end;"_qs);
    type("edPartner", u"DEMO01"_qs);
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Error, u"ORA-00054"_qs, mrOk);
        control<QPushButton>("btNovPartner")->click();
    }
    EXPECT_FALSE(hasPendingChanges(*main->osOracle));
    EXPECT_EQ(partnerRows(u"DEMO01"_qs), u"VALUTA/C/EUR/1/EUR"_qs);
}

TEST_F(ParameterWindowsTest, FailedValueCheckKeepsTheEditOpen)
{
    auto &w = open<TfmSistemskiParametri>(true);
    type("edPartner", u"DEMO01"_qs);
    control<QPushButton>("btNovPartner")->click();
    // Another window's pending row is no business of this check.
    exec(*main->osOracle, u"insert into quvo_util.quvo_inst (inst_desc, inst_instance) values ('PENDING', 'P1')"_qs);
    control<QLineEdit>("edParamFLT")->setText(u"ROK"_qs);
    control<QPushButton>("btVnosOsvezi")->click();
    ASSERT_EQ(w.quSisPar->RecordCount(), 1);
    w.showValueEditors();
    EXPECT_TRUE(control<QLineEdit>("dbeParVred1")->isVisible());
    EXPECT_FALSE(control<QLineEdit>("dbeParVred2")->isVisible());

    type("dbeParVred1", u"1.5"_qs);
    EXPECT_EQ(w.quSisPar->State(), oracle::dsEdit);
    auto *navigator = control<oracle::TOracleNavigator>("DBNVnos");
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, u"ni tipa N!"_qs, mrOk);
        navigator->BtnClick(oracle::nbPost);
    }
    EXPECT_EQ(w.quSisPar->State(), oracle::dsEdit);
    EXPECT_EQ(scalar(*main->osOracle, u"select count(*) from quvo_util.quvo_inst where inst_desc='PENDING'"_qs).toInt(), 1);
    screenshot(u"sistemskiParametri_vnos_slo"_qs);

    type("dbeParVred1", u"30"_qs);
    navigator->BtnClick(oracle::nbPost);
    EXPECT_EQ(w.quSisPar->State(), oracle::dsBrowse);
    // Committed at once: a second session sees the value (and the other pending row with it).
    EXPECT_EQ(partnerRows(u"DEMO01"_qs).section(u';', 0, 0), u"ROK_PLACILA/N//1/30"_qs);
}

// Typing into the values grid changes nothing: no rename of a parameter, no unchecked value;
// choosing a row leaves the grid where it was.
TEST_F(ParameterWindowsTest, ValuesGridIsReadOnlyAndKeepsItsPlace)
{
    auto &w = open<TfmSistemskiParametri>();
    type("edPartner", u"DEMO01"_qs);
    control<QPushButton>("btVnosOsvezi")->click();
    ASSERT_EQ(w.quSisPar->RecordCount(), 1);
    auto *grid = control<QAbstractItemView>("DBGrid2");
    const QRect before = grid->geometry();
    const int nameColumn = w.quSisPar->FieldIndex(u"PARAM_IME"_qs);
    const QModelIndex name = grid->model()->index(0, nameColumn);
    const QString stored = partnerRows(u"DEMO01"_qs);
    ASSERT_TRUE(stored.startsWith(u"VALUTA/"_qs)) << stored.toStdString();
    grid->setCurrentIndex(name);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(name).center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(name).center());
    QTest::keyClicks(grid, u"abc"_qs);
    QTest::keyClick(grid, Qt::Key_F2);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(w.quSisPar->State(), oracle::dsBrowse);
    EXPECT_EQ(grid->model()->index(0, nameColumn).data().toString(), u"VALUTA"_qs);
    EXPECT_EQ(partnerRows(u"DEMO01"_qs), stored);
    EXPECT_FALSE(control<QLineEdit>("dbeParVred2")->isVisible()) << "the click chose the row";
    EXPECT_EQ(grid->geometry(), before);
}

TEST_F(ParameterWindowsTest, ValuesInEnglishLayout)
{
    auto &w = open<TfmSistemskiParametri>();
    type("edPartner", u"DEMO01"_qs);
    control<QPushButton>("btVnosOsvezi")->click();
    EXPECT_EQ(w.quSisPar->RecordCount(), 1);
    EXPECT_EQ(control<QLineEdit>("dbeParVred1")->text(), u"EUR"_qs);
    screenshot(u"sistemskiParametri_vnos_en"_qs);
}

}  // namespace
