#include "localdb/catalog/catalog_schema.h"
#include "localdb/catalog/dictionary.h"
#include "localdb/engine/frame_vfs.h"
#include "localdb/engine/instance_impl.h"
#include "localdb/engine/password.h"
#include "localdb/engine/sqlite_util.h"
#include "localdb/functions/functions.h"
#include "localdb/instance/job_tables.h"
#include "localdb/instance/service_host.h"
#include "localdb/instance/services.h"
#include "localdb/instance/thread_guard.h"
#include "localdb/types/storage.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <utility>

namespace localdb {

namespace {

constexpr const char *kDatabaseFile = "instance.db";

// The folder and the database file hold every row and the password hashes: nobody but the
// owner may ever read them, so both are made owner-only as they are created, not narrowed
// afterwards (SQLite gives its log files the database file's mode). A folder that existed
// before keeps its mode.
void createOwnerOnlyFolder(const std::string &folder)
{
    std::error_code error;
    std::filesystem::path path = std::filesystem::path(folder).lexically_normal();
    if (!path.has_filename())
        path = path.parent_path();
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        raise(1501, {std::string("cannot create ") + folder});
}

void createOwnerOnlyFile(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        raise(1501, {std::string("cannot create ") + path});
    ::close(fd);
}

std::mutex &registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::map<std::string, std::weak_ptr<Instance>> &registry()
{
    static std::map<std::string, std::weak_ptr<Instance>> instances;
    return instances;
}

std::string canonicalFolder(const std::string &folder)
{
    std::error_code error;
    auto path = std::filesystem::weakly_canonical(std::filesystem::absolute(folder), error);
    return error ? folder : path.string();
}

// Functions the dictionary views call; a session registers its own versions, these keep
// instance-level work (creation, upgrades) able to read them.
void registerPlaceholderFunctions(sqlite3 *db)
{
    auto zero = [](sqlite3_context *context, int, sqlite3_value **) { sqlite3_result_int(context, 0); };
    sqlite3_create_function(db, "ldb_uid", 0, SQLITE_UTF8, nullptr, zero, nullptr, nullptr);
    sqlite3_create_function(db, "ldb_dict_access", 0, SQLITE_UTF8, nullptr, zero, nullptr, nullptr);
    sqlite3_create_function(db, "ldb_roles", 0, SQLITE_UTF8, nullptr, zero, nullptr, nullptr);
    auto sys = [](sqlite3_context *context, int, sqlite3_value **) {
        sqlite3_result_text(context, "SYS", -1, SQLITE_STATIC);
    };
    sqlite3_create_function(db, "ldb_user", 0, SQLITE_UTF8, nullptr, sys, nullptr, nullptr);
}

// Brings an instance made by an older build up to this build's dictionary.
void upgrade(sqlite3 *db)
{
    try {
        registerPlaceholderFunctions(db);
        sqlite3_busy_timeout(db, 10000);
        // An instance at this build's dictionary version has this build's job tables too.
        if (upgradeDictionary(db, nowMicroseconds()))
            ensureJobTables(db);
    } catch (const Error &) {
        // An instance that cannot be upgraded now (busy, read-only) keeps working as it is.
    }
    sqlite3_busy_timeout(db, 2000);
}

// Asked once at open, so that an instance without jobs opens no connection for a job queue.
// When the catalog cannot say, the queue starts as it would with jobs.
bool holdsJobs(sqlite3 *db)
{
    try {
        return sqlite::queryInteger(db, "SELECT EXISTS(SELECT 1 FROM cat_job) OR "
                                        "EXISTS(SELECT 1 FROM cat_scheduler_job)") != 0;
    } catch (const Error &) {
        return true;
    }
}

std::string readVersion(sqlite3 *db)
{
    sqlite::Statement query(db, "SELECT value FROM cat_param WHERE name = 'version'");
    return query.step() ? query.text(0) : std::string("19.0.0.0.0");
}

}  // namespace

int64_t nowMicroseconds()
{
    FunctionContext context;
    return toMicroseconds(context.now());
}

InstanceImpl::InstanceImpl(std::string folder, std::string version)
    : m_folder(std::move(folder)), m_version(std::move(version))
{
}

void InstanceImpl::registerSession(const SessionInfo &info, std::shared_ptr<SessionActivity> activity)
{
    std::lock_guard lock(m_sessionsMutex);
    m_sessions[info.sid] = info;
    m_activity[info.sid] = std::move(activity);
}

void InstanceImpl::unregisterSession(int sid)
{
    {
        std::lock_guard lock(m_sessionsMutex);
        m_sessions.erase(sid);
        m_activity.erase(sid);
    }
    if (std::shared_ptr<ServiceLink> link = existingLink(*this))
        link->sessionEnded(sid);
}

std::vector<SessionInfo> InstanceImpl::sessions() const
{
    std::lock_guard lock(m_sessionsMutex);
    std::vector<SessionInfo> out;
    for (const auto &[sid, info] : m_sessions) {
        SessionInfo row = info;
        auto activity = m_activity.find(sid);
        if (activity != m_activity.end() && activity->second) {
            const SessionActivity &now = *activity->second;
            row.active = now.active;
            row.lastCallTime = now.lastCallTime;
            row.blockGets = now.blockGets;
            row.consistentGets = now.consistentGets;
            row.blockChanges = now.blockChanges;
        }
        out.push_back(row);
    }
    return out;
}

std::string InstanceImpl::databasePath() const
{
    return (std::filesystem::path(m_folder) / kDatabaseFile).string();
}

InstanceImpl::~InstanceImpl()
{
    sqlite::close(m_spare);
}

void InstanceImpl::keepSpareConnection(sqlite3 *connection)
{
    std::lock_guard lock(m_spareMutex);
    sqlite::close(m_spare);
    m_spare = connection;
}

sqlite3 *InstanceImpl::openConnection() const
{
    if (isClosed())
        raise(1034);
    {
        std::lock_guard lock(m_spareMutex);
        if (sqlite3 *spare = std::exchange(m_spare, nullptr))
            return spare;
    }
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(databasePath().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                             frameVfsName());
    if (rc != SQLITE_OK) {
        sqlite::close(db);
        raise(1034);
    }
    sqlite3_extended_result_codes(db, 1);
    // Readers never wait for writers in WAL mode; only another connection opening or
    // checkpointing the log can hold them up for a moment, the pragmas below included.
    // A session's main connection replaces this with its own busy handler.
    sqlite3_busy_timeout(db, 2000);
    // The instance file is read through a memory map: a page read needs no copy into the
    // connection's own cache, so a session's first scan of a large table does not first fill
    // 16 MB of fresh cache memory. Written pages and the log still go through the cache.
    sqlite::exec(db, "PRAGMA foreign_keys = OFF; PRAGMA recursive_triggers = ON; "
                     "PRAGMA synchronous = NORMAL; PRAGMA case_sensitive_like = ON; PRAGMA cache_size = -16000; "
                     "PRAGMA mmap_size = 1073741824");
    // A commit that finds the log long enough copies it back and syncs both files before it
    // returns; every such copy costs two waits for the disk, so they come every 4,000 pages
    // written (16 MB of log) rather than SQLite's 1,000.
    sqlite3_wal_autocheckpoint(db, 4000);
    return db;
}

Instance::Instance(std::unique_ptr<InstanceImpl> impl) : m_impl(std::move(impl)) {}

Instance::~Instance()
{
    // The last reference may go in a job's own thread; nothing may escape from here.
    runGuarded([this] { stopServices(*m_impl); });
}

const std::string &Instance::folder() const
{
    return m_impl->folder();
}

std::string Instance::version() const
{
    return m_impl->version();
}

void Instance::close()
{
    stopServices(*m_impl);
    m_impl->markClosed();
    std::lock_guard lock(registryMutex());
    registry().erase(canonicalFolder(m_impl->folder()));
}

void Instance::stopJobsForExit()
{
    stopEveryInstanceServices();
}

ServiceThreads::~ServiceThreads()
{
    runGuarded([] { stopEveryInstanceServices(); });
}

bool Instance::exists(const std::string &folder)
{
    return std::filesystem::exists(std::filesystem::path(folder) / kDatabaseFile);
}

std::shared_ptr<Instance> Instance::create(const std::string &folder, const std::string &sysPassword,
                                           const InstanceOptions &options)
{
    sqlite::prepareLibrary();
    if (exists(folder))
        raise(1501, {std::string("an instance exists in ") + folder});
    createOwnerOnlyFolder(folder);
    std::string path = (std::filesystem::path(folder) / kDatabaseFile).string();
    createOwnerOnlyFile(path);
    std::error_code error;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        sqlite::close(db);
        std::filesystem::remove(path, error);
        raise(1501, {std::string("cannot create ") + path});
    }
    try {
        registerPlaceholderFunctions(db);
        sqlite::exec(db, "PRAGMA journal_mode = WAL");
        sqlite::exec(db, "BEGIN");
        createCatalog(db, options.version, hashPassword(sysPassword), nowMicroseconds());
        sqlite::exec(db, "COMMIT");
        ensureJobTables(db);
    } catch (...) {
        sqlite::close(db);
        std::filesystem::remove(path, error);
        throw;
    }
    sqlite::close(db);
    return open(folder, options.open);
}

std::shared_ptr<Instance> Instance::open(const std::string &folder, const OpenOptions &options)
{
    sqlite::prepareLibrary();
    std::lock_guard lock(registryMutex());
    std::string key = canonicalFolder(folder);
    if (auto existing = registry()[key].lock()) {
        if (options.testHooks)
            existing->impl().giveTestHooks();
        return existing;
    }
    if (!exists(folder))
        raise(1034);
    auto impl = std::make_unique<InstanceImpl>(key, "19.0.0.0.0");
    // One connection reads the version, upgrades an older dictionary and then serves the first
    // session: each connection parses the whole schema as it opens.
    sqlite3 *db = nullptr;
    try {
        db = impl->openConnection();
        impl->setVersion(readVersion(db));
    } catch (const Error &) {
        sqlite::close(db);
        raise(1034);
    }
    upgrade(db);
    impl->setHeldJobsAtOpen(holdsJobs(db));
    impl->keepSpareConnection(db);
    if (options.testHooks)
        impl->giveTestHooks();
    auto instance = std::make_shared<Instance>(std::move(impl));
    registry()[key] = instance;
    return instance;
}

}  // namespace localdb
