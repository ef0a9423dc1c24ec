#pragma once
// DML on a table with triggers: the statement runs row by row so that statement and row
// triggers fire in Oracle's order (BEFORE STATEMENT, then per row BEFORE ROW, the change,
// AFTER ROW, then AFTER STATEMENT) and a BEFORE row trigger can change the new row. A MERGE
// raises the INSERT, UPDATE and DELETE events of its branches, each row the one it takes.

#include "localdb/plsql/interpreter.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace localdb::plsql {

struct TriggerRef {
    std::shared_ptr<const Unit> unit;
    std::string owner;
};

// The host runs the single-row statements this builds through prepareWithoutTriggers, so
// that they do not fire the same triggers again.
class TriggerHost : public SqlHost {
public:
    virtual Statement &prepareWithoutTriggers(const std::string &sql) = 0;
};

// RETURNING INTO: each bind's values, one per changed row.
using ReturnedRows = std::map<std::string, std::vector<Value>>;

// Runs an INSERT, UPDATE, DELETE or MERGE whose table has the enabled `triggers`; `binds` are the
// client's binds of the statement; `columnDefaults` the DEFAULT text of each column of the
// table (empty where it declares none). Returns the rows processed; the rows' RETURNING INTO
// values are added to `returned`.
int64_t runTriggeredDml(TriggerHost &host, SessionState &state, const sql::Statement &statement,
                        const std::vector<TriggerRef> &triggers, const std::vector<std::string> &columnDefaults,
                        const BindMap &binds, ReturnedRows &returned);

}  // namespace localdb::plsql
