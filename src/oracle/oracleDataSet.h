#pragma once
#include "oracle/driver.h"
#include "oracle/oracleDateFormat.h"
#include "oracle/oracleError.h"
#include "oracle/oracleSession.h"
#include "oracle/oracleVariables.h"
#include "oracle/selectAnalyzer.h"

#include <QDateTime>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace oracle {

class TOracleDataSet;

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsQBE };
// lmLockImmediate locks the row (SELECT ... FOR UPDATE NOWAIT) when editing starts,
// lmLockDelayed when the change is posted, lmNone never.
enum TLockingMode { lmNone, lmLockImmediate, lmLockDelayed };
enum TUpdateStatus { usUnmodified, usModified, usInserted, usDeleted };

// A batch of fetched rows that a view may read without the data set's lock: its rows are
// records `firstRecord` onwards, shown as fetched, as long as the data set's RowsRevision()
// is still `revision`. The view holds the batch, so it outlives a close on another thread.
struct FetchedBlockView {
    std::shared_ptr<const FetchedRows> rows;
    int firstRecord = 0;
    quint64 revision = 0;  // 0: nothing known
    OracleDateFormatter dates;
    // Per column, the text last made for it: kept from batch to batch while the revision holds
    // (the same result, read with the same date format).
    std::vector<CellTextMemo> memos;

    bool covers(int record, quint64 currentRevision) const
    {
        return revision == currentRevision && rows && record >= firstRecord
            && record < firstRecord + rows->rowCount();
    }
    // Covers `record` of `dataSet` as it is now, taking the batch that holds it where this
    // view does not; false where no batch shows the record (changed since, or not fetched):
    // RowText gives its texts then. Reads row after row take the data set's lock once a batch.
    bool reach(const TOracleDataSet &dataSet, int record);
    // The text of a cell of a covered record, as RowText gives it.
    QVariant text(int record, int column, TOracleType type);
    // The same text added to the end of `into` (nothing for NULL).
    void appendText(QString &into, int record, int column, TOracleType type) const
    {
        rows->appendTextTo(into, record - firstRecord, column, type, dates);
    }
    void appendUtf8(std::string &into, int record, int column, TOracleType type) const
    {
        rows->appendUtf8To(into, record - firstRecord, column, type, dates);
    }
};

// A field of the data set's current record (or of the example row in query-by-example).
class TField {
public:
    TField(TOracleDataSet *dataSet, int index) : m_dataSet(dataSet), m_index(index) {}

    int Index() const { return m_index; }
    QString FieldName() const;
    TOracleType DataType() const;
    int Size() const;
    int Precision() const;
    int Scale() const;

    QVariant Value() const;
    QVariant OldValue() const;
    bool IsNull() const { return !Value().isValid(); }
    QString AsString() const;
    qlonglong AsInteger() const { return Value().toLongLong(); }
    double AsFloat() const { return Value().toDouble(); }
    QDateTime AsDateTime() const { return Value().toDateTime(); }
    bool AsBoolean() const;
    // The text a grid shows: empty for NULL, dates in the session's format.
    QString DisplayText() const;

    // Only while the data set is in edit, insert or query-by-example state.
    void SetValue(const QVariant &value);
    void SetAsString(const QString &text);
    void Clear() { SetValue(QVariant()); }

private:
    TOracleDataSet *m_dataSet;
    int m_index;
};

// A query whose rows are held for browsing and editing. Rows arrive ReadBuffer at a time, the
// next batch only when navigation or the grid asks for it (QueryAllRecords reads them all at
// open). A query that selects ROWID from a single table can be edited: each posted change is
// written at once, or kept until ApplyUpdates with CachedUpdates on, and the row is re-read by
// ROWID afterwards. String fields lose their trailing blanks (TrimStringFields).
class TOracleDataSet : public QObject {
    Q_OBJECT
public:
    explicit TOracleDataSet(QObject *parent = nullptr);
    ~TOracleDataSet() override;

    TOracleSession *Session() const { return m_session; }
    void SetSession(TOracleSession *session);

    TSQLText SQL;

    void DeclareVariable(const QString &name, TOracleType type) { m_variables.Declare(name, type); }
    void SetVariable(const QString &name, const QVariant &value) { m_variables.Set(name, value); }
    QVariant GetVariable(const QString &name) const { return m_variables.Get(name); }
    void DeleteVariables() { m_variables.DeleteAll(); }
    int VariableCount() const { return m_variables.Count(); }
    QString VariableName(int index) const { return m_variables.At(index).name; }
    TOracleVariables &Variables() { return m_variables; }

    int ReadBuffer() const { return m_readBuffer; }
    void SetReadBuffer(int rows) { m_readBuffer = qMax(1, rows); }
    // LOBs longer than this (characters or bytes) are read in part when fetched: a grid shows
    // their start, and the rest is read when their value is asked for. 0 reads them whole.
    qint64 LobReadLimit() const { return m_lobReadLimit; }
    void SetLobReadLimit(qint64 limit) { m_lobReadLimit = qMax<qint64>(0, limit); }
    bool QueryAllRecords() const { return m_queryAllRecords; }
    void SetQueryAllRecords(bool all) { m_queryAllRecords = all; }
    TLockingMode LockingMode() const { return m_lockingMode; }
    void SetLockingMode(TLockingMode mode) { m_lockingMode = mode; }
    bool CachedUpdates() const { return m_cachedUpdates; }
    void SetCachedUpdates(bool cached);
    bool RefreshAfterPost() const { return m_refreshAfterPost; }
    void SetRefreshAfterPost(bool refresh) { m_refreshAfterPost = refresh; }
    bool TrimStringFields() const { return m_trimStringFields; }
    void SetTrimStringFields(bool trim) { m_trimStringFields = trim; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    // The table that edits go to; found from the query when empty.
    QString UpdatingTable() const;
    // ORA-00903 for a text that is not [owner.]table: the name goes into the statements.
    void SetUpdatingTable(const QString &table);
    bool CanModify() const;

    // Master-detail: while a master is set, this data set re-opens whenever the master's
    // current record changes, with each DetailFields variable set to the MasterFields field of
    // the same position (both lists separated by ";").
    TOracleDataSet *Master() const { return m_master; }
    void SetMaster(TOracleDataSet *master);
    QString MasterFields() const { return m_masterFields; }
    void SetMasterFields(const QString &fields) { m_masterFields = fields; }
    QString DetailFields() const { return m_detailFields; }
    void SetDetailFields(const QString &fields) { m_detailFields = fields; }

    // Query by example (see buildQbeQuery for the rules): with QBEMode on, Open shows one
    // empty example row (state dsQBE); ExecuteQBE runs the query with the typed criteria;
    // EnterQBE returns to the example row with the criteria kept.
    bool QBEMode() const { return m_qbeMode; }
    void SetQBEMode(bool on);
    void EnterQBE();
    void ExecuteQBE();

    void Open();
    void Close();
    bool Active() const { return m_state != dsInactive; }
    void SetActive(bool active) { active ? Open() : Close(); }
    // Re-runs the query and returns to the same record number where it still exists.
    void Refresh();
    // Opens the data set over a REF CURSOR returned by a query or package call.
    void OpenCursor(std::shared_ptr<DriverCursor> cursor);
    TDataSetState State() const { return m_state; }

    int FieldCount() const { return int(m_columns.size()); }
    const ColumnDescription &FieldDef(int index) const { return m_columns.at(index); }
    TField Fields(int index);
    TField FieldByName(const QString &name);  // raises an error for an unknown name
    int FieldIndex(const QString &name) const;  // -1 when unknown
    QStringList FieldNames() const;

    void First();
    void Last();
    void Next();
    void Prior();
    int MoveBy(int distance);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecNo() const { return m_current + 1; }  // 1-based, 0 when empty
    void SetRecNo(int recNo);
    int RecordCount() const;  // rows fetched so far
    bool AllFetched() const { return !m_moreRows.load(); }
    // Fetches up to `rows` more rows; returns how many came.
    int FetchRows(int rows);
    void FetchAll();

    void Edit();
    void Insert();
    void Append();
    void Delete();
    void Post();
    void Cancel();
    void CheckBrowseMode();  // posts a pending edit or insert
    void RefreshRecord();

    bool UpdatesPending() const;
    TUpdateStatus UpdateStatus() const;
    void ApplyUpdates();   // applies the cached changes and clears them; no commit
    void CommitUpdates();  // forgets the pending state of applied changes
    void CancelUpdates();  // restores every record as it was fetched
    // For TOracleSession::ApplyUpdates: writes the cached changes, leaving them pending.
    void ApplyPendingChanges();

    // A window's own steps around writing a record. A step that throws ends the post or
    // delete, the record staying as it was; the steps run on the thread that posts.
    void SetBeforePost(std::function<void()> step) { m_beforePost = std::move(step); }
    void SetAfterPost(std::function<void()> step) { m_afterPost = std::move(step); }
    void SetBeforeDelete(std::function<void()> step) { m_beforeDelete = std::move(step); }

    // While disabled (calls nest), views and detail data sets hear nothing of moves and
    // changes; enabling again tells them to read everything anew.
    void DisableControls();
    void EnableControls();
    bool ControlsEnabled() const { return m_controlsDisabled == 0; }

    int ErrorLine() const { return m_errorLine; }
    int ErrorPosition() const { return m_errorPosition; }

    // Row access for views, without moving the current record; thread-safe.
    QVariant RowValue(int row, int column) const;
    // As fetched: a long LOB stays a PartialLob, so that a grid can show its start unread.
    QVariant RowValueAsFetched(int row, int column) const;
    TUpdateStatus RowStatus(int row) const;
    QString DisplayText(const QVariant &value, int column) const;
    // The text a grid shows for a cell (invalid for NULL), without making its value first.
    QVariant RowText(int row, int column) const;
    // Changes whenever records change other than by more rows arriving.
    quint64 RowsRevision() const { return m_rowsRevision.load(std::memory_order_acquire); }
    // The fetched batch that holds `row`, when the records are the fetched rows as they came;
    // otherwise (edited, inserted, deleted records, query by example) a view with no rows but
    // the revision, which tells the view to use RowText until the revision changes.
    FetchedBlockView FetchedBlockAt(int row) const;
    // The example row's texts in dsQBE state.
    QString QbeText(int column) const;

    // Used by TField.
    QVariant CurrentValue(int column) const;
    QVariant CurrentOldValue(int column) const;
    void SetCurrentValue(int column, const QVariant &value);

signals:
    void stateChanged(oracle::TDataSetState state);
    void afterOpen();
    void afterClose();
    // The current record changed (navigation, open, insert, delete).
    void afterScroll();
    // Rows [first, last] were fetched and appended.
    void rowsFetched(int first, int last);
    void recordChanged(int row);
    void recordInserted(int row);
    void recordRemoved(int row);
    // The whole set of rows changed (open, close, refresh, cancelled updates).
    void dataReset();
    // A detail data set could not follow its master.
    void errorOccurred(const QString &message);

private:
    // The values of a record changed here (edited, inserted, re-read after posting).
    struct Changes {
        QVector<QVariant> values;
        QVector<QVariant> original;  // before the cached change
    };
    // A row of the grid: the fetched row it shows, unless it was changed here. Small, so that
    // a million fetched rows cost little beyond their values.
    struct Record {
        int fetched = -1;  // its row in m_fetched, and its place when restored; -1 when inserted
        TUpdateStatus status = usUnmodified;
        std::unique_ptr<Changes> changes;

        Record() = default;
        Record(const Record &other);
        Record &operator=(const Record &other);
        Record(Record &&) = default;
        Record &operator=(Record &&) = default;
    };

    void setState(TDataSetState state);
    void executeQuery(const QString &sql, const QVector<QbeBind> &extraBinds);
    void openWith(const QString &sql, const QVector<QbeBind> &extraBinds);
    void showFirstRows();
    void describeForQbe();
    void resetRows();
    QVector<bool> trimmedColumns() const;
    int keepFetched(FetchedRows &batch);  // takes the batch over; the record number of its first
    void endOfRows();  // the cursor has delivered its last row (or was cancelled)
    QVariant valueOf(const Record &record, int column) const;
    // The whole value of a LOB fetched in part (read now, under the session's lock); other
    // values as they are.
    QVariant wholeValue(const QVariant &value) const;
    QVector<QVariant> valuesOf(const Record &record) const;
    // Gives the record values of its own, copied from the fetched row; changing a record that
    // views can see needs m_rowsMutex.
    Changes &changesOf(Record &record) const;
    bool fetchUntil(int count);
    void moveTo(int index);
    int requireField(const QString &name) const;
    void requireBrowse() const;
    void requireModifiable() const;
    int rowIdField() const;
    QVariant currentRowId() const;
    QString updatableColumn(int field) const;
    void lockRow(const QVariant &rowId);
    QVector<int> writeOrder(const QVector<int> &fields) const;
    // A field's value as its column takes it (national, with a time zone).
    DriverValue columnBind(int field, const QVariant &value) const;
    void writeUpdate(const QVector<QVariant> &values, const QVector<QVariant> &before);
    QVariant writeInsert(const QVector<QVariant> &record);
    void writeDelete(const QVariant &rowId);
    bool refreshRecordValues(Record &record);
    void executeDml(const QString &sql, const QVector<DriverValue> &binds, QVariant *returnedRowId);
    void masterChanged();
    QVector<QVariant> masterValues() const;
    void applyMasterValues(const QVector<QVariant> &values);
    void rememberError(const EOracleError &error);
    void notify(void (TOracleDataSet::*signal)());
    void notifyRow(void (TOracleDataSet::*signal)(int), int row);

    QPointer<TOracleSession> m_session;
    TOracleVariables m_variables;
    int m_readBuffer = 25;
    double m_charactersPerRow = 0;  // in the last batch fetched, for the next one's room
    qint64 m_lobReadLimit = 64 * 1024;
    bool m_queryAllRecords = true;
    TLockingMode m_lockingMode = lmLockImmediate;
    bool m_cachedUpdates = false;
    bool m_refreshAfterPost = true;
    std::function<void()> m_beforePost;
    std::function<void()> m_afterPost;
    std::function<void()> m_beforeDelete;
    bool m_trimStringFields = true;
    bool m_readOnly = false;
    QString m_updatingTable;
    QString m_openedSql;
    OracleDateFormatter m_dates;

    QPointer<TOracleDataSet> m_master;
    QString m_masterFields;
    QString m_detailFields;
    QVector<QVariant> m_lastMasterValues;

    bool m_qbeMode = false;
    QVector<QString> m_qbeTexts;

    TDataSetState m_state = dsInactive;
    QVector<ColumnDescription> m_columns;
    std::shared_ptr<DriverCursor> m_cursor;
    // Whether the cursor may hold more rows; read by views on other threads than the fetch.
    std::atomic<bool> m_moreRows{false};
    std::unique_ptr<DriverStatement> m_statement;
    mutable QMutex m_rowsMutex;  // guards m_fetched and m_records against readers on other threads
    // Taken to change records other than by fetching more: a view reading fetched batches
    // without the lock learns of the change by the revision.
    class RowsChange {
    public:
        explicit RowsChange(TOracleDataSet &dataSet) : m_locker(&dataSet.m_rowsMutex), m_dataSet(dataSet) {}
        ~RowsChange()
        {
            m_dataSet.m_recordsAsFetched = false;
            m_dataSet.newRowsRevision();
        }
        RowsChange(const RowsChange &) = delete;
        RowsChange &operator=(const RowsChange &) = delete;

    private:
        QMutexLocker<QMutex> m_locker;
        TOracleDataSet &m_dataSet;
    };
    void newRowsRevision() { m_rowsRevision.fetch_add(1, std::memory_order_acq_rel); }
    std::atomic<quint64> m_rowsRevision{1};
    bool m_recordsAsFetched = true;  // record i is fetched row i, unchanged
    FetchedRowStore m_fetched;
    std::deque<Record> m_records;  // a deque: a million appended records are never copied
    std::vector<Record> m_deleted;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
    QVector<QVariant> m_backup;  // the current record before Edit
    int m_errorLine = 0;
    int m_errorPosition = 0;
    int m_controlsDisabled = 0;
};

}  // namespace oracle
