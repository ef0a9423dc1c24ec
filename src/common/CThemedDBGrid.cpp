#include "common/CThemedDBGrid.h"

#include "common/IGridUtils.h"
#include "common/dialogService.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleDataSetModel.h"
#include "oracle/oracleError.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>
#include <QWheelEvent>

#include <array>

namespace quvo {

namespace {

constexpr int indicatorWidth = 12;
constexpr int wheelNotch = 120;
constexpr int minimumColumnWidth = 8;

// The indicator pictures, 6 x 11, '#' black, '.' transparent: arrow, I-beam (edit),
// asterisk (insert), dot (selected), outlined arrow.
using IndicatorBits = std::array<const char *, 11>;
constexpr std::array<IndicatorBits, 5> indicatorBits = {{
    {"......", "#.....", "##....", "###...", "####..", "#####.", "####..", "###...", "##....", "#.....",
     "......"},
    {"......", "##.##.", "..#...", "..#...", "..#...", "..#...", "..#...", "..#...", "..#...", "##.##.",
     "......"},
    {"......", "......", "......", "..#...", "#.#.#.", ".###..", "#.#.#.", "..#...", "......", "......",
     "......"},
    {"......", "......", "......", "......", ".##...", "####..", "####..", ".##...", "......", "......",
     "......"},
    {"#.....", "##....", "#.#...", "#..#..", "#...#.", "#....#", "#...#.", "#..#..", "#.#...", "##....",
     "#....."},
}};

QPixmap indicatorPixmap(const IndicatorBits &bits)
{
    QImage image(6, int(bits.size()), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < int(bits.size()); ++y) {
        for (int x = 0; x < 6; ++x) {
            if (bits[size_t(y)][x] == '#')
                image.setPixelColor(x, y, Qt::black);
        }
    }
    return QPixmap::fromImage(image);
}

int imageIndexOf(TIndicatorMark mark)
{
    switch (mark) {
    case TIndicatorMark::Edit: return 1;
    case TIndicatorMark::Insert: return 2;
    case TIndicatorMark::Selected: return 3;
    default: return -1;
    }
}

// A solid arrow pointing right whose point lies `size` - 1 pixels right of `origin`.
void drawArrow(QPainter &painter, const QPoint &origin, int size, const QColor &color)
{
    const QPoint tip = origin + QPoint(size - 1, size - 1);
    const QPolygon arrow({origin, tip, origin + QPoint(0, 2 * (size - 1))});
    painter.setPen(color);
    painter.setBrush(color);
    painter.drawPolygon(arrow);
}

QColor tinted(QColor color, int alpha)
{
    color.setAlpha(alpha);
    return color;
}

}  // namespace

// ---------------------------------------------------------------------------- title row

class TThemedDBGrid::TitleHeader : public QHeaderView {
public:
    explicit TitleHeader(TThemedDBGrid *grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid)
    {
        setSectionsClickable(true);
        setSectionsMovable(true);
        setHighlightSections(false);
        setMouseTracking(true);
        // Narrow columns of short values stay narrow when fitted.
        setMinimumSectionSize(minimumColumnWidth);
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    TGridCoord cellAt(const QPoint &pos) const;
    bool onColumnBorder(const QPoint &pos) const;

    TThemedDBGrid *m_grid;
    QPoint m_pressPos;
    bool m_pressed = false;
};

TGridCoord TThemedDBGrid::TitleHeader::cellAt(const QPoint &pos) const
{
    const int logical = logicalIndexAt(pos);
    if (logical < 0)
        return {};
    return {logical + m_grid->IndicatorOffset(), 0};
}

bool TThemedDBGrid::TitleHeader::onColumnBorder(const QPoint &pos) const
{
    const int logical = logicalIndexAt(pos);
    if (logical < 0)
        return false;
    const int grip = style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, this);
    const int left = sectionViewportPosition(logical);
    const int right = left + sectionSize(logical);
    const bool nearRight = pos.x() >= right - grip && sectionResizeMode(logical) == Interactive;
    if (nearRight)
        return true;
    const int previous = visualIndex(logical) > 0 ? this->logicalIndex(visualIndex(logical) - 1) : -1;
    return previous >= 0 && pos.x() < left + grip && sectionResizeMode(previous) == Interactive;
}

void TThemedDBGrid::TitleHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    const TPaintInfo &info = m_grid->m_paintInfo;
    const int column = logicalIndex + m_grid->IndicatorOffset();

    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    option.text.clear();
    option.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On);
    QRect textRect = rect;
    const bool pressedHere = info.ColPressed && column == info.ColPressedIdx;
    if (!pressedHere || !m_grid->m_allowTitleClick) {
        if (info.MouseInCol != -1 && column == info.MouseInCol)
            option.state |= QStyle::State_MouseOver;
    } else {
        option.state |= QStyle::State_Sunken | QStyle::State_On;
        textRect.adjust(1, -1, -1, 1);
    }
    painter->save();
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
    // Some styles (Fusion among them) draw every header section alike; a tint keeps the hot
    // and pressed looks visible under any style.
    if (option.state & QStyle::State_Sunken)
        painter->fillRect(rect, tinted(palette().color(QPalette::Dark), 90));
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(rect, tinted(palette().color(QPalette::Highlight), 50));

    const QAbstractItemModel *titles = model();
    const QVariant fontData = titles ? titles->headerData(logicalIndex, Qt::Horizontal, Qt::FontRole) : QVariant();
    const QFont titleFont = fontData.isValid() ? fontData.value<QFont>() : font();
    const QString caption = titles ? titles->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    const QVariant alignmentData = titles ? titles->headerData(logicalIndex, Qt::Horizontal, Qt::TextAlignmentRole)
                                          : QVariant();
    const Qt::Alignment alignment = Qt::Alignment(alignmentData.toInt()) & Qt::AlignHorizontal_Mask;

    const QFontMetrics metrics(titleFont);
    const int textWidth = metrics.horizontalAdvance(caption);
    const int textHeight = metrics.height();
    const int y = textRect.top() + (textRect.height() - textHeight) / 2;
    int x = textRect.left() + 2;
    if (alignment & Qt::AlignRight)
        x = textRect.right() + 1 - textWidth - 2;
    else if (alignment & Qt::AlignHCenter)
        x = textRect.left() + (textRect.width() - textWidth) / 2;
    painter->setFont(titleFont);
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->setClipRect(textRect);
    painter->drawText(QRect(x, y, textWidth, textHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                      caption);
    painter->restore();
}

void TThemedDBGrid::TitleHeader::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const bool dragging = m_pressed && (event->buttons() & Qt::LeftButton) && sectionsMovable()
        && !m_grid->m_paintInfo.ColSizing && !m_grid->m_paintInfo.ColMoving
        && (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance();
    if (dragging)
        m_grid->columnMoveStarted();
    m_grid->gridMouseMove(cellAt(pos));
    QHeaderView::mouseMoveEvent(event);
}

void TThemedDBGrid::TitleHeader::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    m_pressPos = pos;
    m_pressed = true;
    m_grid->gridMouseDown(cellAt(pos), event->button(), onColumnBorder(pos));
    QHeaderView::mousePressEvent(event);
}

void TThemedDBGrid::TitleHeader::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    QHeaderView::mouseReleaseEvent(event);  // raises the title click
    m_grid->gridMouseUp();
}

bool TThemedDBGrid::TitleHeader::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Leave)
        m_grid->gridMouseLeave();
    return QHeaderView::viewportEvent(event);
}

// ---------------------------------------------------------------------------- indicator column

class TThemedDBGrid::IndicatorHeader : public QHeaderView {
public:
    explicit IndicatorHeader(TThemedDBGrid *grid) : QHeaderView(Qt::Vertical, grid), m_grid(grid)
    {
        setSectionResizeMode(Fixed);
        setHighlightSections(false);
        setMouseTracking(true);
    }

    QSize sizeHint() const override { return {indicatorWidth, QHeaderView::sizeHint().height()}; }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mouseMoveEvent(QMouseEvent *event) override
    {
        m_grid->gridMouseMove(cellAt(event->position().toPoint()));
        QHeaderView::mouseMoveEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        m_grid->gridMouseDown(cellAt(event->position().toPoint()), event->button(), false);
        QHeaderView::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QHeaderView::mouseReleaseEvent(event);
        m_grid->gridMouseUp();
    }
    bool viewportEvent(QEvent *event) override
    {
        if (event->type() == QEvent::Leave)
            m_grid->gridMouseLeave();
        return QHeaderView::viewportEvent(event);
    }

private:
    TGridCoord cellAt(const QPoint &pos) const
    {
        const int row = logicalIndexAt(pos);
        return row < 0 ? TGridCoord{} : TGridCoord{0, row + m_grid->TitleOffset()};
    }

    TThemedDBGrid *m_grid;
};

void TThemedDBGrid::IndicatorHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    if (!rect.isValid())
        return;
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    option.text.clear();
    option.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On);
    painter->save();
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);

    const TIndicatorMark mark = m_grid->IndicatorMark(logicalIndex);
    if (mark == TIndicatorMark::Browse) {
        // Drawn rather than taken from the images so that it shows in every grid; the white
        // copy one pixel right gives it an edge on dark styles.
        constexpr int arrowSize = 5;
        const int top = rect.top() + (rect.height() - (2 * arrowSize - 1)) / 2;
        painter->setRenderHint(QPainter::Antialiasing, false);
        drawArrow(*painter, QPoint(rect.left() + 4, top), arrowSize, Qt::white);
        drawArrow(*painter, QPoint(rect.left() + 3, top), arrowSize, Qt::black);
    } else if (const int image = imageIndexOf(mark); image >= 0 && m_grid->HasIndicatorImages()) {
        QRect cell = rect;
        if (mark != TIndicatorMark::Selected)
            cell.setLeft(cell.left() + 1);
        if (layoutDirection() == Qt::RightToLeft)
            cell.setLeft(cell.left() + 1);
        const QPixmap &picture = m_grid->m_indicatorImages[image];
        painter->drawPixmap(cell.left() + (cell.width() - picture.width()) / 2,
                            cell.top() + (cell.height() - picture.height()) / 2, picture);
    }
    painter->restore();
}

// ---------------------------------------------------------------------------- the grid

TThemedDBGrid::TThemedDBGrid(QWidget *parent) : TThemedDBGrid(TGridOrigin::Declared, parent) {}

TThemedDBGrid::TThemedDBGrid(TGridOrigin origin, QWidget *parent) : QTableView(parent)
{
    initialize(origin);
}

TThemedDBGrid::~TThemedDBGrid() = default;

void TThemedDBGrid::initialize(TGridOrigin origin)
{
    setHorizontalHeader(new TitleHeader(this));
    setVerticalHeader(new IndicatorHeader(this));
    viewport()->setMouseTracking(true);
    setMouseTracking(true);
    setWordWrap(false);
    fitRowHeight();
    // A title click is the window's to handle; it must not select the column (and move the
    // current record to the top row).
    disconnect(horizontalHeader(), SIGNAL(sectionPressed(int)), this, SLOT(selectColumn(int)));
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TThemedDBGrid::titleClicked);
    connect(horizontalHeader(), &QHeaderView::sectionMoved, this, &TThemedDBGrid::columnMoved);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TThemedDBGrid::keepColumnWidths);

    m_allowTitleClick = origin == TGridOrigin::Declared;
    if (origin == TGridOrigin::Declared)
        loadIndicatorImages();
    FitColumnsWhenDataArrives(this);
}

// One line of text per row, as a data grid shows it.
void TThemedDBGrid::fitRowHeight()
{
    const int height = fontMetrics().height() + 5;
    verticalHeader()->setMinimumSectionSize(height);
    verticalHeader()->setDefaultSectionSize(height);
}

void TThemedDBGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitRowHeight();
}

void TThemedDBGrid::loadIndicatorImages()
{
    for (const IndicatorBits &bits : indicatorBits)
        m_indicatorImages.append(indicatorPixmap(bits));
}

int TThemedDBGrid::IndicatorOffset() const
{
    return verticalHeader()->isHidden() ? 0 : 1;
}

int TThemedDBGrid::TitleOffset() const
{
    return horizontalHeader()->isHidden() ? 0 : 1;
}

void TThemedDBGrid::setModel(QAbstractItemModel *newModel)
{
    if (newModel == model())
        return;
    if (QAbstractItemModel *old = model())
        disconnect(old, nullptr, this, nullptr);
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    QTableView::setModel(newModel);

    auto *dataSetModel = qobject_cast<oracle::TOracleDataSetModel *>(newModel);
    m_dataSet = dataSetModel ? dataSetModel->DataSet() : nullptr;
    if (m_dataSet) {
        connect(m_dataSet, &oracle::TOracleDataSet::afterScroll, this, &TThemedDBGrid::dataSetScrolled);
        connect(m_dataSet, &oracle::TOracleDataSet::stateChanged, this,
                [this] { verticalHeader()->viewport()->update(); });
    }
    if (newModel) {
        // The header forgets its section sizes on a reset; the kept widths go back after it.
        connect(newModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] { m_layoutLocked = true; });
        connect(newModel, &QAbstractItemModel::modelReset, this, [this] {
            m_layoutLocked = false;
            hideRowIdColumns();
            restoreColumnWidths();
            dataSetScrolled();
        });
        connect(newModel, &QAbstractItemModel::columnsInserted, this, [this] {
            hideRowIdColumns();
            restoreColumnWidths();
        });
        connect(newModel, &QAbstractItemModel::headerDataChanged, this, &TThemedDBGrid::restoreColumnWidths);
    }
    hideRowIdColumns();
    restoreColumnWidths();
    dataSetScrolled();
    FitColumnsWhenDataArrives(this);
}

oracle::TOracleDataSet *TThemedDBGrid::DataSet() const
{
    return m_dataSet;
}

bool TThemedDBGrid::DataLinkActive() const
{
    if (!model())
        return false;
    return m_dataSet ? m_dataSet->Active() : model()->columnCount() > 0;
}

int TThemedDBGrid::VisibleRowCount() const
{
    if (!model())
        return 0;
    const int first = rowAt(0);
    if (first < 0)
        return 0;
    const int height = viewport()->height();
    int count = 0;
    for (int row = first; row < model()->rowCount(); ++row) {
        if (isRowHidden(row))
            continue;
        if (rowViewportPosition(row) + rowHeight(row) > height)
            break;
        ++count;
    }
    return count;
}

TIndicatorMark TThemedDBGrid::IndicatorMark(int row) const
{
    if (!DataLinkActive())
        return TIndicatorMark::None;
    const int current = m_dataSet ? m_dataSet->RecNo() - 1 : currentIndex().row();
    if (row == current) {
        if (m_dataSet && m_dataSet->State() == oracle::dsEdit)
            return TIndicatorMark::Edit;
        if (m_dataSet && m_dataSet->State() == oracle::dsInsert)
            return TIndicatorMark::Insert;
        if (!m_dataSet && state() == EditingState)
            return TIndicatorMark::Edit;
        return TIndicatorMark::Browse;
    }
    const bool multiSelect = selectionMode() == MultiSelection || selectionMode() == ExtendedSelection;
    if (multiSelect && selectionModel() && selectionModel()->isRowSelected(row, rootIndex()))
        return TIndicatorMark::Selected;
    return TIndicatorMark::None;
}

// ---------------------------------------------------------------------------- mouse

bool TThemedDBGrid::isTitleCell(const TGridCoord &cell) const
{
    return cell.X >= IndicatorOffset() && cell.Y >= 0 && cell.Y < TitleOffset();
}

void TThemedDBGrid::invalidateCell(const TGridCoord &cell)
{
    if (!cell.IsCell() || !model())
        return;
    const int column = cell.X - IndicatorOffset();
    if (cell.Y < TitleOffset()) {
        if (column >= 0) {
            QHeaderView *titles = horizontalHeader();
            titles->viewport()->update(titles->sectionViewportPosition(column), 0, titles->sectionSize(column),
                                       titles->height());
        }
        return;
    }
    const int row = cell.Y - TitleOffset();
    if (column < 0) {
        QHeaderView *indicator = verticalHeader();
        indicator->viewport()->update(0, indicator->sectionViewportPosition(row), indicator->width(),
                                      indicator->sectionSize(row));
        return;
    }
    viewport()->update(visualRect(model()->index(row, column, rootIndex())));
}

TGridCoord TThemedDBGrid::dataCellAt(const QPoint &viewportPos) const
{
    const int row = rowAt(viewportPos.y());
    const int column = columnAt(viewportPos.x());
    if (row < 0 || column < 0)
        return {};
    return {column + IndicatorOffset(), row + TitleOffset()};
}

void TThemedDBGrid::gridMouseMove(const TGridCoord &cell)
{
    if (m_paintInfo.ColSizing || m_paintInfo.ColMoving || cell == m_cell)
        return;
    if (isTitleCell(cell)) {
        invalidateCell(cell);
        m_paintInfo.MouseInCol = cell.X;
    } else {
        m_paintInfo.MouseInCol = -1;
    }
    invalidateCell(m_cell);
    m_cell = cell;
}

void TThemedDBGrid::gridMouseDown(const TGridCoord &cell, Qt::MouseButton button, bool onColumnBorder)
{
    m_paintInfo.ColSizing = onColumnBorder;
    if (m_paintInfo.ColSizing)
        return;
    m_paintInfo.ColPressedIdx = -1;
    m_paintInfo.ColPressed = false;
    if (!m_allowTitleClick)
        return;
    m_paintInfo.MouseInCol = -1;
    if (button == Qt::LeftButton && cell.X >= IndicatorOffset() && cell.Y >= 0) {
        m_paintInfo.ColPressed = cell.Y < TitleOffset();
        if (m_paintInfo.ColPressed)
            m_paintInfo.ColPressedIdx = cell.X;
        invalidateCell(m_cell);
        m_cell = cell;
        invalidateCell(m_cell);
    }
}

void TThemedDBGrid::gridMouseUp()
{
    m_paintInfo.ColSizing = false;
    m_paintInfo.ColMoving = false;
    m_paintInfo.ColPressedIdx = -1;
    m_cell = {};
    viewport()->update();
    horizontalHeader()->viewport()->update();
    verticalHeader()->viewport()->update();
}

void TThemedDBGrid::gridMouseLeave()
{
    invalidateCell(m_cell);
    m_cell = {};
    m_paintInfo.MouseInCol = -1;
    m_paintInfo.ColPressedIdx = -1;
}

void TThemedDBGrid::titleClicked(int logicalColumn)
{
    emit TitleClick(logicalColumn);
    if (!m_allowTitleClick)
        return;
    m_paintInfo.ColPressed = false;
    m_paintInfo.ColPressedIdx = -1;
    invalidateCell(m_cell);
}

void TThemedDBGrid::columnMoveStarted()
{
    m_paintInfo.ColMoving = true;
}

void TThemedDBGrid::columnMoved()
{
    m_paintInfo.ColMoving = false;
    viewport()->update();
    horizontalHeader()->viewport()->update();
}

void TThemedDBGrid::mouseMoveEvent(QMouseEvent *event)
{
    gridMouseMove(dataCellAt(event->position().toPoint()));
    QTableView::mouseMoveEvent(event);
}

void TThemedDBGrid::mousePressEvent(QMouseEvent *event)
{
    gridMouseDown(dataCellAt(event->position().toPoint()), event->button(), false);
    QTableView::mousePressEvent(event);
}

void TThemedDBGrid::mouseReleaseEvent(QMouseEvent *event)
{
    QTableView::mouseReleaseEvent(event);
    gridMouseUp();
}

bool TThemedDBGrid::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::Leave)
        gridMouseLeave();
    return QTableView::viewportEvent(event);
}

// ---------------------------------------------------------------------------- current record

void TThemedDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (current.column() != previous.column()) {
        m_paintInfo.MouseInCol = -1;
        invalidateCell(m_cell);
    }
    verticalHeader()->viewport()->update();
    if (m_syncingCurrent || !current.isValid() || current.row() == previous.row() || !m_dataSet
        || !m_dataSet->Active() || m_dataSet->RecNo() == current.row() + 1)
        return;
    m_syncingCurrent = true;
    try {
        m_dataSet->SetRecNo(current.row() + 1);
        m_syncingCurrent = false;
    } catch (const oracle::EOracleError &error) {
        m_syncingCurrent = false;
        showError(error.Message(), {}, this);
        dataSetScrolled();  // back to the record the data set could not leave
    }
}

// Puts the view's current cell on the data set's current record.
void TThemedDBGrid::dataSetScrolled()
{
    if (!m_dataSet || !model() || m_syncingCurrent || !m_dataSet->Active())
        return;
    const int row = m_dataSet->RecNo() - 1;
    if (row < 0 || row >= model()->rowCount(rootIndex()))
        return;
    const int column = qMax(currentIndex().column(), 0);
    m_syncingCurrent = true;
    setCurrentIndex(model()->index(row, column, rootIndex()));
    m_syncingCurrent = false;
    verticalHeader()->viewport()->update();
}

// ---------------------------------------------------------------------------- wheel

void TThemedDBGrid::discardPendingEdit()
{
    if (state() == EditingState) {
        QWidget *editor = QApplication::focusWidget();
        if (editor && viewport()->isAncestorOf(editor))
            closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    }
    if (m_dataSet && m_dataSet->Active() && m_dataSet->State() != oracle::dsBrowse)
        m_dataSet->Cancel();
}

void TThemedDBGrid::wheelEvent(QWheelEvent *event)
{
    discardPendingEdit();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const QPoint pos = event->position().toPoint();
    m_wheelRemainder += event->angleDelta().y();
    bool handled = false;
    while (m_wheelRemainder <= -wheelNotch) {
        m_wheelRemainder += wheelNotch;
        handled = DoMouseWheelDown(modifiers, pos) || handled;
    }
    while (m_wheelRemainder >= wheelNotch) {
        m_wheelRemainder -= wheelNotch;
        handled = DoMouseWheelUp(modifiers, pos) || handled;
    }
    event->setAccepted(handled);
}

bool TThemedDBGrid::acquireFocus()
{
    if (isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == this || isAncestorOf(focus));
}

int TThemedDBGrid::wheelStep(Qt::KeyboardModifiers modifiers, bool down) const
{
    const Qt::KeyboardModifiers held = modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    const bool page = down ? bool(held & Qt::ControlModifier) : held == Qt::ControlModifier;
    if (page)
        return VisibleRowCount() - 1;
    return (held & Qt::ShiftModifier) ? 1 : 2;
}

bool TThemedDBGrid::DoMouseWheelDown(Qt::KeyboardModifiers modifiers, const QPoint &pos)
{
    if (m_onMouseWheelDown && m_onMouseWheelDown(modifiers, pos))
        return true;
    if (!acquireFocus())
        return false;
    return moveCurrentRecord(wheelStep(modifiers, true)) != 0;
}

bool TThemedDBGrid::DoMouseWheelUp(Qt::KeyboardModifiers modifiers, const QPoint &pos)
{
    if (m_onMouseWheelUp && m_onMouseWheelUp(modifiers, pos))
        return true;
    if (!acquireFocus())
        return false;
    return moveCurrentRecord(-wheelStep(modifiers, false)) != 0;
}

int TThemedDBGrid::moveCurrentRecord(int distance)
{
    if (!DataLinkActive() || distance == 0)
        return 0;
    if (m_dataSet) {
        try {
            return m_dataSet->MoveBy(distance);
        } catch (const oracle::EOracleError &error) {
            showError(error.Message(), {}, this);
            return 0;
        }
    }
    QAbstractItemModel *rows = model();
    const int from = qMax(currentIndex().row(), 0);
    while (from + distance >= rows->rowCount(rootIndex()) && rows->canFetchMore(rootIndex()))
        rows->fetchMore(rootIndex());
    const int to = qBound(0, from + distance, rows->rowCount(rootIndex()) - 1);
    if (to < 0)
        return 0;
    setCurrentIndex(rows->index(to, qMax(currentIndex().column(), 0), rootIndex()));
    return to - from;
}

// ---------------------------------------------------------------------------- column widths

QString TThemedDBGrid::columnFieldName(int logicalColumn) const
{
    if (m_dataSet && m_dataSet->Active() && logicalColumn < m_dataSet->FieldCount())
        return m_dataSet->FieldDef(logicalColumn).name.toUpper();
    return model()->headerData(logicalColumn, Qt::Horizontal).toString().toUpper();
}

// Copies the widths the header now has to the columns' fields, so that they outlive the
// header's sections.
void TThemedDBGrid::keepColumnWidths()
{
    if (m_layoutLocked || !model())
        return;
    m_layoutLocked = true;
    const int columns = model()->columnCount(rootIndex());
    for (int column = 0; column < columns; ++column) {
        if (isColumnHidden(column))
            continue;
        const QString name = columnFieldName(column);
        const int width = columnWidth(column);
        if (m_columnWidths.value(name, -1) != width)
            m_columnWidths.insert(name, width);
    }
    m_layoutLocked = false;
}

void TThemedDBGrid::restoreColumnWidths()
{
    if (m_layoutLocked || !model() || m_columnWidths.isEmpty())
        return;
    m_layoutLocked = true;
    const int columns = model()->columnCount(rootIndex());
    for (int column = 0; column < columns; ++column) {
        const int kept = m_columnWidths.value(columnFieldName(column), -1);
        if (kept >= 0 && !isColumnHidden(column))
            setColumnWidth(column, kept);
    }
    m_layoutLocked = false;
}

// A data set selects the ROWID to find its rows again; it means nothing to the user.
void TThemedDBGrid::hideRowIdColumns()
{
    if (!model())
        return;
    const int columns = model()->columnCount(rootIndex());
    for (int column = 0; column < columns; ++column) {
        if (columnFieldName(column) == QLatin1String("ROWID"))
            setColumnHidden(column, true);
    }
}

int TThemedDBGrid::KeptColumnWidth(const QString &fieldName) const
{
    return m_columnWidths.value(fieldName.toUpper(), -1);
}

}  // namespace quvo
