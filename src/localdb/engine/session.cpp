#include "localdb/catalog/catalog.h"
#include "localdb/stack_guard.h"
#include "localdb/catalog/catalog_schema.h"
#include "localdb/engine/password.h"
#include "localdb/engine/session_impl.h"
#include "localdb/engine/sqlite_util.h"
#include "localdb/engine/sql_functions.h"
#include "localdb/engine/translator.h"
#include "localdb/instance/service_host.h"
#include "localdb/instance/services.h"
#include "localdb/instance/server_calls.h"
#include "localdb/plsql/engine_runtime.h"
#include "localdb/sql/parser.h"
#include "localdb/types/datetime.h"
#include "localdb/types/number.h"
#include "localdb/types/storage.h"
#include "localdb/types/text.h"

#include <algorithm>
#include <cctype>
#include <pwd.h>
#include <unistd.h>
#include <filesystem>
#include <chrono>
#include <thread>
#include <utility>

namespace localdb {

namespace {

std::atomic<int> g_serial{1};

}  // namespace

std::string normalizeBindName(const std::string &name)
{
    std::string_view view = name;
    if (!view.empty() && view.front() == ':')
        view.remove_prefix(1);
    if (view.size() >= 2 && view.front() == '"' && view.back() == '"')
        return std::string(view.substr(1, view.size() - 2));
    return upperAscii(std::string(view));
}

bool isNormalizedBindName(const std::string &name)
{
    if (name.empty() || name.front() == ':' || name.front() == '"')
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

SessionImpl::SessionImpl(const std::shared_ptr<Instance> &instanceIn)
    : instance(instanceIn), keptOpen(instanceIn), inst(instanceIn->impl())
{
    db = inst.openConnection();
}

SessionImpl::SessionImpl(std::weak_ptr<Instance> instanceIn, InstanceImpl &impl) : instance(std::move(instanceIn)), inst(impl)
{
    db = inst.openConnection();
}

SessionImpl::~SessionImpl()
{
    std::lock_guard lock(mutex);
    if (registered)
        inst.unregisterSession(sid);
    cache.clear();
    for (const auto &[sql, statement] : idleDml)
        sqlite3_finalize(statement);
    dropIdleQueries(nullptr);
    if (db) {
        runControl(Control::Rollback);
        forgetControlStatements();
        sqlite::close(db);
    }
    for (sqlite3 *reader : idleReaders)
        sqlite::close(reader);
    for (sqlite3 *reader : busyReaders)
        sqlite::close(reader);
}

void SessionImpl::logon(const std::string &user, const std::string &password, ConnectMode connectMode)
{
    // Before the first read: a read can meet a moment's lock too (another connection
    // checkpointing the log), and without the handler it would fail at once.
    setBusyTimeout(busyTimeoutMs);
    configureConnection(db);
    auto found = catalog::findUser(db, user);
    if (!found || found->isRole || (!trustedLogon && !verifyPassword(password, found->passwordHash)))
        raise(1017);
    if (connectMode == ConnectMode::SysDba) {
        if (found->id != kSysId && !catalog::hasSystemPrivilege(db, found->id, "SYSDBA"))
            raise(1031);
        found = catalog::findUser(db, kSysId);
    } else if (connectMode == ConnectMode::SysOper) {
        if (found->id != kSysId && !catalog::hasSystemPrivilege(db, found->id, "SYSOPER"))
            raise(1031);
        found = catalog::findUser(db, kPublicId);
    } else if (found->id == kSysId) {
        raise(28009);
    }
    // The administrative privilege admits the connection; PUBLIC has no account of its own.
    if (connectMode != ConnectMode::SysOper)
        checkAccount(db, *found);
    mode = connectMode;
    userId = found->id;
    userName = found->name;
    schemaId = userId;
    schemaName = userName;
    sid = serviceLink(*this)->allocateSid();
    serial = g_serial++;
    dictionaryAccess = hasSystemPrivilege("SELECT ANY DICTIONARY");
    context.userName = userName;
    context.userId = userId;
    context.currentSchema = schemaName;
    context.sessionId = sid;
    context.sid = sid;
    context.isDba = connectMode == ConnectMode::SysDba;
    if (const char *osUser = std::getenv("USER"); osUser && *osUser)
        context.osUser = osUser;
    else if (const passwd *entry = getpwuid(getuid()))
        context.osUser = entry->pw_name;
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) == 0)
        context.host = host;
    attachLinks();
    onLogon(*this);
    SessionInfo info;
    info.sid = sid;
    info.serial = serial;
    info.userId = userId;
    info.user = userName;
    info.schema = schemaName;
    info.osUser = context.osUser;
    info.machine = context.host.empty() ? "localhost" : context.host;
    info.terminal = context.terminal;
    info.program = "quvo_sql";
    // LOGON_TIME is a DATE: whole seconds, so the time a client read back finds its session.
    DateTime logonTime = context.now();
    logonTime.nanosecond = 0;
    info.logonTime = toMicroseconds(logonTime);
    info.terminal = context.terminal;
    activity->lastCallTime = std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::system_clock::now().time_since_epoch()).count();
    inst.registerSession(info, activity);
    registered = true;
}

void SessionImpl::configureConnection(sqlite3 *connection)
{
    // A break that comes after the call started but before its statement's first step finds
    // nothing for sqlite3_interrupt to stop (a connection forgets an interrupt as its next
    // statement starts): every statement looks at the request itself every thousand steps.
    sqlite3_progress_handler(
        connection, 1000,
        [](void *session) { return static_cast<SessionImpl *>(session)->breakRequested.load(std::memory_order_relaxed) ? 1 : 0; },
        this);
    registerSessionFunctions(connection, this);
    for (const auto &entry : glue)
        registerGlue(connection, entry.get());
    for (const auto &[file, alias] : attached) {
        sqlite::Statement attachStatement(connection, "ATTACH DATABASE ? AS " + sqlite::quote(alias));
        attachStatement.bind(1, file).run();
    }
}

void SessionImpl::interrupt()
{
    breakRequested = true;
    sqlite3_interrupt(db);
    std::lock_guard lock(readersMutex);
    for (sqlite3 *reader : busyReaders)
        sqlite3_interrupt(reader);
}

std::string SessionImpl::attach(const std::string &databaseFile)
{
    assertLocked();
    auto found = attached.find(databaseFile);
    if (found != attached.end())
        return found->second;
    if (!std::filesystem::exists(databaseFile))
        raise(12154);
    std::string alias = "lnk_" + std::to_string(attached.size() + 1);
    endCallSnapshot();  // a reader inside a transaction cannot attach
    auto attachTo = [&](sqlite3 *connection) {
        sqlite::Statement attachStatement(connection, "ATTACH DATABASE ? AS " + sqlite::quote(alias));
        attachStatement.bind(1, databaseFile).run();
    };
    attachTo(db);
    forgetControlStatements();
    {
        std::lock_guard lock(readersMutex);
        for (sqlite3 *reader : idleReaders)
            attachTo(reader);
    }
    attached[databaseFile] = alias;
    return alias;
}

void checkAccount(sqlite3 *db, const catalog::UserRef &user, const std::string &database)
{
    sqlite::Statement locked(db, "SELECT 1 FROM " + sqlite::quote(database) +
                                     ".cat_user WHERE account_status LIKE 'LOCKED%' AND user_id = ?");
    locked.bind(1, user.id);
    if (locked.step())
        raise(28000);
    if (!catalog::hasSystemPrivilege(db, user.id, "CREATE SESSION", database))
        raise(1045, {user.name});
}

namespace {

// An instance alias names a folder beside this instance's: a letter or digit first, then
// letters, digits and _ $ # . - (no separator, so never a path).
bool isInstanceAlias(const std::string &text)
{
    return !text.empty() && text.size() <= 128 && std::isalnum(static_cast<unsigned char>(text[0])) &&
           text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_$#.-") ==
               std::string::npos;
}

}  // namespace

std::string linkFolder(const InstanceImpl &instance, const std::string &usingText, bool &self)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path own = fs::weakly_canonical(instance.folder(), error);
    if (usingText.empty()) {
        self = true;
        return own.string();
    }
    if (!isInstanceAlias(usingText))
        raise(12154);
    fs::path target = fs::weakly_canonical(own.parent_path() / usingText, error);
    self = target == own;
    return target.string();
}

catalog::UserRef openLink(SessionImpl &session, const LinkTarget &link, const std::string &database)
{
    const std::string key = std::to_string(link.ownerId) + "\n" + link.name + "\n" + link.user + "\n" +
                            link.password + "\n" + link.folder;
    if (auto open = session.openLinks.find(key); open != session.openLinks.end())
        return open->second;
    const bool connectedUser = link.user.empty();
    auto user = catalog::findUser(session.db, connectedUser ? session.userName : link.user, database);
    if (!user || user->isRole)
        raise(1017);
    if (!connectedUser) {
        const auto password = decipherLinkPassword(session.inst.folder(), link.password);
        if (!password || !verifyPassword(*password, user->passwordHash))
            raise(1017);
    }
    if (user->id == kSysId)
        raise(28009);
    checkAccount(session.db, *user, database);
    session.openLinks.emplace(key, *user);
    return *user;
}

void SessionImpl::attachLinks()
{
    if (transactionOpen)
        return;
    sqlite::Statement query(db, "SELECT coalesce(host, '') FROM cat_db_link WHERE owner_id IN (?, 1)");
    query.bind(1, userId);
    std::vector<std::string> files;
    while (query.step()) {
        bool self = false;
        std::string folder;
        try {
            folder = linkFolder(inst, query.text(0), self);
        } catch (const Error &) {
            continue;  // a link that names no instance fails when a statement uses it
        }
        std::string file = (std::filesystem::path(folder) / "instance.db").string();
        if (!self && std::filesystem::exists(file))
            files.push_back(file);
    }
    query.reset();
    for (const std::string &file : files) {
        try {
            attach(file);
        } catch (const Error &) {
            // An unreachable target fails when a statement uses the link.
        }
    }
}

LinkTarget findLink(SessionImpl &session, const std::string &name, int line, int column)
{
    sqlite::Statement query(session.db, "SELECT name, coalesce(username, ''), coalesce(host, ''), owner_id, "
                                        "coalesce(password, '') FROM cat_db_link "
                                        "WHERE owner_id IN (?, 1) AND (name = ?2 OR name LIKE ?2 || '.%') "
                                        "ORDER BY owner_id DESC LIMIT 1");
    query.bind(1, session.userId).bind(2, name);
    if (!query.step())
        raise(2019, {}, {line, column});
    LinkTarget link;
    link.name = query.text(0);
    link.user = query.text(1);
    link.ownerId = query.integer(3);
    link.password = query.text(4);
    try {
        link.folder = linkFolder(session.inst, query.text(2), link.self);
    } catch (Error &error) {
        error.setPosition(line, column);
        throw;
    }
    return link;
}

void SessionImpl::freezeClock()
{
    // Read lazily: most statements never ask for the time.
    frozenNow.reset();
    if (!context.clock) {
        context.clock = [this] {
            if (!frozenNow) {
                FunctionContext probe;
                probe.clock = baseClock;
                frozenNow = probe.now();
            }
            return *frozenNow;
        };
    }
}

// Waits for another session's write transaction in small steps, so that breakExecution
// ends the wait at once.
static int waitWhileBusy(void *context, int attempt)
{
    auto *session = static_cast<SessionImpl *>(context);
    constexpr int kStepMs = 5;
    if (session->breakRequested || session->nowait || attempt * kStepMs >= session->busyTimeoutMs)
        return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
    return 1;
}

void SessionImpl::setBusyTimeout(int milliseconds)
{
    busyTimeoutMs = milliseconds;
    sqlite3_busy_handler(db, waitWhileBusy, this);
}

void SessionImpl::setCurrentSchema(const std::string &schema)
{
    auto found = catalog::findUser(db, schema);
    if (!found || found->isRole)
        raise(1435);
    schemaId = found->id;
    schemaName = found->name;
    context.currentSchema = schemaName;
    inst.updateSession(sid, [&](SessionInfo &info) { info.schema = schemaName; });
}

bool SessionImpl::hasDictionaryAccess() const
{
    if (!dictionaryAccess)
        dictionaryAccess = hasSystemPrivilege("SELECT ANY DICTIONARY");
    return *dictionaryAccess;
}

bool SessionImpl::hasSystemPrivilege(const std::string &privilege) const
{
    return userId == kSysId || catalog::hasSystemPrivilege(db, userId, privilege, "main", roles);
}

bool SessionImpl::hasObjectPrivilege(int64_t objectId, const std::string &privilege) const
{
    return userId == kSysId || catalog::hasObjectPrivilege(db, userId, objectId, privilege, "main", roles);
}

std::shared_ptr<void> SessionImpl::actAs(const catalog::UserRef &user, catalog::Roles rolesOfUser)
{
    struct Saved {
        SessionImpl *session;
        int64_t userId;
        int64_t schemaId;
        std::string schemaName;
        std::string currentSchema;
        catalog::Roles roles;
        std::optional<bool> dictionaryAccess;
        ~Saved()
        {
            session->userId = userId;
            session->schemaId = schemaId;
            session->schemaName = schemaName;
            session->context.currentSchema = currentSchema;
            session->roles = roles;
            session->dictionaryAccess = dictionaryAccess;
        }
    };
    auto saved = std::make_shared<Saved>(
        Saved{this, userId, schemaId, schemaName, context.currentSchema, roles, dictionaryAccess});
    if (userId != user.id || roles != rolesOfUser)
        dictionaryAccess.reset();
    userId = user.id;
    schemaId = user.id;
    schemaName = user.name;
    context.currentSchema = user.name;
    roles = rolesOfUser;
    return saved;
}

std::shared_ptr<void> SessionImpl::asViewOwner(const catalog::UserRef &owner)
{
    struct Saved {
        SessionImpl *session;
        int64_t userId;
        catalog::Roles roles;
        bool compilingView;
        std::optional<bool> dictionaryAccess;
        ~Saved()
        {
            session->userId = userId;
            session->roles = roles;
            session->compilingView = compilingView;
            session->dictionaryAccess = dictionaryAccess;
        }
    };
    auto saved = std::make_shared<Saved>(Saved{this, userId, roles, compilingView, dictionaryAccess});
    dictionaryAccess.reset();
    userId = owner.id;
    roles = catalog::Roles::Disabled;
    compilingView = true;
    return saved;
}

sqlite3 *SessionImpl::acquireReader()
{
    assertLocked();
    // The call's snapshot is the holder of `mutex`'s alone: sharing it takes no other lock.
    const bool inCall = nestedCalls > 0;
    if (inCall && callSnapshot.reader &&
        std::chrono::steady_clock::now() - callSnapshot.began < kMostSnapshotAge) {
        ++callSnapshot.users;
        return callSnapshot.reader;
    }
    std::lock_guard lock(readersMutex);
    if (inCall && callSnapshot.reader)
        endCallSnapshotLocked();
    sqlite3 *reader = nullptr;
    if (!idleReaders.empty()) {
        reader = idleReaders.back();
        idleReaders.pop_back();
    } else {
        reader = inst.openConnection();
        configureConnection(reader);
    }
    busyReaders.insert(reader);
    // The read transaction begins with the first query's first step.
    if (inCall && sqlite3_exec(reader, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK)
        callSnapshot = {reader, 1, std::chrono::steady_clock::now()};
    return reader;
}

void SessionImpl::releaseReader(sqlite3 *reader)
{
    assertLocked();
    if (reader == callSnapshot.reader) {
        --callSnapshot.users;
        return;
    }
    std::lock_guard lock(readersMutex);
    if (auto ended = endedSnapshots.find(reader); ended != endedSnapshots.end()) {
        if (--ended->second > 0)
            return;
        endedSnapshots.erase(ended);
        sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    }
    returnReaderLocked(reader);
}

void SessionImpl::returnReaderLocked(sqlite3 *reader)
{
    busyReaders.erase(reader);
    if (sqlite3_get_autocommit(reader) && idleReaders.size() < 4) {
        idleReaders.push_back(reader);
    } else {
        dropIdleQueries(reader);
        sqlite::close(reader);
    }
}

void SessionImpl::endCallSnapshot()
{
    if (!callSnapshot.reader)
        return;
    std::lock_guard lock(readersMutex);
    endCallSnapshotLocked();
}

void SessionImpl::endCallSnapshotLocked()
{
    sqlite3 *reader = std::exchange(callSnapshot.reader, nullptr);
    if (!reader)
        return;
    if (callSnapshot.users > 0) {
        endedSnapshots[reader] = callSnapshot.users;  // its cursors keep their snapshot
        return;
    }
    sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr);
    returnReaderLocked(reader);
}

std::string SessionImpl::glueFunction(const FunctionDef &function, const std::vector<OraType> &argumentTypes,
                                      OraType resultType)
{
    assertLocked();
    // The name spells the signature, so that SQL stored in views and triggers can be
    // served by any session (see registerGlueFromSql).
    std::string signature = "ldbf__" + function.name + "__" + std::to_string(static_cast<int>(resultType));
    for (OraType type : argumentTypes)
        signature += "__" + std::to_string(static_cast<int>(type));
    auto found = glueBySignature.find(signature);
    if (found != glueBySignature.end())
        return found->second->sqliteName;
    auto entry = std::make_unique<FunctionGlue>();
    entry->function = &function;
    entry->argumentTypes = argumentTypes;
    entry->resultType = resultType;
    entry->session = this;
    entry->sqliteName = signature;
    registerGlue(db, entry.get());
    {
        std::lock_guard lock(readersMutex);
        for (sqlite3 *reader : idleReaders)
            registerGlue(reader, entry.get());
        for (sqlite3 *reader : busyReaders)
            registerGlue(reader, entry.get());
    }
    glueBySignature[signature] = entry.get();
    glue.push_back(std::move(entry));
    return glue.back()->sqliteName;
}

RecursiveSqlLevel::RecursiveSqlLevel(SessionImpl &session) : m_session(session)
{
    if (m_session.recursiveSqlLevel > kMaximum || stackNearlyExhausted())
        raise(36, {std::to_string(kMaximum)});
    ++m_session.recursiveSqlLevel;
}

void SessionImpl::checkAlive() const
{
    if (loggedOff)
        raise(1012);
}

void SessionImpl::beginWrite(bool nowait)
{
    assertLocked();
    if (transactionOpen)
        return;
    endCallSnapshot();
    this->nowait = nowait;
    int rc = runControl(Control::Begin);
    this->nowait = false;
    if (rc != SQLITE_OK && breakRequested)
        raise(1013);
    if (rc != SQLITE_OK)
        sqlite::fail(db, rc);
    transactionOpen = true;
    changesAtBegin = sqlite3_total_changes64(db);
}

int SessionImpl::runControl(Control verb)
{
    assertLocked();
    static constexpr std::array<const char *, static_cast<size_t>(Control::Count)> texts = {
        "BEGIN IMMEDIATE",           "COMMIT",
        "ROLLBACK",                  "SAVEPOINT ldb_statement",
        "RELEASE ldb_statement",     "ROLLBACK TO ldb_statement",
        "SAVEPOINT ldb_block",       "RELEASE ldb_block",
        "ROLLBACK TO ldb_block",
    };
    const auto index = static_cast<size_t>(verb);
    if (const int injected = injectedStepResult(*this, texts[index]))
        return injected;
    sqlite3_stmt *&statement = controlStatements[index];
    if (!statement) {
        int rc = sqlite3_prepare_v3(db, texts[index], -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
        if (rc != SQLITE_OK)
            return rc;
    }
    if (verb == Control::Commit)
        if (int rc = emptyTransactionTemporaryTables(); rc != SQLITE_OK)
            return rc;
    int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    if (rc == SQLITE_DONE &&
        (verb == Control::Rollback || verb == Control::StatementRollback || verb == Control::BlockRollback))
        restoreTemporaryObjects();
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

void SessionImpl::forgetControlStatements()
{
    for (sqlite3_stmt *&statement : controlStatements) {
        sqlite3_finalize(statement);
        statement = nullptr;
    }
}

void SessionImpl::commit()
{
    assertLocked();
    endCallSnapshot();
    if (transactionOpen) {
        int rc = runControl(Control::Commit);
        if (rc != SQLITE_OK)
            sqlite::fail(db, rc);
    }
    transactionOpen = false;
    savepoints.clear();
}

void SessionImpl::rollback()
{
    assertLocked();
    endCallSnapshot();
    if (transactionOpen) {
        const int rc = runControl(Control::Rollback);
        // A transaction that SQLite still holds open stays the session's, changes and all: the
        // caller is told, and nothing goes on as though it had been undone.
        if (rc != SQLITE_OK && !sqlite3_get_autocommit(db))
            sqlite::fail(db, rc);
    }
    transactionOpen = false;
    savepoints.clear();
}

bool SessionImpl::writeInProgress()
{
    for (sqlite3_stmt *statement = sqlite3_next_stmt(db, nullptr); statement; statement = sqlite3_next_stmt(db, statement))
        if (sqlite3_stmt_busy(statement) && !sqlite3_stmt_readonly(statement))
            return true;
    return false;
}

void SessionImpl::undoTo(Control rollbackTo, Control release)
{
    if (runControl(rollbackTo) == SQLITE_OK && runControl(release) == SQLITE_OK)
        return;
    if (sqlite3_get_autocommit(db)) {
        // SQLite has ended the transaction itself (as it does on some I/O and memory errors).
        transactionOpen = false;
        savepoints.clear();
        return;
    }
    rollback();
}

void SessionImpl::savepoint(const std::string &name)
{
    std::string upperName = normalizeBindName(name);
    beginWrite();
    sqlite::exec(db, "SAVEPOINT " + sqlite::quote("sp_" + upperName));
    savepoints.push_back(upperName);
}

void SessionImpl::rollbackTo(const std::string &name)
{
    std::string upperName = normalizeBindName(name);
    auto found = std::find(savepoints.rbegin(), savepoints.rend(), upperName);
    if (!transactionOpen || found == savepoints.rend())
        raise(1086, {upperName});
    sqlite::exec(db, "ROLLBACK TO " + sqlite::quote("sp_" + upperName));
    savepoints.erase(found.base(), savepoints.end());
    restoreTemporaryObjects();
}

namespace {

// The shape of an INSERT ... VALUES whose values are all plain literals (numbers, and texts
// other than '' and N'...'): the statement but its literals, whose values it gives in order.
// Empty for any other statement.
std::string insertShape(const sql::Statement &statement, std::vector<Value> &literals)
{
    if (statement.kind != sql::StatementKind::Insert)
        return {};
    const auto &insert = statement.as<sql::InsertStatement>();
    if (insert.query || insert.returning || insert.values.empty() || !insert.hint.empty() || insert.table.dbLink)
        return {};
    std::string shape;
    auto name = [&](const sql::Identifier &identifier) {
        shape += (identifier.quoted ? '"' : '\'') + std::to_string(identifier.name.size()) + ':' + identifier.name;
    };
    if (insert.table.schema)
        name(*insert.table.schema);
    shape += '.';
    name(insert.table.name);
    shape += insert.alias ? "=" + insert.alias->name : "";
    shape += '(';
    for (const sql::Identifier &column : insert.columns)
        name(column);
    shape += ')';
    for (const sql::ExprPtr &value : insert.values) {
        if (value->kind != sql::ExprKind::Literal)
            return {};
        const auto &literal = value->as<sql::LiteralExpr>();
        if (literal.literalKind == sql::LiteralKind::Number) {
            // One out of NUMBER's range is left to the translation, which says so in its turn.
            std::optional<Number> number;
            try {
                number = tryTextToNumber(literal.text);
            } catch (const Error &) {
            }
            if (!number)
                return {};
            literals.push_back(Value::number(*number));
            shape += 'N';
        } else if (literal.literalKind == sql::LiteralKind::String && !literal.text.empty() && !literal.national) {
            literals.push_back(Value::text(literal.text, OraType::Char));
            shape += 'S';
        } else {
            return {};
        }
    }
    return shape;
}

// The constants of a translation, in the order of its parameters.
std::vector<const Value *> constantsOf(const Translation &translation)
{
    std::vector<const Value *> constants;
    for (const BindSlot &slot : translation.slots)
        if (slot.constant)
            constants.push_back(&*slot.constant);
    return constants;
}

bool sameValue(const Value &left, const Value &right)
{
    if (left.type() != right.type())
        return false;
    return left.type() == OraType::Number ? compareNumbers(left.asNumber(), right.asNumber()) == 0
                                          : left.asText() == right.asText();
}

}  // namespace

std::shared_ptr<Translation> SessionImpl::translation(const std::string &text)
{
    assertLocked();
    // Names resolve against the current schema, with the current user's rights and roles, so
    // they are part of the key.
    uint64_t generation = inst.ddlGeneration();
    std::string key = std::to_string(schemaId) + ":" + std::to_string(userId) +
                      (roles == catalog::Roles::Enabled ? ":" : "-") + text;
    auto found = cache.find(key);
    if (found != cache.end() && found->second->generation == generation)
        return found->second;
    sql::StatementPtr parsed = sql::parseStatement(text);
    std::vector<Value> literals;
    std::string shape = insertShape(*parsed, literals);
    if (!shape.empty()) {
        shape = key.substr(0, key.size() - text.size()) + shape;
        auto same = insertShapes.find(shape);
        if (same != insertShapes.end() && same->second->generation == generation) {
            // The statement itself goes with the copy: a table that has triggers is changed
            // row by row from it.
            auto copy = std::make_shared<Translation>(*same->second);
            copy->ast = std::move(parsed);
            size_t next = 0;
            for (BindSlot &slot : copy->slots)
                if (slot.constant)
                    slot.constant = std::move(literals[next++]);
            return copy;
        }
    }
    std::shared_ptr<Translation> translated = translate(*this, std::move(parsed));
    translated->generation = generation;
    if (cache.size() > 500)
        cache.clear();
    cache[key] = translated;
    // Kept as a shape only when its constants are its literals, one for one and in order.
    const std::vector<const Value *> constants = constantsOf(*translated);
    bool literalsAreConstants = !shape.empty() && constants.size() == literals.size();
    for (size_t i = 0; literalsAreConstants && i < constants.size(); ++i)
        literalsAreConstants = sameValue(*constants[i], literals[i]);
    if (literalsAreConstants) {
        if (insertShapes.size() > 100)
            insertShapes.clear();
        insertShapes[shape] = translated;
    }
    return translated;
}

sqlite3_stmt *SessionImpl::takeIdleDml(const std::string &sqliteSql)
{
    auto found = idleDml.find(sqliteSql);
    if (found == idleDml.end())
        return nullptr;
    sqlite3_stmt *statement = found->second;
    idleDml.erase(found);
    return statement;
}

void SessionImpl::keepIdleDml(const std::string &sqliteSql, sqlite3_stmt *statement)
{
    constexpr size_t kMostKept = 32;
    sqlite3_reset(statement);
    // Its binds pointed into the statement that is gone.
    sqlite3_clear_bindings(statement);
    if (idleDml.size() >= kMostKept || !idleDml.emplace(sqliteSql, statement).second)
        sqlite3_finalize(statement);
}

sqlite3_stmt *SessionImpl::takeIdleQuery(sqlite3 *connection, const Translation *translation)
{
    auto found = idleQueries.find({connection, translation});
    if (found == idleQueries.end() || !found->second.statement)
        return nullptr;
    // The entry stays, empty, for the cursor to give the statement back to.
    sqlite3_stmt *statement = std::exchange(found->second.statement, nullptr);
    if (found->second.generation == inst.ddlGeneration())
        return statement;
    // Objects it reads may be gone: a new prepare reports that as the statement's error.
    sqlite3_finalize(statement);
    idleQueries.erase(found);
    return nullptr;
}

void SessionImpl::keepIdleQuery(sqlite3 *connection, const std::shared_ptr<const Translation> &translation,
                                sqlite3_stmt *statement, uint64_t generation)
{
    constexpr size_t kMostKept = 64;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    auto found = idleQueries.find({connection, translation.get()});
    if (found != idleQueries.end() && !found->second.statement) {
        found->second.statement = statement;
        found->second.generation = generation;
        return;
    }
    // Another cursor of the query has given one back already, or enough are kept.
    if (found != idleQueries.end() || idleQueries.size() >= kMostKept) {
        sqlite3_finalize(statement);
        return;
    }
    idleQueries.emplace(std::make_pair(connection, translation.get()), IdleQuery{statement, generation, translation});
}

void SessionImpl::dropIdleQueries(sqlite3 *connection)
{
    for (auto it = idleQueries.begin(); it != idleQueries.end();) {
        if (connection && it->first.first != connection) {
            ++it;
            continue;
        }
        sqlite3_finalize(it->second.statement);
        it = idleQueries.erase(it);
    }
}

// ---------------------------------------------------------------------------
// Session

Session::Session(std::shared_ptr<SessionImpl> impl) : m_impl(std::move(impl)) {}

Session::~Session()
{
    try {
        logoff();
    } catch (...) {
    }
}

std::shared_ptr<Session> Session::logon(const std::shared_ptr<Instance> &instance, const std::string &user,
                                        const std::string &password, ConnectMode mode)
{
    auto impl = std::make_shared<SessionImpl>(instance);
    std::string name = user;
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"')
        name = name.substr(1, name.size() - 2);
    else
        name = upperAscii(std::move(name));
    impl->logon(name, password, mode);
    return std::make_shared<Session>(impl);
}

std::vector<std::string> Session::takeServerOutput()
{
    std::lock_guard lock(m_impl->mutex);
    return plsql::takeServerOutput(*m_impl);
}

std::unique_ptr<Statement> Session::prepare(const std::string &sql)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->checkAlive();
    m_impl->settleMainConnectionCursor();
    m_impl->startCall();
    auto statement = std::make_unique<StatementImpl>(m_impl, sql);
    statement->translated = m_impl->translation(sql);
    return std::make_unique<Statement>(std::move(statement));
}

int64_t Session::execute(const std::string &sql)
{
    auto statement = prepare(sql);
    statement->execute();
    return statement->rowsProcessed();
}

// COMMIT and ROLLBACK are calls of their own: a killed session learns of it here as well.
void Session::commit()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->checkAlive();
    m_impl->settleMainConnectionCursor();
    beforeCall(*m_impl, "COMMIT");
    m_impl->commit();
}

void Session::rollback()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->checkAlive();
    m_impl->settleMainConnectionCursor();
    beforeCall(*m_impl, "ROLLBACK");
    m_impl->rollback();
}

void Session::savepoint(const std::string &name)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->checkAlive();
    m_impl->settleMainConnectionCursor();
    m_impl->savepoint(name);
}

void Session::rollbackTo(const std::string &name)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->checkAlive();
    m_impl->settleMainConnectionCursor();
    m_impl->rollbackTo(name);
}

bool Session::inTransaction() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->transactionOpen;
}

void Session::breakExecution()
{
    m_impl->interrupt();
}

void Session::logoff()
{
    std::lock_guard lock(m_impl->mutex);
    if (m_impl->loggedOff)
        return;
    m_impl->settleMainConnectionCursor();
    m_impl->rollback();
    m_impl->dropTemporaryObjects();
    m_impl->loggedOff = true;
    m_impl->plsqlRuntime.reset();
    m_impl->inst.unregisterSession(m_impl->sid);
    onLogoff(*m_impl);
}

std::string Session::user() const
{
    return m_impl->userName;
}

std::string Session::currentSchema() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->schemaName;
}

ConnectMode Session::connectMode() const
{
    return m_impl->mode;
}

int Session::sid() const
{
    return m_impl->sid;
}

int Session::serial() const
{
    return m_impl->serial;
}

std::string Session::nlsDateFormat() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->context.nlsDateFormat;
}

void Session::setNlsDateFormat(const std::string &format)
{
    std::lock_guard lock(m_impl->mutex);
    validateDateFormat(format);
    m_impl->context.nlsDateFormat = format;
}

int Session::busyTimeoutMs() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->busyTimeoutMs;
}

void Session::setBusyTimeoutMs(int milliseconds)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->setBusyTimeout(milliseconds);
}

}  // namespace localdb
