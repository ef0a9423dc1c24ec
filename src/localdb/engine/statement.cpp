#include "localdb/engine/cursor_rows.h"
#include "localdb/engine/ddl.h"
#include "localdb/engine/session_impl.h"
#include "localdb/engine/sql_functions.h"
#include "localdb/engine/sqlite_util.h"
#include "localdb/instance/server_calls.h"
#include "localdb/plsql/engine_runtime.h"
#include "localdb/stack_guard.h"
#include "localdb/types/datetime.h"
#include "localdb/types/storage.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstring>
#include <typeinfo>

namespace localdb {

namespace {

// Statements the binder accepted that SQLite's own limits refuse: about 30 nested function
// calls or 90 nested parentheses (its parser's stack), 127 arguments of a function, a row
// of values where a single value belongs. Each gets the error Oracle gives for the nearest
// thing, not an internal error.
void refuseBeyondSqliteLimits(const std::string &message)
{
    if (message == "parser stack overflow" || message.rfind("Expression tree is too large", 0) == 0)
        checkSqlNesting(true);
    if (message.rfind("too many arguments on function", 0) == 0)
        raise(939);
    if (message == "row value misused")
        raise(907);
}

// The binder checked every name of the statement itself, so a missing table or column is one
// that a view used and that is gone since: ORA-04063. SQLite may tell only when the statement
// steps, on a connection that had not yet seen the DROP.
void raiseIfAViewLostItsTable(const std::string &message)
{
    if (message.rfind("no such table", 0) == 0 || message.rfind("no such column", 0) == 0)
        raise(4063, {"view"});
}

// Marks the session ACTIVE in V$SESSION while a call runs, a fetch included. The statements
// PL/SQL runs inside the call leave the mark alone: the session stays ACTIVE until the call
// itself ends.
class ActiveCall {
public:
    explicit ActiveCall(SessionImpl &session) : m_session(session), m_outermost(session.nestedCalls == 0)
    {
        if (m_outermost)
            mark(true);
    }
    ~ActiveCall()
    {
        if (m_outermost)
            mark(false);
    }

private:
    void mark(bool active)
    {
        // The coarse clock is cheap and fine for V$SESSION's LAST_CALL_ET in seconds.
        timespec coarse{};
        clock_gettime(CLOCK_REALTIME_COARSE, &coarse);
        // Other threads read each field on its own for V$SESSION: no ordering is needed, and
        // every fetch of a row marks twice, where each ordered store would be a locked exchange.
        SessionActivity &activity = *m_session.activity;
        activity.active.store(active, std::memory_order_relaxed);
        activity.lastCallTime.store(static_cast<int64_t>(coarse.tv_sec) * 1000000 + coarse.tv_nsec / 1000,
                                    std::memory_order_relaxed);
    }
    SessionImpl &m_session;
    const bool m_outermost;
};

// Prepares `sql` on `connection`; a function glue that this session has not met yet (one
// used inside a view or a trigger) is registered and the prepare retried.
sqlite3_stmt *prepareOn(SessionImpl &session, sqlite3 *connection, const std::string &sql)
{
    for (int attempt = 0; attempt < 64; ++attempt) {
        sqlite3_stmt *statement = nullptr;
        int rc = sqlite3_prepare_v2(connection, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
        if (rc == SQLITE_OK)
            return statement;
        std::string message = sqlite3_errmsg(connection);
        const char *prefix = "no such function: ";
        if (message.rfind(prefix, 0) == 0 && message.find("ldbf__") != std::string::npos) {
            registerGlueFromSql(session, message.substr(std::strlen(prefix)) + "(");
            continue;
        }
        raiseIfAViewLostItsTable(message);
        refuseBeyondSqliteLimits(message);
        sqlite::fail(connection, rc);
    }
    raise(600, {"[prepare]"});
}

// The column is read as its sqlite3_value: each sqlite3_column_* call would check the
// statement and take the connection's mutex again, and only the holder of the session's
// lock steps or reads the statement.
void readColumn(sqlite3_stmt *statement, int column, OraType type, Value &into)
{
    sqlite3_value *stored = sqlite3_column_value(statement, column);
    if (type == OraType::RefCursor && sqlite3_value_type(stored) == SQLITE_BLOB) {
        into = Value::cursor(decodeCursorRows(static_cast<const char *>(sqlite3_value_blob(stored)),
                                              static_cast<size_t>(sqlite3_value_bytes(stored))));
        return;
    }
    assignValue(into, stored, type);
}

// Steps a query: true with a row to read, false at its end; a failure raised as Oracle's.
bool stepQuery(sqlite3 *connection, sqlite3_stmt *statement)
{
    const int rc = sqlite3_step(statement);
    if (rc == SQLITE_DONE)
        return false;
    if (rc != SQLITE_ROW) {
        raiseIfAViewLostItsTable(sqlite3_errmsg(connection));
        sqlite::fail(connection, rc);
    }
    return true;
}

void readRow(sqlite3_stmt *statement, const std::vector<ColumnInfo> &columns, std::vector<Value> &row)
{
    row.resize(columns.size());
    for (size_t i = 0; i < columns.size(); ++i)
        readColumn(statement, static_cast<int>(i), columns[i].type, row[i]);
}

// A reader's snapshot is what the session sees as long as its transaction has changed
// nothing: the write lock it may hold keeps others from committing meanwhile. A query that
// takes the write lock itself (FOR UPDATE, sequences) runs on the session's connection.
// Temporary tables' rows are only on the session's connection.
bool readsOnSessionConnection(const SessionImpl &session, const Translation &translation)
{
    return translation.readsTemporary ||
           (session.transactionOpen && (session.transactionHasChanges() || translation.needsWriteLock));
}

// The query's statement on `connection`: one it ran before, or prepared anew.
sqlite3_stmt *idleOrPrepared(SessionImpl &session, sqlite3 *connection, const Translation &translation)
{
    if (sqlite3_stmt *idle = session.takeIdleQuery(connection, &translation))
        return idle;
    return prepareOn(session, connection, translation.sqliteSql);
}

class SqliteCursor final : public Cursor, private SessionImpl::MainConnectionCursor {
public:
    SqliteCursor(std::shared_ptr<SessionImpl> session, std::shared_ptr<const Translation> translation)
        : m_session(std::move(session)), m_translation(std::move(translation))
    {
    }
    ~SqliteCursor() override { close(); }

    // Whether openCursor may open this one again for `translation` of `session`: closed, and
    // the caller's reference the only one.
    static SqliteCursor *reusable(const std::shared_ptr<Cursor> &cursor, const SessionImpl &session)
    {
        if (!cursor || typeid(*cursor) != typeid(SqliteCursor) || cursor.use_count() != 1)
            return nullptr;
        auto *own = static_cast<SqliteCursor *>(cursor.get());
        return own->m_open || own->m_session.get() != &session ? nullptr : own;
    }

    // Readies a closed cursor for its next open; the rows' storage is kept.
    void reset(const std::shared_ptr<const Translation> &translation)
    {
        if (m_translation != translation)
            m_translation = translation;
        m_materialized = false;
        m_rows.clear();
        m_next = 0;
        m_hasPending = false;
    }

    void open(sqlite3 *connection, bool reader, sqlite3_stmt *statement, bool materialize)
    {
        m_generation = m_session->inst.ddlGeneration();
        m_connection = connection;
        m_reader = reader;
        m_statement = statement;
        m_open = true;
        m_failure = nullptr;
        try {
            if (materialize) {
                // A row apiece: one block for a large result would be moved and faulted in
                // again each time it grows.
                std::vector<Value> row;
                while (step(row)) {
                    m_rows.push_back(std::move(row));
                    row.clear();
                }
                m_materialized = true;
                finalizeStatement();
            } else {
                m_hasPending = step(m_pending);
                if (!m_hasPending)
                    finalizeStatement();
                else if (connection == m_session->db)
                    m_session->mainConnectionCursor = this;
            }
        } catch (...) {
            close();
            throw;
        }
    }

    const std::vector<ColumnInfo> &columns() const override { return m_translation->columns; }
    bool isOpen() const override { return m_open; }

    bool fetch(std::vector<Value> &row) override
    {
        std::lock_guard lock(m_session->mutex);
        if (!m_open)
            raise(1001);
        if (m_session->mainConnectionCursor != this)
            m_session->settleMainConnectionCursor();
        if (m_materialized) {
            if (m_next >= m_rows.size()) {
                // The rows came before the error that ended their reading early.
                if (std::exception_ptr failure = std::exchange(m_failure, nullptr))
                    std::rethrow_exception(failure);
                return false;
            }
            row = std::move(m_rows[m_next++]);
            return true;
        }
        if (m_hasPending) {
            row = std::move(m_pending);
            m_hasPending = false;
            return true;
        }
        if (!m_statement)
            return false;
        m_session->startCall();
        ActiveCall active(*m_session);
        try {
            if (step(row))
                return true;
        } catch (...) {
            finalizeStatement();
            throw;
        }
        finalizeStatement();
        return false;
    }

    // From any thread: the statement lives on a connection of the session, which only the
    // holder of the session's lock may touch.
    void close() override
    {
        std::lock_guard lock(m_session->mutex);
        finalizeStatement();
        m_rows.clear();
        m_open = false;
    }

private:
    // With the session's lock held, from the client's next call: the rows left, into memory.
    void readRest() noexcept override
    {
        m_session->mainConnectionCursor = nullptr;
        m_next = 0;
        m_rows.clear();
        try {
            if (m_hasPending) {
                m_hasPending = false;
                m_rows.push_back(std::move(m_pending));
            }
            std::vector<Value> row;
            while (m_statement && step(row)) {
                m_rows.push_back(std::move(row));
                row.clear();
            }
        } catch (...) {
            m_failure = std::current_exception();
        }
        m_materialized = true;
        finalizeStatement();
    }

    bool step(std::vector<Value> &row)
    {
        m_session->assertLocked();
        if (!stepQuery(m_connection, m_statement))
            return false;
        readRow(m_statement, columns(), row);
        ++m_fetched;
        return true;
    }

    void finalizeStatement()
    {
        m_session->assertLocked();
        if (m_fetched > 0) {
            int64_t rows = m_fetched;
            SessionActivity::add(m_session->activity->consistentGets, rows);
            m_fetched = 0;
        }
        if (m_session->mainConnectionCursor == this)
            m_session->mainConnectionCursor = nullptr;
        if (m_statement) {
            m_session->keepIdleQuery(m_connection, m_translation, m_statement, m_generation);
            m_statement = nullptr;
        }
        if (m_reader && m_connection) {
            m_session->releaseReader(m_connection);
            m_connection = nullptr;
        }
    }

    std::shared_ptr<SessionImpl> m_session;
    // Its columns, and the key its statement is kept under for the next cursor of the same query.
    std::shared_ptr<const Translation> m_translation;
    sqlite3 *m_connection = nullptr;
    bool m_reader = false;
    sqlite3_stmt *m_statement = nullptr;
    uint64_t m_generation = 0;  // of the catalog it was prepared against
    std::atomic<bool> m_open{false};  // isOpen() asks without the lock
    bool m_materialized = false;
    std::vector<std::vector<Value>> m_rows;  // read at open
    size_t m_next = 0;
    bool m_hasPending = false;
    int64_t m_fetched = 0;  // rows read since the last report to V$SESS_IO
    std::vector<Value> m_pending;
    std::exception_ptr m_failure;  // what ended readRest early, for the fetch after its rows
};

// Names the unique or primary key constraint that SQLite reports by its columns.
[[noreturn]] void raiseUniqueViolation(SessionImpl &session, int64_t table, const std::string &message)
{
    std::vector<std::string> columns;
    size_t colon = message.find(": ");
    std::string list = colon == std::string::npos ? "" : message.substr(colon + 2);
    size_t start = 0;
    while (start < list.size()) {
        size_t comma = list.find(", ", start);
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        columns.push_back(item.substr(item.rfind('.') + 1));
        if (comma == std::string::npos)
            break;
        start = comma + 2;
    }
    std::sort(columns.begin(), columns.end());
    sqlite::Statement query(session.db, "SELECT k.con_id, u.name, k.name FROM cat_constraint k "
                                        "JOIN cat_user u ON u.user_id = k.owner_id "
                                        "WHERE k.obj_id = ? AND k.type IN ('P', 'U') AND k.status = 'ENABLED'");
    query.bind(1, table);
    while (query.step()) {
        sqlite::Statement keyColumns(session.db, "SELECT column_name FROM cat_cons_column WHERE con_id = ?");
        keyColumns.bind(1, query.integer(0));
        std::vector<std::string> names;
        while (keyColumns.step())
            names.push_back(keyColumns.text(0));
        std::sort(names.begin(), names.end());
        if (names == columns)
            raise(1, {query.text(1), query.text(2)});
    }
    // A unique index without a constraint.
    raise(1, {session.schemaName, std::string("SYS_C00") + std::to_string(table)});
}

}  // namespace

std::shared_ptr<Cursor> openCursor(SessionImpl &session, const std::shared_ptr<const Translation> &translation,
                                   const std::function<void(sqlite3_stmt *)> &bind, std::shared_ptr<Cursor> reusable,
                                   bool readToEnd)
{
    session.assertLocked();
    const bool materialize = readsOnSessionConnection(session, *translation);
    // Outside a transaction and any PL/SQL (a function called from the query, or from a view
    // it reads, may change rows), a result its client reads to the end right away needs no
    // snapshot of its own: the main connection's read of it is one.
    const bool onMain = materialize ||
                        (readToEnd && !session.transactionOpen && session.nestedCalls == 0 &&
                         !session.mainConnectionCursor && !translation->readsUserView && !translation->callsPlsql);
    sqlite3 *connection = onMain ? session.db : session.acquireReader();
    SqliteCursor *again = SqliteCursor::reusable(reusable, session);
    sqlite3_stmt *statement = nullptr;
    try {
        statement = idleOrPrepared(session, connection, *translation);
        bind(statement);
    } catch (...) {
        sqlite3_finalize(statement);
        if (!onMain)
            session.releaseReader(connection);
        throw;
    }
    if (again) {
        again->reset(translation);
        again->open(connection, !onMain, statement, materialize);
        return reusable;
    }
    auto cursor = std::make_shared<SqliteCursor>(session.shared_from_this(), translation);
    cursor->open(connection, !onMain, statement, materialize);
    return cursor;
}

StatementImpl::StatementImpl(std::shared_ptr<SessionImpl> sessionIn, std::string textIn)
    : session(std::move(sessionIn)), text(std::move(textIn))
{
}

StatementImpl::~StatementImpl()
{
    std::lock_guard lock(session->mutex);
    if (prepared && preparedFor == translated.get())
        session->keepIdleDml(translated->sqliteSql, prepared);
    else
        sqlite3_finalize(prepared);
}

const Value &StatementImpl::bindValueFor(const std::string &name) const
{
    auto found = binds.find(name);
    if (found == binds.end())
        raise(1008);
    return found->second;
}

void StatementImpl::bindSlots(sqlite3_stmt *statement, const std::vector<BindSlot> &slots)
{
    boundStorage.resize(slots.size());
    if (slotValuesFor != &slots) {
        slotValuesFor = nullptr;
        slotValues.resize(slots.size());
        for (size_t i = 0; i < slots.size(); ++i)
            slotValues[i] = slots[i].constant ? &*slots[i].constant : &bindValueFor(slots[i].name);
        slotValuesFor = &slots;
    }
    // A bind SQLite refuses (too big, out of memory) fails the statement: never a NULL in its
    // place. A parameter the statement lacks (SQLITE_RANGE) is no value lost: each part of a
    // statement run as several SQLite statements holds only the parameters it uses.
    const bool faultsInjected = session->inst.system().anyStepFaults;
    auto check = [&](int rc) {
        if (faultsInjected && rc == SQLITE_OK)
            rc = injectedStepResult(*session, "BIND");
        if (rc != SQLITE_OK && rc != SQLITE_RANGE)
            sqlite::fail(session->db, rc);
    };
    auto fit = translated->fits.begin();
    for (size_t i = 0; i < slots.size(); ++i) {
        const BindSlot &slot = slots[i];
        const Value &bound = *slotValues[i];
        while (fit != translated->fits.end() && fit->first < static_cast<int>(i))
            ++fit;
        if (fit != translated->fits.end() && fit->first == static_cast<int>(i)) {
            const FitSpec &spec = fit->second;
            if (storesAsIs(bound, spec.column)) {
                // The value stays in `binds` until the statement has run: bound without a copy.
                if (bound.isNull())
                    check(sqlite3_bind_null(statement, slot.parameter));
                else if (bound.isCharacter())
                    check(sqlite3_bind_text64(statement, slot.parameter, bound.asText().data(), bound.asText().size(),
                                              SQLITE_STATIC, SQLITE_UTF8));
                else if (bound.type() == OraType::Number && bound.asNumber().isInteger)
                    check(sqlite3_bind_int64(statement, slot.parameter, bound.asNumber().integer));
                else if (bound.type() == OraType::Number && !bound.asNumber().isWide)
                    check(sqlite3_bind_double(statement, slot.parameter, bound.asNumber().real));
                else
                    check(bindValue(statement, slot.parameter, bound));
                continue;
            }
            StoredValue &stored = boundStorage[i];
            stored = toStored(fitValue(bound, spec.column, spec.qualified, spec.isUpdate, session->context), spec.column.type);
            switch (stored.kind) {
            case StoredValue::Kind::Text:
                check(sqlite3_bind_text64(statement, slot.parameter, stored.bytes.data(), stored.bytes.size(), SQLITE_STATIC,
                                          SQLITE_UTF8));
                break;
            case StoredValue::Kind::Blob:
                check(sqlite3_bind_blob64(statement, slot.parameter, stored.bytes.data(), stored.bytes.size(), SQLITE_STATIC));
                break;
            default:
                check(bindStored(statement, slot.parameter, stored));
            }
            continue;
        }
        if (slot.expected && !bound.isNull() && bound.type() != *slot.expected &&
            !(bound.isCharacter() && (*slot.expected == OraType::Varchar2 || *slot.expected == OraType::Char)))
            check(bindValue(statement, slot.parameter, convert(bound, *slot.expected, session->context)));
        else if (!bound.isNull() && bound.type() == OraType::Number && bound.asNumber().isInteger)
            check(sqlite3_bind_int64(statement, slot.parameter, bound.asNumber().integer));  // a key, most often
        else
            check(bindValue(statement, slot.parameter, bound));
    }
}

void StatementImpl::execute()
{
    std::lock_guard lock(session->mutex);
    call();
}

std::shared_ptr<Cursor> StatementImpl::executeToCursor(std::shared_ptr<Cursor> spare)
{
    std::lock_guard lock(session->mutex);
    spareCursor = std::move(spare);
    try {
        call();
    } catch (...) {
        spareCursor.reset();
        throw;
    }
    spareCursor.reset();
    return std::move(cursor);
}

int StatementImpl::executeForRow(std::vector<Value> &row)
{
    std::lock_guard lock(session->mutex);
    // A function the query calls may run this same statement again: each run keeps its own.
    std::vector<Value> *const outer = std::exchange(singleRow, &row);
    singleRowCount = 0;
    try {
        call();
    } catch (...) {
        singleRow = outer;
        throw;
    }
    singleRow = outer;
    return singleRowCount;
}

void StatementImpl::call()
{
    session->checkAlive();
    session->settleMainConnectionCursor();
    session->startCall();
    beforeCall(*session, text);
    try {
        RecursiveSqlLevel level(*session);
        run();
    } catch (Error &error) {
        afterFailedCall(*session, error);
        throw;
    }
}

void StatementImpl::run()
{
    ActiveCall active(*session);
    SessionActivity::add(session->activity->blockGets, 1);
    if (translated->generation != session->inst.ddlGeneration()) {
        translated = session->translation(text);
        slotValuesFor = nullptr;
        sqlite3_finalize(prepared);
        prepared = nullptr;
    }
    rowsProcessed = 0;
    status = ExecuteStatus::Success;
    // SYSDATE and SYSTIMESTAMP are one value throughout a statement.
    session->freezeClock();
    outBinds.clear();
    returned.clear();
    const Translation &t = *translated;
    if (t.kind == StatementKind::Query) {
        executeQuery();
        return;
    }
    if (t.isDml) {
        executeDml();
        return;
    }
    status = executeOther(*session, *t.ast, binds, outBinds);
}

void StatementImpl::executeQuery()
{
    std::shared_ptr<Cursor> reusable = std::move(cursor);
    if (reusable)
        reusable->close();
    if (spareCursor)
        reusable = std::move(spareCursor);
    bool wasOpen = session->transactionOpen;
    if (translated->needsWriteLock)
        session->beginWrite(translated->forUpdateNowait);
    if (singleRow) {
        cursor = std::move(reusable);  // closed, for a later execute to fill again
        readSingleRow(*singleRow);
    } else {
        cursor = openCursor(
            *session, translated, [&](sqlite3_stmt *statement) { bindSlots(statement, translated->slots); },
            std::move(reusable), readToEndBeforeNextCall);
    }
    // A query that only advanced sequences keeps them advanced, as Oracle's sequences are
    // outside transactions; FOR UPDATE keeps its lock.
    if (!wasOpen && translated->needsWriteLock && !translated->forUpdate)
        session->commit();
}

// The connection and snapshot are chosen as openCursor chooses them; the statement goes back
// to the session's idle queries as soon as a second row (or none) settles the count, so a
// SELECT ... INTO by key costs no cursor and no further call.
void StatementImpl::readSingleRow(std::vector<Value> &row)
{
    SessionImpl &s = *session;
    const Translation &t = *translated;
    const bool onMain = readsOnSessionConnection(s, t);
    sqlite3 *connection = onMain ? s.db : s.acquireReader();
    const uint64_t generation = s.inst.ddlGeneration();
    sqlite3_stmt *statement = nullptr;
    int read = 0;
    try {
        statement = idleOrPrepared(s, connection, t);
        bindSlots(statement, t.slots);
        for (; read < 2 && stepQuery(connection, statement); ++read) {
            if (read == 0)
                readRow(statement, t.columns, row);
        }
    } catch (...) {
        if (statement)
            s.keepIdleQuery(connection, translated, statement, generation);
        if (!onMain)
            s.releaseReader(connection);
        throw;
    }
    s.keepIdleQuery(connection, translated, statement, generation);
    if (!onMain)
        s.releaseReader(connection);
    if (read > 0)
        SessionActivity::add(s.activity->consistentGets, read);
    singleRowCount = read;
}

void StatementImpl::executeDml()
{
    const Translation &t = *translated;
    session->beginWrite();
    session->rownumCounter = 0;
    // A bind of RETURNING INTO is set even when no row changed: NULL, with no values.
    for (size_t i = 0; i < t.returningInto.size(); ++i) {
        returned[t.returningInto[i]];
        outBinds[t.returningInto[i]] = Value::null(t.returningColumns[i].type);
    }
    if (singleRowReturning && !t.returningInto.empty()) {
        // Oracle fails the statement, and so undoes it, when single values cannot hold every row.
        session->atomically([&] {
            changeRows();
            if (returned.at(t.returningInto.front()).size() > 1)
                raise(1422);
        });
    } else {
        changeRows();
    }
    for (const auto &[name, values] : returned) {
        if (!values.empty())
            outBinds[name] = values.front();
    }
}

void StatementImpl::changeRows()
{
    const Translation &t = *translated;
    // A table with enabled triggers takes the statement row by row.
    if (!t.withoutTriggers) {
        bool tableHasTriggers = true;
        auto rows = plsql::runDmlWithTriggers(*session, *this, *t.ast, binds, tableHasTriggers);
        t.withoutTriggers = !tableHasTriggers;
        if (rows) {
            rowsProcessed = *rows;
            return;
        }
    }
    struct CountChanges {
        StatementImpl &statement;
        ~CountChanges()
        {
            int64_t rows = statement.rowsProcessed;
            SessionActivity::add(statement.session->activity->blockChanges, rows);
        }
    } countChanges{*this};
    if (t.sqliteSql.find(";\n") == std::string::npos) {
        if (t.needsStatementSavepoint)
            session->atomically([&] { runDmlPart(t.sqliteSql, true); });
        else
            runDmlPart(t.sqliteSql, true);
        return;
    }
    session->atomically([&] {
        size_t start = 0;
        while (start < t.sqliteSql.size()) {
            size_t end = t.sqliteSql.find(";\n", start);
            runDmlPart(t.sqliteSql.substr(start, end == std::string::npos ? std::string::npos : end - start), false);
            if (end == std::string::npos)
                break;
            start = end + 2;
        }
    });
}

void StatementImpl::runDmlPart(const std::string &sql, bool reuse)
{
    const Translation &t = *translated;
    sqlite3_stmt *statement = nullptr;
    if (reuse && prepared && preparedFor == &t) {
        statement = prepared;
        if (preparedMidRun)
            sqlite3_reset(statement);  // a RETURNING value failed to convert: the run never ended
    } else {
        statement = reuse ? session->takeIdleDml(sql) : nullptr;
        if (!statement)
            statement = prepareOn(*session, session->db, sql);
        if (reuse) {
            sqlite3_finalize(prepared);
            prepared = statement;
            preparedFor = &t;
        }
    }
    try {
        bindSlots(statement, t.slots);
        preparedMidRun = reuse;
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            for (size_t i = 0; i < t.returningInto.size(); ++i)
                returned[t.returningInto[i]].push_back(
                    columnValue(statement, static_cast<int>(i), t.returningColumns[i].type));
        }
        if (rc != SQLITE_DONE) {
            int extended = sqlite3_extended_errcode(session->db);
            std::string message = sqlite3_errmsg(session->db);
            sqlite3_reset(statement);
            if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY)
                raiseUniqueViolation(*session, t.returningTable, message);
            sqlite::fail(session->db, rc);
        }
        rowsProcessed += sqlite3_changes64(session->db);
        sqlite3_reset(statement);
        preparedMidRun = false;
    } catch (...) {
        if (!reuse)
            sqlite3_finalize(statement);
        throw;
    }
    if (!reuse)
        sqlite3_finalize(statement);
}

// ---------------------------------------------------------------------------
// Statement

Statement::Statement(std::unique_ptr<StatementImpl> impl) : m_impl(std::move(impl)) {}

Statement::~Statement() = default;

const std::string &Statement::sql() const
{
    return m_impl->text;
}

StatementKind Statement::kind() const
{
    return m_impl->translated->kind;
}

const std::vector<std::string> &Statement::bindNames() const
{
    return m_impl->translated->bindNames;
}

void StatementImpl::setBind(const std::string &name, Value &&value)
{
    if (nextBind < bindOrder.size()) {
        const BindInOrder &expected = bindOrder[nextBind];
        if (expected.plain && expected.place->first == name) {
            expected.place->second = std::move(value);
            nextBind = nextBind + 1 == bindOrder.size() ? 0 : nextBind + 1;
            return;
        }
    }
    auto found = isNormalizedBindName(name) ? binds.find(name) : binds.end();
    if (found == binds.end()) {
        auto [place, added] = binds.insert_or_assign(normalizeBindName(name), std::move(value));
        if (!added) {
            found = place;
        } else {
            slotValuesFor = nullptr;
            bindOrder.push_back({place, isNormalizedBindName(place->first)});
            nextBind = 0;
            return;
        }
    } else {
        found->second = std::move(value);
    }
    // Out of the expected order: the next bind is expected after this one.
    for (size_t i = 0; i < bindOrder.size(); ++i) {
        if (bindOrder[i].place == found) {
            nextBind = i + 1 == bindOrder.size() ? 0 : i + 1;
            return;
        }
    }
}

void Statement::bind(const std::string &name, const Value &value)
{
    std::lock_guard lock(m_impl->session->mutex);
    m_impl->setBind(name, Value(value));
}

void Statement::bindAll(const std::vector<std::string> &names, std::vector<Value> &values)
{
    std::lock_guard lock(m_impl->session->mutex);
    for (size_t i = 0; i < names.size() && i < values.size(); ++i)
        m_impl->setBind(names[i], std::move(values[i]));
}

void Statement::clearBinds()
{
    std::lock_guard lock(m_impl->session->mutex);
    m_impl->binds.clear();
    m_impl->bindOrder.clear();
    m_impl->nextBind = 0;
    m_impl->slotValuesFor = nullptr;
}

Value Statement::boundValue(const std::string &name) const
{
    std::lock_guard lock(m_impl->session->mutex);
    std::string key = normalizeBindName(name);
    auto out = m_impl->outBinds.find(key);
    if (out != m_impl->outBinds.end())
        return out->second;
    auto in = m_impl->binds.find(key);
    if (in != m_impl->binds.end())
        return in->second;
    return Value();
}

std::vector<Value> Statement::returnedValues(const std::string &name) const
{
    std::lock_guard lock(m_impl->session->mutex);
    auto found = m_impl->returned.find(normalizeBindName(name));
    return found == m_impl->returned.end() ? std::vector<Value>() : found->second;
}

void Statement::setSingleRowReturning(bool single)
{
    std::lock_guard lock(m_impl->session->mutex);
    m_impl->singleRowReturning = single;
}

void Statement::setReadToEndBeforeNextCall(bool readToEnd)
{
    std::lock_guard lock(m_impl->session->mutex);
    m_impl->readToEndBeforeNextCall = readToEnd;
}

std::vector<std::string> Statement::outBindNames() const
{
    std::lock_guard lock(m_impl->session->mutex);
    std::vector<std::string> names;
    if (m_impl->outBinds.empty())
        return names;
    for (const std::string &name : m_impl->translated->bindNames) {
        if (m_impl->outBinds.count(name))
            names.push_back(name);
    }
    return names;
}

void Statement::execute()
{
    m_impl->execute();
}

ExecuteStatus Statement::status() const
{
    return m_impl->status;
}

int64_t Statement::rowsProcessed() const
{
    return m_impl->rowsProcessed;
}

const std::vector<ColumnInfo> &Statement::columns() const
{
    return m_impl->translated->columns;
}

bool Statement::fetch(std::vector<Value> &row)
{
    if (!m_impl->cursor)
        raise(1002);
    bool more = m_impl->cursor->fetch(row);
    if (more)
        ++m_impl->rowsProcessed;
    return more;
}

std::shared_ptr<Cursor> Statement::cursor() const
{
    return m_impl->cursor;
}

std::shared_ptr<Cursor> Statement::executeToCursor(std::shared_ptr<Cursor> spare)
{
    return m_impl->executeToCursor(std::move(spare));
}

int Statement::executeForRow(std::vector<Value> &row)
{
    return m_impl->executeForRow(row);
}

}  // namespace localdb
