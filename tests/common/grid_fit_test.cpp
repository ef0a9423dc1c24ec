// Columns that fit their contents whenever a grid's data arrives: no text cut while the grid
// has room beside it, the widest columns sharing the room when it runs short, and the widths
// the user drags or the window fixes left alone.
#include "grid_fixture.h"

#include "common/IGridUtils.h"
#include "support/eventually.h"
#include "support/gridCells.h"

#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTableWidget>

namespace quvo::test {
namespace {

int columnsWidth(const QTableView &grid)
{
    int width = 0;
    for (int column = 0; column < grid.model()->columnCount(); ++column)
        width += grid.isColumnHidden(column) ? 0 : grid.columnWidth(column);
    return width;
}

class GridFit : public ::testing::Test {
protected:
    void SetUp() override
    {
        rows.setHorizontalHeaderLabels({"ID", "A_RATHER_LONG_TITLE", "TEXT"});
        grid.setModel(&rows);
        showActive(grid, QSize(600, 300));
    }

    void addRow(const QString &id, const QString &title, const QString &text)
    {
        rows.appendRow({new QStandardItem(id), new QStandardItem(title), new QStandardItem(text)});
    }

    QStandardItemModel rows{0, 3};
    TThemedDBGrid grid{TGridOrigin::Converted};
};

TEST_F(GridFit, ColumnsTakeTheirTextsWholeWhileTheGridHasRoom)
{
    addRow("1", "x", "short");
    addRow("2", "y", QStringLiteral("ORA-00942: table or view does not exist"));
    ASSERT_TRUE(suite::eventually([&] { return cellShowsWholeText(grid, 1, 2); }));
    EXPECT_TRUE(nothingCutWhileThereIsRoom(grid));
    EXPECT_LE(grid.columnWidth(0), 60) << "a short column stays narrow";

    // A cell changed later widens its column as well.
    rows.item(0, 0)->setText(QStringLiteral("123456789012345"));
    ASSERT_TRUE(suite::eventually([&] { return cellShowsWholeText(grid, 0, 0); }));
    EXPECT_TRUE(nothingCutWhileThereIsRoom(grid));
}

TEST_F(GridFit, TheWidestColumnsShareTheRoomTheOthersLeave)
{
    addRow("1", QString(100, QLatin1Char('t')), QString(120, QLatin1Char('x')));
    ASSERT_TRUE(suite::eventually([&] { return columnsWidth(grid) == grid.viewport()->width(); }));
    EXPECT_TRUE(cellShowsWholeText(grid, 0, 0));
    EXPECT_NEAR(grid.columnWidth(1), grid.columnWidth(2), 1) << "both wide columns cut to one level";
    EXPECT_TRUE(nothingCutWhileThereIsRoom(grid));

    // Wider, the grid gives the cut columns more.
    const int cut = grid.columnWidth(2);
    grid.resize(900, 300);
    ASSERT_TRUE(suite::eventually([&] { return grid.columnWidth(2) > cut; }));
    EXPECT_TRUE(nothingCutWhileThereIsRoom(grid));
}

TEST_F(GridFit, NoColumnIsSqueezedBelowAThirdOfTheGrid)
{
    addRow(QString(100, QLatin1Char('i')), QString(100, QLatin1Char('t')), QString(100, QLatin1Char('x')));
    const int third = grid.viewport()->width() / 3;
    ASSERT_TRUE(suite::eventually([&] { return columnsWidth(grid) >= grid.viewport()->width(); }));
    for (int column = 0; column < 3; ++column)
        EXPECT_NEAR(grid.columnWidth(column), third, 1) << column;
}

TEST_F(GridFit, WidthsTheUserDragsOrTheWindowFixesStay)
{
    addRow("1", "x", "short");
    FixColumnWidth(&grid, 2, 200);

    // The user drags the border of column 0 out by 90 pixels.
    QWidget *titles = grid.horizontalHeader()->viewport();
    const int border = grid.columnViewportPosition(0) + grid.columnWidth(0) - 1;
    const int y = titles->height() / 2;
    auto send = [&](QEvent::Type type, int x, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(x, y), titles->mapToGlobal(QPointF(x, y)), Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(titles, &event);
    };
    send(QEvent::MouseButtonPress, border, Qt::LeftButton);
    send(QEvent::MouseMove, border + 90, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, border + 90, Qt::NoButton);
    const int dragged = grid.columnWidth(0);
    ASSERT_GT(dragged, 60);

    // Wider than its title, so that only a new fitting shows it whole.
    addRow("2", QStringLiteral("a column widened by new data"), "a text wider than short");
    ASSERT_TRUE(suite::eventually([&] { return cellShowsWholeText(grid, 1, 1); }));
    EXPECT_EQ(grid.columnWidth(0), dragged);
    EXPECT_EQ(grid.columnWidth(2), 200);
}

TEST(GridFitStringGrid, AStringGridFitsOnceAskedTo)
{
    QTableWidget grid(2, 2);
    grid.setHorizontalHeaderLabels({"Tabela", "Vseh zapisov"});
    FitColumnsWhenDataArrives(&grid);
    showActive(grid, QSize(500, 200));
    grid.setItem(0, 0, new QTableWidgetItem(QStringLiteral("ZELK.A_TABLE_WITH_A_LONG_NAME_OF_30")));
    grid.setItem(1, 1, new QTableWidgetItem(QStringLiteral("1,175,000")));
    ASSERT_TRUE(suite::eventually([&] { return cellShowsWholeText(grid, 0, 0); }));
    EXPECT_TRUE(nothingCutWhileThereIsRoom(grid));
}

}  // namespace
}  // namespace quvo::test
