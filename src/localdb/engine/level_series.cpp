#include "localdb/engine/level_series.h"

#include "localdb/engine/sqlite_util.h"

#include <cstring>
#include <new>

namespace localdb {

namespace {

constexpr int kLevelColumn = 0;
constexpr int kUptoColumn = 1;

struct LevelCursor {
    sqlite3_vtab_cursor base;
    sqlite3_int64 level = 0;
    sqlite3_int64 upto = 0;
};

LevelCursor *levelCursor(sqlite3_vtab_cursor *cursor)
{
    return reinterpret_cast<LevelCursor *>(cursor);
}

int connect(sqlite3 *db, void *, int, const char *const *, sqlite3_vtab **table, char **)
{
    const int rc = sqlite3_declare_vtab(db, "CREATE TABLE x(lvl INTEGER, upto HIDDEN)");
    if (rc != SQLITE_OK)
        return rc;
    *table = static_cast<sqlite3_vtab *>(sqlite3_malloc(sizeof(sqlite3_vtab)));
    if (!*table)
        return SQLITE_NOMEM;
    std::memset(*table, 0, sizeof(sqlite3_vtab));
    sqlite3_vtab_config(db, SQLITE_VTAB_INNOCUOUS);
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab *table)
{
    sqlite3_free(table);
    return SQLITE_OK;
}

// The levels need their upper bound: a plan without it is refused.
int bestIndex(sqlite3_vtab *, sqlite3_index_info *info)
{
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto &constraint = info->aConstraint[i];
        if (constraint.iColumn == kUptoColumn && constraint.op == SQLITE_INDEX_CONSTRAINT_EQ) {
            if (!constraint.usable)
                return SQLITE_CONSTRAINT;
            info->aConstraintUsage[i].argvIndex = 1;
            info->aConstraintUsage[i].omit = 1;
            info->estimatedCost = 1000;
            info->estimatedRows = 1000;
            if (info->nOrderBy == 1 && info->aOrderBy[0].iColumn == kLevelColumn && !info->aOrderBy[0].desc)
                info->orderByConsumed = 1;
            return SQLITE_OK;
        }
    }
    return SQLITE_CONSTRAINT;
}

int open(sqlite3_vtab *, sqlite3_vtab_cursor **cursor)
{
    void *memory = sqlite3_malloc(sizeof(LevelCursor));
    if (!memory)
        return SQLITE_NOMEM;
    *cursor = &(new (memory) LevelCursor)->base;
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor *cursor)
{
    sqlite3_free(cursor);
    return SQLITE_OK;
}

// The first level is there whatever the bound: it is the root row, which CONNECT BY does not
// test.
int filter(sqlite3_vtab_cursor *cursor, int, const char *, int argc, sqlite3_value **argv)
{
    LevelCursor &levels = *levelCursor(cursor);
    levels.level = 1;
    levels.upto = argc == 1 && sqlite3_value_type(argv[0]) == SQLITE_INTEGER ? sqlite3_value_int64(argv[0]) : 1;
    if (levels.upto < 1)
        levels.upto = 1;
    return SQLITE_OK;
}

int next(sqlite3_vtab_cursor *cursor)
{
    ++levelCursor(cursor)->level;
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor *cursor)
{
    const LevelCursor &levels = *levelCursor(cursor);
    return levels.level > levels.upto;
}

int column(sqlite3_vtab_cursor *cursor, sqlite3_context *context, int index)
{
    const LevelCursor &levels = *levelCursor(cursor);
    sqlite3_result_int64(context, index == kLevelColumn ? levels.level : levels.upto);
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor *cursor, sqlite3_int64 *id)
{
    *id = levelCursor(cursor)->level;
    return SQLITE_OK;
}

const sqlite3_module kModule = sqlite::readOnlyTableModule(
    {connect, bestIndex, disconnect, open, close, filter, next, eof, column, rowid});

}  // namespace

void registerLevelSeries(sqlite3 *db)
{
    sqlite3_create_module(db, "ldb_levels", &kModule, nullptr);
}

}  // namespace localdb
