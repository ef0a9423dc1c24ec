// SYS.LOCALDB_TEST: the instance's test hooks for SQL scripts. For tests only: it moves the
// clock, injects failures, waits for the job queue to settle, changes the reported version and
// damages tables.

#include "localdb/catalog/catalog.h"
#include "localdb/engine/session_impl.h"
#include "localdb/engine/sqlite_util.h"
#include "localdb/instance/damage.h"
#include "localdb/instance/test_hooks.h"
#include "localdb/packages/registry.h"

namespace localdb::packages {

namespace {

class LocaldbTest : public Package {
public:
    std::string name() const override { return "LOCALDB_TEST"; }

    bool call(const std::string &member, BuiltinCall &call) override
    {
        SessionImpl &session = call.requireSession();
        if (!session.hasSystemPrivilege("ALTER SYSTEM"))
            raise(1031);
        const std::shared_ptr<Instance> open = session.instance.lock();
        if (!open)
            raise(1089);  // a job's session while its instance closes
        Instance &instance = *open;
        if (member == "SET_CLOCK") {
            const Value at = convert(call.argument(0, "AT"), OraType::Timestamp, call.context());
            test_hooks::setClock(instance, at.asDateTime(), call.boolean(1, "RUNNING").value_or(true));
        } else if (member == "ADVANCE_CLOCK") {
            test_hooks::advanceClock(instance, call.number(0, "SECONDS").value_or(0));
        } else if (member == "CLEAR_CLOCK") {
            test_hooks::clearClock(instance);
        } else if (member == "INJECT_FAULT") {
            test_hooks::injectFault(instance, call.text(0, "PATTERN"), static_cast<int>(call.number(1, "CODE").value_or(600)),
                                    static_cast<int>(call.number(2, "COUNT").value_or(1)), call.text(3, "TEXT"));
        } else if (member == "CLEAR_FAULTS") {
            test_hooks::clearFaults(instance);
        } else if (member == "SETTLE_JOB_QUEUE") {
            if (!test_hooks::settleJobQueue(instance))
                raise(54);
        } else if (member == "SET_VERSION") {
            session.commit();
            test_hooks::setReportedVersion(instance, call.text(0, "VERSION"));
        } else if (member == "DAMAGE_TABLE") {
            damage(session, call);
        } else if (member == "SET_LOG_MODE") {
            setLogMode(session, call.text(0, "MODE"));
        } else if (member == "FILL_TABLESPACE") {
            fillTablespace(session, call.text(0, "TABLESPACE_NAME"));
        } else {
            return false;
        }
        return true;
    }

private:
    // ARCHIVELOG or NOARCHIVELOG, as V$DATABASE.LOG_MODE shows it.
    static void setLogMode(SessionImpl &session, const std::string &mode)
    {
        session.inTransaction(kAsDdl, [&](sqlite3 *db) {
            sqlite::Statement upsert(db, "INSERT OR REPLACE INTO cat_param VALUES('log_mode', ?)");
            upsert.bind(1, mode).run();
        });
    }

    // Leaves a tablespace without free space: DBA_FREE_SPACE then has no row for it.
    static void fillTablespace(SessionImpl &session, const std::string &tablespace)
    {
        session.inTransaction(kAsDdl, [&](sqlite3 *db) {
            sqlite::Statement fill(db, "UPDATE cat_data_file SET free_bytes = 0 WHERE tablespace = ?");
            fill.bind(1, tablespace).run();
        });
    }

    // On the caller's own connection, committed as DDL would be.
    static void damage(SessionImpl &session, BuiltinCall &call)
    {
        session.inTransaction(kAsDdl, [&](sqlite3 *db) {
            markTableDamaged(db, call.text(0, "OWNER"), call.text(1, "TABLE_NAME"),
                             static_cast<int64_t>(call.number(2, "FROM_ROW").value_or(1)),
                             call.text(3, "INDEX_NAME"));
        });
    }
};

}  // namespace

std::unique_ptr<Package> makeLocaldbTest()
{
    return std::make_unique<LocaldbTest>();
}

}  // namespace localdb::packages
