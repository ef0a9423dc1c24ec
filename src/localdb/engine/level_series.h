#pragma once
// ldb_levels(upto): the levels 1, 2, ... upto as rows of one column, lvl. The row generator
// SELECT ... FROM DUAL CONNECT BY LEVEL <= n reads its levels from it instead of making them by
// a recursive query, whose every level passes through a queue table of SQLite's.
#include <sqlite3.h>

namespace localdb {

void registerLevelSeries(sqlite3 *db);

}  // namespace localdb
