#pragma once
// Types and exceptions that built-in packages declare in their package headers
// (UTL_FILE.FILE_TYPE, UTL_FILE.INVALID_PATH), for PL/SQL declarations and handlers.

#include "localdb/plsql/runtime.h"

#include <string>

namespace localdb::packages {

// The type `name` declared by built-in package `package` (both upper case), or null.
plsql::TypeRef builtinPackageType(const std::string &package, const std::string &name);

// The Oracle error code behind exception `name` of built-in package `package`, or 0.
int builtinPackageExceptionCode(const std::string &package, const std::string &name);

}  // namespace localdb::packages
