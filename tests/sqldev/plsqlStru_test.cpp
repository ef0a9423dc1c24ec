// The PL/SQL structure browser offscreen on a demo installation, logged on as ZELK.
#include "workSheet_fixture.h"

#include "common/textFile.h"
#include "oracle/oracleQuery.h"
#include "sqldev/editpl.h"
#include "sqldev/plsqlStru.h"
#include "support/queryRows.h"
#include "support/scriptedDialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace quvo;
using namespace quvo::test;

namespace {

class PlsqlStruTest : public WorkSheetTest {
protected:
    void SetUp() override
    {
        WorkSheetTest::SetUp();
        main->settings().currOwner = QStringLiteral("zelk");
    }

    void TearDown() override
    {
        for (const QPointer<QWidget> &window : windows)
            delete window.data();
        WorkSheetTest::TearDown();
    }

    TfmplSQLStru &openBrowser()
    {
        auto *browser = new TfmplSQLStru(main->windowContext(), [this](const QString &windowClass) -> QWidget * {
            if (windowClass != QLatin1String("TfmEditPL"))
                return nullptr;
            auto *editor = new TfmEditPL(main->windowContext());
            windows.append(editor);
            editors.append(editor);
            return editor;
        });
        windows.append(browser);
        return *browser;
    }

    static QTreeWidget &tree(TfmplSQLStru &browser) { return *control<QTreeWidget>(&browser, "tvSQL"); }

    // The objects listed under each top node, as "TYPE:NAME".
    static QStringList listed(TfmplSQLStru &browser)
    {
        QStringList names;
        for (int top = 0; top < tree(browser).topLevelItemCount(); ++top) {
            const QTreeWidgetItem *node = tree(browser).topLevelItem(top);
            for (int child = 0; child < node->childCount(); ++child)
                names << node->text(0) + QLatin1Char(':') + node->child(child)->text(0);
        }
        return names;
    }

    static void refresh(TfmplSQLStru &browser, const QString &owner, const QString &name, const QString &filter)
    {
        control<QComboBox>(&browser, "cbUpor")->setCurrentText(owner);
        control<QLineEdit>(&browser, "edObjekt")->setText(name);
        control<QLineEdit>(&browser, "edFilter")->setText(filter);
        control<QPushButton>(&browser, "btRefresh")->click();
    }

    static void choose(TfmplSQLStru &browser, const QString &type, const QString &name)
    {
        const QList<QTreeWidgetItem *> types = tree(browser).findItems(type, Qt::MatchExactly);
        ASSERT_EQ(types.size(), 1) << type.toStdString();
        for (int child = 0; child < types.at(0)->childCount(); ++child) {
            if (types.at(0)->child(child)->text(0) == name) {
                tree(browser).setCurrentItem(types.at(0)->child(child));
                return;
            }
        }
        FAIL() << "not listed: " << name.toStdString();
    }

    static QString source(TfmplSQLStru &browser)
    {
        return control<QPlainTextEdit>(&browser, "meSource")->toPlainText();
    }

    // "Edit,Compile" and a compile run in the editor it opened.
    TfmEditPL &editAndCompile(TfmplSQLStru &browser)
    {
        control<QToolButton>(&browser, "SpeedButton1")->click();
        EXPECT_FALSE(editors.isEmpty());
        TfmEditPL &editor = *editors.last();
        control<QToolButton>(&editor, "spCompile")->click();
        return editor;
    }

    static QString editorText(TfmEditPL &editor) { return control<SqlCodeEditor>(&editor, "mePLSQL")->text(); }
    static QString editorStatus(TfmEditPL &editor) { return control<QLineEdit>(&editor, "edStatus")->text(); }

    void execute(oracle::TOracleSession &session, const QString &statement)
    {
        oracle::TOracleQuery query;
        query.SetSession(&session);
        query.SQL.SetText(statement);
        query.Execute();
    }

    QList<QPointer<QWidget>> windows;
    QList<QPointer<TfmEditPL>> editors;
};

}  // namespace

TEST_F(PlsqlStruTest, TreeListsTheOwnersUnitsByTypeWithNameAndTextFilters)
{
    TfmplSQLStru &browser = openBrowser();
    EXPECT_EQ(control<QComboBox>(&browser, "cbUpor")->currentText(), QStringLiteral("ZELK"));
    EXPECT_GE(control<QComboBox>(&browser, "cbUpor")->findText(QStringLiteral("PORVIK")), 0);
    const QStringList all = listed(browser);
    for (const char *expected : {"FUNCTION:GETSEQUENCE", "PACKAGE:PCKOSNUTIL", "PACKAGE BODY:PCKOSNUTIL",
                                 "TRIGGER:BTPR107PAR"})
        EXPECT_TRUE(all.contains(QLatin1String(expected))) << expected;

    refresh(browser, QStringLiteral("ZELK"), QStringLiteral("PCKQ"), QStringLiteral("%"));
    EXPECT_EQ(listed(browser), QStringList({"PACKAGE:PCKQUVOLOG", "PACKAGE:PCKQUVOMEMO", "PACKAGE BODY:PCKQUVOLOG",
                                            "PACKAGE BODY:PCKQUVOMEMO"}));

    // A text filter lists units with a matching source line and never a trigger.
    refresh(browser, QStringLiteral("ZELK"), {}, QStringLiteral("%insert into"));
    const QStringList filtered = listed(browser);
    for (const char *expected : {"FUNCTION:GETSEQUENCE", "PROCEDURE:FILL_ETL_MDW", "PACKAGE BODY:PCKSEMAPHORSERVER"})
        EXPECT_TRUE(filtered.contains(QLatin1String(expected))) << expected;
    EXPECT_FALSE(filtered.contains(QStringLiteral("PACKAGE:PCKSEMAPHORSERVER")));
    EXPECT_TRUE(tree(browser).findItems(QStringLiteral("TRIGGER"), Qt::MatchExactly).at(0)->childCount() == 0);

    // Without a filter triggers come back; a top node shows no source.
    refresh(browser, QStringLiteral("ZELK"), QStringLiteral("BTPR"), {});
    EXPECT_EQ(listed(browser), QStringList({"TRIGGER:BTPR107PAR"}));
    choose(browser, QStringLiteral("TRIGGER"), QStringLiteral("BTPR107PAR"));
    EXPECT_TRUE(source(browser).startsWith(QStringLiteral("CREATE OR REPLACE TRIGGER ZELK.BTPR107PAR")));
    tree(browser).setCurrentItem(tree(browser).topLevelItem(0));
    EXPECT_TRUE(source(browser).isEmpty());
}

TEST_F(PlsqlStruTest, SourceIsOneViewLinePerSourceLineAndSavesWithCrLf)
{
    DialogScript dialogs;
    TfmplSQLStru &browser = openBrowser();
    choose(browser, QStringLiteral("PACKAGE BODY"), QStringLiteral("PCKOSNUTIL"));
    const QString lines = scalar(*main->osOracle, QStringLiteral("select count(*) from all_source where owner='ZELK' "
                                                                 "and name='PCKOSNUTIL' and type='PACKAGE BODY'"))
                              .toString();
    const QStringList shown = source(browser).split(QLatin1Char('\n'));
    EXPECT_EQ(QString::number(shown.size()), lines);
    EXPECT_EQ(shown.at(0), QStringLiteral("PACKAGE BODY ZELK.PCKOSNUTIL IS"));

    const QString target = m_settings.path() + QStringLiteral("/pckosnutil");
    dialogs->expect(DialogKind::SaveFile, {}, mrOk, target);
    control<QToolButton>(&browser, "spButton")->click();
    QFile saved(target + QStringLiteral(".sql"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    EXPECT_TRUE(bytes.startsWith("PACKAGE BODY ZELK.PCKOSNUTIL IS\r\n"));
    EXPECT_EQ(bytes.count("\r\n"), lines.toInt());
}

TEST_F(PlsqlStruTest, EditCompileRecompilesTheStoredBodyValidWithoutANewUnit)
{
    TfmplSQLStru &browser = openBrowser();
    choose(browser, QStringLiteral("PACKAGE BODY"), QStringLiteral("PCKOSNUTIL"));
    TfmEditPL &editor = editAndCompile(browser);
    EXPECT_TRUE(editorText(editor).startsWith(QStringLiteral("CREATE OR REPLACE  PACKAGE BODY ZELK.PCKOSNUTIL IS")));
    EXPECT_EQ(editorStatus(editor), QStringLiteral("OK"));
    EXPECT_EQ(queryRows(*main->osOracle, QStringLiteral("select status from all_objects where owner='ZELK' and "
                                                        "object_name='PCKOSNUTIL' and object_type='PACKAGE BODY'")),
              QStringLiteral("VALID"));
    EXPECT_EQ(queryRows(*main->osOracle, QStringLiteral("select count(*) from all_objects where object_name='ZELK'")),
              QStringLiteral("0"));
}

TEST_F(PlsqlStruTest, EditCompileKeepsATriggersConditionAndItsOwner)
{
    oracle::TOracleSession &porvik = other(QStringLiteral("PORVIK"));
    execute(porvik, QStringLiteral("create table stru_t (id number, status varchar2(1), note varchar2(10))"));
    execute(porvik, QStringLiteral("create trigger stru_bi before insert on stru_t for each row "
                                   "when (new.status = 'X') begin :new.note := 'fired'; end;"));
    TfmplSQLStru &browser = openBrowser();
    refresh(browser, QStringLiteral("PORVIK"), QStringLiteral("STRU"), {});
    choose(browser, QStringLiteral("TRIGGER"), QStringLiteral("STRU_BI"));
    EXPECT_EQ(source(browser).count(QStringLiteral("WHEN")), 1);
    TfmEditPL &editor = editAndCompile(browser);
    EXPECT_EQ(editorStatus(editor), QStringLiteral("OK")) << editorText(editor).toStdString();
    EXPECT_EQ(queryRows(*main->osOracle, QStringLiteral("select owner || ':' || table_owner from all_triggers "
                                                        "where trigger_name = 'STRU_BI'")),
              QStringLiteral("PORVIK:PORVIK"));
    execute(porvik, QStringLiteral("insert into stru_t (id, status) values (1, 'X')"));
    execute(porvik, QStringLiteral("insert into stru_t (id, status) values (2, 'Y')"));
    EXPECT_EQ(queryRows(porvik, QStringLiteral("select id || ':' || note from stru_t order by id")),
              QStringLiteral("1:fired\n2:"));
}

TEST_F(PlsqlStruTest, EditCompileWithNothingShownOpensAnEmptyEditor)
{
    TfmplSQLStru &browser = openBrowser();
    control<QToolButton>(&browser, "SpeedButton1")->click();
    ASSERT_EQ(editors.size(), 1);
    EXPECT_TRUE(editorText(*editors.at(0)).isEmpty());
}
