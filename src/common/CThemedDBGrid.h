#pragma once
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QTableView>
#include <QVector>

#include <functional>
#include <memory>

namespace oracle {
class TOracleDataSet;
}

namespace quvo {

// Hot, pressed, sizing and moving state of the title row. Column indices are "raw": they count
// the indicator column, so the first data column is 1 while the indicator is shown.
struct TPaintInfo {
    int MouseInCol = -1;
    bool ColPressed = false;
    int ColPressedIdx = -1;
    bool ColSizing = false;
    bool ColMoving = false;
};

// A grid cell in raw coordinates: column 0 is the indicator (while shown), row 0 the titles
// (while shown). (-1, -1) is no cell.
struct TGridCoord {
    int X = -1;
    int Y = -1;
    bool IsCell() const { return X != -1 && Y != -1; }
    friend bool operator==(const TGridCoord &, const TGridCoord &) = default;
};

// Declared grids get the full behaviour; converted grids (laid out as plain data grids) behave
// alike but never show a pressed title and have no indicator images.
enum class TGridOrigin { Declared, Converted };

// What the indicator column shows in front of a row.
enum class TIndicatorMark { None, Browse, Edit, Insert, Selected };

// The data grid of every window: a table view over a data set's model (or any model) with
// styled titles that light up under the mouse and look pressed while clicked, an indicator
// column, a mouse wheel that moves the current record two rows a notch, columns fitted to their
// contents whenever data arrives (StopFittingColumns where the window fixes the widths), and
// column widths that stay with the column's field when the data set is closed, refreshed or
// opened again.
class TThemedDBGrid : public QTableView {
    Q_OBJECT
    Q_PROPERTY(bool AllowTitleClick READ AllowTitleClick WRITE SetAllowTitleClick)
public:
    using TWheelHandler = std::function<bool(Qt::KeyboardModifiers modifiers, const QPoint &pos)>;

    explicit TThemedDBGrid(QWidget *parent = nullptr);
    explicit TThemedDBGrid(TGridOrigin origin, QWidget *parent = nullptr);
    ~TThemedDBGrid() override;

    bool AllowTitleClick() const { return m_allowTitleClick; }
    void SetAllowTitleClick(bool allow) { m_allowTitleClick = allow; }
    bool HasIndicatorImages() const { return !m_indicatorImages.isEmpty(); }

    const TPaintInfo &PaintInfo() const { return m_paintInfo; }
    TGridCoord Cell() const { return m_cell; }
    int IndicatorOffset() const;
    int TitleOffset() const;

    void setModel(QAbstractItemModel *model) override;
    // The data set behind the model, when the model is a data set's model.
    oracle::TOracleDataSet *DataSet() const;
    bool DataLinkActive() const;

    // Whole data rows the viewport shows.
    int VisibleRowCount() const;
    TIndicatorMark IndicatorMark(int row) const;
    // The width the grid keeps for a column's field after a resize; -1 when none is kept.
    int KeptColumnWidth(const QString &fieldName) const;

    // Runs before the grid's own wheel handling; returning true ends it.
    void SetOnMouseWheelDown(TWheelHandler handler) { m_onMouseWheelDown = std::move(handler); }
    void SetOnMouseWheelUp(TWheelHandler handler) { m_onMouseWheelUp = std::move(handler); }

signals:
    // A title was clicked (logical column of the model).
    void TitleClick(int column);

protected:
    void wheelEvent(QWheelEvent *event) override;
    bool DoMouseWheelDown(Qt::KeyboardModifiers modifiers, const QPoint &pos);
    bool DoMouseWheelUp(Qt::KeyboardModifiers modifiers, const QPoint &pos);
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void changeEvent(QEvent *event) override;

private:
    class TitleHeader;
    class IndicatorHeader;
    friend class TitleHeader;
    friend class IndicatorHeader;

    void initialize(TGridOrigin origin);
    void loadIndicatorImages();
    void fitRowHeight();

    // Mouse handling shared by the data area and both headers, in raw cell coordinates.
    void gridMouseMove(const TGridCoord &cell);
    void gridMouseDown(const TGridCoord &cell, Qt::MouseButton button, bool onColumnBorder);
    void gridMouseUp();
    void gridMouseLeave();
    void titleClicked(int logicalColumn);
    void columnMoveStarted();
    void columnMoved();
    bool isTitleCell(const TGridCoord &cell) const;
    void invalidateCell(const TGridCoord &cell);
    TGridCoord dataCellAt(const QPoint &viewportPos) const;

    bool acquireFocus();
    int wheelStep(Qt::KeyboardModifiers modifiers, bool down) const;
    int moveCurrentRecord(int distance);
    void discardPendingEdit();

    void dataSetScrolled();
    void keepColumnWidths();
    void restoreColumnWidths();
    void hideRowIdColumns();
    QString columnFieldName(int logicalColumn) const;

    TGridCoord m_cell;
    TPaintInfo m_paintInfo;
    bool m_allowTitleClick = true;
    QVector<QPixmap> m_indicatorImages;  // empty in a converted grid
    QPointer<oracle::TOracleDataSet> m_dataSet;
    QHash<QString, int> m_columnWidths;  // by field name, upper case
    bool m_layoutLocked = false;
    bool m_syncingCurrent = false;
    int m_wheelRemainder = 0;
    TWheelHandler m_onMouseWheelDown;
    TWheelHandler m_onMouseWheelUp;
};

// A grid laid out as a plain data grid: promote a form's QTableView to this class to get it.
class TDBGrid : public TThemedDBGrid {
    Q_OBJECT
public:
    explicit TDBGrid(QWidget *parent = nullptr) : TThemedDBGrid(TGridOrigin::Converted, parent) {}
};

}  // namespace quvo
