#pragma once
// Public interface of the embedded Oracle-dialect database. Everything a client (the access
// layer, the command-line tool, tests) needs is here; the rest of src/localdb/ is internal.
//
// Threading: an Instance is shared by every session of a process and is thread-safe. Calls on
// one Session (and on the Statements and Cursors it made) are serialized by the session itself,
// so a session may be handed to a worker thread; Session::breakExecution is the one call that
// never waits for the session.
//
// Errors: every failure is thrown as localdb::Error ("ORA-nnnnn: ..." with line and column).
#include "localdb/error.h"
#include "localdb/types/value.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace localdb {

class InstanceImpl;
class SessionImpl;
class StatementImpl;

// How a process opens an instance.
struct OpenOptions {
    // Gives the process's sessions the package SYS.LOCALDB_TEST, the hooks of the test programs:
    // a clock they set, injected failures, another reported version, damaged tables. A program
    // a user runs never asks for it, so that a user's instance has no such package. Opening a
    // folder already open in the process with it gives the open instance the package too.
    bool testHooks = false;
};

struct InstanceOptions {
    std::string version = "19.0.0.0.0";  // what V$VERSION and 'compatible' report
    OpenOptions open;                     // how the new instance is opened
};

// An instance is a folder holding one SQLite database (instance.db, WAL mode).
class Instance {
public:
    // Makes a new instance in `folder` (created when missing; must not hold an instance yet)
    // with the users SYS and SYSTEM, both with `sysPassword`.
    static std::shared_ptr<Instance> create(const std::string &folder, const std::string &sysPassword,
                                            const InstanceOptions &options = {});
    // Opens an existing instance. One object per folder and process: opening the same folder
    // again returns the object already open.
    static std::shared_ptr<Instance> open(const std::string &folder, const OpenOptions &options = {});
    static bool exists(const std::string &folder);

    ~Instance();
    const std::string &folder() const;
    std::string version() const;
    // Ends every session's use of the files; later logons fail. Also done by the destructor.
    void close();
    // Stops the job threads of every instance still open (breaking what they run) and starts
    // none afterwards: the program is ending. Done by ServiceThreads at the end of main; a
    // program that ends by leaving its event loop calls it there, before its own objects go.
    static void stopJobsForExit();

    InstanceImpl &impl() const { return *m_impl; }
    explicit Instance(std::unique_ptr<InstanceImpl> impl);

private:
    std::unique_ptr<InstanceImpl> m_impl;
};

// Owns, for the rest of a program's main(), every thread the process's instances run: job
// queues, the service host's and the links to it. Its end stops and joins them all while
// every object they use still exists (a job cut off so is recorded as failed and retried),
// and none starts afterwards. A program makes one first thing in main(): a hook run at exit
// comes too late, after objects made since the hook was set have gone.
class ServiceThreads {
public:
    ServiceThreads() = default;
    ~ServiceThreads();
    ServiceThreads(const ServiceThreads &) = delete;
    ServiceThreads &operator=(const ServiceThreads &) = delete;
};

// SYSOPER sessions act as PUBLIC, as Oracle's do.
enum class ConnectMode { Normal, SysDba, SysOper };

// A column of a result set, described as Oracle describes it.
struct ColumnInfo {
    std::string name;   // alias, or the expression text upper-cased when unaliased
    OraType type = OraType::Varchar2;
    int size = 0;       // character/byte length (22 for NUMBER, 7 for DATE, 11 for TIMESTAMP)
    bool sizeInCharacters = false;  // the size counts characters (a column's n CHAR, NVARCHAR2)
    int precision = 0;  // NUMBER precision, 0 when unspecified
    int scale = 0;      // NUMBER scale (-127 when unspecified, as Oracle's FLOAT/NUMBER)
    bool nullable = true;
};

// An open result set. A statement's query result and a REF CURSOR value are both cursors.
// Rows are read incrementally: the first row comes without reading the rest.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual const std::vector<ColumnInfo> &columns() const = 0;
    // Fills `row` with the next row (one Value per column); false after the last row.
    virtual bool fetch(std::vector<Value> &row) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

enum class StatementKind {
    Query,               // SELECT, WITH
    Dml,                 // INSERT, UPDATE, DELETE, MERGE
    Ddl,                 // CREATE/ALTER/DROP/GRANT/REVOKE/TRUNCATE/COMMENT (implicit commit)
    PlsqlBlock,          // BEGIN/DECLARE, CALL
    TransactionControl,  // COMMIT, ROLLBACK, SAVEPOINT, SET TRANSACTION, LOCK TABLE
    SessionControl,      // ALTER SESSION
    SystemControl,       // ALTER SYSTEM
    Other,               // EXPLAIN PLAN, ANALYZE and what later issues add
};

enum class ExecuteStatus {
    Success,
    CompiledWithErrors,  // CREATE of a PL/SQL unit stored with compile errors
};

// One prepared statement of a session. It may be executed again with new binds.
class Statement {
public:
    ~Statement();
    const std::string &sql() const;
    StatementKind kind() const;
    // Distinct bind names in order of first appearance, upper-cased, without the colon.
    const std::vector<std::string> &bindNames() const;
    // Binds an IN (or IN OUT) value; `name` is case-insensitive, with or without the colon.
    // A NULL value of a type declares the type of an OUT bind (RETURNING ... INTO :b).
    void bind(const std::string &name, const Value &value);
    // Binds values[i] to names[i] for every name, moving the values in.
    void bindAll(const std::vector<std::string> &names, std::vector<Value> &values);
    void clearBinds();
    // After execute: the value of an OUT/IN OUT bind (or the IN value when untouched).
    Value boundValue(const std::string &name) const;
    // After execute of a DML with RETURNING INTO: the bind's value of every changed row, in
    // order (boundValue gives the first, NULL when no row changed); empty for other binds.
    std::vector<Value> returnedValues(const std::string &name) const;
    // RETURNING INTO single values (PL/SQL's variables): a DML that changes more than one row
    // then fails with ORA-01422 and changes nothing. Off by default, where the binds take
    // every row's values.
    void setSingleRowReturning(bool single);
    // Queries: the caller fetches every row of each result (or closes it) before its next
    // call on the session, as a script runner printing each result does. A result opened
    // outside a transaction then reads on the session's own connection instead of opening a
    // snapshot connection of its own; should a call come first after all, the rest of its rows
    // are read into memory before that call runs. Off by default.
    void setReadToEndBeforeNextCall(bool readToEnd);
    // After execute: the binds it set (OUT and IN OUT binds of a block, RETURNING INTO), in
    // the order of bindNames(). A DML with IN binds only sets none.
    std::vector<std::string> outBindNames() const;

    void execute();
    ExecuteStatus status() const;
    int64_t rowsProcessed() const;

    // Queries: the result of the last execute.
    const std::vector<ColumnInfo> &columns() const;
    bool fetch(std::vector<Value> &row);
    // The open result set itself (shared; stays valid after the statement is re-executed).
    std::shared_ptr<Cursor> cursor() const;
    // Executes a query for a result set of the caller's own, which a later execute of the
    // statement leaves open (a PL/SQL cursor's rows are its own, also when a recursive call
    // opens the same query). `spare`, a closed result set of an earlier open that nobody else
    // holds, is filled again in place of a new one.
    std::shared_ptr<Cursor> executeToCursor(std::shared_ptr<Cursor> spare = nullptr);
    // Executes a query for SELECT ... INTO: reads at most two rows, the first into `row`, and
    // ends the query at once. Returns how many it read (2: more than one row). No cursor is
    // opened; columns() describes the row.
    int executeForRow(std::vector<Value> &row);

    StatementImpl &impl() const { return *m_impl; }
    explicit Statement(std::unique_ptr<StatementImpl> impl);

private:
    std::unique_ptr<StatementImpl> m_impl;
};

class Session {
public:
    // ORA-01017 for an unknown user or a wrong password, ORA-01045 without CREATE SESSION,
    // ORA-01031 for SYSDBA or SYSOPER without that privilege.
    static std::shared_ptr<Session> logon(const std::shared_ptr<Instance> &instance,
                                          const std::string &user, const std::string &password,
                                          ConnectMode mode = ConnectMode::Normal);
    ~Session();

    std::unique_ptr<Statement> prepare(const std::string &sql);
    // Prepare + execute for statements without binds; returns rows processed.
    int64_t execute(const std::string &sql);

    void commit();
    void rollback();
    void savepoint(const std::string &name);
    void rollbackTo(const std::string &name);
    bool inTransaction() const;
    // Interrupts the call running on this session (from any thread, without waiting); that
    // call fails with ORA-01013. Has no effect when nothing runs.
    void breakExecution();
    // Rolls back and ends the session; further calls fail with ORA-01012.
    void logoff();
    // The lines DBMS_OUTPUT received since the last call, taken out of the session's buffer.
    std::vector<std::string> takeServerOutput();

    std::string user() const;           // the logged-on user, upper case
    std::string currentSchema() const;  // ALTER SESSION SET CURRENT_SCHEMA changes it
    ConnectMode connectMode() const;
    int sid() const;
    int serial() const;
    std::string nlsDateFormat() const;
    void setNlsDateFormat(const std::string &format);  // ORA-01821 for a bad model
    // How long a writer waits for another session's write transaction before ORA-00054.
    int busyTimeoutMs() const;
    void setBusyTimeoutMs(int milliseconds);

    SessionImpl &impl() const { return *m_impl; }
    explicit Session(std::shared_ptr<SessionImpl> impl);

private:
    std::shared_ptr<SessionImpl> m_impl;
};

}  // namespace localdb
