#include "localdb/plsql/compiler.h"

#include "localdb/functions/functions.h"
#include "localdb/packages/registry.h"
#include "localdb/plsql/interpreter_impl.h"
#include "localdb/plsql/parser.h"
#include "localdb/sql/lexer.h"

#include <algorithm>
#include <map>
#include <set>

namespace localdb::plsql {

namespace {

enum class NameKind { Variable, Constant, Record, Cursor, Exception, Type, Subprogram, Label };

struct StaticName {
    NameKind kind = NameKind::Variable;
    std::vector<const Subprogram *> subprograms;
};

struct StaticScope {
    StaticScope *parent = nullptr;
    std::map<std::string, StaticName> names;

    const StaticName *find(const std::string &name) const
    {
        for (const StaticScope *s = this; s; s = s->parent) {
            auto found = s->names.find(name);
            if (found != s->names.end())
                return &found->second;
        }
        return nullptr;
    }
};

bool isGlobalName(const std::string &name)
{
    static const std::set<std::string> names = {
        "TRUE", "FALSE", "NULL", "SQLCODE", "SQLERRM", "RAISE_APPLICATION_ERROR", "SQL", "INSERTING", "UPDATING",
        "DELETING", "ROWNUM", "ROWID", "LEVEL", "STANDARD", "SYS", "PUBLIC", "OTHERS"};
    if (names.count(name) || predefinedExceptionCode(name) != 0)
        return true;
    if (name.rfind("DBMS_", 0) == 0 || name.rfind("UTL_", 0) == 0 || name.rfind("OWA", 0) == 0)
        return true;
    return findFunction(name) != nullptr;
}

class Checker {
public:
    Checker(SqlHost &host, const Unit &unit, std::vector<CompileError> &errors) : m_host(host), m_unit(unit), m_errors(errors) {}

    void unitBody()
    {
        StaticScope root;
        switch (m_unit.kind) {
        case UnitKind::Procedure:
        case UnitKind::Function:
            root.names[m_unit.subprogram->name.name].kind = NameKind::Subprogram;
            root.names[m_unit.subprogram->name.name].subprograms.push_back(m_unit.subprogram.get());
            subprogram(*m_unit.subprogram, root);
            break;
        case UnitKind::PackageSpec:
            declarations(m_unit.packageItems, root);
            break;
        case UnitKind::PackageBody: {
            // A package header that stays invalid when compiled again leaves the body with PLS-00905.
            auto spec = unit(m_unit.name.schema ? m_unit.name.schema->name : "", m_unit.name.name);
            if (m_failed)
                return;
            if (!spec || !spec->spec) {
                plsError(m_unit.name.name.span, 304, {m_unit.name.name.name});
                return;
            }
            StaticScope specScope;
            declarations(spec->spec->packageItems, specScope, false);
            root.parent = &specScope;
            declarations(m_unit.packageItems, root);
            if (m_unit.packageInit)
                block(*m_unit.packageInit, root);
            specSubprogramsDefined(spec->spec->packageItems);
            break;
        }
        case UnitKind::Trigger:
        case UnitKind::AnonymousBlock:
            block(*m_unit.block, root);
            break;
        }
    }

private:
    // Every subprogram of the specification needs a body with its name and parameter count.
    void specSubprogramsDefined(const std::vector<DeclarationPtr> &specItems)
    {
        for (const DeclarationPtr &item : specItems) {
            if (item->kind != DeclarationKind::Subprogram)
                continue;
            const Subprogram &declared = *static_cast<const SubprogramDeclaration &>(*item).subprogram;
            if (!definedInBody(declared))
                error(m_unit.name.name.span, "PLS-00323: subprogram or cursor '" + declared.name.name +
                                                 "' is declared in a package specification and must be defined in the package body", 323);
        }
    }

    bool definedInBody(const Subprogram &declared) const
    {
        for (const DeclarationPtr &item : m_unit.packageItems) {
            if (item->kind != DeclarationKind::Subprogram)
                continue;
            const Subprogram &defined = *static_cast<const SubprogramDeclaration &>(*item).subprogram;
            if (defined.body && defined.name.name == declared.name.name && defined.isFunction == declared.isFunction
                && defined.parameters.size() == declared.parameters.size())
                return true;
        }
        return false;
    }

    void error(const sql::SourceSpan &at, const std::string &text, int number)
    {
        m_errors.push_back({at.line, at.column, text, number, "ERROR"});
        m_failed = true;
    }
    void plsError(const sql::SourceSpan &at, int number, ErrorArgs args = {}) { error(at, plsMessage(number, args), number); }
    // An error of the SQL inside the unit, as the compiler reports it.
    void sqlError(const sql::SourceSpan &at, int code, ErrorArgs args = {})
    {
        error(at, "PL/SQL: " + oraMessage(code, args), code);
    }

    void subprogram(const Subprogram &sub, StaticScope &scope)
    {
        StaticScope inner;
        inner.parent = &scope;
        for (const Parameter &parameter : sub.parameters) {
            dataType(*parameter.type, scope, parameter.span);
            inner.names[parameter.name.name].kind =
                parameter.mode == ParameterMode::In ? NameKind::Constant : NameKind::Variable;
        }
        if (sub.returnType)
            dataType(*sub.returnType, scope, sub.span);
        if (sub.body)
            block(*sub.body, inner);
    }

    void declarations(const std::vector<DeclarationPtr> &items, StaticScope &scope, bool check = true)
    {
        for (const DeclarationPtr &item : items) {
            StaticName &name = scope.names[item->name.name];
            switch (item->kind) {
            case DeclarationKind::Variable: {
                const auto &variable = item->as<VariableDeclaration>();
                if (check) {
                    m_failed = false;
                    dataType(*variable.type, scope, item->span, variable.typeLink);
                    if (variable.initialValue)
                        expression(*variable.initialValue, scope);
                    if (m_failed)
                        m_errors.push_back({item->span.line, item->span.column, "PL/SQL: Item ignored", 0, "ERROR"});
                }
                name.kind = variable.constant ? NameKind::Constant : NameKind::Variable;
                break;
            }
            case DeclarationKind::Exception: name.kind = NameKind::Exception; break;
            case DeclarationKind::Cursor: {
                name.kind = NameKind::Cursor;
                const auto &cursor = item->as<CursorDeclaration>();
                if (check && cursor.query) {
                    StaticScope inner;
                    inner.parent = &scope;
                    for (const Parameter &parameter : cursor.parameters)
                        inner.names[parameter.name.name].kind = NameKind::Variable;
                    m_failed = false;
                    query(*cursor.query, inner);
                    if (m_failed)
                        m_errors.push_back({item->span.line, item->span.column, "PL/SQL: SQL Statement ignored", 0, "ERROR"});
                }
                break;
            }
            case DeclarationKind::Type:
            case DeclarationKind::Subtype: name.kind = NameKind::Type; break;
            case DeclarationKind::Pragma: scope.names.erase(item->name.name); break;
            case DeclarationKind::Subprogram: {
                const Subprogram &sub = *item->as<SubprogramDeclaration>().subprogram;
                name.kind = NameKind::Subprogram;
                auto &list = name.subprograms;
                auto same = std::find_if(list.begin(), list.end(), [&](const Subprogram *s) {
                    return s->parameters.size() == sub.parameters.size();
                });
                if (same != list.end())
                    *same = &sub;
                else
                    list.push_back(&sub);
                if (check)
                    subprogram(sub, scope);
                break;
            }
            }
        }
    }

    void dataType(const sql::DataType &type, StaticScope &scope, const sql::SourceSpan &,
                  const std::optional<Identifier> &link = std::nullopt)
    {
        if (type.name != sql::TypeName::Other || type.otherName.empty())
            return;
        const std::string &first = type.otherName[0].name;
        static const std::set<std::string> builtins = {"PLS_INTEGER", "BINARY_INTEGER", "NATURAL", "NATURALN",
                                                       "POSITIVE", "POSITIVEN", "SIGNTYPE", "SIMPLE_INTEGER", "BOOLEAN",
                                                       "SYS_REFCURSOR", "STRING", "BINARY_FLOAT", "BINARY_DOUBLE",
                                                       "XMLTYPE", "ANYDATA"};
        if (type.otherName.size() == 1 && type.typeAttribute.empty() && builtins.count(first))
            return;
        if (scope.find(first) || isGlobalName(first))
            return;
        if (!type.typeAttribute.empty()) {
            sql::ObjectName table;
            const size_t tableParts = type.typeAttribute == "TYPE" ? type.otherName.size() - 1 : type.otherName.size();
            if (tableParts == 2)
                table.schema = type.otherName[0];
            if (tableParts >= 1 && tableParts <= 2) {
                table.name = type.otherName[tableParts - 1];
                table.dbLink = link;
                if (const auto columns = m_host.describeTable(table)) {
                    if (type.typeAttribute == "ROWTYPE")
                        return;
                    for (const ColumnInfo &column : *columns)
                        if (column.name == type.otherName.back().name)
                            return;
                    plsError(type.otherName.back().span, 302, {type.otherName.back().name});
                    return;
                }
            }
        }
        if (knownUnit(type.otherName))
            return;
        plsError(type.otherName[0].span, 201, {joined(type.otherName, type.typeAttribute.empty() ? type.otherName.size() : 1)});
    }

    static std::string joined(const std::vector<Identifier> &parts, size_t count)
    {
        std::string text;
        for (size_t i = 0; i < count && i < parts.size(); ++i)
            text += (i ? "." : "") + parts[i].name;
        return text;
    }

    bool knownUnit(const std::vector<Identifier> &parts)
    {
        if (unit("", parts[0]))
            return true;
        return parts.size() >= 2 && unit(parts[0].name, parts[1]);
    }

    // A stored unit the code refers to. One that is invalid and does not compile again
    // counts as known, with PLS-00905 at the reference.
    std::shared_ptr<const StoredUnit> unit(const std::string &schema, const Identifier &name)
    {
        try {
            auto stored = m_host.findUnit(schema, name.name);
            if (!stored && isSelf(schema, name))
                return selfAsStored();
            return stored;
        } catch (const Error &failure) {
            if (failure.code() != 4063)
                throw;
            const std::string message = failure.message();
            const size_t open = message.find('"');
            const size_t close = message.find('"', open + 1);
            const std::string object = open == std::string::npos || close == std::string::npos
                                           ? name.name
                                           : message.substr(open + 1, close - open - 1);
            plsError(name.span, 905, {object});
            return std::make_shared<const StoredUnit>();
        }
    }

    // A procedure or function calling itself by its qualified name before it was ever stored.
    bool isSelf(const std::string &schema, const Identifier &name) const
    {
        if (m_unit.kind != UnitKind::Procedure && m_unit.kind != UnitKind::Function)
            return false;
        const std::string ownSchema = m_unit.name.schema ? m_unit.name.schema->name : "";
        return name.name == m_unit.name.name.name && !schema.empty() && schema == ownSchema;
    }

    std::shared_ptr<const StoredUnit> selfAsStored() const
    {
        auto self = std::make_shared<StoredUnit>();
        self->owner = m_unit.name.schema->name;
        self->name = m_unit.name.name.name;
        self->type = m_unit.kind == UnitKind::Function ? "FUNCTION" : "PROCEDURE";
        // The unit outlives the check; the stand-in does not own it.
        self->spec = std::shared_ptr<const Unit>(&m_unit, [](const Unit *) {});
        return self;
    }

    // --- blocks and statements

    void block(const Block &b, StaticScope &parent)
    {
        StaticScope scope;
        scope.parent = &parent;
        declarations(b.declarations, scope);
        statements(b.statements, scope);
        for (const ExceptionHandler &handler : b.handlers) {
            for (const auto &name : handler.exceptions)
                if (!scope.find(name->parts[0].name) && !isGlobalName(name->parts[0].name) && !knownUnit(name->parts))
                    plsError(name->span, 201, {joined(name->parts, name->parts.size())});
            statements(handler.body, scope);
        }
    }

    void statements(const StmtList &list, StaticScope &scope)
    {
        for (const StmtPtr &statement : list)
            this->statement(*statement, scope);
    }

    void ignoredIfFailed(const Stmt &statement, bool sql)
    {
        if (m_failed)
            m_errors.push_back({statement.span.line, statement.span.column,
                                sql ? "PL/SQL: SQL Statement ignored" : "PL/SQL: Statement ignored", 0, "ERROR"});
        m_failed = false;
    }

    void statement(const Stmt &statement, StaticScope &scope)
    {
        m_failed = false;
        switch (statement.kind) {
        case StmtKind::Assign:
            assignmentTarget(*statement.as<AssignStmt>().target, scope);
            expression(*statement.as<AssignStmt>().target, scope);
            expression(*statement.as<AssignStmt>().value, scope);
            break;
        case StmtKind::Call:
            expression(*statement.as<CallStmt>().call, scope);
            break;
        case StmtKind::If: {
            const auto &s = statement.as<IfStmt>();
            for (const auto &branch : s.branches) {
                m_failed = false;
                expression(*branch.condition, scope);
                ignoredIfFailed(statement, false);
                statements(branch.body, scope);
            }
            statements(s.elseBody, scope);
            return;
        }
        case StmtKind::Case: {
            const auto &s = statement.as<CaseStmt>();
            if (s.selector)
                expression(*s.selector, scope);
            for (const auto &when : s.whens) {
                expression(*when.condition, scope);
                ignoredIfFailed(statement, false);
                statements(when.body, scope);
            }
            statements(s.elseBody, scope);
            return;
        }
        case StmtKind::Loop:
            statements(statement.as<LoopStmt>().body, scope);
            return;
        case StmtKind::While:
            expression(*statement.as<WhileStmt>().condition, scope);
            ignoredIfFailed(statement, false);
            statements(statement.as<WhileStmt>().body, scope);
            return;
        case StmtKind::ForRange: {
            const auto &s = statement.as<ForRangeStmt>();
            expression(*s.low, scope);
            expression(*s.high, scope);
            ignoredIfFailed(statement, false);
            StaticScope inner;
            inner.parent = &scope;
            inner.names[s.variable.name].kind = NameKind::Variable;
            statements(s.body, inner);
            return;
        }
        case StmtKind::ForCursor: {
            const auto &s = statement.as<ForCursorStmt>();
            if (s.query)
                query(*s.query, scope);
            else
                expression(*s.cursor, scope);
            ignoredIfFailed(statement, s.query != nullptr);
            StaticScope inner;
            inner.parent = &scope;
            inner.names[s.record.name].kind = NameKind::Record;
            statements(s.body, inner);
            return;
        }
        case StmtKind::Exit:
            if (statement.as<ExitStmt>().when)
                expression(*statement.as<ExitStmt>().when, scope);
            break;
        case StmtKind::Return:
            if (statement.as<ReturnStmt>().value)
                expression(*statement.as<ReturnStmt>().value, scope);
            break;
        case StmtKind::Raise: {
            const auto &s = statement.as<RaiseStmt>();
            if (s.exception) {
                const auto &parts = s.exception->as<sql::NameExpr>().parts;
                if (!scope.find(parts[0].name) && !isGlobalName(parts[0].name) && !knownUnit(parts))
                    plsError(s.exception->span, 201, {joined(parts, parts.size())});
            }
            break;
        }
        case StmtKind::Open: {
            const auto &s = statement.as<OpenStmt>();
            expression(*s.cursor, scope);
            if (s.forQuery)
                query(*s.forQuery, scope);
            if (s.forText)
                expression(*s.forText, scope);
            for (const auto &argument : s.usingArguments)
                expression(*argument.value, scope);
            ignoredIfFailed(statement, s.forQuery != nullptr);
            return;
        }
        case StmtKind::Fetch:
            expression(*statement.as<FetchStmt>().cursor, scope);
            for (const auto &target : statement.as<FetchStmt>().into)
                expression(*target, scope);
            break;
        case StmtKind::Close:
            expression(*statement.as<CloseStmt>().cursor, scope);
            break;
        case StmtKind::ExecuteImmediate: {
            const auto &s = statement.as<ExecuteImmediateStmt>();
            expression(*s.text, scope);
            for (const auto &target : s.into)
                expression(*target, scope);
            for (const auto &argument : s.usingArguments)
                expression(*argument.value, scope);
            break;
        }
        case StmtKind::Sql:
            sqlStatement(*statement.as<SqlStmt>().statement, scope);
            ignoredIfFailed(statement, true);
            return;
        case StmtKind::Forall: {
            const auto &s = statement.as<ForallStmt>();
            StaticScope inner;
            inner.parent = &scope;
            inner.names[s.index.name].kind = NameKind::Variable;
            sqlStatement(*s.statement->statement, inner);
            ignoredIfFailed(statement, true);
            return;
        }
        case StmtKind::Block:
            block(*statement.as<BlockStmt>().block, scope);
            return;
        case StmtKind::Goto:
            plsError(statement.span, 999, {"the local database does not run GOTO"});
            return;
        default:
            break;
        }
        ignoredIfFailed(statement, false);
    }

    void assignmentTarget(const sql::Expr &target, StaticScope &scope)
    {
        if (target.kind != sql::ExprKind::Name || target.as<sql::NameExpr>().parts.size() != 1)
            return;
        const std::string &name = target.as<sql::NameExpr>().parts[0].name;
        const StaticName *found = scope.find(name);
        if (found && found->kind == NameKind::Constant)
            plsError(target.span, 363, {name});
    }

    // --- PL/SQL expressions

    // A built-in package (PKG.MEMBER, SYS.PKG.MEMBER) that the current user may not execute is
    // unknown to it: PLS-00201 names the package as written.
    bool deniedPackage(const std::vector<Identifier> &parts, StaticScope &scope)
    {
        const size_t at = parts.size() > 2 && parts[0].name == "SYS" ? 1 : 0;
        SessionImpl *session = m_host.engineSession();
        if (parts.size() < at + 2 || scope.find(parts[0].name) ||
            !packages::isPackageName(parts[at].name, packages::instanceOf(session)))
            return false;
        if (!session || packages::mayExecute(*session, parts[at].name))
            return false;
        plsError(parts[0].span, 201, {joined(parts, at + 1)});
        return true;
    }

    bool resolves(const std::vector<Identifier> &parts, StaticScope &scope)
    {
        if (scope.find(parts[0].name))
            return true;
        if (parts.size() >= 2) {
            const std::string &last = parts.back().name;
            if (last == "NEXTVAL" || last == "CURRVAL")
                return true;
        }
        // SYS.X.member: X is one of the packages SYS has.
        if (parts.size() >= 3 && parts[0].name == "SYS")
            return isGlobalName(parts[1].name) ||
                   packages::isPackageName(parts[1].name, packages::instanceOf(m_host.engineSession())) ||
                   unit("SYS", parts[1]);
        return isGlobalName(parts[0].name) || knownUnit(parts);
    }

    // PLS-00201 for a name that resolves to nothing: it names SYS.X of SYS.X.member, as
    // Oracle does, and any other name whole.
    void undeclaredName(const sql::Expr &at, const std::vector<Identifier> &parts)
    {
        plsError(at.span, 201, {joined(parts, parts.size() >= 3 && parts[0].name == "SYS" ? 2 : parts.size())});
    }

    // :new.x / :old.x in a trigger must name a column of the trigger's table.
    void bindReference(const sql::BindExpr &bind)
    {
        if (m_unit.kind != UnitKind::Trigger || bind.fields.empty())
            return;
        const TriggerDefinition &trigger = *m_unit.trigger;
        if (bind.name != trigger.newName.name && bind.name != trigger.oldName.name)
            return;
        if (!m_triggerColumns)
            m_triggerColumns = m_host.describeTable(trigger.table).value_or(std::vector<ColumnInfo>{});
        for (const ColumnInfo &column : *m_triggerColumns)
            if (column.name == bind.fields[0].name)
                return;
        plsError(bind.span, 49, {bind.name, bind.fields[0].name});
    }

    // Walked with a list, not recursion: an operator chain of any length costs no stack.
    void expression(const sql::Expr &expr, StaticScope &scope)
    {
        sql::walkExpr(expr, [&](const sql::Expr &part) { return expressionPart(part, scope); });
    }

    // Checks one part of an expression; true when its own parts are still to be checked.
    bool expressionPart(const sql::Expr &expr, StaticScope &scope)
    {
        switch (expr.kind) {
        case sql::ExprKind::Bind:
            bindReference(expr.as<sql::BindExpr>());
            return false;
        case sql::ExprKind::Name: {
            const auto &parts = expr.as<sql::NameExpr>().parts;
            if (!deniedPackage(parts, scope) && !resolves(parts, scope))
                undeclaredName(expr, parts);
            return false;
        }
        case sql::ExprKind::FunctionCall: {
            const auto &call = expr.as<sql::FunctionCallExpr>();
            for (const auto &arg : call.args)
                expression(*arg.value, scope);
            if (deniedPackage(call.name, scope))
                return false;
            if (!resolves(call.name, scope)) {
                undeclaredName(expr, call.name);
                return false;
            }
            argumentCount(call, scope);
            return false;
        }
        case sql::ExprKind::Subquery:
        case sql::ExprKind::Exists:
            if (const sql::Query *q = sql::subqueryOf(expr))
                query(*q, scope);
            return false;
        case sql::ExprKind::Attribute:
            if (expr.as<sql::AttributeExpr>().prefix->kind == sql::ExprKind::Name)
                expression(*expr.as<sql::AttributeExpr>().prefix, scope);
            return false;
        default:
            break;
        }
        if (const sql::Query *q = sql::subqueryOf(expr))
            query(*q, scope);
        return true;
    }

    void argumentCount(const sql::FunctionCallExpr &call, StaticScope &scope)
    {
        std::vector<const Subprogram *> candidates;
        if (call.name.size() == 1) {
            const StaticName *name = scope.find(call.name[0].name);
            if (name && name->kind == NameKind::Subprogram)
                candidates = name->subprograms;
            else if (!name)
                if (auto stored = unit("", call.name[0]); stored && stored->spec && stored->spec->subprogram)
                    candidates.push_back(stored->spec->subprogram.get());
        }
        if (candidates.empty())
            return;
        for (const Subprogram *candidate : candidates) {
            size_t required = 0;
            for (const Parameter &parameter : candidate->parameters)
                if (!parameter.defaultValue)
                    ++required;
            if (call.args.size() >= required && call.args.size() <= candidate->parameters.size())
                return;
        }
        plsError(call.span, 306, {call.name.back().name});
    }

    // --- embedded SQL

    struct SqlSource {
        std::string qualifier;
        std::optional<std::vector<ColumnInfo>> columns;  // nullopt: unknown (subquery)
    };

    void addTable(const sql::ObjectName &name, const std::optional<Identifier> &alias, std::vector<SqlSource> &sources)
    {
        auto columns = m_host.describeTable(name);
        if (!columns) {
            sqlError(name.name.span, 942);
            sources.push_back({alias ? alias->name : name.name.name, std::nullopt});
            return;
        }
        sources.push_back({alias ? alias->name : name.name.name, std::move(columns)});
    }

    void tables(const sql::TableRef &ref, std::vector<SqlSource> &sources, StaticScope &scope)
    {
        switch (ref.kind) {
        case sql::TableRefKind::Table: {
            const auto &named = ref.as<sql::NamedTableRef>();
            if (m_ctes.count(named.name.name.name) && !named.name.schema)
                sources.push_back({named.alias ? named.alias->name : named.name.name.name, std::nullopt});
            else
                addTable(named.name, named.alias, sources);
            return;
        }
        case sql::TableRefKind::Subquery: {
            const auto &sub = ref.as<sql::SubqueryTableRef>();
            query(*sub.query, scope);
            sources.push_back({sub.alias ? sub.alias->name : std::string(), std::nullopt});
            return;
        }
        case sql::TableRefKind::Join:
            tables(*ref.as<sql::JoinTableRef>().left, sources, scope);
            tables(*ref.as<sql::JoinTableRef>().right, sources, scope);
            return;
        }
    }

    void sqlName(const sql::NameExpr &name, StaticScope &scope)
    {
        const auto &parts = name.parts;
        if (parts.size() != 1 || m_sources.empty())
            return;
        const std::string &column = parts[0].name;
        for (const auto &sources : m_sources) {
            for (const SqlSource &source : sources) {
                if (!source.columns)
                    return;  // a subquery or CTE: its columns are not known here
                for (const ColumnInfo &info : *source.columns)
                    if (info.name == column)
                        return;
            }
        }
        if (m_aliases.count(column) || scope.find(column) || isGlobalName(column) || knownUnit(parts))
            return;
        sqlError(name.span, 904, {quoted(column)});
    }

    void sqlExpression(const sql::Expr &expr, StaticScope &scope)
    {
        sql::walkExpr(expr, [&](const sql::Expr &part) {
            if (part.kind == sql::ExprKind::Bind)
                bindReference(part.as<sql::BindExpr>());
            else if (part.kind == sql::ExprKind::Name)
                sqlName(part.as<sql::NameExpr>(), scope);
            else if (const sql::Query *q = sql::subqueryOf(part))
                query(*q, scope);
            return true;
        });
    }

    void query(const sql::Query &q, StaticScope &scope)
    {
        for (const auto &cte : q.with) {
            query(*cte.query, scope);
            m_ctes.insert(cte.name.name);
        }
        if (q.left)
            query(*q.left, scope);
        if (q.right)
            query(*q.right, scope);
        if (!q.select)
            return;
        const sql::SelectBlock &b = *q.select;
        std::vector<SqlSource> sources;
        for (const auto &from : b.from)
            tables(*from, sources, scope);
        m_sources.push_back(std::move(sources));
        for (const auto &item : b.items) {
            if (item.alias)
                m_aliases.insert(item.alias->name);
            sqlExpression(*item.expr, scope);
        }
        for (const sql::ExprPtr *e : {&b.where, &b.startWith, &b.connectBy, &b.having})
            if (*e)
                sqlExpression(**e, scope);
        for (const auto &e : b.groupBy)
            sqlExpression(*e, scope);
        for (const auto &target : b.into)
            expression(*target, scope);
        for (const auto &order : q.orderBy)
            sqlExpression(*order.expr, scope);
        m_sources.pop_back();
    }

    void sqlStatement(const sql::Statement &statement, StaticScope &scope)
    {
        std::vector<SqlSource> sources;
        switch (statement.kind) {
        case sql::StatementKind::Select:
            query(*statement.as<sql::SelectStatement>().query, scope);
            return;
        case sql::StatementKind::Insert: {
            const auto &insert = statement.as<sql::InsertStatement>();
            addTable(insert.table, insert.alias, sources);
            if (sources.back().columns)
                for (const Identifier &column : insert.columns)
                    if (std::none_of(sources.back().columns->begin(), sources.back().columns->end(),
                                     [&](const ColumnInfo &info) { return info.name == column.name; }))
                        sqlError(column.span, 904, {quoted(column.name)});
            if (insert.query)
                query(*insert.query, scope);
            for (const auto &value : insert.values)
                sqlExpression(*value, scope);
            return;
        }
        case sql::StatementKind::Update: {
            const auto &update = statement.as<sql::UpdateStatement>();
            addTable(update.table, update.alias, sources);
            m_sources.push_back(std::move(sources));
            for (const auto &set : update.set) {
                for (const auto &column : set.columns)
                    sqlName(*column, scope);
                if (set.value)
                    sqlExpression(*set.value, scope);
            }
            if (update.where)
                sqlExpression(*update.where, scope);
            m_sources.pop_back();
            return;
        }
        case sql::StatementKind::Delete: {
            const auto &del = statement.as<sql::DeleteStatement>();
            addTable(del.table, del.alias, sources);
            m_sources.push_back(std::move(sources));
            if (del.where)
                sqlExpression(*del.where, scope);
            m_sources.pop_back();
            return;
        }
        default:
            return;
        }
    }

    SqlHost &m_host;
    const Unit &m_unit;
    std::vector<CompileError> &m_errors;
    bool m_failed = false;
    std::vector<std::vector<SqlSource>> m_sources;
    std::set<std::string> m_aliases;
    std::set<std::string> m_ctes;
    std::optional<std::vector<ColumnInfo>> m_triggerColumns;
};

// The line and column of `offset` in `text`.
std::pair<int, int> positionOf(const std::string &text, size_t offset)
{
    int line = 1;
    int column = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return {line, column};
}

}  // namespace

size_t sourceStart(const std::string &text)
{
    const auto tokens = sql::tokenize(text);
    size_t i = 0;
    if (i < tokens.size() && tokens[i].isWord("CREATE")) {
        ++i;
        if (i + 1 < tokens.size() && tokens[i].isWord("OR") && tokens[i + 1].isWord("REPLACE"))
            i += 2;
        while (i < tokens.size() && (tokens[i].isWord("EDITIONABLE") || tokens[i].isWord("NONEDITIONABLE") ||
                                     tokens[i].isWord("FORCE") || tokens[i].isWord("NOFORCE")))
            ++i;
    }
    if (i == 0)
        return 0;  // an anonymous block counts from the start of its text
    return i < tokens.size() ? tokens[i].offset : 0;
}

CompileResult compileUnit(const std::string &text, SqlHost &host)
{
    CompileResult result;
    const size_t start = sourceStart(text);
    const auto [startLine, startColumn] = positionOf(text, start);
    // Positions on the first stored line count from the unit keyword.
    auto relocate = [&, startLine = startLine, startColumn = startColumn](CompileError &error) {
        if (error.line == startLine)
            error.position -= startColumn - 1;
        error.line -= startLine - 1;
    };
    try {
        result.unit = parseUnit(text);
    } catch (const Error &error) {
        CompileError syntax{error.line(), error.column(), error.message(), error.code() == 3001 ? 3001 : 103, "ERROR"};
        relocate(syntax);
        result.errors.push_back(syntax);
        return result;
    }
    Checker checker(host, *result.unit, result.errors);
    checker.unitBody();
    if (result.unit->kind == UnitKind::Trigger) {
        // Trigger errors count from the start of the trigger's PL/SQL block.
        const auto [blockLine, blockColumn] = positionOf(text, result.unit->block->span.begin);
        for (CompileError &error : result.errors) {
            if (error.line == blockLine)
                error.position -= blockColumn - 1;
            error.line -= blockLine - 1;
        }
    } else {
        for (CompileError &error : result.errors)
            relocate(error);
    }
    // Stored, it would never fire: DML on the view would do what Oracle's trigger does not.
    if (result.unit->trigger && result.unit->trigger->timing == TriggerTiming::InsteadOf)
        result.errors.push_back({1, 1, plsMessage(999, {"the local database does not fire INSTEAD OF triggers"}), 999, "ERROR"});
    std::stable_sort(result.errors.begin(), result.errors.end(), [](const CompileError &a, const CompileError &b) {
        if (a.line != b.line)
            return a.line < b.line;
        if (a.position != b.position)
            return a.position < b.position;
        return a.messageNumber == 0 && b.messageNumber != 0;  // "... ignored" leads, as Oracle lists it
    });
    return result;
}

}  // namespace localdb::plsql
