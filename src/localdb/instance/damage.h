#pragma once
// The damage model: a table can be marked damaged from a row on (a test hook). A query that
// reads the table itself fails with ORA-01578 at the first damaged row it reaches, as a scan
// of a corrupt block would, even when it needs no column (count(*)); the primary-key columns
// stay readable, as a lookup by the key finds its row through the index. A query whose INDEX
// hint names an index of the table reads the index's columns of every row and fails only on
// other columns of a damaged row. An index can be damaged too: a read through it then fails.
// ANALYZE ... VALIDATE STRUCTURE reports the damage and DBMS_REPAIR finds, skips and fixes it.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace localdb {

class SessionImpl;
struct ResolvedObject;
struct Source;

// Rows per modelled data block: block numbers in messages and repair tables follow it.
constexpr int64_t kRowsPerBlock = 64;
constexpr int64_t kFirstDataBlock = 130;
constexpr int64_t kFirstIndexBlock = 100000;  // plus the index's object id
constexpr int kDataFile = 4;

struct TableDamage {
    int64_t fromRowid = 0;  // rows with this SQLite row number or higher are damaged
    bool skip = false;      // DBMS_REPAIR.SKIP_CORRUPT_BLOCKS: blocks marked corrupt are left out
    bool marked = false;    // FIX_CORRUPT_BLOCKS has marked the damaged blocks corrupt
};

std::optional<TableDamage> tableDamage(sqlite3 *db, int64_t objectId);
int64_t blockOfRow(int64_t rowid);
// The damaged rows' row numbers, in order.
std::vector<int64_t> damagedRows(sqlite3 *db, const std::string &storedTable, int64_t fromRowid);

// The index names an optimizer hint gives for the FROM item `qualifier`: the words after it
// in each INDEX(qualifier index ...) of `hint` (upper case; commas count as blanks).
std::vector<std::string> hintedIndexes(const std::string &hint, const std::string &qualifier);

// What a query's FROM item reads for `table`: its SQLite name, or, for a damaged table, a
// subquery that fails on the damaged rows it reads (the source's ROWID column is adjusted).
// `hint` is the query block's optimizer hint. ORA-01578 when the hinted index is damaged.
std::string readableTableSql(SessionImpl &session, const ResolvedObject &table, Source &source,
                             const std::string &hint);

// Sets (fromRow > 0) or removes the damage of a table on `db`, inside the caller's transaction;
// a named index of the table is damaged with it (or, with fromRow 0, repaired).
void markTableDamaged(sqlite3 *db, const std::string &owner, const std::string &table, int64_t fromRow,
                      const std::string &index = {});

// SQL functions of the server features: ldb_sid(), ldb_damaged(value, rowid, from).
void registerServerFunctions(sqlite3 *db, SessionImpl *session);

}  // namespace localdb
