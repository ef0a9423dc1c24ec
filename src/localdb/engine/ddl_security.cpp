#include "localdb/catalog/catalog_schema.h"
#include "localdb/engine/ddl_internal.h"
#include "localdb/engine/password.h"
#include "localdb/engine/sqlite_util.h"
#include "localdb/packages/registry.h"
#include "localdb/plsql/catalog_store.h"
#include "localdb/sql/lexer.h"

namespace localdb {

using namespace sql;

namespace {

const char *const kTablePrivileges[] = {"ALTER", "DELETE", "INDEX", "INSERT", "REFERENCES", "SELECT", "UPDATE", nullptr};
const char *const kViewPrivileges[] = {"DELETE", "INSERT", "SELECT", "UPDATE", nullptr};
const char *const kSequencePrivileges[] = {"ALTER", "SELECT", nullptr};
const char *const kProcedurePrivileges[] = {"EXECUTE", "DEBUG", nullptr};
const char *const kDirectoryPrivileges[] = {"READ", "WRITE", "EXECUTE", nullptr};

const char *const *privilegesFor(const std::string &type)
{
    if (type == "TABLE")
        return kTablePrivileges;
    if (type == "VIEW")
        return kViewPrivileges;
    if (type == "SEQUENCE")
        return kSequencePrivileges;
    if (type == "DIRECTORY")
        return kDirectoryPrivileges;
    return kProcedurePrivileges;
}

bool contains(const char *const *list, const std::string &value)
{
    for (; *list; ++list)
        if (value == *list)
            return true;
    return false;
}

}  // namespace

void DdlExecutor::createUser(const UserStatement &create)
{
    requireCreate(-1, "", "CREATE USER");
    if (catalog::findUser(db, create.user.name))
        raiseAt(1920, {create.user.name}, create.user.span);
    if (!create.password && !create.identifiedExternally)
        raise(1938);
    requireTablespace(create.defaultTablespace);
    requireTablespace(create.temporaryTablespace);
    int64_t id = std::max<int64_t>(kFirstUserId, sqlite::queryInteger(db, "SELECT max(user_id) + 1 FROM cat_user"));
    sqlite::Statement insert(db, "INSERT INTO cat_user(user_id, name, is_role, password, created, default_tablespace, "
                                 "temporary_tablespace, account_status) VALUES(?, ?, 0, ?, ?, ?, ?, ?)");
    insert.bind(1, id).bind(2, create.user.name).bind(3, hashPassword(create.password.value_or(randomHex(16))));
    insert.bind(4, now).bind(5, create.defaultTablespace ? create.defaultTablespace->name : std::string("USERS"));
    insert.bind(6, create.temporaryTablespace ? create.temporaryTablespace->name : std::string("TEMP"));
    insert.bind(7, create.accountLocked.value_or(false) ? "LOCKED" : "OPEN").run();
}

void DdlExecutor::alterUser(const UserStatement &alter)
{
    auto user = catalog::findUser(db, alter.user.name);
    if (!user || user->isRole)
        raiseAt(1918, {alter.user.name}, alter.user.span);
    bool onlyOwnPassword = user->id == session.userId && alter.password && !alter.defaultTablespace &&
                           !alter.temporaryTablespace && !alter.accountLocked;
    if (!onlyOwnPassword)
        requireCreate(-1, "", "ALTER USER");
    requireTablespace(alter.defaultTablespace);
    requireTablespace(alter.temporaryTablespace);
    std::string id = std::to_string(user->id);
    if (alter.password) {
        sqlite::Statement update(db, "UPDATE cat_user SET password = ? WHERE user_id = ?");
        update.bind(1, hashPassword(*alter.password)).bind(2, user->id).run();
    }
    if (alter.defaultTablespace)
        exec("UPDATE cat_user SET default_tablespace = " + sqlite::literal(alter.defaultTablespace->name) + " WHERE user_id = " + id);
    if (alter.temporaryTablespace)
        exec("UPDATE cat_user SET temporary_tablespace = " + sqlite::literal(alter.temporaryTablespace->name) + " WHERE user_id = " + id);
    if (alter.accountLocked)
        exec("UPDATE cat_user SET account_status = '" + std::string(*alter.accountLocked ? "LOCKED" : "OPEN") + "' WHERE user_id = " + id);
}

void DdlExecutor::dropUser(const DropObjectStatement &drop)
{
    requireCreate(-1, "", "DROP USER");
    auto user = catalog::findUser(db, drop.object.name.name);
    if (!user || user->isRole)
        raiseAt(1918, {drop.object.name.name}, drop.object.name.span);
    if (user->id == kSysId || user->id == kSystemId || user->id == session.userId)
        raise(1940);
    int64_t owned = sqlite::queryInteger(db, "SELECT count(*) FROM cat_object WHERE owner_id = " + std::to_string(user->id));
    if (owned > 0 && !drop.cascade)
        raise(1922, {user->name});
    // Tables last: views, synonyms and sequences go first, then tables with their constraints.
    for (const char *order : {"type NOT IN ('TABLE', 'INDEX')", "type = 'TABLE'", "1"}) {
        sqlite::Statement objects(db, "SELECT obj_id FROM cat_object WHERE owner_id = ? AND " + std::string(order));
        objects.bind(1, user->id);
        std::vector<int64_t> ids;
        while (objects.step())
            ids.push_back(objects.integer(0));
        for (int64_t id : ids)
            if (auto object = catalog::findObject(db, id))
                dropObject(*object);
    }
    std::string id = std::to_string(user->id);
    exec("DELETE FROM cat_sys_priv WHERE grantee_id = " + id);
    exec("DELETE FROM cat_role_grant WHERE grantee_id = " + id);
    exec("DELETE FROM cat_obj_priv WHERE grantee_id = " + id + " OR grantor_id = " + id);
    exec("DELETE FROM cat_db_link WHERE owner_id = " + id);
    exec("DELETE FROM cat_user WHERE user_id = " + id);
}

void DdlExecutor::createRole(const CreateRoleStatement &create)
{
    requireCreate(-1, "", "CREATE ROLE");
    if (catalog::findUser(db, create.role.name))
        raiseAt(1921, {create.role.name}, create.role.span);
    int64_t id = std::max<int64_t>(kFirstUserId, sqlite::queryInteger(db, "SELECT max(user_id) + 1 FROM cat_user"));
    sqlite::Statement insert(db, "INSERT INTO cat_user(user_id, name, is_role, created) VALUES(?, ?, 1, ?)");
    insert.bind(1, id).bind(2, create.role.name).bind(3, now).run();
    sqlite::Statement admin(db, "INSERT INTO cat_role_grant VALUES(?, ?, 1)");
    admin.bind(1, session.userId).bind(2, id).run();
}

void DdlExecutor::dropRole(const DropObjectStatement &drop)
{
    auto role = catalog::findUser(db, drop.object.name.name);
    if (!role || !role->isRole || role->id == kPublicId)
        raiseAt(1919, {drop.object.name.name}, drop.object.name.span);
    bool admin = sqlite::queryInteger(db, "SELECT count(*) FROM cat_role_grant WHERE admin_option = 1 AND role_id = " +
                                              std::to_string(role->id) + " AND grantee_id = " + std::to_string(session.userId)) > 0;
    if (!admin)
        requireCreate(-1, "", "DROP ANY ROLE");
    std::string id = std::to_string(role->id);
    exec("DELETE FROM cat_sys_priv WHERE grantee_id = " + id);
    exec("DELETE FROM cat_role_grant WHERE grantee_id = " + id + " OR role_id = " + id);
    exec("DELETE FROM cat_obj_priv WHERE grantee_id = " + id);
    exec("DELETE FROM cat_user WHERE user_id = " + id);
}

// Who may grant or revoke what, GRANT and REVOKE alike (else ORA-01031, or ORA-01927 for an
// object privilege someone else granted):
//   system privilege  its ADMIN OPTION (directly or through a role), or GRANT ANY PRIVILEGE;
//                     SYSDBA, SYSOPER and the like only with their own ADMIN OPTION
//   role              the role WITH ADMIN OPTION directly (its creator has it), or GRANT ANY ROLE
//   object privilege  grant: the owner, a holder WITH GRANT OPTION, or GRANT ANY OBJECT PRIVILEGE,
//                     which grants on the owner's behalf; revoke: the grantor, or GRANT ANY OBJECT
//                     PRIVILEGE for what the owner granted
bool DdlExecutor::administersSystemPrivilege(const std::string &privilege)
{
    if (session.userId == kSysId)
        return true;
    sqlite::Statement admin(db, "SELECT 1 FROM cat_sys_priv WHERE admin_option = 1 AND privilege = ? "
                                "AND grantee_id IN (SELECT id FROM cat_my_grantees)");
    admin.bind(1, privilege);
    if (admin.step())
        return true;
    return !isAdministrativePrivilege(privilege) && binder.hasSystemPrivilege("GRANT ANY PRIVILEGE");
}

bool DdlExecutor::administersRole(int64_t roleId)
{
    if (session.userId == kSysId)
        return true;
    sqlite::Statement admin(db, "SELECT 1 FROM cat_role_grant WHERE admin_option = 1 AND role_id = ? AND grantee_id = ?");
    admin.bind(1, roleId).bind(2, session.userId);
    return admin.step() || binder.hasSystemPrivilege("GRANT ANY ROLE");
}

// The grantor recorded for an object grant: the session, or the owner when the session grants
// on the owner's behalf through GRANT ANY OBJECT PRIVILEGE.
int64_t DdlExecutor::objectGrantor(const catalog::ObjectRef &object, const std::string &privilege)
{
    if (object.ownerId == session.userId)
        return session.userId;
    sqlite::Statement grantable(db, "SELECT 1 FROM cat_obj_priv WHERE grantable = 1 AND obj_id = ? AND privilege = ? "
                                    "AND grantee_id IN (SELECT id FROM cat_my_grantees)");
    grantable.bind(1, object.id).bind(2, privilege);
    if (grantable.step())
        return session.userId;
    if (binder.hasSystemPrivilege("GRANT ANY OBJECT PRIVILEGE"))
        return object.ownerId;
    raise(1031);
}

bool DdlExecutor::mayRevokeObjectGrant(const catalog::ObjectRef &object, int64_t grantorId)
{
    return grantorId == session.userId ||
           (grantorId == object.ownerId && binder.hasSystemPrivilege("GRANT ANY OBJECT PRIVILEGE"));
}

// True when granting `roleId` to `granteeId` would make a role contain itself.
bool DdlExecutor::closesRoleCycle(int64_t roleId, int64_t granteeId)
{
    sqlite::Statement cycle(db, "WITH RECURSIVE held(id) AS (SELECT ?1 UNION SELECT r.role_id FROM cat_role_grant r "
                                "JOIN held ON r.grantee_id = held.id) SELECT 1 FROM held WHERE id = ?2");
    cycle.bind(1, roleId).bind(2, granteeId);
    return cycle.step();
}

std::vector<catalog::UserRef> DdlExecutor::granteesOf(const GrantStatement &statement)
{
    std::vector<catalog::UserRef> grantees;
    for (const Identifier &name : statement.grantees) {
        auto grantee = catalog::findUser(db, name.name);
        if (!grantee)
            raiseAt(1917, {name.name}, name.span);
        grantees.push_back(*grantee);
    }
    return grantees;
}

// The system privileges a GRANT or REVOKE names: ALL PRIVILEGES stands for every one.
std::vector<std::string> DdlExecutor::systemPrivilegeNames(const Privilege &privilege)
{
    std::vector<std::string> names;
    if (privilege.name == "ALL PRIVILEGES" || privilege.name == "ALL")
        for (const char *const *p = systemPrivileges(); *p; ++p)
            names.push_back(*p);
    else if (isSystemPrivilege(privilege.name))
        names.push_back(privilege.name);
    else if (privilege.name.find(' ') == std::string::npos && !isReservedWord(privilege.name))
        raiseAt(1919, {privilege.name}, privilege.span);  // one plain name could only be a role
    else
        raiseAt(990, privilege.span);
    return names;
}

void DdlExecutor::grant(const GrantStatement &grant)
{
    const std::vector<catalog::UserRef> grantees = granteesOf(grant);
    if (!grant.object) {
        for (const Privilege &privilege : grant.privileges) {
            auto role = catalog::findUser(db, privilege.name);
            if (role && role->isRole && role->id != kPublicId) {
                if (!administersRole(role->id))
                    raise(1031);
                for (const catalog::UserRef &grantee : grantees) {
                    if (grantee.isRole && closesRoleCycle(role->id, grantee.id))
                        raise(1934);
                    sqlite::Statement insert(db, "INSERT INTO cat_role_grant VALUES(?, ?, ?) ON CONFLICT DO UPDATE SET "
                                                 "admin_option = max(admin_option, excluded.admin_option)");
                    insert.bind(1, grantee.id).bind(2, role->id).bind(3, grant.withAdminOption ? 1 : 0).run();
                }
                continue;
            }
            for (const std::string &name : systemPrivilegeNames(privilege)) {
                if (!administersSystemPrivilege(name))
                    raise(1031);
                for (const catalog::UserRef &grantee : grantees) {
                    sqlite::Statement insert(db, "INSERT INTO cat_sys_priv VALUES(?, ?, ?) ON CONFLICT DO UPDATE SET "
                                                 "admin_option = max(admin_option, excluded.admin_option)");
                    insert.bind(1, grantee.id).bind(2, name).bind(3, grant.withAdminOption ? 1 : 0).run();
                }
            }
        }
        return;
    }
    const catalog::ObjectRef object = grantTarget(grant);
    const char *const *allowed = privilegesFor(object.type);
    std::vector<std::string> names;
    for (const Privilege &privilege : grant.privileges) {
        if (privilege.name == "ALL" || privilege.name == "ALL PRIVILEGES") {
            for (const char *const *p = allowed; *p; ++p)
                names.push_back(*p);
        } else if (contains(allowed, privilege.name)) {
            names.push_back(privilege.name);
        } else {
            raiseAt(privilege.name == "EXECUTE" || contains(kTablePrivileges, privilege.name) ? 2224 : 990,
                    privilege.span);
        }
    }
    for (const std::string &name : names) {
        const int64_t grantor = objectGrantor(object, name);
        for (const catalog::UserRef &grantee : grantees) {
            if (object.type == "VIEW" && grantee.id != object.ownerId)
                requireViewGrantOption(db, object, name);
            sqlite::Statement insert(db, "INSERT INTO cat_obj_priv VALUES(?, ?, ?, ?, ?) ON CONFLICT DO UPDATE SET "
                                         "grantable = max(grantable, excluded.grantable)");
            insert.bind(1, object.id).bind(2, grantee.id).bind(3, grantor);
            insert.bind(4, name).bind(5, grant.withGrantOption ? 1 : 0).run();
        }
    }
}

namespace {

// What a synonym stands for, through synonyms of synonyms; none for a link or a dangling one.
std::optional<catalog::ObjectRef> synonymTarget(sqlite3 *db, catalog::ObjectRef object)
{
    for (int depth = 0; object.type == "SYNONYM" && depth < 16; ++depth) {
        sqlite::Statement target(db, "SELECT table_owner, table_name, db_link FROM cat_synonym WHERE obj_id = ?");
        target.bind(1, object.id);
        if (!target.step() || !target.isNull(2))
            return std::nullopt;
        const auto owner = catalog::findUser(db, target.text(0));
        const auto found = owner ? catalog::findObject(db, owner->id, target.text(1)) : std::nullopt;
        if (!found)
            return std::nullopt;
        object = *found;
    }
    return object;
}

// Whether `ownerId` may pass `privilege` on `object` on: held WITH GRANT OPTION (directly or by
// PUBLIC), or its ANY privilege WITH ADMIN OPTION. The dictionary's objects that PUBLIC reads
// count as granted WITH GRANT OPTION, as Oracle's catalog grants them.
bool passesOn(sqlite3 *db, int64_t ownerId, const catalog::ObjectRef &object, const std::string &privilege)
{
    sqlite::Statement held(db, "SELECT 1 FROM cat_obj_priv WHERE obj_id = ?1 AND privilege = ?2 AND "
                               "((grantee_id IN (?3, ?4) AND grantable = 1) OR (grantee_id = ?4 AND ?5))");
    held.bind(1, object.id).bind(2, privilege).bind(3, ownerId).bind(4, kPublicId).bind(5, object.ownerId == kSysId ? 1 : 0);
    if (held.step())
        return true;
    std::string any = privilege + " ANY TABLE";
    if (object.type == "SEQUENCE")
        any = "SELECT ANY SEQUENCE";
    else if (privilege == "EXECUTE")
        any = object.type == "TYPE" ? "EXECUTE ANY TYPE" : "EXECUTE ANY PROCEDURE";
    sqlite::Statement admin(db, "SELECT 1 FROM cat_sys_priv WHERE grantee_id IN (?1, ?2) AND privilege = ?3 "
                                "AND admin_option = 1");
    admin.bind(1, ownerId).bind(2, kPublicId).bind(3, any);
    return object.ownerId != kSysId && admin.step();
}

}  // namespace

void requireViewGrantOption(sqlite3 *db, const catalog::ObjectRef &view, const std::string &privilege)
{
    if (view.ownerId == kSysId)
        return;
    // The owner's own views under this one pass on what they read in turn.
    std::vector<int64_t> pending{view.id};
    std::set<int64_t> seen{view.id};
    sqlite::Statement references(db, "SELECT ref_obj_id FROM cat_dependency WHERE obj_id = ? ORDER BY ref_obj_id");
    while (!pending.empty()) {
        const int64_t id = pending.back();
        pending.pop_back();
        references.bind(1, id);
        std::vector<int64_t> found;
        while (references.step())
            found.push_back(references.integer(0));
        references.reset();
        for (const int64_t reference : found) {
            const auto named = catalog::findObject(db, reference);
            const auto object = named ? synonymTarget(db, *named) : std::nullopt;
            if (!object)
                continue;
            if (object->ownerId == view.ownerId) {
                if (object->type == "VIEW" && seen.insert(object->id).second)
                    pending.push_back(object->id);
                continue;
            }
            const bool runs = object->type == "FUNCTION" || object->type == "PROCEDURE" ||
                              object->type == "PACKAGE" || object->type == "TYPE";
            const std::string needed = runs ? "EXECUTE" : object->type == "SEQUENCE" ? "SELECT" : privilege;
            if (!passesOn(db, view.ownerId, *object, needed))
                raise(1720, {object->owner + "." + object->name});
        }
    }
}

// The object of an object grant or revoke: a directory, a table, view, sequence or unit the
// session can see (else ORA-00942 as for any statement; what it may grant is decided per
// privilege), or a built-in package, which is SYS's.
catalog::ObjectRef DdlExecutor::grantTarget(const GrantStatement &statement)
{
    const ObjectName &name = *statement.object;
    if (statement.onDirectory) {
        auto directory = catalog::findObject(db, kSysId, name.name.name, catalog::kDirectoryNamespace);
        if (!directory)
            raiseAt(22930, name.name.span);
        return *directory;
    }
    if (name.dbLink)
        raiseAt(2021, name.dbLink->span);
    std::optional<catalog::ObjectRef> object = binder.findNamedObject(name);
    if (!object)
        object = builtinPackageObject(name);
    const bool visible = object && (binder.hasPrivilege(*object, "SELECT") ||
                                    catalog::hasAnyObjectPrivilege(db, session.userId, object->id, session.roles) ||
                                    binder.hasSystemPrivilege("GRANT ANY OBJECT PRIVILEGE"));
    if (!visible)
        raiseAt(942, name.name.span);
    return *object;
}

// The built-in packages run natively and have no catalog rows of their own until they are
// first granted on: then one enters them as packages of SYS, with the EXECUTE that everyone
// has on the public ones for PUBLIC.
std::optional<catalog::ObjectRef> DdlExecutor::builtinPackageObject(const ObjectName &name)
{
    const std::string &package = name.name.name;
    const packages::Package *builtin = packages::findPackage(package, &session.inst);
    if (name.dbLink || (name.schema && name.schema->name != "SYS") || !builtin)
        return std::nullopt;
    if (auto existing = catalog::findObject(db, kSysId, package))
        return existing->type == "PACKAGE" ? existing : std::nullopt;
    const int64_t id = catalog::insertObject(db, kSysId, package, "PACKAGE", now);
    if (builtin->isPublic()) {
        sqlite::Statement publicExecute(db, "INSERT INTO cat_obj_priv VALUES(?, ?, ?, 'EXECUTE', 0)");
        publicExecute.bind(1, id).bind(2, kPublicId).bind(3, kSysId).run();
    }
    return catalog::findObject(db, id);
}

void DdlExecutor::revoke(const GrantStatement &revoke)
{
    const std::vector<catalog::UserRef> grantees = granteesOf(revoke);
    if (!revoke.object) {
        for (const Privilege &privilege : revoke.privileges) {
            auto role = catalog::findUser(db, privilege.name);
            for (const catalog::UserRef &grantee : grantees) {
                if (role && role->isRole)
                    revokeRole(*role, grantee, privilege);
                else
                    revokeSystemPrivileges(privilege, grantee);
            }
        }
        return;
    }
    const catalog::ObjectRef object = grantTarget(revoke);
    for (const Privilege &privilege : revoke.privileges)
        for (const catalog::UserRef &grantee : grantees)
            revokeObjectPrivilege(object, privilege, grantee);
}

void DdlExecutor::revokeRole(const catalog::UserRef &role, const catalog::UserRef &grantee, const Privilege &privilege)
{
    if (!administersRole(role.id))
        raise(1031);
    sqlite::Statement remove(db, "DELETE FROM cat_role_grant WHERE grantee_id = ? AND role_id = ?");
    remove.bind(1, grantee.id).bind(2, role.id).run();
    if (sqlite3_changes(db) == 0)
        raiseAt(1951, {role.name, grantee.name}, privilege.span);
}

namespace {

// The ANY privileges that let stored units read, change or run other schemas' objects.
bool reachesOtherSchemas(const std::string &privilege)
{
    if (privilege.find(" ANY ") == std::string::npos)
        return false;
    for (const char *verb : {"SELECT ", "INSERT ", "UPDATE ", "DELETE ", "LOCK ", "EXECUTE "})
        if (privilege.rfind(verb, 0) == 0)
            return true;
    return false;
}

}  // namespace

// ALL PRIVILEGES takes back every system privilege the grantee holds directly, each only by
// whom may administer it.
void DdlExecutor::revokeSystemPrivileges(const Privilege &privilege, const catalog::UserRef &grantee)
{
    const bool all = privilege.name == "ALL PRIVILEGES" || privilege.name == "ALL";
    int removed = 0;
    for (const std::string &name : systemPrivilegeNames(privilege)) {
        sqlite::Statement held(db, "SELECT 1 FROM cat_sys_priv WHERE grantee_id = ? AND privilege = ?");
        held.bind(1, grantee.id).bind(2, name);
        const bool isHeld = held.step();
        if ((isHeld || !all) && !administersSystemPrivilege(name))
            raise(1031);
        if (!isHeld)
            continue;
        sqlite::Statement remove(db, "DELETE FROM cat_sys_priv WHERE grantee_id = ? AND privilege = ?");
        remove.bind(1, grantee.id).bind(2, name).run();
        ++removed;
        if (reachesOtherSchemas(name))
            invalidateDependantsOf(std::nullopt, {grantee.id});
    }
    if (removed == 0)
        raiseAt(1952, {grantee.name}, privilege.span);
}

// Taking a privilege back also takes it from everyone the grantee passed it on to WITH GRANT
// OPTION, and from whom they passed it to.
void DdlExecutor::revokeObjectPrivilege(const catalog::ObjectRef &object, const Privilege &privilege,
                                        const catalog::UserRef &grantee)
{
    const bool all = privilege.name == "ALL" || privilege.name == "ALL PRIVILEGES";
    sqlite::Statement granted(db, all ? "SELECT privilege, grantor_id FROM cat_obj_priv WHERE obj_id = ?1 AND grantee_id = ?2 AND ?3 IS NOT NULL"
                                      : "SELECT privilege, grantor_id FROM cat_obj_priv WHERE obj_id = ?1 AND grantee_id = ?2 AND privilege = ?3");
    granted.bind(1, object.id).bind(2, grantee.id).bind(3, privilege.name);
    std::vector<std::string> names;
    while (granted.step()) {
        if (mayRevokeObjectGrant(object, granted.integer(1)))
            names.push_back(granted.text(0));
    }
    if (names.empty())
        raiseAt(1927, privilege.span);
    const std::string passed = "WITH RECURSIVE passed(id) AS (SELECT ?2 UNION SELECT p.grantee_id FROM cat_obj_priv p "
                               "JOIN passed ON p.grantor_id = passed.id WHERE p.obj_id = ?1 AND p.privilege = ?3) ";
    const std::string revoked = "FROM cat_obj_priv WHERE obj_id = ?1 AND privilege = ?3 AND "
                                "(grantee_id = ?2 OR grantor_id IN (SELECT id FROM passed))";
    sqlite::Statement losers(db, passed + "SELECT grantee_id " + revoked);
    sqlite::Statement remove(db, passed + "DELETE " + revoked);
    std::set<int64_t> lost;
    for (const std::string &name : names) {
        losers.bind(1, object.id).bind(2, grantee.id).bind(3, name);
        while (losers.step())
            lost.insert(losers.integer(0));
        losers.reset();
        remove.bind(1, object.id).bind(2, grantee.id).bind(3, name).run();
        remove.reset();
    }
    invalidateDependantsOf(object.id, lost);
}

// The units and views of whom lost a privilege (everyone's when PUBLIC lost it) that use
// another owner's objects become INVALID: the next use compiles them again with what is left.
// `objectId` is the object the privilege was on; none for a system privilege.
void DdlExecutor::invalidateDependantsOf(std::optional<int64_t> objectId, const std::set<int64_t> &lost)
{
    sqlite::Statement dependants(db, "SELECT DISTINCT d.obj_id FROM cat_dependency d "
                                     "JOIN cat_object o ON o.obj_id = d.obj_id JOIN cat_object r ON r.obj_id = d.ref_obj_id "
                                     "WHERE (d.ref_obj_id = ?1 OR ?1 IS NULL) AND r.owner_id <> o.owner_id "
                                     "AND (o.owner_id = ?2 OR ?2 = ?3)");
    sqlite::Statement mark(db, "UPDATE cat_object SET status = 'INVALID' WHERE obj_id = ?");
    for (const int64_t userId : lost) {
        objectId ? dependants.bind(1, *objectId) : dependants.bindNull(1);
        dependants.bind(2, userId).bind(3, kPublicId);
        std::vector<int64_t> found;
        while (dependants.step())
            found.push_back(dependants.integer(0));
        dependants.reset();
        for (const int64_t dependant : found) {
            mark.bind(1, dependant).run();
            mark.reset();
            plsql::invalidateDependants(db, dependant);
        }
    }
}

void DdlExecutor::createDatabaseLink(const CreateDatabaseLinkStatement &create)
{
    int64_t owner = create.isPublic ? kPublicId : session.userId;
    requireCreate(owner == kPublicId ? -1 : owner, "CREATE DATABASE LINK", "CREATE PUBLIC DATABASE LINK");
    if (sqlite::queryInteger(db, "SELECT count(*) FROM cat_db_link WHERE owner_id = " + std::to_string(owner) +
                                     " AND name = " + sqlite::literal(create.link.name)) > 0)
        raiseAt(2011, create.link.span);
    // As on Oracle, creating a link connects nowhere: its user and password are checked each
    // time a session opens it. USING must name an instance, though.
    bool self = false;
    linkFolder(session.inst, create.usingText.value_or(""), self);
    sqlite::Statement insert(db, "INSERT INTO cat_db_link(owner_id, name, username, host, created, password) "
                                 "VALUES(?, ?, ?, ?, ?, ?)");
    insert.bind(1, owner).bind(2, create.link.name);
    create.connectUser ? insert.bind(3, create.connectUser->name) : insert.bindNull(3);
    insert.bindText(4, create.usingText.value_or("")).bind(5, now);
    create.connectUser ? insert.bind(6, encipherLinkPassword(session.inst.folder(), create.password.value_or("")))
                       : insert.bindNull(6);
    insert.run();
}

void DdlExecutor::dropDatabaseLink(const DropObjectStatement &drop)
{
    int64_t owner = drop.isPublic ? kPublicId : session.userId;
    if (drop.isPublic)
        requireCreate(-1, "", "DROP PUBLIC DATABASE LINK");
    std::string name = drop.object.name.name;
    if (drop.object.schema)
        name = drop.object.schema->name + "." + name;
    sqlite::Statement remove(db, "DELETE FROM cat_db_link WHERE owner_id = ? AND name = ?");
    remove.bind(1, owner).bind(2, name).run();
    if (sqlite3_changes(db) == 0)
        raiseAt(2024, drop.object.span);
}

void DdlExecutor::createDirectory(const CreateDirectoryStatement &create)
{
    requireCreate(-1, "", "CREATE ANY DIRECTORY");
    auto existing = catalog::findObject(db, kSysId, create.directory.name, catalog::kDirectoryNamespace);
    if (existing && !create.orReplace)
        raiseAt(955, create.directory.span);
    int64_t id = existing ? existing->id : catalog::insertObject(db, kSysId, create.directory.name, "DIRECTORY", now);
    sqlite::Statement upsert(db, "INSERT OR REPLACE INTO cat_directory VALUES(?, ?)");
    upsert.bind(1, id).bind(2, create.path).run();
    if (!existing) {
        sqlite::Statement grant(db, "INSERT INTO cat_obj_priv VALUES(?, ?, ?, ?, 1)");
        for (const char *privilege : {"READ", "WRITE"}) {
            grant.bind(1, id).bind(2, session.userId).bind(3, kSysId).bind(4, privilege).run();
            grant.reset();
        }
    }
}

void DdlExecutor::dropDirectory(const DropObjectStatement &drop)
{
    requireCreate(-1, "", "DROP ANY DIRECTORY");
    auto directory = catalog::findObject(db, kSysId, drop.object.name.name, catalog::kDirectoryNamespace);
    if (!directory)
        raiseAt(4043, {drop.object.name.name}, drop.object.name.span);
    catalog::deleteObjectRows(db, directory->id);
}

}  // namespace localdb
