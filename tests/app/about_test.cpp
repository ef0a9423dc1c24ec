#include "app/about.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QHeaderView>

#include <gtest/gtest.h>

using namespace quvo;

namespace {

int countItems(const QTreeWidgetItem *item)
{
    int count = 1;
    for (int child = 0; child < item->childCount(); ++child)
        count += countItems(item->child(child));
    return count;
}

int countItems(const QTreeWidget *tree)
{
    int count = 0;
    for (int top = 0; top < tree->topLevelItemCount(); ++top)
        count += countItems(tree->topLevelItem(top));
    return count;
}

// Every line of every tab is shown whole, and the captions follow the language.
TEST(About, LinesAreNotCutAndCaptionsFollowTheLanguage)
{
    QPointer<TfmAbout> about = new TfmAbout(nullptr, true);
    about->show();
    auto *pages = about->findChild<QTabWidget *>("PageControl1");
    for (int page = 0; page < pages->count(); ++page) {
        pages->setCurrentIndex(page);
        QCoreApplication::processEvents();
        const auto *tree = pages->widget(page)->findChild<QTreeWidget *>();
        EXPECT_LE(tree->header()->sectionSize(0), tree->viewport()->width()) << page;
    }
    EXPECT_EQ(about->windowTitle(), "O programu DE-ZUZ Irived");
    EXPECT_EQ(pages->tabText(2), "Zagonski parametri");
    delete about;
}

TEST(About, ShowsTheMakerTheLogoAndThreeTabs)
{
    QPointer<TfmAbout> about = new TfmAbout;
    about->show();
    EXPECT_EQ(about->windowTitle(), "About DE-ZUZ Irived");
    const QLabel *maker = about->findChild<QLabel *>("Label4");
    EXPECT_EQ(maker->text(), "VEK Talmora");
    EXPECT_EQ(maker->font().pixelSize(), 16);
    EXPECT_EQ(maker->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    const QLabel *logo = about->findChild<QLabel *>("Image1");
    EXPECT_EQ(logo->size(), QSize(105, 33));
    EXPECT_FALSE(logo->pixmap().isNull());

    const QTabWidget *pages = about->findChild<QTabWidget *>("PageControl1");
    ASSERT_EQ(pages->count(), 3);
    EXPECT_EQ(pages->tabText(0), "Version");
    EXPECT_EQ(pages->tabText(1), "Instalation Hints");
    EXPECT_EQ(pages->tabText(2), "Start Parameters");
    EXPECT_EQ(pages->widget(0)->findChild<QTreeWidget *>()->objectName(), "TreeView1");
    EXPECT_EQ(pages->widget(1)->findChild<QTreeWidget *>()->objectName(), "twDesc");
    EXPECT_EQ(pages->widget(2)->findChild<QTreeWidget *>()->objectName(), "twStart");

    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((about->frameGeometry().center() - screen.center()).manhattanLength(), 1);

    QPushButton *exit = about->findChild<QPushButton *>("btExit");
    EXPECT_EQ(exit->text(), "&Exit");
    QTest::mouseClick(exit, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(about.isNull()) << "the about box frees itself when closed";
}

TEST(About, TreesHoldTheProductTexts)
{
    std::unique_ptr<TfmAbout> about(new TfmAbout);
    const auto *versions = about->findChild<QTreeWidget *>("TreeView1");
    QStringList majors;
    for (int top = 0; top < versions->topLevelItemCount(); ++top) {
        majors << versions->topLevelItem(top)->text(0);
        EXPECT_GT(versions->topLevelItem(top)->childCount(), 0);
    }
    EXPECT_EQ(majors, QStringList({"ver 7.0x", "ver 6.0x", "ver 5.0x", "ver 4.0x", "ver 3.0x",
                                   "ver 2.3x"}));

    const auto *hints = about->findChild<QTreeWidget *>("twDesc");
    EXPECT_EQ(countItems(hints), 18);
    const QTreeWidgetItem *tables = hints->topLevelItem(0);
    EXPECT_EQ(tables->text(0), "Tables");
    EXPECT_EQ(tables->childCount(), 7);
    EXPECT_EQ(tables->child(6)->text(0), "Quvo_util.TALMORASYS  (system parameters)");
    EXPECT_EQ(tables->child(6)->child(0)->text(0), "oracleVersion  ");
    EXPECT_EQ(hints->topLevelItem(4)->child(1)->text(0),
              "Macro definitions (path and name is defined in MONITOR.INI)");

    const auto *start = about->findChild<QTreeWidget *>("twStart");
    EXPECT_EQ(countItems(start), 54);
    EXPECT_FALSE(start->rootIsDecorated());
    struct Node {
        const char *top;
        const char *firstLine;
    };
    const Node nodes[] = {
        {"Calling Syntax", "QUVO_SQL ActionType Parameter1 Parameter2 Paramater3"},
        {"Version Controler ",
         "VERSION  VersionFile(with directory, without extension)  Owner  Objects(def.ALL)"},
        {"Refreshing Tables", "REFRESH  efreshFile"},
        {"Execute Script", "SCRIPT ScriptName(without extension)  Directorij"},
        {"Checking for Invalid Objects and Compile Them (two time pass)", "ERRORS"},
        {"Show Talmora LOG", "SHOWLOG  Type  nrOfLastRecords"},
        {"Large RolbackSegnent ON/OFF", "LARGERB ON (OFF)  LRBname"},
        {"Restricted Session Enable/Disable", "RESTRICTEDLOGIN ENABLE(DISABLE) STOP"},
        {"Grant rights", "GRANT  Owner  Grantee"},
        {"Check Previous Version", "LASTVERSIONCHECK  versions, delimited with \",\""},
        {"Import table(s)", "IMPORT  \"commands\""},
        {"Compare table structures", "COMPARE  source_file   current_file    difference_file"},
        {"Checking for sistem parameters", "SISTEM  sistem_file   backup_file"},
        {"Executing queries", "IZVEDISQL dataFile resultFile"},
        {"Checking tables", "CHECK_TABLES USER FILTER CASCADE"},
        {"Define owner of the objects", "OWNER owner"},
    };
    ASSERT_EQ(start->topLevelItemCount(), int(std::size(nodes)));
    for (int index = 0; index < start->topLevelItemCount(); ++index) {
        const QTreeWidgetItem *item = start->topLevelItem(index);
        EXPECT_EQ(item->text(0), nodes[index].top);
        ASSERT_GT(item->childCount(), 0) << nodes[index].top;
        EXPECT_EQ(item->child(0)->text(0), nodes[index].firstLine);
    }
    const QTreeWidgetItem *script = start->topLevelItem(3);
    for (const char *directive :
         {"#PL/SQL#", "#ENABLE#", "#DISABLE#", "#IF", "#IFNOT", "#ENDIF", "REZULTAT", "#DECLARE"}) {
        bool found = false;
        for (int child = 1; child < script->childCount(); ++child)
            found = found || script->child(child)->text(0).startsWith(directive);
        EXPECT_TRUE(found) << directive;
    }
}

TEST(About, TreeLinesNestByTheirTabs)
{
    QTreeWidget tree;
    fillTree(&tree, {"a", "\tb", "\t\tc", "\td", "e", "\t\t\tdeep"});
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    const QTreeWidgetItem *a = tree.topLevelItem(0);
    ASSERT_EQ(a->childCount(), 2);
    EXPECT_EQ(a->child(0)->child(0)->text(0), "c");
    EXPECT_EQ(a->child(1)->text(0), "d");
    // Too deep an indentation hangs under the nearest node instead of getting lost.
    ASSERT_EQ(tree.topLevelItem(1)->childCount(), 1);
    EXPECT_EQ(tree.topLevelItem(1)->child(0)->text(0), "deep");
}

TEST(About, ProgramCarriesItsCompiledVersion)
{
    registerProgramVersion();
    const TIFileInfo info(QCoreApplication::applicationFilePath());
    EXPECT_EQ(info.aiCompanyName(), "VEK Talmora");
    EXPECT_EQ(info.aiProductVersion(), QUVO_VERSION);
    EXPECT_TRUE(info.aiFileVersion().startsWith(QUVO_VERSION)) << info.aiFileVersion().toStdString();
    EXPECT_EQ(info.aiVersion(), QStringLiteral("%1.%2").arg(QUVO_VERSION_MAJOR).arg(
                                    QString::number(QUVO_VERSION_MINOR), 2, QLatin1Char('0')));
    EXPECT_EQ(info.aiRelease(), QString::number(QUVO_VERSION_PATCH));
    EXPECT_TRUE(info.aiFileDate().isValid());
}

}  // namespace
