#pragma once
// What the PL/SQL interpreter needs from the database around it. The engine implements
// it for a session; the interpreter never touches SQLite or the catalog directly, so it
// runs embedded SQL exactly as a client would send it (PL/SQL variables become binds).

#include "localdb/functions/functions.h"
#include "localdb/localdb.h"
#include "localdb/plsql/ast.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace localdb {
class SessionImpl;
}

namespace localdb::plsql {

// A stored procedure, function or package as the interpreter runs it.
struct StoredUnit {
    std::string owner;
    std::string name;
    std::string type;                   // PROCEDURE, FUNCTION, PACKAGE
    std::shared_ptr<const Unit> spec;   // the procedure or function itself, or the package spec
    std::shared_ptr<const Unit> body;   // package body, may be null
    bool definerRights = true;
    uint64_t stamp = 0;                 // changes when the unit is recompiled
};

// The statement a host prepared for a text, and the schema, user and roles it was prepared
// under, kept by the caller for the next statement of the same text.
struct PreparedMemo {
    Statement *statement = nullptr;
    int64_t schemaId = 0;
    int64_t userId = 0;
    bool rolesEnabled = false;
};

class SqlHost {
public:
    virtual ~SqlHost() = default;

    virtual const FunctionContext &context() = 0;
    // A statement of the session prepared for `sql`; the host may keep it for re-use, so
    // the caller binds all of its binds before each execute.
    virtual Statement &prepare(const std::string &sql) = 0;
    // prepare() for a caller that runs one text many times: while the session acts under what
    // `memo` holds, the statement found before comes back without a look-up. `memo` belongs
    // to this host and is empty or filled by it for this same text.
    virtual Statement &prepareWithMemo(const std::string &sql, PreparedMemo &memo)
    {
        (void)memo;
        return prepare(sql);
    }
    // The columns of a table or view (through synonyms and links), or nullopt when the
    // name does not denote one the session may read.
    virtual std::optional<std::vector<ColumnInfo>> describeTable(const sql::ObjectName &name) = 0;
    // A stored procedure, function or package visible under `schema`.`name` (an empty
    // schema: the current schema, then public synonyms); null when there is none.
    virtual std::shared_ptr<const StoredUnit> findUnit(const std::string &schema, const std::string &name) = 0;
    // breakExecution was called on the session.
    virtual bool breakRequested() = 0;
    // The engine session behind this host, for built-in packages that need the instance;
    // null for a host without one.
    virtual SessionImpl *engineSession() { return nullptr; }
    // Runs what follows as `owner` (a definer-rights unit): names resolve in its schema and
    // privileges are its own until the returned guard is released.
    virtual std::shared_ptr<void> actAs(const std::string &owner)
    {
        (void)owner;
        return nullptr;
    }
};

}  // namespace localdb::plsql
