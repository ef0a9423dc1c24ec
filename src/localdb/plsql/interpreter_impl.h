#pragma once
// Internals of the interpreter shared by its source files.

#include "localdb/plsql/interpreter.h"
#include "localdb/stack_guard.h"

#include <atomic>
#include <exception>
#include <functional>
#include <span>
#include <unordered_map>

namespace localdb::packages {
class Package;
}

namespace localdb::plsql {

// A user-defined exception in flight: an Error that also knows which declaration raised it.
class UserException : public Error {
public:
    UserException(const void *identity, int code, const std::string &message)
        : Error(code, message), m_identity(identity) {}
    const void *identity() const { return m_identity; }

private:
    const void *m_identity;
};

// An open explicit cursor, REF CURSOR or cursor FOR loop: the rows of the host's cursor plus
// the attributes PL/SQL keeps (%FOUND, %ROWCOUNT). A FOR UPDATE cursor reads two hidden
// trailing columns, the table's object and the row's number, for WHERE CURRENT OF.
class PlCursor : public Cursor {
public:
    PlCursor(std::shared_ptr<Cursor> rows, bool hiddenRowid);
    // A closed cursor opened again over new rows, with fresh attributes. The old rows are
    // handed out first (takeRows) so that the statement can fill them again.
    void reopen(std::shared_ptr<Cursor> rows, bool hiddenRowid);
    std::shared_ptr<Cursor> takeRows() { return std::move(m_rows); }
    const std::vector<ColumnInfo> &columns() const override;
    // The same columns without a copy: a FETCH of a FOR UPDATE cursor opened per row asks for
    // them at every row.
    std::span<const ColumnInfo> visibleColumns() const;
    bool fetch(std::vector<Value> &row) override;
    void close() override;
    bool isOpen() const override { return m_open; }

    int64_t rowCount() const { return m_rowCount; }
    std::optional<bool> found() const { return m_found; }
    // The ROWID of the row fetched last; NULL before the first.
    Value currentRowid() const;

private:
    std::shared_ptr<Cursor> m_rows;
    bool m_hiddenRowid;
    mutable std::optional<std::vector<ColumnInfo>> m_columns;
    bool m_open = true;
    int64_t m_rowCount = 0;
    std::optional<bool> m_found;
    std::optional<std::pair<int64_t, int64_t>> m_rowLocation;  // object, row number
};

struct Scope;
struct PackageInstance;

struct CursorSlot {
    const CursorDeclaration *declaration = nullptr;
    Scope *scope = nullptr;  // where the declaration stands
    const Unit *unit = nullptr;
    std::shared_ptr<PlCursor> open;
    // The parameters' types, resolved at the first open when each is a built-in type (a
    // %TYPE may follow its variable, so those are resolved at every open).
    std::vector<TypeRef> parameterTypes;
    // The parameters' scope, kept for the next open of a cursor opened per row. A cursor with
    // default values, or reopened while its arguments are evaluated, takes a scope of its own.
    std::unique_ptr<Scope> parameterScope;
    bool parameterScopeInUse = false;
};

struct SubprogramRef {
    const Subprogram *declaration = nullptr;
    Scope *closure = nullptr;
    const Unit *unit = nullptr;
    PackageInstance *package = nullptr;
    const StoredUnit *stored = nullptr;  // a standalone stored procedure or function
};

enum class SymbolKind { Variable, Cursor, Exception, Type, Subprogram };

struct Symbol {
    SymbolKind kind = SymbolKind::Variable;
    std::string name;
    PlValue value;
    TypeRef type;
    bool constant = false;
    std::shared_ptr<CursorSlot> cursor;
    const void *exceptionId = nullptr;
    int exceptionCode = 0;  // PRAGMA EXCEPTION_INIT
    std::vector<SubprogramRef> overloads;
};

// Bumped whenever a scope of this thread gains or loses symbols: a remembered name resolution
// holds only while it stands. An interpreter and the session scopes it reads stay on one thread
// for the whole of a call.
inline thread_local uint64_t t_scopeGeneration = 0;

inline uint64_t nextScopeSerial()
{
    static std::atomic<uint64_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed) + 1;
}

struct Scope {
    Scope() = default;
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

    // Never given twice, unlike the address of a freed scope: resolutions are remembered by it.
    const uint64_t serial = nextScopeSerial();
    Scope *parent = nullptr;
    std::vector<std::string> labels;
    std::vector<std::unique_ptr<Symbol>> symbols;
    PackageInstance *package = nullptr;  // set on package scopes

    Symbol *findLocal(const std::string &name) const
    {
        // Every name a block reads is looked for here: most symbols differ in length or first letter.
        for (auto it = symbols.rbegin(); it != symbols.rend(); ++it) {
            const std::string &candidate = (*it)->name;
            if (candidate.size() == name.size() && (name.empty() || candidate[0] == name[0]) && candidate == name)
                return it->get();
        }
        return nullptr;
    }
    Symbol &add(SymbolKind kind, const std::string &name)
    {
        ++t_scopeGeneration;
        auto symbol = std::make_unique<Symbol>();
        symbol->kind = kind;
        symbol->name = name;
        symbols.push_back(std::move(symbol));
        return *symbols.back();
    }
    void removeSymbols()
    {
        ++t_scopeGeneration;
        symbols.clear();
    }
};

struct PackageInstance {
    std::shared_ptr<const StoredUnit> unit;
    Scope spec;
    Scope body;
    bool initialized = false;
};

// Embedded SQL made ready for the host: the text with PL/SQL references replaced by binds.
struct SqlTemplate {
    std::string text;
    std::vector<std::pair<std::string, const sql::Expr *>> inputs;  // bind name, what to evaluate
    std::vector<const sql::Expr *> into;                             // SELECT ... INTO targets
    bool bulkCollect = false;  // SELECT or RETURNING ... BULK COLLECT INTO
    std::vector<std::pair<std::string, const sql::Expr *>> returning;  // out bind, target
    std::string currentOfCursor;  // WHERE CURRENT OF: the cursor and its ROWID bind
    std::string currentOfBind;
    bool isQuery = false;
    bool hiddenRowid = false;  // a FOR UPDATE query with a trailing ROWID column
    // Each bind is named after its value's type (none for NULL); the text and names of the last
    // run are kept, since a loop binds values of the same types each time.
    struct TypedText {
        bool made = false;
        std::vector<std::optional<OraType>> types;
        std::vector<std::string> names;
        std::string text;
        PreparedMemo prepared;  // the host's statement for the text
    };
    mutable TypedText lastTyped;
    // The binds' values while bindTemplate evaluates them, and the row a SELECT ... INTO
    // reads, kept for their storage.
    mutable std::vector<Value> values;
    mutable bool valuesInUse = false;
    mutable std::vector<Value> row;
    mutable bool rowInUse = false;
};

// A template's buffer for one run, or one of the run's own when the template runs again
// meanwhile (a function called from its own statement).
class TemplateBuffer {
public:
    TemplateBuffer(std::vector<Value> &shared, bool &inUse) : m_shared(inUse ? nullptr : &shared), m_inUse(inUse)
    {
        if (m_shared)
            m_inUse = true;
        values().clear();
    }
    ~TemplateBuffer()
    {
        if (m_shared)
            m_inUse = false;
    }
    TemplateBuffer(const TemplateBuffer &) = delete;
    TemplateBuffer &operator=(const TemplateBuffer &) = delete;

    std::vector<Value> &values() { return m_shared ? *m_shared : m_own; }

private:
    std::vector<Value> *m_shared;
    bool &m_inUse;
    std::vector<Value> m_own;
};

enum class Flow { Normal, Exit, Continue, Return };

class Interpreter {
    friend class InterpreterCall;

public:
    Interpreter(SqlHost &host, SessionState &state);

    void runBlock(const Unit &unit, BindMap &binds);
    bool runTrigger(const Unit &unit, const std::string &owner, TriggerFiring &firing);
    Value callFromSql(const std::vector<std::string> &name, const std::vector<Value> &arguments);

    // --- expressions
    PlValue evaluate(const sql::Expr &expr, Scope &scope);
    // ORA-06500 while a reserve of the stack is left; inline, as every statement and expression asks.
    void checkStack() const
    {
        if (stackNearlyExhausted())
            raise(6500);
    }
    Value scalar(const sql::Expr &expr, Scope &scope);
    std::optional<bool> condition(const sql::Expr &expr, Scope &scope);

    // --- embedded SQL
    // Kept for the interpreter's life: the reference stays valid.
    const std::shared_ptr<SqlTemplate> &sqlTemplate(const sql::Statement &statement, const Unit &unit, Scope &scope);
    const SqlTemplate &queryTemplate(const sql::Query &query, const Unit &unit, Scope &scope, bool forCursor);
    Statement &bindTemplate(const SqlTemplate &sqlTemplate, Scope &scope);

    SqlHost &host;
    SessionState &state;

private:
    // statements
    Flow executeBlock(const Block &block, Scope &scope, const std::vector<Identifier> &labels = {});
    Flow executeBody(const Block &block, Scope &scope);
    Flow executeList(const StmtList &statements, Scope &scope);
    Flow execute(const Stmt &statement, Scope &scope);
    Flow executeIf(const IfStmt &statement, Scope &scope);
    Flow executeCase(const CaseStmt &statement, Scope &scope);
    Flow executeLoop(const Stmt &statement, Scope &scope);
    Flow loopBody(const StmtList &body, const Stmt &loop, Scope &scope, bool &stop);
    Flow executeForRange(const ForRangeStmt &statement, Scope &scope);
    Flow executeForCursor(const ForCursorStmt &statement, Scope &scope);
    void executeRaise(const RaiseStmt &statement, Scope &scope);
    void executeSql(const SqlStmt &statement, Scope &scope);
    void executeOpen(const OpenStmt &statement, Scope &scope);
    void executeFetch(const FetchStmt &statement, Scope &scope);
    void executeClose(const CloseStmt &statement, Scope &scope);
    void executeImmediate(const ExecuteImmediateStmt &statement, Scope &scope);
    bool handle(const Block &block, Scope &scope, const Error &error, Flow &flow);
    bool handlerMatches(const ExceptionHandler &handler, Scope &scope, const Error &error);
    void checkBreak();

    // declarations and types
    void declare(const Declaration &declaration, Scope &scope);
    void declareAll(const std::vector<DeclarationPtr> &declarations, Scope &scope);
    TypeRef resolveType(const sql::DataType &type, Scope &scope, const std::optional<Identifier> &link = std::nullopt);
    TypeRef buildType(const TypeDeclaration &declaration, Scope &scope);

    // names
    Symbol *lookup(const std::string &name, Scope &scope);
    Symbol *lookupPath(const std::vector<Identifier> &parts, Scope &scope, size_t &consumed);
    Symbol *lookupInScopes(const std::vector<Identifier> &parts, Scope &scope, size_t &consumed);
    Symbol *lookupInPackage(const std::vector<Identifier> &parts, size_t &consumed);
    // lookupPath for a name of a unit's text (`node`), remembered for the next evaluation.
    Symbol *resolve(const sql::Expr &node, const std::vector<Identifier> &parts, Scope &scope, size_t &consumed);
    // fieldPlace for the fields of `node` after its symbol, the first one's index remembered.
    PlValue *memberPlace(const sql::Expr &node, PlValue *base, TypeRef &type, const std::vector<Identifier> &fields,
                         size_t from);
    const PlValue *rememberedField(const sql::Expr &node, const PlValue &base, size_t from);
    PackageInstance *package(const std::string &schema, const std::string &name);
    std::shared_ptr<const StoredUnit> storedUnit(const std::string &schema, const std::string &name);
    void initializePackage(PackageInstance &instance);
    PlValue *place(const sql::Expr &target, Scope &scope, TypeRef &type, bool forWrite);
    PlValue *fieldPlace(PlValue *base, TypeRef &type, const std::vector<Identifier> &fields, size_t from,
                        const sql::SourceSpan &at);
    PlValue *elementPlace(PlValue *collection, TypeRef &type, const Value &index, bool forWrite);
    void assign(const sql::Expr &target, const PlValue &value, Scope &scope);
    void assign(const sql::Expr &target, PlValue &&value, Scope &scope);
    // `c := c || a || ...` on a CLOB variable, appended where the variable lies; false (and
    // nothing done) when the assignment is not of that form.
    bool appendInPlace(const AssignStmt &assign, Scope &scope);
    // Whether evaluating `expr` runs no subprogram, package or SQL: nothing that could change a
    // variable of the caller's.
    bool runsOnlyBuiltins(const sql::Expr &expr, Scope &scope);
    // The value of the variable `expr` names when it is a text long enough to be worth lending
    // to a built-in function rather than copying; null otherwise.
    Value *longTextVariable(const sql::Expr &expr, Scope &scope);
    // The declared cursor `expr` names (its slot lives as long as the scope declaring it).
    CursorSlot *cursorOf(const sql::Expr &expr, Scope &scope);

    // calls
    std::optional<PlValue> call(const sql::Expr &callExpr, Scope &scope, bool wantResult);
    // A built-in package's member, a name of PL/SQL's own (SQLCODE) or a SQL function: `found`
    // is the SQL function the parser found for the name (NameExpr::builtin), else null.
    std::optional<PlValue> callBuiltin(const std::vector<Identifier> &name, const FunctionDef *found,
                                       const std::vector<sql::Argument> &args, Scope &scope, bool wantResult,
                                       bool &handled);
    std::optional<PlValue> callBuiltinByName(const std::vector<Identifier> &name, const std::vector<sql::Argument> &args,
                                             Scope &scope, bool wantResult, bool &handled);
    PlValue callBuiltinFunction(const FunctionDef &function, const std::vector<sql::Argument> &args, Scope &scope);
    std::optional<PlValue> callPackage(packages::Package &package, const std::string &member,
                                       const std::vector<sql::Argument> &args, Scope &scope, bool wantResult,
                                       bool &handled);
    std::optional<PlValue> collectionMethod(PlValue &target, const TypeRef &type, const std::string &method,
                                            const std::vector<sql::Argument> &args, Scope &scope, bool &handled);
    PlValue callSubprogram(const std::vector<SubprogramRef> &overloads, const std::vector<sql::Argument> &args,
                           Scope &scope, bool wantResult, const sql::Expr &at);
    PlValue invoke(const SubprogramRef &ref, const std::vector<sql::Argument> &args, Scope &caller);

    // expression pieces
    PlValue evaluateName(const sql::NameExpr &expr, Scope &scope);
    Value literal(const sql::LiteralExpr &expr);
    Value binary(const sql::BinaryExpr &expr, Scope &scope);
    // left op right, both evaluated (expr gives the operator).
    Value combine(const sql::BinaryExpr &expr, const Value &left, const Value &right);
    Value attribute(const sql::AttributeExpr &expr, Scope &scope);
    Value viaSql(const sql::Expr &expr, Scope &scope);
    Value hostBind(const sql::BindExpr &expr);
    void fetchInto(PlCursor &cursor, const std::vector<sql::ExprPtr> &targets, Scope &scope, bool &gotRow);
    std::vector<PlValue *> bulkTargets(const std::vector<const sql::Expr *> &into, Scope &scope, bool keep);
    void collectReturned(const Statement &prepared,
                         const std::vector<std::pair<std::string, const sql::Expr *>> &returning, Scope &scope,
                         bool append);
    // `columns` describe the row (a %ROWTYPE record without fields takes its shape from them).
    void assignRow(std::vector<Value> &row, std::span<const ColumnInfo> columns,
                   std::span<const sql::Expr *const> targets, Scope &scope);
    std::shared_ptr<PlCursor> openQuery(const SqlTemplate &sqlTemplate, Scope &scope);
    const std::shared_ptr<PlCursor> &openDeclared(CursorSlot &slot, const sql::Expr &cursorExpr, Scope &scope);
    // The declared type of the cursor's parameter `index` into `type`.
    void setParameterType(CursorSlot &slot, size_t index, TypeRef &type);
    [[noreturn]] void undeclared(const std::string &name, const sql::SourceSpan &span);

    const FunctionContext &context() { return host.context(); }

    // the running unit and the innermost handled error (SQLCODE, SQLERRM, RAISE;)
    const Unit *m_unit = nullptr;
    BindMap *m_binds = nullptr;
    int m_line = 0;
    std::vector<std::pair<std::exception_ptr, const Error *>> m_handling;
    int m_raiseLine = 0;  // line of the statement the error in flight came from
    PlValue m_returnValue;
    bool m_hasReturnValue = false;
    std::string m_exitLabel;
    // implicit cursor SQL%
    int64_t m_sqlRowCount = 0;
    bool m_sqlExecuted = false;
    bool m_forallAppends = false;  // a FORALL past its first round
    int m_depth = 0;
    // What a name of the unit's text resolved to, by the name's node (a direct-mapped table that
    // grows while names push each other out). It holds while the scope it started from, and the
    // scopes' symbols, are those it was found in.
    struct Resolution {
        const sql::Expr *node = nullptr;
        uint64_t scope = 0;  // serial of the first scope with symbols on the way
        uint64_t generation = 0;
        Symbol *symbol = nullptr;  // none: not a symbol or label of the scopes
        uint32_t consumed = 0;
        // The field after the symbol (rec.FIELD): its index in the record type it was last found in.
        uint32_t fieldFrom = 0;
        uint32_t fieldIndex = 0;
        TypeRef fieldRecordType;
    };
    Resolution &slotOf(const sql::Expr &node)
    {
        const uint64_t mixed = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&node)) * 0x9E3779B97F4A7C15ull;
        return m_resolutions[static_cast<size_t>(mixed >> 32) & (m_resolutions.size() - 1)];
    }
    Resolution *remembered(const sql::Expr &node)
    {
        if (m_resolutions.empty())
            return nullptr;
        Resolution &slot = slotOf(node);
        return slot.node == &node ? &slot : nullptr;
    }
    Resolution &resolutionOf(const sql::Expr &node);
    Symbol *resolveAgain(const sql::Expr &node, const std::vector<Identifier> &parts, Scope &scope,
                         uint64_t startSerial, size_t &consumed);
    std::vector<Resolution> m_resolutions;
    const uint64_t *m_scopeGeneration = &t_scopeGeneration;  // this thread's, read without a TLS access
    size_t m_resolutionEvictions = 0;
    std::unordered_map<const void *, std::shared_ptr<SqlTemplate>> m_templates;
    std::unordered_map<const sql::LiteralExpr *, Value> m_literals;
    struct ViaSql {
        sql::StatementPtr statement;
        std::shared_ptr<SqlTemplate> sqlTemplate;
    };
    std::unordered_map<const sql::Expr *, ViaSql> m_viaSql;
    // A host bind as an assignment target: written back to the bind map by assign().
    PlValue m_bindScratch;
    std::string m_bindTarget;
    Scope m_global;
    TriggerFiring *m_trigger = nullptr;
    const Unit *m_triggerUnit = nullptr;
    PlValue *m_newRow = nullptr;
    PlValue *m_oldRow = nullptr;  // the closure of stored procedures and functions
    std::map<const StoredUnit *, std::shared_ptr<const StoredUnit>> m_keepAlive;
    std::map<std::string, std::shared_ptr<const StoredUnit>> m_units;  // "SCHEMA.NAME" as written
};

// Read at every name a block evaluates: inline, with the look-up itself out of line.
inline Symbol *Interpreter::resolve(const sql::Expr &node, const std::vector<Identifier> &parts, Scope &scope,
                                    size_t &consumed)
{
    // A scope without symbols (a block that declares nothing) resolves as its parent does: even its
    // labels lead nowhere else.
    const Scope *start = &scope;
    while (start->parent && start->symbols.empty())
        start = start->parent;
    const Resolution *memo = remembered(node);
    if (memo && memo->symbol && memo->scope == start->serial && memo->generation == *m_scopeGeneration) {
        consumed = memo->consumed;
        return memo->symbol;
    }
    return resolveAgain(node, parts, scope, start->serial, consumed);
}

// Embedded SQL rewriting (embedded_sql.cpp).
struct RewriteContext {
    std::function<bool(const std::vector<Identifier> &parts)> isPlsqlName;
    std::function<bool(const std::vector<Identifier> &name)> isPlsqlCall;
    std::function<std::optional<std::vector<ColumnInfo>>(const sql::ObjectName &)> describe;
};
SqlTemplate rewriteStatement(const sql::Statement &statement, std::string_view unitText, const RewriteContext &context);
SqlTemplate rewriteQuery(const sql::Query &query, std::string_view unitText, const RewriteContext &context,
                         bool addRowid);

int sqlcodeOf(const Error &error);
int predefinedExceptionCode(const std::string &name);

}  // namespace localdb::plsql
