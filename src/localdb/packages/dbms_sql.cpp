// DBMS_SQL: dynamic SQL through numbered cursors of the session. PARSE checks the text
// (and runs DDL at once, as the server does); binds and defined columns are kept on the
// cursor until the next PARSE; EXECUTE runs the statement and FETCH_ROWS moves through
// a query's rows one at a time.

#include "localdb/engine/session_impl.h"
#include "localdb/packages/package_types.h"
#include "localdb/packages/registry.h"
#include "localdb/plsql/interpreter.h"

#include <algorithm>
#include <map>

namespace localdb::packages {

namespace {

struct DefinedColumn {
    OraType type = OraType::Varchar2;
    int size = 0;  // for text columns: the longest value COLUMN_VALUE hands back (0: any)
};

struct SqlCursor {
    std::unique_ptr<Statement> statement;  // null until parsed
    bool ranAtParse = false;               // DDL
    std::map<int64_t, DefinedColumn> defined;
    std::vector<Value> row;
    bool hasRow = false;
    int64_t rowsFetched = 0;
};

struct SqlCursors {
    std::map<int64_t, SqlCursor> cursors;
    int64_t nextId = 1;
    int64_t lastRowCount = 0;  // rows fetched so far by the cursor fetched from last
};

SqlCursors &cursorsOf(BuiltinCall &call)
{
    std::shared_ptr<void> &slot = call.state().builtinState["DBMS_SQL"];
    if (!slot)
        slot = std::make_shared<SqlCursors>();
    return *static_cast<SqlCursors *>(slot.get());
}

int64_t integerArgument(BuiltinCall &call, size_t position, const std::string &name)
{
    const std::optional<double> value = call.number(position, name);
    if (!value)
        raise(1001);
    return static_cast<int64_t>(*value);
}

// The type of the variable (or, for an expression, the value) passed at `position`.
OraType argumentType(BuiltinCall &call, size_t position, const std::string &name)
{
    try {
        if (plsql::TypeRef type = call.targetType(position, name); type && type->kind == plsql::TypeKind::Scalar)
            return type->scalar;
    } catch (const Error &) {
        // not a variable: an expression such as a literal
    }
    return call.argument(position, name).type();
}

class DbmsSql : public Package {
public:
    std::string name() const override { return "DBMS_SQL"; }

    std::optional<Value> constant(const std::string &member) const override
    {
        if (member == "V6")
            return Value::integer(0);
        if (member == "NATIVE")
            return Value::integer(1);
        if (member == "V7")
            return Value::integer(2);
        return std::nullopt;
    }

    bool call(const std::string &member, BuiltinCall &call) override
    {
        if (member == "OPEN_CURSOR")
            openCursor(call);
        else if (member == "PARSE")
            parse(call);
        else if (member == "BIND_VARIABLE")
            bindVariable(call);
        else if (member == "DEFINE_COLUMN")
            defineColumn(call);
        else if (member == "EXECUTE")
            call.setResult(Value::integer(execute(cursorOf(call))));
        else if (member == "FETCH_ROWS")
            call.setResult(Value::integer(fetchRow(call, cursorOf(call)) ? 1 : 0));
        else if (member == "EXECUTE_AND_FETCH")
            executeAndFetch(call);
        else if (member == "COLUMN_VALUE")
            columnValue(call);
        else if (member == "VARIABLE_VALUE")
            variableValue(call);
        else if (member == "LAST_ROW_COUNT")
            call.setResult(Value::integer(cursorsOf(call).lastRowCount));
        else if (member == "IS_OPEN")
            isOpen(call);
        else if (member == "CLOSE_CURSOR")
            closeCursor(call);
        else
            return false;
        return true;
    }

private:
    static SqlCursor &cursorOf(BuiltinCall &call)
    {
        SqlCursors &all = cursorsOf(call);
        auto found = all.cursors.find(integerArgument(call, 0, "C"));
        if (found == all.cursors.end())
            raise(1001);
        return found->second;
    }

    static Statement &parsedStatement(SqlCursor &cursor)
    {
        if (!cursor.statement)
            raise(1003);
        return *cursor.statement;
    }

    static void openCursor(BuiltinCall &call)
    {
        call.requireSession();
        SqlCursors &all = cursorsOf(call);
        const int64_t id = all.nextId++;
        all.cursors[id];
        call.setResult(Value::integer(id));
    }

    static void parse(BuiltinCall &call)
    {
        SessionImpl &session = call.requireSession();
        SqlCursor &cursor = cursorOf(call);
        const std::string text = call.text(1, "STATEMENT");
        if (!call.has(2, "LANGUAGE_FLAG"))
            raisePls(306, {"PARSE"});
        cursor = SqlCursor();
        auto statement = std::make_unique<StatementImpl>(session.shared_from_this(), text);
        statement->translated = session.translation(text);
        cursor.statement = std::make_unique<Statement>(std::move(statement));
        const StatementKind kind = cursor.statement->kind();
        if (kind == StatementKind::Ddl) {
            cursor.ranAtParse = true;
            cursor.statement->execute();
        }
    }

    static void bindVariable(BuiltinCall &call)
    {
        Statement &statement = parsedStatement(cursorOf(call));
        const std::string name = normalizeBindName(call.text(1, "NAME"));
        const auto &names = statement.bindNames();
        if (std::find(names.begin(), names.end(), name) == names.end())
            raise(1006);
        Value value = call.argument(2, "VALUE");
        if (value.isNull())
            value = Value::null(argumentType(call, 2, "VALUE"));
        statement.bind(name, value);
    }

    static void defineColumn(BuiltinCall &call)
    {
        SqlCursor &cursor = cursorOf(call);
        Statement &statement = parsedStatement(cursor);
        if (statement.kind() != StatementKind::Query)
            raise(1007);
        const int64_t position = integerArgument(call, 1, "POSITION");
        if (position < 1 || position > static_cast<int64_t>(statement.impl().translated->columns.size()))
            raise(1007);
        DefinedColumn column;
        column.type = argumentType(call, 2, "COLUMN");
        column.size = static_cast<int>(call.number(3, "COLUMN_SIZE").value_or(0));
        cursor.defined[position] = column;
    }

    static int64_t execute(SqlCursor &cursor)
    {
        Statement &statement = parsedStatement(cursor);
        cursor.hasRow = false;
        cursor.rowsFetched = 0;
        if (cursor.ranAtParse)
            return 0;
        statement.execute();
        return statement.kind() == StatementKind::Dml ? statement.rowsProcessed() : 0;
    }

    static bool fetchRow(BuiltinCall &call, SqlCursor &cursor)
    {
        Statement &statement = parsedStatement(cursor);
        if (statement.kind() != StatementKind::Query || !statement.cursor())
            raise(1002);
        cursor.hasRow = statement.fetch(cursor.row);
        if (cursor.hasRow)
            ++cursor.rowsFetched;
        cursorsOf(call).lastRowCount = cursor.rowsFetched;
        return cursor.hasRow;
    }

    // EXECUTE_AND_FETCH(c, exact): with exact, anything but one row is an error, as in a
    // SELECT INTO.
    static void executeAndFetch(BuiltinCall &call)
    {
        SqlCursor &cursor = cursorOf(call);
        execute(cursor);
        const bool fetched = fetchRow(call, cursor);
        if (call.boolean(1, "EXACT").value_or(false)) {
            if (!fetched)
                raise(1403);
            std::vector<Value> extra;
            if (parsedStatement(cursor).fetch(extra))
                raise(1422);
        }
        call.setResult(Value::integer(fetched ? 1 : 0));
    }

    static void columnValue(BuiltinCall &call)
    {
        SqlCursor &cursor = cursorOf(call);
        const int64_t position = integerArgument(call, 1, "POSITION");
        auto defined = cursor.defined.find(position);
        if (defined == cursor.defined.end())
            raise(1007);
        if (familyOf(argumentType(call, 2, "VALUE")) != familyOf(defined->second.type))
            raise(6562);
        if (!cursor.hasRow)
            raise(1002);
        Value value = cursor.row[static_cast<size_t>(position - 1)];
        if (!value.isNull())
            value = convert(value, defined->second.type, call.context());
        if (defined->second.size > 0 && familyOf(defined->second.type) == TypeFamily::Character && !value.isNull() &&
            static_cast<int>(value.asText().size()) > defined->second.size)
            plsql::valueError("character string buffer too small");
        call.assign(2, "VALUE", value);
    }

    static void variableValue(BuiltinCall &call)
    {
        Statement &statement = parsedStatement(cursorOf(call));
        const std::string name = normalizeBindName(call.text(1, "NAME"));
        const auto &names = statement.bindNames();
        if (std::find(names.begin(), names.end(), name) == names.end())
            raise(1006);
        Value value = statement.boundValue(name);
        const OraType wanted = argumentType(call, 2, "VALUE");
        if (!value.isNull() && familyOf(wanted) != TypeFamily::Other)
            value = convert(value, wanted, call.context());
        call.assign(2, "VALUE", value);
    }

    static void isOpen(BuiltinCall &call)
    {
        const std::optional<double> id = call.number(0, "C");
        const SqlCursors &all = cursorsOf(call);
        call.setResult(Value::boolean(id && all.cursors.count(static_cast<int64_t>(*id)) > 0));
    }

    static void closeCursor(BuiltinCall &call)
    {
        SqlCursors &all = cursorsOf(call);
        if (all.cursors.erase(integerArgument(call, 0, "C")) == 0)
            raise(1001);
        call.assign(0, "C", Value::null(OraType::Number));
    }
};

}  // namespace

std::unique_ptr<Package> makeDbmsSql()
{
    return std::make_unique<DbmsSql>();
}

}  // namespace localdb::packages
