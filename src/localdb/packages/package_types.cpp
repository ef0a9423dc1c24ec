#include "localdb/packages/package_types.h"

#include <map>
#include <utility>

namespace localdb::packages {

namespace {

// A file handle travels as its number in the session's table of open files.
plsql::TypeRef fileHandleType()
{
    static const plsql::TypeRef type = [] {
        auto made = std::make_shared<plsql::PlType>();
        made->scalar = OraType::Number;
        made->integerOnly = true;
        made->name = "FILE_TYPE";
        return made;
    }();
    return type;
}

}  // namespace

plsql::TypeRef builtinPackageType(const std::string &package, const std::string &name)
{
    if (package == "UTL_FILE" && name == "FILE_TYPE")
        return fileHandleType();
    return nullptr;
}

int builtinPackageExceptionCode(const std::string &package, const std::string &name)
{
    static const std::map<std::pair<std::string, std::string>, int> codes = {
        {{"UTL_FILE", "INVALID_PATH"}, 29280},       {{"UTL_FILE", "INVALID_MODE"}, 29281},
        {{"UTL_FILE", "INVALID_FILEHANDLE"}, 29282}, {{"UTL_FILE", "INVALID_OPERATION"}, 29283},
        {{"UTL_FILE", "READ_ERROR"}, 29284},         {{"UTL_FILE", "WRITE_ERROR"}, 29285},
        {{"UTL_FILE", "INTERNAL_ERROR"}, 29286},     {{"UTL_FILE", "INVALID_MAXLINESIZE"}, 29287},
        {{"UTL_FILE", "INVALID_FILENAME"}, 29288},   {{"UTL_FILE", "ACCESS_DENIED"}, 29289},
        {{"UTL_FILE", "DELETE_FAILED"}, 29291},      {{"UTL_FILE", "RENAME_FAILED"}, 29292},
        {{"DBMS_SQL", "INCONSISTENT_TYPE"}, 6562},
    };
    auto found = codes.find({package, name});
    return found == codes.end() ? 0 : found->second;
}

}  // namespace localdb::packages
