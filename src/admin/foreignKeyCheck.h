#pragma once
// The rows of a child table that keep a disabled foreign key from being enabled: the key's
// shape read from the dictionary and the query that lists the child rows without a parent.
#include <QString>
#include <QStringList>

namespace oracle {
class TOracleSession;
}

namespace quvo {

struct ForeignKeyShape {
    QString owner;
    QString table;
    QStringList columns;  // in key position order
    QString parentOwner;
    QString parentTable;
    QStringList parentColumns;  // the referenced key's columns, in the same order
};

// The child rows whose key columns are all set and that have no parent row; every name
// quoted. Empty when the key has no columns or the two column lists do not pair up.
QString violationQuery(const ForeignKeyShape &key);

// The shape of `owner`.`constraint` from ALL_CONSTRAINTS and ALL_CONS_COLUMNS; the parent
// side is the referenced constraint (R_OWNER, R_CONSTRAINT_NAME), whichever schema it is in.
ForeignKeyShape readForeignKey(oracle::TOracleSession &session, const QString &owner,
                               const QString &constraint);

}  // namespace quvo
