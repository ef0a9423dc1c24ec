#pragma once
// Reading and writing catalog rows. Every function works on the connection it is given, so a
// DDL statement changes its object and the object's catalog rows in one transaction.
#include "localdb/types/value.h"

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <string>
#include <vector>

namespace localdb::catalog {

// Oracle's namespaces for object names: tables, views, sequences, synonyms and PL/SQL units
// share one; indexes, triggers and package bodies have their own.
enum Namespace { kTableNamespace = 1, kBodyNamespace = 2, kTriggerNamespace = 3, kIndexNamespace = 4,
                 kDirectoryNamespace = 9 };
int namespaceOf(const std::string &objectType);

struct ColumnDef {
    std::string name;
    std::string dataType;  // DATA_TYPE as the dictionary shows it: VARCHAR2, NUMBER, TIMESTAMP(6)
    OraType type = OraType::Varchar2;
    int length = 0;        // DATA_LENGTH
    std::optional<int> precision;
    std::optional<int> scale;
    int charLength = 0;
    std::string charUsed;  // "B", "C" or empty
    bool nullable = true;
    std::string defaultText;
    int columnId = 0;
};

// Parses a type as written in DDL ("VARCHAR2(30 CHAR)", "NUMBER(10,2)", "TIMESTAMP(3)",
// "INTERVAL DAY TO SECOND", "LONG RAW") into a column definition (name left empty).
// ORA-00902 for an unknown type.
ColumnDef parseType(const std::string &text);
// The fractional digits of an INTERVAL DAY(d) TO SECOND(n) data type (6 when it names none).
int intervalSecondDigits(const std::string &dataType);
OraType oraTypeOf(const std::string &dataType);
// The SQLite declared type for a column (affinity that keeps our stored forms).
const char *sqliteAffinity(OraType type);

struct ObjectRef {
    int64_t id = -1;
    int64_t ownerId = -1;
    std::string owner;
    std::string name;
    std::string type;
    std::string status;
};

struct UserRef {
    int64_t id = -1;
    std::string name;
    bool isRole = false;
    std::string passwordHash;
};

// The SQLite name of a schema object ("ZELK.EMP"). One-to-one: a ".", ":" or "\\" inside the
// owner or the name gets a "\\" before it, so "ZELK.X".T and ZELK."X.T" stay two tables
// (constraint indexes and triggers add ":" parts of their own).
std::string storedName(const std::string &owner, const std::string &name);
// The owner and name back from a stored name (the name alone when it has no owner part).
std::pair<std::string, std::string> splitStoredName(const std::string &stored);

// `database` names an attached instance ("lnk_X") whose catalog is read instead of main.
std::optional<UserRef> findUser(sqlite3 *db, const std::string &name, const std::string &database = "main");
std::optional<UserRef> findUser(sqlite3 *db, int64_t id);
std::optional<ObjectRef> findObject(sqlite3 *db, int64_t ownerId, const std::string &name,
                                    int nameSpace = kTableNamespace, const std::string &database = "main");
std::optional<ObjectRef> findObject(sqlite3 *db, int64_t objectId);
std::vector<ColumnDef> columns(sqlite3 *db, int64_t objectId, const std::string &database = "main");

int64_t nextObjectId(sqlite3 *db);
// Inserts a VALID object created now and returns its id.
int64_t insertObject(sqlite3 *db, int64_t ownerId, const std::string &name, const std::string &type,
                     int64_t now);
void insertColumns(sqlite3 *db, int64_t objectId, const std::vector<ColumnDef> &columns);
void touchObject(sqlite3 *db, int64_t objectId, int64_t now);
// Deletes an object's rows from every catalog table (not the SQLite object itself).
void deleteObjectRows(sqlite3 *db, int64_t objectId);

// A sequence's number as cat_sequence keeps it: a 64-bit integer as such, a wider one (up to
// MAXVALUE's 28 nines) as its digits, which the dictionary views show as they are.
void bindSequenceNumber(sqlite3_stmt *statement, int index, const Number &value);
Number sequenceNumber(sqlite3_stmt *statement, int column);

// Grants: `userId` acts through itself, PUBLIC and, while roles are enabled, the roles granted
// to either (recursively). Stored PL/SQL compiles and runs with definer rights with roles
// disabled: there only what is granted to the user directly or to PUBLIC counts.
enum class Roles { Enabled, Disabled };
bool hasSystemPrivilege(sqlite3 *db, int64_t userId, const std::string &privilege, const std::string &database = "main",
                        Roles roles = Roles::Enabled);
bool hasObjectPrivilege(sqlite3 *db, int64_t userId, int64_t objectId, const std::string &privilege,
                        const std::string &database = "main", Roles roles = Roles::Enabled);
bool hasAnyObjectPrivilege(sqlite3 *db, int64_t userId, int64_t objectId, Roles roles = Roles::Enabled);

}  // namespace localdb::catalog
