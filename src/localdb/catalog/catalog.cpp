#include "localdb/catalog/catalog.h"

#include "localdb/catalog/catalog_schema.h"
#include "localdb/engine/sqlite_util.h"
#include "localdb/types/number.h"
#include "localdb/types/text.h"

#include <algorithm>
#include <cctype>
#include <regex>

namespace localdb::catalog {

namespace {

std::string collapseSpaces(const std::string &text)
{
    std::string out;
    for (char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            if (!out.empty() && out.back() == ' ' && (c == '(' || c == ')' || c == ','))
                out.pop_back();
            if (!out.empty() && (out.back() == '(' || out.back() == ',') && c == ' ')
                continue;
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

ObjectRef objectFrom(sqlite::Statement &row)
{
    ObjectRef object;
    object.id = row.integer(0);
    object.ownerId = row.integer(1);
    object.owner = row.text(2);
    object.name = row.text(3);
    object.type = row.text(4);
    object.status = row.text(5);
    return object;
}

const char *const kObjectColumns =
    "SELECT o.obj_id, o.owner_id, u.name, o.name, o.type, o.status FROM cat_object o "
    "JOIN cat_user u ON u.user_id = o.owner_id ";

}  // namespace

int namespaceOf(const std::string &objectType)
{
    if (objectType == "INDEX")
        return kIndexNamespace;
    if (objectType == "TRIGGER")
        return kTriggerNamespace;
    if (objectType == "PACKAGE BODY" || objectType == "TYPE BODY")
        return kBodyNamespace;
    if (objectType == "DIRECTORY")
        return kDirectoryNamespace;
    return kTableNamespace;
}

OraType oraTypeOf(const std::string &dataType)
{
    std::string base = dataType.substr(0, dataType.find('('));
    if (base == "VARCHAR2" || base == "VARCHAR")
        return OraType::Varchar2;
    if (base == "CHAR" || base == "NCHAR")
        return OraType::Char;
    if (base == "NVARCHAR2")
        return OraType::NVarchar2;
    if (base == "NUMBER" || base == "FLOAT" || base == "INTEGER" || base == "BINARY_DOUBLE")
        return OraType::Number;
    if (base == "DATE")
        return OraType::Date;
    if (base == "TIMESTAMP")
        return OraType::Timestamp;
    if (dataType.rfind("INTERVAL DAY", 0) == 0)
        return OraType::IntervalDS;
    if (base == "LONG")
        return OraType::Long;
    if (base == "LONG RAW")
        return OraType::LongRaw;
    if (base == "CLOB" || base == "NCLOB")
        return OraType::Clob;
    if (base == "BLOB")
        return OraType::Blob;
    if (base == "RAW")
        return OraType::Raw;
    if (base == "ROWID" || base == "UROWID")
        return OraType::RowId;
    raise(902);
}

const char *sqliteAffinity(OraType type)
{
    switch (type) {
    case OraType::Number:
        return "NUMERIC";
    case OraType::Date:
    case OraType::Timestamp:
    case OraType::IntervalDS:
        return "INTEGER";
    case OraType::Blob:
    case OraType::Raw:
    case OraType::LongRaw:
        return "BLOB";
    default:
        return "TEXT";
    }
}

int intervalSecondDigits(const std::string &dataType)
{
    const size_t second = dataType.find("SECOND(");
    if (second == std::string::npos || second + 7 >= dataType.size() || !std::isdigit(static_cast<unsigned char>(dataType[second + 7])))
        return 6;
    return dataType[second + 7] - '0';
}

ColumnDef parseType(const std::string &text)
{
    static const std::regex pattern(
        R"(^([A-Z0-9_ ]+?)(?:\((\d+)(?:\s*,\s*(-?\d+))?(?:\s+(BYTE|CHAR))?\))?((?: TO SECOND(?:\(\d+\))?)?)$)");
    std::string normalized = collapseSpaces(upperAscii(text));
    std::smatch match;
    if (!std::regex_match(normalized, match, pattern))
        raise(902);
    std::string base = match[1];
    std::optional<int> first, second;
    if (match[2].matched)
        first = std::stoi(match[2]);
    if (match[3].matched)
        second = std::stoi(match[3]);
    ColumnDef column;
    auto characterType = [&](const char *name, int maxLength, bool defaultOne) {
        if (!first && !defaultOne)
            raise(906);
        int length = first.value_or(1);
        if (length < 1 || length > maxLength)
            raise(910);
        column.dataType = name;
        column.length = length;
        column.charLength = length;
        column.charUsed = match[4].matched && match[4] == "CHAR" ? "C" : "B";
    };
    if (base == "VARCHAR2" || base == "VARCHAR") {
        characterType("VARCHAR2", 32767, false);
    } else if (base == "NVARCHAR2") {
        characterType("NVARCHAR2", 32767, false);
        column.charUsed = "C";
        column.length *= 2;
    } else if (base == "CHAR" || base == "NCHAR") {
        characterType("CHAR", 2000, true);
    } else if (base == "NUMBER" || base == "NUMERIC" || base == "DECIMAL") {
        column.dataType = "NUMBER";
        column.length = 22;
        if (first) {
            if (*first < 1 || *first > 38)
                raise(1727);
            column.precision = first;
            column.scale = second.value_or(0);
        } else if (base != "NUMBER") {
            column.precision = 38;
            column.scale = 0;
        }
    } else if (base == "INTEGER" || base == "INT" || base == "SMALLINT") {
        column.dataType = "NUMBER";
        column.length = 22;
        column.scale = 0;
    } else if (base == "FLOAT" || base == "REAL" || base == "DOUBLE PRECISION") {
        column.dataType = "FLOAT";
        column.length = 22;
        column.precision = first.value_or(base == "REAL" ? 63 : 126);
    } else if (base == "DATE") {
        column.dataType = "DATE";
        column.length = 7;
    } else if (base == "TIMESTAMP") {
        int digits = first.value_or(6);
        column.dataType = "TIMESTAMP(" + std::to_string(digits) + ")";
        column.length = 11;
        column.scale = digits;
    } else if (base == "INTERVAL DAY") {
        column.dataType = "INTERVAL DAY(" + std::to_string(first.value_or(2)) + ") TO SECOND(" +
                          (match[5].str().find('(') != std::string::npos
                               ? match[5].str().substr(match[5].str().find('(') + 1, 1)
                               : std::string("6")) + ")";
        column.length = 11;
        column.precision = first.value_or(2);
        column.scale = intervalSecondDigits(column.dataType);
    } else if (base == "LONG") {
        column.dataType = "LONG";
        column.length = 0;
    } else if (base == "LONG RAW") {
        column.dataType = "LONG RAW";
    } else if (base == "CLOB" || base == "NCLOB") {
        column.dataType = base;
        column.length = 4000;
    } else if (base == "BLOB") {
        column.dataType = "BLOB";
        column.length = 4000;
    } else if (base == "RAW") {
        if (!first)
            raise(906);
        if (*first < 1 || *first > 32767)
            raise(910);
        column.dataType = "RAW";
        column.length = *first;
    } else if (base == "ROWID" || base == "UROWID") {
        column.dataType = "ROWID";
        column.length = 10;
    } else {
        raise(902);
    }
    if (base == "INTERVAL DAY" && match[5].str().empty())
        raise(902);
    column.type = oraTypeOf(column.dataType);
    return column;
}

namespace {

std::string escapedPart(const std::string &part)
{
    if (part.find_first_of(".:\\") == std::string::npos)
        return part;
    std::string out;
    for (const char c : part) {
        if (c == '.' || c == ':' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

std::string storedName(const std::string &owner, const std::string &name)
{
    return escapedPart(owner) + "." + escapedPart(name);
}

std::pair<std::string, std::string> splitStoredName(const std::string &stored)
{
    std::string owner, part;
    bool split = false;
    for (size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] == '\\' && i + 1 < stored.size()) {
            part += stored[++i];
        } else if (stored[i] == '.' && !split) {
            owner = std::move(part);
            part.clear();
            split = true;
        } else {
            part += stored[i];
        }
    }
    return {owner, part};
}

std::optional<UserRef> findUser(sqlite3 *db, const std::string &name, const std::string &database)
{
    sqlite::Statement query(db, "SELECT user_id, name, is_role, password FROM " + sqlite::quote(database) +
                                    ".cat_user WHERE name = ?");
    query.bind(1, name);
    if (!query.step())
        return std::nullopt;
    return UserRef{query.integer(0), query.text(1), query.integer(2) != 0, query.text(3)};
}

std::optional<UserRef> findUser(sqlite3 *db, int64_t id)
{
    sqlite::Statement query(db, "SELECT user_id, name, is_role, password FROM cat_user WHERE user_id = ?");
    query.bind(1, id);
    if (!query.step())
        return std::nullopt;
    return UserRef{query.integer(0), query.text(1), query.integer(2) != 0, query.text(3)};
}

std::optional<ObjectRef> findObject(sqlite3 *db, int64_t ownerId, const std::string &name, int nameSpace,
                                    const std::string &database)
{
    std::string sql = std::string(kObjectColumns) + "WHERE o.owner_id = ? AND o.name = ? AND o.namespace = ?";
    if (database != "main") {
        std::string prefix = sqlite::quote(database) + ".";
        for (const char *table : {"cat_object o", "cat_user u"}) {
            size_t at = sql.find(table);
            sql.insert(at, prefix);
        }
    }
    sqlite::Statement query(db, sql);
    query.bind(1, ownerId).bind(2, name).bind(3, nameSpace);
    if (!query.step())
        return std::nullopt;
    return objectFrom(query);
}

std::optional<ObjectRef> findObject(sqlite3 *db, int64_t objectId)
{
    sqlite::Statement query(db, std::string(kObjectColumns) + "WHERE o.obj_id = ?");
    query.bind(1, objectId);
    if (!query.step())
        return std::nullopt;
    return objectFrom(query);
}

std::vector<ColumnDef> columns(sqlite3 *db, int64_t objectId, const std::string &database)
{
    sqlite::Statement query(db, "SELECT name, data_type, data_length, data_precision, data_scale, "
                                "char_length, char_used, nullable, default_text, column_id "
                                "FROM " + sqlite::quote(database) + ".cat_column WHERE obj_id = ? ORDER BY column_id");
    query.bind(1, objectId);
    std::vector<ColumnDef> out;
    while (query.step()) {
        ColumnDef column;
        column.name = query.text(0);
        column.dataType = query.text(1);
        column.type = oraTypeOf(column.dataType);
        column.length = static_cast<int>(query.integer(2));
        if (!query.isNull(3))
            column.precision = static_cast<int>(query.integer(3));
        if (!query.isNull(4))
            column.scale = static_cast<int>(query.integer(4));
        column.charLength = static_cast<int>(query.integer(5));
        column.charUsed = query.text(6);
        column.nullable = query.text(7) != "N";
        column.defaultText = query.text(8);
        column.columnId = static_cast<int>(query.integer(9));
        out.push_back(std::move(column));
    }
    return out;
}

int64_t nextObjectId(sqlite3 *db)
{
    return std::max<int64_t>(sqlite::queryInteger(db, "SELECT max(obj_id) FROM cat_object") + 1, 1000);
}

int64_t insertObject(sqlite3 *db, int64_t ownerId, const std::string &name, const std::string &type,
                     int64_t now)
{
    int64_t id = nextObjectId(db);
    sqlite::Statement insert(db, "INSERT INTO cat_object(obj_id, owner_id, name, type, namespace, "
                                 "created, last_ddl, spec_time) VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, id).bind(2, ownerId).bind(3, name).bind(4, type).bind(5, namespaceOf(type));
    insert.bind(6, now).bind(7, now).bind(8, now).run();
    return id;
}

void insertColumns(sqlite3 *db, int64_t objectId, const std::vector<ColumnDef> &columns)
{
    sqlite::Statement insert(db, "INSERT INTO cat_column(obj_id, column_id, name, data_type, "
                                 "data_length, data_precision, data_scale, char_length, char_used, "
                                 "nullable, default_text) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    int id = static_cast<int>(sqlite::queryInteger(
        db, "SELECT coalesce(max(column_id), 0) FROM cat_column WHERE obj_id = " + std::to_string(objectId)));
    for (const ColumnDef &column : columns) {
        insert.bind(1, objectId).bind(2, ++id).bind(3, column.name).bind(4, column.dataType);
        insert.bind(5, column.length);
        if (column.precision)
            insert.bind(6, *column.precision);
        else
            insert.bindNull(6);
        if (column.scale)
            insert.bind(7, *column.scale);
        else
            insert.bindNull(7);
        insert.bind(8, column.charLength).bindText(9, column.charUsed);
        insert.bind(10, column.nullable ? "Y" : "N").bindText(11, column.defaultText);
        insert.run();
        insert.reset();
    }
}

void touchObject(sqlite3 *db, int64_t objectId, int64_t now)
{
    sqlite::Statement update(db, "UPDATE cat_object SET last_ddl = ?, spec_time = ? WHERE obj_id = ?");
    update.bind(1, now).bind(2, now).bind(3, objectId).run();
}

void bindSequenceNumber(sqlite3_stmt *statement, int index, const Number &value)
{
    if (value.isInteger) {
        sqlite3_bind_int64(statement, index, value.integer);
        return;
    }
    const std::string digits = numberToText(value);
    sqlite3_bind_text(statement, index, digits.data(), static_cast<int>(digits.size()), SQLITE_TRANSIENT);
}

Number sequenceNumber(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return Number::fromInteger(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: return Number::fromDouble(sqlite3_column_double(statement, column));
    default: return textToNumber(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)));
    }
}

void deleteObjectRows(sqlite3 *db, int64_t objectId)
{
    static const char *const statements[] = {
        "DELETE FROM cat_column WHERE obj_id = ?1",
        "DELETE FROM cat_cons_column WHERE con_id IN (SELECT con_id FROM cat_constraint WHERE obj_id = ?1)",
        "DELETE FROM cat_constraint WHERE obj_id = ?1",
        "DELETE FROM cat_ind_column WHERE obj_id = ?1",
        "DELETE FROM cat_index WHERE obj_id = ?1",
        "DELETE FROM cat_view WHERE obj_id = ?1",
        "DELETE FROM cat_sequence WHERE obj_id = ?1",
        "DELETE FROM cat_synonym WHERE obj_id = ?1",
        "DELETE FROM cat_comment WHERE obj_id = ?1",
        "DELETE FROM cat_obj_priv WHERE obj_id = ?1",
        "DELETE FROM cat_source WHERE obj_id = ?1",
        "DELETE FROM cat_error WHERE obj_id = ?1",
        "DELETE FROM cat_dependency WHERE obj_id = ?1",
        "DELETE FROM cat_trigger WHERE obj_id = ?1",
        "DELETE FROM cat_argument WHERE obj_id = ?1",
        "DELETE FROM cat_directory WHERE obj_id = ?1",
        "DELETE FROM cat_object WHERE obj_id = ?1",
    };
    for (const char *sql : statements) {
        sqlite::Statement statement(db, sql);
        statement.bind(1, objectId).run();
    }
}

namespace {

// The grantees `?1` acts as, in the catalog of `prefix` ("main.", "lnk_X."); roles only where
// the statement's parameter `rolesParameter` is 1.
std::string granteesOf(const std::string &prefix, int rolesParameter)
{
    return "WITH RECURSIVE g(id) AS (SELECT ?1 UNION SELECT 1 UNION SELECT r.role_id FROM " + prefix +
           "cat_role_grant r JOIN g ON r.grantee_id = g.id WHERE ?" + std::to_string(rolesParameter) + ") ";
}

}  // namespace

bool hasSystemPrivilege(sqlite3 *db, int64_t userId, const std::string &privilege, const std::string &database,
                        Roles roles)
{
    std::string prefix = sqlite::quote(database) + ".";
    sqlite::Statement query(db, granteesOf(prefix, 3) + "SELECT 1 FROM " + prefix +
                                    "cat_sys_priv WHERE grantee_id IN (SELECT id FROM g) AND privilege = ?2");
    query.bind(1, userId).bind(2, privilege).bind(3, roles == Roles::Enabled ? 1 : 0);
    return query.step();
}

bool hasObjectPrivilege(sqlite3 *db, int64_t userId, int64_t objectId, const std::string &privilege,
                        const std::string &database, Roles roles)
{
    std::string prefix = sqlite::quote(database) + ".";
    sqlite::Statement query(db, granteesOf(prefix, 4) + "SELECT 1 FROM " + prefix +
                                    "cat_obj_priv WHERE grantee_id IN (SELECT id FROM g) AND obj_id = ?2 "
                                    "AND privilege = ?3");
    query.bind(1, userId).bind(2, objectId).bind(3, privilege).bind(4, roles == Roles::Enabled ? 1 : 0);
    return query.step();
}

bool hasAnyObjectPrivilege(sqlite3 *db, int64_t userId, int64_t objectId, Roles roles)
{
    sqlite::Statement query(db, granteesOf("", 3) +
                                    "SELECT 1 FROM cat_obj_priv WHERE grantee_id IN (SELECT id FROM g) AND obj_id = ?2");
    query.bind(1, userId).bind(2, objectId).bind(3, roles == Roles::Enabled ? 1 : 0);
    return query.step();
}

}  // namespace localdb::catalog
