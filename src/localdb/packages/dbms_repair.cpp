// DBMS_REPAIR: finds, marks and skips the damaged blocks of a table (see instance/damage.h).

#include "localdb/catalog/catalog.h"
#include "localdb/catalog/catalog_schema.h"
#include "localdb/engine/session_impl.h"
#include "localdb/engine/sql_functions.h"
#include "localdb/engine/sqlite_util.h"
#include "localdb/instance/damage.h"
#include "localdb/packages/package_sql.h"
#include "localdb/packages/registry.h"
#include "localdb/types/text.h"

#include <set>

namespace localdb::packages {

namespace {

constexpr int kTableObject = 1;
constexpr int kIndexObject = 2;
constexpr int kClusterObject = 4;
constexpr int kSkipFlag = 1;
constexpr int kNoskipFlag = 2;
constexpr int kRepairTable = 1;
constexpr int kOrphanTable = 2;
constexpr int kCreateAction = 1;
constexpr int kPurgeAction = 2;
constexpr int kDropAction = 3;

const char *const kRepairColumns =
    "(OBJECT_ID NUMBER NOT NULL, TABLESPACE_ID NUMBER NOT NULL, RELATIVE_FILE_ID NUMBER NOT NULL, "
    "BLOCK_ID NUMBER NOT NULL, CORRUPT_TYPE NUMBER NOT NULL, SCHEMA_NAME VARCHAR2(128) NOT NULL, "
    "OBJECT_NAME VARCHAR2(128) NOT NULL, BASEOBJECT_NAME VARCHAR2(128), PARTITION_NAME VARCHAR2(128), "
    "CORRUPT_DESCRIPTION VARCHAR2(2000), REPAIR_DESCRIPTION VARCHAR2(200), MARKED_CORRUPT VARCHAR2(10) NOT NULL, "
    "CHECK_TIMESTAMP DATE NOT NULL, FIX_TIMESTAMP DATE, REFORMAT_TIMESTAMP DATE)";
const char *const kOrphanColumns =
    "(SCHEMA_NAME VARCHAR2(128) NOT NULL, INDEX_NAME VARCHAR2(128) NOT NULL, IPART_NAME VARCHAR2(128), "
    "INDEX_ID NUMBER NOT NULL, TABLE_NAME VARCHAR2(128) NOT NULL, PART_NAME VARCHAR2(128), "
    "TABLE_ID NUMBER NOT NULL, KEYROWID ROWID NOT NULL, KEY ROWID NOT NULL, DUMP_TIMESTAMP DATE NOT NULL)";

// Names go into SQL text, so only plain identifiers are taken.
std::string checkedName(const std::string &name)
{
    const std::string upperName = upperAscii(name);
    if (upperName.empty() || upperName.size() > 128 || !std::isalpha(static_cast<unsigned char>(upperName[0])) ||
        upperName.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_$#") != std::string::npos)
        raise(44003);
    return upperName;
}

// The package's work tables are SYS's: its SQL runs with SYS's rights, as a definer-rights
// package's would, whoever was granted EXECUTE on it.
std::unique_ptr<StatementImpl> runAsSys(SessionImpl &session, const std::string &sql,
                                        const std::map<std::string, Value> &binds = {})
{
    const auto asSys = session.actAs(*catalog::findUser(session.db, kSysId));
    return runSql(session, sql, binds);
}

// A table the caller neither owns nor holds a privilege on (nor reads through SELECT ANY
// TABLE) is as absent: what the package tells of it would leak what the caller may not see.
bool canSee(SessionImpl &session, const catalog::ObjectRef &table)
{
    return session.userId == kSysId || table.ownerId == session.userId ||
           catalog::hasAnyObjectPrivilege(session.db, session.userId, table.id, session.roles) ||
           session.hasSystemPrivilege("SELECT ANY TABLE");
}

// Marking blocks corrupt or skipping them changes how everyone reads the table: it takes
// the right to alter it.
void requireAlter(SessionImpl &session, const catalog::ObjectRef &table)
{
    if (session.userId == kSysId || table.ownerId == session.userId ||
        session.hasObjectPrivilege(table.id, "ALTER") || session.hasSystemPrivilege("ALTER ANY TABLE"))
        return;
    raise(1031);
}

class DbmsRepair : public Package {
public:
    std::string name() const override { return "DBMS_REPAIR"; }
    bool isPublic() const override { return false; }

    std::optional<Value> constant(const std::string &member) const override
    {
        static const std::map<std::string, int> constants = {
            {"TABLE_OBJECT", kTableObject}, {"INDEX_OBJECT", kIndexObject}, {"CLUSTER_OBJECT", kClusterObject},
            {"SKIP_FLAG", kSkipFlag},       {"NOSKIP_FLAG", kNoskipFlag},   {"REPAIR_TABLE", kRepairTable},
            {"ORPHAN_TABLE", kOrphanTable}, {"CREATE_ACTION", kCreateAction}, {"PURGE_ACTION", kPurgeAction},
            {"DROP_ACTION", kDropAction},   {"ALL_INDEX_TYPES", 0},          {"LOCK_WAIT", 1},
            {"NOLOCK_WAIT", 0}};
        auto found = constants.find(member);
        if (found == constants.end())
            return std::nullopt;
        return Value::integer(found->second);
    }

    bool call(const std::string &member, BuiltinCall &call) override
    {
        SessionImpl &session = call.requireSession();
        if (member == "ADMIN_TABLES")
            adminTables(session, call);
        else if (member == "CHECK_OBJECT")
            checkObject(session, call);
        else if (member == "FIX_CORRUPT_BLOCKS")
            fixCorruptBlocks(session, call);
        else if (member == "SKIP_CORRUPT_BLOCKS")
            skipCorruptBlocks(session, call);
        else if (member == "REBUILD_FREELISTS")
            findTable(session, call);
        else if (member == "DUMP_ORPHAN_KEYS")
            dumpOrphanKeys(session, call);
        else
            return false;
        return true;
    }

private:
    // ADMIN_TABLES(table_name, table_type, action, tablespace): the tables live in SYS.
    static void adminTables(SessionImpl &session, BuiltinCall &call)
    {
        const int type = static_cast<int>(call.number(1, "TABLE_TYPE").value_or(0));
        const int action = static_cast<int>(call.number(2, "ACTION").value_or(0));
        const std::string fallback = type == kOrphanTable ? "ORPHAN_KEY_TABLE" : "REPAIR_TABLE";
        const std::string table = checkedName(call.text(0, "TABLE_NAME", fallback));
        if (type != kRepairTable && type != kOrphanTable)
            raise(24124);
        const char *prefix = type == kRepairTable ? "REPAIR_" : "ORPHAN_";
        if (table.rfind(prefix, 0) != 0)
            raise(24129, {table, prefix});
        const std::string qualified = "SYS." + table;
        if (action == kCreateAction)
            runAsSys(session, "CREATE TABLE " + qualified + (type == kRepairTable ? kRepairColumns : kOrphanColumns));
        else if (action == kPurgeAction)
            runAsSys(session, "DELETE FROM " + qualified);
        else if (action == kDropAction)
            runAsSys(session, "DROP TABLE " + qualified);
        else
            raise(24125);
    }

    static catalog::ObjectRef findTable(SessionImpl &session, BuiltinCall &call)
    {
        const std::string schema = checkedName(call.text(0, "SCHEMA_NAME"));
        const std::string object = checkedName(call.text(1, "OBJECT_NAME"));
        auto user = catalog::findUser(session.db, schema);
        auto found = user ? catalog::findObject(session.db, user->id, object) : std::nullopt;
        if (!found || found->type != "TABLE" || !canSee(session, *found))
            raise(942);
        return *found;
    }

    static std::set<int64_t> damagedBlocks(SessionImpl &session, const catalog::ObjectRef &table)
    {
        std::set<int64_t> blocks;
        if (auto damage = tableDamage(session.db, table.id))
            for (int64_t rowid : damagedRows(session.db, catalog::storedName(table.owner, table.name), damage->fromRowid))
                blocks.insert(blockOfRow(rowid));
        return blocks;
    }

    // CHECK_OBJECT(schema_name, object_name, partition_name, object_type, repair_table_name,
    //              flags, relative_fno, block_start, block_end, corrupt_count OUT)
    static void checkObject(SessionImpl &session, BuiltinCall &call)
    {
        const catalog::ObjectRef table = findTable(session, call);
        const std::string repair = "SYS." + checkedName(call.text(4, "REPAIR_TABLE_NAME", "REPAIR_TABLE"));
        const auto damage = tableDamage(session.db, table.id);
        int64_t count = 0;
        for (int64_t block : damagedBlocks(session, table)) {
            runAsSys(session, "INSERT INTO " + repair + " VALUES (:obj, 4, :fno, :blk, 6148, :owner, :name, NULL, NULL, "
                            "'kdbchk: row locked by non-existent transaction', 'mark block software corrupt', :marked, "
                            "SYSDATE, NULL, NULL)",
                   {{"OBJ", Value::integer(table.id)}, {"FNO", Value::integer(kDataFile)},
                    {"BLK", Value::integer(block)}, {"OWNER", Value::text(table.owner)}, {"NAME", Value::text(table.name)},
                    {"MARKED", Value::text(damage && damage->marked ? "TRUE" : "FALSE")}});
            ++count;
        }
        call.assign(9, "CORRUPT_COUNT", Value::integer(count));
    }

    // FIX_CORRUPT_BLOCKS(schema_name, object_name, partition_name, object_type, repair_table_name,
    //                    flags, fix_count OUT): marks the blocks the check found as corrupt.
    static void fixCorruptBlocks(SessionImpl &session, BuiltinCall &call)
    {
        const catalog::ObjectRef table = findTable(session, call);
        requireAlter(session, table);
        const std::string repair = "SYS." + checkedName(call.text(4, "REPAIR_TABLE_NAME", "REPAIR_TABLE"));
        const std::map<std::string, Value> binds = {{"OBJ", Value::integer(table.id)}};
        auto fixed = runAsSys(session, "UPDATE " + repair + " SET marked_corrupt = 'TRUE', fix_timestamp = SYSDATE "
                                     "WHERE object_id = :obj AND fix_timestamp IS NULL", binds);
        const int64_t count = fixed->rowsProcessed;
        if (count > 0) {
            sqlite::Statement mark(session.db, "UPDATE cat_damage SET marked = 1 WHERE obj_id = ?");
            mark.bind(1, table.id).run();
            session.inst.bumpDdlGeneration();
        }
        call.assign(6, "FIX_COUNT", Value::integer(count));
    }

    // SKIP_CORRUPT_BLOCKS(schema_name, object_name, object_type, flags)
    static void skipCorruptBlocks(SessionImpl &session, BuiltinCall &call)
    {
        const catalog::ObjectRef table = findTable(session, call);
        requireAlter(session, table);
        const int flags = static_cast<int>(call.number(3, "FLAGS").value_or(kSkipFlag));
        if (flags != kSkipFlag && flags != kNoskipFlag)
            raise(24128);
        // Statements read the damage marks when they are translated.
        session.inTransaction({.changesDefinitions = true}, [&](sqlite3 *db) {
            sqlite::Statement skip(db, "UPDATE cat_damage SET skip = ? WHERE obj_id = ?");
            skip.bind(1, flags == kSkipFlag ? 1 : 0).bind(2, table.id).run();
        });
    }

    // DUMP_ORPHAN_KEYS(schema_name, object_name, partition_name, object_type, repair_table_name,
    //                  orphan_table_name, flags, key_count OUT): the index keys that point into
    //                  damaged blocks of the table the index belongs to.
    static void dumpOrphanKeys(SessionImpl &session, BuiltinCall &call)
    {
        const std::string schema = checkedName(call.text(0, "SCHEMA_NAME"));
        const std::string indexName = checkedName(call.text(1, "OBJECT_NAME"));
        const std::string orphan = "SYS." + checkedName(call.text(5, "ORPHAN_TABLE_NAME", "ORPHAN_KEY_TABLE"));
        auto user = catalog::findUser(session.db, schema);
        auto index = user ? catalog::findObject(session.db, user->id, indexName, catalog::namespaceOf("INDEX")) : std::nullopt;
        if (!index || index->type != "INDEX")
            raise(1418);
        sqlite::Statement owner(session.db, "SELECT table_id FROM cat_index WHERE obj_id = ?");
        owner.bind(1, index->id);
        owner.step();
        auto table = catalog::findObject(session.db, owner.integer(0));
        owner.reset();
        if (!table || !canSee(session, *table))
            raise(1418);
        int64_t count = 0;
        if (auto damage = tableDamage(session.db, table->id)) {
            for (int64_t rowid : damagedRows(session.db, catalog::storedName(table->owner, table->name), damage->fromRowid)) {
                runAsSys(session, "INSERT INTO " + orphan + " VALUES (:owner, :idx, NULL, :idxid, :tab, NULL, :tabid, "
                                ":rid, :rid, SYSDATE)",
                       {{"OWNER", Value::text(schema)}, {"IDX", Value::text(indexName)}, {"IDXID", Value::integer(index->id)},
                        {"TAB", Value::text(table->name)}, {"TABID", Value::integer(table->id)},
                        {"RID", Value::text(rowidText(table->id, rowid))}});
                ++count;
            }
        }
        call.assign(7, "KEY_COUNT", Value::integer(count));
    }
};

}  // namespace

std::unique_ptr<Package> makeDbmsRepair()
{
    return std::make_unique<DbmsRepair>();
}

}  // namespace localdb::packages
