#pragma once
// Conversions between localdb's values and the access layer's.
#include "localdb/localdb.h"
#include "oracle/driver.h"

namespace oracle {

TOracleType fromLocalType(const localdb::ColumnInfo &column);
TOracleType fromLocalType(localdb::OraType type);
ColumnDescription fromLocalColumn(const localdb::ColumnInfo &column);
QVariant fromLocalValue(const localdb::Value &value);
// The access layer's cursor over a localdb cursor (made by the localdb driver).
std::shared_ptr<DriverCursor> fromLocalCursor(std::shared_ptr<localdb::Cursor> cursor);
// The same value written straight into fetched rows, without a QVariant in between.
void appendLocalValue(FetchedRows &rows, const localdb::Value &value);
localdb::Value toLocalValue(const DriverValue &value);

}  // namespace oracle
