#include "localdb/plsql/engine_runtime.h"
#include "localdb/stack_guard.h"

#include "localdb/catalog/catalog.h"
#include "localdb/catalog/catalog_schema.h"
#include "localdb/engine/ddl.h"
#include "localdb/engine/session_impl.h"
#include "localdb/engine/sqlite_util.h"
#include "localdb/plsql/catalog_store.h"
#include "localdb/plsql/compiler.h"
#include "localdb/plsql/interpreter_impl.h"
#include "localdb/packages/registry.h"
#include "localdb/plsql/parser.h"
#include "localdb/plsql/trigger_dml.h"
#include "localdb/plsql/unit_info.h"
#include "localdb/sql/lexer.h"
#include "localdb/types/storage.h"

#include <atomic>
#include <mutex>
#include <set>
#include <tuple>
#include <unordered_map>

namespace localdb::plsql {

namespace {

// Marks a PL/SQL call in progress on the session for as long as it lives.
struct NestedCall {
    explicit NestedCall(SessionImpl &session) : session(session) { ++session.nestedCalls; }
    ~NestedCall()
    {
        if (--session.nestedCalls == 0)
            session.endCallSnapshot();
    }
    SessionImpl &session;
};

struct CachedUnit {
    uint64_t stamp = 0;
    std::shared_ptr<const StoredUnit> unit;
};

struct CachedTriggers {
    uint64_t generation = 0;
    std::vector<TriggerRef> triggers;
    std::vector<std::string> columnDefaults;  // the table's, for DEFAULT in VALUES and SET
};

// Catalog answers a call asks again and again (the unit a name stands for, its body, the user
// a definer-rights unit runs as), until the next DDL: GRANT, REVOKE, CREATE, DROP, ALTER and
// the invalidation of dependants all change the instance's DDL generation. Only valid units are
// kept, so that one to recompile is looked at again.
struct CatalogAnswers {
    uint64_t generation = 0;
    // (user, roles, current schema, schema as named, name) -> the unit the user may execute.
    std::map<std::tuple<int64_t, catalog::Roles, int64_t, std::string, std::string>, catalog::ObjectRef> units;
    std::map<std::pair<int64_t, std::string>, catalog::ObjectRef> bodies;  // (owner id, name)
    std::map<std::string, catalog::UserRef> users;

    // Forgets everything when the catalog changed since the answers were given.
    void follow(uint64_t current)
    {
        if (generation == current)
            return;
        units.clear();
        bodies.clear();
        users.clear();
        generation = current;
    }
};

// What PL/SQL keeps per session.
struct SessionRuntime {
    CatalogAnswers answers;
    SessionState state;
    std::unordered_map<std::string, std::unique_ptr<Statement>> statements;
    std::unordered_map<std::string, std::unique_ptr<Statement>> internalStatements;
    std::string statementKey;  // the look-up key, built in place for every statement a unit runs
    std::set<const StatementImpl *> internal;
    std::map<int64_t, CachedUnit> units;
    std::map<std::string, std::pair<uint64_t, std::shared_ptr<const Unit>>> blocks;
    // By table as the statement names it: (current schema id or -1, schema, table). Distinct
    // statements on one table, as a script has them, share one catalog look-up.
    std::map<std::tuple<int64_t, std::string, std::string>, CachedTriggers> triggersByTable;
    std::set<int64_t> compiling;  // units being compiled: a look-up on the way takes them as they are
};

std::mutex g_mutex;
// Bumped whenever a unit is saved, so that sessions notice a recompile even within one
// tick of the clock; keyed by instance folder and object id.
std::map<std::pair<std::string, int64_t>, uint64_t> g_unitGenerations;
std::atomic<uint64_t> g_nextGeneration{1};

SessionRuntime &runtimeOf(SessionImpl &session)
{
    if (!session.plsqlRuntime)
        session.plsqlRuntime = std::make_shared<SessionRuntime>();
    return *static_cast<SessionRuntime *>(session.plsqlRuntime.get());
}

uint64_t unitGeneration(SessionImpl &session, int64_t objectId)
{
    std::lock_guard lock(g_mutex);
    auto found = g_unitGenerations.find({session.inst.folder(), objectId});
    return found == g_unitGenerations.end() ? 0 : found->second;
}

void bumpUnitGeneration(SessionImpl &session, int64_t objectId)
{
    std::lock_guard lock(g_mutex);
    g_unitGenerations[{session.inst.folder(), objectId}] = g_nextGeneration++;
}

int64_t nowOf(SessionImpl &session)
{
    return toMicroseconds(session.context.now());
}

std::string lowerText(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class EngineHost;
void recompile(SessionImpl &session, EngineHost &host, const catalog::ObjectRef &object);

class EngineHost : public TriggerHost {
public:
    EngineHost(SessionImpl &session, SessionRuntime &runtime) : m_session(session), m_runtime(runtime) {}

    const FunctionContext &context() override { return m_session.context; }

    Statement &prepare(const std::string &sql) override { return cached(m_runtime.statements, sql, false); }
    // The runtime keeps its statements as long as the session lives, so only what keys them
    // besides the text needs checking.
    Statement &prepareWithMemo(const std::string &sql, PreparedMemo &memo) override
    {
        const bool rolesEnabled = m_session.roles == catalog::Roles::Enabled;
        if (memo.statement && memo.schemaId == m_session.schemaId && memo.userId == m_session.userId &&
            memo.rolesEnabled == rolesEnabled)
            return *memo.statement;
        Statement &statement = prepare(sql);
        memo = PreparedMemo{&statement, m_session.schemaId, m_session.userId, rolesEnabled};
        return statement;
    }
    Statement &prepareWithoutTriggers(const std::string &sql) override
    {
        return cached(m_runtime.internalStatements, sql, true);
    }

    std::optional<std::vector<ColumnInfo>> describeTable(const sql::ObjectName &name) override
    {
        std::string text = "SELECT * FROM ";
        if (name.schema)
            text += "\"" + name.schema->name + "\".";
        text += "\"" + name.name.name + "\"";
        if (name.dbLink)
            text += "@" + name.dbLink->name;
        text += " WHERE 1 = 0";
        try {
            Statement &statement = prepare(text);
            statement.execute();
            return statement.columns();
        } catch (const Error &error) {
            if (isDepthLimit(error))
                throw;
            return std::nullopt;
        }
    }

    std::shared_ptr<const StoredUnit> findUnit(const std::string &schema, const std::string &name) override
    {
        auto object = locate(schema, name);
        if (!object)
            return nullptr;
        return load(*object);
    }

    bool breakRequested() override { return m_session.breakRequested.load(); }
    SessionImpl *engineSession() override { return &m_session; }

    // Stored units compile and run with definer rights without roles.
    std::shared_ptr<void> actAs(const std::string &owner) override
    {
        if (owner == m_session.schemaName && owner == m_session.userName &&
            m_session.roles == catalog::Roles::Disabled)
            return nullptr;
        const auto user = findUser(owner);
        if (!user)
            return nullptr;
        return m_session.actAs(*user, catalog::Roles::Disabled);
    }

    SessionImpl &session() { return m_session; }
    SessionRuntime &runtime() { return m_runtime; }

    // The PROCEDURE, FUNCTION or PACKAGE `schema`.`name` (current schema, then PUBLIC
    // synonyms) that the session may execute.
    std::optional<catalog::ObjectRef> locate(const std::string &schema, const std::string &name)
    {
        CatalogAnswers &answers = currentAnswers();
        const auto key = std::make_tuple(m_session.userId, m_session.roles, m_session.schemaId, schema, name);
        if (auto known = answers.units.find(key); known != answers.units.end())
            return known->second;
        std::optional<catalog::ObjectRef> object = locateInCatalog(schema, name);
        if (object && object->status == "VALID")
            answers.units.emplace(key, *object);
        return object;
    }

    std::optional<catalog::ObjectRef> locateInCatalog(const std::string &schema, const std::string &name)
    {
        sqlite3 *db = m_session.db;
        std::optional<catalog::ObjectRef> object;
        if (!schema.empty()) {
            const auto user = findUser(schema);
            if (!user)
                return std::nullopt;
            object = catalog::findObject(db, user->id, name);
        } else {
            object = catalog::findObject(db, m_session.schemaId, name);
            if (!object)
                object = catalog::findObject(db, kPublicId, name);
        }
        // A synonym (private or PUBLIC) stands for what it names.
        for (int hops = 0; object && object->type == "SYNONYM" && hops < 10; ++hops) {
            sqlite::Statement target(db, "SELECT table_owner, table_name, db_link FROM cat_synonym WHERE obj_id = ?");
            target.bind(1, object->id);
            if (!target.step() || !target.isNull(2))
                return std::nullopt;
            const auto user = catalog::findUser(db, target.text(0));
            object = user ? catalog::findObject(db, user->id, target.text(1)) : std::nullopt;
        }
        // An object type is found too: it never compiles, so what names it gets PLS-00905.
        if (!object || (object->type != "PROCEDURE" && object->type != "FUNCTION" && object->type != "PACKAGE" &&
                        object->type != "TYPE"))
            return std::nullopt;
        // A built-in package's catalog row is there for grants; the package itself runs natively.
        if (object->ownerId == kSysId && packages::isPackageName(object->name, &m_session.inst))
            return std::nullopt;
        if (object->ownerId != m_session.userId && !m_session.hasSystemPrivilege("EXECUTE ANY PROCEDURE") &&
            !m_session.hasObjectPrivilege(object->id, "EXECUTE"))
            return std::nullopt;
        return object;
    }

    std::shared_ptr<const StoredUnit> load(const catalog::ObjectRef &object)
    {
        sqlite3 *db = m_session.db;
        std::optional<catalog::ObjectRef> body;
        if (object.type == "PACKAGE")
            body = findBody(object);
        const catalog::ObjectRef *bodyPart = body ? &*body : nullptr;
        for (const catalog::ObjectRef *part : {&object, bodyPart}) {
            if (!part || part->status == "VALID" || m_runtime.compiling.count(part->id))
                continue;
            recompile(m_session, *this, *part);
            const auto after = catalog::findObject(db, part->id);
            if (!after || after->status != "VALID")
                raise(4063, {lowerText(part->type) + " \"" + part->owner + "." + part->name + "\""});
        }
        const uint64_t stamp = (unitGeneration(m_session, object.id) << 20) ^ (body ? unitGeneration(m_session, body->id) + 1 : 0);
        auto cached = m_runtime.units.find(object.id);
        if (cached != m_runtime.units.end() && cached->second.stamp == stamp)
            return cached->second.unit;
        auto unit = std::make_shared<StoredUnit>();
        unit->owner = object.owner;
        unit->name = object.name;
        unit->type = object.type;
        unit->stamp = stamp;
        unit->spec = parseUnit("CREATE " + loadSource(db, object.id));
        const std::string &authid = unit->spec->subprogram ? unit->spec->subprogram->authid : unit->spec->authid;
        unit->definerRights = authid != "CURRENT_USER";
        // A body being compiled is looked up for its spec only; its stored text may not even parse.
        if (body && m_runtime.compiling.count(body->id))
            return unit;
        if (body)
            unit->body = parseUnit("CREATE " + loadSource(db, body->id));
        m_runtime.units[object.id] = {stamp, unit};
        return unit;
    }

private:
    CatalogAnswers &currentAnswers()
    {
        m_runtime.answers.follow(m_session.inst.ddlGeneration());
        return m_runtime.answers;
    }

    std::optional<catalog::UserRef> findUser(const std::string &name)
    {
        CatalogAnswers &answers = currentAnswers();
        if (auto known = answers.users.find(name); known != answers.users.end())
            return known->second;
        auto user = catalog::findUser(m_session.db, name);
        if (user)
            answers.users.emplace(name, *user);
        return user;
    }

    std::optional<catalog::ObjectRef> findBody(const catalog::ObjectRef &package)
    {
        CatalogAnswers &answers = currentAnswers();
        const auto key = std::make_pair(package.ownerId, package.name);
        if (auto known = answers.bodies.find(key); known != answers.bodies.end())
            return known->second;
        auto body = catalog::findObject(m_session.db, package.ownerId, package.name, catalog::kBodyNamespace);
        if (body && body->status == "VALID")
            answers.bodies.emplace(key, *body);
        return body;
    }

    Statement &cached(std::unordered_map<std::string, std::unique_ptr<Statement>> &cache, const std::string &sql,
                      bool internal)
    {
        // Names resolve against the current schema and with the rights of the current user and
        // roles (definer rights switch them), so they are part of the key.
        std::string &key = m_runtime.statementKey;
        key = std::to_string(m_session.schemaId);
        key += ':';
        key += std::to_string(m_session.userId);
        key += m_session.roles == catalog::Roles::Enabled ? ':' : '-';
        key += sql;
        auto found = cache.find(key);
        if (found == cache.end()) {
            std::string newKey = key;  // translating may run another unit's statements
            auto impl = std::make_unique<StatementImpl>(m_session.shared_from_this(), sql);
            impl->translated = m_session.translation(sql);
            auto statement = std::make_unique<Statement>(std::move(impl));
            if (internal)
                m_runtime.internal.insert(&statement->impl());
            found = cache.emplace(std::move(newKey), std::move(statement)).first;
        }
        return *found->second;
    }

    SessionImpl &m_session;
    SessionRuntime &m_runtime;
};

// What compiling an object type or type body gives: the local database stores them but has
// nothing that runs them, so they are INVALID with an error saying so, and what uses them
// fails to compile (PLS-00905) instead of passing now and failing later.
CompileResult unsupportedType()
{
    CompileError error;
    error.line = 1;
    error.position = 1;
    error.messageNumber = 999;
    error.text = plsMessage(999, {"the local database does not support object types"});
    CompileResult result;
    result.errors.push_back(error);
    return result;
}

bool isObjectType(const std::string &type)
{
    return type == "TYPE" || type == "TYPE BODY";
}

void recompile(SessionImpl &session, EngineHost &host, const catalog::ObjectRef &object)
{
    if (isObjectType(object.type)) {
        saveCompile(session.db, object.id, object.ownerId, unsupportedType(), host, nowOf(session));
        bumpUnitGeneration(session, object.id);
        return;
    }
    const std::string source = loadSource(session.db, object.id);
    // Names inside a unit are its owner's, whoever compiles it.
    const auto asOwner = host.actAs(object.owner);
    auto &compiling = host.runtime().compiling;
    compiling.insert(object.id);
    CompileResult result;
    try {
        result = compileUnit("CREATE " + source, host);
    } catch (...) {
        compiling.erase(object.id);
        throw;
    }
    compiling.erase(object.id);
    saveCompile(session.db, object.id, object.ownerId, result, host, nowOf(session));
    bumpUnitGeneration(session, object.id);
}

// --- anonymous blocks

std::string compileErrorText(const std::vector<CompileError> &errors)
{
    std::string text;
    for (const CompileError &error : errors)
        text += (text.empty() ? "" : "\n") + oraPrefixed(6550, "line " + std::to_string(error.line) + ", column " +
                                                               std::to_string(error.position) + ":\n" + error.text);
    return text;
}

std::shared_ptr<const Unit> blockUnit(EngineHost &host, const std::string &text)
{
    SessionRuntime &runtime = host.runtime();
    const uint64_t generation = host.session().inst.ddlGeneration();
    auto found = runtime.blocks.find(text);
    if (found != runtime.blocks.end() && found->second.first == generation)
        return found->second.second;
    CompileResult result = compileUnit(text, host);
    if (!result.errors.empty()) {
        const CompileError &first = result.errors.front();
        throw Error(6550, compileErrorText(result.errors), first.line, first.position);
    }
    runtime.blocks[text] = {generation, result.unit};
    return result.unit;
}

ExecuteStatus runBlock(SessionImpl &session, const std::string &text, const std::map<std::string, Value> &binds,
                       std::map<std::string, Value> &outBinds)
{
    SessionRuntime &runtime = runtimeOf(session);
    EngineHost host(session, runtime);
    const auto unit = blockUnit(host, text);
    BindMap values(binds.begin(), binds.end());
    NestedCall nested(session);
    const bool hadTransaction = session.transactionOpen;
    // Without its savepoint a failing block would take the transaction before it along. Inside
    // a running write statement (a block run by a function that DML calls) SQLite opens none:
    // a failure there fails that statement, which SQLite undoes whole.
    bool saved = hadTransaction;
    if (hadTransaction) {
        const int rc = session.runControl(SessionImpl::Control::BlockSavepoint);
        saved = rc == SQLITE_OK;
        if (!saved && !(rc == SQLITE_BUSY && session.writeInProgress()))
            sqlite::fail(session.db, rc);
    }
    try {
        runAnonymousBlock(host, runtime.state, *unit, values);
    } catch (...) {
        // The block undoes its own work only, not the transaction before it. When the block
        // committed on the way, its savepoint is gone and all that is open is its own.
        if (session.transactionOpen && saved)
            session.undoTo(SessionImpl::Control::BlockRollback, SessionImpl::Control::BlockRelease);
        else if (session.transactionOpen && !hadTransaction)
            session.rollback();
        throw;
    }
    if (saved && session.transactionOpen) {
        if (const int rc = session.runControl(SessionImpl::Control::BlockRelease); rc != SQLITE_OK) {
            // The block's work is still inside its savepoint: undone, the block fails.
            session.undoTo(SessionImpl::Control::BlockRollback, SessionImpl::Control::BlockRelease);
            sqlite::fail(session.db, rc);
        }
    }
    for (auto &[name, value] : values)
        outBinds[name] = value;
    return ExecuteStatus::Success;
}

// --- CREATE / DROP / ALTER

std::string typeOfStatement(const sql::RawStatement &statement)
{
    const auto tokens = sql::tokenize(statement.text);
    for (size_t i = 0; i + 1 < tokens.size(); ++i)
        if (tokens[i].isWord("PACKAGE"))
            return tokens[i + 1].isWord("BODY") ? "PACKAGE BODY" : "PACKAGE";
    switch (statement.kind) {
    case sql::StatementKind::CreateProcedure:
    case sql::StatementKind::DropProcedure: return "PROCEDURE";
    case sql::StatementKind::CreateFunction:
    case sql::StatementKind::DropFunction: return "FUNCTION";
    case sql::StatementKind::CreateTrigger:
    case sql::StatementKind::DropTrigger: return "TRIGGER";
    case sql::StatementKind::CreateType:
    case sql::StatementKind::DropType: return "TYPE";
    case sql::StatementKind::CreateTypeBody: return "TYPE BODY";
    default: return "";
    }
}

int64_t ownerIdOf(SessionImpl &session, const std::optional<sql::Identifier> &schema, std::string &ownerName)
{
    if (!schema) {
        ownerName = session.schemaName;
        return session.schemaId;
    }
    const auto user = catalog::findUser(session.db, schema->name);
    if (!user)
        raise(1435);
    ownerName = user->name;
    return user->id;
}

void requireCreate(SessionImpl &session, int64_t ownerId, const std::string &type)
{
    const std::string what = type == "TRIGGER" ? "TRIGGER" : type.rfind("TYPE", 0) == 0 ? "TYPE" : "PROCEDURE";
    const bool own = ownerId == session.userId;
    if (session.hasSystemPrivilege("CREATE ANY " + what) || (own && session.hasSystemPrivilege("CREATE " + what)))
        return;
    raise(1031);
}

// Names inside a unit resolve in its owner's schema, with the owner's privileges, also when
// another user creates it there.
// The unit being replaced (`replaced`) is not compiled again on the way when the new text
// looks up its package: its old text is about to go, errors and all.
CompileResult compileAs(EngineHost &host, const std::string &owner, const std::string &text,
                        const std::optional<catalog::ObjectRef> &replaced)
{
    const auto asOwner = host.actAs(owner);
    auto &compiling = host.runtime().compiling;
    const bool mark = replaced && compiling.insert(replaced->id).second;
    try {
        CompileResult result = compileUnit(text, host);
        if (mark)
            compiling.erase(replaced->id);
        return result;
    } catch (...) {
        if (mark)
            compiling.erase(replaced->id);
        throw;
    }
}

ExecuteStatus createUnit(SessionImpl &session, const sql::RawStatement &statement)
{
    if (!statement.objectName)
        raise(900);
    SessionRuntime &runtime = runtimeOf(session);
    EngineHost host(session, runtime);
    const std::string type = typeOfStatement(statement);
    std::string owner;
    const int64_t ownerId = ownerIdOf(session, statement.objectName->schema, owner);
    const std::string &name = statement.objectName->name.name;
    requireCreate(session, ownerId, type);
    const auto existing = catalog::findObject(session.db, ownerId, name, catalog::namespaceOf(type));
    if (existing && (!statement.orReplace || existing->type != type))
        raise(955);
    CompileResult result;
    if (isObjectType(type))
        result = unsupportedType();
    else
        result = compileAs(host, owner, statement.text, existing);
    int64_t tableId = -1;
    TriggerInfo trigger;
    if (type == "TRIGGER" && result.unit) {
        std::string tableOwner;
        const int64_t tableOwnerId = ownerIdOf(session, result.unit->trigger->table.schema, tableOwner);
        const auto table = catalog::findObject(session.db, tableOwnerId, result.unit->trigger->table.name.name);
        if (!table)
            raise(942);
        tableId = table->id;
        trigger = describeTrigger(*result.unit);
    }
    const std::string source = statement.text.substr(sourceStart(statement.text));
    int64_t objectId = -1;
    session.inTransaction(kAsDdl, [&] {
        const auto asOwner = host.actAs(owner);  // argument types (%TYPE) are the owner's too
        objectId = saveUnit(session.db, ownerId, name, type, source, result, host, nowOf(session));
        if (tableId >= 0)
            saveTrigger(session.db, objectId, tableId, trigger);
        if (existing && type != "PACKAGE BODY")
            plsql::invalidateDependants(session.db, objectId);
    });
    bumpUnitGeneration(session, objectId);
    return result.errors.empty() ? ExecuteStatus::Success : ExecuteStatus::CompiledWithErrors;
}

catalog::ObjectRef findUnitObject(SessionImpl &session, const sql::ObjectName &name, const std::string &type)
{
    std::string owner;
    const int64_t ownerId = ownerIdOf(session, name.schema, owner);
    const auto object = catalog::findObject(session.db, ownerId, name.name.name, catalog::namespaceOf(type));
    if (!object || object->type != type)
        type == "TRIGGER" ? raise(4080, {name.name.name}) : raise(4043, {name.name.name});
    if (object->ownerId != session.userId && !session.hasSystemPrivilege("ALTER ANY PROCEDURE") &&
        !session.hasSystemPrivilege("DROP ANY PROCEDURE") && !session.hasSystemPrivilege("ALTER ANY TRIGGER"))
        raise(1031);
    return *object;
}

ExecuteStatus dropUnit(SessionImpl &session, const sql::RawStatement &statement)
{
    if (!statement.objectName)
        raise(900);
    const std::string type = typeOfStatement(statement);
    const catalog::ObjectRef object = findUnitObject(session, *statement.objectName, type);
    std::optional<catalog::ObjectRef> body;
    if (type == "PACKAGE")
        body = catalog::findObject(session.db, object.ownerId, object.name, catalog::kBodyNamespace);
    session.inTransaction(kAsDdl, [&] {
        plsql::invalidateDependants(session.db, object.id);
        if (body)
            catalog::deleteObjectRows(session.db, body->id);
        catalog::deleteObjectRows(session.db, object.id);
    });
    bumpUnitGeneration(session, object.id);
    return ExecuteStatus::Success;
}

ExecuteStatus alterUnit(SessionImpl &session, const sql::RawStatement &statement)
{
    if (!statement.objectName)
        raise(900);
    const auto tokens = sql::tokenize(statement.text);
    std::string type = tokens.size() > 1 ? tokens[1].text : std::string();
    bool compile = false, enable = false, disable = false, specOnly = false, bodyOnly = false;
    for (const sql::Token &token : tokens) {
        compile = compile || token.isWord("COMPILE");
        enable = enable || token.isWord("ENABLE");
        disable = disable || token.isWord("DISABLE");
        specOnly = specOnly || token.isWord("SPECIFICATION");
        bodyOnly = bodyOnly || token.isWord("BODY");
    }
    if (type == "VIEW") {
        std::string owner;
        const int64_t ownerId = ownerIdOf(session, statement.objectName->schema, owner);
        const auto view = catalog::findObject(session.db, ownerId, statement.objectName->name.name);
        if (!view || view->type != "VIEW")
            raise(4043, {statement.objectName->name.name});
        if (view->ownerId != session.userId && !session.hasSystemPrivilege("ALTER ANY TABLE"))
            raise(1031);
        bool valid = false;
        session.inTransaction(kAsDdl, [&] { valid = recompileView(session, *view); });
        return valid ? ExecuteStatus::Success : ExecuteStatus::CompiledWithErrors;
    }
    const catalog::ObjectRef object = findUnitObject(session, *statement.objectName, type);
    if (type == "TRIGGER" && (enable || disable) && !compile) {
        session.inTransaction(kAsDdl, [&] {
            sqlite::Statement update(session.db, "UPDATE cat_trigger SET status = ? WHERE obj_id = ?");
            update.bind(1, enable ? "ENABLED" : "DISABLED").bind(2, object.id).run();
        });
        return ExecuteStatus::Success;
    }
    if (!compile)
        raise(922);
    SessionRuntime &runtime = runtimeOf(session);
    EngineHost host(session, runtime);
    std::vector<catalog::ObjectRef> parts;
    if (!bodyOnly)
        parts.push_back(object);
    if (type == "PACKAGE" && !specOnly)
        if (auto body = catalog::findObject(session.db, object.ownerId, object.name, catalog::kBodyNamespace))
            parts.push_back(*body);
    bool clean = true;
    session.inTransaction(kAsDdl, [&] {
        for (const catalog::ObjectRef &part : parts) {
            recompile(session, host, part);
            clean = clean && catalog::findObject(session.db, part.id)->status == "VALID";
            if (part.type != "PACKAGE BODY")
                plsql::invalidateDependants(session.db, part.id);
        }
    });
    return clean ? ExecuteStatus::Success : ExecuteStatus::CompiledWithErrors;
}

sql::ObjectName dmlTable(const sql::Statement &dml)
{
    switch (dml.kind) {
    case sql::StatementKind::Insert: return dml.as<sql::InsertStatement>().table;
    case sql::StatementKind::Update: return dml.as<sql::UpdateStatement>().table;
    case sql::StatementKind::Delete: return dml.as<sql::DeleteStatement>().table;
    case sql::StatementKind::Merge: return dml.as<sql::MergeStatement>().target;
    default: return {};
    }
}

OraType sqlTypeOf(const sql::DataType &type)
{
    switch (type.name) {
    case sql::TypeName::Number:
    case sql::TypeName::Integer:
    case sql::TypeName::Float: return OraType::Number;
    case sql::TypeName::Date: return OraType::Date;
    case sql::TypeName::Timestamp: return OraType::Timestamp;
    case sql::TypeName::Clob:
    case sql::TypeName::NClob: return OraType::Clob;
    case sql::TypeName::Blob: return OraType::Blob;
    case sql::TypeName::Raw: return OraType::Raw;
    case sql::TypeName::Char: return OraType::Char;
    case sql::TypeName::Other:
        if (!type.otherName.empty()) {
            const std::string &word = type.otherName[0].name;
            if (word == "PLS_INTEGER" || word == "BINARY_INTEGER" || word == "NATURAL" || word == "POSITIVE" ||
                word == "SIMPLE_INTEGER")
                return OraType::Number;
            if (word == "BOOLEAN")
                return OraType::Boolean;
            if (word == "SYS_REFCURSOR")
                return OraType::RefCursor;
        }
        return OraType::Varchar2;
    default: return OraType::Varchar2;
    }
}

// The declaration of the function `name` (1 to 3 parts) with room for `count` arguments;
// `unit` is set to the package or function that declares it.
const Subprogram *functionDeclaration(EngineHost &host, const std::vector<std::string> &name, size_t count,
                                      std::shared_ptr<const StoredUnit> &unit)
{
    auto matches = [count](const Subprogram &subprogram) {
        if (!subprogram.isFunction || subprogram.parameters.size() < count)
            return false;
        size_t required = 0;
        for (const Parameter &parameter : subprogram.parameters)
            if (!parameter.defaultValue)
                ++required;
        return count >= required;
    };
    auto inPackage = [&](std::shared_ptr<const StoredUnit> package, const std::string &member) -> const Subprogram * {
        if (!package || package->type != "PACKAGE")
            return nullptr;
        for (const DeclarationPtr &item : package->spec->packageItems)
            if (item->kind == DeclarationKind::Subprogram && item->name.name == member &&
                matches(*item->as<SubprogramDeclaration>().subprogram)) {
                unit = std::move(package);
                return item->as<SubprogramDeclaration>().subprogram.get();
            }
        return nullptr;
    };
    auto standalone = [&](std::shared_ptr<const StoredUnit> function) -> const Subprogram * {
        if (!function || function->type != "FUNCTION" || !matches(*function->spec->subprogram))
            return nullptr;
        unit = std::move(function);
        return unit->spec->subprogram.get();
    };
    if (name.size() == 1)
        return standalone(host.findUnit("", name[0]));
    if (name.size() == 2) {
        if (auto unit = host.locate("", name[0]))
            return inPackage(host.load(*unit), name[1]);
        if (auto unit = host.locate(name[0], name[1]))
            return standalone(host.load(*unit));
        return nullptr;
    }
    if (name.size() == 3)
        if (auto unit = host.locate(name[0], name[1]))
            return inPackage(host.load(*unit), name[2]);
    return nullptr;
}

// Whether `type` is a package's REF CURSOR type: `rc` of the package `unit` itself, or
// `package.rc` / `schema.package.rc`.
bool namesRefCursorType(EngineHost &host, std::shared_ptr<const StoredUnit> unit, const sql::DataType &type)
{
    const std::vector<Identifier> &parts = type.otherName;
    if (type.name != sql::TypeName::Other || parts.empty() || parts.size() > 3)
        return false;
    if (parts.size() > 1) {
        auto object = parts.size() == 2 ? host.locate("", parts[0].name) : host.locate(parts[0].name, parts[1].name);
        unit = object ? host.load(*object) : nullptr;
    }
    if (!unit || unit->type != "PACKAGE")
        return false;
    for (const DeclarationPtr &item : unit->spec->packageItems)
        if (item->kind == DeclarationKind::Type && item->name.name == parts.back().name)
            return item->as<TypeDeclaration>().typeKind == TypeDeclarationKind::RefCursor;
    return false;
}

}  // namespace

ExecuteStatus executePlsqlStatement(SessionImpl &session, const sql::Statement &statement,
                                    const std::map<std::string, Value> &binds, std::map<std::string, Value> &outBinds)
{
    const auto &raw = statement.as<sql::RawStatement>();
    switch (statement.kind) {
    case sql::StatementKind::PlsqlBlock:
        return runBlock(session, statement.text, binds, outBinds);
    case sql::StatementKind::Call: {
        const auto tokens = sql::tokenize(statement.text);
        const size_t start = tokens.size() > 1 ? tokens[1].offset : statement.text.size();
        return runBlock(session, "BEGIN " + statement.text.substr(start) + "; END;", binds, outBinds);
    }
    case sql::StatementKind::CreateProcedure:
    case sql::StatementKind::CreateFunction:
    case sql::StatementKind::CreatePackage:
    case sql::StatementKind::CreatePackageBody:
    case sql::StatementKind::CreateTrigger:
    case sql::StatementKind::CreateType:
    case sql::StatementKind::CreateTypeBody:
        return createUnit(session, raw);
    case sql::StatementKind::DropProcedure:
    case sql::StatementKind::DropFunction:
    case sql::StatementKind::DropPackage:
    case sql::StatementKind::DropTrigger:
    case sql::StatementKind::DropType:
        return dropUnit(session, raw);
    case sql::StatementKind::AlterProcedure:
    case sql::StatementKind::AlterTrigger:
        return alterUnit(session, raw);
    default:
        raise(3001, {sql::statementKindName(raw.kind)});
    }
}

std::optional<int64_t> runDmlWithTriggers(SessionImpl &session, StatementImpl &statement,
                                          const sql::Statement &dml, const std::map<std::string, Value> &binds,
                                          bool &tableHasTriggers)
{
    tableHasTriggers = true;
    SessionRuntime &runtime = runtimeOf(session);
    if (runtime.internal.count(&statement))
        return std::nullopt;
    const sql::ObjectName table = dmlTable(dml);
    if (table.dbLink) {
        tableHasTriggers = false;
        return std::nullopt;
    }
    const uint64_t generation = session.inst.ddlGeneration();
    auto key = table.schema ? std::make_tuple(int64_t{-1}, table.schema->name, table.name.name)
                            : std::make_tuple(session.schemaId, std::string(), table.name.name);
    auto cached = runtime.triggersByTable.find(key);
    if (cached == runtime.triggersByTable.end() || cached->second.generation != generation) {
        CachedTriggers found;
        found.generation = generation;
        std::optional<catalog::UserRef> owner = table.schema ? catalog::findUser(session.db, table.schema->name)
                                                             : catalog::findUser(session.db, session.schemaId);
        std::optional<catalog::ObjectRef> object;
        if (owner)
            object = catalog::findObject(session.db, owner->id, table.name.name);
        if (object && object->type == "TABLE") {
            for (const catalog::ColumnDef &column : catalog::columns(session.db, object->id))
                found.columnDefaults.push_back(column.defaultText);
            EngineHost host(session, runtime);
            sqlite::Statement query(session.db, "SELECT t.obj_id FROM cat_trigger t JOIN cat_object o ON o.obj_id = t.obj_id "
                                                "WHERE t.table_id = ? AND t.status = 'ENABLED' ORDER BY o.created, o.obj_id");
            query.bind(1, object->id);
            std::vector<int64_t> ids;
            while (query.step())
                ids.push_back(query.integer(0));
            query.reset();
            for (int64_t id : ids) {
                auto trigger = catalog::findObject(session.db, id);
                if (trigger->status != "VALID") {
                    recompile(session, host, *trigger);
                    trigger = catalog::findObject(session.db, id);
                    if (trigger->status != "VALID")
                        raise(4098, {trigger->owner, trigger->name});
                }
                found.triggers.push_back({parseUnit("CREATE " + loadSource(session.db, id)), trigger->owner});
            }
        }
        cached = runtime.triggersByTable.insert_or_assign(std::move(key), std::move(found)).first;
    }
    // DELETE WHERE of a MERGE needs the rows the MERGE updated: it takes the row path too.
    const bool mergeDeletes = dml.kind == sql::StatementKind::Merge && dml.as<sql::MergeStatement>().matchedDeleteWhere;
    if (cached->second.triggers.empty() && !mergeDeletes) {
        tableHasTriggers = false;
        return std::nullopt;
    }
    EngineHost host(session, runtime);
    const std::vector<TriggerRef> triggers = cached->second.triggers;
    const std::vector<std::string> columnDefaults = cached->second.columnDefaults;
    NestedCall nested(session);
    session.beginWrite();
    int64_t rows = 0;
    // All rows and all triggers are one statement: a failure undoes the lot.
    session.atomically([&] { rows = runTriggeredDml(host, runtime.state, dml, triggers, columnDefaults, binds, statement.returned); });
    return rows;
}

std::optional<OraType> plsqlFunctionType(SessionImpl &session, const std::vector<std::string> &name, size_t argumentCount)
{
    SessionRuntime &runtime = runtimeOf(session);
    EngineHost host(session, runtime);
    std::shared_ptr<const StoredUnit> unit;
    const Subprogram *function = functionDeclaration(host, name, argumentCount, unit);
    if (!function)
        return std::nullopt;
    if (namesRefCursorType(host, unit, *function->returnType))
        return OraType::RefCursor;
    return sqlTypeOf(*function->returnType);
}

Value callPlsqlFunction(SessionImpl &session, const std::vector<std::string> &name, const std::vector<Value> &arguments)
{
    SessionRuntime &runtime = runtimeOf(session);
    EngineHost host(session, runtime);
    NestedCall nested(session);
    // A cursor from SQL (a CURSOR expression) becomes a PL/SQL cursor, which keeps %FOUND and
    // its open state from one FETCH to the next.
    std::vector<Value> passed = arguments;
    for (Value &argument : passed) {
        if (argument.type() == OraType::RefCursor && !argument.isNull() && argument.asCursor() &&
            !std::dynamic_pointer_cast<PlCursor>(argument.asCursor()))
            argument = Value::cursor(std::make_shared<PlCursor>(argument.asCursor(), false));
    }
    return callStoredFunction(host, runtime.state, name, passed);
}

std::vector<std::string> takeServerOutput(SessionImpl &session)
{
    return runtimeOf(session).state.takeOutput();
}

void invalidateDependants(SessionImpl &session, int64_t objectId)
{
    plsql::invalidateDependants(session.db, objectId);
}

}  // namespace localdb::plsql
