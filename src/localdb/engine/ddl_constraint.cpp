#include "localdb/catalog/catalog_schema.h"
#include "localdb/engine/ddl_internal.h"
#include "localdb/engine/sqlite_util.h"
#include "localdb/sql/parser.h"

#include <algorithm>
#include <cstdio>
#include <functional>

namespace localdb {

using namespace sql;

namespace {

std::string columnList(const std::vector<std::string> &columns, const std::string &prefix = "")
{
    std::string out;
    for (size_t i = 0; i < columns.size(); ++i)
        out += (i ? ", " : "") + prefix + sqlite::quote(columns[i]);
    return out;
}

std::string pairs(const std::vector<std::string> &left, const std::string &leftPrefix,
                  const std::vector<std::string> &right, const std::string &rightPrefix)
{
    std::string out;
    for (size_t i = 0; i < left.size(); ++i)
        out += (i ? " AND " : "") + leftPrefix + sqlite::quote(left[i]) + " = " + rightPrefix + sqlite::quote(right[i]);
    return out;
}

std::string allNotNull(const std::vector<std::string> &columns, const std::string &prefix)
{
    std::string out;
    for (size_t i = 0; i < columns.size(); ++i)
        out += (i ? " AND " : "") + prefix + sqlite::quote(columns[i]) + " IS NOT NULL";
    return out;
}

// SQL that fails with ORA-code, for the triggers that check constraints.
std::string raiseInSql(int code, ErrorArgs args)
{
    return "SELECT RAISE(ABORT, " + sqlite::literal(oraMessage(code, args)) + ")";
}

}  // namespace

std::string DdlExecutor::generatedName()
{
    int64_t next = sqlite::queryInteger(db, "SELECT coalesce(max(con_id), 0) + 1 FROM cat_constraint") + 9000;
    char name[32];
    std::snprintf(name, sizeof name, "SYS_C%07lld", static_cast<long long>(next));
    return name;
}

ConstraintRow DdlExecutor::constraintById(int64_t id)
{
    sqlite::Statement query(db, "SELECT k.con_id, u.name, k.name, k.obj_id, k.type, coalesce(k.r_con_id, -1), "
                                "coalesce(k.delete_rule, ''), k.status, coalesce(k.search_condition, '') "
                                "FROM cat_constraint k JOIN cat_user u ON u.user_id = k.owner_id WHERE k.con_id = ?");
    query.bind(1, id);
    if (!query.step())
        raise(2443);
    ConstraintRow row;
    row.id = query.integer(0);
    row.owner = query.text(1);
    row.name = query.text(2);
    row.tableId = query.integer(3);
    row.type = query.text(4);
    row.referenced = query.integer(5);
    row.deleteRule = query.text(6);
    row.enabled = query.text(7) == "ENABLED";
    row.condition = query.text(8);
    sqlite::Statement columns(db, "SELECT column_name FROM cat_cons_column WHERE con_id = ? ORDER BY position");
    columns.bind(1, id);
    while (columns.step())
        row.columns.push_back(columns.text(0));
    return row;
}

namespace {
// The ids that `sql` (one "?" for `key`) selects, in its order.
std::vector<int64_t> constraintIds(sqlite3 *db, const char *sql, int64_t key)
{
    sqlite::Statement query(db, sql);
    query.bind(1, key);
    std::vector<int64_t> ids;
    while (query.step())
        ids.push_back(query.integer(0));
    return ids;
}
}  // namespace

std::vector<ConstraintRow> DdlExecutor::constraintsOf(int64_t tableId)
{
    std::vector<ConstraintRow> out;
    for (int64_t id : constraintIds(db, "SELECT con_id FROM cat_constraint WHERE obj_id = ? ORDER BY con_id",
                                    tableId))
        out.push_back(constraintById(id));
    return out;
}

std::vector<ConstraintRow> DdlExecutor::referencing(int64_t constraintId)
{
    std::vector<ConstraintRow> out;
    for (int64_t id : constraintIds(db, "SELECT con_id FROM cat_constraint WHERE r_con_id = ? ORDER BY con_id",
                                    constraintId))
        out.push_back(constraintById(id));
    return out;
}

ConstraintRow DdlExecutor::findConstraint(const catalog::ObjectRef &table, const ConstraintReference &reference)
{
    for (const ConstraintRow &row : constraintsOf(table.id)) {
        if (reference.name && row.name == reference.name->name)
            return row;
        if (!reference.name && reference.kind == ConstraintKind::PrimaryKey && row.type == "P")
            return row;
        if (!reference.name && reference.kind == ConstraintKind::Unique && row.type == "U") {
            std::vector<std::string> wanted;
            for (const Identifier &column : reference.columns)
                wanted.push_back(column.name);
            if (wanted == row.columns)
                return row;
        }
    }
    if (reference.name)
        raiseAt(2443, reference.name->span);
    raise(2441);
}

void DdlExecutor::refreshNullable(int64_t tableId)
{
    exec("UPDATE cat_column SET nullable = CASE WHEN EXISTS (SELECT 1 FROM cat_constraint k JOIN cat_cons_column cc "
         "ON cc.con_id = k.con_id WHERE k.obj_id = cat_column.obj_id AND k.status = 'ENABLED' AND "
         "cc.column_name = cat_column.name AND (k.type = 'P' OR (k.type = 'C' AND k.search_condition = "
         "'\"' || cat_column.name || '\" IS NOT NULL'))) THEN 'N' ELSE 'Y' END WHERE obj_id = " + std::to_string(tableId));
}

void DdlExecutor::addConstraint(const catalog::ObjectRef &table, const Constraint &constraint,
                                const std::vector<std::string> &inlineColumns, bool validateExisting)
{
    if (constraint.kind == ConstraintKind::Null)
        return;
    ConstraintRow row;
    row.owner = table.owner;
    row.tableId = table.id;
    row.name = constraint.name ? constraint.name->name : generatedName();
    row.enabled = constraint.enabled.value_or(true);
    auto columns = catalog::columns(db, table.id);
    auto checkColumn = [&](const std::string &name, const SourceSpan &span) {
        if (std::none_of(columns.begin(), columns.end(), [&](const catalog::ColumnDef &c) { return c.name == name; }))
            raiseAt(904, {quoted(name)}, span);
    };
    if (constraint.columns.empty())
        row.columns = inlineColumns;
    for (const Identifier &column : constraint.columns) {
        checkColumn(column.name, column.span);
        row.columns.push_back(column.name);
    }
    sqlite::Statement clash(db, "SELECT 1 FROM cat_constraint WHERE owner_id = ? AND name = ?");
    clash.bind(1, table.ownerId).bind(2, row.name);
    if (clash.step())
        raiseAt(2264, constraint.span);
    switch (constraint.kind) {
    case ConstraintKind::NotNull:
        row.type = "C";
        row.condition = "\"" + row.columns.at(0) + "\" IS NOT NULL";
        break;
    case ConstraintKind::PrimaryKey:
    case ConstraintKind::Unique: {
        row.type = constraint.kind == ConstraintKind::PrimaryKey ? "P" : "U";
        for (const ConstraintRow &other : constraintsOf(table.id)) {
            if (row.type == "P" && other.type == "P")
                raiseAt(2260, constraint.span);
            if ((other.type == "P" || other.type == "U") && other.columns == row.columns)
                raiseAt(2261, constraint.span);
        }
        std::optional<ObjectName> named = constraint.usingIndex;
        if (constraint.createIndex) {
            createIndex(*constraint.createIndex);
            named = constraint.createIndex->index;
        }
        if (named) {
            catalog::ObjectRef index = findOwned(*named, "INDEX", 1418);
            if (indexCovering(table.id, row.columns, index.id) != index.id || uniqueOverMoreColumns(index.id, row.columns))
                raiseAt(14196, named->name.span);
            row.usingIndex = index.id;
        }
        break;
    }
    case ConstraintKind::ForeignKey: {
        row.type = "R";
        ResolvedObject parent = referencedTable(constraint.referencedTable, table);
        if (parent.object.type != "TABLE")
            raiseAt(942, constraint.referencedTable.name.span);
        std::vector<std::string> parentColumns;
        for (const Identifier &column : constraint.referencedColumns)
            parentColumns.push_back(column.name);
        int64_t match = -1;
        for (const ConstraintRow &key : parent.object.id == table.id ? constraintsOf(table.id) : constraintsOf(parent.object.id)) {
            if (key.type != "P" && key.type != "U")
                continue;
            if ((parentColumns.empty() && key.type == "P") || key.columns == parentColumns) {
                match = key.id;
                parentColumns = key.columns;
            }
        }
        if (match < 0)
            raiseAt(2270, constraint.span);
        if (parentColumns.size() != row.columns.size())
            raiseAt(2256, constraint.span);
        row.referenced = match;
        row.deleteRule = constraint.onDelete == DeleteRule::Cascade ? "CASCADE"
                         : constraint.onDelete == DeleteRule::SetNull ? "SET NULL"
                                                                      : "NO ACTION";
        break;
    }
    case ConstraintKind::Check:
        row.type = "C";
        row.condition = std::string(statement.textOf(constraint.check->span));
        {
            // Binding now reports unknown columns at their place in the statement.
            Scope scope;
            Source source;
            source.qualifier = table.name;
            source.sqlAlias = "NEW";
            for (const catalog::ColumnDef &def : columns)
                source.columns.push_back(SourceColumn{def.name, def.name, def});
            scope.sources.push_back(source);
            binder.expr(*constraint.check, scope);
            // The dictionary lists the columns a CHECK condition reads.
            auto collect = [&](const Expr &e) {
                if (e.kind == ExprKind::Name) {
                    const std::string &name = e.as<NameExpr>().parts.back().name;
                    bool isColumn = std::any_of(columns.begin(), columns.end(), [&](const catalog::ColumnDef &c) { return c.name == name; });
                    if (isColumn && std::find(row.columns.begin(), row.columns.end(), name) == row.columns.end())
                        row.columns.push_back(name);
                }
                return true;
            };
            if (constraint.columns.empty() && inlineColumns.empty())
                walkExpr(*constraint.check, collect);
        }
        break;
    case ConstraintKind::Null:
        return;
    }
    sqlite::Statement insert(db, "INSERT INTO cat_constraint(owner_id, name, obj_id, type, r_con_id, delete_rule, status, "
                                 "validated, search_condition, generated, last_change) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, table.ownerId).bind(2, row.name).bind(3, table.id).bind(4, row.type);
    row.referenced >= 0 ? insert.bind(5, row.referenced) : insert.bindNull(5);
    insert.bindText(6, row.deleteRule).bind(7, row.enabled ? "ENABLED" : "DISABLED");
    insert.bind(8, row.enabled ? "VALIDATED" : "NOT VALIDATED").bindText(9, row.condition);
    insert.bind(10, constraint.name ? "USER NAME" : "GENERATED NAME").bind(11, now).run();
    row.id = sqlite3_last_insert_rowid(db);
    sqlite::Statement columnInsert(db, "INSERT INTO cat_cons_column VALUES(?, ?, ?)");
    for (size_t i = 0; i < row.columns.size(); ++i) {
        columnInsert.bind(1, row.id).bind(2, static_cast<int64_t>(i + 1)).bind(3, row.columns[i]).run();
        columnInsert.reset();
    }
    if (row.enabled)
        createEnforcement(row, validateExisting);
    refreshNullable(table.id);
}

// The key's table's owner, not whoever runs the statement, must own the parent table or hold
// REFERENCES on it: the key keeps the owner's rows tied to the parent's.
ResolvedObject DdlExecutor::referencedTable(const ObjectName &name, const catalog::ObjectRef &child)
{
    std::optional<catalog::ObjectRef> parent = binder.findNamedObject(name);
    if (!parent)
        raiseAt(942, name.name.span);
    if (parent->ownerId != child.ownerId && !catalog::hasObjectPrivilege(db, child.ownerId, parent->id, "REFERENCES"))
        binder.raiseRefused(*parent, name);
    return Binder::resolvedTable(*parent, catalog::columns(db, parent->id));
}

int64_t DdlExecutor::indexCovering(int64_t tableId, const std::vector<std::string> &columns, int64_t only)
{
    sqlite::Statement indexes(db, "SELECT i.obj_id FROM cat_index i WHERE i.table_id = ?1 AND (?2 < 0 OR i.obj_id = ?2) "
                                  "ORDER BY i.obj_id");
    indexes.bind(1, tableId).bind(2, only);
    std::vector<std::string> wanted = columns;
    std::sort(wanted.begin(), wanted.end());
    while (indexes.step()) {
        int64_t id = indexes.integer(0);
        sqlite::Statement leading(db, "SELECT column_name FROM cat_ind_column WHERE obj_id = ? ORDER BY position");
        leading.bind(1, id);
        std::vector<std::string> first;
        while (first.size() < wanted.size() && leading.step())
            first.push_back(leading.text(0));
        std::sort(first.begin(), first.end());
        if (first == wanted)
            return id;
    }
    return -1;
}

// A unique index over more columns than the key would let two rows share the key's values.
bool DdlExecutor::uniqueOverMoreColumns(int64_t indexId, const std::vector<std::string> &columns)
{
    return sqlite::queryInteger(db, "SELECT count(*) FROM cat_index WHERE obj_id = " + std::to_string(indexId) +
                                        " AND uniqueness = 'UNIQUE'") > 0 &&
           sqlite::queryInteger(db, "SELECT count(*) FROM cat_ind_column WHERE obj_id = " + std::to_string(indexId)) >
               static_cast<int64_t>(columns.size());
}

void DdlExecutor::createEnforcement(const ConstraintRow &row, bool validate)
{
    auto table = catalog::findObject(db, row.tableId);
    std::string tableName = stored(table->owner, table->name);
    std::string qualified = catalog::storedName(row.owner, row.name);
    auto trigger = [&](const std::string &suffix) { return sqlite::quote("k:" + qualified + ":" + suffix); };
    if (row.type == "P" || row.type == "U") {
        std::string index = sqlite::quote("i:" + qualified);
        int rc = sqlite3_exec(db, ("CREATE UNIQUE INDEX " + index + " ON " + tableName + "(" + columnList(row.columns) + ")").c_str(),
                              nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            if ((rc & 0xff) == SQLITE_CONSTRAINT)
                row.type == "P" ? raise(2437, {qualified})
                                : raise(2299, {qualified});
            sqlite::fail(db, rc);
        }
        if (row.type == "P" && validate &&
            sqlite::queryInteger(db, "SELECT count(*) FROM " + tableName + " WHERE NOT (" + allNotNull(row.columns, "") + ")") > 0)
            raise(2437, {qualified});
        // The key is enforced by the index it names, else by an index of the table that
        // leads with the key's columns, else by a new one under the constraint's name.
        int64_t existing = row.usingIndex > 0 ? row.usingIndex : indexCovering(row.tableId, row.columns);
        if (existing > 0) {
            exec("UPDATE cat_constraint SET index_id = " + std::to_string(existing) + " WHERE con_id = " + std::to_string(row.id));
            return;
        }
        auto owner = catalog::findUser(db, row.owner);
        if (!catalog::findObject(db, owner->id, row.name, catalog::kIndexNamespace)) {
            int64_t indexId = catalog::insertObject(db, owner->id, row.name, "INDEX", now);
            exec("UPDATE cat_object SET generated = 'N' WHERE obj_id = " + std::to_string(indexId));
            sqlite::Statement index(db, "INSERT INTO cat_index VALUES(?, ?, 'UNIQUE')");
            index.bind(1, indexId).bind(2, row.tableId).run();
            sqlite::Statement column(db, "INSERT INTO cat_ind_column VALUES(?, ?, ?, 'ASC')");
            for (size_t i = 0; i < row.columns.size(); ++i) {
                column.bind(1, indexId).bind(2, static_cast<int64_t>(i + 1)).bind(3, row.columns[i]).run();
                column.reset();
            }
            exec("UPDATE cat_constraint SET index_id = " + std::to_string(indexId) + " WHERE con_id = " + std::to_string(row.id));
        }
        return;
    }
    if (row.type == "C") {
        bool notNull = row.columns.size() == 1 && row.condition == "\"" + row.columns.front() + "\" IS NOT NULL";
        if (notNull) {
            if (validate && sqlite::queryInteger(db, "SELECT count(*) FROM " + tableName + " WHERE " +
                                                         sqlite::quote(row.columns.front()) + " IS NULL") > 0)
                raise(2296, {qualified});
            return;  // NOT NULL is checked where values are stored
        }
        ExprPtr condition = parseExpression(row.condition);
        Scope scope;
        Source source;
        source.qualifier = table->name;
        source.sqlAlias = "NEW";
        for (const catalog::ColumnDef &def : catalog::columns(db, table->id))
            source.columns.push_back(SourceColumn{def.name, def.name, def});
        scope.sources.push_back(source);
        std::string test = binder.expr(*condition, scope).sql;
        if (validate && sqlite::queryInteger(db, "SELECT count(*) FROM " + tableName + " AS NEW WHERE NOT (" + test + ")") > 0)
            raise(2293, {qualified});
        std::string body = " FOR EACH ROW WHEN NOT (" + test + ") BEGIN " +
                           raiseInSql(2290, {qualified}) + "; END";
        exec("CREATE TRIGGER " + trigger("ins") + " BEFORE INSERT ON " + tableName + body);
        exec("CREATE TRIGGER " + trigger("upd") + " BEFORE UPDATE ON " + tableName + body);
        return;
    }
    // Foreign key: the child checks its parent, the parent guards its children.
    ConstraintRow key = constraintById(row.referenced);
    auto parent = catalog::findObject(db, key.tableId);
    std::string parentName = stored(parent->owner, parent->name);
    std::string childName = tableName;
    std::string parentExists = "EXISTS (SELECT 1 FROM " + parentName + " AS p$ WHERE " +
                               pairs(key.columns, "p$.", row.columns, "NEW.") + ")";
    if (validate) {
        std::string orphans = "SELECT count(*) FROM " + childName + " AS NEW WHERE " + allNotNull(row.columns, "NEW.") +
                              " AND NOT " + parentExists;
        if (sqlite::queryInteger(db, orphans) > 0)
            raise(2298, {qualified});
    }
    std::string childCheck = " FOR EACH ROW WHEN " + allNotNull(row.columns, "NEW.") + " AND NOT " + parentExists +
                             " BEGIN " + raiseInSql(2291, {qualified}) +
                             "; END";
    exec("CREATE TRIGGER " + trigger("ins") + " BEFORE INSERT ON " + childName + childCheck);
    exec("CREATE TRIGGER " + trigger("upd") + " BEFORE UPDATE OF " + columnList(row.columns) + " ON " + childName + childCheck);
    std::string children = "SELECT 1 FROM " + childName + " AS c$ WHERE " + pairs(row.columns, "c$.", key.columns, "OLD.");
    std::string childFound = raiseInSql(2292, {qualified});
    if (row.deleteRule == "CASCADE")
        exec("CREATE TRIGGER " + trigger("pdel") + " AFTER DELETE ON " + parentName + " FOR EACH ROW BEGIN DELETE FROM " +
             childName + " WHERE " + pairs(row.columns, "", key.columns, "OLD.") + "; END");
    else if (row.deleteRule == "SET NULL") {
        std::string set;
        for (size_t i = 0; i < row.columns.size(); ++i)
            set += (i ? ", " : "") + sqlite::quote(row.columns[i]) + " = NULL";
        exec("CREATE TRIGGER " + trigger("pdel") + " AFTER DELETE ON " + parentName + " FOR EACH ROW BEGIN UPDATE " +
             childName + " SET " + set + " WHERE " + pairs(row.columns, "", key.columns, "OLD.") + "; END");
    } else
        exec("CREATE TRIGGER " + trigger("pdel") + " BEFORE DELETE ON " + parentName + " FOR EACH ROW WHEN EXISTS (" +
             children + ") BEGIN " + childFound + "; END");
    std::string changed;
    for (size_t i = 0; i < key.columns.size(); ++i)
        changed += (i ? " OR " : "") + std::string("OLD.") + sqlite::quote(key.columns[i]) + " IS NOT NEW." +
                   sqlite::quote(key.columns[i]);
    exec("CREATE TRIGGER " + trigger("pupd") + " BEFORE UPDATE OF " + columnList(key.columns) + " ON " + parentName +
         " FOR EACH ROW WHEN (" + changed + ") AND EXISTS (" + children + ") BEGIN " + childFound + "; END");
}

void DdlExecutor::dropEnforcement(const ConstraintRow &row)
{
    std::string qualified = catalog::storedName(row.owner, row.name);
    exec("DROP INDEX IF EXISTS " + sqlite::quote("i:" + qualified));
    int64_t indexId = sqlite::queryInteger(db, "SELECT coalesce(index_id, -1) FROM cat_constraint WHERE con_id = " +
                                                   std::to_string(row.id));
    if (indexId > 0) {
        exec("UPDATE cat_constraint SET index_id = NULL WHERE con_id = " + std::to_string(row.id));
        // An index made for the key goes with it; one the key only used stays.
        auto index = catalog::findObject(db, indexId);
        if (index && index->name == row.name)
            catalog::deleteObjectRows(db, indexId);
    }
    for (const char *suffix : {"ins", "upd", "pdel", "pupd"})
        exec("DROP TRIGGER IF EXISTS " + sqlite::quote("k:" + qualified + ":" + suffix));
}

void DdlExecutor::dropConstraint(const ConstraintRow &row, bool cascade)
{
    for (const ConstraintRow &child : referencing(row.id)) {
        if (child.id == row.id)
            continue;
        if (!cascade)
            raise(2273);
        dropConstraint(child, false);
    }
    dropEnforcement(row);
    exec("DELETE FROM cat_cons_column WHERE con_id = " + std::to_string(row.id));
    exec("DELETE FROM cat_constraint WHERE con_id = " + std::to_string(row.id));
    refreshNullable(row.tableId);
}

void DdlExecutor::setConstraintEnabled(const ConstraintRow &row, bool enabled, bool validate)
{
    if (enabled == row.enabled && !(enabled && validate))
        return;
    dropEnforcement(row);
    if (enabled)
        createEnforcement(row, validate);
    sqlite::Statement update(db, "UPDATE cat_constraint SET status = ?, validated = ?, last_change = ? WHERE con_id = ?");
    update.bind(1, enabled ? "ENABLED" : "DISABLED").bind(2, enabled && validate ? "VALIDATED" : "NOT VALIDATED");
    update.bind(3, now).bind(4, row.id).run();
    refreshNullable(row.tableId);
}

}  // namespace localdb
