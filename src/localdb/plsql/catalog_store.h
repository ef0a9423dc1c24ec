#pragma once
// Catalog rows of PL/SQL units: the object with its status and times, its source lines
// (ALL_SOURCE), errors (ALL_ERRORS, SYS.ERROR$), arguments (ALL_ARGUMENTS), dependencies
// (ALL_DEPENDENCIES) and trigger rows (ALL_TRIGGERS). Every function works on the
// connection it is given, inside the caller's transaction.

#include "localdb/plsql/compiler.h"
#include "localdb/plsql/unit_info.h"

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace localdb::plsql {

// The catalog type of a unit: PROCEDURE, FUNCTION, PACKAGE, PACKAGE BODY, TRIGGER.
std::string objectTypeOf(UnitKind kind);

// Creates or replaces the object `owner`.`name` of `type` with `source` (the text from the
// unit keyword on) and the outcome of its compile. Returns the object id.
int64_t saveUnit(sqlite3 *db, int64_t ownerId, const std::string &name, const std::string &type,
                 const std::string &source, const CompileResult &result, SqlHost &host, int64_t now);

// Records a recompile of an existing object: status, errors, arguments, dependencies, times.
void saveCompile(sqlite3 *db, int64_t objectId, int64_t ownerId, const CompileResult &result, SqlHost &host,
                 int64_t now);

// Replaces the object's rows in ALL_ERRORS.
void saveErrors(sqlite3 *db, int64_t objectId, const std::vector<CompileError> &errors);

// The stored source of an object, lines joined again.
std::string loadSource(sqlite3 *db, int64_t objectId);

// Marks every object that depends on `objectId`, directly or not, INVALID (LAST_DDL_TIME
// stays as it is).
void invalidateDependants(sqlite3 *db, int64_t objectId);

// A view's dependencies on what its query reads.
void saveQueryDependencies(sqlite3 *db, int64_t objectId, int64_t ownerId, const sql::Query &query);

void saveTrigger(sqlite3 *db, int64_t objectId, int64_t tableId, const TriggerInfo &info);

}  // namespace localdb::plsql
