#pragma once
#include "localdb/catalog/catalog.h"
#include "localdb/engine/session_impl.h"

#include <map>

namespace localdb {

// Runs a statement that is neither a query nor DML: DDL (with its implicit commits),
// transaction and session control. Later stages (PL/SQL) hook in here.
ExecuteStatus executeOther(SessionImpl &session, const sql::Statement &statement,
                           const std::map<std::string, Value> &binds, std::map<std::string, Value> &outBinds);

// Translates a view's stored query again (as its owner) and makes its SQLite view anew; one
// that no longer translates is kept INVALID with its error in ALL_ERRORS. False then.
bool recompileView(SessionImpl &session, const catalog::ObjectRef &view);

}  // namespace localdb
