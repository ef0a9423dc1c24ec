#pragma once
// Thin RAII helpers over the SQLite C API, used by every engine unit.
#include "localdb/error.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace localdb::sqlite {

// Translates a SQLite failure into an Oracle error: texts raised by our own triggers
// and functions ("ORA-nnnnn: ...") pass through; busy becomes ORA-00054, interrupt ORA-01013.
[[noreturn]] void fail(sqlite3 *db, int rc);
void check(sqlite3 *db, int rc);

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

}  // namespace localdb::sqlite
