#pragma once
// Saving the data of a damaged table: finding how many rows still read, moving them into a
// new table, copying the rest through an index, and the server's DBMS_REPAIR package.
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace oracle {
class TOracleSession;
}

namespace quvo::admin {

// The largest row count 0..total for which `readsUpTo(count)` holds, by halving: at most
// ceil(log2(total + 1)) probes, none repeated. A sound table gives `total`.
struct ReadableRows {
    qint64 rows = 0;
    int probes = 0;
};
ReadableRows findReadableRows(qint64 total, const std::function<bool(qint64 count)> &readsUpTo);

// What Retry learns about a table: whether it reads at all, its primary-key index (named
// PK_% or %_PK) with its columns, and its row count, from a full read or through the index.
struct TableInspection {
    bool exists = false;
    QString pkIndex;
    QStringList pkColumns;
    std::optional<qint64> count;
    bool tableOK = true;  // the full count read
    bool pkOK = true;     // the count through the index read
};
TableInspection inspectTable(oracle::TOracleSession &session, const QString &owner, const QString &table);

// Whether the first `count` rows of the table read.
bool firstRowsRead(oracle::TOracleSession &session, const QString &owner, const QString &table, qint64 count);

// Names go into statement texts: empty when all are plain names (index fields may be
// several, separated by blanks), else the offending text.
QString firstUnplainName(const QStringList &names);

// The rows before `bound` (rownum < bound) moved into the new table `newTable`, made empty
// with the table's columns: copied and deleted by ROWID in one transaction, committed
// together. On failure the transaction is rolled back, the new table dropped again and the
// error thrown. Returns the rows moved.
qint64 moveFirstRows(oracle::TOracleSession &session, const QString &owner, const QString &table,
                     const QString &newTable, qint64 bound);

// Every row reached through `index` whose data still reads copied into `newTable` and
// deleted from the table, one by one; committed. A row that fails is left where it was.
struct CopyCounts {
    qint64 copied = 0;
    qint64 failed = 0;
};
CopyCounts copyThroughIndex(oracle::TOracleSession &session, const QString &owner, const QString &table,
                            const QString &newTable, const QString &index, const QStringList &columns);

// DBMS_REPAIR (SYS): the work tables, the damaged blocks found, and the fix.
void createRepairTables(oracle::TOracleSession &session);
qint64 checkObject(oracle::TOracleSession &session, const QString &owner, const QString &table);
struct FixOutcome {
    qint64 repaired = 0;       // blocks marked corrupt
    bool indexesBroken = false;  // a second pass still found blocks to mark
};
FixOutcome fixCorruptBlocks(oracle::TOracleSession &session, const QString &owner, const QString &table);

}  // namespace quvo::admin
