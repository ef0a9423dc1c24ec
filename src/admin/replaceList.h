#pragma once
// What the replace-procedure generator works with, without its window: the replace list
// file's lines, the columns that take part, and the block that changes one key value in them.
#include <QList>
#include <QString>
#include <QStringList>

namespace quvo {

struct ColumnRef {
    QString owner;
    QString table;
    QString column;
    friend bool operator==(const ColumnRef &, const ColumnRef &) = default;
};

struct RplLine {
    bool removed = false;  // "-": removed by hand; anything else: added by hand
    ColumnRef ref;
};

// A replace list line: the sign, then owner, table and column separated by blanks.
RplLine parseRplLine(const QString &line);
// The replace list: every removed entry with "-", then every added one with "+"; entries
// whose owner is empty are left out.
QStringList rplLines(const QList<ColumnRef> &removed, const QList<ColumnRef> &added);

// "    update OWNER.TABLE set COLUMN=NoviNiz where COLUMN=stariNiz;"
QString updateStatementFor(const ColumnRef &ref);
// The block that changes `oldValue` to `newValue` (both as typed) in every column with an
// owner.
QStringList replaceBlock(const QString &type, const QString &length, const QString &oldValue,
                         const QString &newValue, const QList<ColumnRef> &columns);

// The owners bound to :lastniki: the table's owner and the further ones, names trimmed,
// comma-separated; the queries match an owner by its whole name.
QString ownersList(const QString &owner, const QString &furtherOwners);
// The key's type accepts a column's type: CHAR and VARCHAR2 take each other.
bool typeAccepted(const QString &keyType, const QString &columnType);
// A file name stem from owner and table: letters, digits, "_", "$" and "#" stay, others
// become "_".
QString replaceFileStem(const QString &owner, const QString &table);

}  // namespace quvo
