#include "localdb/plsql/unit_info.h"

#include "localdb/plsql/interpreter_impl.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace localdb::plsql {

namespace {

std::string dataTypeName(const sql::DataType &type, SqlHost &host)
{
    switch (type.name) {
    case sql::TypeName::Number:
    case sql::TypeName::Integer: return "NUMBER";
    case sql::TypeName::Float: return "FLOAT";
    case sql::TypeName::Varchar2:
    case sql::TypeName::Varchar: return "VARCHAR2";
    case sql::TypeName::NVarchar2: return "NVARCHAR2";
    case sql::TypeName::Char: return "CHAR";
    case sql::TypeName::NChar: return "NCHAR";
    case sql::TypeName::Date: return "DATE";
    case sql::TypeName::Timestamp: return "TIMESTAMP";
    case sql::TypeName::IntervalDayToSecond: return "INTERVAL DAY TO SECOND";
    case sql::TypeName::IntervalYearToMonth: return "INTERVAL YEAR TO MONTH";
    case sql::TypeName::Long: return "LONG";
    case sql::TypeName::Clob: return "CLOB";
    case sql::TypeName::NClob: return "NCLOB";
    case sql::TypeName::Blob: return "BLOB";
    case sql::TypeName::Raw: return "RAW";
    case sql::TypeName::LongRaw: return "LONG RAW";
    case sql::TypeName::RowId: return "ROWID";
    case sql::TypeName::Other: break;
    }
    const auto &parts = type.otherName;
    const std::string &word = parts.empty() ? std::string() : parts[0].name;
    if (type.typeAttribute == "ROWTYPE")
        return "PL/SQL RECORD";
    if (type.typeAttribute == "TYPE" && parts.size() >= 2) {
        sql::ObjectName table;
        if (parts.size() == 3)
            table.schema = parts[0];
        table.name = parts[parts.size() - 2];
        if (const auto columns = host.describeTable(table))
            for (const ColumnInfo &column : *columns)
                if (column.name == parts.back().name)
                    return typeName(column.type);
        return "UNDEFINED";
    }
    if (word == "PLS_INTEGER" || word == "SIMPLE_INTEGER")
        return "PL/SQL PLS_INTEGER";
    if (word == "BINARY_INTEGER" || word == "NATURAL" || word == "POSITIVE")
        return "BINARY_INTEGER";
    if (word == "BOOLEAN")
        return "PL/SQL BOOLEAN";
    if (word == "SYS_REFCURSOR")
        return "REF CURSOR";
    if (word == "STRING")
        return "VARCHAR2";
    return "PL/SQL RECORD";
}

const char *modeName(ParameterMode mode)
{
    switch (mode) {
    case ParameterMode::In: return "IN";
    case ParameterMode::Out: return "OUT";
    case ParameterMode::InOut: return "IN/OUT";
    }
    return "IN";
}

void addSubprogram(const Subprogram &subprogram, const std::string &packageName, const std::string &overload,
                   int subprogramId, const Unit &unit, SqlHost &host, std::vector<ArgumentRow> &rows)
{
    int sequence = 0;
    auto row = [&] {
        ArgumentRow r;
        r.packageName = packageName;
        r.objectName = subprogram.name.name;
        r.overload = overload;
        r.subprogramId = subprogramId;
        r.sequence = ++sequence;
        return r;
    };
    if (subprogram.isFunction) {
        ArgumentRow result = row();
        result.position = 0;
        result.dataType = dataTypeName(*subprogram.returnType, host);
        result.inOut = "OUT";
        rows.push_back(result);
    }
    int position = 0;
    for (const Parameter &parameter : subprogram.parameters) {
        ArgumentRow argument = row();
        argument.argumentName = parameter.name.name;
        argument.position = ++position;
        argument.dataType = dataTypeName(*parameter.type, host);
        argument.inOut = modeName(parameter.mode);
        argument.defaulted = parameter.defaultValue != nullptr;
        if (parameter.defaultValue)
            argument.defaultValue = std::string(unit.textOf(parameter.defaultValue->span));
        rows.push_back(argument);
    }
    if (!subprogram.isFunction && subprogram.parameters.empty()) {
        ArgumentRow none = row();
        none.position = 1;
        none.inOut = "IN";
        rows.push_back(none);  // Oracle lists a procedure without arguments with one nameless IN row
    }
}

class ReferenceCollector {
public:
    void add(const sql::ObjectName &name)
    {
        const std::string key = (name.schema ? name.schema->name : "") + "." + name.name.name +
                                (name.dbLink ? "@" + name.dbLink->name : "");
        if (m_seen.insert(key).second)
            m_names.push_back(name);
    }
    void addParts(const std::vector<Identifier> &parts)
    {
        if (parts.empty())
            return;
        sql::ObjectName first;
        first.name = parts[0];
        add(first);
        if (parts.size() >= 2) {
            sql::ObjectName qualified;
            qualified.schema = parts[0];
            qualified.name = parts[1];
            add(qualified);
        }
    }
    void type(const sql::DataType &type)
    {
        if (type.name != sql::TypeName::Other || type.otherName.empty())
            return;
        const size_t tableParts = type.typeAttribute == "TYPE" ? type.otherName.size() - 1 : type.otherName.size();
        if (tableParts == 0)
            return;
        std::vector<Identifier> parts(type.otherName.begin(), type.otherName.begin() + static_cast<long>(tableParts));
        addParts(parts);
    }
    void expr(const sql::Expr &e)
    {
        sql::walkExpr(e, [&](const sql::Expr &part) {
            if (part.kind == sql::ExprKind::Name)
                addParts(part.as<sql::NameExpr>().parts);
            if (part.kind == sql::ExprKind::FunctionCall)
                addParts(part.as<sql::FunctionCallExpr>().name);
            if (const sql::Query *q = sql::subqueryOf(part))
                query(*q);
            return true;
        });
    }
    void table(const sql::TableRef &ref)
    {
        switch (ref.kind) {
        case sql::TableRefKind::Table: add(ref.as<sql::NamedTableRef>().name); return;
        case sql::TableRefKind::Subquery: query(*ref.as<sql::SubqueryTableRef>().query); return;
        case sql::TableRefKind::Join:
            table(*ref.as<sql::JoinTableRef>().left);
            table(*ref.as<sql::JoinTableRef>().right);
            if (ref.as<sql::JoinTableRef>().condition)
                expr(*ref.as<sql::JoinTableRef>().condition);
            return;
        }
    }
    void query(const sql::Query &q)
    {
        for (const auto &cte : q.with)
            query(*cte.query);
        if (q.select) {
            for (const auto &from : q.select->from)
                table(*from);
            for (const auto &item : q.select->items)
                expr(*item.expr);
            for (const sql::ExprPtr *e : {&q.select->where, &q.select->having})
                if (*e)
                    expr(**e);
        }
        if (q.left)
            query(*q.left);
        if (q.right)
            query(*q.right);
    }
    void statement(const sql::Statement &s)
    {
        switch (s.kind) {
        case sql::StatementKind::Select: query(*s.as<sql::SelectStatement>().query); break;
        case sql::StatementKind::Insert: {
            const auto &insert = s.as<sql::InsertStatement>();
            add(insert.table);
            if (insert.query)
                query(*insert.query);
            for (const auto &v : insert.values)
                expr(*v);
            break;
        }
        case sql::StatementKind::Update: {
            const auto &update = s.as<sql::UpdateStatement>();
            add(update.table);
            for (const auto &set : update.set)
                if (set.value)
                    expr(*set.value);
            if (update.where)
                expr(*update.where);
            break;
        }
        case sql::StatementKind::Delete:
            add(s.as<sql::DeleteStatement>().table);
            if (s.as<sql::DeleteStatement>().where)
                expr(*s.as<sql::DeleteStatement>().where);
            break;
        case sql::StatementKind::Merge: add(s.as<sql::MergeStatement>().target); break;
        default: break;
        }
    }
    void declarations(const std::vector<DeclarationPtr> &items)
    {
        for (const DeclarationPtr &item : items) {
            switch (item->kind) {
            case DeclarationKind::Variable:
                type(*item->as<VariableDeclaration>().type);
                if (item->as<VariableDeclaration>().initialValue)
                    expr(*item->as<VariableDeclaration>().initialValue);
                break;
            case DeclarationKind::Cursor:
                if (item->as<CursorDeclaration>().query)
                    query(*item->as<CursorDeclaration>().query);
                break;
            case DeclarationKind::Subprogram:
                subprogram(*item->as<SubprogramDeclaration>().subprogram);
                break;
            case DeclarationKind::Type:
                for (const RecordField &field : item->as<TypeDeclaration>().fields)
                    type(*field.type);
                if (item->as<TypeDeclaration>().elementType)
                    type(*item->as<TypeDeclaration>().elementType);
                break;
            default:
                break;
            }
        }
    }
    void subprogram(const Subprogram &s)
    {
        for (const Parameter &parameter : s.parameters)
            type(*parameter.type);
        if (s.returnType)
            type(*s.returnType);
        if (s.body)
            block(*s.body);
    }
    void block(const Block &b)
    {
        declarations(b.declarations);
        statements(b.statements);
        for (const ExceptionHandler &handler : b.handlers)
            statements(handler.body);
    }
    void statements(const StmtList &list)
    {
        for (const StmtPtr &s : list)
            stmt(*s);
    }
    void stmt(const Stmt &s)
    {
        switch (s.kind) {
        case StmtKind::Assign: expr(*s.as<AssignStmt>().value); break;
        case StmtKind::Call: expr(*s.as<CallStmt>().call); break;
        case StmtKind::If:
            for (const auto &branch : s.as<IfStmt>().branches) {
                expr(*branch.condition);
                statements(branch.body);
            }
            statements(s.as<IfStmt>().elseBody);
            break;
        case StmtKind::Case:
            for (const auto &when : s.as<CaseStmt>().whens)
                statements(when.body);
            statements(s.as<CaseStmt>().elseBody);
            break;
        case StmtKind::Loop: statements(s.as<LoopStmt>().body); break;
        case StmtKind::While: statements(s.as<WhileStmt>().body); break;
        case StmtKind::ForRange: statements(s.as<ForRangeStmt>().body); break;
        case StmtKind::ForCursor:
            if (s.as<ForCursorStmt>().query)
                query(*s.as<ForCursorStmt>().query);
            statements(s.as<ForCursorStmt>().body);
            break;
        case StmtKind::Open:
            if (s.as<OpenStmt>().forQuery)
                query(*s.as<OpenStmt>().forQuery);
            break;
        case StmtKind::Return:
            if (s.as<ReturnStmt>().value)
                expr(*s.as<ReturnStmt>().value);
            break;
        case StmtKind::Sql: statement(*s.as<SqlStmt>().statement); break;
        case StmtKind::Forall: statement(*s.as<ForallStmt>().statement->statement); break;
        case StmtKind::Block: block(*s.as<BlockStmt>().block); break;
        default: break;
        }
    }
    std::vector<sql::ObjectName> take() { return std::move(m_names); }

private:
    std::set<std::string> m_seen;
    std::vector<sql::ObjectName> m_names;
};

std::string eventName(TriggerEvent::Kind kind)
{
    switch (kind) {
    case TriggerEvent::Kind::Insert: return "INSERT";
    case TriggerEvent::Kind::Update: return "UPDATE";
    case TriggerEvent::Kind::Delete: return "DELETE";
    }
    return "";
}

std::string rightTrimmed(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Where the WHEN keyword before a trigger's condition starts: the last "WHEN" (any case) that
// stands as a word before `conditionBegin`.
size_t whenKeywordBegin(std::string_view text, size_t conditionBegin)
{
    auto isWordCharacter = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#'; };
    for (size_t pos = std::min(conditionBegin, text.size()); pos >= 4; --pos) {
        const size_t start = pos - 4;
        bool matches = true;
        for (size_t i = 0; i < 4 && matches; ++i)
            matches = std::toupper(static_cast<unsigned char>(text[start + i])) == "WHEN"[i];
        if (matches && (start == 0 || !isWordCharacter(text[start - 1]))
            && (pos == text.size() || !isWordCharacter(text[pos])))
            return start;
    }
    return conditionBegin;
}

}  // namespace

std::vector<ArgumentRow> argumentsOf(const Unit &unit, SqlHost &host)
{
    std::vector<ArgumentRow> rows;
    if (unit.subprogram) {
        addSubprogram(*unit.subprogram, "", "", 1, unit, host, rows);
        return rows;
    }
    if (unit.kind != UnitKind::PackageSpec)
        return rows;
    std::map<std::string, int> counts;
    for (const DeclarationPtr &item : unit.packageItems)
        if (item->kind == DeclarationKind::Subprogram)
            ++counts[item->name.name];
    std::map<std::string, int> seen;
    int subprogramId = 0;
    for (const DeclarationPtr &item : unit.packageItems) {
        if (item->kind != DeclarationKind::Subprogram)
            continue;
        const std::string overload =
            counts[item->name.name] > 1 ? std::to_string(++seen[item->name.name]) : std::string();
        addSubprogram(*item->as<SubprogramDeclaration>().subprogram, unit.name.name.name, overload, ++subprogramId,
                      unit, host, rows);
    }
    return rows;
}

std::vector<sql::ObjectName> referencesOf(const Unit &unit)
{
    ReferenceCollector collector;
    if (unit.subprogram)
        collector.subprogram(*unit.subprogram);
    collector.declarations(unit.packageItems);
    if (unit.packageInit)
        collector.block(*unit.packageInit);
    if (unit.block)
        collector.block(*unit.block);
    if (unit.trigger)
        collector.add(unit.trigger->table);
    return collector.take();
}

std::vector<sql::ObjectName> referencesOf(const sql::Query &query)
{
    ReferenceCollector collector;
    collector.query(query);
    return collector.take();
}

TriggerInfo describeTrigger(const Unit &unit)
{
    TriggerInfo info;
    const TriggerDefinition &trigger = *unit.trigger;
    switch (trigger.timing) {
    case TriggerTiming::Before: info.triggerType = trigger.forEachRow ? "BEFORE EACH ROW" : "BEFORE STATEMENT"; break;
    case TriggerTiming::After: info.triggerType = trigger.forEachRow ? "AFTER EACH ROW" : "AFTER STATEMENT"; break;
    case TriggerTiming::InsteadOf: info.triggerType = "INSTEAD OF"; break;
    }
    for (const TriggerEvent &event : trigger.events) {
        info.triggeringEvent += (info.triggeringEvent.empty() ? "" : " OR ") + eventName(event.kind);
        for (const Identifier &column : event.columns)
            info.columnName += (info.columnName.empty() ? "" : ", ") + column.name;
    }
    info.referencingNames = "REFERENCING NEW AS " + trigger.newName.name + " OLD AS " + trigger.oldName.name;
    if (trigger.when)
        info.whenClause = std::string(unit.textOf(trigger.when->span));
    // As Oracle keeps it: the WHEN condition is in WHEN_CLAUSE only.
    const size_t descriptionEnd =
        trigger.when ? whenKeywordBegin(unit.text, trigger.when->span.begin) : unit.block->span.begin;
    info.description =
        rightTrimmed(std::string(unit.text.substr(unit.name.span.begin, descriptionEnd - unit.name.span.begin))) + "\n";
    info.body = std::string(unit.textOf(unit.block->span));
    if (!info.body.empty() && unit.text.size() > unit.block->span.end && unit.text[unit.block->span.end] == ';')
        info.body += ";";
    info.enabled = trigger.enabled.value_or(true);
    return info;
}

Value callStoredFunction(SqlHost &host, SessionState &state, const std::vector<std::string> &name,
                         const std::vector<Value> &arguments)
{
    Interpreter interpreter(host, state);
    return interpreter.callFromSql(name, arguments);
}

}  // namespace localdb::plsql
