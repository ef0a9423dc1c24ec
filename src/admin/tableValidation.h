#pragma once
// Validating the structure of tables on the server: the work table INVALID_ROWS, into which
// ANALYZE ... VALIDATE STRUCTURE lists the rows it found damaged, and one table's check.
#include <QString>

namespace oracle {
class TOracleSession;
}

namespace quvo::admin {

// Empties INVALID_ROWS of the connected schema, or creates it when it cannot be emptied.
// Throws the create's error.
void prepareInvalidRows(oracle::TOracleSession &session);

// The statement for one table: the owner must be a plain name; the table is quoted.
QString validateStatement(const QString &owner, const QString &table, bool cascade);

// One table's check: `validated` when the server examined the table. Damaged rows are listed
// in INVALID_ROWS (ORA-01498 then still counts as validated); any other error is `error`.
struct TableCheck {
    bool validated = true;
    QString error;
};
TableCheck validateTable(oracle::TOracleSession &session, const QString &owner, const QString &table,
                         bool cascade);

}  // namespace quvo::admin
