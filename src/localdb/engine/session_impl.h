#pragma once
// Locking of a session (SessionImpl):
//
//   lock            guards
//   --------------  ----------------------------------------------------------------------
//   mutex           everything not named below: the main connection `db` and every statement
//                   prepared on it, the transaction state, the translation cache and function
//                   glue, attached links, the PL/SQL runtime, the current schema, and each busy
//                   reader connection (its cursor reads and finalizes it only under `mutex`)
//   readersMutex    idleReaders, busyReaders; taken after `mutex` when both are wanted
//   (atomic)        breakRequested, loggedOff, the counters in `activity`
//   (none)          fields set at logon and only read after it: instance, inst, userId,
//                   userName, mode, sid, serial, dictionaryAccess, trustedLogon, baseClock
//
// Calls that may come from another thread: Session::breakExecution and ALTER SYSTEM KILL
// SESSION of another session (interrupt(): atomics, sqlite3_interrupt, readersMutex), the
// sessions of the same instance reading V$SESSION (activity, through the instance), and a
// cursor's fetch, close or destruction (they take `mutex`). The connections are opened without
// SQLite's own mutexes, so no connection may be touched outside these rules.
// Order: the access layer's session lock, then `mutex`, then readersMutex, then the instance's
// locks (sessions, SystemState). A session takes no other session's `mutex`.
#include "base/ownedMutex.h"
#include "localdb/catalog/catalog.h"
#include "localdb/engine/instance_impl.h"
#include "localdb/engine/sqlite_util.h"
#include "localdb/functions/functions.h"
#include "localdb/localdb.h"
#include "localdb/sql/ast.h"
#include "localdb/types/storage.h"

#include <sqlite3.h>

#include <array>
#include <atomic>
#include <cassert>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace localdb {

// Where a bind value goes in the SQLite statement: the parameter index, the Oracle bind name,
// and the type the value is converted to before binding (from the context it appears in).
struct BindSlot {
    int parameter = 0;
    std::string name;
    std::optional<OraType> expected;
    // A literal of an INSERT's VALUES list bound like a bind, so that the SQLite text is the
    // same for every row's statement and the value is fitted in C++.
    std::optional<Value> constant;
};

// A bind that goes straight into a column: converted and checked before binding.
struct FitSpec {
    catalog::ColumnDef column;
    std::string qualified;  // "OWNER"."T"."C" for error texts
    bool isUpdate = false;
};

// A statement translated for SQLite. Kept in the session's cache keyed by the text.
struct Translation {
    std::shared_ptr<const sql::Statement> ast;
    StatementKind kind = StatementKind::Other;
    std::vector<std::string> bindNames;
    uint64_t generation = 0;

    // Queries and DML: the SQLite text and what its parameters and result columns mean.
    std::string sqliteSql;
    std::vector<BindSlot> slots;
    std::map<int, FitSpec> fits;  // by slot index
    std::vector<ColumnInfo> columns;
    bool isDml = false;
    // DML: the table was found to have no enabled triggers (a trigger change re-translates).
    mutable bool withoutTriggers = false;
    bool forUpdate = false;  // SELECT ... FOR UPDATE: keeps the write lock until the transaction ends
    bool forUpdateNowait = false;
    bool needsWriteLock = false;  // FOR UPDATE, sequences: take the write lock like DML
    // DML that SQLite does not undo by itself when it fails part way (a column-list SET whose
    // subquery fails at a later row leaves the earlier rows changed): it runs in a savepoint.
    bool needsStatementSavepoint = false;
    // RETURNING ... INTO: a follow-up query by rowid and the binds it fills.
    std::string returningSql;
    std::vector<ColumnInfo> returningColumns;
    std::vector<std::string> returningInto;
    int64_t returningTable = -1;  // the DML target table (unique-key errors name its constraints)
    // Database links this statement reads through (schema aliases to attach).
    std::vector<std::pair<std::string, std::string>> attachments;  // alias, file
    // It reads a global temporary table, whose rows only the session's own connection holds.
    bool readsTemporary = false;
    // It reads a view of a user's own or through a database link, whose query may call PL/SQL.
    bool readsUserView = false;
    // A query that calls a stored PL/SQL function, which may change rows as it runs.
    bool callsPlsql = false;
};

// A registered SQLite function that calls one of Oracle's functions with known argument types.
struct FunctionGlue {
    const FunctionDef *function = nullptr;
    std::vector<OraType> argumentTypes;
    OraType resultType = OraType::Varchar2;
    class SessionImpl *session = nullptr;
    std::string sqliteName;
    // The arguments of the call under way, kept between calls so that a function called for
    // every row allocates nothing; a nested call of the same function uses its own.
    std::vector<Value> arguments;
    bool inCall = false;
};

class SessionImpl : public std::enable_shared_from_this<SessionImpl> {
public:
    // A client's session: it keeps its instance open.
    explicit SessionImpl(const std::shared_ptr<Instance> &instance);
    // A job queue's background session: it does not keep the instance open, so that the
    // instance closes (and stops its queue, which ends the job) once its last client lets it
    // go. The queue's stop waits for the session's end, so `impl` outlives it.
    SessionImpl(std::weak_ptr<Instance> instance, InstanceImpl &impl);
    ~SessionImpl();

    void logon(const std::string &user, const std::string &password, ConnectMode mode);

    std::weak_ptr<Instance> instance;
    std::shared_ptr<Instance> keptOpen;  // empty for a background session
    InstanceImpl &inst;
    sqlite3 *db = nullptr;
    quvo::OwnedRecursiveMutex mutex;
    // For what only the holder of `mutex` may do; checked in debug builds.
    void assertLocked() const { assert(mutex.heldByThisThread()); }

    int64_t userId = -1;
    std::string userName;
    int64_t schemaId = -1;
    std::string schemaName;
    ConnectMode mode = ConnectMode::Normal;
    int sid = 0;
    int serial = 0;
    // SELECT ANY DICTIONARY / SYSDBA: known at logon, looked up again on first use after actAs.
    mutable std::optional<bool> dictionaryAccess;
    bool hasDictionaryAccess() const;
    // Off while stored PL/SQL compiles or runs with definer rights: there only what is granted
    // to the user directly or to PUBLIC counts.
    catalog::Roles roles = catalog::Roles::Enabled;
    // On while a view's query compiles: its owner's roles do not count, yet an object seen only
    // through them is refused with ORA-01031, not reported missing.
    bool compilingView = false;
    // The views whose queries are being compiled, outermost first: one met again reads itself.
    std::vector<int64_t> viewsBeingCompiled;
    // The privileges of the user the session acts as (SYS holds them all).
    bool hasSystemPrivilege(const std::string &privilege) const;
    bool hasObjectPrivilege(int64_t objectId, const std::string &privilege) const;
    FunctionContext context;
    // The clock SYSDATE reads; each call freezes it for its statement (empty: system time).
    std::function<DateTime()> baseClock;
    std::optional<DateTime> frozenNow;
    void freezeClock();
    int busyTimeoutMs = 10000;
    bool nowait = false;  // the write lock is wanted without waiting (NOWAIT)
    std::atomic<bool> loggedOff{false};
    bool trustedLogon = false;  // a job queue session: no password to check
    bool registered = false;  // listed in V$SESSION
    std::shared_ptr<SessionActivity> activity = std::make_shared<SessionActivity>();

    // The SQLite transaction: opened by the first change (BEGIN IMMEDIATE), ended by
    // COMMIT/ROLLBACK/DDL.
    bool transactionOpen = false;
    // Whether the open transaction has written anything (triggers' and the catalog's rows count).
    bool transactionHasChanges() const { return transactionOpen && sqlite3_total_changes64(db) != changesAtBegin; }
    int64_t changesAtBegin = 0;
    std::vector<std::string> savepoints;
    std::map<int64_t, Value> currentValues;  // sequence CURRVAL by object id

    std::atomic<bool> breakRequested{false};
    // From any thread, without `mutex`: the running call ends with ORA-01013 (or as killed).
    void interrupt();
    int64_t rownumCounter = 0;  // ROWNUM of the DML statement running
    int recursiveSqlLevel = 0;  // statements and SQL-called functions running inside each other

    // --- connections for cursors that read a committed snapshot (both with `mutex` held)
    sqlite3 *acquireReader();
    void releaseReader(sqlite3 *reader);
    // A cursor stepping on the main connection for a client that reads it to its end before
    // its next call (Statement::setReadToEndBeforeNextCall). Every call of the client settles
    // it first: the rest of its rows are read into memory, so the call has the connection to
    // itself.
    struct MainConnectionCursor {
        virtual void readRest() noexcept = 0;

    protected:
        ~MainConnectionCursor() = default;
    };
    MainConnectionCursor *mainConnectionCursor = nullptr;
    void settleMainConnectionCursor()
    {
        // A statement PL/SQL runs inside a call is part of that call, never the next one.
        if (mainConnectionCursor && nestedCalls == 0)
            mainConnectionCursor->readRest();
    }
    std::mutex readersMutex;
    std::vector<sqlite3 *> idleReaders;
    std::set<sqlite3 *> busyReaders;
    // While PL/SQL runs and the session has changed nothing, its queries share one reader whose
    // read transaction stays open, instead of each opening and ending its own (most of the cost
    // of a SELECT INTO by key). The snapshot ends with the call, when the session starts to
    // write, commits or rolls back, when the call uses a package that talks to other sessions
    // (pipes, locks, jobs), and once it is kMostSnapshotAge old, so what other sessions commit
    // meanwhile is seen as soon as anything could tell that it happened.
    struct CallSnapshot {
        sqlite3 *reader = nullptr;
        int users = 0;  // cursors reading through it
        std::chrono::steady_clock::time_point began;
    };
    static constexpr std::chrono::milliseconds kMostSnapshotAge{20};
    CallSnapshot callSnapshot;
    // Readers of ended snapshots that cursors still read through, with their cursor counts.
    std::map<sqlite3 *, int> endedSnapshots;
    void endCallSnapshot();
    void endCallSnapshotLocked();  // with readersMutex held
    void returnReaderLocked(sqlite3 *reader);

    // --- translated statements and registered function glue
    std::unordered_map<std::string, std::shared_ptr<Translation>> cache;
    // INSERTs of literal values by their shape (all but the literals): a script's run of
    // distinct INSERTs into one table is bound once, each new one copying the translation
    // with its own constants.
    std::unordered_map<std::string, std::shared_ptr<const Translation>> insertShapes;
    std::shared_ptr<Translation> translation(const std::string &text);
    // Tables the binder resolved, with the columns it read and the right it checked, by
    // "privilege:schema id:user id:name as written" (a "-" after the user id: roles disabled);
    // kept until the next DDL, GRANT or REVOKE.
    struct KnownTable {
        uint64_t generation = 0;
        catalog::ObjectRef object;
        std::vector<catalog::ColumnDef> columns;
        std::string duration;  // see ResolvedObject
    };
    std::unordered_map<std::string, KnownTable> knownTables;
    // Prepared SQLite DML of statements that are gone, by SQLite text: statements whose
    // literals are bound as slots share one text, so a script's rows skip SQLite's prepare.
    sqlite3_stmt *takeIdleDml(const std::string &sqliteSql);
    void keepIdleDml(const std::string &sqliteSql, sqlite3_stmt *statement);
    std::unordered_map<std::string, sqlite3_stmt *> idleDml;
    // Whether built-in packages may be executed, by (user, roles, package), with the DDL generation
    // of the check.
    std::map<std::tuple<int64_t, catalog::Roles, std::string>, std::pair<uint64_t, bool>> executableBuiltins;
    // Prepared SQLite queries whose cursors closed, by connection and translation, until the
    // next DDL: a loop that opens the same cursor again (a PL/SQL cursor FOR loop, a
    // dictionary lookup per object) skips SQLite's prepare.
    sqlite3_stmt *takeIdleQuery(sqlite3 *connection, const Translation *translation);
    // `generation`: the DDL generation its cursor opened in.
    void keepIdleQuery(sqlite3 *connection, const std::shared_ptr<const Translation> &translation,
                       sqlite3_stmt *statement, uint64_t generation);
    // Before `connection` closes (nullptr: every connection's).
    void dropIdleQueries(sqlite3 *connection);
    struct IdleQuery {
        sqlite3_stmt *statement = nullptr;
        uint64_t generation = 0;
        std::shared_ptr<const Translation> translation;
    };
    // By the translation, which the session's cache hands to every statement of the same text
    // (held here, so that its address names no other while the query waits). An entry whose
    // statement a cursor has taken stays, empty, until the cursor gives it back.
    std::map<std::pair<sqlite3 *, const Translation *>, IdleQuery> idleQueries;
    std::vector<std::unique_ptr<FunctionGlue>> glue;
    std::map<std::string, FunctionGlue *> glueBySignature;
    // The SQLite name of a function taking `argumentTypes`, registered on every connection.
    std::string glueFunction(const FunctionDef &function, const std::vector<OraType> &argumentTypes,
                             OraType resultType);
    void configureConnection(sqlite3 *connection);

    // --- transactions
    void checkAlive() const;
    void beginWrite(bool nowait = false);  // BEGIN IMMEDIATE when none is open
    void commit();
    void rollback();
    void savepoint(const std::string &name);
    void rollbackTo(const std::string &name);
    // Runs `work` as one statement: it undoes only itself when it fails. A savepoint that
    // cannot be made or released fails the statement with its ORA error, undone.
    template <class Work> void atomically(Work &&work);
    // How `inTransaction` runs a piece of work; the callers pick one of the rules below.
    struct TransactionRules {
        bool commitsPending = false;     // what the caller had open is committed first, as DDL does
        bool changesDefinitions = false; // cached translations are rebuilt afterwards, also after a failure
        bool locksSession = false;       // takes the session's lock: for callers outside a call on the session
    };
    // Runs `work` (called with the connection when it takes one) in a write transaction
    // that is committed when it succeeds and rolled back when it fails.
    template <class Work> void inTransaction(const TransactionRules &rules, Work &&work);
    // The transaction verbs that run around every statement and block, prepared once per
    // connection: parsing them each time cost more than running them.
    enum class Control {
        Begin,
        Commit,
        Rollback,
        StatementSavepoint,
        StatementRelease,
        StatementRollback,
        BlockSavepoint,
        BlockRelease,
        BlockRollback,
        Count
    };
    // Runs one of them on the main connection; SQLITE_OK or the failure's code (the
    // connection's error message tells the rest).
    int runControl(Control verb);
    // Rolls back to a savepoint (a statement's or a block's) and releases it; when SQLite
    // cannot, the whole transaction is rolled back rather than keeping part of a failed step.
    void undoTo(Control rollbackTo, Control release);
    // Whether a statement that writes is running on the main connection (DML that calls a
    // function which runs DML of its own): SQLite opens no savepoint inside it.
    bool writeInProgress();
    // Drops the prepared verbs: BEGIN IMMEDIATE names the databases attached when it was prepared.
    void forgetControlStatements();
    std::array<sqlite3_stmt *, static_cast<size_t>(Control::Count)> controlStatements{};
    void setBusyTimeout(int milliseconds);
    // Prepares a statement for a call on this session: clears a stale break request.
    // Statements that PL/SQL runs inside a call keep a break that arrived meanwhile.
    void startCall()
    {
        // Written only when set: a locked store on every call costs more than the test.
        if (nestedCalls == 0 && breakRequested.load(std::memory_order_acquire))
            breakRequested = false;
    }
    int nestedCalls = 0;  // PL/SQL running on this session (blocks, triggers, functions in SQL)
    // The session's PL/SQL state (package state, DBMS_OUTPUT, units): see plsql/engine_runtime.cpp.
    // It holds statements that hold the session, so logoff releases it.
    std::shared_ptr<void> plsqlRuntime;
    void setCurrentSchema(const std::string &schema);
    // Runs what follows with `user`'s privileges and schema (definer rights) until the
    // returned handle is released; stored PL/SQL does so with `roles` disabled.
    std::shared_ptr<void> actAs(const catalog::UserRef &user, catalog::Roles roles = catalog::Roles::Enabled);
    // Runs what follows with the privileges a view's query reads with, until the returned
    // handle is released: those `owner` holds directly or through PUBLIC. The schema stays.
    std::shared_ptr<void> asViewOwner(const catalog::UserRef &owner);

    // --- global temporary tables (temporary_tables.cpp): the session keeps its rows in copies of
    // its own in its connection's temp schema, so no other session sees them and they go with
    // the session; views over them get copies there too. Each is named "gtt:<object id>".
    struct TemporaryObject {
        std::vector<std::string> creates;  // the statements that make it, in order
        bool emptiedAtCommit = false;      // ON COMMIT DELETE ROWS
    };
    std::map<std::string, TemporaryObject> temporaryObjects;
    // The session's copy of a global temporary table, made (or made again, keeping the rows of
    // the columns that stay, after its definition changed) when the binder meets it; `duration`
    // SYS$TRANSACTION empties it at each commit.
    std::string temporaryTable(const catalog::ObjectRef &table, const std::string &duration);
    // Makes `name` in the temp schema by `creates` unless it is there as they make it; returns
    // its qualified name.
    std::string keepTemporary(const std::string &name, const std::vector<std::string> &creates, bool emptiedAtCommit,
                              bool keepsRows);
    void dropTemporary(const std::string &name);
    // A rollback also undoes the making of copies made inside the transaction: they are made
    // again, as statements kept prepared name them.
    void restoreTemporaryObjects();
    int emptyTransactionTemporaryTables();  // before COMMIT: SQLite's result code
    void dropTemporaryObjects();            // at logoff

    // --- database links to other local instances: attached under an alias on every connection
    std::map<std::string, std::string> attached;  // instance file -> alias
    std::string attach(const std::string &databaseFile);
    // Attaches the instances the session's links lead to (at logon and after DDL, as SQLite
    // cannot attach inside a transaction).
    void attachLinks();
    // The users the session's open links act as, by link (see openLink).
    std::map<std::string, catalog::UserRef> openLinks;
};

// After the password: an open account (ORA-28000) with CREATE SESSION (ORA-01045), in the
// catalog of `database` (an attached instance's alias, or main).
void checkAccount(sqlite3 *db, const catalog::UserRef &user, const std::string &database = "main");

// A database link as the catalog keeps it, with the instance folder it leads to.
struct LinkTarget {
    int64_t ownerId = -1;     // the user, or PUBLIC
    std::string name;
    std::string user;         // CONNECT TO user, empty for the current user
    std::string password;     // enciphered (see encipherLinkPassword), empty without CONNECT TO
    std::string folder;       // the target instance's folder
    bool self = false;        // the link leads back to this instance
};
// Finds the session's (or a PUBLIC) link; ORA-02019 when there is none.
LinkTarget findLink(SessionImpl &session, const std::string &name, int line = 0, int column = 0);
// The folder of the instance a link's USING text names: nothing for this instance, else the
// alias of a sibling instance, never a path (ORA-12154).
std::string linkFolder(const InstanceImpl &instance, const std::string &usingText, bool &self);
// The user the link acts as on its target (`database`: the target's alias, or main), logged on
// as a session would be the first time the session uses the link: the link's user and
// password (ORA-01017), never SYS (ORA-28009), an open account with CREATE SESSION. A link
// without CONNECT TO acts as the session's own user.
catalog::UserRef openLink(SessionImpl &session, const LinkTarget &link, const std::string &database);

template <class Work> void SessionImpl::atomically(Work &&work)
{
    // Without its savepoint the statement could not be undone alone: it does not run. Inside
    // a running write statement SQLite opens none, and needs none: what fails here fails that
    // statement, which SQLite undoes whole.
    const int opened = runControl(Control::StatementSavepoint);
    if (opened != SQLITE_OK && !(opened == SQLITE_BUSY && writeInProgress()))
        sqlite::fail(db, opened);
    if (opened != SQLITE_OK) {
        work();
        return;
    }
    try {
        work();
    } catch (...) {
        undoTo(Control::StatementRollback, Control::StatementRelease);
        throw;
    }
    if (const int rc = runControl(Control::StatementRelease); rc != SQLITE_OK) {
        // Still inside the savepoint: the statement is undone and fails.
        undoTo(Control::StatementRollback, Control::StatementRelease);
        sqlite::fail(db, rc);
    }
}

// DDL: commits what went before and what it changed; names may mean something else afterwards.
inline constexpr SessionImpl::TransactionRules kAsDdl{.commitsPending = true, .changesDefinitions = true};

template <class Work> void SessionImpl::inTransaction(const TransactionRules &rules, Work &&work)
{
    std::unique_lock lock(mutex, std::defer_lock);
    if (rules.locksSession)
        lock.lock();
    if (rules.commitsPending)
        commit();
    beginWrite();
    try {
        if constexpr (std::is_invocable_v<Work, sqlite3 *>)
            work(db);
        else
            work();
        commit();
    } catch (...) {
        rollback();
        if (rules.changesDefinitions)
            inst.bumpDdlGeneration();
        throw;
    }
    if (rules.changesDefinitions)
        inst.bumpDdlGeneration();
}

class StatementImpl {
public:
    StatementImpl(std::shared_ptr<SessionImpl> session, std::string text);

    std::shared_ptr<SessionImpl> session;
    std::string text;
    std::shared_ptr<Translation> translated;
    std::map<std::string, Value> binds;
    std::map<std::string, Value> outBinds;
    // RETURNING INTO: every row's value of each bind, in the order the rows were changed.
    std::map<std::string, std::vector<Value>> returned;
    bool singleRowReturning = false;  // see Statement::setSingleRowReturning
    bool readToEndBeforeNextCall = false;  // see Statement::setReadToEndBeforeNextCall
    int64_t rowsProcessed = 0;
    ExecuteStatus status = ExecuteStatus::Success;
    std::shared_ptr<Cursor> cursor;
    std::shared_ptr<Cursor> spareCursor;  // see Statement::executeToCursor
    sqlite3_stmt *prepared = nullptr;  // for DML on the main connection, reused
    const Translation *preparedFor = nullptr;
    bool preparedMidRun = false;  // `prepared` was stepped and not reset since
    std::vector<StoredValue> boundStorage;  // bound without a copy; lives until the next execute
    // The value in `binds` of each slot of `slotValuesFor`, found once: a bind of a name
    // already bound replaces the value in place, so only a new name or a new translation
    // (both clear slotValuesFor) makes them look again.
    std::vector<const Value *> slotValues;
    const std::vector<BindSlot> *slotValuesFor = nullptr;
    // The binds in the order they were first bound, and where the next bind is expected: a
    // caller that binds the same names in the same order for every row finds each by one
    // comparison. `plain`: the name is as a caller may spell it (normalizing leaves it).
    struct BindInOrder {
        std::map<std::string, Value>::iterator place;
        bool plain = false;
    };
    std::vector<BindInOrder> bindOrder;
    size_t nextBind = 0;

    ~StatementImpl();
    void setBind(const std::string &name, Value &&value);
    void execute();
    std::shared_ptr<Cursor> executeToCursor(std::shared_ptr<Cursor> spare);
    int executeForRow(std::vector<Value> &row);

private:
    void call();
    void run();
    void executeQuery();
    // executeForRow's query: up to two rows read straight from the SQLite statement.
    void readSingleRow(std::vector<Value> &row);
    std::vector<Value> *singleRow = nullptr;  // set while executeForRow runs
    int singleRowCount = 0;
    void executeDml();
    void changeRows();
    // One SQLite statement of the DML (MERGE has two); `reuse` keeps it prepared for the next run.
    void runDmlPart(const std::string &sql, bool reuse);
    void bindSlots(sqlite3_stmt *statement, const std::vector<BindSlot> &slots);
    const Value &bindValueFor(const std::string &name) const;
};

// Opens a query result as a cursor. Without uncommitted changes of the session the rows
// come lazily from a reader connection's snapshot; otherwise they are read at once.
// `reusable`, a closed cursor of the session's that nobody else holds, is opened again in
// place of a new one. `readToEnd`: the client reads every row before its next call, so the
// rows may come lazily from the main connection (see SessionImpl::MainConnectionCursor).
std::shared_ptr<Cursor> openCursor(SessionImpl &session, const std::shared_ptr<const Translation> &translation,
                                   const std::function<void(sqlite3_stmt *)> &bind,
                                   std::shared_ptr<Cursor> reusable = nullptr, bool readToEnd = false);

// Normalizes a bind name: upper-cased unless quoted, without the colon.
std::string normalizeBindName(const std::string &name);
// Whether normalizeBindName leaves `name` as it is (names as bindNames() gives them).
bool isNormalizedBindName(const std::string &name);

// One level of recursive SQL: a statement run by PL/SQL that a statement called (a trigger,
// a function in a query, EXECUTE IMMEDIATE). Oracle stops a runaway recursion at 50 levels
// with ORA-00036; the session goes on as the levels unwind.
class RecursiveSqlLevel {
public:
    static constexpr int kMaximum = 50;
    explicit RecursiveSqlLevel(SessionImpl &session);
    ~RecursiveSqlLevel() { --m_session.recursiveSqlLevel; }
    RecursiveSqlLevel(const RecursiveSqlLevel &) = delete;
    RecursiveSqlLevel &operator=(const RecursiveSqlLevel &) = delete;

private:
    SessionImpl &m_session;
};

}  // namespace localdb
