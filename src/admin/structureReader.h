#pragma once
// The structure package's text of a schema, read as the compare window reads it: one call
// prepares the lines in the session, then one call a line hands them out until "NULL".
#include "oracle/oraclePackage.h"

#include <QString>
#include <QStringList>

namespace quvo::admin {

class StructureReader {
public:
    explicit StructureReader(oracle::TOracleSession &session);

    // GETALLSTRUCTURE for `owner`'s objects named like `name` (empty: all) of `type` (empty: all).
    void prepare(const QString &owner, const QString &name, const QString &type);
    // The prepared lines, by GETFROMTABLE.
    QStringList lines();

private:
    oracle::TOraclePackage m_package;
};

}  // namespace quvo::admin
