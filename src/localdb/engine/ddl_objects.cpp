#include "localdb/catalog/catalog_schema.h"
#include "localdb/catalog/dictionary.h"
#include "localdb/engine/ddl_internal.h"
#include "localdb/engine/sqlite_util.h"
#include "localdb/plsql/catalog_store.h"
#include "localdb/sql/parser.h"
#include "localdb/stack_guard.h"
#include "localdb/types/number.h"
#include "localdb/types/text.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace localdb {

using namespace sql;

void DdlExecutor::dropObject(const catalog::ObjectRef &object)
{
    std::string name = catalog::storedName(object.owner, object.name);
    if (object.type == "TABLE") {
        dropTableObject(object, true);
        return;
    }
    if (object.type == "VIEW")
        exec("DROP VIEW IF EXISTS " + sqlite::quote(name));
    else if (object.type == "INDEX")
        exec("DROP INDEX IF EXISTS " + sqlite::quote("x:" + name));
    catalog::deleteObjectRows(db, object.id);
}

void DdlExecutor::createIndex(const CreateIndexStatement &create)
{
    std::string owner;
    int64_t owningId = ownerId(create.index.schema, owner);
    ResolvedObject table = indexedTable(create.table, owningId);
    if (table.object.type != "TABLE")
        raiseAt(942, create.table.name.span);
    checkNameFree(owningId, create.index.name, catalog::kIndexNamespace);
    Scope scope;
    Source source;
    source.qualifier = table.object.name;
    source.sqlAlias = table.sqliteName;
    for (const catalog::ColumnDef &def : table.columns)
        source.columns.push_back(SourceColumn{def.name, def.name, def});
    scope.sources.push_back(source);
    std::string keys;
    std::vector<std::pair<std::string, bool>> columns;
    for (const OrderItem &item : create.columns) {
        std::string key;
        std::string columnName;
        if (item.expr->kind == ExprKind::Name && item.expr->as<NameExpr>().parts.size() == 1) {
            columnName = item.expr->as<NameExpr>().parts[0].name;
            if (std::none_of(table.columns.begin(), table.columns.end(), [&](const catalog::ColumnDef &c) { return c.name == columnName; }))
                raiseAt(904, {quoted(columnName)}, item.expr->span);
            key = sqlite::quote(columnName);
        } else {
            TypedSql value = binder.expr(*item.expr, scope);
            std::string prefix = table.sqliteName + ".";
            key = value.sql;
            for (size_t at; (at = key.find(prefix)) != std::string::npos;)
                key.erase(at, prefix.size());
            columnName = upperAscii(std::string(statement.textOf(item.expr->span)));
        }
        keys += (keys.empty() ? "" : ", ") + key + (item.descending ? " DESC" : "");
        columns.emplace_back(columnName, item.descending);
    }
    // Oracle refuses a second index on the same column list.
    sqlite::Statement same(db, "SELECT i.obj_id, group_concat(c.column_name, ',') FROM cat_index i JOIN cat_ind_column c "
                               "ON c.obj_id = i.obj_id WHERE i.table_id = ? GROUP BY i.obj_id");
    same.bind(1, table.object.id);
    std::string wanted;
    for (const auto &column : columns)
        wanted += (wanted.empty() ? "" : ",") + column.first;
    while (same.step())
        if (same.text(1) == wanted)
            raise(1408);
    std::string sqliteName = sqlite::quote("x:" + catalog::storedName(owner, create.index.name.name));
    int rc = sqlite3_exec(db, ("CREATE " + std::string(create.unique ? "UNIQUE " : "") + "INDEX " + sqliteName + " ON " +
                               table.sqliteName + "(" + keys + ")").c_str(),
                          nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        if ((rc & 0xff) == SQLITE_CONSTRAINT)
            raise(1452);
        sqlite::fail(db, rc);
    }
    int64_t id = catalog::insertObject(db, owningId, create.index.name.name, "INDEX", now);
    sqlite::Statement index(db, "INSERT INTO cat_index VALUES(?, ?, ?)");
    index.bind(1, id).bind(2, table.object.id).bind(3, create.unique ? "UNIQUE" : "NONUNIQUE").run();
    sqlite::Statement column(db, "INSERT INTO cat_ind_column VALUES(?, ?, ?, ?)");
    for (size_t i = 0; i < columns.size(); ++i) {
        column.bind(1, id).bind(2, static_cast<int64_t>(i + 1)).bind(3, columns[i].first).bind(4, columns[i].second ? "DESC" : "ASC").run();
        column.reset();
    }
}

// An index in one's own schema needs the table to be one's own, the INDEX privilege on it or
// CREATE ANY INDEX; one in another schema needs CREATE ANY INDEX, which reaches any table
// outside the dictionary.
ResolvedObject DdlExecutor::indexedTable(const ObjectName &name, int64_t indexOwnerId)
{
    if (!binder.hasSystemPrivilege("CREATE ANY INDEX")) {
        ResolvedObject table = binder.resolveObject(name, "INDEX");
        if (indexOwnerId != session.userId)
            raise(1031);
        return table;
    }
    std::optional<catalog::ObjectRef> table = binder.findNamedObject(name);
    if (!table)
        raiseAt(942, name.name.span);
    if (table->ownerId == kSysId && session.userId != kSysId)
        binder.raiseRefused(*table, name);
    return Binder::resolvedTable(*table, catalog::columns(db, table->id));
}

void DdlExecutor::dropIndex(const DropObjectStatement &drop)
{
    catalog::ObjectRef index = findOwned(drop.object, "INDEX", 1418);
    if (index.ownerId != session.userId)
        requireCreate(-1, "", "DROP ANY INDEX");
    if (sqlite::queryInteger(db, "SELECT count(*) FROM cat_constraint WHERE index_id = " + std::to_string(index.id)) > 0)
        raise(2429);
    dropObject(index);
}

void DdlExecutor::createView(const CreateViewStatement &create)
{
    std::string owner;
    int64_t owningId = ownerId(create.view.schema, owner);
    requireCreate(owningId, "CREATE VIEW", "CREATE ANY VIEW");
    auto existing = catalog::findObject(db, owningId, create.view.name.name);
    if (existing && (!create.orReplace || existing->type != "VIEW"))
        raiseAt(955, create.view.name.span);
    defineView(create, owner, owningId, existing, {});
}

// The view's columns: the names of its column list, else `keptNames` (a recompile keeps the
// names the view had while their number still fits), else the query's.
std::vector<catalog::ColumnDef> DdlExecutor::viewColumns(const CreateViewStatement &create, const TranslatedQuery &query,
                                                         const std::vector<std::string> &keptNames)
{
    if (!create.columns.empty() && create.columns.size() != query.columns.size())
        raiseAt(1730, create.view.span);
    const bool keep = create.columns.empty() && keptNames.size() == query.columns.size();
    std::vector<catalog::ColumnDef> columns;
    std::set<std::string> names;
    for (size_t i = 0; i < query.columns.size(); ++i) {
        const ColumnInfo &info = query.columns[i];
        catalog::ColumnDef column;
        column.name = !create.columns.empty() ? create.columns[i].name : keep ? keptNames[i] : info.name;
        if (!names.insert(column.name).second)
            raiseAt(957, create.view.span);
        column.type = info.type;
        column.length = info.size;
        column.nullable = info.nullable;
        const char *const semantics = info.sizeInCharacters ? "C" : "B";
        switch (info.type) {
        case OraType::Number:
            column.dataType = "NUMBER";
            column.length = 22;
            if (info.precision > 0) {
                column.precision = info.precision;
                column.scale = info.scale;
            }
            break;
        case OraType::Date: column.dataType = "DATE"; column.length = 7; break;
        case OraType::Timestamp: column.dataType = "TIMESTAMP(6)"; column.length = 11; column.scale = 6; break;
        case OraType::IntervalDS: column.dataType = "INTERVAL DAY(2) TO SECOND(6)"; column.length = 11; break;
        case OraType::Char: column.dataType = "CHAR"; column.charLength = column.length; column.charUsed = semantics; break;
        case OraType::Long: column.dataType = "LONG"; break;
        case OraType::Clob: column.dataType = "CLOB"; break;
        case OraType::Blob: column.dataType = "BLOB"; break;
        case OraType::Raw: column.dataType = "RAW"; break;
        case OraType::LongRaw: column.dataType = "LONG RAW"; break;
        case OraType::RowId: column.dataType = "ROWID"; column.length = 10; break;
        default: column.dataType = "VARCHAR2"; column.charLength = column.length; column.charUsed = semantics; break;
        }
        columns.push_back(column);
    }
    return columns;
}

namespace {

// Marks a view's query as being compiled while it is; meeting the view again on the way
// means it reads itself (ORA-01731).
class CompilingView {
public:
    CompilingView(SessionImpl &session, std::optional<int64_t> viewId) : m_session(session)
    {
        if (!viewId)
            return;
        auto &stack = session.viewsBeingCompiled;
        if (std::find(stack.begin(), stack.end(), *viewId) != stack.end())
            raise(1731);
        stack.push_back(*viewId);
        m_pushed = true;
    }
    ~CompilingView()
    {
        if (m_pushed)
            m_session.viewsBeingCompiled.pop_back();
    }
    CompilingView(const CompilingView &) = delete;
    CompilingView &operator=(const CompilingView &) = delete;

private:
    SessionImpl &m_session;
    bool m_pushed = false;
};

// Failures that end the statement using a view rather than make the view merely unusable:
// the stack's depth limit and a view that reads itself.
bool passesThroughViews(const Error &error)
{
    return isDepthLimit(error) || error.code() == 1731;
}

// Whether SQLite expands the view: it finds a view that reads itself through views whose
// queries it holds (a view replaced to read its own reader).
bool expandsWithoutCycle(sqlite3 *db, const std::string &sqliteName)
{
    sqlite3_stmt *probe = nullptr;
    const std::string sql = "SELECT 1 FROM " + sqliteName;
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &probe, nullptr);
    sqlite3_finalize(probe);
    if (rc == SQLITE_OK)
        return true;
    try {
        sqlite::fail(db, rc);
    } catch (const Error &error) {
        if (error.code() == 1731)
            return false;
        throw;
    }
}

}  // namespace

// Makes the view's catalog rows and its SQLite view from the translated query. A FORCE view
// whose query does not translate (a table missing, a column gone) is stored all the same:
// INVALID, without columns or SQLite view, its error in ALL_ERRORS, as Oracle keeps it.
void DdlExecutor::defineView(const CreateViewStatement &create, const std::string &owner, int64_t owningId,
                             const std::optional<catalog::ObjectRef> &existing, const std::vector<std::string> &keptNames)
{
    std::optional<TranslatedQuery> query;
    std::vector<catalog::ColumnDef> columns;
    std::optional<Error> failure;
    try {
        const CompilingView compiling(session, existing ? std::optional(existing->id) : std::nullopt);
        // A view reads with its owner's direct privileges, whoever creates it.
        const auto viewOwner = catalog::findUser(db, owner);
        const auto reads = session.asViewOwner(*viewOwner);
        query = binder.query(*create.query, nullptr);
        if (!translation.slots.empty())
            raise(1027);
        columns = viewColumns(create, *query, keptNames);
    } catch (const Error &error) {
        if (!create.force || isDepthLimit(error))
            throw;
        failure = error;
        query.reset();
    }
    std::string sqliteName = stored(owner, create.view.name.name);
    int64_t id;
    if (existing) {
        exec("DROP VIEW IF EXISTS " + sqliteName);
        id = existing->id;
        exec("DELETE FROM cat_column WHERE obj_id = " + std::to_string(id));
        exec("DELETE FROM cat_view WHERE obj_id = " + std::to_string(id));
        catalog::touchObject(db, id, now);
    } else {
        id = catalog::insertObject(db, owningId, create.view.name.name, "VIEW", now);
    }
    std::vector<plsql::CompileError> errors;
    if (query) {
        // The SQLite view selects the translated query's own column names under Oracle's.
        std::string select, list;
        for (size_t i = 0; i < query->sqliteNames.size(); ++i) {
            select += (i ? ", " : "") + sqlite::quote(query->sqliteNames[i]);
            list += (i ? ", " : "") + sqlite::quote(columns[i].name);
        }
        exec("CREATE VIEW " + sqliteName + "(" + list + ") AS SELECT " + select + " FROM (" + query->sql + ")");
        if (!expandsWithoutCycle(db, sqliteName)) {
            if (!create.force)
                raise(1731);
            exec("DROP VIEW " + sqliteName);
            failure = Error(1731, oraMessage(1731));
            query.reset();
        }
    }
    if (query) {
        catalog::insertColumns(db, id, columns);
    } else {
        plsql::CompileError error;
        error.text = failure->what();
        error.messageNumber = failure->code();
        errors.push_back(error);
        compiledWithErrors = true;
    }
    plsql::saveErrors(db, id, errors);
    sqlite::Statement status(db, "UPDATE cat_object SET status = ? WHERE obj_id = ?");
    status.bind(1, query ? "VALID" : "INVALID").bind(2, id).run();
    sqlite::Statement text(db, "INSERT INTO cat_view VALUES(?, ?)");
    text.bind(1, id).bind(2, std::string(statement.textOf(create.query->span))).run();
}

namespace {

// The view's stored query as the statement that would make it again.
sql::StatementPtr storedView(SessionImpl &session, const catalog::ObjectRef &view)
{
    sqlite::Statement stored(session.db, "SELECT text FROM cat_view WHERE obj_id = ?");
    stored.bind(1, view.id);
    if (!stored.step())
        raise(4043, {view.name});
    return sql::parseStatement("CREATE OR REPLACE FORCE VIEW " + sqlite::quote(view.owner) + "." +
                               sqlite::quote(view.name) + " AS " + stored.text(0));
}

// Whether the view's stored query translates with what its owner holds now; nothing is stored.
bool viewCompiles(SessionImpl &session, const catalog::ObjectRef &view)
{
    const sql::StatementPtr parsed = storedView(session, view);
    const auto owner = catalog::findUser(session.db, view.owner);
    if (!owner)
        return false;
    const auto asOwner = session.actAs(*owner);
    const auto reads = session.asViewOwner(*owner);
    const CompilingView compiling(session, view.id);
    Translation translation;
    Binder binder(session, *parsed, translation);
    try {
        binder.query(*parsed->as<CreateViewStatement>().query, nullptr);
    } catch (const Error &error) {
        if (passesThroughViews(error))
            throw;
        return false;
    }
    return true;
}

}  // namespace

bool recompileView(SessionImpl &session, const catalog::ObjectRef &view)
{
    // A dictionary view's query is the build's own: nothing to compile.
    if (dictionaryViewSql(session.db, view, "main")) {
        sqlite::Statement valid(session.db, "UPDATE cat_object SET status = 'VALID' WHERE obj_id = ?");
        valid.bind(1, view.id).run();
        return true;
    }
    const sql::StatementPtr parsed = storedView(session, view);
    std::vector<std::string> keptNames;
    for (const catalog::ColumnDef &column : catalog::columns(session.db, view.id))
        keptNames.push_back(column.name);
    const auto owner = catalog::findUser(session.db, view.owner);
    const auto asOwner = session.actAs(*owner);  // names in the query are the owner's
    DdlExecutor executor(session, *parsed);
    executor.defineView(parsed->as<CreateViewStatement>(), view.owner, view.ownerId, view, keptNames);
    plsql::saveQueryDependencies(session.db, view.id, view.ownerId, *parsed->as<CreateViewStatement>().query);
    return !executor.compiledWithErrors;
}

bool compileViewForUse(SessionImpl &session, const catalog::ObjectRef &view)
{
    if (!viewCompiles(session, view))
        return false;
    const std::string exists = "SELECT count(*) FROM sqlite_master WHERE type = 'view' AND name = " +
                               sqlite::literal(catalog::storedName(view.owner, view.name));
    if (sqlite::queryInteger(session.db, exists) > 0)
        return true;
    // Its SQLite view went with a failed compile: made again inside the caller's transaction
    // when one is open (a rollback leaves the view to compile at its next use).
    bool valid = false;
    if (session.transactionOpen)
        session.atomically([&] { valid = recompileView(session, view); });
    else
        session.inTransaction(SessionImpl::TransactionRules{.changesDefinitions = true},
                              [&] { valid = recompileView(session, view); });
    return valid;
}

std::string sessionView(SessionImpl &session, const catalog::ObjectRef &view)
{
    const sql::StatementPtr parsed = storedView(session, view);
    const auto owner = catalog::findUser(session.db, view.owner);
    const std::vector<catalog::ColumnDef> columns = catalog::columns(session.db, view.id);
    std::string select, list;
    std::string from;
    {
        const auto asOwner = session.actAs(*owner);
        const auto reads = session.asViewOwner(*owner);
        Translation translation;
        Binder binder(session, *parsed, translation);
        const TranslatedQuery query = binder.query(*parsed->as<CreateViewStatement>().query, nullptr);
        if (query.sqliteNames.size() != columns.size())
            raise(4063, {"view \"" + view.owner + "." + view.name + "\""});
        for (size_t i = 0; i < columns.size(); ++i) {
            select += (i ? ", " : "") + sqlite::quote(query.sqliteNames[i]);
            list += (i ? ", " : "") + sqlite::quote(columns[i].name);
        }
        from = query.sql;
    }
    const std::string name = "gtt:" + std::to_string(view.id);
    return session.keepTemporary(
        name, {"CREATE TEMP VIEW " + sqlite::quote(name) + "(" + list + ") AS SELECT " + select + " FROM (" + from + ")"},
        false, false);
}

// The views over `table` (directly or through other views) lose their SQLite views while
// `change` runs: SQLite refuses to drop a column a view reads. Afterwards each is made again
// from its text, and one that reads what is gone stays INVALID (Oracle invalidates them all;
// the next use or compile decides).
void DdlExecutor::recompileViewsOver(const catalog::ObjectRef &table, const std::function<void()> &change)
{
    std::vector<catalog::ObjectRef> views;
    sqlite::Statement over(db, "WITH RECURSIVE dependant(id, depth) AS (SELECT ?, 0 UNION SELECT d.obj_id, "
                               "dependant.depth + 1 FROM cat_dependency d JOIN dependant ON d.ref_obj_id = dependant.id "
                               "WHERE dependant.depth < 100) SELECT o.obj_id FROM dependant JOIN cat_object o ON "
                               "o.obj_id = dependant.id WHERE o.type = 'VIEW' GROUP BY o.obj_id ORDER BY max(depth)");
    over.bind(1, table.id);
    while (over.step())
        if (auto view = catalog::findObject(db, over.integer(0)))
            views.push_back(*view);
    for (auto view = views.rbegin(); view != views.rend(); ++view)
        exec("DROP VIEW IF EXISTS " + stored(view->owner, view->name));
    change();
    for (const catalog::ObjectRef &view : views)
        recompileView(session, view);
}

void DdlExecutor::dropView(const DropObjectStatement &drop)
{
    catalog::ObjectRef view = findOwned(drop.object, "VIEW", 942);
    if (view.ownerId != session.userId)
        requireCreate(-1, "", "DROP ANY VIEW");
    dropObject(view);
}

namespace {

// Oracle's bounds when a sequence names none: 28 nines up, 27 nines down.
const char *const kSequenceTop = "9999999999999999999999999999";
const char *const kSequenceBottom = "-999999999999999999999999999";

// A sequence's number as given, or the default text.
Number optionNumber(const std::optional<std::string> &text, const char *fallback)
{
    return textToNumber(text && !text->empty() ? *text : std::string(fallback));
}

}  // namespace

void DdlExecutor::createSequence(const SequenceStatement &create)
{
    std::string owner;
    int64_t owningId = ownerId(create.sequence.schema, owner);
    requireCreate(owningId, "CREATE SEQUENCE", "CREATE ANY SEQUENCE");
    checkNameFree(owningId, create.sequence.name);
    const SequenceOptions &o = create.options;
    const Number increment = optionNumber(o.incrementBy, "1");
    if (isZero(increment))
        raise(4002);
    const bool up = signOf(increment) > 0;
    const Number minimum = optionNumber(o.minValue, up ? "1" : kSequenceBottom);
    const Number maximum = optionNumber(o.maxValue, up ? kSequenceTop : "-1");
    const Number start = o.startWith && !o.startWith->empty() ? textToNumber(*o.startWith) : up ? minimum : maximum;
    if (compareNumbers(minimum, maximum) >= 0)
        raise(4004);
    if (compareNumbers(start, minimum) < 0)
        raise(4006);
    if (compareNumbers(start, maximum) > 0)
        raise(4008);
    int64_t id = catalog::insertObject(db, owningId, create.sequence.name.name, "SEQUENCE", now);
    sqlite::Statement insert(db, "INSERT INTO cat_sequence VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, id);
    catalog::bindSequenceNumber(insert.handle(), 2, minimum);
    catalog::bindSequenceNumber(insert.handle(), 3, maximum);
    catalog::bindSequenceNumber(insert.handle(), 4, increment);
    insert.bind(5, o.cycle.value_or(false) ? "Y" : "N").bind(6, o.order.value_or(false) ? "Y" : "N");
    insert.bind(7, static_cast<int64_t>(o.cache.value_or(20)));
    catalog::bindSequenceNumber(insert.handle(), 8, start);
    insert.run();
}

void DdlExecutor::alterSequence(const SequenceStatement &alter)
{
    catalog::ObjectRef sequence = findOwned(alter.sequence, "SEQUENCE", 2289);
    if (sequence.ownerId != session.userId)
        requireCreate(-1, "", "ALTER ANY SEQUENCE");
    const SequenceOptions &o = alter.options;
    if (o.startWith)
        raise(2283);
    std::string id = std::to_string(sequence.id);
    auto setNumber = [&](const char *column, const Number &value) {
        sqlite::Statement update(db, std::string("UPDATE cat_sequence SET ") + column + " = ? WHERE obj_id = ?");
        catalog::bindSequenceNumber(update.handle(), 1, value);
        update.bind(2, sequence.id).run();
    };
    if (o.incrementBy) {
        const Number increment = optionNumber(o.incrementBy, "1");
        if (isZero(increment))
            raise(4002);
        setNumber("increment_by", increment);
    }
    if (o.minValue)
        setNumber("min_value", optionNumber(o.minValue, "1"));
    if (o.maxValue)
        setNumber("max_value", optionNumber(o.maxValue, kSequenceTop));
    if (o.cycle)
        exec("UPDATE cat_sequence SET cycle_flag = '" + std::string(*o.cycle ? "Y" : "N") + "' WHERE obj_id = " + id);
    if (o.cache)
        exec("UPDATE cat_sequence SET cache_size = " + std::to_string(*o.cache) + " WHERE obj_id = " + id);
    catalog::touchObject(db, sequence.id, now);
}

void DdlExecutor::dropSequence(const DropObjectStatement &drop)
{
    catalog::ObjectRef sequence = findOwned(drop.object, "SEQUENCE", 2289);
    if (sequence.ownerId != session.userId)
        requireCreate(-1, "", "DROP ANY SEQUENCE");
    dropObject(sequence);
}

void DdlExecutor::createSynonym(const CreateSynonymStatement &create)
{
    int64_t owningId = kPublicId;
    std::string owner = "PUBLIC";
    if (create.isPublic)
        requireCreate(-1, "", "CREATE PUBLIC SYNONYM");
    else {
        owningId = ownerId(create.synonym.schema, owner);
        requireCreate(owningId, "CREATE SYNONYM", "CREATE ANY SYNONYM");
    }
    auto existing = catalog::findObject(db, owningId, create.synonym.name.name);
    if (existing && (!create.orReplace || existing->type != "SYNONYM"))
        raiseAt(955, create.synonym.name.span);
    std::string targetOwner = create.target.schema ? create.target.schema->name : session.schemaName;
    if (create.target.schema || !create.target.dbLink) {
        if (targetOwner == owner && create.target.name.name == create.synonym.name.name && !create.target.dbLink)
            raise(1471);
    }
    int64_t id;
    if (existing) {
        id = existing->id;
        exec("DELETE FROM cat_synonym WHERE obj_id = " + std::to_string(id));
        catalog::touchObject(db, id, now);
    } else {
        id = catalog::insertObject(db, owningId, create.synonym.name.name, "SYNONYM", now);
    }
    sqlite::Statement insert(db, "INSERT INTO cat_synonym VALUES(?, ?, ?, ?)");
    insert.bind(1, id).bind(2, targetOwner).bind(3, create.target.name.name);
    create.target.dbLink ? insert.bind(4, create.target.dbLink->name) : insert.bindNull(4);
    insert.run();
}

void DdlExecutor::dropSynonym(const DropObjectStatement &drop)
{
    int64_t owningId = kPublicId;
    std::string owner = "PUBLIC";
    if (drop.isPublic)
        requireCreate(-1, "", "DROP PUBLIC SYNONYM");
    else
        owningId = ownerId(drop.object.schema, owner);
    auto synonym = catalog::findObject(db, owningId, drop.object.name.name);
    if (!synonym || synonym->type != "SYNONYM")
        drop.isPublic ? raiseAt(1432, drop.object.name.span)
                      : raiseAt(1434, drop.object.name.span);
    if (!drop.isPublic && owningId != session.userId)
        requireCreate(-1, "", "DROP ANY SYNONYM");
    dropObject(*synonym);
}

void DdlExecutor::comment(const CommentStatement &comment)
{
    ResolvedObject table = binder.resolveObject(comment.table, "SELECT");
    if (table.object.ownerId != session.userId)
        requireCreate(-1, "", "COMMENT ANY TABLE");
    std::string column;
    if (comment.onColumn) {
        column = comment.column.name;
        if (std::none_of(table.columns.begin(), table.columns.end(), [&](const catalog::ColumnDef &c) { return c.name == column; }))
            raiseAt(904, {quoted(column)}, comment.column.span);
    }
    sqlite::Statement upsert(db, "INSERT OR REPLACE INTO cat_comment VALUES(?, ?, ?)");
    upsert.bind(1, table.object.id).bind(2, column).bindText(3, comment.comment).run();
}

}  // namespace localdb
