#pragma once
// Thin RAII helpers over the SQLite C API, used by every engine unit.
#include "localdb/error.h"

#include <sqlite3.h>

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace localdb::sqlite {

// Translates a SQLite failure into an Oracle error: texts raised by our own triggers
// and functions ("ORA-nnnnn: ...") pass through; busy becomes ORA-00054, interrupt ORA-01013.
[[noreturn]] void fail(sqlite3 *db, int rc);
void check(sqlite3 *db, int rc);

// Runs the body of a function or aggregate step SQLite calls. No exception may unwind through
// SQLite's C frames: an error becomes the call's SQLite error carrying its Oracle text, which
// fail() raises again once the statement's step returns.
template <class Body> void guarded(sqlite3_context *context, Body &&body) noexcept
{
    try {
        body();
    } catch (const Error &error) {
        sqlite3_result_error(context, error.what(), -1);
    } catch (const std::exception &error) {
        sqlite3_result_error(context, oraMessage(600, {std::string("[") + error.what() + "]"}).c_str(), -1);
    } catch (...) {
        sqlite3_result_error(context, oraMessage(600, {"[unknown exception]"}).c_str(), -1);
    }
}

// The same for a virtual table's callbacks, which answer with a result code: the message goes
// to the table's zErrMsg, where SQLite takes it as the statement's.
template <class Body> int guardedTable(sqlite3_vtab *table, Body &&body) noexcept
{
    auto failWith = [table](const std::string &message) {
        sqlite3_free(table->zErrMsg);
        table->zErrMsg = sqlite3_mprintf("%s", message.c_str());
        return SQLITE_ERROR;
    };
    try {
        body();
        return SQLITE_OK;
    } catch (const Error &error) {
        return failWith(error.what());
    } catch (const std::exception &error) {
        return failWith(oraMessage(600, {std::string("[") + error.what() + "]"}));
    } catch (...) {
        return failWith(oraMessage(600, {"[unknown exception]"}));
    }
}

// Quotes a name for SQLite ("ZELK.EMP" stays one identifier).
std::string quote(std::string_view name);
// Quotes a text literal for SQLite.
std::string literal(std::string_view text);
// A BLOB literal for SQLite: X'...'.
std::string blobLiteral(std::string_view bytes);

// A prepared statement. Statements of the engine's own fixed SQL (catalog reads) are kept
// prepared per connection and reused; call forget() before closing a connection.
class Statement {
public:
    Statement() = default;
    Statement(sqlite3 *db, std::string_view sql);
    ~Statement();
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    sqlite3_stmt *handle() const { return m_stmt; }
    explicit operator bool() const { return m_stmt != nullptr; }

    Statement &bind(int index, int64_t value);
    Statement &bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
    Statement &bind(int index, double value);
    Statement &bind(int index, std::string_view text);
    Statement &bind(int index, const char *text) { return bind(index, std::string_view(text)); }
    Statement &bindNull(int index);
    // Binds NULL for an empty text, as Oracle's '' is NULL.
    Statement &bindText(int index, std::string_view text);

    bool step();  // true when a row is available
    void run();   // steps to the end
    void reset();

    int64_t integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    double real(int column) const { return sqlite3_column_double(m_stmt, column); }
    std::string text(int column) const;
    bool isNull(int column) const { return sqlite3_column_type(m_stmt, column) == SQLITE_NULL; }
    int columnCount() const { return sqlite3_column_count(m_stmt); }

private:
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    void *m_cached = nullptr;  // the connection's cache entry it is borrowed from: reset, not finalized
};

// Drops the cached statements of a connection that is about to close.
void forget(sqlite3 *db);
// Closes a connection (nullptr is fine), its cached statements first.
void close(sqlite3 *db);
// Library-wide settings, made once before the process's first connection: SQLite keeps no
// memory statistics, which would put every allocation of every connection behind one lock.
void prepareLibrary();

void exec(sqlite3 *db, std::string_view sql);
// One integer from a query with no binds (0 when no row).
int64_t queryInteger(sqlite3 *db, std::string_view sql);

// The methods of a read-only eponymous virtual table: the table is its module's name, scanned
// by a cursor; every other method left out.
struct ReadOnlyTableMethods {
    decltype(sqlite3_module::xConnect) connect;
    decltype(sqlite3_module::xBestIndex) bestIndex;
    decltype(sqlite3_module::xDisconnect) disconnect;
    decltype(sqlite3_module::xOpen) open;
    decltype(sqlite3_module::xClose) close;
    decltype(sqlite3_module::xFilter) filter;
    decltype(sqlite3_module::xNext) next;
    decltype(sqlite3_module::xEof) eof;
    decltype(sqlite3_module::xColumn) column;
    decltype(sqlite3_module::xRowid) rowid;
};
inline sqlite3_module readOnlyTableModule(const ReadOnlyTableMethods &methods)
{
    sqlite3_module module{};
    module.xConnect = methods.connect;
    module.xBestIndex = methods.bestIndex;
    module.xDisconnect = methods.disconnect;
    module.xOpen = methods.open;
    module.xClose = methods.close;
    module.xFilter = methods.filter;
    module.xNext = methods.next;
    module.xEof = methods.eof;
    module.xColumn = methods.column;
    module.xRowid = methods.rowid;
    return module;
}

}  // namespace localdb::sqlite
