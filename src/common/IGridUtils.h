#pragma once
#include <QSet>
#include <QStyledItemDelegate>

class QFont;
class QPainter;
class QTableView;

namespace quvo {

// Fits every column of the grid to its field's name (titleFlag > 0; otherwise titleFlag is the
// least width) and to the texts of the first 100 rows, a null counting as "null"; with
// maxPercent > 0 no column gets wider than that share of the grid's width. Does nothing while
// the grid shows no open data. An error is shown and leaves the widths as they were.
void AdjustGridColumns(QTableView *grid, int titleFlag, int maxPercent);

// Fits the grid's columns to their titles as shown and to the texts of the first 100 rows the
// grid holds (it fetches none). While the columns need more than the grid's width, the widest
// share what the others leave, none narrower than a third of the grid; so no text is cut while
// the grid has room beside it. Columns in `kept` (by title) and hidden ones are left alone.
void FitColumnsToContents(QTableView *grid, const QSet<QString> &kept = {});

// Keeps the grid's columns fitted to their contents: whenever its data arrives (a reset, new
// rows among the first 100, changed cells, new titles) and when its width changes. A column the
// user drags keeps the width given it. A grid whose model is replaced later is watched again
// by calling this once more; calling it twice on one model changes nothing.
void FitColumnsWhenDataArrives(QTableView *grid);

// Gives a column the width its window fixes; the fitting leaves that column alone from then on.
void FixColumnWidth(QTableView *grid, int column, int width);

// Stops the fitting, for grids whose columns take the widths their window gives them.
void StopFittingColumns(QTableView *grid);

// The width of `text` in pixels in `font`.
int fontTextWidth(const QFont &font, const QString &text);

// Writes a grey "null" into a cell whose value is null, placed by the cell's alignment; other
// cells are left as they were drawn.
void drawNullCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index);

// A cell delegate that draws nulls with drawNullCell after the normal drawing.
class TNullCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

}  // namespace quvo
