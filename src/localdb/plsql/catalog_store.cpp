#include "localdb/plsql/catalog_store.h"

#include "localdb/catalog/catalog.h"
#include "localdb/catalog/catalog_schema.h"
#include "localdb/engine/sqlite_util.h"

#include <set>

namespace localdb::plsql {

namespace {

void run(sqlite3 *db, const std::string &sql, int64_t objectId)
{
    sqlite::Statement statement(db, sql);
    statement.bind(1, objectId).run();
}

void saveSource(sqlite3 *db, int64_t objectId, const std::string &source)
{
    run(db, "DELETE FROM cat_source WHERE obj_id = ?", objectId);
    sqlite::Statement insert(db, "INSERT INTO cat_source(obj_id, line, text) VALUES(?, ?, ?)");
    size_t at = 0;
    int line = 0;
    while (at <= source.size()) {
        size_t end = source.find('\n', at);
        const bool last = end == std::string::npos;
        if (last)
            end = source.size();
        // Oracle keeps each line's end with the line.
        std::string text = source.substr(at, end - at) + (last ? "" : "\n");
        if (last && text.empty())
            break;
        insert.bind(1, objectId).bind(2, ++line).bind(3, std::string_view(text)).run();
        insert.reset();
        at = end + 1;
        if (last)
            break;
    }
}

void saveArguments(sqlite3 *db, int64_t objectId, const Unit &unit, SqlHost &host)
{
    run(db, "DELETE FROM cat_argument WHERE obj_id = ?", objectId);
    sqlite::Statement insert(db, "INSERT INTO cat_argument(obj_id, package_name, object_name, overload, "
                                 "subprogram_id, argument_name, position, sequence, data_type, in_out, defaulted, "
                                 "default_value) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (const ArgumentRow &row : argumentsOf(unit, host)) {
        insert.bind(1, objectId).bindText(2, row.packageName).bind(3, std::string_view(row.objectName));
        insert.bindText(4, row.overload).bind(5, row.subprogramId).bindText(6, row.argumentName);
        insert.bind(7, row.position).bind(8, row.sequence).bindText(9, row.dataType).bindText(10, row.inOut);
        insert.bind(11, row.defaulted ? "Y" : "N").bindText(12, row.defaultValue);
        insert.run();
        insert.reset();
    }
}

std::optional<int64_t> referencedObject(sqlite3 *db, int64_t ownerId, const sql::ObjectName &name)
{
    if (name.dbLink)
        return std::nullopt;
    int64_t owner = ownerId;
    if (name.schema) {
        const auto user = catalog::findUser(db, name.schema->name);
        if (!user)
            return std::nullopt;
        owner = user->id;
    }
    if (auto found = catalog::findObject(db, owner, name.name.name))
        return found->id;
    if (!name.schema)
        if (auto found = catalog::findObject(db, kPublicId, name.name.name))
            return found->id;
    return std::nullopt;
}

void saveReferences(sqlite3 *db, int64_t objectId, int64_t ownerId, const std::vector<sql::ObjectName> &names)
{
    run(db, "DELETE FROM cat_dependency WHERE obj_id = ?", objectId);
    sqlite::Statement insert(db, "INSERT OR IGNORE INTO cat_dependency(obj_id, ref_obj_id) VALUES(?, ?)");
    for (const sql::ObjectName &name : names) {
        const auto referenced = referencedObject(db, ownerId, name);
        if (!referenced || *referenced == objectId)
            continue;
        insert.bind(1, objectId).bind(2, *referenced).run();
        insert.reset();
    }
}

void saveDependencies(sqlite3 *db, int64_t objectId, int64_t ownerId, const Unit &unit)
{
    std::vector<sql::ObjectName> names = referencesOf(unit);
    if (unit.kind == UnitKind::PackageBody)
        names.insert(names.begin(), unit.name);  // the body depends on its spec
    saveReferences(db, objectId, ownerId, names);
}

void saveOutcome(sqlite3 *db, int64_t objectId, int64_t ownerId, const CompileResult &result, SqlHost &host)
{
    sqlite::Statement status(db, "UPDATE cat_object SET status = ? WHERE obj_id = ?");
    status.bind(1, result.errors.empty() ? "VALID" : "INVALID").bind(2, objectId).run();
    saveErrors(db, objectId, result.errors);
    if (result.unit) {
        saveArguments(db, objectId, *result.unit, host);
        saveDependencies(db, objectId, ownerId, *result.unit);
    }
}

}  // namespace

void saveErrors(sqlite3 *db, int64_t objectId, const std::vector<CompileError> &errors)
{
    run(db, "DELETE FROM cat_error WHERE obj_id = ?", objectId);
    sqlite::Statement insert(db, "INSERT INTO cat_error(obj_id, sequence, line, position, text, attribute, "
                                 "message_number) VALUES(?, ?, ?, ?, ?, ?, ?)");
    int sequence = 0;
    for (const CompileError &error : errors) {
        insert.bind(1, objectId).bind(2, ++sequence).bind(3, error.line).bind(4, error.position);
        insert.bind(5, std::string_view(error.text)).bind(6, std::string_view(error.attribute)).bind(7, error.messageNumber);
        insert.run();
        insert.reset();
    }
}

std::string objectTypeOf(UnitKind kind)
{
    switch (kind) {
    case UnitKind::Procedure: return "PROCEDURE";
    case UnitKind::Function: return "FUNCTION";
    case UnitKind::PackageSpec: return "PACKAGE";
    case UnitKind::PackageBody: return "PACKAGE BODY";
    case UnitKind::Trigger: return "TRIGGER";
    case UnitKind::AnonymousBlock: break;
    }
    return "";
}

int64_t saveUnit(sqlite3 *db, int64_t ownerId, const std::string &name, const std::string &type,
                 const std::string &source, const CompileResult &result, SqlHost &host, int64_t now)
{
    int64_t objectId;
    if (auto existing = catalog::findObject(db, ownerId, name, catalog::namespaceOf(type))) {
        objectId = existing->id;
        catalog::touchObject(db, objectId, now);
    } else {
        objectId = catalog::insertObject(db, ownerId, name, type, now);
    }
    saveSource(db, objectId, source);
    saveOutcome(db, objectId, ownerId, result, host);
    return objectId;
}

void saveCompile(sqlite3 *db, int64_t objectId, int64_t ownerId, const CompileResult &result, SqlHost &host,
                 int64_t now)
{
    catalog::touchObject(db, objectId, now);
    saveOutcome(db, objectId, ownerId, result, host);
}

std::string loadSource(sqlite3 *db, int64_t objectId)
{
    sqlite::Statement query(db, "SELECT text FROM cat_source WHERE obj_id = ? ORDER BY line");
    query.bind(1, objectId);
    std::string text;
    while (query.step())
        text += query.text(0);
    return text;
}

void invalidateDependants(sqlite3 *db, int64_t objectId)
{
    std::set<int64_t> done{objectId};
    std::vector<int64_t> pending{objectId};
    sqlite::Statement dependants(db, "SELECT obj_id FROM cat_dependency WHERE ref_obj_id = ?");
    sqlite::Statement mark(db, "UPDATE cat_object SET status = 'INVALID' WHERE obj_id = ?");
    while (!pending.empty()) {
        const int64_t id = pending.back();
        pending.pop_back();
        dependants.bind(1, id);
        std::vector<int64_t> found;
        while (dependants.step())
            found.push_back(dependants.integer(0));
        dependants.reset();
        for (int64_t dependant : found) {
            if (!done.insert(dependant).second)
                continue;
            mark.bind(1, dependant).run();
            mark.reset();
            pending.push_back(dependant);
        }
    }
}

void saveQueryDependencies(sqlite3 *db, int64_t objectId, int64_t ownerId, const sql::Query &query)
{
    saveReferences(db, objectId, ownerId, referencesOf(query));
}

void saveTrigger(sqlite3 *db, int64_t objectId, int64_t tableId, const TriggerInfo &info)
{
    run(db, "DELETE FROM cat_trigger WHERE obj_id = ?", objectId);
    sqlite::Statement insert(db, "INSERT INTO cat_trigger(obj_id, table_id, trigger_type, triggering_event, "
                                 "base_object_type, column_name, referencing_names, when_clause, status, "
                                 "description, body) VALUES(?, ?, ?, ?, 'TABLE', ?, ?, ?, ?, ?, ?)");
    insert.bind(1, objectId).bind(2, tableId).bind(3, std::string_view(info.triggerType));
    insert.bind(4, std::string_view(info.triggeringEvent)).bindText(5, info.columnName);
    insert.bind(6, std::string_view(info.referencingNames)).bindText(7, info.whenClause);
    insert.bind(8, info.enabled ? "ENABLED" : "DISABLED").bind(9, std::string_view(info.description));
    insert.bind(10, std::string_view(info.body)).run();
}

}  // namespace localdb::plsql
