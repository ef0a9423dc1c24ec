#include "localdb/packages/registry.h"

#include "localdb/catalog/catalog.h"
#include "localdb/catalog/catalog_schema.h"
#include "localdb/engine/session_impl.h"
#include "localdb/engine/sqlite_util.h"
#include "localdb/plsql/interpreter.h"

#include <map>
#include <mutex>

namespace localdb::packages {

// Each package file defines its factory; the lists below are the registry's whole content,
// kept explicit because a static library drops self-registering objects nobody references.
std::unique_ptr<Package> makeDbmsOutput();
std::unique_ptr<Package> makeDbmsUtility();
std::unique_ptr<Package> makeDbmsPipe();
std::unique_ptr<Package> makeDbmsJob();
std::unique_ptr<Package> makeDbmsScheduler();
std::unique_ptr<Package> makeDbmsLock();
std::unique_ptr<Package> makeDbmsSession();
std::unique_ptr<Package> makeDbmsRepair();
std::unique_ptr<Package> makeLocaldbTest();
std::unique_ptr<Package> makeUtlFile();
std::unique_ptr<Package> makeDbmsSql();

namespace {

const std::map<std::string, std::unique_ptr<Package>> &packages()
{
    static const std::map<std::string, std::unique_ptr<Package>> all = [] {
        std::map<std::string, std::unique_ptr<Package>> made;
        for (auto factory : {makeDbmsOutput, makeDbmsUtility, makeDbmsPipe, makeDbmsJob, makeDbmsScheduler, makeDbmsLock, makeDbmsSession,
                              makeDbmsRepair, makeUtlFile, makeDbmsSql}) {
            std::unique_ptr<Package> package = factory();
            const std::string name = package->name();
            made.emplace(name, std::move(package));
        }
        return made;
    }();
    return all;
}

// SYS.LOCALDB_TEST, for the instances a test program opened with its hooks only.
Package &testPackage()
{
    static const std::unique_ptr<Package> package = makeLocaldbTest();
    return *package;
}

}  // namespace

Package *findPackage(const std::string &name, const InstanceImpl *instance)
{
    if (auto found = packages().find(name); found != packages().end())
        return found->second.get();
    if (instance && instance->hasTestHooks() && name == testPackage().name())
        return &testPackage();
    return nullptr;
}

bool isPackageName(const std::string &name, const InstanceImpl *instance)
{
    return findPackage(name, instance) != nullptr;
}

const InstanceImpl *instanceOf(const SessionImpl *session)
{
    return session ? &session->inst : nullptr;
}

namespace {

bool grantsExecute(SessionImpl &session, const std::string &name)
{
    sqlite::Statement entered(session.db, "SELECT obj_id FROM cat_object WHERE owner_id = ? AND name = ? AND "
                                          "type = 'PACKAGE'");
    entered.bind(1, kSysId).bind(2, name);
    const Package *package = findPackage(name, &session.inst);
    const bool isPublic = package && package->isPublic();
    if (!entered.step())
        return isPublic;
    return session.hasObjectPrivilege(entered.integer(0), "EXECUTE") ||
           (isPublic && session.hasSystemPrivilege("EXECUTE ANY PROCEDURE"));
}

}  // namespace

bool mayExecute(SessionImpl &session, const std::string &name)
{
    if (session.userId == kSysId)
        return true;
    // A package called in a loop is checked once until the next DDL (GRANT and REVOKE are DDL).
    const uint64_t generation = session.inst.ddlGeneration();
    auto key = std::make_tuple(session.userId, session.roles, name);
    if (auto known = session.executableBuiltins.find(key);
        known != session.executableBuiltins.end() && known->second.first == generation)
        return known->second.second;
    const bool allowed = grantsExecute(session, name);
    session.executableBuiltins[std::move(key)] = {generation, allowed};
    return allowed;
}

void requireExecute(SessionImpl *session, const std::string &name)
{
    if (session && !mayExecute(*session, name))
        raisePls(201, {name});
}

std::string BuiltinCall::text(size_t position, const std::string &name, const std::string &fallback)
{
    if (!has(position, name))
        return fallback;
    const Value value = argument(position, name);
    return value.isNull() ? std::string() : convert(value, OraType::Varchar2, context()).asText();
}

std::optional<double> BuiltinCall::number(size_t position, const std::string &name)
{
    if (!has(position, name))
        return std::nullopt;
    const Value value = argument(position, name);
    if (value.isNull())
        return std::nullopt;
    return convert(value, OraType::Number, context()).asNumber().toDouble();
}

std::optional<bool> BuiltinCall::boolean(size_t position, const std::string &name)
{
    if (!has(position, name))
        return std::nullopt;
    const Value value = argument(position, name);
    if (value.isNull())
        return std::nullopt;
    if (value.type() != OraType::Boolean)
        raisePls(306, {member()});
    return value.asBool();
}

SessionImpl &BuiltinCall::requireSession()
{
    if (SessionImpl *found = session())
        return *found;
    raise(1012);
}

}  // namespace localdb::packages
