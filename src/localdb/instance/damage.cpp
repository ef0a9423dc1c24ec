#include "localdb/instance/damage.h"

#include "localdb/catalog/catalog.h"
#include "localdb/engine/binder.h"
#include "localdb/engine/session_impl.h"
#include "localdb/engine/sqlite_util.h"

#include <algorithm>

namespace localdb {

namespace {

void sidFunction(sqlite3_context *context, int, sqlite3_value **)
{
    auto *session = static_cast<SessionImpl *>(sqlite3_user_data(context));
    sqlite3_result_int(context, session->sid);
}

// ldb_damaged(value, rowid, from): the value, or ORA-01578 when its row is damaged.
void damagedFunction(sqlite3_context *context, int, sqlite3_value **arguments)
{
    int64_t rowid = sqlite3_value_int64(arguments[1]);
    if (rowid < sqlite3_value_int64(arguments[2])) {
        sqlite3_result_value(context, arguments[0]);
        return;
    }
    std::string message = oraMessage(1578, {std::to_string(kDataFile), std::to_string(blockOfRow(rowid))});
    sqlite3_result_error(context, message.c_str(), -1);
}

std::vector<std::string> primaryKeyColumns(sqlite3 *db, int64_t objectId)
{
    sqlite::Statement query(db, "SELECT c.column_name FROM cat_cons_column c JOIN cat_constraint k "
                                "ON k.con_id = c.con_id WHERE k.obj_id = ? AND k.type = 'P' "
                                "AND k.status = 'ENABLED'");
    query.bind(1, objectId);
    std::vector<std::string> columns;
    while (query.step())
        columns.push_back(query.text(0));
    return columns;
}

}  // namespace

std::optional<TableDamage> tableDamage(sqlite3 *db, int64_t objectId)
{
    sqlite::Statement query(db, "SELECT from_rowid, skip, marked FROM cat_damage WHERE obj_id = ?");
    query.bind(1, objectId);
    if (!query.step())
        return std::nullopt;
    return TableDamage{query.integer(0), query.integer(1) != 0, query.integer(2) != 0};
}

int64_t blockOfRow(int64_t rowid)
{
    return kFirstDataBlock + (rowid - 1) / kRowsPerBlock;
}

std::vector<int64_t> damagedRows(sqlite3 *db, const std::string &storedTable, int64_t fromRowid)
{
    sqlite::Statement query(db, "SELECT rowid FROM " + sqlite::quote(storedTable) + " WHERE rowid >= ? ORDER BY rowid");
    query.bind(1, fromRowid);
    std::vector<int64_t> rows;
    while (query.step())
        rows.push_back(query.integer(0));
    return rows;
}

std::string readableTableSql(SessionImpl &session, const ResolvedObject &table, Source &source)
{
    if (table.remote || table.object.type != "TABLE")
        return table.sqliteName;
    const std::optional<TableDamage> damage = tableDamage(session.db, table.object.id);
    if (!damage)
        return table.sqliteName;
    const std::vector<std::string> keys = primaryKeyColumns(session.db, table.object.id);
    const std::string from = std::to_string(damage->fromRowid);
    std::string sql = "(SELECT rowid AS \"ldb$rowid\"";
    for (const catalog::ColumnDef &column : table.columns) {
        const std::string name = sqlite::quote(column.name);
        bool isKey = std::find(keys.begin(), keys.end(), column.name) != keys.end();
        sql += ", " + (isKey ? name : "ldb_damaged(" + name + ", rowid, " + from + ")") + " AS " + name;
    }
    sql += " FROM " + table.sqliteName;
    if (damage->skip && damage->marked)
        sql += " WHERE rowid < " + from;
    source.rowidColumn = "\"ldb$rowid\"";
    return sql + ")";
}

void markTableDamaged(sqlite3 *db, const std::string &owner, const std::string &table, int64_t fromRow)
{
    auto user = catalog::findUser(db, owner);
    auto object = user ? catalog::findObject(db, user->id, table) : std::nullopt;
    if (!object || object->type != "TABLE")
        raise(942);
    sqlite::Statement remove(db, "DELETE FROM cat_damage WHERE obj_id = ?");
    remove.bind(1, object->id).run();
    if (fromRow <= 0)
        return;
    const std::string stored = sqlite::quote(catalog::storedName(object->owner, object->name));
    sqlite::Statement row(db, "SELECT coalesce((SELECT rowid FROM " + stored + " ORDER BY rowid LIMIT 1 OFFSET ?), "
                              "(SELECT coalesce(max(rowid), 0) + 1 FROM " + stored + "))");
    row.bind(1, fromRow - 1);
    row.step();
    sqlite::Statement insert(db, "INSERT INTO cat_damage(obj_id, from_rowid) VALUES(?, ?)");
    insert.bind(1, object->id).bind(2, row.integer(0)).run();
}

void registerServerFunctions(sqlite3 *db, SessionImpl *session)
{
    sqlite3_create_function(db, "ldb_sid", 0, SQLITE_UTF8, session, sidFunction, nullptr, nullptr);
    sqlite3_create_function(db, "ldb_damaged", 3, SQLITE_UTF8, session, damagedFunction, nullptr, nullptr);
}

}  // namespace localdb
