#pragma once
// A scratch instance for the benchmarks that set localdb beside plain SQLite.
#include "localdb/localdb.h"

#include <cstdlib>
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

}  // namespace bench
