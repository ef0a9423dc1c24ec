#pragma once
// SQL functions the translated statements call: session facts, conversions to a column's
// declared type, ROWID text, sequences, and glue to Oracle's function library.
#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

namespace localdb {

class SessionImpl;
struct FunctionGlue;

void registerSessionFunctions(sqlite3 *db, SessionImpl *session);
void registerGlue(sqlite3 *db, FunctionGlue *glue);

// ROWID text: 18 characters in Oracle's base-64 alphabet, object id then row number.
inline constexpr int kRowidLength = 18;
// The rowid's text into `text` (kRowidLength bytes, no terminator).
void writeRowid(char *text, int64_t objectId, int64_t rowNumber);
std::string rowidText(int64_t objectId, int64_t rowNumber);
// The row number in a ROWID text (ORA-01410 invalid ROWID when it is not one).
int64_t rowidNumber(const std::string &text, int64_t *objectId = nullptr);

}  // namespace localdb

#include "localdb/catalog/catalog.h"
#include "localdb/functions/functions.h"

namespace localdb {

// A value as `column` stores it: converted to the column's type, CHAR padded, NUMBER(p,s)
// rounded; ORA-01400/01407 for NULL in a NOT NULL column, ORA-12899 too long, ORA-01438.
Value fitValue(const Value &value, const catalog::ColumnDef &column, const std::string &qualified, bool isUpdate,
               const FunctionContext &context);
// True when `column` stores `value` exactly as it is (fitValue would change nothing).
bool storesAsIs(const Value &value, const catalog::ColumnDef &column);

}  // namespace localdb

namespace localdb {
struct FunctionDef;
enum class OraType;
// The SQLite name of Oracle's `function` for these argument types, registered on the session.
std::string glueName(SessionImpl &session, const FunctionDef &function, const std::vector<OraType> &argumentTypes,
                     OraType resultType);
// Registers every function glue named in `sql` (a view's or trigger's stored text).
void registerGlueFromSql(SessionImpl &session, const std::string &sql);
// Same for the stored SQL of an object and its triggers.
void registerGlueIn(SessionImpl &session, const std::string &owner, const std::string &name);
}  // namespace localdb
