#include "localdb/catalog/dictionary.h"

#include "localdb/catalog/catalog.h"
#include "localdb/catalog/catalog_schema.h"
#include "localdb/catalog/server_catalog.h"
#include "localdb/engine/sqlite_util.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace localdb {

namespace {

// A family of dictionary views. `body` yields the DBA_ columns in order, then the hidden
// columns obj_ (the object that decides visibility, or NULL) and owner_ (its owner id).
// The USER_ view leaves out `ownerColumn` (unless keepOwner) and keeps the user's rows;
// the ALL_ view keeps what the user may see.
struct Family {
    const char *suffix;
    const char *ownerColumn;
    bool keepOwner;
    const char *columns;  // "NAME TYPE, NAME TYPE, ..."
    const char *body;
};

// The bodies name the namespace of each object they join ("namespace = 1" for tables, views
// and sequences, "= 4" for indexes): with it a view filtered by owner and name reads one object
// through the catalog's key (owner, namespace, name) instead of every object of the owner.
static_assert(catalog::kTableNamespace == 1 && catalog::kIndexNamespace == 4);

const Family kFamilies[] = {
    {"TABLES", "OWNER", false,
     "OWNER VARCHAR2(128), TABLE_NAME VARCHAR2(128), TABLESPACE_NAME VARCHAR2(30), "
     "CLUSTER_NAME VARCHAR2(128), IOT_NAME VARCHAR2(128), STATUS VARCHAR2(8), PCT_FREE NUMBER, "
     "PCT_USED NUMBER, INI_TRANS NUMBER, MAX_TRANS NUMBER, INITIAL_EXTENT NUMBER, "
     "NEXT_EXTENT NUMBER, MIN_EXTENTS NUMBER, MAX_EXTENTS NUMBER, LOGGING VARCHAR2(3), "
     "BACKED_UP VARCHAR2(1), NUM_ROWS NUMBER, BLOCKS NUMBER, EMPTY_BLOCKS NUMBER, "
     "AVG_ROW_LEN NUMBER, DEGREE VARCHAR2(10), INSTANCES VARCHAR2(10), CACHE VARCHAR2(5), "
     "TABLE_LOCK VARCHAR2(8), LAST_ANALYZED DATE, PARTITIONED VARCHAR2(3), IOT_TYPE VARCHAR2(12), "
     "TEMPORARY VARCHAR2(1), SECONDARY VARCHAR2(1), NESTED VARCHAR2(3), ROW_MOVEMENT VARCHAR2(8), "
     "MONITORING VARCHAR2(3), DEPENDENCIES VARCHAR2(8), COMPRESSION VARCHAR2(8), "
     "DROPPED VARCHAR2(3), READ_ONLY VARCHAR2(3)",
     "SELECT u.name, o.name, 'USERS', NULL, NULL, 'VALID', 10, NULL, 1, 255, 65536, 1048576, 1, "
     "2147483645, 'YES', 'N', s.num_rows, s.blocks, CASE WHEN s.obj_id IS NOT NULL THEN 0 END, "
     "s.avg_row_len, '         1', '         1', '    N', "
     "'ENABLED', s.last_analyzed, 'NO', NULL, 'N', 'N', 'NO', 'DISABLED', 'YES', 'DISABLED', 'DISABLED', "
     "'NO', 'NO', o.obj_id, o.owner_id FROM cat_object o JOIN cat_user u ON u.user_id = o.owner_id "
     "LEFT JOIN cat_table_stats s ON s.obj_id = o.obj_id WHERE o.type = 'TABLE' AND o.namespace = 1"},
    {"TAB_COLUMNS", "OWNER", false,
     "OWNER VARCHAR2(128), TABLE_NAME VARCHAR2(128), COLUMN_NAME VARCHAR2(128), "
     "DATA_TYPE VARCHAR2(128), DATA_TYPE_MOD VARCHAR2(3), DATA_TYPE_OWNER VARCHAR2(128), "
     "DATA_LENGTH NUMBER, DATA_PRECISION NUMBER, DATA_SCALE NUMBER, NULLABLE VARCHAR2(1), "
     "COLUMN_ID NUMBER, DEFAULT_LENGTH NUMBER, DATA_DEFAULT LONG, NUM_DISTINCT NUMBER, "
     "DENSITY NUMBER, NUM_NULLS NUMBER, LAST_ANALYZED DATE, CHARACTER_SET_NAME VARCHAR2(44), "
     "CHAR_COL_DECL_LENGTH NUMBER, AVG_COL_LEN NUMBER, CHAR_LENGTH NUMBER, CHAR_USED VARCHAR2(1)",
     "SELECT u.name, o.name, c.name, c.data_type, NULL, NULL, c.data_length, c.data_precision, "
     "c.data_scale, c.nullable, c.column_id, length(c.default_text), c.default_text, NULL, NULL, "
     "NULL, NULL, CASE WHEN c.char_used IS NOT NULL THEN 'CHAR_CS' END, "
     "CASE WHEN c.char_used IS NOT NULL THEN c.data_length END, NULL, c.char_length, c.char_used, "
     "o.obj_id, o.owner_id FROM cat_column c JOIN cat_object o ON o.obj_id = c.obj_id "
     "JOIN cat_user u ON u.user_id = o.owner_id WHERE o.type IN ('TABLE', 'VIEW') AND o.namespace = 1"},
    {"TAB_COMMENTS", "OWNER", false,
     "OWNER VARCHAR2(128), TABLE_NAME VARCHAR2(128), TABLE_TYPE VARCHAR2(11), COMMENTS VARCHAR2(4000)",
     "SELECT u.name, o.name, o.type, m.comments, o.obj_id, o.owner_id FROM cat_object o "
     "JOIN cat_user u ON u.user_id = o.owner_id LEFT JOIN cat_comment m ON m.obj_id = o.obj_id "
     "AND m.column_name = '' WHERE o.type IN ('TABLE', 'VIEW')"},
    {"COL_COMMENTS", "OWNER", false,
     "OWNER VARCHAR2(128), TABLE_NAME VARCHAR2(128), COLUMN_NAME VARCHAR2(128), COMMENTS VARCHAR2(4000)",
     "SELECT u.name, o.name, c.name, m.comments, o.obj_id, o.owner_id FROM cat_column c "
     "JOIN cat_object o ON o.obj_id = c.obj_id JOIN cat_user u ON u.user_id = o.owner_id "
     "LEFT JOIN cat_comment m ON m.obj_id = o.obj_id AND m.column_name = c.name "
     "WHERE o.type IN ('TABLE', 'VIEW')"},
    {"CONSTRAINTS", "OWNER", true,
     "OWNER VARCHAR2(128), CONSTRAINT_NAME VARCHAR2(128), CONSTRAINT_TYPE VARCHAR2(1), "
     "TABLE_NAME VARCHAR2(128), SEARCH_CONDITION LONG, R_OWNER VARCHAR2(128), "
     "R_CONSTRAINT_NAME VARCHAR2(128), DELETE_RULE VARCHAR2(9), STATUS VARCHAR2(8), "
     "DEFERRABLE VARCHAR2(14), DEFERRED VARCHAR2(9), VALIDATED VARCHAR2(13), "
     "GENERATED VARCHAR2(14), BAD VARCHAR2(3), RELY VARCHAR2(4), LAST_CHANGE DATE, "
     "INDEX_OWNER VARCHAR2(128), INDEX_NAME VARCHAR2(128), INVALID VARCHAR2(7), "
     "VIEW_RELATED VARCHAR2(14)",
     "SELECT u.name, k.name, k.type, o.name, k.search_condition, ru.name, r.name, "
     "k.delete_rule, k.status, 'NOT DEFERRABLE', 'IMMEDIATE', k.validated, k.generated, NULL, "
     "NULL, k.last_change, iu.name, io.name, NULL, NULL, o.obj_id, k.owner_id "
     "FROM cat_constraint k JOIN cat_object o ON o.obj_id = k.obj_id AND o.owner_id = k.owner_id "
     "AND o.namespace = 1 JOIN cat_user u ON u.user_id = o.owner_id "
     "LEFT JOIN cat_constraint r ON r.con_id = k.r_con_id "
     "LEFT JOIN cat_user ru ON ru.user_id = r.owner_id LEFT JOIN cat_object io ON io.obj_id = k.index_id "
     "LEFT JOIN cat_user iu ON iu.user_id = io.owner_id"},
    {"CONS_COLUMNS", "OWNER", true,
     "OWNER VARCHAR2(128), CONSTRAINT_NAME VARCHAR2(128), TABLE_NAME VARCHAR2(128), "
     "COLUMN_NAME VARCHAR2(4000), POSITION NUMBER",
     "SELECT u.name, k.name, o.name, cc.column_name, "
     "CASE WHEN k.type = 'C' THEN NULL ELSE cc.position END, o.obj_id, k.owner_id "
     "FROM cat_cons_column cc JOIN cat_constraint k ON k.con_id = cc.con_id "
     "JOIN cat_user u ON u.user_id = k.owner_id JOIN cat_object o ON o.obj_id = k.obj_id"},
    {"INDEXES", "OWNER", false,
     "OWNER VARCHAR2(128), INDEX_NAME VARCHAR2(128), INDEX_TYPE VARCHAR2(27), "
     "TABLE_OWNER VARCHAR2(128), TABLE_NAME VARCHAR2(128), TABLE_TYPE VARCHAR2(11), "
     "UNIQUENESS VARCHAR2(9), COMPRESSION VARCHAR2(13), TABLESPACE_NAME VARCHAR2(30), "
     "STATUS VARCHAR2(8), LOGGING VARCHAR2(3), NUM_ROWS NUMBER, LAST_ANALYZED DATE, "
     "PARTITIONED VARCHAR2(3), TEMPORARY VARCHAR2(1), GENERATED VARCHAR2(1), BLEVEL NUMBER, "
     "LEAF_BLOCKS NUMBER, DISTINCT_KEYS NUMBER, CLUSTERING_FACTOR NUMBER",
     // No index statistics are gathered: their columns stay NULL, as on Oracle before any.
     "SELECT u.name, o.name, 'NORMAL', tu.name, t.name, 'TABLE', i.uniqueness, 'DISABLED', "
     "'USERS', 'VALID', 'YES', NULL, NULL, 'NO', 'N', o.generated, NULL, NULL, NULL, NULL, o.obj_id, o.owner_id "
     "FROM cat_index i JOIN cat_object o ON o.obj_id = i.obj_id AND o.namespace = 4 "
     "JOIN cat_user u ON u.user_id = o.owner_id JOIN cat_object t ON t.obj_id = i.table_id AND t.namespace = 1 "
     "JOIN cat_user tu ON tu.user_id = t.owner_id"},
    {"IND_COLUMNS", "INDEX_OWNER", false,
     "INDEX_OWNER VARCHAR2(128), INDEX_NAME VARCHAR2(128), TABLE_OWNER VARCHAR2(128), "
     "TABLE_NAME VARCHAR2(128), COLUMN_NAME VARCHAR2(4000), COLUMN_POSITION NUMBER, "
     "COLUMN_LENGTH NUMBER, CHAR_LENGTH NUMBER, DESCEND VARCHAR2(4)",
     "SELECT u.name, o.name, tu.name, t.name, ic.column_name, ic.position, "
     "coalesce(c.data_length, 0), coalesce(c.char_length, 0), ic.descend, o.obj_id, o.owner_id "
     "FROM cat_ind_column ic JOIN cat_index i ON i.obj_id = ic.obj_id "
     "JOIN cat_object o ON o.obj_id = i.obj_id AND o.namespace = 4 JOIN cat_user u ON u.user_id = o.owner_id "
     "JOIN cat_object t ON t.obj_id = i.table_id AND t.namespace = 1 JOIN cat_user tu ON tu.user_id = t.owner_id "
     "LEFT JOIN cat_column c ON c.obj_id = t.obj_id AND c.name = ic.column_name"},
    {"VIEWS", "OWNER", false,
     "OWNER VARCHAR2(128), VIEW_NAME VARCHAR2(128), TEXT_LENGTH NUMBER, TEXT LONG, "
     "TEXT_VC VARCHAR2(4000), READ_ONLY VARCHAR2(1)",
     "SELECT u.name, o.name, length(v.text), v.text, substr(v.text, 1, 4000), 'N', o.obj_id, "
     "o.owner_id FROM cat_view v JOIN cat_object o ON o.obj_id = v.obj_id AND o.namespace = 1 "
     "JOIN cat_user u ON u.user_id = o.owner_id"},
    {"SEQUENCES", "SEQUENCE_OWNER", false,
     "SEQUENCE_OWNER VARCHAR2(128), SEQUENCE_NAME VARCHAR2(128), MIN_VALUE NUMBER, "
     "MAX_VALUE NUMBER, INCREMENT_BY NUMBER, CYCLE_FLAG VARCHAR2(1), ORDER_FLAG VARCHAR2(1), "
     "CACHE_SIZE NUMBER, LAST_NUMBER NUMBER",
     "SELECT u.name, o.name, s.min_value, s.max_value, s.increment_by, s.cycle_flag, "
     "s.order_flag, s.cache_size, s.last_number, o.obj_id, o.owner_id FROM cat_sequence s "
     "JOIN cat_object o ON o.obj_id = s.obj_id AND o.namespace = 1 JOIN cat_user u ON u.user_id = o.owner_id"},
    {"SYNONYMS", "OWNER", false,
     "OWNER VARCHAR2(128), SYNONYM_NAME VARCHAR2(128), TABLE_OWNER VARCHAR2(128), "
     "TABLE_NAME VARCHAR2(128), DB_LINK VARCHAR2(128)",
     "SELECT u.name, o.name, s.table_owner, s.table_name, s.db_link, o.obj_id, o.owner_id "
     "FROM cat_synonym s JOIN cat_object o ON o.obj_id = s.obj_id "
     "JOIN cat_user u ON u.user_id = o.owner_id"},
    {"OBJECTS", "OWNER", false,
     "OWNER VARCHAR2(128), OBJECT_NAME VARCHAR2(128), SUBOBJECT_NAME VARCHAR2(128), "
     "OBJECT_ID NUMBER, DATA_OBJECT_ID NUMBER, OBJECT_TYPE VARCHAR2(23), CREATED DATE, "
     "LAST_DDL_TIME DATE, TIMESTAMP VARCHAR2(19), STATUS VARCHAR2(7), TEMPORARY VARCHAR2(1), "
     "GENERATED VARCHAR2(1), SECONDARY VARCHAR2(1), NAMESPACE NUMBER, EDITION_NAME VARCHAR2(128)",
     "SELECT u.name, o.name, NULL, o.obj_id, CASE WHEN o.type IN ('TABLE', 'INDEX') THEN o.obj_id END, "
     "o.type, o.created, o.last_ddl, strftime('%Y-%m-%d:%H:%M:%S', o.spec_time / 1000000, 'unixepoch'), "
     "o.status, o.temporary, o.generated, 'N', o.namespace, NULL, o.obj_id, o.owner_id "
     "FROM cat_object o JOIN cat_user u ON u.user_id = o.owner_id"},
    {"DB_LINKS", "OWNER", false,
     "OWNER VARCHAR2(128), DB_LINK VARCHAR2(128), USERNAME VARCHAR2(128), HOST VARCHAR2(2000), "
     "CREATED DATE",
     "SELECT u.name, l.name, l.username, l.host, l.created, NULL, l.owner_id FROM cat_db_link l "
     "JOIN cat_user u ON u.user_id = l.owner_id"},
    {"TAB_PRIVS", "", false,
     "GRANTEE VARCHAR2(128), OWNER VARCHAR2(128), TABLE_NAME VARCHAR2(128), "
     "GRANTOR VARCHAR2(128), PRIVILEGE VARCHAR2(40), GRANTABLE VARCHAR2(3), HIERARCHY VARCHAR2(3), "
     "TYPE VARCHAR2(24)",
     "SELECT g.name, u.name, o.name, gr.name, p.privilege, "
     "CASE p.grantable WHEN 1 THEN 'YES' ELSE 'NO' END, 'NO', o.type, o.obj_id, "
     "CASE WHEN p.grantee_id = ldb_uid() OR p.grantor_id = ldb_uid() THEN ldb_uid() ELSE o.owner_id END "
     "FROM cat_obj_priv p JOIN cat_object o ON o.obj_id = p.obj_id "
     "JOIN cat_user u ON u.user_id = o.owner_id JOIN cat_user g ON g.user_id = p.grantee_id "
     "JOIN cat_user gr ON gr.user_id = p.grantor_id"},
    {"SOURCE", "OWNER", false,
     "OWNER VARCHAR2(128), NAME VARCHAR2(128), TYPE VARCHAR2(12), LINE NUMBER, TEXT VARCHAR2(4000)",
     "SELECT u.name, o.name, o.type, s.line, s.text, o.obj_id, o.owner_id FROM cat_source s "
     "JOIN cat_object o ON o.obj_id = s.obj_id JOIN cat_user u ON u.user_id = o.owner_id"},
    {"ERRORS", "OWNER", false,
     "OWNER VARCHAR2(128), NAME VARCHAR2(128), TYPE VARCHAR2(19), SEQUENCE NUMBER, LINE NUMBER, "
     "POSITION NUMBER, TEXT VARCHAR2(4000), ATTRIBUTE VARCHAR2(9), MESSAGE_NUMBER NUMBER",
     "SELECT u.name, o.name, o.type, e.sequence, e.line, e.position, e.text, e.attribute, "
     "e.message_number, o.obj_id, o.owner_id FROM cat_error e "
     "JOIN cat_object o ON o.obj_id = e.obj_id JOIN cat_user u ON u.user_id = o.owner_id"},
    {"TRIGGERS", "OWNER", false,
     "OWNER VARCHAR2(128), TRIGGER_NAME VARCHAR2(128), TRIGGER_TYPE VARCHAR2(16), "
     "TRIGGERING_EVENT VARCHAR2(246), TABLE_OWNER VARCHAR2(128), BASE_OBJECT_TYPE VARCHAR2(18), "
     "TABLE_NAME VARCHAR2(128), COLUMN_NAME VARCHAR2(4000), REFERENCING_NAMES VARCHAR2(422), "
     "WHEN_CLAUSE VARCHAR2(4000), STATUS VARCHAR2(8), DESCRIPTION VARCHAR2(4000), "
     "ACTION_TYPE VARCHAR2(11), TRIGGER_BODY LONG",
     "SELECT u.name, o.name, t.trigger_type, t.triggering_event, tu.name, t.base_object_type, "
     "tb.name, t.column_name, t.referencing_names, t.when_clause, t.status, t.description, "
     "t.action_type, t.body, o.obj_id, o.owner_id FROM cat_trigger t "
     "JOIN cat_object o ON o.obj_id = t.obj_id JOIN cat_user u ON u.user_id = o.owner_id "
     "LEFT JOIN cat_object tb ON tb.obj_id = t.table_id LEFT JOIN cat_user tu ON tu.user_id = tb.owner_id"},
    {"ARGUMENTS", "OWNER", false,
     "OWNER VARCHAR2(128), OBJECT_NAME VARCHAR2(128), PACKAGE_NAME VARCHAR2(128), "
     "OBJECT_ID NUMBER, OVERLOAD VARCHAR2(40), SUBPROGRAM_ID NUMBER, ARGUMENT_NAME VARCHAR2(128), "
     "POSITION NUMBER, SEQUENCE NUMBER, DATA_LEVEL NUMBER, DATA_TYPE VARCHAR2(30), "
     "DEFAULTED VARCHAR2(1), IN_OUT VARCHAR2(9), DATA_LENGTH NUMBER, DATA_PRECISION NUMBER, "
     "DATA_SCALE NUMBER, DEFAULT_VALUE LONG",
     "SELECT u.name, a.object_name, a.package_name, a.obj_id, a.overload, a.subprogram_id, "
     "a.argument_name, a.position, a.sequence, a.data_level, a.data_type, a.defaulted, a.in_out, "
     "a.data_length, a.data_precision, a.data_scale, a.default_value, o.obj_id, o.owner_id FROM cat_argument a "
     "JOIN cat_object o ON o.obj_id = a.obj_id JOIN cat_user u ON u.user_id = o.owner_id"},
    {"DEPENDENCIES", "OWNER", false,
     "OWNER VARCHAR2(128), NAME VARCHAR2(128), TYPE VARCHAR2(19), REFERENCED_OWNER VARCHAR2(128), "
     "REFERENCED_NAME VARCHAR2(128), REFERENCED_TYPE VARCHAR2(19), "
     "REFERENCED_LINK_NAME VARCHAR2(128), DEPENDENCY_TYPE VARCHAR2(4)",
     "SELECT u.name, o.name, o.type, ru.name, r.name, r.type, NULL, d.dependency_type, o.obj_id, "
     "o.owner_id FROM cat_dependency d JOIN cat_object o ON o.obj_id = d.obj_id "
     "JOIN cat_user u ON u.user_id = o.owner_id JOIN cat_object r ON r.obj_id = d.ref_obj_id "
     "JOIN cat_user ru ON ru.user_id = r.owner_id"},
    {"SCHEDULER_JOBS", "OWNER", false,
     "OWNER VARCHAR2(128), JOB_NAME VARCHAR2(128), JOB_SUBNAME VARCHAR2(128), JOB_STYLE VARCHAR2(17), "
     "JOB_CREATOR VARCHAR2(128), PROGRAM_OWNER VARCHAR2(4000), PROGRAM_NAME VARCHAR2(4000), "
     "JOB_TYPE VARCHAR2(16), JOB_ACTION VARCHAR2(4000), NUMBER_OF_ARGUMENTS NUMBER, "
     "SCHEDULE_OWNER VARCHAR2(4000), SCHEDULE_NAME VARCHAR2(4000), SCHEDULE_TYPE VARCHAR2(12), "
     "START_DATE TIMESTAMP(6), REPEAT_INTERVAL VARCHAR2(4000), END_DATE TIMESTAMP(6), "
     "JOB_CLASS VARCHAR2(128), ENABLED VARCHAR2(5), AUTO_DROP VARCHAR2(5), RESTARTABLE VARCHAR2(5), "
     "RESTART_ON_RECOVERY VARCHAR2(5), RESTART_ON_FAILURE VARCHAR2(5), STATE VARCHAR2(15), "
     "JOB_PRIORITY NUMBER, RUN_COUNT NUMBER, MAX_RUNS NUMBER, FAILURE_COUNT NUMBER, "
     "MAX_FAILURES NUMBER, RETRY_COUNT NUMBER, LAST_START_DATE TIMESTAMP(6), "
     "LAST_RUN_DURATION INTERVAL DAY(9) TO SECOND(6), NEXT_RUN_DATE TIMESTAMP(6), "
     "LOGGING_LEVEL VARCHAR2(11), STOP_ON_WINDOW_CLOSE VARCHAR2(5), "
     "SYSTEM VARCHAR2(5), COMMENTS VARCHAR2(4000)",
     "SELECT u.name, j.job_name, NULL, 'REGULAR', u.name, NULL, NULL, j.job_type, j.job_action, 0, NULL, NULL, "
     "CASE WHEN j.repeat_interval IS NULL OR j.repeat_interval = '' THEN 'ONCE' ELSE 'CALENDAR' END, "
     "j.start_date, nullif(j.repeat_interval, ''), j.end_date, j.job_class, j.enabled, j.auto_drop, "
     "j.restartable, j.restart_on_recovery, j.restart_on_failure, j.state, 3, j.run_count, j.max_runs, "
     "j.failure_count, j.max_failures, 0, j.last_start_date, CAST(j.last_run_duration * 1000000 AS INTEGER), "
     "j.next_run_date, j.logging_level, "
     "j.stop_on_window_close, 'FALSE', nullif(j.comments, ''), NULL, j.owner_id "
     "FROM cat_scheduler_job j JOIN cat_user u ON u.user_id = j.owner_id"},
    {"SCHEDULER_JOB_RUN_DETAILS", "OWNER", false,
     "LOG_ID NUMBER, LOG_DATE TIMESTAMP(6), OWNER VARCHAR2(128), JOB_NAME VARCHAR2(261), "
     "JOB_SUBNAME VARCHAR2(261), STATUS VARCHAR2(30), ERROR# NUMBER, REQ_START_DATE TIMESTAMP(6), "
     "ACTUAL_START_DATE TIMESTAMP(6), RUN_DURATION INTERVAL DAY(3) TO SECOND(0), INSTANCE_ID NUMBER, "
     "SESSION_ID VARCHAR2(128), "
     "SLAVE_PID VARCHAR2(30), ADDITIONAL_INFO VARCHAR2(4000)",
     "SELECT r.log_id, r.log_date, u.name, r.job_name, NULL, r.status, r.error_number, r.req_start_date, "
     "r.actual_start_date, CAST(round(r.run_duration) AS INTEGER) * 1000000, 1, r.session_id, NULL, "
     "nullif(r.additional_info, ''), NULL, "
     "r.owner_id FROM cat_scheduler_run r JOIN cat_user u ON u.user_id = r.owner_id"},
    {"SEGMENTS", "OWNER", false,
     "OWNER VARCHAR2(128), SEGMENT_NAME VARCHAR2(128), PARTITION_NAME VARCHAR2(128), "
     "SEGMENT_TYPE VARCHAR2(18), TABLESPACE_NAME VARCHAR2(30), HEADER_FILE NUMBER, "
     "HEADER_BLOCK NUMBER, BYTES NUMBER, BLOCKS NUMBER, EXTENTS NUMBER, INITIAL_EXTENT NUMBER, "
     "NEXT_EXTENT NUMBER, MIN_EXTENTS NUMBER, MAX_EXTENTS NUMBER",
     "SELECT u.name, o.name, NULL, o.type, 'USERS', 4, o.obj_id, 65536, 8, 1, 65536, 1048576, 1, "
     "2147483645, o.obj_id, o.owner_id FROM cat_object o JOIN cat_user u ON u.user_id = o.owner_id "
     "WHERE o.type IN ('TABLE', 'INDEX')"},
};

#define LDB_SESSION_COLUMNS \
    "SADDR RAW(8), SID NUMBER, SERIAL# NUMBER, AUDSID NUMBER, USER# NUMBER, USERNAME VARCHAR2(128), " \
    "COMMAND NUMBER, LOCKWAIT VARCHAR2(16), STATUS VARCHAR2(8), SERVER VARCHAR2(9), SCHEMA# NUMBER, " \
    "SCHEMANAME VARCHAR2(128), OSUSER VARCHAR2(128), PROCESS VARCHAR2(24), MACHINE VARCHAR2(64), " \
    "TERMINAL VARCHAR2(30), PROGRAM VARCHAR2(84), TYPE VARCHAR2(10), MODULE VARCHAR2(64), " \
    "ACTION VARCHAR2(64), CLIENT_INFO VARCHAR2(64), LOGON_TIME DATE, LAST_CALL_ET NUMBER, " \
    "CLIENT_IDENTIFIER VARCHAR2(64)"
const char *const kSessionColumns = LDB_SESSION_COLUMNS;
const char *const kGlobalSessionColumns = "INST_ID NUMBER, " LDB_SESSION_COLUMNS;
#undef LDB_SESSION_COLUMNS
const char *const kSessionBody =
    "SELECT NULL, sid, serial, sid, user_id, username, 0, NULL, status, 'DEDICATED', "
    "(SELECT user_id FROM cat_user WHERE name = schemaname), schemaname, osuser, CAST(sid AS TEXT), machine, "
    "terminal, program, 'USER', module, action, client_info, logon_time, last_call_et, client_identifier "
    "FROM ldb_sessions";

// ALL_TAB_PRIVS_MADE and ALL_TAB_PRIVS_RECD: the same rows, kept for who made or received them.
#define LDB_TAB_PRIVS_COLUMNS \
    "GRANTEE VARCHAR2(128), OWNER VARCHAR2(128), TABLE_NAME VARCHAR2(128), GRANTOR VARCHAR2(128), " \
    "PRIVILEGE VARCHAR2(40), GRANTABLE VARCHAR2(3), HIERARCHY VARCHAR2(3), COMMON VARCHAR2(3), "     \
    "TYPE VARCHAR2(24), INHERITED VARCHAR2(3)"
#define LDB_TAB_PRIVS_SELECT \
    "SELECT g.name, u.name, o.name, gr.name, p.privilege, CASE p.grantable WHEN 1 THEN 'YES' ELSE 'NO' END, " \
    "'NO', 'NO', o.type, 'NO' FROM cat_obj_priv p JOIN cat_object o ON o.obj_id = p.obj_id "                  \
    "JOIN cat_user u ON u.user_id = o.owner_id JOIN cat_user g ON g.user_id = p.grantee_id "                  \
    "JOIN cat_user gr ON gr.user_id = p.grantor_id "

// Views with one shape for every prefix (or only DBA_/USER_), or none of the three.
struct SingleView {
    const char *name;  // SYS-owned name
    const char *columns;
    const char *body;
    bool publicAccess;
};

const SingleView kSingleViews[] = {
    {"DBA_USERS",
     "USERNAME VARCHAR2(128), USER_ID NUMBER, PASSWORD VARCHAR2(4000), ACCOUNT_STATUS VARCHAR2(32), "
     "LOCK_DATE DATE, EXPIRY_DATE DATE, DEFAULT_TABLESPACE VARCHAR2(30), "
     "TEMPORARY_TABLESPACE VARCHAR2(30), CREATED DATE, PROFILE VARCHAR2(128)",
     "SELECT name, user_id, NULL, account_status, NULL, NULL, default_tablespace, "
     "temporary_tablespace, created, 'DEFAULT' FROM cat_user WHERE is_role = 0", false},
    {"ALL_USERS", "USERNAME VARCHAR2(128), USER_ID NUMBER, CREATED DATE",
     "SELECT name, user_id, created FROM cat_user WHERE is_role = 0", true},
    {"USER_USERS",
     "USERNAME VARCHAR2(128), USER_ID NUMBER, ACCOUNT_STATUS VARCHAR2(32), LOCK_DATE DATE, "
     "EXPIRY_DATE DATE, DEFAULT_TABLESPACE VARCHAR2(30), TEMPORARY_TABLESPACE VARCHAR2(30), "
     "CREATED DATE",
     "SELECT name, user_id, account_status, NULL, NULL, default_tablespace, temporary_tablespace, "
     "created FROM cat_user WHERE user_id = ldb_uid()", true},
    {"DBA_ROLES", "ROLE VARCHAR2(128), PASSWORD_REQUIRED VARCHAR2(8)",
     "SELECT name, 'NO' FROM cat_user WHERE is_role = 1 AND user_id <> 1", false},
    {"DBA_ROLE_PRIVS",
     "GRANTEE VARCHAR2(128), GRANTED_ROLE VARCHAR2(128), ADMIN_OPTION VARCHAR2(3), "
     "DEFAULT_ROLE VARCHAR2(3)",
     "SELECT g.name, r.name, CASE p.admin_option WHEN 1 THEN 'YES' ELSE 'NO' END, 'YES' "
     "FROM cat_role_grant p JOIN cat_user g ON g.user_id = p.grantee_id "
     "JOIN cat_user r ON r.user_id = p.role_id", false},
    {"USER_ROLE_PRIVS",
     "USERNAME VARCHAR2(128), GRANTED_ROLE VARCHAR2(128), ADMIN_OPTION VARCHAR2(3), "
     "DEFAULT_ROLE VARCHAR2(3), OS_GRANTED VARCHAR2(3)",
     "SELECT g.name, r.name, CASE p.admin_option WHEN 1 THEN 'YES' ELSE 'NO' END, 'YES', 'NO' "
     "FROM cat_role_grant p JOIN cat_user g ON g.user_id = p.grantee_id "
     "JOIN cat_user r ON r.user_id = p.role_id WHERE p.grantee_id IN (ldb_uid(), 1)", true},
    {"DBA_SYS_PRIVS", "GRANTEE VARCHAR2(128), PRIVILEGE VARCHAR2(40), ADMIN_OPTION VARCHAR2(3)",
     "SELECT g.name, p.privilege, CASE p.admin_option WHEN 1 THEN 'YES' ELSE 'NO' END "
     "FROM cat_sys_priv p JOIN cat_user g ON g.user_id = p.grantee_id", false},
    {"USER_SYS_PRIVS", "USERNAME VARCHAR2(128), PRIVILEGE VARCHAR2(40), ADMIN_OPTION VARCHAR2(3)",
     "SELECT g.name, p.privilege, CASE p.admin_option WHEN 1 THEN 'YES' ELSE 'NO' END "
     "FROM cat_sys_priv p JOIN cat_user g ON g.user_id = p.grantee_id "
     "WHERE p.grantee_id IN (ldb_uid(), 1)", true},
    {"ROLE_SYS_PRIVS", "ROLE VARCHAR2(128), PRIVILEGE VARCHAR2(40), ADMIN_OPTION VARCHAR2(3)",
     "SELECT g.name, p.privilege, CASE p.admin_option WHEN 1 THEN 'YES' ELSE 'NO' END "
     "FROM cat_sys_priv p JOIN cat_user g ON g.user_id = p.grantee_id "
     "WHERE p.grantee_id IN (SELECT id FROM cat_my_grantees) AND g.is_role = 1", true},
    {"SESSION_PRIVS", "PRIVILEGE VARCHAR2(40)",
     "SELECT DISTINCT privilege FROM cat_sys_priv WHERE grantee_id IN (SELECT id FROM cat_my_grantees)", true},
    {"SESSION_ROLES", "ROLE VARCHAR2(128)",
     "SELECT name FROM cat_user WHERE is_role = 1 AND user_id <> 1 AND user_id IN (SELECT id FROM cat_my_grantees)", true},
    // Object grants the user made (on its objects, or as grantor) and received (directly, through
    // PUBLIC or an enabled role).
    {"ALL_TAB_PRIVS_MADE",
     LDB_TAB_PRIVS_COLUMNS,
     LDB_TAB_PRIVS_SELECT "WHERE o.owner_id = ldb_uid() OR p.grantor_id = ldb_uid()", true},
    {"USER_TAB_PRIVS_MADE",
     "GRANTEE VARCHAR2(128), TABLE_NAME VARCHAR2(128), GRANTOR VARCHAR2(128), PRIVILEGE VARCHAR2(40), "
     "GRANTABLE VARCHAR2(3), HIERARCHY VARCHAR2(3), COMMON VARCHAR2(3), TYPE VARCHAR2(24), INHERITED VARCHAR2(3)",
     "SELECT grantee, table_name, grantor, privilege, grantable, hierarchy, common, type, inherited "
     "FROM \"SYS.ALL_TAB_PRIVS_MADE\" WHERE owner = ldb_user()", true},
    {"ALL_TAB_PRIVS_RECD",
     LDB_TAB_PRIVS_COLUMNS,
     LDB_TAB_PRIVS_SELECT "WHERE p.grantee_id IN (SELECT id FROM cat_my_grantees)", true},
    {"USER_TAB_PRIVS_RECD",
     "OWNER VARCHAR2(128), TABLE_NAME VARCHAR2(128), GRANTOR VARCHAR2(128), PRIVILEGE VARCHAR2(40), "
     "GRANTABLE VARCHAR2(3), HIERARCHY VARCHAR2(3), COMMON VARCHAR2(3), TYPE VARCHAR2(24), INHERITED VARCHAR2(3)",
     "SELECT u.name, o.name, gr.name, p.privilege, CASE p.grantable WHEN 1 THEN 'YES' ELSE 'NO' END, "
     "'NO', 'NO', o.type, 'NO' FROM cat_obj_priv p JOIN cat_object o ON o.obj_id = p.obj_id "
     "JOIN cat_user u ON u.user_id = o.owner_id JOIN cat_user gr ON gr.user_id = p.grantor_id "
     "WHERE p.grantee_id = ldb_uid()", true},
    // What the sample schemas' installers read (default tablespaces, character sets).
    {"DATABASE_PROPERTIES", "PROPERTY_NAME VARCHAR2(128), PROPERTY_VALUE VARCHAR2(4000), DESCRIPTION VARCHAR2(4000)",
     "SELECT column1, column2, column3 FROM (VALUES ('DICT.BASE', '2', 'dictionary base tables version #'), "
     "('DEFAULT_TEMP_TABLESPACE', 'TEMP', 'Name of default temporary tablespace'), "
     "('DEFAULT_PERMANENT_TABLESPACE', 'USERS', 'Name of default permanent tablespace'), "
     "('DEFAULT_EDITION', 'ORA$BASE', 'Name of the database default edition'), "
     "('DEFAULT_TBS_TYPE', 'SMALLFILE', 'Default tablespace type'), "
     "('NLS_LANGUAGE', 'AMERICAN', 'Language'), ('NLS_TERRITORY', 'AMERICA', 'Territory'), "
     "('NLS_CHARACTERSET', 'AL32UTF8', 'Character set'), "
     "('NLS_NCHAR_CHARACTERSET', 'AL16UTF16', 'NCHAR Character set'), "
     "('NLS_DATE_FORMAT', 'DD-MON-RR', 'Date format'), ('NLS_DATE_LANGUAGE', 'AMERICAN', 'Date language'), "
     "('GLOBAL_DB_NAME', 'LOCAL', 'Global database name'), ('DBTIMEZONE', '+00:00', 'DB time zone')) "
     "UNION ALL SELECT 'NLS_RDBMS_VERSION', value, 'RDBMS version for NLS parameters' FROM cat_param "
     "WHERE name = 'version'", true},
    {"DBA_TABLESPACES",
     "TABLESPACE_NAME VARCHAR2(30), BLOCK_SIZE NUMBER, INITIAL_EXTENT NUMBER, NEXT_EXTENT NUMBER, "
     "MIN_EXTENTS NUMBER, MAX_EXTENTS NUMBER, PCT_INCREASE NUMBER, STATUS VARCHAR2(9), "
     "CONTENTS VARCHAR2(21), LOGGING VARCHAR2(9), EXTENT_MANAGEMENT VARCHAR2(10), "
     "ALLOCATION_TYPE VARCHAR2(9)",
     "SELECT column1, 8192, 65536, NULL, 1, 2147483645, NULL, 'ONLINE', column2, 'LOGGING', "
     "'LOCAL', 'SYSTEM' FROM (VALUES ('SYSTEM', 'PERMANENT'), ('SYSAUX', 'PERMANENT'), "
     "('UNDOTBS1', 'UNDO'), ('TEMP', 'TEMPORARY'), ('USERS', 'PERMANENT')) "
     "UNION ALL SELECT name, 8192, 65536, 1048576, 1, 2147483645, NULL, 'ONLINE', contents, "
     "'LOGGING', 'LOCAL', 'SYSTEM' FROM cat_tablespace", false},
    {"USER_TABLESPACES",
     "TABLESPACE_NAME VARCHAR2(30), BLOCK_SIZE NUMBER, INITIAL_EXTENT NUMBER, NEXT_EXTENT NUMBER, "
     "MIN_EXTENTS NUMBER, MAX_EXTENTS NUMBER, PCT_INCREASE NUMBER, STATUS VARCHAR2(9), "
     "CONTENTS VARCHAR2(21), LOGGING VARCHAR2(9), EXTENT_MANAGEMENT VARCHAR2(10), "
     "ALLOCATION_TYPE VARCHAR2(9)",
     "SELECT * FROM \"SYS.DBA_TABLESPACES\"", true},
    {"DBA_DATA_FILES",
     "FILE_NAME VARCHAR2(513), FILE_ID NUMBER, TABLESPACE_NAME VARCHAR2(30), BYTES NUMBER, "
     "BLOCKS NUMBER, STATUS VARCHAR2(9), RELATIVE_FNO NUMBER, AUTOEXTENSIBLE VARCHAR2(3), "
     "MAXBYTES NUMBER, MAXBLOCKS NUMBER, INCREMENT_BY NUMBER, USER_BYTES NUMBER, "
     "USER_BLOCKS NUMBER, ONLINE_STATUS VARCHAR2(7)",
     "SELECT (SELECT file FROM pragma_database_list WHERE name = 'main'), 1, 'SYSTEM', "
     "(SELECT page_count FROM pragma_page_count) * (SELECT page_size FROM pragma_page_size), "
     "(SELECT page_count FROM pragma_page_count) * (SELECT page_size FROM pragma_page_size) / 8192, "
     "'AVAILABLE', 1, 'YES', 34359721984, 4194302, 1280, "
     "(SELECT page_count FROM pragma_page_count) * (SELECT page_size FROM pragma_page_size), "
     "(SELECT page_count FROM pragma_page_count) * (SELECT page_size FROM pragma_page_size) / 8192, "
     "'SYSTEM' UNION ALL SELECT file_name, file_id, tablespace, bytes, bytes / 8192, 'AVAILABLE', "
     "file_id, 'NO', 0, 0, 0, bytes - 65536, (bytes - 65536) / 8192, 'ONLINE' FROM cat_data_file", false},
    {"DBA_FREE_SPACE",
     "TABLESPACE_NAME VARCHAR2(30), FILE_ID NUMBER, BLOCK_ID NUMBER, BYTES NUMBER, BLOCKS NUMBER, "
     "RELATIVE_FNO NUMBER",
     "SELECT 'SYSTEM', 1, 1, 34359721984 - (SELECT page_count FROM pragma_page_count) * "
     "(SELECT page_size FROM pragma_page_size), (34359721984 - (SELECT page_count FROM "
     "pragma_page_count) * (SELECT page_size FROM pragma_page_size)) / 8192, 1 "
     "UNION ALL SELECT tablespace, file_id, 9, free_bytes, free_bytes / 8192, file_id "
     "FROM cat_data_file WHERE free_bytes > 0", false},
    {"DBA_DIRECTORIES", "OWNER VARCHAR2(128), DIRECTORY_NAME VARCHAR2(128), DIRECTORY_PATH VARCHAR2(4000)",
     "SELECT 'SYS', o.name, d.path FROM cat_directory d JOIN cat_object o ON o.obj_id = d.obj_id", false},
    {"ALL_DIRECTORIES", "OWNER VARCHAR2(128), DIRECTORY_NAME VARCHAR2(128), DIRECTORY_PATH VARCHAR2(4000)",
     "SELECT 'SYS', o.name, d.path FROM cat_directory d JOIN cat_object o ON o.obj_id = d.obj_id "
     "WHERE ldb_dict_access() OR d.obj_id IN (SELECT obj_id FROM cat_obj_priv WHERE grantee_id IN "
     "(SELECT id FROM cat_my_grantees))", true},
    {"DBA_JOBS",
     "JOB NUMBER, LOG_USER VARCHAR2(128), PRIV_USER VARCHAR2(128), SCHEMA_USER VARCHAR2(128), "
     "LAST_DATE DATE, LAST_SEC VARCHAR2(8), THIS_DATE DATE, THIS_SEC VARCHAR2(8), NEXT_DATE DATE, "
     "NEXT_SEC VARCHAR2(8), TOTAL_TIME NUMBER, BROKEN VARCHAR2(1), INTERVAL VARCHAR2(200), "
     "FAILURES NUMBER, WHAT VARCHAR2(4000), NLS_ENV VARCHAR2(4000), MISC_ENV RAW(32), INSTANCE NUMBER",
     "SELECT job, log_user, priv_user, schema_user, last_date, "
     "strftime('%H:%M:%S', last_date / 1000000, 'unixepoch'), this_date, "
     "strftime('%H:%M:%S', this_date / 1000000, 'unixepoch'), next_date, "
     "strftime('%H:%M:%S', next_date / 1000000, 'unixepoch'), total_time, broken, interval, "
     "failures, what, nls_env, misc_env, instance FROM cat_job", false},
    {"ALL_JOBS", "", "SELECT * FROM \"SYS.DBA_JOBS\" WHERE ldb_dict_access() OR priv_user = ldb_user() "
                     "OR log_user = ldb_user()", true},
    {"USER_JOBS", "", "SELECT * FROM \"SYS.DBA_JOBS\" WHERE priv_user = ldb_user() OR log_user = ldb_user()", true},
    {"V$VERSION",
     "BANNER VARCHAR2(80), BANNER_FULL VARCHAR2(160), BANNER_LEGACY VARCHAR2(80), CON_ID NUMBER",
     "SELECT value, value, value, 0 FROM cat_param WHERE name = 'banner'", true},
    {"V$PARAMETER",
     "NUM NUMBER, NAME VARCHAR2(80), TYPE NUMBER, VALUE VARCHAR2(4000), "
     "DISPLAY_VALUE VARCHAR2(4000), ISDEFAULT VARCHAR2(9), ISSES_MODIFIABLE VARCHAR2(5), "
     "ISSYS_MODIFIABLE VARCHAR2(9), DESCRIPTION VARCHAR2(255)",
     "SELECT rowid, name, type, value, value, isdefault, 'TRUE', 'IMMEDIATE', description "
     "FROM cat_parameter WHERE name <> 'log_archive_start' OR (SELECT CAST(substr(value, 1, "
     "instr(value, '.') - 1) AS INTEGER) FROM cat_param WHERE name = 'version') < 10", false},
    {"V$SESSION", kSessionColumns, kSessionBody, false},
    {"GV$SESSION", kGlobalSessionColumns, "SELECT 1, * FROM \"SYS.V$SESSION\"", false},
    {"V$SESS_IO",
     "SID NUMBER, BLOCK_GETS NUMBER, CONSISTENT_GETS NUMBER, PHYSICAL_READS NUMBER, BLOCK_CHANGES NUMBER, "
     "CONSISTENT_CHANGES NUMBER, CON_ID NUMBER",
     "SELECT sid, block_gets, consistent_gets, 0, block_changes, 0, 0 FROM ldb_sessions", false},
    {"V$ROLLNAME", "USN NUMBER, NAME VARCHAR2(128), CON_ID NUMBER",
     "SELECT segment_id, name, 0 FROM cat_rollback_segment", false},
    {"DBA_ROLLBACK_SEGS",
     "SEGMENT_NAME VARCHAR2(30), OWNER VARCHAR2(6), TABLESPACE_NAME VARCHAR2(30), SEGMENT_ID NUMBER, "
     "FILE_ID NUMBER, BLOCK_ID NUMBER, INITIAL_EXTENT NUMBER, NEXT_EXTENT NUMBER, MIN_EXTENTS NUMBER, "
     "MAX_EXTENTS NUMBER, PCT_INCREASE NUMBER, STATUS VARCHAR2(16), INSTANCE_NUM VARCHAR2(40), "
     "RELATIVE_FNO NUMBER",
     "SELECT name, owner, CASE segment_id WHEN 0 THEN 'SYSTEM' ELSE 'RBS' END, segment_id, 1, "
     "segment_id * 8 + 2, 1048576, 1048576, 2, 32765, 0, status, NULL, 1 FROM cat_rollback_segment", false},
    {"V$ROLLSTAT",
     "USN NUMBER, LATCH NUMBER, EXTENTS NUMBER, RSSIZE NUMBER, WRITES NUMBER, XACTS NUMBER, GETS NUMBER, "
     "WAITS NUMBER, OPTSIZE NUMBER, HWMSIZE NUMBER, SHRINKS NUMBER, WRAPS NUMBER, EXTENDS NUMBER, "
     "AVESHRINK NUMBER, AVEACTIVE NUMBER, STATUS VARCHAR2(15), CUREXT NUMBER, CURBLK NUMBER, CON_ID NUMBER",
     "SELECT segment_id, 0, 8, 1048576, writes, 0, 100, 0, NULL, 1048576, 0, 0, 0, 0, 0, status, 0, 0, 0 "
     "FROM cat_rollback_segment", false},
    {"V$STATNAME", "STATISTIC# NUMBER, NAME VARCHAR2(64), CLASS NUMBER, STAT_ID NUMBER, CON_ID NUMBER",
     "SELECT column1, column2, column3, column1, 0 FROM (VALUES (0, 'logons cumulative', 1), "
     "(6, 'user calls', 1), (9, 'session logical reads', 1), (13, 'db block gets', 8), "
     "(14, 'consistent gets', 8), (15, 'physical reads', 8), (16, 'db block changes', 8), "
     "(17, 'consistent changes', 8), (580, 'execute count', 64))", true},
    {"V$MYSTAT", "SID NUMBER, STATISTIC# NUMBER, VALUE NUMBER, CON_ID NUMBER",
     "SELECT sid, n.column1, CASE n.column1 WHEN 0 THEN 1 WHEN 6 THEN block_gets "
     "WHEN 9 THEN block_gets + consistent_gets WHEN 13 THEN block_gets WHEN 14 THEN consistent_gets "
     "WHEN 16 THEN block_changes WHEN 580 THEN block_gets ELSE 0 END, 0 "
     "FROM ldb_sessions, (VALUES (0), (6), (9), (13), (14), (15), (16), (17), (580)) n "
     "WHERE sid = ldb_sid()", true},
    {"V$LOCK",
     "ADDR RAW(8), KADDR RAW(8), SID NUMBER, TYPE VARCHAR2(2), ID1 NUMBER, ID2 NUMBER, LMODE NUMBER, "
     "REQUEST NUMBER, CTIME NUMBER, BLOCK NUMBER, CON_ID NUMBER",
     "SELECT NULL, NULL, sid, 'AE', 133, 0, 4, 0, last_call_et, 0, 0 FROM ldb_sessions", false},
    {"V$DB_PIPES",
     "OWNERID NUMBER, NAME VARCHAR2(1000), TYPE VARCHAR2(7), PIPE_SIZE NUMBER, CON_ID NUMBER",
     "SELECT owner_id, name, type, pipe_size, 0 FROM ldb_pipes", false},
    {"DBA_JOBS_RUNNING",
     "SID NUMBER, JOB NUMBER, FAILURES NUMBER, LAST_DATE DATE, LAST_SEC VARCHAR2(8), THIS_DATE DATE, "
     "THIS_SEC VARCHAR2(8), INSTANCE NUMBER",
     "SELECT r.sid, j.job, j.failures, j.last_date, strftime('%H:%M:%S', j.last_date / 1000000, 'unixepoch'), "
     "r.started, strftime('%H:%M:%S', r.started / 1000000, 'unixepoch'), 0 "
     "FROM ldb_jobs_running r JOIN cat_job j ON j.job = r.job", false},
    {"ALL_MVIEWS",
     "OWNER VARCHAR2(128), MVIEW_NAME VARCHAR2(128), CONTAINER_NAME VARCHAR2(128), QUERY LONG, "
     "QUERY_LEN NUMBER, UPDATABLE VARCHAR2(1), REFRESH_MODE VARCHAR2(6), REFRESH_METHOD VARCHAR2(8), "
     "LAST_REFRESH_DATE DATE, STALENESS VARCHAR2(19)",
     "SELECT NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL WHERE 0", true},
    {"V$INSTANCE",
     "INSTANCE_NUMBER NUMBER, INSTANCE_NAME VARCHAR2(16), HOST_NAME VARCHAR2(64), "
     "VERSION VARCHAR2(17), STARTUP_TIME DATE, STATUS VARCHAR2(12), DATABASE_STATUS VARCHAR2(17)",
     "SELECT 1, 'LOCAL', 'localhost', (SELECT value FROM cat_param WHERE name = 'version'), "
     "(SELECT created FROM cat_user WHERE user_id = 0), 'OPEN', 'ACTIVE'", true},
    {"V$DATABASE", "DBID NUMBER, NAME VARCHAR2(9), CREATED DATE, LOG_MODE VARCHAR2(12), OPEN_MODE VARCHAR2(20)",
     "SELECT 1, 'LOCAL', (SELECT created FROM cat_user WHERE user_id = 0), "
     "coalesce((SELECT value FROM cat_param WHERE name = 'log_mode'), 'NOARCHIVELOG'), "
     "'READ WRITE'", false},
    {"OBJ$",
     "OBJ# NUMBER, DATAOBJ# NUMBER, OWNER# NUMBER, NAME VARCHAR2(128), NAMESPACE NUMBER, "
     "TYPE# NUMBER, CTIME DATE, MTIME DATE, STIME DATE, STATUS NUMBER",
     "SELECT obj_id, obj_id, owner_id, name, namespace, CASE type WHEN 'INDEX' THEN 1 "
     "WHEN 'TABLE' THEN 2 WHEN 'VIEW' THEN 4 WHEN 'SYNONYM' THEN 5 WHEN 'SEQUENCE' THEN 6 "
     "WHEN 'PROCEDURE' THEN 7 WHEN 'FUNCTION' THEN 8 WHEN 'PACKAGE' THEN 9 "
     "WHEN 'PACKAGE BODY' THEN 11 WHEN 'TRIGGER' THEN 12 WHEN 'TYPE' THEN 13 "
     "WHEN 'DIRECTORY' THEN 23 ELSE 0 END, created, last_ddl, spec_time, "
     "CASE status WHEN 'VALID' THEN 1 ELSE 5 END FROM cat_object", false},
    {"ERROR$",
     "OBJ# NUMBER, SEQUENCE# NUMBER, LINE NUMBER, POSITION# NUMBER, TEXTLENGTH NUMBER, TEXT VARCHAR2(4000), "
     "PROPERTY NUMBER, ERROR# NUMBER",
     "SELECT obj_id, sequence, line, position, length(text), text, CASE attribute WHEN 'WARNING' THEN 1 ELSE 0 END, "
     "message_number FROM cat_error", false},
    {"USER$", "USER# NUMBER, NAME VARCHAR2(128), TYPE# NUMBER, CTIME DATE",
     "SELECT user_id, name, CASE is_role WHEN 1 THEN 0 ELSE 1 END, created FROM cat_user", false},
};
#undef LDB_TAB_PRIVS_COLUMNS
#undef LDB_TAB_PRIVS_SELECT

std::vector<catalog::ColumnDef> parseColumns(const std::string &spec)
{
    std::vector<catalog::ColumnDef> out;
    size_t start = 0;
    while (start < spec.size()) {
        size_t depth = 0, end = start;
        for (; end < spec.size(); ++end) {
            if (spec[end] == '(')
                ++depth;
            else if (spec[end] == ')')
                --depth;
            else if (spec[end] == ',' && depth == 0)
                break;
        }
        std::string item = spec.substr(start, end - start);
        while (!item.empty() && item.front() == ' ')
            item.erase(0, 1);
        size_t space = item.find(' ');
        catalog::ColumnDef column = catalog::parseType(item.substr(space + 1));
        column.name = item.substr(0, space);
        out.push_back(column);
        start = end + 1;
    }
    return out;
}

std::string columnList(const std::vector<catalog::ColumnDef> &columns)
{
    std::string out;
    for (const catalog::ColumnDef &column : columns) {
        if (!out.empty())
            out += ", ";
        out += sqlite::quote(column.name);
    }
    return out;
}

// A dictionary view as the catalog describes it and as queries read it. SQLite keeps no view
// for it: every connection parses the whole schema as it opens, and the dictionary's views were
// four fifths of it. The binder puts the view's query in place where a statement names it.
struct BuiltInView {
    std::string name;                         // SYS-owned name
    std::vector<catalog::ColumnDef> columns;  // as the catalog lists them
    std::string sqliteColumns;                // "(...)" naming the body's columns; empty when it names them
    std::string body;                         // the catalog's text of the view
    bool publicAccess = false;
    std::string inlineSql;                    // "(WITH ... SELECT * FROM "SYS.<name>")"
};

// The family's body is written once, in the DBA_ view, which also carries the visibility
// columns obj_ and owner_ (the catalog lists the Oracle columns only, and every reader names
// its columns from the catalog); the ALL_ and USER_ views select all of it with their filter.
void addFamily(std::vector<BuiltInView> &views, const Family &family)
{
    const std::vector<catalog::ColumnDef> columns = parseColumns(family.columns);
    const std::string dba = std::string("DBA_") + family.suffix;
    views.push_back({dba, columns, "(" + columnList(columns) + ", obj_, owner_)", family.body, false, {}});
    const std::string source = "SELECT * FROM " + sqlite::quote(catalog::storedName("SYS", dba));
    views.push_back({std::string("ALL_") + family.suffix, columns, {},
                     source + " WHERE owner_ = ldb_uid() OR owner_ = 1 OR ldb_dict_access() OR "
                              "obj_ IN (SELECT obj_id FROM cat_obj_priv WHERE grantee_id IN (SELECT id FROM cat_my_grantees))",
                     true, {}});
    std::vector<catalog::ColumnDef> userColumns;
    for (const catalog::ColumnDef &column : columns)
        if (family.keepOwner || column.name != family.ownerColumn)
            userColumns.push_back(column);
    views.push_back({std::string("USER_") + family.suffix, userColumns, {}, source + " WHERE owner_ = ldb_uid()", true, {}});
}

// The names of the built-in views `body` selects from, as "SYS.<name>" quoted.
std::vector<std::string> viewsRead(const std::string &body)
{
    std::vector<std::string> names;
    for (size_t at = body.find("\"SYS."); at != std::string::npos; at = body.find("\"SYS.", at + 1)) {
        const size_t end = body.find('"', at + 5);
        if (end != std::string::npos)
            names.push_back(body.substr(at + 5, end - at - 5));
    }
    return names;
}

// The common table expressions of `name` and of the views it reads, each after those it reads.
void addCommonTables(const std::map<std::string, const BuiltInView *> &byName, const std::string &name,
                     std::set<std::string> &added, std::string &with)
{
    const auto found = byName.find(name);
    if (found == byName.end() || !added.insert(name).second)
        return;
    const BuiltInView &view = *found->second;
    for (const std::string &read : viewsRead(view.body))
        addCommonTables(byName, read, added, with);
    with += (with.empty() ? "WITH " : ", ") + sqlite::quote(catalog::storedName("SYS", name)) + view.sqliteColumns +
            " AS (" + view.body + ")";
}

struct BuiltInViews {
    std::vector<BuiltInView> list;  // in the order the catalog gets them
    std::map<std::string, const BuiltInView *> byName;
};

const BuiltInViews &builtInViews()
{
    static const BuiltInViews views = [] {
        BuiltInViews built;
        std::vector<BuiltInView> &all = built.list;
        for (const Family &family : kFamilies)
            addFamily(all, family);
        for (const SingleView &single : kSingleViews) {
            std::vector<catalog::ColumnDef> columns;
            if (*single.columns) {
                columns = parseColumns(single.columns);
            } else {
                // Same shape as the view it selects from.
                const std::string base = viewsRead(single.body).front();
                columns = std::find_if(all.begin(), all.end(), [&](const BuiltInView &v) { return v.name == base; })->columns;
            }
            all.push_back({single.name, columns, "(" + columnList(columns) + ")", single.body, single.publicAccess, {}});
        }
        for (const BuiltInView &view : all)
            built.byName[view.name] = &view;
        for (BuiltInView &view : all) {
            std::set<std::string> added;
            std::string with;
            addCommonTables(built.byName, view.name, added, with);
            view.inlineSql = "(" + with + " SELECT * FROM " + sqlite::quote(catalog::storedName("SYS", view.name)) + ")";
        }
        return built;
    }();
    return views;
}

const BuiltInView *findBuiltInView(const std::string &name)
{
    const auto &byName = builtInViews().byName;
    const auto found = byName.find(name);
    return found == byName.end() ? nullptr : found->second;
}

class DictionaryBuilder {
public:
    DictionaryBuilder(sqlite3 *db, int64_t now) : m_db(db), m_now(now) {}

    // The catalog's rows of a dictionary view: its object, columns, text, grant and public synonym.
    void describe(const BuiltInView &view)
    {
        int64_t id = catalog::insertObject(m_db, kSysId, view.name, "VIEW", m_now);
        catalog::insertColumns(m_db, id, view.columns);
        sqlite::Statement text(m_db, "INSERT INTO cat_view VALUES(?, ?)");
        text.bind(1, id).bind(2, view.body).run();
        // What PUBLIC may not read, SELECT_CATALOG_ROLE may.
        sqlite::Statement grant(m_db, "INSERT INTO cat_obj_priv VALUES(?, ?, 0, 'SELECT', 0)");
        grant.bind(1, id).bind(2, view.publicAccess ? kPublicId : kSelectCatalogRoleId).run();
        publicSynonym(view.name);
    }

    void publicSynonym(const std::string &name)
    {
        int64_t id = catalog::insertObject(m_db, kPublicId, name, "SYNONYM", m_now);
        sqlite::Statement insert(m_db, "INSERT INTO cat_synonym VALUES(?, 'SYS', ?, NULL)");
        insert.bind(1, id).bind(2, name).run();
    }

    void dual()
    {
        sqlite::exec(m_db, "CREATE TABLE \"SYS.DUAL\"(\"DUMMY\" TEXT); INSERT INTO \"SYS.DUAL\" VALUES('X')");
        int64_t id = catalog::insertObject(m_db, kSysId, "DUAL", "TABLE", m_now);
        catalog::insertColumns(m_db, id, parseColumns("DUMMY VARCHAR2(1)"));
        sqlite::Statement grant(m_db, "INSERT INTO cat_obj_priv VALUES(?, 1, 0, 'SELECT', 0)");
        grant.bind(1, id).run();
        publicSynonym("DUAL");
    }

    // SYS.PLAN_TABLE$ with the public synonym PLAN_TABLE, which EXPLAIN PLAN fills by default:
    // a global temporary table, so each session sees its own plans (an instance made when it
    // was a table of everyone's loses the rows it held).
    void planTable()
    {
        if (auto existing = catalog::findObject(m_db, kSysId, "PLAN_TABLE$")) {
            sqlite::exec(m_db, "DELETE FROM \"SYS.PLAN_TABLE$\"");
            markSessionTemporary(existing->id);
            return;
        }
        const std::vector<catalog::ColumnDef> columns = parseColumns(
            "STATEMENT_ID VARCHAR2(30), PLAN_ID NUMBER, TIMESTAMP DATE, REMARKS VARCHAR2(4000), "
            "OPERATION VARCHAR2(30), OPTIONS VARCHAR2(255), OBJECT_NODE VARCHAR2(128), "
            "OBJECT_OWNER VARCHAR2(128), OBJECT_NAME VARCHAR2(128), OBJECT_ALIAS VARCHAR2(261), "
            "OBJECT_INSTANCE NUMBER, OBJECT_TYPE VARCHAR2(30), OPTIMIZER VARCHAR2(255), "
            "SEARCH_COLUMNS NUMBER, ID NUMBER, PARENT_ID NUMBER, DEPTH NUMBER, POSITION NUMBER, "
            "COST NUMBER, CARDINALITY NUMBER, BYTES NUMBER, OTHER_TAG VARCHAR2(255), "
            "PARTITION_START VARCHAR2(255), PARTITION_STOP VARCHAR2(255), PARTITION_ID NUMBER, "
            "OTHER LONG, DISTRIBUTION VARCHAR2(30), CPU_COST NUMBER, IO_COST NUMBER, TEMP_SPACE NUMBER, "
            "ACCESS_PREDICATES VARCHAR2(4000), FILTER_PREDICATES VARCHAR2(4000), PROJECTION VARCHAR2(4000), "
            "TIME NUMBER, QBLOCK_NAME VARCHAR2(128)");
        sqlite::exec(m_db, "CREATE TABLE \"SYS.PLAN_TABLE$\"(" + columnList(columns) + ")");
        int64_t id = catalog::insertObject(m_db, kSysId, "PLAN_TABLE$", "TABLE", m_now);
        markSessionTemporary(id);
        catalog::insertColumns(m_db, id, columns);
        for (const char *privilege : {"SELECT", "INSERT", "UPDATE", "DELETE"}) {
            sqlite::Statement grant(m_db, "INSERT INTO cat_obj_priv VALUES(?, 1, 0, ?, 0)");
            grant.bind(1, id).bind(2, privilege).run();
        }
        int64_t synonym = catalog::insertObject(m_db, kPublicId, "PLAN_TABLE", "SYNONYM", m_now);
        sqlite::Statement insert(m_db, "INSERT INTO cat_synonym VALUES(?, 'SYS', 'PLAN_TABLE$', NULL)");
        insert.bind(1, synonym).run();
    }

private:
    void markSessionTemporary(int64_t id)
    {
        sqlite::Statement mark(m_db, "UPDATE cat_object SET temporary = 'Y', duration = 'SYS$SESSION' WHERE obj_id = ?");
        mark.bind(1, id).run();
    }

    sqlite3 *m_db;
    int64_t m_now;
};

// Bumped whenever a dictionary view is added or changes its shape (18: no SQLite views for them).
constexpr int kDictionaryVersion = 18;

// Other views that read a dictionary view read it through the SQLite view an older build made;
// without it they compile again from their text when next used (the binder compiles an
// INVALID view before use).
void invalidateViewsOverDictionary(sqlite3 *db)
{
    std::vector<std::pair<int64_t, std::string>> views;
    sqlite::Statement all(db, "SELECT o.obj_id, u.name, o.name FROM cat_object o JOIN cat_user u ON u.user_id = o.owner_id "
                              "WHERE o.type = 'VIEW'");
    while (all.step())
        views.emplace_back(all.integer(0), catalog::storedName(all.text(1), all.text(2)));
    all.reset();
    sqlite::Statement text(db, "SELECT sql FROM sqlite_schema WHERE type = 'view' AND name = ?");
    sqlite::Statement invalid(db, "UPDATE cat_object SET status = 'INVALID' WHERE obj_id = ?");
    for (const auto &[id, name] : views) {
        text.bind(1, name);
        const std::vector<std::string> reads = text.step() ? viewsRead(text.text(0)) : std::vector<std::string>();
        text.reset();
        if (std::none_of(reads.begin(), reads.end(), [](const std::string &read) { return findBuiltInView(read); }))
            continue;
        sqlite::exec(db, "DROP VIEW IF EXISTS " + sqlite::quote(name));
        invalid.bind(1, id).run();
        invalid.reset();
    }
}

// Every grantee the session acts as: the user, PUBLIC and, while roles are enabled (not in
// stored PL/SQL), the roles granted to either.
void createGranteesView(sqlite3 *db)
{
    sqlite::exec(db, "DROP VIEW IF EXISTS cat_my_grantees;"
                     "CREATE VIEW cat_my_grantees AS WITH RECURSIVE g(id) AS (SELECT ldb_uid() UNION SELECT 1 "
                     "UNION SELECT r.role_id FROM cat_role_grant r JOIN g ON r.grantee_id = g.id WHERE ldb_roles()) "
                     "SELECT id FROM g");
}

void createViews(sqlite3 *db, int64_t now)
{
    // The keys the views need to find a table's indexes and constraints (instances made
    // before them gain them here).
    sqlite::exec(db, "CREATE INDEX IF NOT EXISTS cat_index_table ON cat_index(table_id);"
                     "CREATE INDEX IF NOT EXISTS cat_constraint_object_owner ON cat_constraint(obj_id, owner_id)");
    // The source and error views filtered by owner, name and type know no namespace: without
    // this key each lookup walks every object of the owner.
    sqlite::exec(db, "CREATE INDEX IF NOT EXISTS cat_object_owner_name ON cat_object(owner_id, name, type)");
    // Without statistics SQLite takes "the constraints of one owner" for a handful of rows and,
    // to spare a sort by name, walks all of them to find one table's. This row (ANALYZE of the
    // smallest catalog table makes the statistics table) tells it an owner has many.
    sqlite::exec(db, "ANALYZE cat_param; DELETE FROM sqlite_stat1 WHERE tbl = 'cat_constraint';"
                     "INSERT INTO sqlite_stat1 VALUES('cat_constraint', 'sqlite_autoindex_cat_constraint_1', "
                     "'100000 1000 1')");
    createServerTables(db);
    createGranteesView(db);
    DictionaryBuilder builder(db, now);
    builder.planTable();
    for (const BuiltInView &view : builtInViews().list)
        builder.describe(view);
    sqlite::Statement version(db, "INSERT OR REPLACE INTO cat_param VALUES('dictionary_version', ?)");
    version.bind(1, std::to_string(kDictionaryVersion)).run();
}

}  // namespace

void createDictionary(sqlite3 *db, int64_t now)
{
    DictionaryBuilder builder(db, now);
    builder.dual();
    createViews(db, now);
}

bool upgradeDictionary(sqlite3 *db, int64_t now)
{
    sqlite::Statement current(db, "SELECT value FROM cat_param WHERE name = 'dictionary_version'");
    if (current.step() && current.text(0) == std::to_string(kDictionaryVersion))
        return false;
    current.reset();
    sqlite::exec(db, "BEGIN IMMEDIATE");
    try {
        // Columns the catalog tables gained since the instance was made.
        const std::pair<const char *, const char *> gained[] = {{"cat_argument", "default_value"},
                                                                {"cat_db_link", "password"},
                                                                {"cat_object", "duration"}};
        for (const auto &[table, column] : gained) {
            sqlite::Statement has(db, "SELECT count(*) FROM pragma_table_info(?) WHERE name = ?");
            has.bind(1, table).bind(2, column);
            if (has.step() && has.integer(0) == 0)
                sqlite::exec(db, std::string("ALTER TABLE ") + table + " ADD COLUMN " + column + " TEXT");
        }
        struct Grant {
            std::string view;
            int64_t grantee;
            int64_t grantor;
            std::string privilege;
            int64_t grantable;
        };
        std::vector<Grant> grants;
        sqlite::Statement kept(db, "SELECT o.name, p.grantee_id, p.grantor_id, p.privilege, p.grantable FROM cat_obj_priv p "
                                   "JOIN cat_object o ON o.obj_id = p.obj_id WHERE o.owner_id = 0 AND o.type = 'VIEW' "
                                   "AND p.grantee_id <> 1");
        while (kept.step())
            grants.push_back({kept.text(0), kept.integer(1), kept.integer(2), kept.text(3), kept.integer(4)});
        std::vector<std::pair<int64_t, std::string>> views;
        sqlite::Statement old(db, "SELECT obj_id, name FROM cat_object WHERE owner_id = 0 AND type = 'VIEW'");
        while (old.step())
            views.emplace_back(old.integer(0), old.text(1));
        // Versions 14 to 16 kept each family's body in a view of its own, "SYS.<family>$ROWS".
        std::vector<std::string> rowViews;
        sqlite::Statement rows(db, "SELECT name FROM sqlite_schema WHERE type = 'view' AND name LIKE 'SYS.%$ROWS'");
        while (rows.step())
            rowViews.push_back(rows.text(0));
        rows.reset();
        for (const std::string &rowView : rowViews)
            sqlite::exec(db, "DROP VIEW IF EXISTS " + sqlite::quote(rowView));
        for (const auto &[id, name] : views) {
            sqlite::exec(db, "DROP VIEW IF EXISTS " + sqlite::quote(catalog::storedName("SYS", name)));
            catalog::deleteObjectRows(db, id);
            sqlite::Statement synonym(db, "SELECT s.obj_id FROM cat_synonym s JOIN cat_object o ON o.obj_id = s.obj_id "
                                          "WHERE o.owner_id = 1 AND s.table_owner = 'SYS' AND s.table_name = ?");
            synonym.bind(1, name);
            std::vector<int64_t> synonyms;
            while (synonym.step())
                synonyms.push_back(synonym.integer(0));
            synonym.reset();
            for (int64_t synonymId : synonyms)
                catalog::deleteObjectRows(db, synonymId);
        }
        createCatalogRoles(db, now);
        createViews(db, now);
        invalidateViewsOverDictionary(db);
        sqlite::Statement restore(db, "INSERT OR IGNORE INTO cat_obj_priv SELECT obj_id, ?, ?, ?, ? FROM cat_object "
                                      "WHERE owner_id = 0 AND type = 'VIEW' AND name = ?");
        for (const Grant &grant : grants) {
            restore.bind(1, grant.grantee).bind(2, grant.grantor).bind(3, grant.privilege).bind(4, grant.grantable);
            restore.bind(5, grant.view).run();
            restore.reset();
        }
        sqlite::exec(db, "COMMIT");
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    return true;
}

namespace {

// The catalog tables `sql` names (cat_..., and the schema table), each once.
std::set<std::string> catalogTablesRead(const std::string &sql)
{
    const auto isNamePart = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; };
    std::set<std::string> tables;
    for (const std::string_view prefix : {"cat_", "sqlite_schema"}) {
        for (size_t at = sql.find(prefix); at != std::string::npos; at = sql.find(prefix, at + 1)) {
            if (at > 0 && (isNamePart(sql[at - 1]) || sql[at - 1] == '.' || sql[at - 1] == '"'))
                continue;
            size_t end = at;
            while (end < sql.size() && isNamePart(sql[end]))
                ++end;
            tables.insert(sql.substr(at, end - at));
        }
    }
    return tables;
}

}  // namespace

std::optional<std::string> builtInViewSql(const std::string &name, const std::string &text, const std::string &database)
{
    const BuiltInView *view = findBuiltInView(name);
    if (!view || view->body != text)
        return std::nullopt;
    if (database == "main")
        return view->inlineSql;
    // Read over a link from another instance's file: the catalog tables its queries name are
    // that file's, put in their place by common tables of the same names.
    // inlineSql opens with "(WITH ": the tables' common tables go first in the same list.
    constexpr std::string_view opening = "(WITH ";
    std::string with(opening);
    for (const std::string &table : catalogTablesRead(view->inlineSql))
        with += table + " AS (SELECT * FROM " + sqlite::quote(database) + "." + table + "), ";
    return with + view->inlineSql.substr(opening.size());
}

std::optional<std::string> dictionaryViewSql(sqlite3 *db, const catalog::ObjectRef &view, const std::string &database)
{
    if (view.ownerId != kSysId || view.type != "VIEW")
        return std::nullopt;
    sqlite::Statement text(db, "SELECT text FROM " + sqlite::quote(database) + ".cat_view WHERE obj_id = ?");
    text.bind(1, view.id);
    return text.step() ? builtInViewSql(view.name, text.text(0), database) : std::nullopt;
}

}  // namespace localdb
