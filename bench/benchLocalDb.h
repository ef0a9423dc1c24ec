#pragma once
// A scratch instance for the benchmarks that set localdb beside plain SQLite.
#include "localdb/localdb.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace bench {

// A new instance in a fresh folder under /tmp named after the benchmark (SYS's password "pw");
// `folder` receives the folder, whose database file is `folder + "/db/instance.db"`.
inline std::shared_ptr<localdb::Instance> createScratchInstance(const std::string &name, std::string &folder)
{
    std::string pattern = "/tmp/" + name + "_XXXXXX";
    folder = mkdtemp(pattern.data());
    return localdb::Instance::create(folder + "/db", "pw");
}

// A scratch instance and a session of SYSTEM on it; the folder goes with the object.
struct ScratchSession {
    explicit ScratchSession(const std::string &name)
    {
        instance = createScratchInstance(name, folder);
        session = localdb::Session::logon(instance, "SYSTEM", "pw");
    }
    ~ScratchSession()
    {
        session.reset();
        instance->close();
        std::filesystem::remove_all(folder);
    }
    ScratchSession(const ScratchSession &) = delete;
    ScratchSession &operator=(const ScratchSession &) = delete;

    std::string folder;
    std::shared_ptr<localdb::Instance> instance;
    std::shared_ptr<localdb::Session> session;
};

}  // namespace bench
