#include "localdb/instance/test_hooks.h"

#include "localdb/catalog/catalog.h"
#include "localdb/catalog/catalog_schema.h"
#include "localdb/engine/instance_impl.h"
#include "localdb/engine/sqlite_util.h"
#include "localdb/instance/clock.h"
#include "localdb/instance/damage.h"
#include "localdb/types/storage.h"

#include <chrono>
#include <cctype>

namespace localdb::test_hooks {

namespace {

int64_t systemMicroseconds()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string usualText(int code)
{
    switch (code) {
    case 28: return "your session has been killed";
    case 54: return "resource busy and acquire with NOWAIT specified or timeout expired";
    case 60: return "deadlock detected while waiting for resource";
    case 1013: return "user requested cancel of current operation";
    case 1555: return "snapshot too old: rollback segment number 2 with name \"LARGERB\" too small";
    case 1578: return "ORACLE data block corrupted (file # 4, block # 130)";
    case 1652: return "unable to extend temp segment by 128 in tablespace TEMP";
    case 3113: return "end-of-file on communication channel";
    case 4031: return "unable to allocate 4096 bytes of shared memory";
    default: return "injected failure";
    }
}

std::string normalizedPattern(const std::string &pattern)
{
    std::string out;
    bool blank = false;
    for (char c : pattern) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            blank = !out.empty();
            continue;
        }
        if (blank)
            out += ' ';
        blank = false;
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

// Runs `work` in a write transaction on a connection of its own.
template <class Work> void writeCatalog(InstanceImpl &instance, Work &&work)
{
    sqlite3 *db = instance.openConnection();
    try {
        sqlite3_busy_timeout(db, 10000);
        sqlite::exec(db, "BEGIN IMMEDIATE");
        work(db);
        sqlite::exec(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite::close(db);
        throw;
    }
    sqlite::close(db);
    instance.bumpDdlGeneration();
}

}  // namespace

void setClock(Instance &instance, const DateTime &at, bool running)
{
    SystemState &state = instance.impl().system();
    std::lock_guard lock(state.mutex);
    state.clockTime = toMicroseconds(at);
    state.clockSetAt = systemMicroseconds();
    state.clockRunning = running;
}

void advanceClock(Instance &instance, double seconds)
{
    const int64_t now = instanceNowMicroseconds(instance.impl());
    SystemState &state = instance.impl().system();
    std::lock_guard lock(state.mutex);
    state.clockTime = now + static_cast<int64_t>(seconds * 1e6);
    state.clockSetAt = systemMicroseconds();
}

void clearClock(Instance &instance)
{
    SystemState &state = instance.impl().system();
    std::lock_guard lock(state.mutex);
    state.clockTime.reset();
    state.clockRunning = true;
}

void injectFault(Instance &instance, const std::string &pattern, int code, int count, const std::string &text)
{
    SystemState &state = instance.impl().system();
    std::lock_guard lock(state.mutex);
    state.faults.push_back({normalizedPattern(pattern), code, oraMessage(code, text.empty() ? usualText(code) : text),
                            count});
    state.anyFaults = true;
}

void clearFaults(Instance &instance)
{
    SystemState &state = instance.impl().system();
    std::lock_guard lock(state.mutex);
    state.faults.clear();
    state.anyFaults = false;
}

void setReportedVersion(Instance &instance, const std::string &version)
{
    std::string major = version.substr(0, version.find('.'));
    std::string release = major + (std::atoi(major.c_str()) >= 12 ? "c" : "g");
    std::string banner = "Oracle Database " + release + " Enterprise Edition Release " + version + " - Production";
    writeCatalog(instance.impl(), [&](sqlite3 *db) {
        sqlite::Statement param(db, "UPDATE cat_param SET value = ? WHERE name = ?");
        param.bind(1, version).bind(2, "version").run();
        param.reset();
        param.bind(1, banner).bind(2, "banner").run();
        sqlite::Statement compatible(db, "UPDATE cat_parameter SET value = ? WHERE name = 'compatible'");
        compatible.bind(1, version).run();
    });
    instance.impl().setVersion(version);
}

void damageTable(Instance &instance, const std::string &owner, const std::string &table, int64_t fromRow)
{
    writeCatalog(instance.impl(), [&](sqlite3 *db) { markTableDamaged(db, owner, table, fromRow); });
}

}  // namespace localdb::test_hooks
