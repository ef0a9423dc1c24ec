#pragma once
// What a grid's cell shows of its text, reckoned as the view's style lays a cell out: the
// column less the grid line, less the focus-frame margin and one pixel on either side.
#include <QFontMetricsF>
#include <QStyle>
#include <QTableView>

namespace quvo::test {

// Whether the view draws the whole text of `row`, `column` without eliding it.
inline bool cellShowsWholeText(const QTableView &grid, int row, int column)
{
    const QString text = grid.model()->index(row, column).data().toString();
    const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    const qreal room = grid.columnWidth(column) - (grid.showGrid() ? 1 : 0) - 2 * margin;
    return QFontMetricsF(grid.font()).elidedText(text, Qt::ElideRight, room) == text;
}

}  // namespace quvo::test
