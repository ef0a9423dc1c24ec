#pragma once
// Built-in packages (DBMS_OUTPUT, DBMS_PIPE, DBMS_JOB, ...): each is a class in a file of
// its own in this folder, listed once in registry.cpp. The interpreter hands a call of
// PKG.MEMBER or SYS.PKG.MEMBER to the package named PKG; a package name used without
// arguments (DBMS_SCHEDULER.LOGGING_RUNS) is first looked up as one of its constants.

#include "localdb/error.h"
#include "localdb/functions/functions.h"
#include "localdb/localdb.h"
#include "localdb/plsql/runtime.h"
#include "localdb/types/value.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace localdb {
class InstanceImpl;
class SessionImpl;
}

namespace localdb::plsql {
struct SessionState;
}

namespace localdb::packages {

// One call of a package member, as the package sees it. Arguments are found by position
// or by the parameter's name (f(x => 1)); OUT and IN OUT arguments are assigned back into
// the caller's variables.
class BuiltinCall {
public:
    virtual ~BuiltinCall() = default;

    // The argument for the parameter at `position` (0-based) called `name`: the one passed
    // by that name, else the one at that position when it was passed by position.
    virtual bool has(size_t position, const std::string &name) const = 0;
    virtual Value argument(size_t position, const std::string &name) = 0;
    virtual size_t argumentCount() const = 0;
    // The member called (upper case), as error texts name it.
    virtual const std::string &member() const = 0;
    // The declared type of the variable passed for an OUT parameter (UNPACK_MESSAGE picks
    // its overload by it, GET_LINES builds a collection of it); null when unknown.
    virtual plsql::TypeRef targetType(size_t position, const std::string &name) = 0;
    virtual void assign(size_t position, const std::string &name, const plsql::PlValue &value) = 0;
    // The value of a function member.
    void setResult(Value value) { m_result = std::move(value); }
    const std::optional<Value> &result() const { return m_result; }
    // A function member was called where a value is wanted (not as a statement).
    virtual bool wantsResult() const = 0;

    // The calling session: its engine state (null under a host without one, as in
    // interpreter tests), its PL/SQL state and function context.
    virtual SessionImpl *session() = 0;
    virtual plsql::SessionState &state() = 0;
    virtual const FunctionContext &context() = 0;
    // The error being handled by the innermost exception handler, and the line running.
    virtual const Error *currentError() const = 0;
    virtual int line() const = 0;
    virtual bool breakRequested() = 0;
    // A statement on the calling session (kept for re-use), for packages that run SQL.
    virtual Statement &prepare(const std::string &sql) = 0;

    // Helpers for the common shapes of arguments.
    std::string text(size_t position, const std::string &name, const std::string &fallback = {});
    std::optional<double> number(size_t position, const std::string &name);
    std::optional<bool> boolean(size_t position, const std::string &name);
    // The session or ORA-06550 when the package cannot run without one.
    SessionImpl &requireSession();

private:
    std::optional<Value> m_result;
};

class Package {
public:
    virtual ~Package() = default;
    virtual std::string name() const = 0;
    // Runs `member`; false when the package has no such member (the caller then reports
    // the name as undeclared).
    virtual bool call(const std::string &member, BuiltinCall &call) = 0;
    // A package constant (DBMS_SCHEDULER.LOGGING_RUNS); nullopt when `member` is none.
    virtual std::optional<Value> constant(const std::string &member) const
    {
        (void)member;
        return std::nullopt;
    }
    // Whether every user may run the package through PUBLIC until grants say otherwise; a
    // package that is not runs for SYS and for whom is granted EXECUTE on it only.
    virtual bool isPublic() const { return true; }
};

// Whether the session's current user may execute built-in package `name`. Every user may run
// a public package, through PUBLIC, until a grant or revoke on the package enters it in the
// catalog; from then on its grants decide (EXECUTE ANY PROCEDURE does not reach a package
// that is not public). With roles disabled (definer rights) only direct and PUBLIC grants count.
bool mayExecute(SessionImpl &session, const std::string &name);
// ORA-06550 (PLS-00201, as for an unknown name) when it may not.
void requireExecute(SessionImpl *session, const std::string &name);

// The package called `name` (upper case, without SYS.) that the sessions of `instance` have,
// or null. SYS.LOCALDB_TEST is there only on an instance opened with the test hooks; without
// an instance (an interpreter without a database) there are the others.
Package *findPackage(const std::string &name, const InstanceImpl *instance);
bool isPackageName(const std::string &name, const InstanceImpl *instance);
// The instance of `session`, or null without one.
const InstanceImpl *instanceOf(const SessionImpl *session);

}  // namespace localdb::packages
