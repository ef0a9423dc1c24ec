#include "oracle/oracleDataSet.h"

#include "oracle/oracleQuery.h"
#include "oracle/oracleSession.h"

#include <QMutexLocker>
#include <QRegularExpression>

#include <algorithm>

namespace oracle {

namespace {

const QString rowIdBind = QStringLiteral("QUVO_ROWID");

QStringList splitFieldList(const QString &list)
{
    QStringList names;
    for (const QString &name : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!name.trimmed().isEmpty())
            names.append(name.trimmed());
    }
    return names;
}

// QVariant(const QString &) shares the text, which costs two atomic reference counts per cell
// of a grid; moving it in costs none.
QVariant variantHolding(QString &&text)
{
    QVariant variant{QMetaType::fromType<QString>()};
    *static_cast<QString *>(variant.data()) = std::move(text);
    return variant;
}

}  // namespace

// ---------------------------------------------------------------------------- TField

QString TField::FieldName() const { return m_dataSet->FieldDef(m_index).name; }
TOracleType TField::DataType() const { return m_dataSet->FieldDef(m_index).type; }
int TField::Size() const { return m_dataSet->FieldDef(m_index).size; }
int TField::Precision() const { return m_dataSet->FieldDef(m_index).precision; }
int TField::Scale() const { return m_dataSet->FieldDef(m_index).scale; }
QVariant TField::Value() const { return m_dataSet->CurrentValue(m_index); }
QVariant TField::OldValue() const { return m_dataSet->CurrentOldValue(m_index); }

QString TField::AsString() const
{
    if (m_dataSet->State() == dsQBE)
        return m_dataSet->QbeText(m_index);
    return m_dataSet->DisplayText(Value(), m_index);
}

bool TField::AsBoolean() const
{
    const QVariant value = Value();
    if (value.metaType().id() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toUpper();
        return text == QLatin1String("T") || text == QLatin1String("TRUE") || text == QLatin1String("Y")
            || text == QLatin1String("1");
    }
    return value.toBool();
}

QString TField::DisplayText() const
{
    return AsString();
}

void TField::SetValue(const QVariant &value)
{
    m_dataSet->SetCurrentValue(m_index, value);
}

void TField::SetAsString(const QString &text)
{
    m_dataSet->SetCurrentValue(m_index, text);
}

// ---------------------------------------------------------------------------- set-up

TOracleDataSet::TOracleDataSet(QObject *parent) : QObject(parent) {}

TOracleDataSet::~TOracleDataSet()
{
    m_cursor.reset();
    m_statement.reset();
}

void TOracleDataSet::SetSession(TOracleSession *session)
{
    Close();
    m_statement.reset();
    m_session = session;
}

void TOracleDataSet::SetCachedUpdates(bool cached)
{
    if (m_cachedUpdates == cached)
        return;
    if (!cached && UpdatesPending())
        CancelUpdates();
    m_cachedUpdates = cached;
}

void TOracleDataSet::SetUpdatingTable(const QString &table)
{
    static const QRegularExpression tableName(
        QStringLiteral(R"(^(?:(?:"[^"]+"|[A-Za-z][\w$#]*)\.)?(?:"[^"]+"|[A-Za-z][\w$#]*)$)"));
    const QString trimmed = table.trimmed();
    if (!trimmed.isEmpty() && !tableName.match(trimmed).hasMatch())
        throw EOracleError::make(903, QStringLiteral("invalid table name"));
    m_updatingTable = trimmed;
}

QString TOracleDataSet::UpdatingTable() const
{
    if (!m_updatingTable.isEmpty())
        return m_updatingTable;
    return analyzeSelect(m_openedSql.isEmpty() ? SQL.Text() : m_openedSql).table;
}

bool TOracleDataSet::CanModify() const
{
    return Active() && !m_readOnly && rowIdField() >= 0 && !UpdatingTable().isEmpty();
}

void TOracleDataSet::setState(TDataSetState state)
{
    if (m_state == state)
        return;
    {
        QMutexLocker locker(&m_rowsMutex);
        m_state = state;
        newRowsRevision();  // the example row shows in place of the records
    }
    emit stateChanged(state);
}

void TOracleDataSet::DisableControls()
{
    ++m_controlsDisabled;
}

void TOracleDataSet::EnableControls()
{
    if (m_controlsDisabled == 0 || --m_controlsDisabled > 0)
        return;
    emit dataReset();
    emit afterScroll();
}

void TOracleDataSet::notify(void (TOracleDataSet::*signal)())
{
    if (ControlsEnabled())
        emit(this->*signal)();
}

void TOracleDataSet::notifyRow(void (TOracleDataSet::*signal)(int), int row)
{
    if (ControlsEnabled())
        emit(this->*signal)(row);
}

void TOracleDataSet::rememberError(const EOracleError &error)
{
    m_errorLine = error.Line();
    m_errorPosition = error.Position();
}

// ---------------------------------------------------------------------------- open and close

void TOracleDataSet::Open()
{
    if (Active())
        return;
    if (m_master && m_master->Active())
        applyMasterValues(masterValues());
    if (m_qbeMode) {
        describeForQbe();
        return;
    }
    openWith(SQL.Text(), {});
}

void TOracleDataSet::executeQuery(const QString &sql, const QVector<QbeBind> &extraBinds)
{
    m_errorLine = 0;
    m_errorPosition = 0;
    if (!m_session)
        throw EOracleError::make(errors::NotLoggedOn, QStringLiteral("not logged on"));
    resetRows();
    try {
        m_session->Run([&](DriverConnection &connection) {
            m_statement = connection.prepare(sql);
            QStringList extraNames;
            for (const QbeBind &bind : extraBinds)
                extraNames.append(bind.name);
            m_variables.BindTo(*m_statement, extraNames);
            // The variables cover the original query's names; the example terms add theirs.
            for (const QbeBind &bind : extraBinds)
                m_statement->bind(bind.name, bindValueOf(bind.type, bind.value));
            m_statement->execute();
            m_cursor = m_statement->cursor();
            if (m_cursor)
                m_cursor->setLobLimit(m_lobReadLimit);
            m_moreRows = m_cursor != nullptr;
            m_columns = m_cursor ? m_cursor->columns() : QVector<ColumnDescription>();
            // Made again only when the session's format changed: a script opens a data set per
            // statement.
            const QString dateFormat = connection.nlsDateFormat();
            if (dateFormat != m_dates.format()) {
                const OracleDateFormatter dates(dateFormat);
                QMutexLocker locker(&m_rowsMutex);
                m_dates = dates;
            }
        });
    } catch (const EOracleError &error) {
        rememberError(error);
        m_statement.reset();
        m_moreRows = false;
        m_cursor.reset();
        throw;
    }
    m_openedSql = SQL.Text();
}

void TOracleDataSet::openWith(const QString &sql, const QVector<QbeBind> &extraBinds)
{
    executeQuery(sql, extraBinds);
    showFirstRows();
}

void TOracleDataSet::showFirstRows()
{
    setState(dsBrowse);
    if (m_queryAllRecords)
        FetchAll();
    else
        FetchRows(m_readBuffer);
    m_current = m_records.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_records.empty();
    notify(&TOracleDataSet::dataReset);
    emit afterOpen();
    notify(&TOracleDataSet::afterScroll);
}

void TOracleDataSet::OpenCursor(std::shared_ptr<DriverCursor> cursor)
{
    Close();
    resetRows();
    m_cursor = std::move(cursor);
    m_moreRows = m_cursor != nullptr;
    m_columns = m_cursor ? m_cursor->columns() : QVector<ColumnDescription>();
    if (m_session && m_session->Connected()) {
        const OracleDateFormatter dates(m_session->NlsDateFormat());
        QMutexLocker locker(&m_rowsMutex);
        m_dates = dates;
    }
    showFirstRows();
}

void TOracleDataSet::resetRows()
{
    QMutexLocker locker(&m_rowsMutex);
    m_records.clear();
    m_deleted.clear();
    m_fetched.clear();
    m_charactersPerRow = 0;
    m_recordsAsFetched = true;
    newRowsRevision();
    m_current = -1;
    m_eof = true;
    m_bof = true;
    m_backup.clear();
}

void TOracleDataSet::Close()
{
    if (!Active())
        return;
    if (m_cursor && m_session && m_session->Connected()) {
        try {
            m_session->Run([&](DriverConnection &) { m_cursor->close(); });
        } catch (const EOracleError &) {
            // nothing is left to release on a cursor whose session failed
        }
    }
    m_moreRows = false;
    m_cursor.reset();
    m_statement.reset();
    resetRows();
    setState(dsInactive);
    notify(&TOracleDataSet::dataReset);
    emit afterClose();
}

void TOracleDataSet::Refresh()
{
    const int recNo = RecNo();
    Close();
    if (m_qbeMode)
        ExecuteQBE();
    else
        Open();
    if (recNo > 1)
        SetRecNo(recNo);
}

// ---------------------------------------------------------------------------- fetching

TOracleDataSet::Record::Record(const Record &other)
    : fetched(other.fetched), status(other.status),
      changes(other.changes ? std::make_unique<Changes>(*other.changes) : nullptr)
{
}

TOracleDataSet::Record &TOracleDataSet::Record::operator=(const Record &other)
{
    if (this != &other)
        *this = Record(other);
    return *this;
}

QVector<bool> TOracleDataSet::trimmedColumns() const
{
    QVector<bool> trimmed(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i)
        trimmed[i] = m_trimStringFields && (m_columns[i].type == otString || m_columns[i].type == otChar);
    return trimmed;
}

// The batch is fetched outside the lock, so that views on other threads can read the rows
// already there while the cursor works.
int TOracleDataSet::keepFetched(FetchedRows &batch)
{
    QMutexLocker locker(&m_rowsMutex);
    const int firstRecord = int(m_records.size());
    const int count = batch.rowCount();
    const int firstFetched = m_fetched.append(std::move(batch));
    m_records.resize(m_records.size() + size_t(count));
    for (int row = 0; row < count; ++row)
        m_records[size_t(firstRecord + row)].fetched = firstFetched + row;
    return firstRecord;
}

int TOracleDataSet::FetchRows(int rows)
{
    if (!m_cursor || rows <= 0 || !m_session)
        return 0;
    int first = 0;
    int fetched = 0;
    // Under the session's lock, which also keeps a second thread's FetchRows off the cursor.
    try {
        m_session->Run([&](DriverConnection &) {
            FetchedRows batch(int(m_columns.size()), trimmedColumns());
            // The texts of a result's rows are mostly alike in length: room for as many
            // characters a row as the last batch took saves growing the pool step by step.
            const int expected = qMin(rows, 1000);
            batch.reserve(expected, qsizetype(m_charactersPerRow * double(expected)));
            try {
                for (; fetched < rows; ++fetched) {
                    m_session->TakeBreak();  // a break between two fetches ends the reading too
                    if (!m_cursor->fetchInto(batch)) {
                        endOfRows();
                        break;
                    }
                }
            } catch (const EOracleError &) {
                keepFetched(batch);  // the rows that came before the error stay
                throw;
            }
            if (fetched > 0)
                m_charactersPerRow = double(batch.characterCount()) / fetched;
            first = keepFetched(batch);
        });
    } catch (const EOracleError &error) {
        if (error.ErrorCode() == errors::UserRequestedCancel)
            endOfRows();  // a cancelled query delivers no more rows
        throw;
    }
    if (fetched > 0 && ControlsEnabled())
        emit rowsFetched(first, first + fetched - 1);
    return fetched;
}

void TOracleDataSet::endOfRows()
{
    m_moreRows = false;
    m_cursor.reset();
    m_statement.reset();
}

QVariant TOracleDataSet::wholeValue(const QVariant &value) const
{
    if (value.metaType() != QMetaType::fromType<PartialLob>() || !m_session)
        return value;
    const std::shared_ptr<DriverLob> source = value.value<PartialLob>().source;
    return m_session->Run([&](DriverConnection &) { return source->readAll(); });
}

QVariant TOracleDataSet::valueOf(const Record &record, int column) const
{
    if (column < 0 || column >= m_columns.size())
        return QVariant();
    if (record.changes)
        return record.changes->values.value(column);
    return record.fetched >= 0 ? m_fetched.value(record.fetched, column) : QVariant();
}

QVector<QVariant> TOracleDataSet::valuesOf(const Record &record) const
{
    if (record.changes)
        return record.changes->values;
    return record.fetched >= 0 ? m_fetched.row(record.fetched) : QVector<QVariant>(m_columns.size());
}

TOracleDataSet::Changes &TOracleDataSet::changesOf(Record &record) const
{
    if (!record.changes) {
        auto changes = std::make_unique<Changes>();
        changes->values = valuesOf(record);
        record.changes = std::move(changes);
    }
    return *record.changes;
}

void TOracleDataSet::FetchAll()
{
    while (m_cursor)
        FetchRows(qMax(m_readBuffer, 1000));
}

bool TOracleDataSet::fetchUntil(int count)
{
    while (RecordCount() < count && m_cursor)
        FetchRows(m_readBuffer);
    return RecordCount() >= count;
}

int TOracleDataSet::RecordCount() const
{
    QMutexLocker locker(&m_rowsMutex);
    if (m_state == dsQBE)
        return 1;
    return int(m_records.size());
}

// ---------------------------------------------------------------------------- navigation

void TOracleDataSet::requireBrowse() const
{
    if (!Active())
        throw EOracleMisuse(QStringLiteral("Data set is not open"));
}

void TOracleDataSet::moveTo(int index)
{
    if (m_current == index)
        return;
    m_current = index;
    notify(&TOracleDataSet::afterScroll);
}

void TOracleDataSet::First()
{
    requireBrowse();
    CheckBrowseMode();
    m_bof = true;
    m_eof = m_records.empty();
    moveTo(m_records.empty() ? -1 : 0);
}

void TOracleDataSet::Last()
{
    requireBrowse();
    CheckBrowseMode();
    FetchAll();
    m_eof = true;
    m_bof = m_records.empty();
    moveTo(int(m_records.size()) - 1);
}

void TOracleDataSet::Next()
{
    requireBrowse();
    CheckBrowseMode();
    if (m_current + 1 < int(m_records.size()) || fetchUntil(m_current + 2)) {
        m_bof = false;
        moveTo(m_current + 1);
    } else {
        m_eof = true;
    }
}

void TOracleDataSet::Prior()
{
    requireBrowse();
    CheckBrowseMode();
    if (m_current > 0) {
        m_eof = false;
        moveTo(m_current - 1);
    } else {
        m_bof = true;
    }
}

int TOracleDataSet::MoveBy(int distance)
{
    requireBrowse();
    CheckBrowseMode();
    if (m_current < 0 || distance == 0)
        return 0;
    int target = m_current + distance;
    if (distance > 0) {
        fetchUntil(target + 1);
        const int last = int(m_records.size()) - 1;
        m_eof = target > last;
        m_bof = false;
        target = qMin(target, last);
    } else {
        m_bof = target < 0;
        m_eof = false;
        target = qMax(target, 0);
    }
    const int moved = target - m_current;
    moveTo(target);  // one move, so that a detail re-opens once per step of the grid
    return moved;
}

void TOracleDataSet::SetRecNo(int recNo)
{
    requireBrowse();
    CheckBrowseMode();
    fetchUntil(recNo);
    const int index = qBound(0, recNo - 1, int(m_records.size()) - 1);
    m_bof = index <= 0;
    m_eof = m_records.empty();
    moveTo(m_records.empty() ? -1 : index);
}

// ---------------------------------------------------------------------------- fields

int TOracleDataSet::FieldIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TOracleDataSet::requireField(const QString &name) const
{
    const int index = FieldIndex(name);
    if (index < 0)
        throw EOracleMisuse(QStringLiteral("Field %1 does not exist").arg(name.toUpper()));
    return index;
}

TField TOracleDataSet::Fields(int index)
{
    if (index < 0 || index >= m_columns.size())
        throw EOracleMisuse(QStringLiteral("Field index %1 out of range").arg(index));
    return TField(this, index);
}

TField TOracleDataSet::FieldByName(const QString &name)
{
    return TField(this, requireField(name));
}

QStringList TOracleDataSet::FieldNames() const
{
    QStringList names;
    for (const ColumnDescription &column : m_columns)
        names.append(column.name);
    return names;
}

QVariant TOracleDataSet::CurrentValue(int column) const
{
    if (m_state == dsQBE) {
        const QString text = QbeText(column);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    if (m_current < 0 || m_current >= int(m_records.size()))
        return QVariant();
    return wholeValue(valueOf(m_records[size_t(m_current)], column));
}

QVariant TOracleDataSet::CurrentOldValue(int column) const
{
    if ((m_state == dsEdit || m_state == dsInsert) && column < m_backup.size())
        return wholeValue(m_backup[column]);
    return CurrentValue(column);
}

void TOracleDataSet::SetCurrentValue(int column, const QVariant &value)
{
    if (m_state == dsQBE) {
        if (m_qbeTexts.size() < m_columns.size())
            m_qbeTexts.resize(m_columns.size());
        m_qbeTexts[column] = value.toString();
        notifyRow(&TOracleDataSet::recordChanged, 0);
        return;
    }
    if (m_state != dsEdit && m_state != dsInsert)
        throw EOracleMisuse(QStringLiteral("Data set is not in edit or insert mode"));
    const QVariant stored = coerceToType(value, m_columns[column].type);
    {
        RowsChange change(*this);
        changesOf(m_records[size_t(m_current)]).values[column] = stored;
    }
    notifyRow(&TOracleDataSet::recordChanged, m_current);
}

QString TOracleDataSet::QbeText(int column) const
{
    return column < m_qbeTexts.size() ? m_qbeTexts[column] : QString();
}

QVariant TOracleDataSet::RowValue(int row, int column) const
{
    return wholeValue(RowValueAsFetched(row, column));  // read outside the rows' lock
}

QVariant TOracleDataSet::RowValueAsFetched(int row, int column) const
{
    QMutexLocker locker(&m_rowsMutex);
    if (m_state == dsQBE) {
        const QString text = QbeText(column);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    if (row < 0 || row >= int(m_records.size()))
        return QVariant();
    return valueOf(m_records[size_t(row)], column);
}

QVariant TOracleDataSet::RowText(int row, int column) const
{
    QMutexLocker locker(&m_rowsMutex);
    if (m_state == dsQBE) {
        const QString text = QbeText(column);
        return text.isEmpty() ? QVariant() : QVariant(text);
    }
    if (row < 0 || row >= int(m_records.size()) || column < 0 || column >= m_columns.size())
        return QVariant();
    const Record &record = m_records[size_t(row)];
    if (record.changes || record.fetched < 0) {
        const QVariant value = valueOf(record, column);
        return value.isValid() ? QVariant(valueText(value, m_columns[column].type, m_dates)) : QVariant();
    }
    if (m_fetched.isNull(record.fetched, column))
        return QVariant();
    return variantHolding(m_fetched.text(record.fetched, column, m_columns[column].type, m_dates));
}

FetchedBlockView TOracleDataSet::FetchedBlockAt(int row) const
{
    QMutexLocker locker(&m_rowsMutex);
    FetchedBlockView view;
    if (!m_recordsAsFetched || m_state == dsQBE) {
        view.revision = RowsRevision();
        return view;
    }
    if (row < 0 || row >= int(m_records.size()))
        return view;  // not there yet: nothing known
    view.rows = m_fetched.blockOf(row, &view.firstRecord);
    view.revision = RowsRevision();
    view.dates = m_dates;
    return view;
}

bool FetchedBlockView::reach(const TOracleDataSet &dataSet, int record)
{
    const quint64 current = dataSet.RowsRevision();
    if (covers(record, current))
        return true;
    // Without a batch at this revision no other record of it has one either.
    if (revision != current || rows) {
        const QString format = dates.format();
        std::vector<CellTextMemo> kept = revision == current ? std::move(memos) : std::vector<CellTextMemo>();
        *this = dataSet.FetchedBlockAt(record);
        if (revision == current && dates.format() == format)  // texts made in another format go
            memos = std::move(kept);
    }
    return covers(record, current);
}

QVariant FetchedBlockView::text(int record, int column, TOracleType type)
{
    const int row = record - firstRecord;
    if (rows->isNull(row, column))
        return QVariant();
    if (size_t(column) >= memos.size())
        memos.resize(size_t(rows->columnCount()));
    return variantHolding(rows->text(row, column, type, dates, memos[size_t(column)]));
}

TUpdateStatus TOracleDataSet::RowStatus(int row) const
{
    QMutexLocker locker(&m_rowsMutex);
    if (row < 0 || row >= int(m_records.size()))
        return usUnmodified;
    return m_records[size_t(row)].status;
}

QString TOracleDataSet::DisplayText(const QVariant &value, int column) const
{
    const TOracleType type = column >= 0 && column < m_columns.size() ? m_columns[column].type : otString;
    return valueText(value, type, m_dates);
}

// ---------------------------------------------------------------------------- editing

int TOracleDataSet::rowIdField() const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].type == otRowId || m_columns[i].name.compare(QLatin1String("ROWID"), Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant TOracleDataSet::currentRowId() const
{
    const int field = rowIdField();
    return field < 0 ? QVariant() : CurrentValue(field);
}

void TOracleDataSet::requireModifiable() const
{
    requireBrowse();
    if (m_state == dsQBE)
        throw EOracleMisuse(QStringLiteral("Data set is in query-by-example mode"));
    if (m_readOnly || rowIdField() < 0 || UpdatingTable().isEmpty())
        throw EOracleMisuse(QStringLiteral("Data set is read-only: the query must select ROWID from one table"));
}

QString TOracleDataSet::updatableColumn(int field) const
{
    const QString name = m_columns[field].name;
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*$"));
    if (!plainName.match(name).hasMatch())
        throw EOracleError::make(1733, QStringLiteral("virtual column not allowed here"));
    return quotedIdentifier(name.toUpper());
}

void TOracleDataSet::executeDml(const QString &sql, const QVector<DriverValue> &binds, QVariant *returnedRowId)
{
    m_session->Run([&](DriverConnection &connection) {
        std::unique_ptr<DriverStatement> statement = connection.prepare(sql);
        const QStringList names = statement->bindNames();
        for (int i = 0; i < binds.size() && i < names.size(); ++i)
            statement->bind(names[i], binds[i]);
        statement->execute();
        if (returnedRowId)
            *returnedRowId = statement->boundValue(rowIdBind).value;
    });
}

void TOracleDataSet::lockRow(const QVariant &rowId)
{
    const QString sql = QStringLiteral("SELECT ROWID FROM %1 WHERE ROWID = :%2 FOR UPDATE NOWAIT")
                            .arg(UpdatingTable(), rowIdBind);
    bool found = false;
    m_session->Run([&](DriverConnection &connection) {
        std::unique_ptr<DriverStatement> statement = connection.prepare(sql);
        statement->bind(rowIdBind, DriverValue{otRowId, rowId, nullptr});
        statement->execute();
        QVector<QVariant> row;
        std::shared_ptr<DriverCursor> cursor = statement->cursor();
        found = cursor && cursor->fetch(row);
        if (cursor)
            cursor->close();
    });
    if (!found)
        throw EOracleError::make(errors::NoDataFound, QStringLiteral("no data found"));
}

// The fields to write in the order their binds go: LOB values last. The client refuses a
// bind that may be longer than 4000 bytes after a LOB bind (ORA-24816), and a text value may be.
QVector<int> TOracleDataSet::writeOrder(const QVector<int> &fields) const
{
    QVector<int> ordered;
    for (const int field : fields) {
        if (!isLobType(m_columns[field].type))
            ordered.append(field);
    }
    for (const int field : fields) {
        if (isLobType(m_columns[field].type))
            ordered.append(field);
    }
    return ordered;
}

DriverValue TOracleDataSet::columnBind(int field, const QVariant &value) const
{
    DriverValue bind = bindValueOf(m_columns[field].type, value);
    bind.national = m_columns[field].national;
    bind.withTimeZone = m_columns[field].withTimeZone && bind.type == otTimestamp;
    return bind;
}

void TOracleDataSet::writeUpdate(const QVector<QVariant> &values, const QVector<QVariant> &before)
{
    QVector<int> changed;
    const int rowId = rowIdField();
    for (int i = 0; i < m_columns.size(); ++i) {
        if (i != rowId && (i >= before.size() || values[i] != before[i]))
            changed.append(i);
    }
    if (changed.isEmpty())
        return;
    QStringList assignments;
    QVector<DriverValue> binds;
    for (const int i : writeOrder(changed)) {
        assignments.append(QStringLiteral("%1 = :V%2").arg(updatableColumn(i)).arg(binds.size() + 1));
        binds.append(columnBind(i, values[i]));
    }
    binds.append(DriverValue{otRowId, values[rowId], nullptr});
    executeDml(QStringLiteral("UPDATE %1 SET %2 WHERE ROWID = :%3")
                   .arg(UpdatingTable(), assignments.join(QStringLiteral(", ")), rowIdBind),
               binds, nullptr);
}

QVariant TOracleDataSet::writeInsert(const QVector<QVariant> &record)
{
    QVector<int> given;
    const int rowId = rowIdField();
    for (int i = 0; i < m_columns.size(); ++i) {
        if (i != rowId && record[i].isValid())
            given.append(i);
    }
    QStringList columns;
    QStringList values;
    QVector<DriverValue> binds;
    for (const int i : writeOrder(given)) {
        columns.append(updatableColumn(i));
        values.append(QStringLiteral(":V%1").arg(binds.size() + 1));
        binds.append(columnBind(i, record[i]));
    }
    if (columns.isEmpty()) {
        const int first = rowId == 0 ? 1 : 0;
        columns.append(updatableColumn(first));
        values.append(QStringLiteral("NULL"));
    }
    binds.append(DriverValue{otRowId, QVariant(), nullptr});
    QVariant newRowId;
    executeDml(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING ROWID INTO :%4")
                   .arg(UpdatingTable(), columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")),
                        rowIdBind),
               binds, &newRowId);
    return newRowId;
}

void TOracleDataSet::writeDelete(const QVariant &rowId)
{
    executeDml(QStringLiteral("DELETE FROM %1 WHERE ROWID = :%2").arg(UpdatingTable(), rowIdBind),
               {DriverValue{otRowId, rowId, nullptr}}, nullptr);
}

bool TOracleDataSet::refreshRecordValues(Record &record)
{
    const QString sql = rowRefreshStatement(m_openedSql, rowIdBind);
    const int rowId = rowIdField();
    const QVariant rowIdValue = valueOf(record, rowId);
    if (sql.isEmpty() || rowId < 0 || !rowIdValue.isValid())
        return false;
    QVector<QVariant> row;
    bool found = false;
    m_session->Run([&](DriverConnection &connection) {
        std::unique_ptr<DriverStatement> statement = connection.prepare(sql);
        m_variables.BindTo(*statement, {rowIdBind});
        statement->bind(rowIdBind, DriverValue{otRowId, rowIdValue, nullptr});
        statement->execute();
        std::shared_ptr<DriverCursor> cursor = statement->cursor();
        found = cursor && cursor->fetch(row);
        if (cursor)
            cursor->close();
    });
    if (!found || row.size() != m_columns.size())
        return false;
    FetchedRows fresh(int(m_columns.size()), trimmedColumns());  // trimmed as the fetched rows are
    fresh.appendRow(row);
    RowsChange change(*this);
    changesOf(record).values = fresh.row(0);
    return true;
}

void TOracleDataSet::Edit()
{
    if (m_state == dsEdit || m_state == dsInsert)
        return;
    requireModifiable();
    if (m_current < 0)
        throw EOracleMisuse(QStringLiteral("Data set is empty"));
    if (m_lockingMode == lmLockImmediate)
        lockRow(currentRowId());
    m_backup = valuesOf(m_records[size_t(m_current)]);
    setState(dsEdit);
}

void TOracleDataSet::Insert()
{
    CheckBrowseMode();
    requireModifiable();
    const int position = qMax(0, m_current);
    Record record;
    record.status = usInserted;
    changesOf(record);
    m_backup = record.changes->values;
    {
        RowsChange change(*this);
        m_records.insert(m_records.begin() + position, std::move(record));
    }
    m_current = position;
    m_eof = false;
    notifyRow(&TOracleDataSet::recordInserted, position);
    setState(dsInsert);
    notify(&TOracleDataSet::afterScroll);
}

void TOracleDataSet::Append()
{
    CheckBrowseMode();
    requireModifiable();
    FetchAll();
    m_current = int(m_records.size());
    Insert();
}

void TOracleDataSet::Delete()
{
    if (m_state == dsInsert) {
        Cancel();
        return;
    }
    CheckBrowseMode();
    requireModifiable();
    if (m_current < 0)
        throw EOracleMisuse(QStringLiteral("Data set is empty"));
    if (m_beforeDelete)
        m_beforeDelete();
    const int row = m_current;
    Record &record = m_records[size_t(row)];
    if (!m_cachedUpdates) {
        if (m_lockingMode != lmNone)
            lockRow(currentRowId());
        writeDelete(currentRowId());
    }
    {
        RowsChange change(*this);
        if (m_cachedUpdates && record.status != usInserted) {
            Record removed = record;
            if (removed.status == usUnmodified)
                changesOf(removed).original = valuesOf(removed);
            removed.status = usDeleted;
            m_deleted.push_back(std::move(removed));
        }
        m_records.erase(m_records.begin() + row);
    }
    notifyRow(&TOracleDataSet::recordRemoved, row);
    m_current = qMin(row, int(m_records.size()) - 1);
    if (m_current < 0)
        m_eof = m_bof = true;
    notify(&TOracleDataSet::afterScroll);
}

void TOracleDataSet::Post()
{
    if (m_state != dsEdit && m_state != dsInsert)
        return;
    if (m_beforePost)
        m_beforePost();
    Record &record = m_records[size_t(m_current)];
    const bool inserting = m_state == dsInsert;
    if (m_cachedUpdates) {
        if (!inserting && record.status == usUnmodified && valuesOf(record) != m_backup) {
            RowsChange change(*this);
            changesOf(record).original = m_backup;
            record.status = usModified;
        }
    } else if (inserting) {
        const QVariant rowId = writeInsert(valuesOf(record));
        RowsChange change(*this);
        changesOf(record).values[rowIdField()] = rowId;
        record.status = usUnmodified;
    } else {
        if (m_lockingMode == lmLockDelayed)
            lockRow(currentRowId());
        writeUpdate(valuesOf(record), m_backup);
    }
    if (!m_cachedUpdates && m_refreshAfterPost)
        refreshRecordValues(record);
    m_backup.clear();
    setState(dsBrowse);
    notifyRow(&TOracleDataSet::recordChanged, m_current);
    if (m_afterPost)
        m_afterPost();
}

void TOracleDataSet::Cancel()
{
    if (m_state == dsInsert) {
        const int row = m_current;
        {
            RowsChange change(*this);
            m_records.erase(m_records.begin() + row);
        }
        m_backup.clear();
        setState(dsBrowse);
        notifyRow(&TOracleDataSet::recordRemoved, row);
        m_current = qMin(row, int(m_records.size()) - 1);
        notify(&TOracleDataSet::afterScroll);
        return;
    }
    if (m_state == dsEdit) {
        {
            RowsChange change(*this);
            changesOf(m_records[size_t(m_current)]).values = m_backup;
        }
        m_backup.clear();
        setState(dsBrowse);
        notifyRow(&TOracleDataSet::recordChanged, m_current);
    }
}

void TOracleDataSet::CheckBrowseMode()
{
    if (m_state == dsEdit || m_state == dsInsert)
        Post();
}

void TOracleDataSet::RefreshRecord()
{
    requireBrowse();
    if (m_current < 0)
        return;
    if (refreshRecordValues(m_records[size_t(m_current)]))
        notifyRow(&TOracleDataSet::recordChanged, m_current);
}

// ---------------------------------------------------------------------------- cached updates

bool TOracleDataSet::UpdatesPending() const
{
    if (!m_deleted.empty())
        return true;
    return std::any_of(m_records.begin(), m_records.end(),
                       [](const Record &record) { return record.status != usUnmodified; });
}

TUpdateStatus TOracleDataSet::UpdateStatus() const
{
    if (m_current < 0 || m_current >= int(m_records.size()))
        return usUnmodified;
    return m_records[size_t(m_current)].status;
}

void TOracleDataSet::ApplyPendingChanges()
{
    CheckBrowseMode();
    for (const Record &record : m_deleted)
        writeDelete(valueOf(record, rowIdField()));
    for (Record &record : m_records) {
        if (record.status == usModified) {
            writeUpdate(valuesOf(record), changesOf(record).original);
        } else if (record.status == usInserted) {
            const QVariant rowId = writeInsert(valuesOf(record));
            RowsChange change(*this);
            changesOf(record).values[rowIdField()] = rowId;
        }
    }
}

void TOracleDataSet::ApplyUpdates()
{
    if (!m_session)
        throw EOracleError::make(errors::NotLoggedOn, QStringLiteral("not logged on"));
    m_session->ApplyUpdates({this}, false);
}

void TOracleDataSet::CommitUpdates()
{
    bool refreshed = false;
    for (size_t i = 0; i < m_records.size(); ++i) {
        Record &record = m_records[i];
        if (record.status == usUnmodified)
            continue;
        if (m_refreshAfterPost)
            refreshRecordValues(record);
        RowsChange change(*this);
        record.status = usUnmodified;
        if (record.changes)
            record.changes->original.clear();
        refreshed = true;
    }
    {
        RowsChange change(*this);
        m_deleted.clear();
    }
    if (refreshed)
        notify(&TOracleDataSet::dataReset);
}

void TOracleDataSet::CancelUpdates()
{
    if (m_state == dsEdit || m_state == dsInsert)
        Cancel();
    {
        RowsChange change(*this);
        std::deque<Record> restored;
        const auto restore = [&restored](Record &record, bool toOriginal) {
            if (toOriginal && record.changes)
                record.changes->values = std::move(record.changes->original);
            if (record.changes)
                record.changes->original.clear();
            record.status = usUnmodified;
            restored.push_back(std::move(record));
        };
        for (Record &record : m_records) {
            if (record.status != usInserted)
                restore(record, record.status == usModified);
        }
        for (Record &record : m_deleted)
            restore(record, true);
        std::stable_sort(restored.begin(), restored.end(),
                         [](const Record &a, const Record &b) { return a.fetched < b.fetched; });
        m_records = std::move(restored);
        m_deleted.clear();
        m_current = m_records.empty() ? -1 : qBound(0, m_current, int(m_records.size()) - 1);
    }
    notify(&TOracleDataSet::dataReset);
    notify(&TOracleDataSet::afterScroll);
}

// ---------------------------------------------------------------------------- master-detail

void TOracleDataSet::SetMaster(TOracleDataSet *master)
{
    if (m_master)
        disconnect(m_master, nullptr, this, nullptr);
    m_master = master;
    m_lastMasterValues.clear();
    if (!master)
        return;
    connect(master, &TOracleDataSet::afterScroll, this, &TOracleDataSet::masterChanged);
    connect(master, &TOracleDataSet::afterClose, this, &TOracleDataSet::masterChanged);
}

void TOracleDataSet::applyMasterValues(const QVector<QVariant> &values)
{
    const QStringList details = splitFieldList(m_detailFields);
    for (int i = 0; i < details.size() && i < values.size(); ++i) {
        if (m_variables.IndexOf(details[i]) >= 0)
            m_variables.Set(details[i], values[i]);
    }
    m_lastMasterValues = values;
}

QVector<QVariant> TOracleDataSet::masterValues() const
{
    QVector<QVariant> values;
    const bool hasRecord = m_master->Active() && m_master->RecordCount() > 0;
    for (const QString &field : splitFieldList(m_masterFields)) {
        const int index = m_master->FieldIndex(field);
        values.append(hasRecord && index >= 0 ? m_master->CurrentValue(index) : QVariant());
    }
    return values;
}

void TOracleDataSet::masterChanged()
{
    if (!m_master || m_master->State() == dsInsert)
        return;
    if (!m_master->Active()) {
        Close();
        m_lastMasterValues.clear();
        return;
    }
    const QVector<QVariant> values = masterValues();
    if (Active() && values == m_lastMasterValues)
        return;
    // The master's navigation must not fail because its detail cannot follow.
    try {
        Close();
        Open();
    } catch (const EOracleError &error) {
        m_lastMasterValues.clear();
        emit errorOccurred(error.Message());
    }
}

// ---------------------------------------------------------------------------- query by example

void TOracleDataSet::SetQBEMode(bool on)
{
    if (m_qbeMode == on)
        return;
    Close();
    m_qbeMode = on;
    m_qbeTexts.clear();
}

void TOracleDataSet::describeForQbe()
{
    executeQuery(SQL.Text(), {});
    if (m_cursor && m_session) {
        m_session->Run([&](DriverConnection &) { m_cursor->close(); });
    }
    m_moreRows = false;
    m_cursor.reset();
    m_statement.reset();
    {
        RowsChange change(*this);
        m_records.clear();
        m_current = -1;
    }
    m_qbeTexts.resize(m_columns.size());
    setState(dsQBE);
    notify(&TOracleDataSet::dataReset);
}

void TOracleDataSet::EnterQBE()
{
    if (!m_qbeMode)
        throw EOracleMisuse(QStringLiteral("Query-by-example mode is off"));
    if (m_state == dsQBE)
        return;
    CheckBrowseMode();
    if (m_columns.isEmpty() || !Active()) {
        describeForQbe();
        return;
    }
    Close();
    describeForQbe();
}

void TOracleDataSet::ExecuteQBE()
{
    if (!m_qbeMode)
        throw EOracleMisuse(QStringLiteral("Query-by-example mode is off"));
    QVector<QbeCriterion> criteria;
    for (int i = 0; i < m_qbeTexts.size() && i < m_columns.size(); ++i)
        criteria.append(QbeCriterion{m_columns[i].name, m_columns[i].type, m_qbeTexts[i]});
    const QbeQuery query = buildQbeQuery(SQL.Text(), criteria);
    if (Active()) {
        m_state = dsBrowse;  // leaving the example row needs no signal of its own
        Close();
    }
    openWith(query.sql, query.binds);
}

}  // namespace oracle
