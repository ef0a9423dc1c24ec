#pragma once
// A nested cursor in a query's row (a CURSOR expression, a function returning a REF CURSOR)
// travels through SQLite as one BLOB: its columns' descriptions, then every row's values in
// their stored form. The cursor is read out when the row is fetched, so it shows the rows
// of that moment, as a cursor opened then would.
#include "localdb/localdb.h"

#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

namespace localdb {

// The BLOB of a cursor with these columns and no rows.
std::string encodeCursorColumns(const std::vector<ColumnInfo> &columns);
// Reads `cursor` to its end (and closes it) into a BLOB.
std::string encodeCursorRows(Cursor &cursor);
// An open cursor over the rows of a BLOB made by the calls above or ldb_cursor_rows; ORA-00600
// for anything else.
std::shared_ptr<Cursor> decodeCursorRows(const char *data, size_t size);

// ldb_cursor_rows(columns, value...): the aggregate that gathers a subquery's rows into the
// BLOB, `columns` being encodeCursorColumns of it. NULL over no rows.
void registerCursorRows(sqlite3 *db);

}  // namespace localdb
