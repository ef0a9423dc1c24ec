#include "oracle/oracleDataSetModel.h"

#include "oracle/oracleDataSet.h"

namespace oracle {

namespace {

constexpr int longTextShown = 1000;

}  // namespace

TOracleDataSetModel::TOracleDataSetModel(TOracleDataSet *dataSet, QObject *parent)
    : QAbstractTableModel(parent), m_dataSet(dataSet)
{
    connect(dataSet, &TOracleDataSet::dataReset, this, &TOracleDataSetModel::resetFromDataSet);
    connect(dataSet, &TOracleDataSet::stateChanged, this, [this](TDataSetState state) {
        if (state == dsQBE || state == dsInactive)
            resetFromDataSet();
    });
    connect(dataSet, &TOracleDataSet::rowsFetched, this, &TOracleDataSetModel::syncRowCount);
    connect(dataSet, &TOracleDataSet::recordInserted, this, &TOracleDataSetModel::recordInserted);
    connect(dataSet, &TOracleDataSet::recordRemoved, this, &TOracleDataSetModel::recordRemoved);
    connect(dataSet, &TOracleDataSet::recordChanged, this, &TOracleDataSetModel::recordChanged);
    resetFromDataSet();
}

void TOracleDataSetModel::resetFromDataSet()
{
    QVector<ColumnDescription> columns;
    int rowCount = 0;
    if (m_dataSet && m_dataSet->Active()) {
        for (int i = 0; i < m_dataSet->FieldCount(); ++i)
            columns.append(m_dataSet->FieldDef(i));
        rowCount = m_dataSet->RecordCount();
    }
    // Empty before and after (statements without a result set, one after another): the views
    // would only lay themselves out again for nothing.
    if (columns.isEmpty() && m_columns.isEmpty() && rowCount == 0 && m_rowCount == 0)
        return;
    beginResetModel();
    m_columns = std::move(columns);
    m_rowCount = rowCount;
    applyDisplaySizes();
    endResetModel();
}

// Rows reach the model as the data set reports them; the count the view sees is the model's
// own, so a batch fetched on a worker thread is announced only when its signal arrives here.
void TOracleDataSetModel::syncRowCount()
{
    if (!m_dataSet)
        return;
    const int count = m_dataSet->Active() ? m_dataSet->RecordCount() : 0;
    if (count > m_rowCount) {
        beginInsertRows(QModelIndex(), m_rowCount, count - 1);
        m_rowCount = count;
        endInsertRows();
    } else if (count < m_rowCount) {
        beginRemoveRows(QModelIndex(), count, m_rowCount - 1);
        m_rowCount = count;
        endRemoveRows();
    }
}

void TOracleDataSetModel::recordInserted(int row)
{
    if (m_dataSet && m_dataSet->RecordCount() == m_rowCount + 1 && row <= m_rowCount) {
        beginInsertRows(QModelIndex(), row, row);
        ++m_rowCount;
        endInsertRows();
        return;
    }
    syncRowCount();
}

void TOracleDataSetModel::recordRemoved(int row)
{
    if (m_dataSet && m_dataSet->RecordCount() == m_rowCount - 1 && row < m_rowCount) {
        beginRemoveRows(QModelIndex(), row, row);
        --m_rowCount;
        endRemoveRows();
        return;
    }
    syncRowCount();
}

void TOracleDataSetModel::recordChanged(int row)
{
    if (row >= 0 && row < m_rowCount)
        emit dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

QModelIndex TOracleDataSetModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || row < 0 || row >= m_rowCount || column < 0 || column >= m_columns.size())
        return QModelIndex();
    return createIndex(row, column);
}

int TOracleDataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int TOracleDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QString TOracleDataSetModel::cellText(const QVariant &value, int column) const
{
    switch (m_columns[column].type) {
    case otBlob: return QStringLiteral("(BLOB)");
    case otLongRaw: return QStringLiteral("(LONG RAW)");
    case otClob:
    case otLong: {
        // Of a CLOB read in part the grid shows the part: more follows.
        const bool partial = value.metaType() == QMetaType::fromType<PartialLob>();
        const QString text = partial ? value.value<PartialLob>().head.toString() : value.toString();
        const int lineEnd = int(text.indexOf(QLatin1Char('\n')));
        const int shown = qMin(lineEnd < 0 ? int(text.size()) : lineEnd, longTextShown);
        return partial || shown < text.size() ? text.left(shown) + QStringLiteral("...") : text;
    }
    default: return m_dataSet->DisplayText(value, column);
    }
}

// A view asks for the cells of a screen row after row: the batch they are in is taken once,
// under the data set's lock, and read without it while the data set's revision holds.
QVariant TOracleDataSetModel::displayText(int row, int column) const
{
    if (!m_block.reach(*m_dataSet, row))
        return m_dataSet->RowText(row, column);
    return m_block.text(row, column, m_columns[column].type);
}

QVariant TOracleDataSetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowCount || index.column() >= m_columns.size() || !m_dataSet)
        return QVariant();
    const TOracleType type = m_columns[index.column()].type;
    switch (role) {
    case Qt::DisplayRole: {
        // NULL shows nothing (NullRole tells it from '').
        if (!isLobType(type) && m_columnSizes.isEmpty())
            return displayText(index.row(), index.column());
        if (!isLobType(type)) {
            const QVariant text = displayText(index.row(), index.column());
            const int size = m_columnSizes.at(index.column());
            return size > 0 && text.isValid() ? QVariant(text.toString().left(size)) : text;
        }
        const QVariant value = m_dataSet->RowValueAsFetched(index.row(), index.column());
        return value.isValid() ? QVariant(cellText(value, index.column())) : value;
    }
    case Qt::EditRole: {
        const QVariant value = m_dataSet->RowValue(index.row(), index.column());
        if (!value.isValid() || isLobType(type))
            return value;
        return m_dataSet->DisplayText(value, index.column());
    }
    case ValueRole:
        return m_dataSet->RowValue(index.row(), index.column());
    case NullRole:
        return !m_dataSet->RowValueAsFetched(index.row(), index.column()).isValid();
    case Qt::TextAlignmentRole:
        if (type == otInteger || type == otFloat)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

QVariant TOracleDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation != Qt::Horizontal)
        return section + 1;
    if (section >= m_columns.size())
        return QVariant();
    const QString &name = m_columns[section].name;
    return m_displayLabels.value(name.toUpper(), name);
}

void TOracleDataSetModel::SetDisplayLabel(const QString &fieldName, const QString &label)
{
    m_displayLabels.insert(fieldName.toUpper(), label);
    if (!m_columns.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_columns.size()) - 1);
}

void TOracleDataSetModel::SetDisplaySize(const QString &fieldName, int characters)
{
    m_displaySizes.insert(fieldName.toUpper(), characters);
    applyDisplaySizes();
    if (m_rowCount > 0)
        emit dataChanged(index(0, 0), index(m_rowCount - 1, int(m_columns.size()) - 1), {Qt::DisplayRole});
}

void TOracleDataSetModel::applyDisplaySizes()
{
    m_columnSizes.clear();
    if (m_displaySizes.isEmpty())
        return;
    for (const ColumnDescription &column : std::as_const(m_columns))
        m_columnSizes.append(m_displaySizes.value(column.name.toUpper()));
}

Qt::ItemFlags TOracleDataSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (m_dataSet && index.isValid() && (m_dataSet->State() == dsQBE || m_dataSet->CanModify()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool TOracleDataSetModel::editCell(int row, int column, const QVariant &value)
{
    if (m_dataSet->State() == dsQBE) {
        m_dataSet->Fields(column).SetAsString(value.toString());
        return true;
    }
    const bool editing = m_dataSet->State() == dsEdit || m_dataSet->State() == dsInsert;
    if (!editing || m_dataSet->RecNo() != row + 1) {
        m_dataSet->SetRecNo(row + 1);
        m_dataSet->Edit();
    }
    const bool emptyText = value.metaType().id() == QMetaType::QString && value.toString().isEmpty();
    m_dataSet->Fields(column).SetValue(emptyText ? QVariant() : value);
    if (!editing)
        m_dataSet->Post();
    return true;
}

bool TOracleDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!m_dataSet || !index.isValid() || role != Qt::EditRole)
        return false;
    try {
        m_lastError.clear();
        return editCell(index.row(), index.column(), value);
    } catch (const EOracleError &error) {
        m_lastError = error.Message();
        if (m_dataSet->State() == dsEdit)
            m_dataSet->Cancel();
        emit errorOccurred(m_lastError);
        return false;
    }
}

bool TOracleDataSetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_dataSet && m_dataSet->State() != dsInactive
        && m_dataSet->State() != dsQBE && !m_dataSet->AllFetched();
}

void TOracleDataSetModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    try {
        m_dataSet->FetchRows(m_dataSet->ReadBuffer());
    } catch (const EOracleError &error) {
        m_lastError = error.Message();
        emit errorOccurred(m_lastError);
    }
}

}  // namespace oracle
