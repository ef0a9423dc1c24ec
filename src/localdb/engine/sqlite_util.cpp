#include "localdb/engine/sqlite_util.h"

#include "localdb/instance/damage.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace localdb::sqlite {

namespace {

// A message raised by RAISE() in our triggers or by our SQL functions carries the whole
// Oracle text; SQLite may prefix it, so look for the code anywhere.
bool raiseOracleText(const char *message)
{
    const char *found = std::strstr(message, "ORA-");
    if (!found || std::strlen(found) < 10 || found[9] != ':')
        return false;
    int code = std::atoi(found + 4);
    throw Error(code, found);
}

}  // namespace

void fail(sqlite3 *db, int rc)
{
    // The connection's message when it tells of this failure; else (a failure SQLite did not
    // record on the connection, or one a test injected) the code's own text.
    const char *message = db && (sqlite3_errcode(db) & 0xff) == (rc & 0xff) ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    int primary = rc & 0xff;
    if (primary == SQLITE_INTERRUPT)
        raise(1013);
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        raise(54);
    raiseOracleText(message);
    if (primary == SQLITE_FULL)
        raise(1653);
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        raise(1578, {std::to_string(kDataFile), "0"});  // which block SQLite does not say
    if (primary == SQLITE_IOERR)
        raise(rc == SQLITE_IOERR_READ || rc == SQLITE_IOERR_SHORT_READ ? 1115 : 1114, {std::to_string(kDataFile), "0"});
    // A value past SQLite's length limit cannot be held any more than one past memory.
    if (primary == SQLITE_NOMEM || primary == SQLITE_TOOBIG)
        raiseOwnText(4030, std::string("out of process memory (") + message + ")");
    // SQLite's own limits on the size of a statement (tables in a join, terms of a compound
    // query, its expression tree, ...): the statement is too large for this database to hold.
    static constexpr const char *kLimits[] = {"too many FROM clause terms", "tables in a join",
                                              "too many terms in compound SELECT", "too many columns",
                                              "too many SQL variables", "Expression tree is too large",
                                              "parser stack overflow", "too many arguments on function",
                                              "too many references to"};
    for (const char *limit : kLimits)
        if (std::strstr(message, limit))
            raiseOwnText(4030, std::string("out of process memory when trying to allocate the statement (") + message + ")");
    // A view that reads itself through the SQLite views of others.
    if (std::strstr(message, "is circularly defined"))
        raise(1731);
    raise(600, {std::string("[sqlite], [") + message + "]"});
}

void check(sqlite3 *db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        fail(db, rc);
}

std::string quote(std::string_view name)
{
    std::string out = "\"";
    for (char c : name) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + '"';
}

std::string literal(std::string_view text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += '\'';
        out += c;
    }
    return out + '\'';
}

std::string blobLiteral(std::string_view bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "X'";
    out.reserve(bytes.size() * 2 + 3);
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 0xF];
    }
    return out + '\'';
}

namespace {

// Prepared statements per connection and SQL text; a statement in use is not handed out twice.
struct CachedStatement {
    sqlite3_stmt *statement = nullptr;
    bool inUse = false;
};

// The mutex and the cache are never destroyed: the job queue of an instance still open when
// the program exits keeps preparing statements until the process ends, after static objects
// are torn down.
std::mutex &cacheMutex()
{
    static auto *mutex = new std::mutex;
    return *mutex;
}

std::unordered_map<sqlite3 *, std::unordered_map<std::string, CachedStatement>> &cache()
{
    static auto *statements = new std::unordered_map<sqlite3 *, std::unordered_map<std::string, CachedStatement>>;
    return *statements;
}


}  // namespace

Statement::Statement(sqlite3 *db, std::string_view sql) : m_db(db)
{
    {
        std::lock_guard lock(cacheMutex());
        auto &statements = cache()[db];
        auto found = statements.find(std::string(sql));
        if (found != statements.end() && !found->second.inUse) {
            found->second.inUse = true;
            m_stmt = found->second.statement;
            m_cached = &found->second;
            return;
        }
    }
    int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(db, rc);
    std::lock_guard lock(cacheMutex());
    auto &statements = cache()[db];
    auto [slot, inserted] = statements.try_emplace(std::string(sql));
    if (inserted && statements.size() < 256) {
        slot->second.statement = m_stmt;
        slot->second.inUse = true;
        m_cached = &slot->second;
    } else if (inserted) {
        statements.erase(slot);
    }
}

Statement::~Statement()
{
    if (!m_stmt)
        return;
    if (m_cached) {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        std::lock_guard lock(cacheMutex());
        static_cast<CachedStatement *>(m_cached)->inUse = false;
    } else {
        sqlite3_finalize(m_stmt);
    }
}

Statement::Statement(Statement &&other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt), m_cached(other.m_cached)
{
    other.m_stmt = nullptr;
}

Statement &Statement::operator=(Statement &&other) noexcept
{
    if (this != &other) {
        this->~Statement();
        m_db = other.m_db;
        m_stmt = other.m_stmt;
        m_cached = other.m_cached;
        other.m_stmt = nullptr;
    }
    return *this;
}

void prepareLibrary()
{
    static std::once_flag prepared;
    // Too late (SQLITE_MISUSE) when something in the process opened SQLite first: then the
    // statistics stay, which costs time only.
    std::call_once(prepared, [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        // No page cache starts with a block of 20 pages: every temporary b-tree a statement
        // makes (IN lists, DISTINCT, grouping, recursive queries) would allocate and touch
        // 80 KB for the one or two pages it uses.
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
    });
}

void close(sqlite3 *db)
{
    if (!db)
        return;
    forget(db);
    sqlite3_close_v2(db);
}

void forget(sqlite3 *db)
{
    std::lock_guard lock(cacheMutex());
    auto found = cache().find(db);
    if (found == cache().end())
        return;
    for (auto &[sql, cached] : found->second)
        sqlite3_finalize(cached.statement);
    cache().erase(found);
}

Statement &Statement::bind(int index, int64_t value)
{
    check(m_db, sqlite3_bind_int64(m_stmt, index, value));
    return *this;
}

Statement &Statement::bind(int index, double value)
{
    check(m_db, sqlite3_bind_double(m_stmt, index, value));
    return *this;
}

Statement &Statement::bind(int index, std::string_view text)
{
    check(m_db, sqlite3_bind_text64(m_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Statement &Statement::bindNull(int index)
{
    check(m_db, sqlite3_bind_null(m_stmt, index));
    return *this;
}

Statement &Statement::bindText(int index, std::string_view text)
{
    return text.empty() ? bindNull(index) : bind(index, text);
}

bool Statement::step()
{
    int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    sqlite3_reset(m_stmt);
    fail(m_db, rc);
}

void Statement::run()
{
    while (step()) {
    }
    sqlite3_reset(m_stmt);
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

std::string Statement::text(int column) const
{
    const unsigned char *value = sqlite3_column_text(m_stmt, column);
    if (!value)
        return {};
    return std::string(reinterpret_cast<const char *>(value),
                       static_cast<size_t>(sqlite3_column_bytes(m_stmt, column)));
}

void exec(sqlite3 *db, std::string_view sql)
{
    std::string text(sql);
    char *message = nullptr;
    int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        sqlite3_free(message);
        fail(db, rc);
    }
}

int64_t queryInteger(sqlite3 *db, std::string_view sql)
{
    Statement statement(db, sql);
    return statement.step() ? statement.integer(0) : 0;
}

}  // namespace localdb::sqlite
