#include "common/IGridUtils.h"

#include "common/dialogService.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleDataSetModel.h"
#include "oracle/oracleError.h"

#include <QFontMetrics>
#include <QtMath>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPainter>
#include <QTableView>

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

}  // namespace

int fontTextWidth(const QFont &font, const QString &text)
{
    return wholePixels(QFontMetricsF(font).horizontalAdvance(text));
}

void AdjustGridColumns(QTableView *grid, int titleFlag, int maxPercent)
{
    if (!showsOpenData(grid))
        return;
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
