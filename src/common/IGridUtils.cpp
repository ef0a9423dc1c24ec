#include "common/IGridUtils.h"

#include "common/dialogService.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleDataSetModel.h"
#include "oracle/oracleError.h"

#include <QEvent>
#include <QFontMetrics>
#include <QtMath>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPointer>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace quvo {

namespace {

constexpr int measuredRows = 100;
// What the cell text needs beside itself: its margins, plus the grid line that the table
// draws inside the cell.
constexpr int textMargins = 6;
const char *const silentError = "Multiple-step operation generated errors. Check each status value";

// Glyphs advance by fractions of a pixel, and the view elides a text that lacks even a fraction:
// a date's nineteen characters lost their last ones to widths rounded to the nearest pixel.
int wholePixels(qreal width)
{
    return qCeil(width);
}

class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

oracle::TOracleDataSet *dataSetOf(const QAbstractItemModel *model)
{
    const auto *dataSetModel = qobject_cast<const oracle::TOracleDataSetModel *>(model);
    return dataSetModel ? dataSetModel->DataSet() : nullptr;
}

bool isNullCell(const QModelIndex &index)
{
    if (qobject_cast<const oracle::TOracleDataSetModel *>(index.model()))
        return index.data(oracle::TOracleDataSetModel::NullRole).toBool();
    return !index.data(Qt::DisplayRole).isValid();
}

bool showsOpenData(const QTableView *grid)
{
    if (!grid || !grid->model())
        return false;
    if (qobject_cast<const oracle::TOracleDataSetModel *>(grid->model())) {
        const oracle::TOracleDataSet *dataSet = dataSetOf(grid->model());
        return dataSet && dataSet->Active() && dataSet->State() != oracle::dsQBE;
    }
    return grid->model()->columnCount() > 0;
}

QString fieldName(const QAbstractItemModel *model, int column)
{
    if (const oracle::TOracleDataSet *dataSet = dataSetOf(model); dataSet && column < dataSet->FieldCount())
        return dataSet->FieldDef(column).name;
    return model->headerData(column, Qt::Horizontal).toString();
}

// Reads rows until `count` are there or the data ends; fetch errors reach the caller.
void fetchRows(QAbstractItemModel *model, int count)
{
    if (oracle::TOracleDataSet *dataSet = dataSetOf(model)) {
        while (dataSet->RecordCount() < count && !dataSet->AllFetched()) {
            if (dataSet->FetchRows(count - dataSet->RecordCount()) == 0)
                break;
        }
        return;
    }
    while (model->rowCount() < count && model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
}

QVector<int> startWidths(const QTableView *grid, int titleFlag)
{
    const QAbstractItemModel *model = grid->model();
    QVector<int> widths(model->columnCount());
    const int padding = textMargins + (grid->showGrid() ? 1 : 0);
    for (int column = 0; column < widths.size(); ++column) {
        widths[column] = titleFlag > 0
            ? fontTextWidth(grid->horizontalHeader()->font(), fieldName(model, column)) + padding
            : titleFlag;
    }
    return widths;
}

void widenToRows(const QTableView *grid, QVector<int> &widths)
{
    const QAbstractItemModel *model = grid->model();
    const int padding = textMargins + (grid->showGrid() ? 1 : 0);
    const QFontMetricsF metrics(grid->font());
    const int rows = qMin(measuredRows, model->rowCount());
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < widths.size(); ++column) {
            const QModelIndex index = model->index(row, column);
            const QString text = isNullCell(index) ? QStringLiteral("null") : index.data().toString();
            widths[column] = qMax(widths[column], wholePixels(metrics.horizontalAdvance(text)) + padding);
        }
    }
}

void applyWidths(QTableView *grid, const QVector<int> &widths, int maxPercent)
{
    const int cap = grid->width() * maxPercent / 100;
    for (int column = 0; column < widths.size(); ++column) {
        if (grid->isColumnHidden(column))
            continue;
        grid->setColumnWidth(column, maxPercent > 0 && cap < widths[column] ? cap : widths[column]);
    }
}

void reportError(const QString &className, const QString &message)
{
    if (message.contains(QLatin1String(silentError)))
        return;
    DialogRequest request;
    request.kind = DialogKind::Custom;
    request.text = QStringLiteral("NAPAKA AdjustGridColumns: ") + className + QStringLiteral(": ") + message;
    DialogService::instance().ask(request);
}

// Texts of the first rows the grid holds, measured without fetching more.
QVector<int> contentWidths(const QTableView *grid)
{
    const QAbstractItemModel *model = grid->model();
    const bool dataSetRows = qobject_cast<const oracle::TOracleDataSetModel *>(model) != nullptr;
    const int padding = textMargins + (grid->showGrid() ? 1 : 0);
    const QHeaderView *titles = grid->horizontalHeader();
    const int rows = qMin(measuredRows, model->rowCount());
    QVector<int> widths(model->columnCount());
    for (int column = 0; column < widths.size(); ++column) {
        int width = titles->isHidden() ? 0 : titles->sectionSizeHint(column);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex index = model->index(row, column);
            const bool isNull = dataSetRows && index.data(oracle::TOracleDataSetModel::NullRole).toBool();
            const QString text = isNull ? QStringLiteral("null") : index.data().toString();
            if (text.isEmpty())
                continue;
            const QVariant font = index.data(Qt::FontRole);
            const QFontMetricsF metrics(font.isValid() ? font.value<QFont>() : grid->font());
            width = qMax(width, wholePixels(metrics.horizontalAdvance(text)) + padding);
        }
        widths[column] = width;
    }
    return widths;
}

// The widest columns give up width, down to one level, until all fit into `room`; the level
// never falls below `least`.
void shareRoom(QVector<int *> &widths, int room, int least)
{
    int needed = 0;
    for (const int *width : widths)
        needed += *width;
    if (needed <= room)
        return;
    std::sort(widths.begin(), widths.end(), [](const int *a, const int *b) { return *a > *b; });
    // From the narrowest up, each column whose width fits into an even share of what the
    // narrower ones leave keeps it; the rest share what is left.
    int left = room;
    int sharing = int(widths.size());
    while (sharing > 0 && *widths[sharing - 1] * sharing < left) {
        left -= *widths[sharing - 1];
        --sharing;
    }
    const int level = qMax(least, left / sharing);
    const int spare = qMax(0, left - level * sharing);
    for (int place = 0; place < sharing; ++place)
        *widths[place] = level + (place < spare ? 1 : 0);
}

const char *const fitterName = "quvoColumnFitter";

// Fits one grid's columns after its data arrived or its width changed, once per turn of the
// event loop however many signals came.
class ColumnFitter : public QObject {
public:
    explicit ColumnFitter(QTableView *grid) : QObject(grid), m_grid(grid)
    {
        setObjectName(QLatin1String(fitterName));
        m_pending.setSingleShot(true);
        m_pending.setInterval(0);
        connect(&m_pending, &QTimer::timeout, this, &ColumnFitter::fit);
        grid->viewport()->installEventFilter(this);
        grid->horizontalHeader()->viewport()->installEventFilter(this);
        connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, &ColumnFitter::sectionResized);
    }

    void watch(QAbstractItemModel *model)
    {
        if (model == m_model)
            return;
        if (m_model)
            disconnect(m_model, nullptr, this, nullptr);
        m_model = model;
        if (!model)
            return;
        connect(model, &QAbstractItemModel::modelReset, this, &ColumnFitter::schedule);
        connect(model, &QAbstractItemModel::layoutChanged, this, &ColumnFitter::schedule);
        connect(model, &QAbstractItemModel::columnsInserted, this, &ColumnFitter::schedule);
        connect(model, &QAbstractItemModel::headerDataChanged, this, &ColumnFitter::schedule);
        connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &, int first) {
            if (first < measuredRows)
                schedule();
        });
        connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &topLeft) {
            if (topLeft.row() < measuredRows)
                schedule();
        });
        schedule();
    }

    void keep(const QString &title)
    {
        m_kept.insert(title);
    }

    void stop()
    {
        m_stopped = true;
        m_pending.stop();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_grid->viewport()) {
            if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
                schedule();
        } else if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            m_userSizing = true;
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_userSizing = false;
        }
        return false;
    }

private:
    void schedule()
    {
        if (!m_stopped)
            m_pending.start();
    }

    void sectionResized(int column)
    {
        if (m_userSizing && !m_fitting && m_grid->model())
            m_kept.insert(m_grid->model()->headerData(column, Qt::Horizontal).toString());
    }

    void fit()
    {
        if (m_stopped || !m_grid->model() || m_grid->model()->columnCount() == 0)
            return;
        m_fitting = true;
        FitColumnsToContents(m_grid, m_kept);
        m_fitting = false;
    }

    QTableView *m_grid;
    QPointer<QAbstractItemModel> m_model;
    QTimer m_pending;
    QSet<QString> m_kept;  // titles of the columns the user or the window sized
    bool m_userSizing = false;
    bool m_fitting = false;
    bool m_stopped = false;
};

ColumnFitter *fitterOf(const QTableView *grid)
{
    return grid->findChild<ColumnFitter *>(QLatin1String(fitterName), Qt::FindDirectChildrenOnly);
}

}  // namespace

void FitColumnsToContents(QTableView *grid, const QSet<QString> &kept)
{
    if (!grid || !grid->model())
        return;
    const QAbstractItemModel *model = grid->model();
    QVector<int> widths = contentWidths(grid);
    int room = grid->viewport()->width();
    QVector<int *> sharing;
    for (int column = 0; column < widths.size(); ++column) {
        if (grid->isColumnHidden(column))
            continue;
        if (kept.contains(model->headerData(column, Qt::Horizontal).toString()))
            room -= grid->columnWidth(column);
        else
            sharing.append(&widths[column]);
    }
    shareRoom(sharing, room, grid->viewport()->width() / 3);
    for (int column = 0; column < widths.size(); ++column) {
        if (!grid->isColumnHidden(column) && !kept.contains(model->headerData(column, Qt::Horizontal).toString()))
            grid->setColumnWidth(column, widths[column]);
    }
}

void FitColumnsWhenDataArrives(QTableView *grid)
{
    ColumnFitter *fitter = fitterOf(grid);
    if (!fitter)
        fitter = new ColumnFitter(grid);
    fitter->watch(grid->model());
}

void FixColumnWidth(QTableView *grid, int column, int width)
{
    if (ColumnFitter *fitter = fitterOf(grid); fitter && grid->model())
        fitter->keep(grid->model()->headerData(column, Qt::Horizontal).toString());
    grid->setColumnWidth(column, width);
}

void StopFittingColumns(QTableView *grid)
{
    if (ColumnFitter *fitter = grid ? fitterOf(grid) : nullptr)
        fitter->stop();
}

int fontTextWidth(const QFont &font, const QString &text)
{
    return wholePixels(QFontMetricsF(font).horizontalAdvance(text));
}

void AdjustGridColumns(QTableView *grid, int titleFlag, int maxPercent)
{
    if (!showsOpenData(grid))
        return;
    // The window fits this grid by its own rule from now on.
    StopFittingColumns(grid);
    const WaitCursor waitCursor;
    // Measuring reads the model's rows in place, so the current record and its screen row
    // stay as they were.
    try {
        QVector<int> widths = startWidths(grid, titleFlag);
        fetchRows(grid->model(), measuredRows);
        widenToRows(grid, widths);
        applyWidths(grid, widths, maxPercent);
    } catch (const oracle::EOracleError &error) {
        reportError(QStringLiteral("EOracleError"), error.Message());
    } catch (const std::exception &error) {
        reportError(QStringLiteral("Exception"), QString::fromLocal8Bit(error.what()));
    }
}

void drawNullCell(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!index.isValid() || !isNullCell(index))
        return;
    const QString text = QStringLiteral("null");
    const QFontMetrics metrics(option.font);
    const int width = metrics.horizontalAdvance(text);
    const int height = metrics.height();
    const QRect &rect = option.rect;
    const int right = rect.x() + rect.width();
    const int bottom = rect.y() + rect.height();
    const Qt::Alignment alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    int x = rect.left() + 2;
    if (alignment & Qt::AlignRight)
        x = right - width - 3;
    else if (alignment & Qt::AlignHCenter)
        x = (rect.left() + right - width) / 2;
    const int y = (rect.top() + bottom - height) / 2;

    painter->save();
    painter->setClipRect(rect);
    painter->setFont(option.font);
    painter->setPen(QColor(0xC0, 0xC0, 0xC0));
    painter->drawText(QRect(x, y, width, height), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    painter->restore();
}

void TNullCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    drawNullCell(painter, option, index);
}

}  // namespace quvo
