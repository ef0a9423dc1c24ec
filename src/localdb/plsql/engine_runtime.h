#pragma once
// PL/SQL inside the engine: what a session's statements call for anonymous blocks, CALL,
// CREATE/ALTER/DROP of stored units, DML on tables with triggers and PL/SQL functions used
// in SQL. Units are read from and written to the catalog of the session's instance.

#include "localdb/localdb.h"
#include "localdb/sql/ast.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace localdb {
class SessionImpl;
class StatementImpl;
}  // namespace localdb

namespace localdb::plsql {

// BEGIN/DECLARE blocks, CALL, CREATE [OR REPLACE] PROCEDURE/FUNCTION/PACKAGE [BODY]/TRIGGER,
// DROP of those, ALTER ... COMPILE and ALTER TRIGGER ... ENABLE|DISABLE.
ExecuteStatus executePlsqlStatement(SessionImpl &session, const sql::Statement &statement,
                                    const std::map<std::string, Value> &binds,
                                    std::map<std::string, Value> &outBinds);

// DML on a table with enabled triggers, run row by row with the triggers firing (RETURNING
// INTO values go to the statement's `returned`); nullopt when the statement's table has none
// (`tableHasTriggers` is then false) or the statement is one the triggers' own processing issues.
std::optional<int64_t> runDmlWithTriggers(SessionImpl &session, StatementImpl &statement,
                                          const sql::Statement &dml, const std::map<std::string, Value> &binds,
                                          bool &tableHasTriggers);

// A stored function for SQL: [schema.][package.]name; nullopt when the name is none.
std::optional<OraType> plsqlFunctionType(SessionImpl &session, const std::vector<std::string> &name,
                                         size_t argumentCount);
Value callPlsqlFunction(SessionImpl &session, const std::vector<std::string> &name, const std::vector<Value> &arguments);

// DBMS_OUTPUT lines written by the session's PL/SQL since the last call.
std::vector<std::string> takeServerOutput(SessionImpl &session);

// Objects depending on `objectId` become INVALID (after DDL on a table, view, sequence...).
void invalidateDependants(SessionImpl &session, int64_t objectId);

}  // namespace localdb::plsql
