#include "localdb/engine/binder.h"
#include "localdb/plsql/engine_runtime.h"
#include "localdb/plsql/typed_binds.h"

#include "localdb/catalog/catalog_schema.h"
#include "localdb/catalog/dictionary.h"
#include "localdb/engine/cursor_rows.h"
#include "localdb/engine/ddl.h"
#include "localdb/engine/sql_functions.h"
#include "localdb/engine/sqlite_util.h"
#include "localdb/functions/functions.h"
#include "localdb/stack_guard.h"
#include "localdb/types/datetime.h"
#include "localdb/types/decimal.h"
#include "localdb/types/number.h"
#include "localdb/types/storage.h"
#include "localdb/types/text.h"

#include <cctype>
#include <functional>
#include <set>
#include <sstream>

namespace localdb {

using namespace sql;

void raiseAt(int code, ErrorArgs args, const SourceSpan &span)
{
    raise(code, args, {span.line, span.column});
}

static int defaultSize(OraType type)
{
    switch (type) {
    case OraType::Number: return 22;
    case OraType::Date: return 7;
    case OraType::Timestamp: return 11;
    case OraType::IntervalDS: return 11;
    case OraType::RowId: return 18;
    case OraType::Clob:
    case OraType::Blob: return 4000;
    default: return 4000;
    }
}

ColumnInfo describe(const std::string &name, const TypedSql &value)
{
    ColumnInfo info;
    info.name = name;
    info.type = value.type;
    info.size = value.size > 0 ? value.size : defaultSize(value.type);
    info.sizeInCharacters = value.sizeInCharacters;
    info.precision = value.precision;
    info.scale = value.type == OraType::Number && value.precision == 0 ? -127
                 : value.type == OraType::Timestamp || value.type == OraType::IntervalDS ? value.fractionDigits
                                                                          : value.scale;
    return info;
}

ColumnInfo describe(const std::string &name, const catalog::ColumnDef &column)
{
    ColumnInfo info;
    info.name = name;
    info.type = column.type;
    info.size = column.length > 0 ? column.length : defaultSize(column.type);
    info.sizeInCharacters = column.charUsed == "C";
    info.precision = column.precision.value_or(0);
    info.scale = column.type == OraType::Number && !column.precision && !column.scale ? -127 : column.scale.value_or(0);
    info.nullable = column.nullable;
    return info;
}

Binder::Binder(SessionImpl &sessionIn, const sql::Statement &statementIn, Translation &translationIn)
    : session(sessionIn), statement(statementIn), translation(translationIn)
{
}

// ---------------------------------------------------------------------------
// Objects and privileges

bool Binder::hasSystemPrivilege(const std::string &privilege)
{
    return session.hasSystemPrivilege(privilege);
}

void Binder::requireSystemPrivilege(const std::string &privilege)
{
    if (!hasSystemPrivilege(privilege))
        raise(1031);
}

bool Binder::hasPrivilege(const catalog::ObjectRef &object, const std::string &privilege)
{
    if (object.ownerId == session.userId || session.userId == kSysId)
        return true;
    if (session.hasObjectPrivilege(object.id, privilege))
        return true;
    if (object.type == "SEQUENCE")
        return hasSystemPrivilege(privilege + " ANY SEQUENCE");
    if (object.type == "PROCEDURE" || object.type == "FUNCTION" || object.type == "PACKAGE")
        return hasSystemPrivilege(privilege + " ANY PROCEDURE");
    if (object.ownerId == kSysId && session.hasDictionaryAccess() && privilege == "SELECT")
        return true;
    if (object.ownerId == kSysId)
        return false;  // ANY privileges do not reach the dictionary
    return hasSystemPrivilege(privilege + " ANY TABLE");
}

int64_t Binder::ownerIdFor(const std::optional<Identifier> &schema, std::string *ownerName)
{
    if (!schema) {
        if (ownerName)
            *ownerName = session.schemaName;
        return session.schemaId;
    }
    auto user = catalog::findUser(session.db, schema->name);
    if (!user || user->isRole)
        raiseAt(1918, {schema->name}, schema->span);
    if (ownerName)
        *ownerName = user->name;
    return user->id;
}

std::optional<catalog::ObjectRef> Binder::lookup(const std::string &owner, const std::string &name)
{
    auto user = catalog::findUser(session.db, owner);
    if (!user)
        return std::nullopt;
    return catalog::findObject(session.db, user->id, name);
}

std::optional<catalog::ObjectRef> Binder::findNamedObject(const ObjectName &objectName)
{
    std::optional<catalog::ObjectRef> object;
    if (objectName.schema) {
        object = lookup(objectName.schema->name, objectName.name.name);
    } else {
        object = catalog::findObject(session.db, session.schemaId, objectName.name.name);
        if (!object)
            object = catalog::findObject(session.db, kPublicId, objectName.name.name);
    }
    for (int depth = 0; object && object->type == "SYNONYM" && depth < 16; ++depth) {
        sqlite::Statement target(session.db, "SELECT table_owner, table_name, db_link FROM cat_synonym WHERE obj_id = ?");
        target.bind(1, object->id);
        if (!target.step()) {
            object.reset();
            break;
        }
        if (!target.isNull(2))
            raiseAt(2019, objectName.span);
        object = lookup(target.text(0), target.text(1));
    }
    if (object && object->type == "SYNONYM")
        return std::nullopt;
    return object;
}

ResolvedObject Binder::resolveObject(const ObjectName &objectName, const std::string &privilege)
{
    if (objectName.dbLink)
        return resolveLinked(objectName, privilege);
    // The schema goes in with its length, so that "A.B".C and A."B.C" never share a key.
    std::string key = privilege + ":" + std::to_string(session.schemaId) + ":" + std::to_string(session.userId) +
                      (session.roles == catalog::Roles::Enabled ? ":" : "-");
    key += objectName.schema ? std::to_string(objectName.schema->name.size()) + ":" + objectName.schema->name : "-";
    key += ":" + objectName.name.name;
    const uint64_t generation = session.inst.ddlGeneration();
    if (auto known = session.knownTables.find(key);
        known != session.knownTables.end() && known->second.generation == generation) {
        ResolvedObject resolved = resolvedTable(known->second.object, known->second.columns);
        resolved.duration = known->second.duration;
        useSessionRows(resolved);
        return resolved;
    }
    ResolvedObject resolved = resolveUncached(objectName, privilege);
    if (resolved.object.type == "VIEW" && resolved.object.ownerId != kSysId)
        translation.readsUserView = true;
    if (resolved.object.type == "TABLE" && resolved.object.ownerId != kSysId) {
        if (session.knownTables.size() > 500)
            session.knownTables.clear();
        session.knownTables[key] = {generation, resolved.object, resolved.columns, resolved.duration};
    }
    useSessionRows(resolved);
    return resolved;
}

namespace {

// A text literal that SQLite's LIKE takes as its pattern (it refuses longer ones).
bool isShortLiteralPattern(sqlite3 *db, const Expr &pattern)
{
    if (pattern.kind != ExprKind::Literal || pattern.as<LiteralExpr>().literalKind != LiteralKind::String)
        return false;
    return pattern.as<LiteralExpr>().text.size() <= static_cast<size_t>(sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1));
}

// Whether a view reads a global temporary table, through other views and synonyms too.
bool readsTemporaryTable(sqlite3 *db, int64_t viewId)
{
    sqlite::Statement reads(db, "WITH RECURSIVE r(id, depth) AS (SELECT ?1, 0 "
                                "UNION SELECT d.ref_obj_id, r.depth + 1 FROM cat_dependency d JOIN r ON d.obj_id = r.id "
                                "WHERE r.depth < 64 "
                                "UNION SELECT t.obj_id, r.depth + 1 FROM r JOIN cat_synonym s ON s.obj_id = r.id "
                                "JOIN cat_user u ON u.name = s.table_owner JOIN cat_object t ON t.owner_id = u.user_id "
                                "AND t.name = s.table_name AND t.namespace = ?2 WHERE s.db_link IS NULL AND r.depth < 64) "
                                "SELECT 1 FROM r JOIN cat_object o ON o.obj_id = r.id WHERE o.duration IS NOT NULL LIMIT 1");
    reads.bind(1, viewId).bind(2, static_cast<int64_t>(catalog::kTableNamespace));
    return reads.step();
}

}  // namespace

void Binder::useSessionRows(ResolvedObject &resolved)
{
    if (!sessionRows || resolved.remote)
        return;
    if (resolved.object.type == "TABLE" && !resolved.duration.empty()) {
        resolved.sqliteName = session.temporaryTable(resolved.object, resolved.duration);
        translation.readsTemporary = true;
    } else if (resolved.object.type == "VIEW" && resolved.object.ownerId != kSysId &&
               readsTemporaryTable(session.db, resolved.object.id)) {
        resolved.sqliteName = sessionView(session, resolved.object);
        translation.readsTemporary = true;
    }
}

ResolvedObject Binder::resolvedTable(const catalog::ObjectRef &object, const std::vector<catalog::ColumnDef> &columns)
{
    ResolvedObject resolved;
    resolved.object = object;
    resolved.sqliteName = sqlite::quote(catalog::storedName(object.owner, object.name));
    resolved.columns = columns;
    return resolved;
}

ResolvedObject Binder::resolveUncached(const ObjectName &objectName, const std::string &privilege)
{
    const std::optional<catalog::ObjectRef> object = findNamedObject(objectName);
    if (!object)
        raiseAt(942, objectName.name.span);
    if (!hasPrivilege(*object, privilege))
        raiseRefused(*object, objectName);
    ResolvedObject resolved;
    resolved.object = *object;
    resolved.sqliteName = sqlite::quote(catalog::storedName(object->owner, object->name));
    if (object->type == "VIEW") {
        // An INVALID view (its query stopped translating, or its owner lost a privilege it
        // reads with) compiles again before it is used, which may give it its columns back.
        if (object->status == "INVALID" && !compileViewForUse(session, *object))
            raiseAt(4063, {"view \"" + object->owner + "." + object->name + "\""}, objectName.name.span);
        if (auto sql = dictionaryViewSql(session.db, *object, "main"))
            resolved.sqliteName = std::move(*sql);
        registerGlueIn(session, object->owner, object->name);
    }
    if (object->type == "TABLE" || object->type == "VIEW")
        resolved.columns = catalog::columns(session.db, object->id);
    if (object->type == "TABLE") {
        sqlite::Statement duration(session.db, "SELECT duration FROM cat_object WHERE obj_id = ?");
        duration.bind(1, object->id);
        if (duration.step() && !duration.isNull(0))
            resolved.duration = duration.text(0);
    }
    return resolved;
}

void Binder::raiseRefused(const catalog::ObjectRef &object, const ObjectName &objectName)
{
    // An object the session cannot see at all is reported as missing; a view's owner sees
    // what its roles show.
    const catalog::Roles seen = session.compilingView ? catalog::Roles::Enabled : session.roles;
    bool visible = object.ownerId == session.userId || catalog::hasAnyObjectPrivilege(session.db, session.userId, object.id, seen) ||
                   (object.ownerId != kSysId &&
                    catalog::hasSystemPrivilege(session.db, session.userId, "SELECT ANY TABLE", "main", seen));
    if (visible)
        raiseAt(1031, objectName.name.span);
    raiseAt(object.type == "SEQUENCE" ? 2289 : 942, objectName.name.span);
}

ResolvedObject Binder::resolveLinked(const ObjectName &objectName, const std::string &privilege)
{
    const Identifier &linkName = *objectName.dbLink;
    LinkTarget link = findLink(session, linkName.name, linkName.span.line, linkName.span.column);
    std::string database = "main";
    if (!link.self) {
        std::string file = link.folder + "/instance.db";
        auto found = session.attached.find(file);
        if (found == session.attached.end())
            raiseAt(12154, linkName.span);
        database = found->second;
    }
    std::optional<catalog::UserRef> user;
    try {
        user = openLink(session, link, database);
    } catch (Error &error) {
        error.setPosition(linkName.span.line, linkName.span.column);
        throw;
    }
    std::optional<catalog::ObjectRef> object;
    if (objectName.schema) {
        auto owner = catalog::findUser(session.db, objectName.schema->name, database);
        if (owner)
            object = catalog::findObject(session.db, owner->id, objectName.name.name, catalog::kTableNamespace, database);
    } else {
        object = catalog::findObject(session.db, user->id, objectName.name.name, catalog::kTableNamespace, database);
        if (!object)
            object = catalog::findObject(session.db, kPublicId, objectName.name.name, catalog::kTableNamespace, database);
    }
    for (int depth = 0; object && object->type == "SYNONYM" && depth < 16; ++depth) {
        sqlite::Statement target(session.db, "SELECT table_owner, table_name FROM " + sqlite::quote(database) +
                                                 ".cat_synonym WHERE obj_id = ?");
        target.bind(1, object->id);
        if (!target.step()) {
            object.reset();
            break;
        }
        auto owner = catalog::findUser(session.db, target.text(0), database);
        object = owner ? catalog::findObject(session.db, owner->id, target.text(1), catalog::kTableNamespace, database)
                       : std::nullopt;
    }
    if (!object || (object->type != "TABLE" && object->type != "VIEW" && object->type != "SEQUENCE"))
        raiseAt(942, objectName.name.span);
    bool allowed = object->ownerId == user->id || user->id == kSysId ||
                   catalog::hasObjectPrivilege(session.db, user->id, object->id, privilege, database) ||
                   (object->ownerId != kSysId &&
                    catalog::hasSystemPrivilege(session.db, user->id, privilege + " ANY TABLE", database));
    if (!allowed)
        raiseAt(942, objectName.name.span);
    ResolvedObject resolved;
    resolved.object = *object;
    resolved.remote = true;
    resolved.sqliteName = (database == "main" ? std::string() : sqlite::quote(database) + ".") +
                          sqlite::quote(catalog::storedName(object->owner, object->name));
    if (object->type == "VIEW") {
        translation.readsUserView = true;
        if (auto sql = dictionaryViewSql(session.db, *object, database))
            resolved.sqliteName = std::move(*sql);
    }
    if (object->type == "TABLE" || object->type == "VIEW")
        resolved.columns = catalog::columns(session.db, object->id, database);
    return resolved;
}

// ---------------------------------------------------------------------------
// Expressions

int Binder::addSlot(const std::string &name, std::optional<OraType> expected)
{
    BindSlot slot;
    slot.parameter = static_cast<int>(translation.slots.size()) + 1;
    slot.name = name;
    slot.expected = expected;
    translation.slots.push_back(slot);
    return static_cast<int>(translation.slots.size()) - 1;
}

TypedSql Binder::constant(Value value)
{
    TypedSql out;
    out.type = value.type();
    out.bindSlot = addSlot("", value.type());
    BindSlot &slot = translation.slots[static_cast<size_t>(out.bindSlot)];
    slot.constant = std::move(value);
    out.sql = "?" + std::to_string(slot.parameter);
    return out;
}

void Binder::expectType(TypedSql &value, OraType type)
{
    if (value.bindSlot < 0)
        return;
    BindSlot &slot = translation.slots[static_cast<size_t>(value.bindSlot)];
    if (!slot.expected) {
        slot.expected = type;
        value.type = type;
    }
}

std::string Binder::coerce(const TypedSql &value, OraType target)
{
    if (value.isNull || value.type == target)
        return value.sql;
    if (isCharacterType(value.type) && isCharacterType(target))
        return value.sql;
    if (target == OraType::Varchar2 || target == OraType::Char)
        return "ldb_text(" + value.sql + ", " + std::to_string(static_cast<int>(value.type)) + ")";
    return "ldb_conv(" + value.sql + ", " + std::to_string(static_cast<int>(value.type)) + ", " +
           std::to_string(static_cast<int>(target)) + ")";
}

std::string Binder::fit(const TypedSql &value, const catalog::ColumnDef &column, const std::string &qualified,
                        bool isUpdate)
{
    auto optionalInt = [](const std::optional<int> &v) { return v ? std::to_string(*v) : std::string("NULL"); };
    return "ldb_fit(" + value.sql + ", " + std::to_string(static_cast<int>(value.type)) + ", " +
           std::to_string(static_cast<int>(column.type)) + ", " +
           std::to_string(column.charUsed == "C" && column.charLength > 0 ? column.charLength : column.length) + ", " +
           (column.type == OraType::Number && column.dataType == "NUMBER" ? optionalInt(column.precision) : "NULL") +
           ", " +
           (column.type == OraType::Number || column.type == OraType::Timestamp ? optionalInt(column.scale)
            : column.type == OraType::IntervalDS ? std::to_string(catalog::intervalSecondDigits(column.dataType))
                                                 : "NULL") +
           ", " +
           sqlite::literal(column.charUsed.empty() ? "B" : column.charUsed) + ", " + (column.nullable ? "0" : "1") +
           ", " + sqlite::literal(qualified) + ", " + (isUpdate ? "1" : "0") + ")";
}

std::string Binder::glueCall(const std::string &name, const std::vector<TypedSql> &arguments, int line, int column)
{
    const FunctionDef *function = findFunction(name);
    if (!function)
        raise(904, {quoted(name)}, {line, column});
    try {
        checkArgumentCount(*function, arguments.size());
    } catch (Error &error) {
        error.setPosition(line, column);
        throw;
    }
    std::vector<OraType> types;
    std::string args;
    for (const TypedSql &argument : arguments) {
        types.push_back(argument.type);
        if (!args.empty())
            args += ", ";
        args += argument.sql;
    }
    OraType result = function->resultType ? function->resultType(types) : OraType::Varchar2;
    return glueName(session, *function, types, result) + "(" + args + ")";
}

TypedSql Binder::expr(const Expr &e, Scope &scope)
{
    return expr_(e, scope);
}

static TypedSql typed(std::string sql, OraType type, int size = 0)
{
    TypedSql out;
    out.sql = std::move(sql);
    out.type = type;
    out.size = size;
    return out;
}

// ROWNUM, LEVEL and COUNT: whole numbers far below 10^15.
static TypedSql countingNumber(std::string sql)
{
    TypedSql out = typed(std::move(sql), OraType::Number);
    out.digitsBefore = 15;
    return out;
}

bool alwaysNarrow(const TypedSql &value)
{
    if (value.isNull)
        return true;
    if (value.type != OraType::Number || value.digitsBefore < 0)
        return false;
    return (value.digitsAfter == 0 && value.digitsBefore <= 18) || value.digitsBefore + value.digitsAfter <= kRealDigits;
}

// Whether SQLite's own + - * of operands so bounded is Oracle's result: whole numbers whose
// result stays within 18 digits are exact INTEGER work. Decimals are not: SQLite adds and
// multiplies them as doubles, and 0.1 + 0.2 is no 0.3 there.
static bool integerArithmetic(const TypedSql &bound)
{
    return alwaysNarrow(bound) && bound.digitsAfter == 0;
}

// A column, a bind or a literal: SQL that costs nothing to write twice.
static bool cheapToRepeat(const TypedSql &value)
{
    return value.sql.size() < 200 && value.sql.find('(') == std::string::npos;
}

bool microsecondsOnly(const TypedSql &value)
{
    return value.isNull || value.type == OraType::Date ||
           ((value.type == OraType::Timestamp || value.type == OraType::IntervalDS) && value.fractionDigits <= 6);
}

std::string orderKey(const TypedSql &value)
{
    if ((value.type == OraType::Timestamp || value.type == OraType::IntervalDS) && !microsecondsOnly(value))
        return "ldb_tskey(" + value.sql + ")";
    return value.type == OraType::Number && !alwaysNarrow(value) ? "ldb_numkey(" + value.sql + ")" : value.sql;
}

static TypedSql literal(const LiteralExpr &e, SessionImpl &session)
{
    switch (e.literalKind) {
    case LiteralKind::Null: {
        TypedSql out = typed("NULL", OraType::Varchar2);
        out.isNull = true;
        return out;
    }
    case LiteralKind::Number: {
        Number number;
        try {
            number = textToNumber(e.text);
        } catch (Error &error) {
            error.setPosition(e.span.line, e.span.column);
            throw;
        }
        if (number.isWide)
            return typed(sqlite::blobLiteral(numberKey(number)), OraType::Number);
        if (number.isInteger) {
            TypedSql out = typed(std::to_string(number.integer), OraType::Number);
            out.digitsBefore = static_cast<int>(out.sql.size()) - (number.integer < 0);
            return out;
        }
        // A REAL is a decimal of at most 15 digits: so spelt, SQLite reads the same double.
        char shortest[32];
        std::snprintf(shortest, sizeof shortest, "%.15g", number.real);
        const Decimal decimal = Decimal::fromNumber(number);
        TypedSql out = typed(shortest, OraType::Number);
        out.digitsBefore = std::max(decimal.pointPosition, 0);
        out.digitsAfter = decimal.fractionLength();
        return out;
    }
    case LiteralKind::String:
        if (e.text.empty()) {
            TypedSql out = typed("NULL", OraType::Char);
            out.isNull = true;
            return out;
        }
        return typed(sqlite::literal(e.text), OraType::Char, static_cast<int>(e.text.size()));
    case LiteralKind::Date: {
        DateTime value = parseDateTime(e.text, "YYYY-MM-DD", session.context.now());
        return typed(std::to_string(toMicroseconds(value)), OraType::Date);
    }
    case LiteralKind::Timestamp: {
        std::string format = e.text.find('.') != std::string::npos ? "YYYY-MM-DD HH24:MI:SS.FF" : "YYYY-MM-DD HH24:MI:SS";
        DateTime value = parseDateTime(e.text, format, session.context.now(), true);
        const StoredValue stored = toStored(Value::timestamp(value));
        if (stored.kind == StoredValue::Kind::Blob)
            return typed(sqlite::blobLiteral(stored.bytes), OraType::Timestamp);
        TypedSql out = typed(std::to_string(stored.integer), OraType::Timestamp);
        out.fractionDigits = 6;
        return out;
    }
    case LiteralKind::Interval: {
        const StoredValue stored = toStored(Value::interval(intervalLiteral(e.text, e.intervalQualifier)));
        if (stored.kind == StoredValue::Kind::Blob)
            return typed(sqlite::blobLiteral(stored.bytes), OraType::IntervalDS);
        TypedSql out = typed(std::to_string(stored.integer), OraType::IntervalDS);
        out.fractionDigits = 6;
        return out;
    }
    }
    raiseAt(936, e.span);
}

TypedSql Binder::expr_(const Expr &e, Scope &scope)
{
    checkSqlNesting();
    if (session.breakRequested)
        raise(1013);
    switch (e.kind) {
    case ExprKind::Literal:
        return literal(e.as<LiteralExpr>(), session);
    case ExprKind::Name:
        return name(e.as<NameExpr>(), scope);
    case ExprKind::Bind: {
        const auto &bind = e.as<BindExpr>();
        const std::optional<OraType> carried = plsql::typeOfBindName(bind.name);
        TypedSql out = typed("", carried.value_or(OraType::Varchar2));
        out.bindSlot = addSlot(bind.name, carried);
        out.sql = "?" + std::to_string(translation.slots[static_cast<size_t>(out.bindSlot)].parameter);
        return out;
    }
    case ExprKind::Unary: {
        const auto &unary = e.as<UnaryExpr>();
        if (unary.op == UnaryOp::Prior) {
            if (scope.priorAlias.empty())
                raiseAt(976, e.span);
            bool saved = scope.inPrior;
            scope.inPrior = true;
            TypedSql inner = expr_(*unary.operand, scope);
            scope.inPrior = saved;
            return inner;
        }
        TypedSql operand = expr_(*unary.operand, scope);
        if (unary.op == UnaryOp::Not)
            return typed("(NOT " + operand.sql + ")", OraType::Number);
        if (unary.op == UnaryOp::Plus)
            return operand;
        expectType(operand, OraType::Number);
        if (operand.type == OraType::Number && alwaysNarrow(operand)) {
            TypedSql out = typed("(-" + operand.sql + ")", OraType::Number);
            out.digitsBefore = operand.digitsBefore;
            out.digitsAfter = operand.digitsAfter;
            return out;
        }
        return typed("ldb_negate(" + std::to_string(static_cast<int>(operand.type)) + ", " + operand.sql + ")",
                     operand.type);
    }
    case ExprKind::Binary:
        return binary(e.as<BinaryExpr>(), scope);
    case ExprKind::IsNull: {
        const auto &isNull = e.as<IsNullExpr>();
        TypedSql operand = expr_(*isNull.operand, scope);
        return typed("(" + operand.sql + (isNull.negated ? " IS NOT NULL)" : " IS NULL)"), OraType::Number);
    }
    case ExprKind::Like: {
        const auto &like = e.as<LikeExpr>();
        TypedSql operand = expr_(*like.operand, scope);
        if (operand.type == OraType::Long)
            raiseAt(932, {"CHAR", "LONG"}, like.operand->span);
        TypedSql pattern = expr_(*like.pattern, scope);
        const std::string text = coerce(operand, OraType::Varchar2);
        // SQLite's own LIKE (which an index may serve) takes a literal pattern within its
        // length limit; any other pattern, and every ESCAPE, goes to ldb_like, which matches
        // patterns of any length and checks the escape as Oracle does.
        if (!like.escape && isShortLiteralPattern(session.db, *like.pattern))
            return typed("(" + text + (like.negated ? " NOT LIKE " : " LIKE ") + coerce(pattern, OraType::Varchar2) + ")",
                         OraType::Number);
        std::string sql = "ldb_like(" + text + ", " + coerce(pattern, OraType::Varchar2);
        if (like.escape)
            sql += ", " + coerce(expr_(*like.escape, scope), OraType::Varchar2);
        sql += ")";
        return typed(like.negated ? "(NOT " + sql + ")" : sql, OraType::Number);
    }
    case ExprKind::Between: {
        const auto &between = e.as<BetweenExpr>();
        TypedSql operand = expr_(*between.operand, scope);
        TypedSql low = expr_(*between.low, scope);
        TypedSql high = expr_(*between.high, scope);
        TypedSql lower = comparison(">=", operand, low, e);
        TypedSql upper = comparison("<=", operand, high, e);
        std::string sql = "(" + lower.sql + " AND " + upper.sql + ")";
        return typed(between.negated ? "(NOT " + sql + ")" : sql, OraType::Number);
    }
    case ExprKind::In: {
        const auto &in = e.as<InExpr>();
        TypedSql operand = expr_(*in.operand, scope);
        std::string sql = "(" + operand.sql + (in.negated ? " NOT IN (" : " IN (");
        if (in.subquery) {
            TranslatedQuery sub = query(*in.subquery, &scope);
            size_t expected = in.operand->kind == ExprKind::Row ? in.operand->as<RowExpr>().items.size() : 1;
            if (sub.columns.size() != expected)
                raiseAt(sub.columns.size() > expected ? 913 : 947, in.subquery->span);
            sql += sub.sql;
        } else {
            bool first = true;
            for (const ExprPtr &item : in.list) {
                TypedSql value = expr_(*item, scope);
                expectType(value, operand.type);
                expectType(operand, value.type);
                if (!first)
                    sql += ", ";
                first = false;
                sql += operand.type == OraType::Number || operand.type == OraType::Date ? coerce(value, operand.type)
                                                                                          : value.sql;
            }
        }
        return typed(sql + "))", OraType::Number);
    }
    case ExprKind::Exists:
        return typed("(EXISTS (" + query(*e.as<ExistsExpr>().subquery, &scope).sql + "))", OraType::Number);
    case ExprKind::Quantified: {
        const auto &q = e.as<QuantifiedExpr>();
        TypedSql left = expr_(*q.left, scope);
        static const char *const ops[] = {"", "", "", "", "", "", "=", "<>", "<", "<=", ">", ">="};
        std::string op = ops[static_cast<int>(q.op)];
        if (q.subquery) {
            TranslatedQuery sub = query(*q.subquery, &scope);
            std::string value = "s$q." + sqlite::quote(sub.sqliteNames.at(0));
            std::string test = "(" + left.sql + " " + op + " " + value + ")";
            const auto timeLike = [](OraType t) {
                return t == OraType::Date || t == OraType::Timestamp || t == OraType::IntervalDS;
            };
            if (timeLike(left.type) && timeLike(sub.types.at(0))) {
                // Times that may carry nanoseconds compare as in every other comparison.
                TypedSql column = typed(value, sub.types[0]);
                column.fractionDigits = sub.columns[0].scale;
                test = comparison(op, left, column, e).sql;
            }
            if (q.quantifier == Quantifier::Any)
                return typed("(EXISTS (SELECT 1 FROM (" + sub.sql + ") AS s$q WHERE " + test + "))", OraType::Number);
            return typed("(NOT EXISTS (SELECT 1 FROM (" + sub.sql + ") AS s$q WHERE NOT coalesce(" + test + ", 0)))",
                         OraType::Number);
        }
        std::string sql;
        for (const ExprPtr &item : q.list) {
            TypedSql value = expr_(*item, scope);
            if (!sql.empty())
                sql += q.quantifier == Quantifier::Any ? " OR " : " AND ";
            sql += comparison(op, left, value, e).sql;
        }
        return typed("(" + sql + ")", OraType::Number);
    }
    case ExprKind::Case: {
        const auto &c = e.as<CaseExpr>();
        std::string sql = "(CASE";
        std::optional<TypedSql> operand;
        if (c.operand)
            operand = expr_(*c.operand, scope);
        std::optional<OraType> resultType;
        std::vector<TypedSql> results;
        for (const WhenClause &when : c.whens) {
            TypedSql condition = expr_(*when.condition, scope);
            if (operand)
                condition = comparison("=", *operand, condition, e);
            TypedSql result = expr_(*when.result, scope);
            if (!resultType && !result.isNull)
                resultType = result.type;
            sql += " WHEN " + condition.sql + " THEN ";
            results.push_back(result);
            sql += "\x01" + std::to_string(results.size() - 1) + "\x02";
        }
        if (c.elseResult) {
            TypedSql result = expr_(*c.elseResult, scope);
            if (!resultType && !result.isNull)
                resultType = result.type;
            results.push_back(result);
            sql += " ELSE \x01" + std::to_string(results.size() - 1) + "\x02";
        }
        OraType type = resultType.value_or(OraType::Varchar2);
        for (size_t i = 0; i < results.size(); ++i) {
            std::string marker = "\x01" + std::to_string(i) + "\x02";
            expectType(results[i], type);
            sql.replace(sql.find(marker), marker.size(), coerce(results[i], type));
        }
        return typed(sql + " END)", type);
    }
    case ExprKind::FunctionCall:
        return call(e.as<FunctionCallExpr>(), scope);
    case ExprKind::Cast: {
        const auto &cast = e.as<CastExpr>();
        TypedSql operand = expr_(*cast.operand, scope);
        catalog::ColumnDef def = catalog::parseType(cast.type->text);
        expectType(operand, def.type);
        TypedSql out = typed(coerce(operand, def.type), def.type, def.length);
        if (def.type == OraType::Number && def.dataType == "NUMBER" && (def.precision || def.scale)) {
            // NUMBER(p,s) rounds to its scale and refuses more digits (ORA-01438), as a column does.
            def.nullable = true;
            out.sql = fit(out, def, "", false);
            out.precision = def.precision.value_or(0);
            out.scale = def.scale.value_or(0);
            if (out.precision > 0) {
                out.digitsBefore = std::max(out.precision - out.scale, 0);
                out.digitsAfter = std::max(out.scale, 0);
            }
        } else if (def.type == OraType::Timestamp) {
            // TIMESTAMP(p) rounds the fraction to p digits, as a column does.
            def.nullable = true;
            out.sql = fit(out, def, "", false);
            out.fractionDigits = def.scale.value_or(6);
        }
        return out;
    }
    case ExprKind::Extract: {
        const auto &extract = e.as<ExtractExpr>();
        TypedSql field = typed(sqlite::literal(extract.field), OraType::Varchar2);
        TypedSql source = expr_(*extract.source, scope);
        return typed(glueCall("EXTRACT", {field, source}, e.span.line, e.span.column), OraType::Number);
    }
    case ExprKind::Trim: {
        const auto &trim = e.as<TrimExpr>();
        TypedSql source = expr_(*trim.source, scope);
        // A CLOB trims to a CLOB.
        const OraType type = source.type == OraType::Clob ? OraType::Clob : OraType::Varchar2;
        if (!trim.chars && trim.mode == TrimMode::Both)
            return typed(glueCall("TRIM", {source}, e.span.line, e.span.column), type);
        static const char *const modes[] = {"'BOTH'", "'LEADING'", "'TRAILING'"};
        TypedSql mode = typed(modes[static_cast<int>(trim.mode)], OraType::Varchar2);
        TypedSql chars = trim.chars ? expr_(*trim.chars, scope) : typed("' '", OraType::Varchar2);
        return typed(glueCall("TRIM", {mode, chars, source}, e.span.line, e.span.column), type);
    }
    case ExprKind::Subquery:
        if (e.as<SubqueryExpr>().cursor)
            return cursorExpression(*e.as<SubqueryExpr>().query, scope);
        return subquery(*e.as<SubqueryExpr>().query, scope);
    case ExprKind::Row: {
        std::string sql;
        for (const ExprPtr &item : e.as<RowExpr>().items)
            sql += (sql.empty() ? "" : ", ") + expr_(*item, scope).sql;
        return typed("(" + sql + ")", OraType::Varchar2);
    }
    case ExprKind::Star:
        raiseAt(936, e.span);
    case ExprKind::Attribute:
    case ExprKind::Default:
        raiseAt(936, e.span);
    }
    raiseAt(936, e.span);
}

TypedSql rowidOf(const Source &source)
{
    std::string number = source.sqlAlias + "." + source.rowidColumn;
    TypedSql out = typed("ldb_rowid(" + std::to_string(source.objectId) + ", " + number + ")", OraType::RowId, 18);
    out.rowidSql = number;
    out.rowidObject = source.objectId;
    return out;
}

// PL/SQL's FOR UPDATE cursors read where each row lies as two hidden numbers, the table's
// object and the row, and make the ROWID text only for WHERE CURRENT OF; a table's own column
// of either name comes first.
const char kRowNumberColumn[] = "ROWID$ROW";
const char kRowObjectColumn[] = "ROWID$OBJECT";

static bool isRowidPart(const std::string &columnName)
{
    return columnName == kRowNumberColumn || columnName == kRowObjectColumn;
}

// Over a source without rows of its own (a view) the cursor fails as its ROWID would.
static TypedSql rowidPartOf(const Source &source, const Identifier &column)
{
    if (!source.hasRowid)
        raiseAt(904, {quoted("ROWID")}, column.span);
    if (column.name == kRowNumberColumn)
        return typed(source.sqlAlias + "." + source.rowidColumn, OraType::Number);
    return typed(std::to_string(source.objectId), OraType::Number);
}

TypedSql Binder::cursorExpression(const Query &q, Scope &scope)
{
    TranslatedQuery sub = query(q, &scope);
    // The columns' part leads the gathered rows and stands alone for a subquery without rows.
    const std::string columns = sqlite::blobLiteral(encodeCursorColumns(sub.columns));
    std::string values;
    for (const std::string &name : sub.sqliteNames)
        values += ", " + sqlite::quote(name);
    return typed("coalesce((SELECT ldb_cursor_rows(" + columns + values + ") FROM (" + sub.sql + ")), " + columns + ")",
                 OraType::RefCursor);
}

TypedSql Binder::subquery(const Query &q, Scope &scope)
{
    TranslatedQuery sub = query(q, &scope);
    if (sub.columns.size() != 1)
        raiseAt(913, q.span);
    TypedSql out = typed("(" + singleRowQuery(q, sub) + ")", sub.types[0], sub.columns[0].size);
    out.precision = sub.columns[0].precision;
    out.scale = sub.columns[0].scale;
    if (sub.types[0] == OraType::Timestamp || sub.types[0] == OraType::IntervalDS)
        out.fractionDigits = sub.columns[0].scale;
    return out;
}

std::string singleRowQuery(const Query &q, const TranslatedQuery &sub)
{
    // An aggregate without groups gives one row, a look-up by a unique key one at most:
    // nothing to check.
    if (q.select && ((q.select->groupBy.empty() && sub.grouped) || sub.keyLookup))
        return sub.sql;
    std::string columns = "ldb_single(" + sqlite::quote(sub.sqliteNames.at(0)) + ")";
    // The other columns are taken as they are: the first one's check lets one row through at most.
    for (size_t i = 1; i < sub.sqliteNames.size(); ++i)
        columns += ", " + sqlite::quote(sub.sqliteNames[i]);
    return "SELECT " + columns + " FROM (" + sub.sql + ")";
}

TypedSql Binder::comparison(const std::string &op, TypedSql left, TypedSql right, const Expr &at)
{
    if (left.type == OraType::Long || right.type == OraType::Long)
        raiseAt(997, at.span);
    if (op == "=" && (left.rowidSql.empty() != right.rowidSql.empty())) {
        // ROWID = x looks the row up by its number (a text of another table matches nothing).
        const TypedSql &rowid = left.rowidSql.empty() ? right : left;
        const TypedSql &other = left.rowidSql.empty() ? left : right;
        return typed("(" + rowid.rowidSql + " = ldb_rowid_num(" + other.sql + ", " + std::to_string(rowid.rowidObject) + "))",
                     OraType::Number);
    }
    if (left.type == OraType::Clob || right.type == OraType::Clob || left.type == OraType::Blob ||
        right.type == OraType::Blob)
        raiseAt(932, {"-", (left.type == OraType::Blob || right.type == OraType::Blob ? "BLOB" : "CLOB")},
                at.span);
    expectType(left, right.type);
    expectType(right, left.type);
    std::string l = left.sql, r = right.sql;
    if (left.type == OraType::Char && right.type == OraType::Char && !left.isNull && !right.isNull) {
        // Two CHAR values compare blank-padded: trailing blanks do not count.
        l = "rtrim(" + l + ", ' ')";
        r = "rtrim(" + r + ", ' ')";
    }
    auto numericLike = [](OraType t) {
        return t == OraType::Number || t == OraType::Date || t == OraType::Timestamp || t == OraType::IntervalDS;
    };
    if (numericLike(left.type) && isCharacterType(right.type) && right.bindSlot < 0 && !right.isNull)
        r = coerce(right, left.type);
    else if (numericLike(right.type) && isCharacterType(left.type) && left.bindSlot < 0 && !left.isNull)
        l = coerce(left, right.type);
    // SQLite puts every BLOB after every number: a wide NUMBER, or a TIMESTAMP with nanoseconds,
    // needs the exact comparison. Equality needs nothing, as each value has one stored form.
    auto exactComparison = [&](const char *function) {
        const std::string exact = std::string("(") + function + "(" + l + ", " + r + ") " + op + " 0)";
        if (cheapToRepeat(left) && cheapToRepeat(right))  // then only a BLOB pays for the function
            return typed("(CASE WHEN typeof(" + l + ") <> 'blob' AND typeof(" + r + ") <> 'blob' THEN " + l + " " + op +
                             " " + r + " ELSE " + exact + " END)",
                         OraType::Number);
        return typed(exact, OraType::Number);
    };
    if (op != "=" && op != "<>" && left.type == OraType::Number && right.type == OraType::Number &&
        !(alwaysNarrow(left) && alwaysNarrow(right)))
        return exactComparison("ldb_numcmp");
    const auto timeLike = [](OraType t) {
        return t == OraType::Date || t == OraType::Timestamp || t == OraType::IntervalDS;
    };
    if (op != "=" && op != "<>" && (timeLike(left.type) || timeLike(right.type))) {
        // DATE against TIMESTAMP needs nothing while both are whole microseconds.
        const bool leftWhole = microsecondsOnly(left) && timeLike(left.type);
        const bool rightWhole = microsecondsOnly(right) && timeLike(right.type);
        if (!leftWhole && !rightWhole)
            return exactComparison("ldb_tscmp");
        if (leftWhole != rightWhole) {
            // Whole microseconds against a value that may have nanoseconds: the latter rounded
            // to the microsecond that gives the same answer, so that an index on the former
            // still serves (a < b is a < ceil(b), a <= b is a <= floor(b), ...).
            const bool fineOnRight = leftWhole;
            const bool less = op == "<" || op == "<=";
            const bool strict = op == "<" || op == ">";
            const bool ceiling = fineOnRight ? (less == strict) : (less != strict);
            std::string &fine = fineOnRight ? r : l;
            fine = std::string(ceiling ? "ldb_tsceil(" : "ldb_tsfloor(") + fine + ")";
        }
    }
    return typed("(" + l + " " + op + " " + r + ")", OraType::Number);
}

std::string joinConditions(std::vector<std::string> conditions, const char *op)
{
    if (conditions.empty())
        return "";
    while (conditions.size() > 1) {
        std::vector<std::string> paired;
        for (size_t i = 0; i < conditions.size(); i += 2)
            paired.push_back(i + 1 < conditions.size() ? "(" + conditions[i] + op + conditions[i + 1] + ")"
                                                       : std::move(conditions[i]));
        conditions = std::move(paired);
    }
    return std::move(conditions.front());
}

TypedSql Binder::logicalChain(const BinaryExpr &e, Scope &scope)
{
    std::vector<const Expr *> pending = {e.right.get(), e.left.get()};
    std::vector<std::string> operands;
    while (!pending.empty()) {
        const Expr *operand = pending.back();
        pending.pop_back();
        if (operand->kind == ExprKind::Binary && operand->as<BinaryExpr>().op == e.op) {
            pending.push_back(operand->as<BinaryExpr>().right.get());
            pending.push_back(operand->as<BinaryExpr>().left.get());
        } else {
            operands.push_back(expr_(*operand, scope).sql);
        }
    }
    return typed(joinConditions(std::move(operands), e.op == BinaryOp::And ? " AND " : " OR "), OraType::Number);
}

// A chain a || b || c is gathered with a list, not recursion, and joined as one balanced
// SQLite expression: nesting every step would exceed SQLite's depth on long concatenations.
TypedSql Binder::concatenation(const BinaryExpr &e, Scope &scope)
{
    std::vector<const Expr *> operands;
    std::vector<const Expr *> pending = {e.right.get(), e.left.get()};
    while (!pending.empty()) {
        const Expr &operand = *pending.back();
        pending.pop_back();
        if (operand.kind == ExprKind::Binary && operand.as<BinaryExpr>().op == BinaryOp::Concat && !operand.parenthesized) {
            pending.push_back(operand.as<BinaryExpr>().right.get());
            pending.push_back(operand.as<BinaryExpr>().left.get());
        } else {
            operands.push_back(&operand);
        }
    }
    std::vector<std::string> parts;
    int size = 0;
    bool sizeKnown = true;
    bool clob = false;
    // Oracle refuses a VARCHAR2 past 4,000 bytes; the check is paid only where the operands'
    // sizes do not already rule that out.
    const auto limitedText = [&](std::string chain) {
        return !sizeKnown || size > static_cast<int>(kSqlTextLimit) ? "ldb_text_limit(" + chain + ")" : chain;
    };
    for (const Expr *operand : operands) {
        TypedSql value = expr_(*operand, scope);
        if (value.type == OraType::Long)
            raiseAt(932, {"CHAR", "LONG"}, operand->span);
        expectType(value, OraType::Varchar2);
        if (value.type == OraType::Clob && !clob) {
            // From the first CLOB on the chain is a CLOB, of any length; the texts joined
            // before it are a VARCHAR2 of their own.
            clob = true;
            if (parts.size() > 1) {
                std::string before = limitedText(joinConditions(std::move(parts), " || "));
                parts = {std::move(before)};
            }
        }
        if (value.isNull)
            continue;
        parts.push_back("coalesce(" + coerce(value, OraType::Varchar2) + ", '')");
        size += std::max(value.size, 1);
        sizeKnown = sizeKnown && value.size > 0;
    }
    // Joining texts is associative: a balanced tree keeps SQLite's expression depth small.
    const std::string chain = joinConditions(std::move(parts), " || ");
    std::string sql = chain.empty() ? "NULL" : "nullif(" + chain + ", '')";
    if (clob)
        return typed(sql, OraType::Clob);
    if (!chain.empty())
        sql = limitedText(sql);
    TypedSql out = typed(sql, OraType::Varchar2);
    out.size = std::min(std::max(size, 1), 32767);
    return out;
}

TypedSql Binder::binary(const BinaryExpr &e, Scope &scope)
{
    switch (e.op) {
    case BinaryOp::And:
    case BinaryOp::Or:
        return logicalChain(e, scope);
    case BinaryOp::Equal: return comparison("=", expr_(*e.left, scope), expr_(*e.right, scope), e);
    case BinaryOp::NotEqual: return comparison("<>", expr_(*e.left, scope), expr_(*e.right, scope), e);
    case BinaryOp::Less: return comparison("<", expr_(*e.left, scope), expr_(*e.right, scope), e);
    case BinaryOp::LessEqual: return comparison("<=", expr_(*e.left, scope), expr_(*e.right, scope), e);
    case BinaryOp::Greater: return comparison(">", expr_(*e.left, scope), expr_(*e.right, scope), e);
    case BinaryOp::GreaterEqual: return comparison(">=", expr_(*e.left, scope), expr_(*e.right, scope), e);
    case BinaryOp::Concat:
        return concatenation(e, scope);
    case BinaryOp::Power: {
        TypedSql left = expr_(*e.left, scope);
        TypedSql right = expr_(*e.right, scope);
        return typed(glueCall("POWER", {left, right}, e.span.line, e.span.column), OraType::Number);
    }
    default:
        return arithmeticChain(e, scope);
    }
}

namespace {

// Oracle's functions the local database has no implementation of (those with clauses of their
// own the parser refuses): a call is refused naming the function, where an unknown name would
// say "invalid identifier".
bool isUnsupportedOracleFunction(const std::string &name)
{
    static const std::set<std::string> names = {
        "REGEXP_LIKE", "REGEXP_SUBSTR", "REGEXP_INSTR", "REGEXP_REPLACE", "REGEXP_COUNT", "UNISTR",
        "XMLTYPE", "XMLCONCAT", "EXTRACTVALUE", "EXISTSNODE", "JSON_MERGEPATCH", "LISTAGG"};
    return names.contains(name);
}

bool isArithmetic(const Expr &e)
{
    if (e.kind != ExprKind::Binary)
        return false;
    const BinaryOp op = e.as<BinaryExpr>().op;
    return op == BinaryOp::Add || op == BinaryOp::Subtract || op == BinaryOp::Multiply || op == BinaryOp::Divide;
}

ArithmeticOperator arithmeticOperator(BinaryOp op)
{
    return op == BinaryOp::Add        ? ArithmeticOperator::Add
           : op == BinaryOp::Subtract ? ArithmeticOperator::Subtract
           : op == BinaryOp::Multiply ? ArithmeticOperator::Multiply
                                      : ArithmeticOperator::Divide;
}

// The level of a NUMBER operator whose SQL chains without parentheses (Divide does not: it
// goes through ldb_arith).
int chainLevel(ArithmeticOperator op)
{
    return op == ArithmeticOperator::Divide ? 0 : op == ArithmeticOperator::Multiply ? 2 : 1;
}

// The digits a NUMBER result may need, when both operands' are known (see TypedSql).
TypedSql arithmeticBound(ArithmeticOperator op, const TypedSql &left, const TypedSql &right)
{
    TypedSql bound;
    bound.type = OraType::Number;
    if (left.type != OraType::Number || right.type != OraType::Number || left.digitsBefore < 0 || right.digitsBefore < 0)
        return bound;
    if (op == ArithmeticOperator::Multiply) {
        bound.digitsBefore = left.digitsBefore + right.digitsBefore;
        bound.digitsAfter = left.digitsAfter + right.digitsAfter;
    } else if (op != ArithmeticOperator::Divide) {
        bound.digitsBefore = std::max(left.digitsBefore, right.digitsBefore) + 1;
        bound.digitsAfter = std::max(left.digitsAfter, right.digitsAfter);
    }
    return bound;
}

// One term of a chain a + b - c or a * b * c: how it joins the terms before it.
struct DecimalTerm {
    ArithmeticOperator op;
    std::string sql;
};

// terms[first, last) as nested ldb_arith calls, halving: a - b + c - d is (a - b) - (c - d),
// the second half's operators turned round when it starts with a minus.
std::string decimalTree(std::vector<DecimalTerm> &terms, size_t first, size_t last)
{
    if (last - first == 1)
        return terms[first].sql;
    const size_t middle = first + (last - first) / 2;
    const ArithmeticOperator join = terms[middle].op;
    if (join == ArithmeticOperator::Subtract) {
        for (size_t i = middle; i < last; ++i)
            terms[i].op = terms[i].op == ArithmeticOperator::Subtract ? ArithmeticOperator::Add : ArithmeticOperator::Subtract;
    }
    const std::string number = std::to_string(static_cast<int>(OraType::Number));
    const std::string left = decimalTree(terms, first, middle);
    const std::string right = decimalTree(terms, middle, last);
    return "ldb_arith(" + std::to_string(static_cast<int>(join)) + ", " + number + ", " + number + ", " + left + ", " +
           right + ")";
}

// ldb_arith's result keeps the operands' bound where that makes it an INTEGER or a REAL: its
// exact decimal then has 15 digits or fewer, so comparisons and order stay SQLite's own.
TypedSql narrowWhereBounded(TypedSql result, const TypedSql &bound)
{
    if (result.type == OraType::Number && bound.digitsBefore >= 0 && alwaysNarrow(bound)) {
        result.digitsBefore = bound.digitsBefore;
        result.digitsAfter = bound.digitsAfter;
    }
    return result;
}

const char *chainSymbol(ArithmeticOperator op)
{
    static const char *const symbols[] = {" + ", " - ", " * "};
    return symbols[static_cast<int>(op)];
}

}  // namespace

// a - b + c * d ... chains to the left ((a - b) + ...): the chain down the left operands is
// bound in a loop, so its length costs no stack. While NUMBER terms of one level follow each
// other the SQL only grows at its end, without parentheses per step.
TypedSql Binder::arithmeticChain(const BinaryExpr &e, Scope &scope)
{
    std::vector<const BinaryExpr *> steps = {&e};
    while (isArithmetic(*steps.back()->left))
        steps.push_back(&steps.back()->left->as<BinaryExpr>());
    TypedSql result = expr_(*steps.back()->left, scope);
    std::string open;  // result's SQL without its outer parentheses while its chain goes on
    int openLevel = 0;
    // NUMBER terms of one level that go through ldb_arith: joined as a balanced tree at the end,
    // so that a long chain stays within SQLite's expression depth.
    std::vector<DecimalTerm> decimalTerms;
    TypedSql termsBound;  // the digits the joined terms may need
    auto joinDecimalTerms = [&] {
        if (decimalTerms.empty())
            return;
        result = narrowWhereBounded(typed(decimalTree(decimalTerms, 0, decimalTerms.size()), OraType::Number),
                                    termsBound);
        decimalTerms.clear();
    };
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        if (session.breakRequested)
            raise(1013);
        TypedSql right = expr_(*(*step)->right, scope);
        const ArithmeticOperator op = arithmeticOperator((*step)->op);
        expectType(right, OraType::Number);
        if (openLevel != 0 && openLevel == chainLevel(op) && right.type == OraType::Number && !right.isNull) {
            const TypedSql bound = arithmeticBound(op, result, right);
            if (integerArithmetic(bound)) {
                open += chainSymbol(op) + right.sql;
                result.digitsBefore = bound.digitsBefore;
                result.digitsAfter = bound.digitsAfter;
                continue;
            }
        }
        if (openLevel != 0) {
            result.sql = "(" + open + ")";
            openLevel = 0;
        }
        const bool decimalStep = op != ArithmeticOperator::Divide && result.type == OraType::Number &&
                                 right.type == OraType::Number && !result.isNull && !right.isNull &&
                                 !integerArithmetic(arithmeticBound(op, result, right));
        if (decimalStep && (!decimalTerms.empty() || !cheapToRepeat(result) || !cheapToRepeat(right))) {
            if (!decimalTerms.empty() && chainLevel(decimalTerms.back().op) != chainLevel(op))
                joinDecimalTerms();
            if (decimalTerms.empty()) {
                decimalTerms.push_back({ArithmeticOperator::Add, result.sql});
                termsBound = result;
            }
            decimalTerms.push_back({op, right.sql});
            termsBound = arithmeticBound(op, termsBound, right);
            continue;
        }
        joinDecimalTerms();
        result = arithmetic(**step, op, std::move(result), std::move(right));
        openLevel = result.arithmeticChain;
        if (openLevel != 0)
            open = result.sql.substr(1, result.sql.size() - 2);
    }
    if (openLevel != 0)
        result.sql = "(" + open + ")";
    joinDecimalTerms();
    return result;
}

TypedSql Binder::arithmetic(const BinaryExpr &e, ArithmeticOperator op, TypedSql left, TypedSql right)
{
    if (left.type == OraType::Long || right.type == OraType::Long)
        raiseAt(932, {"NUMBER", "LONG"}, e.span);
    bool rightDate = right.type == OraType::Date || right.type == OraType::Timestamp;
    // A bind beside a date is a number of days, or the other date of a difference.
    expectType(left, rightDate && op == ArithmeticOperator::Subtract ? right.type : OraType::Number);
    expectType(right, OraType::Number);
    if (left.isNull || right.isNull)
        return typed("NULL", left.isNull ? right.type : left.type);
    OraType result;
    try {
        result = arithmeticResultType(op, isCharacterType(left.type) ? OraType::Number : left.type,
                                      isCharacterType(right.type) ? OraType::Number : right.type);
    } catch (Error &error) {
        error.setPosition(e.span.line, e.span.column);
        throw;
    }
    const TypedSql bound = arithmeticBound(op, left, right);
    // SQLite's own arithmetic is exact only for whole numbers; the rest is decimal arithmetic
    // in ldb_arith.
    if (left.type == OraType::Number && right.type == OraType::Number && op != ArithmeticOperator::Divide &&
        integerArithmetic(bound)) {
        const int chain = chainLevel(op);
        // Both dialects read a + b - c as (a + b) - c: the left side's parentheses can go.
        const bool continues = left.arithmeticChain == chain && left.sql.size() > 2 && left.sql.front() == '(' &&
                               left.sql.back() == ')';
        const std::string leftSql = continues ? left.sql.substr(1, left.sql.size() - 2) : left.sql;
        TypedSql out = typed("(" + leftSql + chainSymbol(op) + right.sql + ")", OraType::Number);
        out.arithmeticChain = chain;
        out.digitsBefore = bound.digitsBefore;
        out.digitsAfter = bound.digitsAfter;
        return out;
    }
    const std::string decimal = "ldb_arith(" + std::to_string(static_cast<int>(op)) + ", " +
                                std::to_string(static_cast<int>(left.type)) + ", " +
                                std::to_string(static_cast<int>(right.type)) + ", " + left.sql + ", " + right.sql + ")";
    // No CASE that tries SQLite's own arithmetic first: it names each operand twice, and a
    // column of a view or WITH query is its defining expression once SQLite flattens the
    // query, so a chain of such columns grew as a power of its length.
    return narrowWhereBounded(typed(decimal, result), bound);
}

std::optional<TypedSql> Binder::column(const std::vector<Identifier> &parts, const Scope &scope)
{
    const std::string &columnName = parts.back().name;
    for (const Scope *s = &scope; s; s = s->parent) {
        if (parts.size() == 1) {
            auto joined = s->joinedColumns.find(columnName);
            if (joined != s->joinedColumns.end())
                return joined->second;
        }
        const Source *found = nullptr;
        const SourceColumn *foundColumn = nullptr;
        int matches = 0;
        for (const Source &source : s->sources) {
            if (parts.size() >= 2) {
                const std::string &qualifier = parts[parts.size() - 2].name;
                if (source.qualifier != qualifier)
                    continue;
                if (parts.size() == 3 && source.owner != parts[0].name)
                    continue;
            }
            for (const SourceColumn &c : source.columns) {
                if (c.name == columnName) {
                    found = &source;
                    foundColumn = &c;
                    ++matches;
                }
            }
            if (parts.size() >= 2 && columnName == "ROWID" && source.hasRowid && !found)
                return rowidOf(source);
            if (parts.size() >= 2 && !found && isRowidPart(columnName))
                return rowidPartOf(source, parts.back());
        }
        if (matches > 1)
            raiseAt(918, parts.back().span);
        if (found) {
            if (found->remote && (foundColumn->def.type == OraType::Clob || foundColumn->def.type == OraType::Blob))
                raiseAt(22992, parts.back().span);
            std::string alias = (s == &scope && scope.inPrior) ? scope.priorAlias : found->sqlAlias;
            TypedSql out = typed(alias + "." + sqlite::quote(foundColumn->sqliteName), foundColumn->def.type,
                                 foundColumn->def.length);
            out.sizeInCharacters = foundColumn->def.charUsed == "C";
            out.precision = foundColumn->def.precision.value_or(0);
            out.scale = foundColumn->def.scale.value_or(0);
            if (foundColumn->def.type == OraType::Timestamp)
                out.fractionDigits = foundColumn->def.scale.value_or(6);
            else if (foundColumn->def.type == OraType::IntervalDS)
                out.fractionDigits = catalog::intervalSecondDigits(foundColumn->def.dataType);
            if (foundColumn->def.type == OraType::Number && foundColumn->def.dataType == "NUMBER" && out.precision > 0) {
                out.digitsBefore = std::max(out.precision - out.scale, 0);
                out.digitsAfter = std::max(out.scale, 0);
            }
            return out;
        }
    }
    return std::nullopt;
}

TypedSql Binder::sequenceValue(const std::vector<Identifier> &parts, const NameExpr &e)
{
    ObjectName name;
    if (parts.size() == 3)
        name.schema = parts[0];
    name.name = parts[parts.size() - 2];
    name.span = e.span;
    ResolvedObject sequence = resolveObject(name, "SELECT");
    if (sequence.object.type != "SEQUENCE")
        raiseAt(904, {quoted(parts.back().name)}, parts.back().span);
    translation.needsWriteLock = translation.needsWriteLock || parts.back().name == "NEXTVAL";
    std::string id = std::to_string(sequence.object.id);
    if (parts.back().name == "NEXTVAL")
        return typed("ldb_nextval(" + id + ")", OraType::Number);
    return typed("ldb_currval(" + id + ", " + sqlite::literal(sequence.object.name) + ")", OraType::Number);
}

TypedSql Binder::name(const NameExpr &e, Scope &scope)
{
    const std::vector<Identifier> &parts = e.parts;
    if (auto found = column(parts, scope))
        return *found;
    const Identifier &last = parts.back();
    if (parts.size() == 1 && !last.quoted) {
        if (last.name == "ROWNUM") {
            if (scope.rownumSql.empty())
                raiseAt(976, e.span);
            return countingNumber(scope.rownumSql);
        }
        if (last.name == "LEVEL") {
            if (scope.levelSql.empty())
                raiseAt(976, e.span);
            return countingNumber(scope.levelSql);
        }
        if (last.name == "ROWID") {
            for (const Scope *s = &scope; s; s = s->parent) {
                if (s->sources.size() == 1 && s->sources[0].hasRowid)
                    return rowidOf(s->sources[0]);
            }
        }
        const FunctionDef *function = findFunction(last.name);
        if (function && function->bareword) {
            OraType type = function->resultType ? function->resultType({}) : OraType::Varchar2;
            TypedSql out = typed(glueName(session, *function, {}, type) + "()", type);
            out.fractionDigits = 6;  // the clock's: SYSTIMESTAMP and its kin keep microseconds
            return out;
        }
    }
    if (parts.size() >= 2 && !last.quoted && (last.name == "NEXTVAL" || last.name == "CURRVAL"))
        return sequenceValue(parts, e);
    // A PL/SQL function without arguments may be written without parentheses.
    if (auto function = plsqlCall(parts, {}, scope))
        return *function;
    raiseAt(904, {quoted(last.name)}, last.span);
}

std::optional<TypedSql> Binder::plsqlCall(const std::vector<Identifier> &name, const std::vector<Argument> &args,
                                          Scope &scope)
{
    if (name.size() > 3)
        return std::nullopt;
    std::vector<std::string> parts;
    std::string dotted;
    for (const Identifier &part : name) {
        parts.push_back(part.name);
        dotted += (dotted.empty() ? "" : ".") + part.name;
    }
    const auto resultType = plsql::plsqlFunctionType(session, parts, args.size());
    if (!resultType)
        return std::nullopt;
    std::string types = std::to_string(static_cast<int>(*resultType));
    std::string values;
    for (const Argument &arg : args) {
        TypedSql value = expr_(*arg.value, scope);
        types += "," + std::to_string(static_cast<int>(value.type));
        values += ", " + value.sql;
    }
    return typed("ldb_plsql(" + sqlite::literal(dotted) + ", " + sqlite::literal(types) + values + ")", *resultType);
}

// Whether a window's frame is a RANGE with a PRECEDING or FOLLOWING offset (other than UNBOUNDED).
static bool rangeOffsets(const std::string &windowing)
{
    std::istringstream words(upperAscii(windowing));
    std::string word, previous;
    if (!(words >> word) || word != "RANGE")
        return false;
    for (previous = word; words >> word; previous = word)
        if ((word == "PRECEDING" || word == "FOLLOWING") && previous != "UNBOUNDED")
            return true;
    return false;
}

std::string Binder::windowSql(const WindowSpec &window, Scope &scope)
{
    std::string sql = " OVER (";
    if (!window.partitionBy.empty()) {
        sql += "PARTITION BY ";
        for (size_t i = 0; i < window.partitionBy.size(); ++i)
            sql += (i ? ", " : "") + expr_(*window.partitionBy[i], scope).sql;
    }
    if (!window.orderBy.empty()) {
        sql += " ORDER BY ";
        for (size_t i = 0; i < window.orderBy.size(); ++i) {
            const OrderItem &item = window.orderBy[i];
            const TypedSql key = expr_(*item.expr, scope);
            // A RANGE frame with an offset measures it on the values themselves; every other
            // window orders by the key, as ORDER BY does.
            sql += (i ? ", " : "") + (rangeOffsets(window.windowing) ? key.sql : orderKey(key)) +
                   (item.descending ? " DESC" : "");
            bool nullsFirst = item.nulls == OrderItem::Nulls::First ||
                              (item.nulls == OrderItem::Nulls::Default && item.descending);
            sql += nullsFirst ? " NULLS FIRST" : " NULLS LAST";
        }
    }
    if (!window.windowing.empty())
        sql += " " + window.windowing;
    return sql + ")";
}

namespace {

// A NUMBER whose every value is an INTEGER in SQLite.
bool alwaysWhole(const TypedSql &value)
{
    return !value.isNull && alwaysNarrow(value) && value.digitsAfter == 0;
}

// A whole-number literal other than zero: "7", or "(-7)" as a minus writes it.
bool nonZeroWholeLiteral(const TypedSql &value)
{
    std::string_view digits = value.sql;
    if (digits.starts_with("(-") && digits.ends_with(')'))
        digits = digits.substr(2, digits.size() - 3);
    return !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos &&
           digits.find_first_not_of('0') != std::string_view::npos;
}

// MOD of whole numbers as SQLite's own %: on INTEGERs it is C's remainder, whose sign follows
// the dividend as Oracle's does; only MOD(m, 0) = m needs telling apart where SQLite gives NULL.
// nullopt where a value may be a REAL or a wide BLOB, or the divisor is no cheap expression.
std::optional<TypedSql> wholeRemainder(const TypedSql &dividend, const TypedSql &divisor)
{
    if (!alwaysWhole(dividend) || !alwaysWhole(divisor))
        return std::nullopt;
    std::string sql;
    if (nonZeroWholeLiteral(divisor))
        sql = "(" + dividend.sql + " % " + divisor.sql + ")";
    else if (cheapToRepeat(dividend) && cheapToRepeat(divisor))
        sql = "(CASE WHEN " + divisor.sql + " = 0 THEN " + dividend.sql + " ELSE " + dividend.sql + " % " +
              divisor.sql + " END)";
    else
        return std::nullopt;
    TypedSql out = typed(std::move(sql), OraType::Number);
    out.digitsBefore = dividend.digitsBefore;  // |MOD(m, n)| <= |m|
    return out;
}

}  // namespace

TypedSql Binder::call(const FunctionCallExpr &e, Scope &scope)
{
    if (e.name.size() != 1 || !findFunction(e.name[0].name)) {
        if (!e.over)
            if (auto function = plsqlCall(e.name, e.args, scope))
                return *function;
    }
    if (e.name.size() != 1)
        raiseAt(904, {quoted(e.name.back().name)}, e.name.back().span);
    const std::string &fname = e.name[0].name;
    // The count is checked before any rule below looks at an argument.
    const FunctionDef *function = findFunction(fname);
    const WindowFunction *windowFunction = findWindowFunction(fname);
    if (!function && !windowFunction && isUnsupportedOracleFunction(fname))
        raiseAt(3001, {fname}, e.name[0].span);
    try {
        if (function)
            checkArgumentCount(*function, e.args.size());
        else if (windowFunction)
            checkArgumentCount(windowFunction->minArguments, windowFunction->maxArguments, e.args.size());
    } catch (Error &error) {
        error.setPosition(e.name[0].span.line, e.name[0].span.column);
        throw;
    }
    auto argument = [&](size_t i) { return expr_(*e.args.at(i).value, scope); };
    bool distinct = e.setQuantifier == SetQuantifier::Distinct;
    bool isAggregate = function && function->isAggregate();
    bool isWindowOnly = windowFunction != nullptr;
    if (isWindowOnly && !e.over)
        raiseAt(30484, e.span);
    if (isAggregate || isWindowOnly) {
        std::string args;
        OraType type = OraType::Number;
        bool narrowArgument = true;
        TypedSql first;
        if (fname == "COUNT" && e.args.size() == 1 && e.args[0].value->kind == ExprKind::Star) {
            args = "*";
        } else {
            for (size_t i = 0; i < e.args.size(); ++i) {
                TypedSql value = argument(i);
                if (i == 0) {
                    // SQLite's AVG is never exact, and its SUM of integers fails past 64 bits.
                    narrowArgument = value.type != OraType::Number ||
                                     (alwaysNarrow(value) && fname != "AVG" && fname != "SUM");
                    first = value;
                }
                if (value.type == OraType::Long)
                    raiseAt(932, {"-", "LONG"}, e.args[i].value->span);
                bool valueTyped = fname == "MIN" || fname == "MAX" || fname == "LAG" || fname == "LEAD" ||
                                  fname == "FIRST_VALUE" || fname == "LAST_VALUE" || fname == "NTH_VALUE";
                if (valueTyped && i == 0)
                    type = value.type;
                args += (i ? ", " : "") + value.sql;
            }
        }
        const bool extreme = fname == "MIN" || fname == "MAX";
        // SQLite's own SUM and AVG add doubles and its MIN and MAX put BLOBs last: the
        // decimal ones take what those would change.
        const bool decimal = !narrowArgument && (fname == "SUM" || fname == "AVG" || (extreme && !e.over));
        // Likewise MIN and MAX of TIMESTAMPs that may carry nanoseconds.
        const bool exactTime = !e.over && extreme &&
                               (type == OraType::Timestamp || type == OraType::IntervalDS) && !microsecondsOnly(first);
        // OVER a window, MIN and MAX take the values' order keys, so that SQLite's own, which
        // keep a moving frame's extremes, see the values' order.
        const std::string extremeKey = e.over && extreme ? orderKey(first) : first.sql;
        const bool keyed = extremeKey != first.sql;  // a NUMBER, TIMESTAMP or INTERVAL that needs its key
        std::string name = upperAscii(fname);
        if (decimal)
            name = "LDB_" + name;
        else if (exactTime)
            name = (type == OraType::Timestamp ? "LDB_TS" : "LDB_IV") + name;
        std::string sql = name + "(" + (distinct ? "DISTINCT " : "") + (keyed ? extremeKey : args) + ")";
        if (e.over)
            sql += windowSql(*e.over, scope);
        if (keyed)
            sql = "ldb_unkey(" + sql + ", " + (type == OraType::Number ? "0" : type == OraType::Timestamp ? "1" : "2") + ")";
        if (fname == "AVG")
            sql = "(" + sql + ")";
        TypedSql out = fname == "COUNT" ? countingNumber(sql) : typed(sql, type);
        if ((fname == "MIN" || fname == "MAX") && type == OraType::Number) {
            out.digitsBefore = first.digitsBefore;
            out.digitsAfter = first.digitsAfter;
        }
        if (type == OraType::Timestamp || type == OraType::IntervalDS)
            out.fractionDigits = first.fractionDigits;
        out.isAggregate = isAggregate && !e.over;
        return out;
    }
    if (fname == "NVL" && e.args.size() == 2) {
        TypedSql first = argument(0), second = argument(1);
        expectType(second, first.type);
        OraType type = first.isNull ? second.type : first.type;
        TypedSql out = typed("coalesce(" + first.sql + ", " + coerce(second, type) + ")", type, std::max(first.size, second.size));
        return out;
    }
    if (fname == "NVL2" && e.args.size() == 3) {
        TypedSql test = argument(0), ifSet = argument(1), ifNull = argument(2);
        OraType type = ifSet.isNull ? ifNull.type : ifSet.type;
        return typed("(CASE WHEN " + test.sql + " IS NOT NULL THEN " + ifSet.sql + " ELSE " + coerce(ifNull, type) +
                         " END)",
                     type);
    }
    if (fname == "COALESCE" && e.args.size() >= 2) {
        std::vector<TypedSql> values;
        std::optional<OraType> type;
        for (size_t i = 0; i < e.args.size(); ++i) {
            values.push_back(argument(i));
            if (!type && !values.back().isNull && values.back().bindSlot < 0)
                type = values.back().type;
        }
        std::string sql;
        for (TypedSql &value : values) {
            expectType(value, type.value_or(OraType::Varchar2));
            sql += (sql.empty() ? "" : ", ") + coerce(value, type.value_or(value.type));
        }
        return typed("coalesce(" + sql + ")", type.value_or(OraType::Varchar2));
    }
    if (fname == "DECODE" && e.args.size() >= 3) {
        TypedSql subject = argument(0);
        std::string sql = "(CASE";
        std::optional<OraType> type;
        std::vector<TypedSql> results;
        size_t i = 1;
        for (; i + 1 < e.args.size(); i += 2) {
            TypedSql search = argument(i);
            expectType(search, subject.type);
            TypedSql result = argument(i + 1);
            if (!type && !result.isNull)
                type = result.type;
            std::string searchSql = subject.type == OraType::Number || subject.type == OraType::Date
                                        ? coerce(search, subject.type)
                                        : search.sql;
            sql += " WHEN " + subject.sql + " IS " + searchSql + " THEN \x01" + std::to_string(results.size()) + "\x02";
            results.push_back(result);
        }
        if (i < e.args.size()) {
            TypedSql result = argument(i);
            if (!type && !result.isNull)
                type = result.type;
            sql += " ELSE \x01" + std::to_string(results.size()) + "\x02";
            results.push_back(result);
        }
        OraType resultType = type.value_or(OraType::Varchar2);
        if (resultType == OraType::Char)
            resultType = OraType::Varchar2;
        for (size_t k = 0; k < results.size(); ++k) {
            std::string marker = "\x01" + std::to_string(k) + "\x02";
            expectType(results[k], resultType);
            sql.replace(sql.find(marker), marker.size(), coerce(results[k], resultType));
        }
        return typed(sql + " END)", resultType);
    }
    if (!function || function->isAggregate())
        raiseAt(904, {quoted(fname)}, e.name[0].span);
    std::vector<TypedSql> arguments;
    for (size_t i = 0; i < e.args.size(); ++i) {
        TypedSql value = argument(i);
        if (value.type == OraType::Long)
            raiseAt(932, {"NUMBER", "LONG"}, e.args[i].value->span);
        arguments.push_back(value);
    }
    if (fname == "MOD" && arguments.size() == 2)
        if (std::optional<TypedSql> remainder = wholeRemainder(arguments[0], arguments[1]))
            return *remainder;
    std::vector<OraType> types;
    for (const TypedSql &value : arguments)
        types.push_back(value.type);
    OraType type = function->resultType ? function->resultType(types) : OraType::Varchar2;
    TypedSql out = typed(glueCall(fname, arguments, e.name[0].span.line, e.name[0].span.column), type);
    if (type == OraType::Char)
        out.type = OraType::Varchar2;
    return out;
}

std::string Binder::columnLabel(const SelectItem &item) const
{
    if (item.alias)
        return item.alias->name;
    if (item.expr->kind == ExprKind::Name) {
        const auto &name = item.expr->as<NameExpr>();
        return name.parts.back().name;
    }
    return normalizedText(statement.textOf(item.expr->span));
}

std::string normalizedText(std::string_view text)
{
    std::string out;
    bool inString = false;
    bool inQuoted = false;
    for (char c : text) {
        if (c == '\'' && !inQuoted)
            inString = !inString;
        else if (c == '"' && !inString) {
            inQuoted = !inQuoted;
            continue;
        }
        if (!inString && !inQuoted && std::isspace(static_cast<unsigned char>(c)))
            continue;
        out += inQuoted ? c : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

}  // namespace localdb
