// UTL_FILE: text files on the server's disk, in the folders of directory objects (READ and
// WRITE grants) or, for old-style code, of the utl_file_dir parameter. A file name is joined
// to its folder and resolved (.., symbolic links) before use; whatever resolves outside the
// folder is refused. Open files belong to the session and close with it.

#include "localdb/catalog/catalog.h"
#include "localdb/catalog/catalog_schema.h"
#include "localdb/engine/session_impl.h"
#include "localdb/engine/sqlite_util.h"
#include "localdb/packages/package_types.h"
#include "localdb/packages/registry.h"
#include "localdb/plsql/interpreter.h"
#include "localdb/types/text.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>

namespace localdb::packages {

namespace {

namespace fs = std::filesystem;

constexpr int64_t kDefaultLineSize = 1024;
constexpr int64_t kMaxLineSize = 32767;

enum class Access { Read, Write };

struct OpenFile {
    std::fstream stream;
    bool forWriting = false;
    int64_t maxLineSize = kDefaultLineSize;
    int64_t currentLineSize = 0;  // bytes written since the last line end
};

struct OpenFiles {
    std::map<int64_t, OpenFile> files;
    int64_t nextHandle = 1;
};

OpenFiles &openFilesOf(BuiltinCall &call)
{
    std::shared_ptr<void> &slot = call.state().builtinState["UTL_FILE"];
    if (!slot)
        slot = std::make_shared<OpenFiles>();
    return *static_cast<OpenFiles *>(slot.get());
}

bool isInside(const fs::path &path, const fs::path &folder)
{
    return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
}

std::vector<std::string> utlFileDirs(SessionImpl &session)
{
    sqlite::Statement query(session.db, "SELECT value FROM cat_parameter WHERE name = 'utl_file_dir'");
    std::vector<std::string> folders;
    if (!query.step() || query.isNull(0))
        return folders;
    const std::string list = query.text(0);
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        std::string entry = list.substr(start, end - start);
        entry.erase(0, entry.find_first_not_of(" \t"));
        entry.erase(entry.find_last_not_of(" \t") + 1);
        if (!entry.empty())
            folders.push_back(entry);
        start = end + 1;
    }
    return folders;
}

// The real folder behind `location`: a directory object the caller may use for `access`,
// else a folder listed in utl_file_dir ('*' lists every folder).
fs::path resolveLocation(SessionImpl &session, const std::string &location, Access access)
{
    if (location.empty())
        raise(29280);
    if (auto directory = catalog::findObject(session.db, kSysId, location, catalog::kDirectoryNamespace)) {
        const char *privilege = access == Access::Read ? "READ" : "WRITE";
        if (!session.hasObjectPrivilege(directory->id, privilege))
            raise(29289);
        sqlite::Statement query(session.db, "SELECT path FROM cat_directory WHERE obj_id = ?");
        query.bind(1, directory->id);
        if (!query.step())
            raise(29280);
        std::error_code error;
        fs::path real = fs::canonical(query.text(0), error);
        if (error || !fs::is_directory(real))
            raise(29283);
        return real;
    }
    std::error_code error;
    const fs::path wanted = fs::canonical(location, error);
    if (error || !fs::path(location).is_absolute())
        raise(29280);
    for (const std::string &entry : utlFileDirs(session)) {
        std::error_code entryError;
        if (entry == "*" || fs::canonical(entry, entryError) == wanted)
            return wanted;
    }
    raise(29280);
}

// The file's real path in `folder`: symbolic links are followed, and a name that leads
// out of the folder (.., an absolute name, a link to elsewhere) is refused.
fs::path resolveFile(const fs::path &folder, const std::string &name)
{
    if (name.empty())
        raise(29288);
    const fs::path joined = folder / name;
    std::error_code error;
    fs::path real;
    const fs::file_status status = fs::symlink_status(joined, error);
    if (fs::exists(status)) {
        real = fs::canonical(joined, error);  // fails for a link that leads nowhere
    } else {
        const fs::path leaf = joined.filename();
        if (leaf.empty() || leaf == "." || leaf == "..")
            raise(29283);
        real = fs::canonical(joined.parent_path(), error) / leaf;
    }
    if (error || !isInside(real, folder) || real == folder)
        raise(29283);
    return real;
}

fs::path filePath(BuiltinCall &call, size_t locationAt, const std::string &locationName, size_t nameAt,
                  const std::string &fileName, Access access)
{
    SessionImpl &session = call.requireSession();
    const fs::path folder = resolveLocation(session, call.text(locationAt, locationName), access);
    return resolveFile(folder, call.text(nameAt, fileName));
}

class UtlFile : public Package {
public:
    std::string name() const override { return "UTL_FILE"; }

    bool call(const std::string &member, BuiltinCall &call) override
    {
        if (member == "FOPEN")
            open(call);
        else if (member == "GET_LINE")
            getLine(call);
        else if (member == "PUT")
            put(call, false);
        else if (member == "PUT_LINE")
            put(call, true);
        else if (member == "NEW_LINE")
            newLine(call);
        else if (member == "FFLUSH")
            flush(call);
        else if (member == "FCLOSE")
            close(call);
        else if (member == "FCLOSE_ALL")
            openFilesOf(call).files.clear();
        else if (member == "IS_OPEN")
            call.setResult(Value::boolean(findOpen(call) != nullptr));
        else if (member == "FREMOVE")
            remove(call);
        else if (member == "FRENAME")
            rename(call);
        else
            return false;
        return true;
    }

private:
    static OpenFile *findOpen(BuiltinCall &call)
    {
        const std::optional<double> handle = call.number(0, "FILE");
        if (!handle)
            return nullptr;
        OpenFiles &open = openFilesOf(call);
        auto found = open.files.find(static_cast<int64_t>(*handle));
        return found == open.files.end() ? nullptr : &found->second;
    }

    static OpenFile &requireOpen(BuiltinCall &call)
    {
        OpenFile *file = findOpen(call);
        if (!file)
            raise(29282);
        return *file;
    }

    static void open(BuiltinCall &call)
    {
        std::string mode = upperAscii(call.text(2, "OPEN_MODE"));
        if (mode.size() == 2 && mode[1] == 'B')
            mode.pop_back();
        if (mode != "R" && mode != "W" && mode != "A")
            raise(29281);
        const int64_t maxLineSize = static_cast<int64_t>(call.number(3, "MAX_LINESIZE").value_or(kDefaultLineSize));
        if (maxLineSize < 1 || maxLineSize > kMaxLineSize)
            raise(29287);
        const fs::path path = filePath(call, 0, "LOCATION", 1, "FILENAME", mode == "R" ? Access::Read : Access::Write);

        OpenFile file;
        file.forWriting = mode != "R";
        file.maxLineSize = maxLineSize;
        const std::ios::openmode how = mode == "R" ? std::ios::in : mode == "W" ? std::ios::out | std::ios::trunc
                                                                                : std::ios::out | std::ios::app;
        file.stream.open(path, how | std::ios::binary);
        if (!file.stream.is_open() || (mode == "R" && fs::is_directory(path)))
            raise(29283);
        OpenFiles &open = openFilesOf(call);
        const int64_t handle = open.nextHandle++;
        open.files.emplace(handle, std::move(file));
        call.setResult(Value::integer(handle));
    }

    // The next line without its line end; NO_DATA_FOUND past the last line, VALUE_ERROR
    // for a line longer than `len` (at most the file's line size).
    static void getLine(BuiltinCall &call)
    {
        OpenFile &file = requireOpen(call);
        if (file.forWriting)
            raise(29283);
        int64_t limit = file.maxLineSize;
        if (std::optional<double> len = call.number(2, "LEN"))
            limit = std::min(limit, static_cast<int64_t>(*len));
        std::string line;
        if (!std::getline(file.stream, line)) {
            if (file.stream.bad())
                raise(29284);
            raise(1403);
        }
        if (static_cast<int64_t>(line.size()) > limit)
            plsql::valueError("character string buffer too small");
        call.assign(1, "BUFFER", Value::text(line));
    }

    static void write(OpenFile &file, const std::string &text)
    {
        if (!file.forWriting)
            raise(29283);
        if (file.currentLineSize + static_cast<int64_t>(text.size()) > file.maxLineSize)
            raise(29285);
        file.stream << text;
        if (!file.stream)
            raise(29285);
        file.currentLineSize += static_cast<int64_t>(text.size());
    }

    static void endLines(OpenFile &file, int64_t count)
    {
        if (!file.forWriting)
            raise(29283);
        for (int64_t i = 0; i < count; ++i)
            file.stream << '\n';
        if (!file.stream)
            raise(29285);
        if (count > 0)
            file.currentLineSize = 0;
    }

    static void put(BuiltinCall &call, bool endLine)
    {
        OpenFile &file = requireOpen(call);
        write(file, call.text(1, "BUFFER"));
        if (endLine)
            endLines(file, 1);
        if (endLine && call.boolean(2, "AUTOFLUSH").value_or(false))
            file.stream.flush();
    }

    static void newLine(BuiltinCall &call)
    {
        OpenFile &file = requireOpen(call);
        endLines(file, static_cast<int64_t>(call.number(1, "LINES").value_or(1)));
    }

    static void flush(BuiltinCall &call)
    {
        OpenFile &file = requireOpen(call);
        if (!file.forWriting)
            raise(29283);
        if (!file.stream.flush())
            raise(29285);
    }

    // Closing a handle that is not open does nothing.
    static void close(BuiltinCall &call)
    {
        const std::optional<double> handle = call.number(0, "FILE");
        if (!handle)
            return;
        OpenFiles &open = openFilesOf(call);
        auto found = open.files.find(static_cast<int64_t>(*handle));
        if (found == open.files.end())
            return;
        found->second.stream.close();
        const bool failed = found->second.forWriting && found->second.stream.fail();
        open.files.erase(found);
        call.assign(0, "FILE", Value::null(OraType::Number));
        if (failed)
            raise(29285);
    }

    static void remove(BuiltinCall &call)
    {
        const fs::path path = filePath(call, 0, "LOCATION", 1, "FILENAME", Access::Write);
        std::error_code error;
        if (fs::is_directory(path) || !fs::remove(path, error) || error)
            raise(29291);
    }

    static void rename(BuiltinCall &call)
    {
        const fs::path from = filePath(call, 0, "SRC_LOCATION", 1, "SRC_FILENAME", Access::Write);
        const fs::path to = filePath(call, 2, "DEST_LOCATION", 3, "DEST_FILENAME", Access::Write);
        std::error_code error;
        if (!fs::is_regular_file(from) || fs::is_directory(to))
            raise(29292);
        if (fs::exists(to) && !call.boolean(4, "OVERWRITE").value_or(false))
            raise(29292);
        fs::rename(from, to, error);
        if (error)
            raise(29292);
    }
};

}  // namespace

std::unique_ptr<Package> makeUtlFile()
{
    return std::make_unique<UtlFile>();
}

}  // namespace localdb::packages
