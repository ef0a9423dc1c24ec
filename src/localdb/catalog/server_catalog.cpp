#include "localdb/catalog/server_catalog.h"

#include "localdb/engine/sqlite_util.h"

namespace localdb {

namespace {

const char *const kServerTables = R"SQL(
CREATE TABLE IF NOT EXISTS cat_table_stats(obj_id INTEGER PRIMARY KEY, num_rows INTEGER,
  blocks INTEGER, avg_row_len INTEGER, sample_size INTEGER, last_analyzed INTEGER);
CREATE TABLE IF NOT EXISTS cat_damage(obj_id INTEGER PRIMARY KEY, from_rowid INTEGER NOT NULL,
  skip INTEGER NOT NULL DEFAULT 0, marked INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS cat_rollback_segment(segment_id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE, owner TEXT NOT NULL DEFAULT 'PUBLIC', status TEXT NOT NULL,
  writes INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS cat_tablespace(name TEXT PRIMARY KEY, contents TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS cat_data_file(file_id INTEGER PRIMARY KEY, file_name TEXT NOT NULL UNIQUE,
  tablespace TEXT NOT NULL, bytes INTEGER NOT NULL, free_bytes INTEGER NOT NULL);
)SQL";

// Names of the rollback segments an instance is made with (besides SYSTEM), comma-separated.
constexpr const char *kDefaultRollbackSegments = "LARGERB";

void insertParameter(sqlite3 *db, const char *name, int type, const char *value, const char *description)
{
    sqlite::Statement insert(db, "INSERT OR IGNORE INTO cat_parameter(name, type, value, description) "
                                 "VALUES(?, ?, ?, ?)");
    insert.bind(1, name).bind(2, type).bindText(3, value).bind(4, description).run();
}

void seedRollbackSegments(sqlite3 *db)
{
    if (sqlite::queryInteger(db, "SELECT count(*) FROM cat_rollback_segment") > 0)
        return;
    sqlite::exec(db, "INSERT INTO cat_rollback_segment(segment_id, name, owner, status) "
                     "VALUES(0, 'SYSTEM', 'SYS', 'ONLINE')");
    sqlite::Statement setting(db, "SELECT value FROM cat_param WHERE name = 'rollback_segment_names'");
    std::string names = setting.step() ? setting.text(0) : kDefaultRollbackSegments;
    setting.reset();
    sqlite::Statement insert(db, "INSERT OR IGNORE INTO cat_rollback_segment(name, status) VALUES(?, 'OFFLINE')");
    size_t start = 0;
    while (start <= names.size()) {
        size_t comma = names.find(',', start);
        std::string name = names.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        if (!name.empty()) {
            insert.bind(1, name).run();
            insert.reset();
        }
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
}

}  // namespace

void createServerTables(sqlite3 *db)
{
    sqlite::exec(db, kServerTables);
    insertParameter(db, "log_archive_start", 1, "FALSE", "start archival process on SGA initialization");
    insertParameter(db, "standby_archive_dest", 2, "?/dbs/arch", "standby database archivelog destination text string");
    insertParameter(db, "rollback_segments", 2, "", "undo segment list");
    insertParameter(db, "undo_management", 2, "MANUAL", "instance runs in SMU mode if TRUE, else in RBU mode");
    insertParameter(db, "optimizer_mode", 2, "ALL_ROWS", "optimizer mode");
    seedRollbackSegments(db);
}

}  // namespace localdb
