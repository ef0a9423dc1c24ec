#pragma once
// Syntax tree of PL/SQL units: anonymous blocks, procedures, functions, package
// headers and bodies, triggers. Expressions, data types and embedded SQL
// statements are the SQL front end's nodes, so one binder serves both.

#include "localdb/sql/ast.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace localdb::plsql {

using sql::DataType;
using sql::Expr;
using sql::ExprPtr;
using sql::Identifier;
using sql::ObjectName;
using sql::SourceSpan;

struct Block;
struct Stmt;
using StmtPtr = std::unique_ptr<Stmt>;
using StmtList = std::vector<StmtPtr>;

// ---------------------------------------------------------------------------
// Declarations

enum class ParameterMode { In, Out, InOut };

struct Parameter {
    Identifier name;
    ParameterMode mode = ParameterMode::In;
    bool noCopy = false;
    std::unique_ptr<DataType> type;
    ExprPtr defaultValue;  // DEFAULT x or := x
    SourceSpan span;
};

// A procedure or function: a declaration only (package spec, forward declaration)
// when body is null.
struct Subprogram {
    bool isFunction = false;
    Identifier name;
    std::vector<Parameter> parameters;
    std::unique_ptr<DataType> returnType;  // functions
    bool deterministic = false;
    bool pipelined = false;
    std::string authid;                    // "DEFINER", "CURRENT_USER" or "" when not given
    std::unique_ptr<Block> body;
    SourceSpan span;
};

enum class DeclarationKind { Variable, Exception, Cursor, Type, Subtype, Pragma, Subprogram };

struct Declaration {
    explicit Declaration(DeclarationKind kind) : kind(kind) {}
    virtual ~Declaration() = default;
    Declaration(const Declaration &) = delete;
    Declaration &operator=(const Declaration &) = delete;

    template <class T> T &as() { return static_cast<T &>(*this); }
    template <class T> const T &as() const { return static_cast<const T &>(*this); }

    const DeclarationKind kind;
    Identifier name;
    SourceSpan span;
};
using DeclarationPtr = std::unique_ptr<Declaration>;

// name [CONSTANT] type [NOT NULL] [:= | DEFAULT value]
struct VariableDeclaration : Declaration {
    VariableDeclaration() : Declaration(DeclarationKind::Variable) {}
    std::unique_ptr<DataType> type;
    std::optional<Identifier> typeLink;  // table@link%ROWTYPE
    bool constant = false;
    bool notNull = false;
    ExprPtr initialValue;
};

struct ExceptionDeclaration : Declaration {
    ExceptionDeclaration() : Declaration(DeclarationKind::Exception) {}
};

// CURSOR name [(params)] [RETURN type] [IS query]
struct CursorDeclaration : Declaration {
    CursorDeclaration() : Declaration(DeclarationKind::Cursor) {}
    std::vector<Parameter> parameters;
    std::unique_ptr<DataType> returnType;
    std::unique_ptr<sql::Query> query;  // null for a declaration in a package spec
};

enum class TypeDeclarationKind { Record, Table, Varray, RefCursor };

struct RecordField {
    Identifier name;
    std::unique_ptr<DataType> type;
    bool notNull = false;
    ExprPtr defaultValue;
};

// TYPE name IS RECORD (...) | TABLE OF t [INDEX BY k] | VARRAY(n) OF t | REF CURSOR [RETURN t]
struct TypeDeclaration : Declaration {
    TypeDeclaration() : Declaration(DeclarationKind::Type) {}
    TypeDeclarationKind typeKind = TypeDeclarationKind::Record;
    std::vector<RecordField> fields;        // Record
    std::unique_ptr<DataType> elementType;  // Table, Varray
    bool elementNotNull = false;
    std::unique_ptr<DataType> indexBy;      // Table: INDEX BY type, null for a nested table
    ExprPtr varraySize;                     // Varray
    std::unique_ptr<DataType> returnType;   // RefCursor: RETURN type, may be null
};

struct SubtypeDeclaration : Declaration {
    SubtypeDeclaration() : Declaration(DeclarationKind::Subtype) {}
    std::unique_ptr<DataType> base;
    bool notNull = false;
};

// PRAGMA AUTONOMOUS_TRANSACTION, EXCEPTION_INIT(e, -20001), SERIALLY_REUSABLE, ...
// `name` holds the pragma's name.
struct PragmaDeclaration : Declaration {
    PragmaDeclaration() : Declaration(DeclarationKind::Pragma) {}
    std::vector<ExprPtr> arguments;
};

struct SubprogramDeclaration : Declaration {
    SubprogramDeclaration() : Declaration(DeclarationKind::Subprogram) {}
    std::unique_ptr<Subprogram> subprogram;
};

// ---------------------------------------------------------------------------
// Statements

enum class StmtKind {
    Null,
    Assign,
    Call,            // procedure call: a NameExpr or FunctionCallExpr
    If,
    Case,
    Loop,            // LOOP ... END LOOP
    While,
    ForRange,        // FOR i IN [REVERSE] a .. b
    ForCursor,       // FOR r IN cursor[(args)] | (query)
    Exit,            // EXIT and CONTINUE
    Goto,
    Return,
    Raise,
    Open,
    Fetch,
    Close,
    ExecuteImmediate,
    Forall,
    Sql,             // SELECT INTO, INSERT, UPDATE, DELETE, MERGE, COMMIT, ROLLBACK, ...
    Block,           // nested [DECLARE] BEGIN ... END
    PipeRow,
};

struct Stmt {
    explicit Stmt(StmtKind kind) : kind(kind) {}
    virtual ~Stmt() = default;
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;

    template <class T> T &as() { return static_cast<T &>(*this); }
    template <class T> const T &as() const { return static_cast<const T &>(*this); }

    const StmtKind kind;
    std::vector<Identifier> labels;  // <<label>> written before the statement
    SourceSpan span;
};

struct NullStmt : Stmt {
    NullStmt() : Stmt(StmtKind::Null) {}
};

struct AssignStmt : Stmt {
    AssignStmt() : Stmt(StmtKind::Assign) {}
    ExprPtr target;  // NameExpr, BindExpr, or FunctionCallExpr for collection(i)
    ExprPtr value;
};

struct CallStmt : Stmt {
    CallStmt() : Stmt(StmtKind::Call) {}
    ExprPtr call;
};

struct ConditionalBranch {
    ExprPtr condition;
    StmtList body;
};

struct IfStmt : Stmt {
    IfStmt() : Stmt(StmtKind::If) {}
    std::vector<ConditionalBranch> branches;  // IF and each ELSIF
    StmtList elseBody;
    bool hasElse = false;
};

// CASE [selector] WHEN ... THEN stmts ... [ELSE stmts] END CASE. Without ELSE a
// missed case raises CASE_NOT_FOUND.
struct CaseStmt : Stmt {
    CaseStmt() : Stmt(StmtKind::Case) {}
    ExprPtr selector;  // null for a searched CASE
    std::vector<ConditionalBranch> whens;
    StmtList elseBody;
    bool hasElse = false;
};

struct LoopStmt : Stmt {
    LoopStmt() : Stmt(StmtKind::Loop) {}
    StmtList body;
};

struct WhileStmt : Stmt {
    WhileStmt() : Stmt(StmtKind::While) {}
    ExprPtr condition;
    StmtList body;
};

struct ForRangeStmt : Stmt {
    ForRangeStmt() : Stmt(StmtKind::ForRange) {}
    Identifier variable;
    bool reverse = false;
    ExprPtr low;
    ExprPtr high;
    StmtList body;
};

struct ForCursorStmt : Stmt {
    ForCursorStmt() : Stmt(StmtKind::ForCursor) {}
    Identifier record;
    ExprPtr cursor;                    // NameExpr or FunctionCallExpr (cursor with arguments)
    std::unique_ptr<sql::Query> query;  // FOR r IN (SELECT ...)
    StmtList body;
};

// EXIT [label] [WHEN condition]; CONTINUE [label] [WHEN condition].
struct ExitStmt : Stmt {
    ExitStmt() : Stmt(StmtKind::Exit) {}
    bool isContinue = false;
    std::optional<Identifier> label;
    ExprPtr when;
};

struct GotoStmt : Stmt {
    GotoStmt() : Stmt(StmtKind::Goto) {}
    Identifier label;
};

struct ReturnStmt : Stmt {
    ReturnStmt() : Stmt(StmtKind::Return) {}
    ExprPtr value;  // null in procedures
};

struct RaiseStmt : Stmt {
    RaiseStmt() : Stmt(StmtKind::Raise) {}
    ExprPtr exception;  // NameExpr; null re-raises in a handler
};

struct UsingArgument {
    ParameterMode mode = ParameterMode::In;
    ExprPtr value;
};

// OPEN c[(args)] or OPEN c FOR query | FOR text [USING ...].
struct OpenStmt : Stmt {
    OpenStmt() : Stmt(StmtKind::Open) {}
    ExprPtr cursor;
    std::unique_ptr<sql::Query> forQuery;
    ExprPtr forText;
    std::vector<UsingArgument> usingArguments;
};

struct FetchStmt : Stmt {
    FetchStmt() : Stmt(StmtKind::Fetch) {}
    ExprPtr cursor;
    bool bulkCollect = false;
    std::vector<ExprPtr> into;
    ExprPtr limit;
};

struct CloseStmt : Stmt {
    CloseStmt() : Stmt(StmtKind::Close) {}
    ExprPtr cursor;
};

struct ExecuteImmediateStmt : Stmt {
    ExecuteImmediateStmt() : Stmt(StmtKind::ExecuteImmediate) {}
    ExprPtr text;
    bool bulkCollect = false;
    std::vector<ExprPtr> into;
    std::vector<UsingArgument> usingArguments;
    std::vector<ExprPtr> returningInto;  // RETURNING [BULK COLLECT] INTO targets
    bool returningBulk = false;
};

struct SqlStmt : Stmt {
    SqlStmt() : Stmt(StmtKind::Sql) {}
    sql::StatementPtr statement;  // its text is the unit's; the statement's own text: textOf(span)
};

// FORALL i IN low .. high [SAVE EXCEPTIONS] dml
struct ForallStmt : Stmt {
    ForallStmt() : Stmt(StmtKind::Forall) {}
    Identifier index;
    ExprPtr low;
    ExprPtr high;
    bool saveExceptions = false;
    std::unique_ptr<SqlStmt> statement;
};

struct BlockStmt : Stmt {
    BlockStmt() : Stmt(StmtKind::Block) {}
    std::unique_ptr<Block> block;
};

struct PipeRowStmt : Stmt {
    PipeRowStmt() : Stmt(StmtKind::PipeRow) {}
    ExprPtr row;
};

// WHEN e1 OR e2 THEN ...; OTHERS appears as a name with the single part "OTHERS".
struct ExceptionHandler {
    std::vector<std::unique_ptr<sql::NameExpr>> exceptions;
    StmtList body;
    SourceSpan span;
};

struct Block {
    std::vector<DeclarationPtr> declarations;
    StmtList statements;
    std::vector<ExceptionHandler> handlers;
    std::optional<Identifier> endLabel;  // END name
    SourceSpan span;
};

// ---------------------------------------------------------------------------
// Units

enum class UnitKind { AnonymousBlock, Procedure, Function, PackageSpec, PackageBody, Trigger };

enum class TriggerTiming { Before, After, InsteadOf };

struct TriggerEvent {
    enum class Kind { Insert, Update, Delete } kind = Kind::Insert;
    std::vector<Identifier> columns;  // UPDATE OF a, b
};

struct TriggerDefinition {
    TriggerTiming timing = TriggerTiming::Before;
    std::vector<TriggerEvent> events;
    ObjectName table;
    bool forEachRow = false;
    Identifier oldName;  // REFERENCING OLD AS x; "OLD" by default
    Identifier newName;  // REFERENCING NEW AS y; "NEW" by default
    ExprPtr when;        // WHEN (condition), with new.x / old.x written without colons
    std::optional<bool> enabled;
};

struct Unit {
    UnitKind kind = UnitKind::AnonymousBlock;
    bool orReplace = false;
    ObjectName name;                          // all but anonymous blocks
    std::unique_ptr<Block> block;             // anonymous block, trigger body
    std::unique_ptr<Subprogram> subprogram;   // procedure, function
    std::vector<DeclarationPtr> packageItems;  // package spec or body declarations
    std::unique_ptr<Block> packageInit;       // package body's BEGIN ... part, may be null
    std::string authid;                       // package AUTHID
    std::optional<TriggerDefinition> trigger;
    std::string text;                          // the unit's whole text as sent
    std::vector<std::string> bindNames;        // distinct :binds in order of appearance
    SourceSpan span;

    std::string_view textOf(const SourceSpan &span) const;
};

}  // namespace localdb::plsql
