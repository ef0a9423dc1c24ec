#pragma once
#include "localdb/catalog/catalog.h"

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>

namespace localdb {

// Creates SYS.DUAL and the catalog rows of SYS.OBJ$, the ALL_/DBA_/USER_ and V$ views over the
// catalog tables (so the binder types their columns) and the PUBLIC synonyms for them. SQLite
// holds no view for them: see builtInViewSql. Their queries rely on the per-connection functions
// ldb_uid(), ldb_roles() and ldb_dict_access().
void createDictionary(sqlite3 *db, int64_t now);

// Replaces the dictionary views of an instance made by an older build with this build's,
// keeping the grants on them. Does nothing and returns false when the instance is current.
bool upgradeDictionary(sqlite3 *db, int64_t now);

// What stands in a statement's FROM for the dictionary view SYS.`name` whose catalog text is
// `text`: its query, and those of the views it reads, as one parenthesised SELECT reading the
// catalog of `database` (an attached instance's, read over a link). Nothing for any other view,
// a view SYS made again under a dictionary view's name among them.
std::optional<std::string> builtInViewSql(const std::string &name, const std::string &text,
                                          const std::string &database = "main");

// builtInViewSql for the view `view` of `database`'s catalog.
std::optional<std::string> dictionaryViewSql(sqlite3 *db, const catalog::ObjectRef &view, const std::string &database);

}  // namespace localdb
