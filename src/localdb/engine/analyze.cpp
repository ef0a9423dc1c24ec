#include "localdb/engine/system.h"

#include "localdb/catalog/catalog.h"
#include "localdb/catalog/catalog_schema.h"
#include "localdb/engine/binder.h"
#include "localdb/engine/sql_functions.h"
#include "localdb/engine/sqlite_util.h"
#include "localdb/engine/statement_words.h"
#include "localdb/instance/damage.h"
#include "localdb/types/storage.h"

namespace localdb {

namespace {

enum class AnalyzeAction { Compute, Estimate, Delete, Validate };

struct AnalyzeRequest {
    sql::ObjectName table;
    AnalyzeAction action = AnalyzeAction::Compute;
    bool cascade = false;
    std::optional<sql::ObjectName> into;
};

AnalyzeRequest parseAnalyze(StatementWords &words)
{
    AnalyzeRequest request;
    words.next();  // ANALYZE
    if (!words.accept("TABLE"))
        words.fail(2201);
    request.table = words.objectName(903);
    if (words.accept("COMPUTE")) {
        words.expect("STATISTICS", 2208);
    } else if (words.accept("ESTIMATE")) {
        words.expect("STATISTICS", 2208);
        request.action = AnalyzeAction::Estimate;
        if (words.accept("SAMPLE")) {
            words.next();
            if (!words.accept("ROWS"))
                words.accept("PERCENT");
        }
    } else if (words.accept("DELETE")) {
        words.expect("STATISTICS", 2208);
        request.action = AnalyzeAction::Delete;
    } else if (words.accept("VALIDATE")) {
        words.expect("STRUCTURE", 1491);
        request.action = AnalyzeAction::Validate;
        request.cascade = words.accept("CASCADE");
        words.accept("ONLINE");
        if (words.accept("INTO"))
            request.into = words.objectName(903);
    } else {
        words.fail(2209);
    }
    // FOR TABLE / FOR ALL COLUMNS ... only narrow what statistics are gathered.
    if (words.accept("FOR"))
        while (!words.atEnd())
            words.next();
    if (!words.atEnd())
        words.fail(933);
    return request;
}

ResolvedObject resolveTable(SessionImpl &session, const sql::Statement &statement, const sql::ObjectName &name)
{
    Translation translation;
    Binder binder(session, statement, translation);
    ResolvedObject table = binder.resolveObject(name, "SELECT");
    if (table.object.type != "TABLE")
        raiseAt(942, name.name.span);
    if (table.object.ownerId != session.userId && !session.hasSystemPrivilege("ANALYZE ANY"))
        raise(1031);
    return table;
}

[[noreturn]] void raiseDamaged(int64_t rowid)
{
    raise(1578, {std::to_string(kDataFile), std::to_string(blockOfRow(rowid))});
}

void gatherStatistics(SessionImpl &session, const ResolvedObject &table)
{
    if (auto damage = tableDamage(session.db, table.object.id); damage && !(damage->skip && damage->marked)) {
        const auto rows = damagedRows(session.db, catalog::storedName(table.object.owner, table.object.name),
                                      damage->fromRowid);
        if (!rows.empty())
            raiseDamaged(rows.front());
    }
    std::string rowLength = "3";
    for (const catalog::ColumnDef &column : table.columns)
        rowLength += " + coalesce(length(" + sqlite::quote(column.name) + "), 0) + 1";
    std::string where;
    if (auto damage = tableDamage(session.db, table.object.id); damage && damage->skip && damage->marked)
        where = " WHERE rowid < " + std::to_string(damage->fromRowid);
    sqlite::Statement measure(session.db, "SELECT count(*), coalesce(round(avg(" + rowLength + ")), 0) FROM " +
                                              table.sqliteName + where);
    measure.step();
    const int64_t rows = measure.integer(0);
    sqlite::Statement store(session.db, "INSERT OR REPLACE INTO cat_table_stats VALUES(?, ?, ?, ?, ?, ?)");
    store.bind(1, table.object.id).bind(2, rows).bind(3, (rows + kRowsPerBlock - 1) / kRowsPerBlock);
    store.bind(4, measure.integer(1)).bind(5, rows).bind(6, toMicroseconds(session.context.now())).run();
}

// The table VALIDATE STRUCTURE writes the damaged rows into: the one named by INTO, else the
// user's INVALID_ROWS when it exists.
std::optional<std::string> invalidRowsTable(SessionImpl &session, const sql::Statement &statement,
                                            const AnalyzeRequest &request)
{
    if (request.into) {
        ResolvedObject into = resolveTable(session, statement, *request.into);
        return into.sqliteName;
    }
    auto object = catalog::findObject(session.db, session.schemaId, "INVALID_ROWS");
    if (!object || object->type != "TABLE")
        return std::nullopt;
    return sqlite::quote(catalog::storedName(object->owner, object->name));
}

void validateStructure(SessionImpl &session, const sql::Statement &statement, const AnalyzeRequest &request,
                       const ResolvedObject &table)
{
    const auto damage = tableDamage(session.db, table.object.id);
    if (!damage)
        return;
    const auto rows = damagedRows(session.db, catalog::storedName(table.object.owner, table.object.name), damage->fromRowid);
    if (rows.empty())
        return;
    if (auto into = invalidRowsTable(session, statement, request)) {
        sqlite::Statement insert(session.db, "INSERT INTO " + *into + "(OWNER_NAME, TABLE_NAME, PARTITION_NAME, "
                                             "SUBPARTITION_NAME, HEAD_ROWID, ANALYZE_TIMESTAMP) VALUES(?, ?, NULL, NULL, ?, ?)");
        const int64_t now = toMicroseconds(session.context.now());
        for (int64_t rowid : rows) {
            insert.bind(1, table.object.owner).bind(2, table.object.name).bind(3, rowidText(table.object.id, rowid));
            insert.bind(4, now).run();
            insert.reset();
        }
    }
    raise(1498);
}

}  // namespace

void analyze(SessionImpl &session, const sql::Statement &statement)
{
    StatementWords words(statement.text);
    const AnalyzeRequest request = parseAnalyze(words);
    // ANALYZE is DDL: what went before is committed, and so is what it writes, even the
    // damaged rows that VALIDATE STRUCTURE lists before it fails.
    session.commit();
    const ResolvedObject table = resolveTable(session, statement, request.table);
    session.beginWrite();
    try {
        switch (request.action) {
        case AnalyzeAction::Compute:
        case AnalyzeAction::Estimate: gatherStatistics(session, table); break;
        case AnalyzeAction::Delete: {
            sqlite::Statement remove(session.db, "DELETE FROM cat_table_stats WHERE obj_id = ?");
            remove.bind(1, table.object.id).run();
            break;
        }
        case AnalyzeAction::Validate: validateStructure(session, statement, request, table); break;
        }
    } catch (const Error &error) {
        if (error.code() == 1498)
            session.commit();
        else
            session.rollback();
        throw;
    }
    session.commit();
}

}  // namespace localdb
