#pragma once
#include <sqlite3.h>

#include <cstdint>

namespace localdb {

// Creates SYS.DUAL, SYS.OBJ$, the ALL_/DBA_/USER_ and V$ views over the catalog tables, their
// catalog rows (so the binder types their columns) and the PUBLIC synonyms for them.
// The views rely on the per-connection functions ldb_uid(), ldb_roles() and ldb_dict_access().
void createDictionary(sqlite3 *db, int64_t now);

// Replaces the dictionary views of an instance made by an older build with this build's,
// keeping the grants on them. Does nothing when the instance is current.
void upgradeDictionary(sqlite3 *db, int64_t now);

}  // namespace localdb
