#include "localdb/instance/live_tables.h"

#include "localdb/engine/instance_impl.h"
#include "localdb/engine/sqlite_util.h"
#include "localdb/instance/jobs.h"
#include "localdb/instance/service_host.h"
#include "localdb/instance/services.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace localdb {

namespace {

// One value of a row: NULL, an integer or a text.
struct Cell {
    enum class Kind { Null, Integer, Text } kind = Kind::Null;
    int64_t number = 0;
    std::string text;

    Cell() = default;
    Cell(int64_t value) : kind(Kind::Integer), number(value) {}  // NOLINT: cells convert freely
    Cell(std::string value) : kind(Kind::Text), text(std::move(value)) {}  // NOLINT
};
using Row = std::vector<Cell>;

// Text, with the empty text as NULL.
Cell textOrNull(std::string value)
{
    return value.empty() ? Cell() : Cell(std::move(value));
}
using RowSource = std::function<std::vector<Row>(InstanceImpl &)>;

struct TableKind {
    const char *schema;
    RowSource rows;
};

struct Table {
    sqlite3_vtab base;
    InstanceImpl *instance;
    const TableKind *kind;
};

struct Scan {
    sqlite3_vtab_cursor base;
    std::vector<Row> rows;
    size_t index = 0;
};

std::vector<Row> pipeRows(InstanceImpl &instance)
{
    std::vector<Row> rows;
    std::shared_ptr<ServiceLink> link = existingLink(instance);
    for (const PipeInfo &pipe : link ? link->pipes() : servicesOf(instance)->pipes.list()) {
        Row row;
        row.push_back(pipe.ownerId ? Cell(*pipe.ownerId) : Cell());
        row.push_back(pipe.name);
        row.push_back(std::string(pipe.isPrivate ? "PRIVATE" : "PUBLIC"));
        row.push_back(pipe.size);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<Row> runningJobRows(InstanceImpl &instance)
{
    std::vector<Row> rows;
    std::shared_ptr<ServiceLink> link = existingLink(instance);
    if (!link)
        return rows;
    for (const RunningJob &job : link->runningJobs()) {
        Row row;
        row.push_back(int64_t{job.sid});
        row.push_back(job.job ? Cell(job.job) : Cell());
        row.push_back(job.schedulerJob.empty() ? Cell() : Cell(job.schedulerJob));
        row.push_back(job.startedAt);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<Row> sessionRows(InstanceImpl &instance)
{
    const int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    std::vector<Row> rows;
    std::shared_ptr<ServiceLink> link = existingLink(instance);
    for (const SessionInfo &session : link ? link->sessions() : instance.sessions()) {
        // Seconds since the last call began (active) or ended (inactive).
        const int64_t lastCall = session.active ? 0 : std::max<int64_t>(0, (now - session.lastCallTime) / 1000000);
        rows.push_back({int64_t{session.sid}, int64_t{session.serial}, int64_t{session.userId},
                        textOrNull(session.user), textOrNull(session.schema),
                        std::string(session.active ? "ACTIVE" : "INACTIVE"), textOrNull(session.osUser),
                        textOrNull(session.machine), textOrNull(session.program), textOrNull(session.module),
                        textOrNull(session.action), int64_t{session.logonTime}, textOrNull(session.terminal),
                        textOrNull(session.clientInfo), textOrNull(session.clientIdentifier), lastCall,
                        int64_t{session.blockGets}, int64_t{session.consistentGets},
                        int64_t{session.blockChanges}});
    }
    return rows;
}

const TableKind kSessions{
    "CREATE TABLE x(sid INTEGER, serial INTEGER, user_id INTEGER, username TEXT, schemaname TEXT, "
    "status TEXT, osuser TEXT, machine TEXT, program TEXT, module TEXT, action TEXT, logon_time INTEGER, "
    "terminal TEXT, client_info TEXT, client_identifier TEXT, last_call_et INTEGER, block_gets INTEGER, "
    "consistent_gets INTEGER, block_changes INTEGER)",
    sessionRows};
const TableKind kPipes{"CREATE TABLE x(owner_id INTEGER, name TEXT, type TEXT, pipe_size INTEGER)", pipeRows};
const TableKind kRunningJobs{"CREATE TABLE x(sid INTEGER, job INTEGER, scheduler_job TEXT, started INTEGER)",
                             runningJobRows};

int connect(sqlite3 *db, void *aux, int, const char *const *, sqlite3_vtab **table, char **)
{
    auto *kind = static_cast<std::pair<InstanceImpl *, const TableKind *> *>(aux);
    int rc = sqlite3_declare_vtab(db, kind->second->schema);
    if (rc != SQLITE_OK)
        return rc;
    auto *created = new Table{};
    created->instance = kind->first;
    created->kind = kind->second;
    *table = &created->base;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab *table)
{
    delete reinterpret_cast<Table *>(table);
    return SQLITE_OK;
}

int bestIndex(sqlite3_vtab *, sqlite3_index_info *info)
{
    info->estimatedCost = 10;
    info->estimatedRows = 10;
    return SQLITE_OK;
}

int open(sqlite3_vtab *, sqlite3_vtab_cursor **cursor)
{
    *cursor = &(new Scan{})->base;
    return SQLITE_OK;
}

int close(sqlite3_vtab_cursor *cursor)
{
    delete reinterpret_cast<Scan *>(cursor);
    return SQLITE_OK;
}

int filter(sqlite3_vtab_cursor *cursor, int, const char *, int, sqlite3_value **)
{
    auto *scan = reinterpret_cast<Scan *>(cursor);
    auto *table = reinterpret_cast<Table *>(cursor->pVtab);
    scan->index = 0;
    return sqlite::guardedTable(cursor->pVtab, [&] { scan->rows = table->kind->rows(*table->instance); });
}

int next(sqlite3_vtab_cursor *cursor)
{
    ++reinterpret_cast<Scan *>(cursor)->index;
    return SQLITE_OK;
}

int eof(sqlite3_vtab_cursor *cursor)
{
    auto *scan = reinterpret_cast<Scan *>(cursor);
    return scan->index >= scan->rows.size();
}

int column(sqlite3_vtab_cursor *cursor, sqlite3_context *context, int index)
{
    auto *scan = reinterpret_cast<Scan *>(cursor);
    const Row &row = scan->rows[scan->index];
    static const Cell kNull;
    const Cell &cell = index >= 0 && static_cast<size_t>(index) < row.size() ? row[index] : kNull;
    if (cell.kind == Cell::Kind::Integer)
        sqlite3_result_int64(context, cell.number);
    else if (cell.kind == Cell::Kind::Text)
        sqlite3_result_text64(context, cell.text.data(), cell.text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    else
        sqlite3_result_null(context);
    return SQLITE_OK;
}

int rowid(sqlite3_vtab_cursor *cursor, sqlite3_int64 *id)
{
    *id = static_cast<sqlite3_int64>(reinterpret_cast<Scan *>(cursor)->index);
    return SQLITE_OK;
}

const sqlite3_module kModule = sqlite::readOnlyTableModule(
    {connect, bestIndex, disconnect, open, close, filter, next, eof, column, rowid});

void registerTable(sqlite3 *db, const char *name, InstanceImpl *instance, const TableKind &kind)
{
    auto *aux = new std::pair<InstanceImpl *, const TableKind *>(instance, &kind);
    sqlite3_create_module_v2(db, name, &kModule, aux,
                             [](void *data) { delete static_cast<std::pair<InstanceImpl *, const TableKind *> *>(data); });
}

}  // namespace

void registerServiceTables(sqlite3 *db, InstanceImpl *instance)
{
    registerTable(db, "ldb_sessions", instance, kSessions);
    registerTable(db, "ldb_pipes", instance, kPipes);
    registerTable(db, "ldb_jobs_running", instance, kRunningJobs);
}

}  // namespace localdb
