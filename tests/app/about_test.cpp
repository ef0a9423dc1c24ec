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

// Nodes with children that are not expanded, below `item`.
int closedNodes(const QTreeWidgetItem *item)
{
    int closed = item->childCount() > 0 && !item->isExpanded() ? 1 : 0;
    for (int child = 0; child < item->childCount(); ++child)
        closed += closedNodes(item->child(child));
    return closed;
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

TEST(About, OpensCentredWithTheLogoAndFreesItselfOnExit)
{
    QPointer<TfmAbout> about = new TfmAbout;
    about->show();
    EXPECT_FALSE(about->findChild<QLabel *>("Image1")->pixmap().isNull()) << "the logo did not load";
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((about->frameGeometry().center() - screen.center()).manhattanLength(), 1);

    QTest::mouseClick(about->findChild<QPushButton *>("btExit"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(about.isNull()) << "the about box frees itself when closed";
}

// Each page shows a tree whose topics hold their lines; the start parameters, drawn without
// root decoration, could not be opened by hand, so they are all open.
TEST(About, EveryPageShowsItsTopicsWithTheirLines)
{
    std::unique_ptr<TfmAbout> about(new TfmAbout);
    const QTabWidget *pages = about->findChild<QTabWidget *>("PageControl1");
    for (int page = 0; page < pages->count(); ++page) {
        const auto *tree = pages->widget(page)->findChild<QTreeWidget *>();
        ASSERT_NE(tree, nullptr) << page;
        ASSERT_GT(tree->topLevelItemCount(), 0) << page;
        for (int top = 0; top < tree->topLevelItemCount(); ++top)
            EXPECT_GT(tree->topLevelItem(top)->childCount(), 0) << tree->topLevelItem(top)->text(0).toStdString();
    }
    const auto *start = about->findChild<QTreeWidget *>("twStart");
    ASSERT_FALSE(start->rootIsDecorated());
    for (int top = 0; top < start->topLevelItemCount(); ++top)
        EXPECT_EQ(closedNodes(start->topLevelItem(top)), 0) << start->topLevelItem(top)->text(0).toStdString();
    EXPECT_TRUE(about->findChild<QTreeWidget *>("TreeView1")->topLevelItem(0)->isExpanded())
        << "the newest version is shown open";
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
