#include "localdb/engine/ddl.h"

#include "localdb/catalog/catalog_schema.h"
#include "localdb/engine/ddl_internal.h"
#include "localdb/engine/sqlite_util.h"
#include "localdb/engine/system.h"
#include "localdb/plsql/catalog_store.h"
#include "localdb/plsql/engine_runtime.h"
#include "localdb/types/datetime.h"
#include "localdb/types/storage.h"
#include "localdb/types/text.h"

#include <algorithm>

namespace localdb {

using namespace sql;

namespace {

void lockTable(SessionImpl &session, const LockTableStatement &lock)
{
    Translation translation;
    Binder binder(session, lock, translation);
    for (const ObjectName &name : lock.tables) {
        ResolvedObject table = binder.resolveObject(name, "SELECT");
        (void)table;
    }
    session.beginWrite(lock.nowait || (lock.waitSeconds && *lock.waitSeconds == 0));
}

void alterSession(SessionImpl &session, const AlterSessionStatement &alter)
{
    for (const SessionSetting &setting : alter.settings) {
        const std::string &name = setting.name.name;
        if (name == "NLS_DATE_FORMAT") {
            try {
                validateDateFormat(setting.value);
            } catch (Error &error) {
                error.setPosition(setting.valueSpan.line, setting.valueSpan.column);
                throw;
            }
            session.context.nlsDateFormat = setting.value;
        } else if (name == "NLS_TIMESTAMP_FORMAT") {
            validateDateFormat(setting.value, true);
            session.context.nlsTimestampFormat = setting.value;
        } else if (name == "CURRENT_SCHEMA") {
            session.setCurrentSchema(setting.quoted ? setting.value : upperAscii(setting.value));
        } else if (name == "NLS_LANGUAGE") {
            session.context.nlsLanguage = upperAscii(setting.value);
        } else if (name == "NLS_TERRITORY") {
            session.context.nlsTerritory = upperAscii(setting.value);
        }
        // Other settings (optimizer, SQL trace, ...) are accepted and have no effect here.
    }
}

// The existing object a DDL statement changes or drops, when it is one others may depend on.
std::optional<int64_t> changedObject(SessionImpl &session, const sql::Statement &statement)
{
    const ObjectName *name = nullptr;
    bool isPublic = false;
    switch (statement.kind) {
    case sql::StatementKind::AlterTable: {
        // Constraints and triggers switched on or off leave the table's columns as they were:
        // what reads the table still compiles, and Oracle leaves it valid.
        const auto &alter = statement.as<AlterTableStatement>();
        const bool reshapes = std::any_of(alter.actions.begin(), alter.actions.end(), [](const AlterTableAction &action) {
            using Kind = sql::AlterTableActionKind;
            switch (action.kind) {
            case Kind::AddConstraint:
            case Kind::DropConstraint:
            case Kind::EnableConstraint:
            case Kind::DisableConstraint:
            case Kind::RenameConstraint:
            case Kind::EnableAllTriggers:
            case Kind::DisableAllTriggers: return false;
            default: return true;
            }
        });
        if (!reshapes)
            return std::nullopt;
        name = &alter.table;
        break;
    }
    case sql::StatementKind::DropTable: name = &statement.as<DropTableStatement>().table; break;
    case sql::StatementKind::CreateView: name = &statement.as<CreateViewStatement>().view; break;
    case sql::StatementKind::CreateSynonym:
        name = &statement.as<CreateSynonymStatement>().synonym;
        isPublic = statement.as<CreateSynonymStatement>().isPublic;
        break;
    case sql::StatementKind::DropView:
    case sql::StatementKind::DropSequence:
    case sql::StatementKind::DropSynonym:
        name = &statement.as<DropObjectStatement>().object;
        isPublic = statement.as<DropObjectStatement>().isPublic;
        break;
    default:
        return std::nullopt;
    }
    if (!name || name->dbLink)
        return std::nullopt;
    int64_t ownerId = isPublic ? kPublicId : session.schemaId;
    if (name->schema) {
        const auto owner = catalog::findUser(session.db, name->schema->name);
        if (!owner)
            return std::nullopt;
        ownerId = owner->id;
    }
    const auto object = catalog::findObject(session.db, ownerId, name->name.name);
    if (!object)
        return std::nullopt;
    return object->id;
}

void recordViewDependencies(SessionImpl &session, const CreateViewStatement &create)
{
    int64_t ownerId = session.schemaId;
    if (create.view.schema)
        if (const auto owner = catalog::findUser(session.db, create.view.schema->name))
            ownerId = owner->id;
    const auto view = catalog::findObject(session.db, ownerId, create.view.name.name);
    if (!view)
        return;
    plsql::saveQueryDependencies(session.db, view->id, ownerId, *create.query);
    // A view others were given must stay one its owner can pass on (ORA-01720).
    sqlite::Statement granted(session.db, "SELECT DISTINCT privilege FROM cat_obj_priv WHERE obj_id = ? AND grantee_id <> ?");
    granted.bind(1, view->id).bind(2, ownerId);
    std::vector<std::string> privileges;
    while (granted.step())
        privileges.push_back(granted.text(0));
    for (const std::string &privilege : privileges)
        requireViewGrantOption(session.db, *view, privilege);
}

}  // namespace

ExecuteStatus executeOther(SessionImpl &session, const sql::Statement &statement, const std::map<std::string, Value> &binds,
                           std::map<std::string, Value> &outBinds)
{
    switch (statement.kind) {
    case sql::StatementKind::Commit:
        session.commit();
        return ExecuteStatus::Success;
    case sql::StatementKind::Rollback: {
        const auto &rollback = statement.as<TransactionStatement>();
        if (rollback.savepoint)
            session.rollbackTo(rollback.savepoint->name);
        else
            session.rollback();
        return ExecuteStatus::Success;
    }
    case sql::StatementKind::Savepoint:
        session.savepoint(statement.as<TransactionStatement>().savepoint->name);
        return ExecuteStatus::Success;
    case sql::StatementKind::SetTransaction:
        return ExecuteStatus::Success;
    case sql::StatementKind::LockTable:
        lockTable(session, statement.as<LockTableStatement>());
        return ExecuteStatus::Success;
    case sql::StatementKind::AlterSession:
        alterSession(session, statement.as<AlterSessionStatement>());
        return ExecuteStatus::Success;
    case sql::StatementKind::PlsqlBlock:
    case sql::StatementKind::CreateProcedure:
    case sql::StatementKind::CreateFunction:
    case sql::StatementKind::CreatePackage:
    case sql::StatementKind::CreatePackageBody:
    case sql::StatementKind::CreateTrigger:
    case sql::StatementKind::CreateType:
    case sql::StatementKind::CreateTypeBody:
    case sql::StatementKind::DropProcedure:
    case sql::StatementKind::DropFunction:
    case sql::StatementKind::DropPackage:
    case sql::StatementKind::DropTrigger:
    case sql::StatementKind::DropType:
    case sql::StatementKind::AlterProcedure:
    case sql::StatementKind::AlterTrigger:
    case sql::StatementKind::Call:
        return plsql::executePlsqlStatement(session, statement, binds, outBinds);
    case sql::StatementKind::ExplainPlan:
        explainPlan(session, statement);
        return ExecuteStatus::Success;
    case sql::StatementKind::Analyze:
        analyze(session, statement);
        return ExecuteStatus::Success;
    case sql::StatementKind::AlterSystem:
        alterSystem(session, statement);
        return ExecuteStatus::Success;
    case sql::StatementKind::RollbackSegment:
        rollbackSegmentStatement(session, statement);
        return ExecuteStatus::Success;
    default:
        break;
    }
    // A failure rolls the DDL back whole.
    bool compiledWithErrors = false;
    session.inTransaction(kAsDdl, [&] {
        // Units, views and synonyms that depend on a changed or dropped object become invalid.
        const std::optional<int64_t> changed = changedObject(session, statement);
        DdlExecutor executor(session, statement);
        executor.run();
        if (changed)
            plsql::invalidateDependants(session, *changed);
        if (statement.kind == sql::StatementKind::CreateView)
            recordViewDependencies(session, statement.as<CreateViewStatement>());
        compiledWithErrors = executor.compiledWithErrors;
    });
    session.attachLinks();
    return compiledWithErrors ? ExecuteStatus::CompiledWithErrors : ExecuteStatus::Success;
}

DdlExecutor::DdlExecutor(SessionImpl &sessionIn, const sql::Statement &statementIn)
    : session(sessionIn), statement(statementIn), binder(sessionIn, statementIn, translation),
      now(toMicroseconds(sessionIn.context.now())), db(sessionIn.db)
{
    binder.sessionRows = false;
}

void DdlExecutor::exec(const std::string &sql)
{
    sqlite::exec(db, sql);
}

std::string DdlExecutor::stored(const std::string &owner, const std::string &name) const
{
    return sqlite::quote(catalog::storedName(owner, name));
}

int64_t DdlExecutor::ownerId(const std::optional<Identifier> &schema, std::string &ownerName)
{
    return binder.ownerIdFor(schema, &ownerName);
}

void DdlExecutor::requireCreate(int64_t owner, const std::string &own, const std::string &any)
{
    if (session.userId == kSysId)
        return;
    if (owner == session.userId && !own.empty() && binder.hasSystemPrivilege(own))
        return;
    if (binder.hasSystemPrivilege(any))
        return;
    raise(1031);
}

void DdlExecutor::checkNameFree(int64_t owner, const Identifier &name, int nameSpace)
{
    if (catalog::findObject(db, owner, name.name, nameSpace))
        raiseAt(955, name.span);
}

catalog::ObjectRef DdlExecutor::findOwned(const ObjectName &name, const std::string &type, int code)
{
    std::string owner;
    int64_t id = ownerId(name.schema, owner);
    auto object = catalog::findObject(db, id, name.name.name, catalog::namespaceOf(type));
    if (!object || object->type != type)
        raiseAt(code, {}, name.name.span);
    return *object;
}

void DdlExecutor::run()
{
    switch (statement.kind) {
    case sql::StatementKind::CreateTable: createTable(statement.as<CreateTableStatement>()); break;
    case sql::StatementKind::AlterTable: alterTable(statement.as<AlterTableStatement>()); break;
    case sql::StatementKind::DropTable: dropTable(statement.as<DropTableStatement>()); break;
    case sql::StatementKind::Truncate: truncate(statement.as<TruncateStatement>()); break;
    case sql::StatementKind::CreateIndex: createIndex(statement.as<CreateIndexStatement>()); break;
    case sql::StatementKind::DropIndex: dropIndex(statement.as<DropObjectStatement>()); break;
    case sql::StatementKind::CreateView: createView(statement.as<CreateViewStatement>()); break;
    case sql::StatementKind::DropView: dropView(statement.as<DropObjectStatement>()); break;
    case sql::StatementKind::CreateSequence: createSequence(statement.as<SequenceStatement>()); break;
    case sql::StatementKind::AlterSequence: alterSequence(statement.as<SequenceStatement>()); break;
    case sql::StatementKind::DropSequence: dropSequence(statement.as<DropObjectStatement>()); break;
    case sql::StatementKind::CreateSynonym: createSynonym(statement.as<CreateSynonymStatement>()); break;
    case sql::StatementKind::DropSynonym: dropSynonym(statement.as<DropObjectStatement>()); break;
    case sql::StatementKind::Comment: comment(statement.as<CommentStatement>()); break;
    case sql::StatementKind::CreateUser: createUser(statement.as<UserStatement>()); break;
    case sql::StatementKind::AlterUser: alterUser(statement.as<UserStatement>()); break;
    case sql::StatementKind::DropUser: dropUser(statement.as<DropObjectStatement>()); break;
    case sql::StatementKind::CreateRole: createRole(statement.as<CreateRoleStatement>()); break;
    case sql::StatementKind::DropRole: dropRole(statement.as<DropObjectStatement>()); break;
    case sql::StatementKind::Grant: grant(statement.as<GrantStatement>()); break;
    case sql::StatementKind::Revoke: revoke(statement.as<GrantStatement>()); break;
    case sql::StatementKind::CreateDatabaseLink: createDatabaseLink(statement.as<CreateDatabaseLinkStatement>()); break;
    case sql::StatementKind::DropDatabaseLink: dropDatabaseLink(statement.as<DropObjectStatement>()); break;
    case sql::StatementKind::CreateDirectory: createDirectory(statement.as<CreateDirectoryStatement>()); break;
    case sql::StatementKind::DropDirectory: dropDirectory(statement.as<DropObjectStatement>()); break;
    case sql::StatementKind::CreateTablespace: createTablespace(statement.as<CreateTablespaceStatement>()); break;
    case sql::StatementKind::DropTablespace: dropTablespace(statement.as<DropTablespaceStatement>()); break;
    default: raise(900);
    }
}

}  // namespace localdb
