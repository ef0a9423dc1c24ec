// Statements, blocks, declarations and exception handling of the interpreter.

#include "localdb/plsql/interpreter_impl.h"
#include "localdb/plsql/parser.h"
#include "localdb/engine/sql_functions.h"
#include "localdb/stack_guard.h"
#include "localdb/packages/package_types.h"
#include "localdb/packages/registry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace localdb::plsql {

std::vector<std::string> SessionState::takeOutput()
{
    std::vector<std::string> lines;
    lines.swap(outputLines);
    outputBytes = partialLine.size();
    return lines;
}

namespace {
constexpr size_t kHiddenColumns = 2;
}

PlCursor::PlCursor(std::shared_ptr<Cursor> rows, bool hiddenRowid) : m_rows(std::move(rows)), m_hiddenRowid(hiddenRowid)
{
}

void PlCursor::reopen(std::shared_ptr<Cursor> rows, bool hiddenRowid)
{
    m_rows = std::move(rows);
    m_hiddenRowid = hiddenRowid;
    m_columns.reset();
    m_open = true;
    m_rowCount = 0;
    m_found.reset();
    m_rowLocation.reset();
}

// A cursor opened per row rarely asks for its columns: the list without the hidden ROWID is
// made only when asked.
const std::vector<ColumnInfo> &PlCursor::columns() const
{
    static const std::vector<ColumnInfo> none;
    if (!m_rows)
        return none;  // a reopen that failed took the old rows
    if (!m_hiddenRowid)
        return m_rows->columns();
    if (!m_columns) {
        m_columns = m_rows->columns();
        m_columns->resize(m_columns->size() >= kHiddenColumns ? m_columns->size() - kHiddenColumns : 0);
    }
    return *m_columns;
}

std::span<const ColumnInfo> PlCursor::visibleColumns() const
{
    if (!m_rows)
        return {};
    const std::vector<ColumnInfo> &all = m_rows->columns();
    if (!m_hiddenRowid)
        return all;
    return std::span(all).first(all.size() >= kHiddenColumns ? all.size() - kHiddenColumns : 0);
}

bool PlCursor::fetch(std::vector<Value> &row)
{
    if (!m_open)
        raise(1001);
    if (!m_rows->fetch(row)) {
        m_found = false;
        return false;
    }
    if (m_hiddenRowid && row.size() >= kHiddenColumns) {
        const Value &object = row[row.size() - 2];
        const Value &number = row.back();
        if (!object.isNull() && !number.isNull())
            m_rowLocation.emplace(object.asNumber().integer, number.asNumber().integer);
        row.resize(row.size() - kHiddenColumns);
    }
    ++m_rowCount;
    m_found = true;
    return true;
}

Value PlCursor::currentRowid() const
{
    if (!m_rowLocation)
        return Value::null(OraType::RowId);
    return Value::text(rowidText(m_rowLocation->first, m_rowLocation->second), OraType::RowId);
}

void PlCursor::close()
{
    if (m_open)
        m_rows->close();
    m_open = false;
}

Interpreter::Interpreter(SqlHost &hostIn, SessionState &stateIn) : host(hostIn), state(stateIn) {}

namespace {

std::string withLine(const Error &error, int line)
{
    std::string text = error.message();
    if (line > 0)
        text += "\n" + oraMessage(6512, {"line " + std::to_string(line)});
    return text;
}

}  // namespace

void Interpreter::runBlock(const Unit &unit, BindMap &binds)
{
    m_unit = &unit;
    m_binds = &binds;
    Scope root;
    m_raiseLine = 0;
    try {
        std::vector<Identifier> labels;
        executeBlock(*unit.block, root, labels);
    } catch (const UserException &error) {
        const int line = m_raiseLine;
        state.lastErrorStack = error.code() == 1 ? oraMessage(6510) : std::string(error.message());
        if (error.code() == 1)
            throw Error(6510, withLine(Error(6510, oraMessage(6510)), line));
        throw Error(error.code(), withLine(error, line));
    } catch (const Error &error) {
        if (error.code() == 1013)
            throw;
        state.lastErrorStack = error.message();
        throw Error(error.code(), withLine(error, m_raiseLine), error.line(), error.column());
    }
}

bool Interpreter::runTrigger(const Unit &unit, const std::string &owner, TriggerFiring &firing)
{
    m_unit = &unit;
    m_triggerUnit = &unit;
    m_trigger = &firing;
    m_binds = nullptr;
    const TriggerDefinition &definition = *unit.trigger;
    std::vector<std::string> names;
    std::vector<TypeRef> types;
    for (const ColumnInfo &column : firing.columns) {
        names.push_back(column.name);
        types.push_back(typeOfColumn(column.type, column.size, column.precision, column.scale, column.sizeInCharacters));
    }
    const TypeRef rowType = recordTypeOf(names, types);
    Scope root;
    Symbol &newRow = root.add(SymbolKind::Variable, definition.newName.name);
    Symbol &oldRow = root.add(SymbolKind::Variable, definition.oldName.name);
    for (Symbol *symbol : {&newRow, &oldRow}) {
        symbol->type = rowType;
        symbol->value = defaultValue(rowType);
    }
    for (size_t i = 0; i < firing.newRow.size() && i < names.size(); ++i)
        newRow.value.record->fields[i].scalar = firing.newRow[i];
    for (size_t i = 0; i < firing.oldRow.size() && i < names.size(); ++i)
        oldRow.value.record->fields[i].scalar = firing.oldRow[i];
    m_newRow = &newRow.value;
    m_oldRow = &oldRow.value;
    const std::string name = owner + "." + unit.name.name.name;
    auto asOwner = host.actAs(owner);
    m_raiseLine = 0;
    try {
        if (definition.when && condition(*definition.when, root) != true)
            return false;
        std::vector<Identifier> labels;
        executeBlock(*unit.block, root, labels);
    } catch (const Error &error) {
        if (error.code() == 1013)
            throw;
        // Lines count from the start of the trigger's block.
        const int line = m_raiseLine > 0 ? m_raiseLine - unit.block->span.line + 1 : 0;
        std::string text = dynamic_cast<const UserException *>(&error) && error.code() == 1
                               ? oraMessage(6510)
                               : std::string(error.message());
        text += "\n" + oraMessage(6512, {"\"" + name + "\", line " + std::to_string(line)}) + "\n" +
                oraMessage(4088, {name});
        throw Error(error.code() == 1 && dynamic_cast<const UserException *>(&error) ? 6510 : error.code(), text);
    }
    if (definition.timing == TriggerTiming::Before && definition.forEachRow && !firing.newRow.empty())
        for (size_t i = 0; i < firing.newRow.size() && i < names.size(); ++i)
            firing.newRow[i] = newRow.value.record->fields[i].scalar;
    return true;
}

// --- blocks

Flow Interpreter::executeBlock(const Block &block, Scope &parent, const std::vector<Identifier> &labels)
{
    Scope scope;
    scope.parent = &parent;
    for (const Identifier &label : labels)
        scope.labels.push_back(label.name);
    declareAll(block.declarations, scope);
    return executeBody(block, scope);
}

Flow Interpreter::executeBody(const Block &block, Scope &scope)
{
    if (block.handlers.empty())
        return executeList(block.statements, scope);
    try {
        return executeList(block.statements, scope);
    } catch (const Error &error) {
        if (error.code() == 1013)
            throw;
        Flow flow = Flow::Normal;
        if (handle(block, scope, error, flow))
            return flow;
        throw;
    }
}

bool Interpreter::handle(const Block &block, Scope &scope, const Error &error, Flow &flow)
{
    for (const ExceptionHandler &handler : block.handlers) {
        if (!handlerMatches(handler, scope, error))
            continue;
        m_raiseLine = 0;
        m_handling.push_back({std::current_exception(), &error});
        try {
            flow = executeList(handler.body, scope);
        } catch (...) {
            m_handling.pop_back();
            throw;
        }
        m_handling.pop_back();
        return true;
    }
    return false;
}

namespace {

// PKG.NAME or SYS.PKG.NAME naming a member of a built-in package: the package and member.
std::optional<std::pair<std::string, std::string>> builtinPackageMember(const std::vector<Identifier> &parts,
                                                                       SessionImpl *session)
{
    const size_t skip = parts.size() == 3 && parts[0].name == "SYS" ? 1 : 0;
    if (parts.size() - skip != 2 || !packages::isPackageName(parts[skip].name, packages::instanceOf(session)))
        return std::nullopt;
    return std::make_pair(parts[skip].name, parts[skip + 1].name);
}

struct PredefinedException {
    const char *name;
    int code;
};

constexpr PredefinedException kPredefined[] = {
    {"NO_DATA_FOUND", 1403},         {"TOO_MANY_ROWS", 1422},        {"ZERO_DIVIDE", 1476},
    {"VALUE_ERROR", 6502},           {"INVALID_NUMBER", 1722},       {"DUP_VAL_ON_INDEX", 1},
    {"INVALID_CURSOR", 1001},        {"CURSOR_ALREADY_OPEN", 6511},  {"CASE_NOT_FOUND", 6592},
    {"COLLECTION_IS_NULL", 6531},    {"SUBSCRIPT_BEYOND_COUNT", 6533}, {"SUBSCRIPT_OUTSIDE_LIMIT", 6532},
    {"PROGRAM_ERROR", 6501},         {"STORAGE_ERROR", 6500},        {"ROWTYPE_MISMATCH", 6504},
    {"TIMEOUT_ON_RESOURCE", 51},     {"LOGIN_DENIED", 1017},         {"NOT_LOGGED_ON", 1012},
    {"SYS_INVALID_ROWID", 1410},     {"ACCESS_INTO_NULL", 6530},
};

}  // namespace

int predefinedExceptionCode(const std::string &name)
{
    for (const auto &known : kPredefined)
        if (name == known.name)
            return known.code;
    return 0;
}

int sqlcodeOf(const Error &error)
{
    if (error.code() == 1403)
        return 100;
    return -error.code();
}

bool Interpreter::handlerMatches(const ExceptionHandler &handler, Scope &scope, const Error &error)
{
    const auto *user = dynamic_cast<const UserException *>(&error);
    for (const auto &name : handler.exceptions) {
        const std::string &last = name->parts.back().name;
        if (name->parts.size() == 1 && last == "OTHERS")
            return true;
        size_t consumed = 0;
        Symbol *symbol = lookupPath(name->parts, scope, consumed);
        if (symbol && symbol->kind == SymbolKind::Exception && consumed == name->parts.size()) {
            if (user && user->identity() == symbol->exceptionId)
                return true;
            if (symbol->exceptionCode != 0 && error.code() == symbol->exceptionCode)
                return true;
            continue;
        }
        if (auto member = builtinPackageMember(name->parts, host.engineSession())) {
            const int code = packages::builtinPackageExceptionCode(member->first, member->second);
            if (code != 0) {
                if (error.code() == code && !user)
                    return true;
                continue;
            }
        }
        if (name->parts.size() == 1 || (name->parts.size() == 2 && name->parts[0].name == "STANDARD")) {
            const int code = predefinedExceptionCode(last);
            if (code != 0 && error.code() == code && !user)
                return true;
            if (code != 0)
                continue;
        }
        undeclared(last, name->span);
    }
    return false;
}

void Interpreter::undeclared(const std::string &name, const sql::SourceSpan &span)
{
    raisePls(201, {name}, {span.line, span.column});
}

void Interpreter::checkBreak()
{
    if (host.breakRequested())
        raise(1013);
}

// --- statement lists

Flow Interpreter::executeList(const StmtList &statements, Scope &scope)
{
    for (const StmtPtr &statement : statements) {
        const Flow flow = execute(*statement, scope);
        if (flow != Flow::Normal)
            return flow;
    }
    return Flow::Normal;
}

Flow Interpreter::execute(const Stmt &statement, Scope &scope)
{
    m_line = statement.span.line;
    checkStack();
    try {
        switch (statement.kind) {
        case StmtKind::Null:
            return Flow::Normal;
        case StmtKind::Assign: {
            const auto &assign = statement.as<AssignStmt>();
            if (!appendInPlace(assign, scope))
                this->assign(*assign.target, evaluate(*assign.value, scope), scope);
            return Flow::Normal;
        }
        case StmtKind::Call:
            call(*statement.as<CallStmt>().call, scope, false);
            return Flow::Normal;
        case StmtKind::If:
            return executeIf(statement.as<IfStmt>(), scope);
        case StmtKind::Case:
            return executeCase(statement.as<CaseStmt>(), scope);
        case StmtKind::Loop:
        case StmtKind::While:
            return executeLoop(statement, scope);
        case StmtKind::ForRange:
            return executeForRange(statement.as<ForRangeStmt>(), scope);
        case StmtKind::ForCursor:
            return executeForCursor(statement.as<ForCursorStmt>(), scope);
        case StmtKind::Exit: {
            const auto &exit = statement.as<ExitStmt>();
            if (exit.when && condition(*exit.when, scope) != true)
                return Flow::Normal;
            m_exitLabel = exit.label ? exit.label->name : std::string();
            return exit.isContinue ? Flow::Continue : Flow::Exit;
        }
        case StmtKind::Return: {
            const auto &ret = statement.as<ReturnStmt>();
            PlValue value;
            if (ret.value)
                value = evaluate(*ret.value, scope);
            m_returnValue = std::move(value);
            m_hasReturnValue = ret.value != nullptr;
            return Flow::Return;
        }
        case StmtKind::Raise:
            executeRaise(statement.as<RaiseStmt>(), scope);
            return Flow::Normal;
        case StmtKind::Open:
            executeOpen(statement.as<OpenStmt>(), scope);
            return Flow::Normal;
        case StmtKind::Fetch:
            executeFetch(statement.as<FetchStmt>(), scope);
            return Flow::Normal;
        case StmtKind::Close:
            executeClose(statement.as<CloseStmt>(), scope);
            return Flow::Normal;
        case StmtKind::ExecuteImmediate:
            executeImmediate(statement.as<ExecuteImmediateStmt>(), scope);
            return Flow::Normal;
        case StmtKind::Sql:
            executeSql(statement.as<SqlStmt>(), scope);
            return Flow::Normal;
        case StmtKind::Block:
            return executeBlock(*statement.as<BlockStmt>().block, scope, statement.labels);
        case StmtKind::Forall: {
            const auto &forall = statement.as<ForallStmt>();
            const Value low = scalar(*forall.low, scope);
            const Value high = scalar(*forall.high, scope);
            if (low.isNull() || high.isNull())
                valueError();
            Scope loopScope;
            loopScope.parent = &scope;
            Symbol &index = loopScope.add(SymbolKind::Variable, forall.index.name);
            index.type = integerType();
            index.constant = true;
            int64_t total = 0;
            // RETURNING BULK COLLECT INTO gathers the rows of every round.
            struct Rounds {
                bool &appends;
                ~Rounds() { appends = false; }
            } rounds{m_forallAppends};
            for (int64_t i = low.asNumber().isInteger ? low.asNumber().integer : static_cast<int64_t>(low.asNumber().real);
                 i <= (high.asNumber().isInteger ? high.asNumber().integer : static_cast<int64_t>(high.asNumber().real));
                 ++i) {
                index.value = Value::integer(i);
                executeSql(*forall.statement, loopScope);
                m_forallAppends = true;
                total += m_sqlRowCount;
            }
            m_sqlRowCount = total;
            return Flow::Normal;
        }
        case StmtKind::Goto:
            raise(3001, {"GOTO"});
        case StmtKind::PipeRow:
            raisePls(629);
        }
    } catch (const Error &) {
        if (m_raiseLine == 0)
            m_raiseLine = statement.span.line;
        throw;
    }
    return Flow::Normal;
}

Flow Interpreter::executeIf(const IfStmt &statement, Scope &scope)
{
    for (const ConditionalBranch &branch : statement.branches)
        if (condition(*branch.condition, scope) == true)
            return executeList(branch.body, scope);
    return executeList(statement.elseBody, scope);
}

Flow Interpreter::executeCase(const CaseStmt &statement, Scope &scope)
{
    Value selector;
    if (statement.selector)
        selector = scalar(*statement.selector, scope);
    for (const ConditionalBranch &when : statement.whens) {
        bool matches;
        if (statement.selector) {
            const Value candidate = scalar(*when.condition, scope);
            if (selector.type() == OraType::Boolean || candidate.type() == OraType::Boolean)
                matches = !selector.isNull() && !candidate.isNull() && selector.asBool() == candidate.asBool();
            else
                matches = compare(selector, candidate, context()) == 0;
        } else {
            matches = condition(*when.condition, scope) == true;
        }
        if (matches)
            return executeList(when.body, scope);
    }
    if (!statement.hasElse)
        raise(6592);
    return executeList(statement.elseBody, scope);
}

namespace {

bool labelled(const Stmt &loop, const std::string &label)
{
    for (const Identifier &own : loop.labels)
        if (own.name == label)
            return true;
    return false;
}

}  // namespace

// Runs one pass of a loop body; `stop` is set when the loop ends here. The flow returned
// is what the enclosing statement list must do.
Flow Interpreter::loopBody(const StmtList &body, const Stmt &loop, Scope &scope, bool &stop)
{
    checkBreak();
    const Flow flow = executeList(body, scope);
    stop = false;
    switch (flow) {
    case Flow::Normal:
        return Flow::Normal;
    case Flow::Return:
        stop = true;
        return Flow::Return;
    case Flow::Exit:
        stop = true;
        if (m_exitLabel.empty() || labelled(loop, m_exitLabel)) {
            m_exitLabel.clear();
            return Flow::Normal;
        }
        return Flow::Exit;
    case Flow::Continue:
        if (m_exitLabel.empty() || labelled(loop, m_exitLabel)) {
            m_exitLabel.clear();
            return Flow::Normal;
        }
        stop = true;
        return Flow::Continue;
    }
    return Flow::Normal;
}

Flow Interpreter::executeLoop(const Stmt &statement, Scope &scope)
{
    const bool isWhile = statement.kind == StmtKind::While;
    const StmtList &body = isWhile ? statement.as<WhileStmt>().body : statement.as<LoopStmt>().body;
    for (;;) {
        if (isWhile && condition(*statement.as<WhileStmt>().condition, scope) != true)
            return Flow::Normal;
        bool stop = false;
        const Flow flow = loopBody(body, statement, scope, stop);
        if (stop)
            return flow;
    }
}

namespace {

int64_t loopBound(const Value &value)
{
    if (value.isNull())
        valueError();
    const Number &number = value.asNumber();
    return number.isInteger ? number.integer : static_cast<int64_t>(std::llround(number.real));
}

}  // namespace

Flow Interpreter::executeForRange(const ForRangeStmt &statement, Scope &scope)
{
    const int64_t low = loopBound(coerceScalar(scalar(*statement.low, scope), *integerType(), context()));
    const int64_t high = loopBound(coerceScalar(scalar(*statement.high, scope), *integerType(), context()));
    Scope loopScope;
    loopScope.parent = &scope;
    Symbol &index = loopScope.add(SymbolKind::Variable, statement.variable.name);
    index.type = integerType();
    index.constant = true;
    for (int64_t i = statement.reverse ? high : low; statement.reverse ? i >= low : i <= high;
         statement.reverse ? --i : ++i) {
        index.value.scalar = Value::integer(i);
        bool stop = false;
        const Flow flow = loopBody(statement.body, statement, loopScope, stop);
        if (stop)
            return flow;
    }
    return Flow::Normal;
}

Flow Interpreter::executeForCursor(const ForCursorStmt &statement, Scope &scope)
{
    std::shared_ptr<PlCursor> cursor;
    CursorSlot *slot = nullptr;
    if (statement.query) {
        cursor = openQuery(queryTemplate(*statement.query, *m_unit, scope, true), scope);
    } else {
        slot = cursorOf(*statement.cursor, scope);
        if (!slot)
            undeclared(statement.cursor->kind == sql::ExprKind::Name ? statement.cursor->as<sql::NameExpr>().parts.back().name
                                                                      : std::string("CURSOR"),
                       statement.cursor->span);
        cursor = openDeclared(*slot, *statement.cursor, scope);
    }
    Scope loopScope;
    loopScope.parent = &scope;
    Symbol &record = loopScope.add(SymbolKind::Variable, statement.record.name);
    std::vector<std::string> names;
    std::vector<TypeRef> types;
    for (const ColumnInfo &column : cursor->columns()) {
        names.push_back(column.name);
        types.push_back(typeOfColumn(column.type, 0, 0, 0));
    }
    record.type = recordTypeOf(names, types);
    record.value = defaultValue(record.type);
    std::vector<Value> row;
    Flow result = Flow::Normal;
    try {
        while (cursor->fetch(row)) {
            for (size_t i = 0; i < row.size() && i < record.value.record->fields.size(); ++i)
                record.value.record->fields[i].scalar = row[i];
            bool stop = false;
            const Flow flow = loopBody(statement.body, statement, loopScope, stop);
            if (stop) {
                result = flow;
                break;
            }
        }
    } catch (...) {
        cursor->close();
        throw;
    }
    cursor->close();
    return result;
}

void Interpreter::executeRaise(const RaiseStmt &statement, Scope &scope)
{
    if (!statement.exception) {
        if (m_handling.empty())
            raisePls(367);
        std::rethrow_exception(m_handling.back().first);
    }
    const auto &parts = statement.exception->as<sql::NameExpr>().parts;
    size_t consumed = 0;
    Symbol *symbol = lookupPath(parts, scope, consumed);
    if (symbol && symbol->kind == SymbolKind::Exception && consumed == parts.size()) {
        if (symbol->exceptionCode != 0)
            throw UserException(symbol->exceptionId, symbol->exceptionCode, oraMessage(symbol->exceptionCode));
        throw UserException(symbol->exceptionId, 1, "User-Defined Exception");
    }
    int code = predefinedExceptionCode(parts.back().name);
    if (auto member = builtinPackageMember(parts, host.engineSession()))
        code = packages::builtinPackageExceptionCode(member->first, member->second);
    if (code != 0)
        raise(code);
    undeclared(parts.back().name, statement.exception->span);
}

// --- declarations

void Interpreter::declareAll(const std::vector<DeclarationPtr> &declarations, Scope &scope)
{
    for (const DeclarationPtr &declaration : declarations)
        declare(*declaration, scope);
}

void Interpreter::declare(const Declaration &declaration, Scope &scope)
{
    switch (declaration.kind) {
    case DeclarationKind::Variable: {
        const auto &variable = declaration.as<VariableDeclaration>();
        TypeRef type = resolveType(*variable.type, scope, variable.typeLink);
        if (variable.notNull && !type->notNull) {
            auto copy = std::make_shared<PlType>(*type);
            copy->notNull = true;
            type = copy;
        }
        PlValue value = variable.initialValue ? coerce(evaluate(*variable.initialValue, scope), type, context())
                                              : defaultValue(type);
        if (type->notNull && !variable.initialValue)
            raisePls(218);
        Symbol &symbol = scope.add(SymbolKind::Variable, declaration.name.name);
        symbol.type = type;
        symbol.value = std::move(value);
        symbol.constant = variable.constant;
        return;
    }
    case DeclarationKind::Exception: {
        Symbol &symbol = scope.add(SymbolKind::Exception, declaration.name.name);
        symbol.exceptionId = &declaration;
        return;
    }
    case DeclarationKind::Cursor: {
        const auto &cursor = declaration.as<CursorDeclaration>();
        Symbol *existing = scope.findLocal(declaration.name.name);
        if (existing && existing->kind == SymbolKind::Cursor && cursor.query) {
            existing->cursor->declaration = &cursor;
            existing->cursor->unit = m_unit;
            return;
        }
        Symbol &symbol = scope.add(SymbolKind::Cursor, declaration.name.name);
        symbol.cursor = std::make_shared<CursorSlot>();
        symbol.cursor->declaration = &cursor;
        symbol.cursor->scope = &scope;
        symbol.cursor->unit = m_unit;
        return;
    }
    case DeclarationKind::Type: {
        Symbol &symbol = scope.add(SymbolKind::Type, declaration.name.name);
        symbol.type = buildType(declaration.as<TypeDeclaration>(), scope);
        return;
    }
    case DeclarationKind::Subtype: {
        const auto &subtype = declaration.as<SubtypeDeclaration>();
        auto type = std::make_shared<PlType>(*resolveType(*subtype.base, scope));
        type->notNull = type->notNull || subtype.notNull;
        Symbol &symbol = scope.add(SymbolKind::Type, declaration.name.name);
        symbol.type = type;
        return;
    }
    case DeclarationKind::Pragma: {
        const auto &pragma = declaration.as<PragmaDeclaration>();
        if (pragma.name.name == "EXCEPTION_INIT" && pragma.arguments.size() == 2 &&
            pragma.arguments[0]->kind == sql::ExprKind::Name) {
            Symbol *symbol = lookup(pragma.arguments[0]->as<sql::NameExpr>().parts.back().name, scope);
            if (symbol && symbol->kind == SymbolKind::Exception) {
                const Value code = scalar(*pragma.arguments[1], scope);
                if (!code.isNull())
                    symbol->exceptionCode = static_cast<int>(-code.asNumber().toDouble());
            }
        }
        return;
    }
    case DeclarationKind::Subprogram: {
        const auto &subprogram = *declaration.as<SubprogramDeclaration>().subprogram;
        Symbol *symbol = scope.findLocal(declaration.name.name);
        if (!symbol || symbol->kind != SymbolKind::Subprogram)
            symbol = &scope.add(SymbolKind::Subprogram, declaration.name.name);
        SubprogramRef ref{&subprogram, &scope, m_unit, scope.package};
        for (SubprogramRef &existing : symbol->overloads) {
            if (existing.declaration->parameters.size() == subprogram.parameters.size() &&
                !existing.declaration->body && subprogram.body) {
                existing = ref;  // the body of a forward declaration
                return;
            }
        }
        symbol->overloads.push_back(ref);
        return;
    }
    }
}

TypeRef Interpreter::buildType(const TypeDeclaration &declaration, Scope &scope)
{
    auto type = std::make_shared<PlType>();
    type->name = declaration.name.name;
    switch (declaration.typeKind) {
    case TypeDeclarationKind::Record:
        type->kind = TypeKind::Record;
        for (const RecordField &field : declaration.fields) {
            type->fieldNames.push_back(field.name.name);
            type->fieldTypes.push_back(resolveType(*field.type, scope));
        }
        break;
    case TypeDeclarationKind::Table:
        type->kind = declaration.indexBy ? TypeKind::AssocArray : TypeKind::NestedTable;
        type->element = resolveType(*declaration.elementType, scope);
        if (declaration.indexBy) {
            const TypeRef key = resolveType(*declaration.indexBy, scope);
            type->stringKeys = key->scalar != OraType::Number;
        }
        break;
    case TypeDeclarationKind::Varray: {
        type->kind = TypeKind::Varray;
        type->element = resolveType(*declaration.elementType, scope);
        const Value limit = scalar(*declaration.varraySize, scope);
        type->limit = limit.isNull() ? 0 : static_cast<int64_t>(limit.asNumber().toDouble());
        break;
    }
    case TypeDeclarationKind::RefCursor:
        return refCursorType();
    }
    return type;
}

namespace {

// National types count characters always; the others when declared (n CHAR).
bool measuredInCharacters(const sql::DataType &type)
{
    return type.semantics == sql::LengthSemantics::Char || type.name == sql::TypeName::NVarchar2 ||
           type.name == sql::TypeName::NChar;
}

}  // namespace

TypeRef Interpreter::resolveType(const sql::DataType &type, Scope &scope, const std::optional<Identifier> &link)
{
    auto made = std::make_shared<PlType>();
    switch (type.name) {
    case sql::TypeName::Number:
        made->scalar = OraType::Number;
        made->precision = type.precision;
        made->scale = type.scale;
        if (type.precision && !type.scale)
            made->scale = 0;
        break;
    case sql::TypeName::Integer:
        made->scalar = OraType::Number;
        made->integerOnly = true;
        break;
    case sql::TypeName::Float:
        made->scalar = OraType::Number;
        break;
    case sql::TypeName::Varchar2:
    case sql::TypeName::Varchar:
    case sql::TypeName::NVarchar2:
        made->scalar = OraType::Varchar2;
        made->length = type.length.value_or(0);
        made->lengthInCharacters = measuredInCharacters(type);
        break;
    case sql::TypeName::Char:
    case sql::TypeName::NChar:
        made->scalar = OraType::Char;
        made->length = type.length.value_or(1);
        made->lengthInCharacters = measuredInCharacters(type);
        break;
    case sql::TypeName::Date: made->scalar = OraType::Date; break;
    case sql::TypeName::Timestamp:
        made->scalar = OraType::Timestamp;
        made->scale = type.fractionalSeconds.value_or(6);
        break;
    case sql::TypeName::IntervalDayToSecond:
        made->scalar = OraType::IntervalDS;
        made->scale = type.fractionalSeconds.value_or(6);
        break;
    case sql::TypeName::IntervalYearToMonth: made->scalar = OraType::Varchar2; break;
    case sql::TypeName::Long: made->scalar = OraType::Long; break;
    case sql::TypeName::Clob:
    case sql::TypeName::NClob: made->scalar = OraType::Clob; break;
    case sql::TypeName::Blob: made->scalar = OraType::Blob; break;
    case sql::TypeName::Raw:
        made->scalar = OraType::Raw;
        made->length = type.length.value_or(0);
        break;
    case sql::TypeName::LongRaw: made->scalar = OraType::LongRaw; break;
    case sql::TypeName::RowId: made->scalar = OraType::Varchar2; break;
    case sql::TypeName::Other: {
        const auto &parts = type.otherName;
        if (type.typeAttribute.empty() && parts.size() == 1) {
            const std::string &word = parts[0].name;
            if (word == "PLS_INTEGER" || word == "BINARY_INTEGER" || word == "NATURAL" || word == "NATURALN" ||
                word == "POSITIVE" || word == "POSITIVEN" || word == "SIGNTYPE" || word == "SIMPLE_INTEGER")
                return integerType();
            if (word == "BOOLEAN")
                return booleanType();
            if (word == "SYS_REFCURSOR")
                return refCursorType();
            if (word == "STRING" || word == "NVARCHAR" || word == "VARCHAR2") {
                made->scalar = OraType::Varchar2;
                made->length = type.length.value_or(0);
                made->lengthInCharacters = word == "NVARCHAR" || measuredInCharacters(type);
                break;
            }
            if (word == "BINARY_FLOAT" || word == "BINARY_DOUBLE" || word == "DOUBLE" || word == "REAL" ||
                word == "DECIMAL")
                return scalarType(OraType::Number);
        }
        if (type.typeAttribute.empty()) {
            size_t consumed = 0;
            Symbol *symbol = lookupPath(parts, scope, consumed);
            if (symbol && symbol->kind == SymbolKind::Type && consumed == parts.size())
                return symbol->type;
            if (auto member = builtinPackageMember(parts, host.engineSession()))
                if (TypeRef declared = packages::builtinPackageType(member->first, member->second))
                    return declared;
            undeclared(parts.back().name, type.span);
        }
        size_t consumed = 0;
        Symbol *symbol = lookupPath(parts, scope, consumed);
        if (symbol && (symbol->kind == SymbolKind::Variable) && type.typeAttribute == "TYPE") {
            TypeRef found = symbol->type;
            PlValue *value = &symbol->value;
            if (consumed < parts.size())
                fieldPlace(value, found, parts, consumed, type.span);
            auto copy = std::make_shared<PlType>(*found);
            copy->notNull = false;
            return copy;
        }
        if (symbol && symbol->kind == SymbolKind::Cursor && type.typeAttribute == "ROWTYPE") {
            auto dynamic = std::make_shared<PlType>();
            dynamic->kind = TypeKind::Record;
            dynamic->name = "PL/SQL RECORD";
            return dynamic;  // fields come with the first fetch
        }
        if (symbol && symbol->kind == SymbolKind::Variable && type.typeAttribute == "ROWTYPE")
            return symbol->type;
        // table%ROWTYPE, table.column%TYPE, schema.table.column%TYPE
        sql::ObjectName table;
        const bool columnType = type.typeAttribute == "TYPE";
        const size_t tableParts = columnType ? parts.size() - 1 : parts.size();
        if (tableParts < 1 || tableParts > 2)
            undeclared(parts.back().name, type.span);
        if (tableParts == 2)
            table.schema = parts[0];
        table.name = parts[tableParts - 1];
        table.dbLink = link;
        const auto columns = host.describeTable(table);
        if (!columns)
            undeclared(parts[0].name, type.span);
        if (!columnType) {
            std::vector<std::string> names;
            std::vector<TypeRef> types;
            for (const ColumnInfo &column : *columns) {
                names.push_back(column.name);
                types.push_back(typeOfColumn(column.type, column.size, column.precision, column.scale, column.sizeInCharacters));
            }
            return recordTypeOf(names, types);
        }
        for (const ColumnInfo &column : *columns)
            if (column.name == parts.back().name)
                return typeOfColumn(column.type, column.size, column.precision, column.scale, column.sizeInCharacters);
        undeclared(parts.back().name, type.span);
    }
    }
    made->name = typeName(made->scalar);
    return made;
}

// --- cursors

std::shared_ptr<PlCursor> Interpreter::openQuery(const SqlTemplate &sqlTemplate, Scope &scope)
{
    Statement &statement = bindTemplate(sqlTemplate, scope);
    return std::make_shared<PlCursor>(statement.executeToCursor(), sqlTemplate.hiddenRowid);
}

CursorSlot *Interpreter::cursorOf(const sql::Expr &expr, Scope &scope)
{
    const std::vector<Identifier> *parts = nullptr;
    if (expr.kind == sql::ExprKind::Name)
        parts = &expr.as<sql::NameExpr>().parts;
    else if (expr.kind == sql::ExprKind::FunctionCall)
        parts = &expr.as<sql::FunctionCallExpr>().name;
    if (parts) {
        size_t consumed = 0;
        Symbol *symbol = resolve(expr, *parts, scope, consumed);
        if (symbol && symbol->kind == SymbolKind::Cursor && consumed == parts->size())
            return symbol->cursor.get();
    }
    return nullptr;
}

void Interpreter::executeOpen(const OpenStmt &statement, Scope &scope)
{
    if (statement.forQuery || statement.forText) {
        std::shared_ptr<PlCursor> cursor;
        if (statement.forQuery) {
            cursor = openQuery(queryTemplate(*statement.forQuery, *m_unit, scope, true), scope);
        } else {
            const Value text = scalar(*statement.forText, scope);
            Statement &prepared = host.prepare(text.isNull() ? std::string() : text.asText());
            const auto &names = prepared.bindNames();
            for (size_t i = 0; i < names.size() && i < statement.usingArguments.size(); ++i)
                prepared.bind(names[i], scalar(*statement.usingArguments[i].value, scope));
            prepared.execute();
            cursor = std::make_shared<PlCursor>(prepared.cursor(), false);
        }
        assign(*statement.cursor, PlValue(Value::cursor(cursor)), scope);
        return;
    }
    auto slot = cursorOf(*statement.cursor, scope);
    if (!slot)
        undeclared(statement.cursor->kind == sql::ExprKind::Name ? statement.cursor->as<sql::NameExpr>().parts.back().name
                                                                  : std::string("CURSOR"),
                   statement.cursor->span);
    openDeclared(*slot, *statement.cursor, scope);
}

void Interpreter::setParameterType(CursorSlot &slot, size_t index, TypeRef &type)
{
    const sql::DataType &declared = *slot.declaration->parameters[index].type;
    if (!declared.typeAttribute.empty() || declared.name == sql::TypeName::Other) {
        type = resolveType(declared, *slot.scope);
        return;
    }
    if (slot.parameterTypes.size() <= index)
        slot.parameterTypes.resize(slot.declaration->parameters.size());
    TypeRef &known = slot.parameterTypes[index];
    if (!known)
        known = resolveType(declared, *slot.scope);
    if (type != known)  // a kept parameter has it from the last open
        type = known;
}

namespace {

// The scope a cursor's parameters live in while it opens: the slot's kept one when it is free
// and every parameter gets its value from an argument (a default value is evaluated in the
// scope and must not see the parameters after it), else one of its own.
class ParameterScope {
public:
    explicit ParameterScope(CursorSlot &slot) : m_slot(slot)
    {
        const bool keepable = std::none_of(slot.declaration->parameters.begin(), slot.declaration->parameters.end(),
                                           [](const auto &parameter) { return parameter.defaultValue != nullptr; });
        if (!keepable || slot.parameterScopeInUse) {
            m_own = std::make_unique<Scope>();
            m_own->parent = slot.scope;
            return;
        }
        if (!slot.parameterScope) {
            slot.parameterScope = std::make_unique<Scope>();
            slot.parameterScope->parent = slot.scope;
        }
        // An open that failed while evaluating its arguments may have left it part filled.
        auto &symbols = slot.parameterScope->symbols;
        m_reused = symbols.size() == slot.declaration->parameters.size();
        if (!m_reused)
            slot.parameterScope->removeSymbols();
        slot.parameterScopeInUse = true;
    }
    ~ParameterScope()
    {
        if (!m_own)
            m_slot.parameterScopeInUse = false;
    }
    ParameterScope(const ParameterScope &) = delete;
    ParameterScope &operator=(const ParameterScope &) = delete;

    Scope &scope() { return m_own ? *m_own : *m_slot.parameterScope; }
    // The parameters' symbols are there from an earlier open, in declaration order.
    bool reused() const { return m_reused; }

private:
    CursorSlot &m_slot;
    std::unique_ptr<Scope> m_own;
    bool m_reused = false;
};

// An argument's value `value` into a cursor's parameter: a scalar is converted where it lies.
void setParameterValue(PlValue &parameter, PlValue &value, const TypeRef &type, const FunctionContext &context)
{
    const bool scalar = type->kind == TypeKind::Scalar || type->kind == TypeKind::RefCursor;
    if (!scalar || value.record || value.collection) {
        parameter = coerce(value, type, context);
        return;
    }
    coerceScalarInPlace(value.scalar, *type, context);
    parameter.scalar = std::move(value.scalar);
    parameter.record.reset();
    parameter.collection.reset();
}

}  // namespace

const std::shared_ptr<PlCursor> &Interpreter::openDeclared(CursorSlot &slot, const sql::Expr &cursorExpr, Scope &scope)
{
    if (slot.open && slot.open->isOpen())
        raise(6511);
    ParameterScope parameterScope(slot);
    Scope &cursorScope = parameterScope.scope();
    const auto &parameters = slot.declaration->parameters;
    const std::vector<sql::Argument> *args = nullptr;
    if (cursorExpr.kind == sql::ExprKind::FunctionCall)
        args = &cursorExpr.as<sql::FunctionCallExpr>().args;
    for (size_t i = 0; i < parameters.size(); ++i) {
        Symbol &parameter = parameterScope.reused() ? *cursorScope.symbols[i]
                                                    : cursorScope.add(SymbolKind::Variable, parameters[i].name.name);
        setParameterType(slot, i, parameter.type);
        PlValue value = args && i < args->size()         ? evaluate(*(*args)[i].value, scope)
                        : parameters[i].defaultValue ? evaluate(*parameters[i].defaultValue, cursorScope)
                                                     : PlValue();
        setParameterValue(parameter.value, value, parameter.type, context());
    }
    const Unit *saved = m_unit;
    m_unit = slot.unit;
    try {
        const SqlTemplate &query = queryTemplate(*slot.declaration->query, *slot.unit, cursorScope, true);
        Statement &statement = bindTemplate(query, cursorScope);
        // A cursor opened per row takes the objects of its last open again when nothing else
        // holds them (the binds' values may have opened it meanwhile; a FOR loop holds its own).
        if (slot.open && !slot.open->isOpen() && slot.open.use_count() == 1)
            slot.open->reopen(statement.executeToCursor(slot.open->takeRows()), query.hiddenRowid);
        else
            slot.open = std::make_shared<PlCursor>(statement.executeToCursor(), query.hiddenRowid);
    } catch (...) {
        m_unit = saved;
        throw;
    }
    m_unit = saved;
    return slot.open;
}

void Interpreter::executeFetch(const FetchStmt &statement, Scope &scope)
{
    std::shared_ptr<PlCursor> cursor;
    if (auto slot = cursorOf(*statement.cursor, scope)) {
        cursor = slot->open;
    } else {
        const Value value = scalar(*statement.cursor, scope);
        if (!value.isNull() && value.type() == OraType::RefCursor)
            cursor = std::dynamic_pointer_cast<PlCursor>(value.asCursor());
        if (!value.isNull() && !cursor && value.type() == OraType::RefCursor)
            cursor = std::make_shared<PlCursor>(value.asCursor(), false);
    }
    if (!cursor || !cursor->isOpen())
        raise(1001);
    if (statement.bulkCollect) {
        int64_t limit = -1;
        if (statement.limit) {
            const Value l = scalar(*statement.limit, scope);
            limit = l.isNull() ? -1 : static_cast<int64_t>(l.asNumber().toDouble());
        }
        // Each target is a collection: column i goes to target i (or a collection of records).
        std::vector<PlValue *> targets;
        std::vector<TypeRef> types;
        for (const auto &target : statement.into) {
            TypeRef type;
            PlValue *p = place(*target, scope, type, true);
            if (!p->collection)
                raisePls(497);
            p->collection->elements.clear();
            p->collection->isNull = false;
            targets.push_back(p);
            types.push_back(type);
        }
        std::vector<Value> row;
        int64_t n = 0;
        while ((limit < 0 || n < limit) && cursor->fetch(row)) {
            ++n;
            if (targets.size() == 1 && targets[0]->collection->type->element->kind == TypeKind::Record) {
                const TypeRef &elementType = targets[0]->collection->type->element;
                PlValue element = defaultValue(elementType);
                for (size_t i = 0; i < row.size() && i < element.record->fields.size(); ++i)
                    element.record->fields[i] = coerce(row[i], elementType->fieldTypes[i], context());
                targets[0]->collection->elements[CollectionKey(n)] = std::move(element);
                continue;
            }
            for (size_t i = 0; i < targets.size() && i < row.size(); ++i)
                targets[i]->collection->elements[CollectionKey(n)] =
                    coerce(row[i], targets[i]->collection->type->element, context());
        }
        return;
    }
    bool gotRow = false;
    fetchInto(*cursor, statement.into, scope, gotRow);
}

void Interpreter::fetchInto(PlCursor &cursor, const std::vector<sql::ExprPtr> &targets, Scope &scope, bool &gotRow)
{
    std::vector<Value> row;
    gotRow = cursor.fetch(row);
    if (!gotRow)
        return;  // the targets keep their values, as Oracle leaves them
    // A FETCH names a record or a few variables: their list is made without the heap.
    constexpr size_t kFew = 16;
    if (targets.size() <= kFew) {
        std::array<const sql::Expr *, kFew> few;  // the first targets.size() are set
        for (size_t i = 0; i < targets.size(); ++i)
            few[i] = targets[i].get();
        assignRow(row, cursor.visibleColumns(), std::span(few.data(), targets.size()), scope);
        return;
    }
    std::vector<const sql::Expr *> plain;
    for (const auto &target : targets)
        plain.push_back(target.get());
    assignRow(row, cursor.visibleColumns(), plain, scope);
}

void Interpreter::assignRow(std::vector<Value> &row, std::span<const ColumnInfo> columns,
                            std::span<const sql::Expr *const> targets,
                            Scope &scope)
{
    if (targets.size() == 1) {
        TypeRef type;
        PlValue *target = place(*targets[0], scope, type, true);
        if (type && type->kind == TypeKind::Record) {
            if (type->fieldTypes.empty() && !row.empty()) {
                // A cursor%ROWTYPE record takes its shape from the first row.
                std::vector<std::string> names;
                std::vector<TypeRef> types;
                for (const ColumnInfo &column : columns) {
                    names.push_back(column.name);
                    types.push_back(typeOfColumn(column.type, 0, 0, 0));
                }
                TypeRef shaped = recordTypeOf(names, types);
                *target = defaultValue(shaped);
                // The variable's declared type follows, so later field access resolves.
                for (Scope *s = &scope; s; s = s->parent)
                    for (auto &symbol : s->symbols)
                        if (&symbol->value == target)
                            symbol->type = shaped;
                type = shaped;
            }
            if (type->fieldTypes.size() != row.size())
                raise(6504);
            // The row is ours: its values move into the fields.
            const FunctionContext &functionContext = context();
            for (size_t i = 0; i < row.size(); ++i) {
                const TypeRef &fieldType = type->fieldTypes[i];
                PlValue &field = target->record->fields[i];
                if (fieldType->kind == TypeKind::Scalar && !field.record && !field.collection) {
                    coerceScalarInPlace(row[i], *fieldType, functionContext);
                    field.scalar = std::move(row[i]);
                } else
                    field = coerce(row[i], fieldType, functionContext);
            }
            return;
        }
        if (row.size() == 1 && target != &m_bindScratch && type && type->kind == TypeKind::Scalar && !target->record &&
            !target->collection) {
            // One scalar variable, found once: the row's value is fitted and moved in, as
            // assign() does, without finding the variable again.
            coerceScalarInPlace(row[0], *type, context());
            target->scalar = std::move(row[0]);
            return;
        }
    }
    if (targets.size() != row.size())
        targets.size() > row.size() ? raisePls(394) : raise(947);
    for (size_t i = 0; i < row.size(); ++i)
        assign(*targets[i], row[i], scope);
}

void Interpreter::executeClose(const CloseStmt &statement, Scope &scope)
{
    if (auto slot = cursorOf(*statement.cursor, scope)) {
        if (!slot->open || !slot->open->isOpen())
            raise(1001);
        slot->open->close();
        return;
    }
    const Value value = scalar(*statement.cursor, scope);
    if (value.isNull() || value.type() != OraType::RefCursor || !value.asCursor()->isOpen())
        raise(1001);
    value.asCursor()->close();
}

// --- embedded SQL

void Interpreter::executeSql(const SqlStmt &statement, Scope &scope)
{
    const auto &sqlTemplate = this->sqlTemplate(*statement.statement, *m_unit, scope);
    Statement &prepared = bindTemplate(*sqlTemplate, scope);
    if (!sqlTemplate->currentOfCursor.empty()) {
        size_t consumed = 0;
        Symbol *symbol = lookupPath({Identifier{sqlTemplate->currentOfCursor, false, {}}}, scope, consumed);
        Value rowid;
        if (symbol && symbol->kind == SymbolKind::Cursor && symbol->cursor->open)
            rowid = symbol->cursor->open->currentRowid();
        else if (symbol && symbol->kind == SymbolKind::Variable && !symbol->value.scalar.isNull() &&
                 symbol->value.scalar.type() == OraType::RefCursor)
            if (auto cursor = std::dynamic_pointer_cast<PlCursor>(symbol->value.scalar.asCursor()))
                rowid = cursor->currentRowid();
        if (rowid.isNull())
            raise(1410);
        prepared.bind(sqlTemplate->currentOfBind, rowid);
    }
    for (const auto &[bind, target] : sqlTemplate->returning)
        prepared.bind(bind, Value::null(OraType::Varchar2));
    if (!sqlTemplate->returning.empty())
        prepared.setSingleRowReturning(!sqlTemplate->bulkCollect);
    if (sqlTemplate->isQuery && !sqlTemplate->bulkCollect) {
        // SELECT ... INTO: one row, or NO_DATA_FOUND / TOO_MANY_ROWS.
        TemplateBuffer rowBuffer(sqlTemplate->row, sqlTemplate->rowInUse);
        std::vector<Value> &row = rowBuffer.values();
        const int rows = prepared.executeForRow(row);
        m_sqlExecuted = true;
        m_sqlRowCount = rows;
        if (rows == 0)
            raise(1403);
        if (rows > 1)
            raise(1422);
        assignRow(row, prepared.columns(), sqlTemplate->into, scope);
        return;
    }
    prepared.execute();
    m_sqlExecuted = true;
    if (sqlTemplate->isQuery) {
        std::shared_ptr<Cursor> rows = prepared.cursor();
        std::vector<Value> row;
        if (sqlTemplate->bulkCollect) {
            PlCursor cursor(rows, false);
            std::vector<PlValue *> targets = bulkTargets(sqlTemplate->into, scope, false);
            int64_t n = 0;
            while (cursor.fetch(row)) {
                ++n;
                const TypeRef &elementType = targets[0]->collection->type->element;
                if (targets.size() == 1 && elementType->kind == TypeKind::Record) {
                    PlValue element = defaultValue(elementType);
                    for (size_t i = 0; i < row.size() && i < element.record->fields.size(); ++i)
                        element.record->fields[i] = coerce(row[i], elementType->fieldTypes[i], context());
                    targets[0]->collection->elements[CollectionKey(n)] = std::move(element);
                    continue;
                }
                for (size_t i = 0; i < targets.size() && i < row.size(); ++i)
                    targets[i]->collection->elements[CollectionKey(n)] =
                        coerce(row[i], targets[i]->collection->type->element, context());
            }
            m_sqlRowCount = n;
            return;
        }
    }
    m_sqlRowCount = prepared.rowsProcessed();
    if (sqlTemplate->bulkCollect) {
        collectReturned(prepared, sqlTemplate->returning, scope, m_forallAppends);
        return;
    }
    for (const auto &[bind, target] : sqlTemplate->returning)
        assign(*target, prepared.boundValue(bind), scope);
}

// BULK COLLECT INTO targets: the collections, emptied unless `keep`.
std::vector<PlValue *> Interpreter::bulkTargets(const std::vector<const sql::Expr *> &into, Scope &scope, bool keep)
{
    std::vector<PlValue *> targets;
    for (const sql::Expr *target : into) {
        TypeRef type;
        PlValue *p = place(*target, scope, type, true);
        if (!p->collection)
            raisePls(497);
        if (!keep)
            p->collection->elements.clear();
        p->collection->isNull = false;
        targets.push_back(p);
    }
    return targets;
}

// RETURNING ... BULK COLLECT INTO: every changed row's values, after what the collections hold
// when `append` (FORALL's later rounds).
void Interpreter::collectReturned(const Statement &prepared,
                                  const std::vector<std::pair<std::string, const sql::Expr *>> &returning,
                                  Scope &scope, bool append)
{
    std::vector<const sql::Expr *> into;
    for (const auto &[bind, target] : returning)
        into.push_back(target);
    const std::vector<PlValue *> targets = bulkTargets(into, scope, append);
    for (size_t i = 0; i < targets.size(); ++i) {
        Collection &collection = *targets[i]->collection;
        auto n = static_cast<int64_t>(collection.elements.size());
        for (const Value &value : prepared.returnedValues(returning[i].first))
            collection.elements[CollectionKey(++n)] = coerce(value, collection.type->element, context());
    }
}

void Interpreter::executeImmediate(const ExecuteImmediateStmt &statement, Scope &scope)
{
    const Value text = scalar(*statement.text, scope);
    if (text.isNull())
        raise(900);
    Statement &prepared = host.prepare(text.asText());
    const auto &names = prepared.bindNames();
    // Binds take the USING values by position; a name used twice in a PL/SQL block is
    // bound once, in SQL each occurrence would take its own value (rare in practice).
    std::vector<std::pair<std::string, const UsingArgument *>> outs;
    if (names.size() > statement.usingArguments.size() + statement.returningInto.size())
        raise(1008);
    for (size_t i = 0; i < names.size() && i < statement.usingArguments.size(); ++i) {
        const UsingArgument &argument = statement.usingArguments[i];
        if (argument.mode == ParameterMode::Out) {
            prepared.bind(names[i], Value::null(OraType::Varchar2));
        } else {
            prepared.bind(names[i], scalar(*argument.value, scope));
        }
        if (argument.mode != ParameterMode::In)
            outs.emplace_back(names[i], &argument);
    }
    // RETURNING INTO: the binds after the USING ones.
    for (size_t i = statement.usingArguments.size(); i < names.size(); ++i)
        prepared.bind(names[i], Value::null(OraType::Varchar2));
    prepared.setSingleRowReturning(!statement.returningBulk);
    prepared.execute();
    m_sqlExecuted = true;
    if (prepared.kind() == StatementKind::Query) {
        std::vector<Value> row;
        std::shared_ptr<Cursor> rows = prepared.cursor();
        if (statement.into.empty())
            return;
        if (!rows->fetch(row))
            raise(1403);
        std::vector<Value> extra;
        if (rows->fetch(extra))
            raise(1422);
        m_sqlRowCount = 1;
        std::vector<const sql::Expr *> targets;
        for (const auto &target : statement.into)
            targets.push_back(target.get());
        assignRow(row, rows->columns(), targets, scope);
        return;
    }
    m_sqlRowCount = prepared.rowsProcessed();
    for (const auto &[name, argument] : outs)
        assign(*argument->value, prepared.boundValue(name), scope);
    if (statement.returningBulk) {
        std::vector<std::pair<std::string, const sql::Expr *>> returning;
        for (size_t i = 0; i < statement.returningInto.size(); ++i) {
            const size_t index = statement.usingArguments.size() + i;
            if (index < names.size())
                returning.emplace_back(names[index], statement.returningInto[i].get());
        }
        collectReturned(prepared, returning, scope, false);
        return;
    }
    for (size_t i = 0; i < statement.returningInto.size(); ++i) {
        const size_t index = statement.usingArguments.size() + i;
        if (index < names.size())
            assign(*statement.returningInto[i], prepared.boundValue(names[index]), scope);
    }
}

// --- entry points

bool fireTrigger(SqlHost &host, SessionState &state, const Unit &trigger, const std::string &owner,
                 TriggerFiring &firing)
{
    Interpreter interpreter(host, state);
    return interpreter.runTrigger(trigger, owner, firing);
}

void runAnonymousBlock(SqlHost &host, SessionState &state, const Unit &unit, BindMap &binds)
{
    Interpreter interpreter(host, state);
    interpreter.runBlock(unit, binds);
}

void runAnonymousBlock(SqlHost &host, SessionState &state, const std::string &text, BindMap &binds)
{
    std::unique_ptr<Unit> unit;
    try {
        unit = parseUnit(text);
    } catch (const Error &error) {
        throw Error(6550,
                    oraPrefixed(6550, "line " + std::to_string(error.line()) + ", column " +
                                          std::to_string(error.column()) + ":\n" + error.message()),
                    error.line(), error.column());
    }
    runAnonymousBlock(host, state, *unit, binds);
}

}  // namespace localdb::plsql
