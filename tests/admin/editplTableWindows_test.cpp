// The PL/SQL editor's table buttons open the table-content and reference windows of the
// registry, modally, for the table chosen in its tools panel.
#include "admin/adminWindows.h"
#include "app/Main.h"
#include "oracle/localDbFixture.h"
#include "sqldev/editpl.h"
#include "support/demoInstance.h"
#include "support/demoMainWindow.h"
#include "support/scriptedDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace quvo;
using quvo::test::DialogScript;
using quvo::test::namedControl;

namespace {

QStringList topLevelTexts(const QTreeWidget *tree)
{
    QStringList texts;
    for (int index = 0; index < tree->topLevelItemCount(); ++index) {
        const QTreeWidgetItem *item = tree->topLevelItem(index);
        texts << item->text(0) + u'/' + QString::number(item->childCount());
    }
    return texts;
}

class EditPlTableWindowsTest : public oracle::test::LocalDbTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::copyDemoInstance(m_settings.path())) << "the demo installation could not be built";
        main = test::demoMainWindow();
        registerAdminWindows(*main);
    }

    void TearDown() override
    {
        delete editor.data();
        main.reset();
        LocalDbTest::TearDown();
    }

    // Clicks `button`; `inspect` sees the modal window it opens, which is then closed.
    static QPointer<QWidget> clickAndInspect(QPushButton *button, const std::function<void(QWidget *)> &inspect)
    {
        QPointer<QWidget> shown;
        QTimer::singleShot(0, [&] {
            shown = QApplication::activeModalWidget();
            if (!shown) {
                ADD_FAILURE() << "no modal window";
                return;
            }
            inspect(shown);
            shown->close();
        });
        button->click();
        return shown;
    }

    std::unique_ptr<TfmMain> main;
    QPointer<TfmEditPL> editor;
};

}  // namespace

TEST_F(EditPlTableWindowsTest, ContentAndReferencesOfTheChosenTable)
{
    DialogScript dialogs;
    editor = new TfmEditPL(main->windowContext());
    editor->show();
    namedControl<QToolButton>(editor, "spDataBase")->click();
    auto *tables = namedControl<QComboBox>(editor, "lcbTables");
    tables->setCurrentIndex(tables->findText(QStringLiteral("ORDER_ITEMS")));

    QPointer<QWidget> content = clickAndInspect(namedControl<QPushButton>(editor, "btConstraints"), [](QWidget *window) {
        EXPECT_STREQ(window->metaObject()->className(), "quvo::TfmTableContent");
        EXPECT_EQ(window->property("cUpor").toString(), QStringLiteral("ZELK"));
        EXPECT_EQ(window->property("cTabela").toString(), QStringLiteral("ORDER_ITEMS"));
        const QStringList nodes = topLevelTexts(window->findChild<QTreeWidget *>(QStringLiteral("TvTable")));
        EXPECT_TRUE(nodes.contains(QStringLiteral("referential constraint/2"))) << nodes.join(u',').toStdString();
    });
    EXPECT_FALSE(content) << "freed when it closes";

    QPointer<QWidget> ref = clickAndInspect(namedControl<QPushButton>(editor, "btRef"), [](QWidget *window) {
        EXPECT_STREQ(window->metaObject()->className(), "quvo::TfmRef");
        EXPECT_EQ(window->property("currUser").toString(), QStringLiteral("ZELK"));
        EXPECT_EQ(window->property("currTable").toString(), QStringLiteral("ORDER_ITEMS"));
        window->findChild<QPushButton *>(QStringLiteral("btPrikazi"))->click();
        EXPECT_GT(window->findChild<QTreeWidget *>(QStringLiteral("tvRef"))->topLevelItemCount(), 0);
    });
    EXPECT_FALSE(ref);
}
