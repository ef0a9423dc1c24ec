#pragma once
// What a grid's cell shows of its text, reckoned as the view's style lays a cell out: the
// column less the grid line, less the focus-frame margin and one pixel on either side.
#include <QFontMetricsF>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

#include <gtest/gtest.h>

namespace quvo::test {

// Whether the view draws the whole text of `row`, `column` without eliding it.
inline bool cellShowsWholeText(const QTableView &grid, int row, int column)
{
    const QString text = grid.model()->index(row, column).data().toString();
    const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    const qreal room = grid.columnWidth(column) - (grid.showGrid() ? 1 : 0) - 2 * margin;
    return QFontMetricsF(grid.font()).elidedText(text, Qt::ElideRight, room) == text;
}

// Every title and cell of the grid's first rows whole, or else no free width beside the
// columns.
inline ::testing::AssertionResult nothingCutWhileThereIsRoom(const QTableView &grid, int rows = 100)
{
    int used = 0;
    for (int column = 0; column < grid.model()->columnCount(); ++column)
        used += grid.isColumnHidden(column) ? 0 : grid.columnWidth(column);
    if (used >= grid.viewport()->width())
        return ::testing::AssertionSuccess();
    for (int column = 0; column < grid.model()->columnCount(); ++column) {
        if (grid.isColumnHidden(column))
            continue;
        if (!grid.horizontalHeader()->isHidden()
            && grid.columnWidth(column) < grid.horizontalHeader()->sectionSizeHint(column))
            return ::testing::AssertionFailure() << "the title of column " << column << " is cut beside free room";
        for (int row = 0; row < qMin(rows, grid.model()->rowCount()); ++row) {
            if (!cellShowsWholeText(grid, row, column))
                return ::testing::AssertionFailure()
                       << "row " << row << " column " << column << " is cut beside free room";
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace quvo::test
