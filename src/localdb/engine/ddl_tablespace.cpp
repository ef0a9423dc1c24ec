// Tablespaces of their own: the rows live in SQLite like every other segment, but each data
// file is a real file in the instance folder, so that the dictionary names files that exist
// and reports of the file systems holding them have something to look at.
#include "localdb/engine/ddl_internal.h"
#include "localdb/engine/instance_impl.h"
#include "localdb/engine/sqlite_util.h"

#include <filesystem>
#include <system_error>

namespace localdb {

using namespace sql;

namespace {

// The tablespaces every instance has; they are not in cat_tablespace.
bool isBuiltInTablespace(const std::string &name)
{
    for (const char *builtIn : {"SYSTEM", "SYSAUX", "UNDOTBS1", "TEMP", "USERS"})
        if (name == builtIn)
            return true;
    return false;
}

bool tablespaceExists(sqlite3 *db, const std::string &name)
{
    sqlite::Statement find(db, "SELECT 1 FROM cat_tablespace WHERE name = ?");
    find.bind(1, name);
    return find.step();
}

// A name without a folder is placed in the instance folder, as Oracle places it in its
// default data-file folder.
std::string dataFilePath(const std::string &folder, const std::string &fileName)
{
    const std::filesystem::path path(fileName);
    return path.is_absolute() ? fileName : (std::filesystem::path(folder) / path).string();
}

// Sparse, so a large SIZE costs no disk space.
void createDataFile(const std::string &path, int64_t bytes, const SourceSpan &span)
{
    std::error_code error;
    if (std::filesystem::exists(path, error))
        raiseAt(1119, {path}, span);
    std::FILE *file = std::fopen(path.c_str(), "wb");
    if (!file)
        raiseAt(1119, {path}, span);
    std::fclose(file);
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(bytes), error);
    if (error) {
        std::filesystem::remove(path, error);
        raiseAt(1119, {path}, span);
    }
}

}  // namespace

void DdlExecutor::createTablespace(const CreateTablespaceStatement &create)
{
    requireCreate(-1, "", "CREATE TABLESPACE");
    const std::string &name = create.tablespace.name;
    if (isBuiltInTablespace(name) || tablespaceExists(db, name))
        raiseAt(1543, {name}, create.tablespace.span);
    std::vector<std::string> paths;
    for (const DataFileClause &file : create.dataFiles) {
        const std::string path = dataFilePath(session.inst.folder(), file.fileName);
        sqlite::Statement used(db, "SELECT 1 FROM cat_data_file WHERE file_name = ?");
        used.bind(1, path);
        if (used.step())
            raiseAt(1119, {path}, create.tablespace.span);
        paths.push_back(path);
    }
    sqlite::Statement tablespace(db, "INSERT INTO cat_tablespace VALUES(?, 'PERMANENT')");
    tablespace.bind(1, name).run();
    sqlite::Statement dataFile(db, "INSERT INTO cat_data_file VALUES((SELECT max(2, coalesce(max(file_id), 0) + 1) "
                                   "FROM cat_data_file), ?, ?, ?, ?)");
    std::vector<std::string> created;
    try {
        for (size_t i = 0; i < paths.size(); ++i) {
            createDataFile(paths[i], create.dataFiles[i].bytes, create.tablespace.span);
            created.push_back(paths[i]);
            dataFile.bind(1, paths[i]).bind(2, name).bind(3, create.dataFiles[i].bytes)
                .bind(4, create.dataFiles[i].bytes).run();
            dataFile.reset();
        }
    } catch (...) {
        // The catalog rows roll back with the statement; the files must go as well.
        std::error_code ignored;
        for (const std::string &path : created)
            std::filesystem::remove(path, ignored);
        throw;
    }
}

void DdlExecutor::requireTablespace(const std::optional<Identifier> &tablespace)
{
    if (tablespace && !isBuiltInTablespace(tablespace->name) && !tablespaceExists(db, tablespace->name))
        raiseAt(959, {tablespace->name}, tablespace->span);
}

void DdlExecutor::dropTablespace(const DropTablespaceStatement &drop)
{
    requireCreate(-1, "", "DROP TABLESPACE");
    const std::string &name = drop.tablespace.name;
    if (!tablespaceExists(db, name))
        raiseAt(959, {name}, drop.tablespace.span);
    std::vector<std::string> files;
    sqlite::Statement list(db, "SELECT file_name FROM cat_data_file WHERE tablespace = ?");
    list.bind(1, name);
    while (list.step())
        files.push_back(list.text(0));
    sqlite::Statement removeFiles(db, "DELETE FROM cat_data_file WHERE tablespace = ?");
    removeFiles.bind(1, name).run();
    sqlite::Statement removeTablespace(db, "DELETE FROM cat_tablespace WHERE name = ?");
    removeTablespace.bind(1, name).run();
    if (!drop.deleteFiles)
        return;
    std::error_code ignored;
    for (const std::string &file : files)
        std::filesystem::remove(file, ignored);
}

}  // namespace localdb
