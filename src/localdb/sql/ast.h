#pragma once
// Syntax tree of one SQL statement as the parser produces it. The tree is purely
// syntactic: the binder decides what a dotted name, a pseudo-column or a function
// name means. Every node knows where its text lies in the statement, so errors can
// point at tokens and texts such as a view's query or a CHECK condition are kept
// exactly as written (see Statement::textOf).
//
// Change log for users of this header (additive changes are not listed):
//   - ForUpdateClause::columns and SetClause::columns hold unique_ptr<NameExpr>
//     (expressions are not movable).

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace localdb {
struct FunctionDef;
}

namespace localdb::sql {

// Where a node's text lies: 1-based line and column of its first character and the
// byte range [begin, end) in the statement text.
struct SourceSpan {
    int line = 0;
    int column = 0;
    std::size_t begin = 0;
    std::size_t end = 0;
};

// A name as written: unquoted names are folded to upper case, quoted ones kept.
struct Identifier {
    std::string name;
    bool quoted = false;
    SourceSpan span;

    bool empty() const { return name.empty(); }
};

// [schema.]name[@link]. The link is the link name as written, folded to upper
// case unless quoted, dots included ("REMOTE.WORLD").
struct ObjectName {
    std::optional<Identifier> schema;
    Identifier name;
    std::optional<Identifier> dbLink;
    SourceSpan span;
};

struct Query;
struct DataType;

// ---------------------------------------------------------------------------
// Expressions

enum class ExprKind {
    Literal,
    Name,            // a.b.c, optionally with (+) and @link
    Star,            // * or alias.* in a select list, * in COUNT(*)
    Bind,            // :name or :1
    Unary,
    Binary,
    Quantified,      // x = ANY (...), x > ALL (...)
    IsNull,
    Like,
    Between,
    In,
    Exists,
    Case,
    FunctionCall,
    Cast,
    Extract,
    Trim,
    Subquery,        // scalar subquery (also the operand of IN/EXISTS/ANY)
    Row,             // (a, b) as the left side of IN or a comparison
    Attribute,       // cursor%FOUND, SQL%ROWCOUNT (PL/SQL)
    Default,         // DEFAULT in VALUES or SET
};

struct Expr {
    explicit Expr(ExprKind kind) : kind(kind) {}
    virtual ~Expr() = default;
    Expr(const Expr &) = delete;
    Expr &operator=(const Expr &) = delete;

    template <class T> T &as() { return static_cast<T &>(*this); }
    template <class T> const T &as() const { return static_cast<const T &>(*this); }

    const ExprKind kind;
    SourceSpan span;
    bool parenthesized = false;  // written inside its own pair of parentheses
};
using ExprPtr = std::unique_ptr<Expr>;

enum class LiteralKind {
    Null,
    Number,     // text: the numeral as written ("1", "2.5", ".5", "1e10")
    String,     // text: the value with '' unescaped; q'[...]' unwrapped
    Date,       // DATE 'yyyy-mm-dd'; text: the string's content
    Timestamp,  // TIMESTAMP 'yyyy-mm-dd hh24:mi:ss[.ff]'; text: the string's content
    Interval,   // INTERVAL '...' qualifier; text: the string, qualifier in intervalQualifier
};

struct LiteralExpr : Expr {
    LiteralExpr() : Expr(ExprKind::Literal) {}
    LiteralKind literalKind = LiteralKind::Null;
    std::string text;
    bool national = false;            // N'...'
    std::string intervalQualifier;    // "DAY TO SECOND", "DAY(3) TO SECOND(6)", "HOUR", ...
};

// A possibly dotted name: a column, table.column, schema.table.column, a pseudo-column
// (ROWNUM, LEVEL, SYSDATE, USER, ...), seq.NEXTVAL, a PL/SQL variable or record field.
struct NameExpr : Expr {
    NameExpr() : Expr(ExprKind::Name) {}
    std::vector<Identifier> parts;
    bool outerJoin = false;           // followed by (+)
    std::optional<Identifier> dbLink;  // name@link (rare in expressions: seq.nextval@link)
    // PL/SQL only: the built-in function a one-part name stands for unless a declaration
    // hides it (SYSDATE), found as the unit is parsed (Parser::setBuiltinFinder).
    const FunctionDef *builtin = nullptr;
};

// * or qualifier.*; qualifier is empty for a bare *.
struct StarExpr : Expr {
    StarExpr() : Expr(ExprKind::Star) {}
    std::vector<Identifier> qualifier;
};

// :name (upper-cased: bind names are case-insensitive) or :1 ("1"). A quoted
// :"x" keeps its case. PL/SQL trigger references :new.x give name NEW and fields {X}.
struct BindExpr : Expr {
    BindExpr() : Expr(ExprKind::Bind) {}
    std::string name;
    std::vector<Identifier> fields;
};

enum class UnaryOp { Plus, Minus, Not, Prior, ConnectByRoot };

struct UnaryExpr : Expr {
    UnaryExpr() : Expr(ExprKind::Unary) {}
    ~UnaryExpr() override;
    UnaryOp op = UnaryOp::Minus;
    ExprPtr operand;
};

enum class BinaryOp {
    Add, Subtract, Multiply, Divide, Concat, Power,  // Power: ** (PL/SQL)
    Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual,
    And, Or,
};

struct BinaryExpr : Expr {
    BinaryExpr() : Expr(ExprKind::Binary) {}
    ~BinaryExpr() override;
    BinaryOp op = BinaryOp::Add;
    ExprPtr left;
    ExprPtr right;
};

enum class Quantifier { Any, All };  // SOME is ANY

// left op ANY|ALL (subquery) or left op ANY|ALL (e1, e2, ...).
struct QuantifiedExpr : Expr {
    QuantifiedExpr() : Expr(ExprKind::Quantified) {}
    BinaryOp op = BinaryOp::Equal;  // a comparison
    Quantifier quantifier = Quantifier::Any;
    ExprPtr left;
    std::vector<ExprPtr> list;             // empty when subquery is set
    std::unique_ptr<Query> subquery;
};

struct IsNullExpr : Expr {
    IsNullExpr() : Expr(ExprKind::IsNull) {}
    ExprPtr operand;
    bool negated = false;  // IS NOT NULL
};

struct LikeExpr : Expr {
    LikeExpr() : Expr(ExprKind::Like) {}
    ExprPtr operand;
    ExprPtr pattern;
    ExprPtr escape;  // may be null
    bool negated = false;
};

struct BetweenExpr : Expr {
    BetweenExpr() : Expr(ExprKind::Between) {}
    ExprPtr operand;
    ExprPtr low;
    ExprPtr high;
    bool negated = false;
};

// operand [NOT] IN (list) or operand [NOT] IN (subquery). operand may be a RowExpr.
struct InExpr : Expr {
    InExpr() : Expr(ExprKind::In) {}
    ExprPtr operand;
    std::vector<ExprPtr> list;        // empty when subquery is set
    std::unique_ptr<Query> subquery;
    bool negated = false;
};

struct ExistsExpr : Expr {
    ExistsExpr() : Expr(ExprKind::Exists) {}
    std::unique_ptr<Query> subquery;
};

struct WhenClause {
    ExprPtr condition;  // a value for a simple CASE, a condition for a searched one
    ExprPtr result;
};

struct CaseExpr : Expr {
    CaseExpr() : Expr(ExprKind::Case) {}
    ExprPtr operand;  // null for a searched CASE
    std::vector<WhenClause> whens;
    ExprPtr elseResult;  // may be null
};

struct OrderItem {
    ExprPtr expr;  // a number literal means a select-list position
    bool descending = false;
    enum class Nulls { Default, First, Last } nulls = Nulls::Default;
};

// OVER (PARTITION BY ... ORDER BY ... [windowing]) of an analytic function.
struct WindowSpec {
    std::vector<ExprPtr> partitionBy;
    std::vector<OrderItem> orderBy;
    std::string windowing;  // ROWS/RANGE clause as written, empty when absent
    SourceSpan span;
};

struct Argument {
    std::optional<Identifier> name;  // f(name => value)
    ExprPtr value;
};

enum class SetQuantifier { None, Distinct, All };

// name(args). name has one part for SUBSTR, two for pkg.func or schema.func, three
// for schema.pkg.func. COUNT(*) has one argument, a StarExpr.
struct FunctionCallExpr : Expr {
    FunctionCallExpr() : Expr(ExprKind::FunctionCall) {}
    std::vector<Identifier> name;
    std::vector<Argument> args;
    SetQuantifier setQuantifier = SetQuantifier::None;  // COUNT(DISTINCT x)
    std::unique_ptr<WindowSpec> over;                   // analytic form; null otherwise
    std::optional<Identifier> dbLink;                   // pkg.func@link(args)
    bool emptyParentheses = false;                      // f() as opposed to f
    // PL/SQL only: fields after the call, as in records(i).name or f(x).field.
    std::vector<Identifier> trailingFields;
    // PL/SQL only: the built-in function a one-part name stands for unless a declaration
    // hides it (MOD(i, 3)), found as the unit is parsed (Parser::setBuiltinFinder).
    const FunctionDef *builtin = nullptr;
};

struct CastExpr : Expr {
    CastExpr() : Expr(ExprKind::Cast) {}
    ExprPtr operand;
    std::unique_ptr<DataType> type;
};

// EXTRACT(field FROM source); field upper-case: YEAR, MONTH, DAY, HOUR, MINUTE, SECOND,
// TIMEZONE_HOUR, ...
struct ExtractExpr : Expr {
    ExtractExpr() : Expr(ExprKind::Extract) {}
    std::string field;
    ExprPtr source;
};

enum class TrimMode { Both, Leading, Trailing };

// TRIM([[LEADING|TRAILING|BOTH] [chars] FROM] source). chars is null for blanks.
struct TrimExpr : Expr {
    TrimExpr() : Expr(ExprKind::Trim) {}
    TrimMode mode = TrimMode::Both;
    ExprPtr chars;
    ExprPtr source;
};

struct SubqueryExpr : Expr {
    SubqueryExpr() : Expr(ExprKind::Subquery) {}
    std::unique_ptr<Query> query;
    bool cursor = false;  // CURSOR (subquery): a nested cursor in each row
};

struct RowExpr : Expr {
    RowExpr() : Expr(ExprKind::Row) {}
    std::vector<ExprPtr> items;
};

// prefix%ATTRIBUTE in PL/SQL expressions: c%FOUND, SQL%ROWCOUNT, c%ISOPEN.
struct AttributeExpr : Expr {
    AttributeExpr() : Expr(ExprKind::Attribute) {}
    ExprPtr prefix;
    std::string attribute;  // upper case
};

struct DefaultExpr : Expr {
    DefaultExpr() : Expr(ExprKind::Default) {}
};

// ---------------------------------------------------------------------------
// Data types

enum class TypeName {
    Number, Integer, Float, Varchar2, Varchar, Char, NChar, NVarchar2, Date, Timestamp,
    IntervalDayToSecond, IntervalYearToMonth, Long, Clob, NClob, Blob, Raw, LongRaw, RowId,
    Other,  // a name the binder judges (PL/SQL types, %TYPE references later)
};

enum class LengthSemantics { Default, Byte, Char };

struct DataType {
    TypeName name = TypeName::Number;
    std::string text;                   // as written, e.g. "VARCHAR2(30 CHAR)"
    std::optional<int> length;          // VARCHAR2/CHAR/RAW length, FLOAT binary precision
    LengthSemantics semantics = LengthSemantics::Default;
    std::optional<int> precision;       // NUMBER(p[,s]); '*' gives no precision
    std::optional<int> scale;
    std::optional<int> fractionalSeconds;  // TIMESTAMP(n), INTERVAL ... SECOND(n)
    std::optional<int> leadingPrecision;   // INTERVAL DAY(n) / YEAR(n)
    std::vector<Identifier> otherName;     // for TypeName::Other
    std::string typeAttribute;             // "TYPE" or "ROWTYPE" for name%TYPE / name%ROWTYPE
    SourceSpan span;
};

// ---------------------------------------------------------------------------
// Queries

struct SelectItem {
    ExprPtr expr;                    // StarExpr for * and t.*
    std::optional<Identifier> alias;  // with or without AS
    SourceSpan span;
};

enum class TableRefKind { Table, Subquery, Join };
enum class JoinType { Inner, Left, Right, Full, Cross };

struct TableRef {
    explicit TableRef(TableRefKind kind) : kind(kind) {}
    virtual ~TableRef() = default;
    TableRef(const TableRef &) = delete;
    TableRef &operator=(const TableRef &) = delete;

    template <class T> T &as() { return static_cast<T &>(*this); }
    template <class T> const T &as() const { return static_cast<const T &>(*this); }

    const TableRefKind kind;
    SourceSpan span;
};
using TableRefPtr = std::unique_ptr<TableRef>;

struct NamedTableRef : TableRef {
    NamedTableRef() : TableRef(TableRefKind::Table) {}
    ObjectName name;
    std::optional<Identifier> alias;
};

struct SubqueryTableRef : TableRef {
    SubqueryTableRef() : TableRef(TableRefKind::Subquery) {}
    std::unique_ptr<Query> query;
    std::optional<Identifier> alias;
};

// ANSI join. CROSS JOIN has neither condition nor using; NATURAL joins set natural.
struct JoinTableRef : TableRef {
    JoinTableRef() : TableRef(TableRefKind::Join) {}
    ~JoinTableRef() override;  // a chain of joins is taken apart in a loop, not by recursion
    JoinType joinType = JoinType::Inner;
    bool natural = false;
    TableRefPtr left;
    TableRefPtr right;
    ExprPtr condition;                // ON ...
    std::vector<Identifier> usingColumns;
};

// One SELECT ... FROM ... block.
struct SelectBlock {
    std::string hint;  // text inside /*+ */ right after SELECT, empty when none
    bool distinct = false;  // DISTINCT or UNIQUE
    std::vector<SelectItem> items;
    std::vector<TableRefPtr> from;  // comma-separated entries
    ExprPtr where;
    ExprPtr startWith;
    ExprPtr connectBy;
    bool noCycle = false;
    std::vector<ExprPtr> groupBy;
    // PL/SQL only: SELECT ... [BULK COLLECT] INTO targets FROM ...
    std::vector<ExprPtr> into;
    bool bulkCollect = false;
    ExprPtr having;
    SourceSpan span;
};

enum class SetOperator { Union, UnionAll, Intersect, Minus };

struct ForUpdateClause {
    std::vector<std::unique_ptr<NameExpr>> columns;  // FOR UPDATE OF a, t.b
    bool nowait = false;
    std::optional<int> waitSeconds;  // WAIT n
    bool skipLocked = false;
    SourceSpan span;
};

struct CommonTableExpr {
    Identifier name;
    std::vector<Identifier> columns;
    std::unique_ptr<Query> query;
};

// A query expression: one SELECT block, or a set operation over two queries, with
// the ORDER BY and FOR UPDATE that apply to the whole.
struct Query {
    std::vector<CommonTableExpr> with;
    std::unique_ptr<SelectBlock> select;  // set when setOperator is empty
    std::optional<SetOperator> setOperator;
    std::unique_ptr<Query> left;           // set operation operands
    std::unique_ptr<Query> right;
    std::vector<OrderItem> orderBy;
    bool orderSiblings = false;            // ORDER SIBLINGS BY
    std::optional<ForUpdateClause> forUpdate;
    bool parenthesized = false;
    SourceSpan span;
};

// ---------------------------------------------------------------------------
// Statements

enum class StatementKind {
    Select,
    Insert,
    Update,
    Delete,
    Merge,
    Truncate,
    LockTable,
    CreateTable,
    AlterTable,
    DropTable,
    CreateIndex,
    DropIndex,
    CreateView,
    DropView,
    CreateSequence,
    AlterSequence,
    DropSequence,
    CreateSynonym,
    DropSynonym,
    Comment,
    CreateUser,
    AlterUser,
    DropUser,
    CreateRole,
    DropRole,
    Grant,
    Revoke,
    CreateDatabaseLink,
    DropDatabaseLink,
    CreateDirectory,
    DropDirectory,
    CreateTablespace,
    DropTablespace,
    AlterSession,
    SetTransaction,
    Commit,
    Rollback,
    Savepoint,
    // Recognised by their first words only; carried as RawStatement for later stages.
    ExplainPlan,
    Analyze,
    AlterSystem,
    RollbackSegment,     // CREATE [PUBLIC] / ALTER / DROP ROLLBACK SEGMENT
    PlsqlBlock,          // DECLARE ... / BEGIN ...
    CreateProcedure,
    CreateFunction,
    CreatePackage,
    CreatePackageBody,
    CreateTrigger,
    CreateType,
    CreateTypeBody,
    DropProcedure,
    DropFunction,
    DropPackage,
    DropTrigger,
    DropType,
    AlterProcedure,      // ALTER PROCEDURE/FUNCTION/PACKAGE/TRIGGER/VIEW ... COMPILE etc.
    AlterTrigger,
    Call,
};

const char *statementKindName(StatementKind kind);  // "SELECT", "CREATE TABLE", ...

struct Statement {
    explicit Statement(StatementKind kind) : kind(kind) {}
    virtual ~Statement() = default;
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    template <class T> T &as() { return static_cast<T &>(*this); }
    template <class T> const T &as() const { return static_cast<const T &>(*this); }

    // The text of a span of this statement ("" when the span is empty).
    std::string_view textOf(const SourceSpan &span) const;

    const StatementKind kind;
    SourceSpan span;
    std::string text;  // the whole statement as sent
    // Distinct bind names in order of first appearance (":b" gives "B", ":1" gives "1").
    std::vector<std::string> bindNames;
};
using StatementPtr = std::unique_ptr<Statement>;

struct SelectStatement : Statement {
    SelectStatement() : Statement(StatementKind::Select) {}
    std::unique_ptr<Query> query;
};

// RETURNING expr, ... INTO :b, ...
struct ReturningClause {
    std::vector<ExprPtr> exprs;
    std::vector<ExprPtr> into;  // BindExpr (SQL) or NameExpr (PL/SQL variables)
    bool bulkCollect = false;
    SourceSpan span;
};

struct InsertStatement : Statement {
    InsertStatement() : Statement(StatementKind::Insert) {}
    std::string hint;
    ObjectName table;
    std::optional<Identifier> alias;
    std::vector<Identifier> columns;  // empty: all columns in order
    std::vector<ExprPtr> values;      // VALUES (...); empty when query is set
    std::unique_ptr<Query> query;     // INSERT ... SELECT
    std::optional<ReturningClause> returning;
};

// SET col = expr, or SET (c1, c2) = (subquery).
struct SetClause {
    std::vector<std::unique_ptr<NameExpr>> columns;  // one unless the subquery form
    ExprPtr value;                  // a SubqueryExpr for the multi-column form
    SourceSpan span;
};

struct UpdateStatement : Statement {
    UpdateStatement() : Statement(StatementKind::Update) {}
    std::string hint;
    ObjectName table;
    std::optional<Identifier> alias;
    std::vector<SetClause> set;
    ExprPtr where;
    std::optional<Identifier> currentOf;  // PL/SQL: WHERE CURRENT OF cursor
    std::optional<ReturningClause> returning;
};

struct DeleteStatement : Statement {
    DeleteStatement() : Statement(StatementKind::Delete) {}
    std::string hint;
    ObjectName table;
    std::optional<Identifier> alias;
    ExprPtr where;
    std::optional<Identifier> currentOf;  // PL/SQL: WHERE CURRENT OF cursor
    std::optional<ReturningClause> returning;
};

struct MergeStatement : Statement {
    MergeStatement() : Statement(StatementKind::Merge) {}
    std::string hint;
    ObjectName target;
    std::optional<Identifier> targetAlias;
    TableRefPtr source;  // NamedTableRef or SubqueryTableRef, with its alias
    ExprPtr on;
    // WHEN MATCHED THEN UPDATE SET ... [WHERE ...] [DELETE WHERE ...]
    bool hasMatched = false;
    std::vector<SetClause> matchedSet;
    ExprPtr matchedWhere;
    ExprPtr matchedDeleteWhere;
    // WHEN NOT MATCHED THEN INSERT [(cols)] VALUES (...) [WHERE ...]
    bool hasNotMatched = false;
    std::vector<Identifier> insertColumns;
    std::vector<ExprPtr> insertValues;
    ExprPtr notMatchedWhere;
};

struct TruncateStatement : Statement {
    TruncateStatement() : Statement(StatementKind::Truncate) {}
    ObjectName table;
};

struct LockTableStatement : Statement {
    LockTableStatement() : Statement(StatementKind::LockTable) {}
    std::vector<ObjectName> tables;
    std::string mode;  // "EXCLUSIVE", "ROW SHARE", "SHARE ROW EXCLUSIVE", ...
    bool nowait = false;
    std::optional<int> waitSeconds;
};

// --- tables and constraints

struct CreateIndexStatement;

enum class ConstraintKind { NotNull, Null, PrimaryKey, Unique, ForeignKey, Check };
enum class DeleteRule { NoAction, Cascade, SetNull };

struct Constraint {
    std::optional<Identifier> name;     // CONSTRAINT name
    ConstraintKind kind = ConstraintKind::Check;
    std::vector<Identifier> columns;    // table form; empty for a column constraint
    ObjectName referencedTable;         // FOREIGN KEY / REFERENCES
    std::vector<Identifier> referencedColumns;  // empty: the referenced primary key
    DeleteRule onDelete = DeleteRule::NoAction;
    ExprPtr check;                      // CHECK (condition); its text: textOf(check->span)
    std::optional<bool> enabled;        // ENABLE / DISABLE as written
    std::optional<bool> validated;      // VALIDATE / NOVALIDATE as written
    bool deferrable = false;
    bool initiallyDeferred = false;
    std::optional<ObjectName> usingIndex;  // USING INDEX [schema.]index of a key
    std::shared_ptr<CreateIndexStatement> createIndex;  // USING INDEX (CREATE INDEX ...) of a key
    SourceSpan span;
};

struct ColumnDefinition {
    Identifier name;
    std::unique_ptr<DataType> type;  // null in ALTER TABLE MODIFY without a type, CTAS lists
    ExprPtr defaultValue;            // its text: textOf(defaultValue->span)
    std::vector<Constraint> constraints;
    SourceSpan span;
};

struct CreateTableStatement : Statement {
    CreateTableStatement() : Statement(StatementKind::CreateTable) {}
    ObjectName table;
    bool globalTemporary = false;
    bool onCommitPreserveRows = false;  // ON COMMIT PRESERVE ROWS (default DELETE ROWS)
    std::vector<ColumnDefinition> columns;
    std::vector<Constraint> constraints;  // out-of-line constraints
    std::unique_ptr<Query> asQuery;       // CREATE TABLE ... AS SELECT
};

enum class AlterTableActionKind {
    AddColumns,
    ModifyColumns,
    DropColumns,
    AddConstraint,
    DropConstraint,
    EnableConstraint,
    DisableConstraint,
    RenameConstraint,
    RenameColumn,
    RenameTo,
    EnableAllTriggers,
    DisableAllTriggers,
};

// A constraint named by its name, or by PRIMARY KEY / UNIQUE (cols) in DROP/ENABLE/DISABLE.
struct ConstraintReference {
    std::optional<Identifier> name;
    std::optional<ConstraintKind> kind;  // PrimaryKey or Unique when unnamed
    std::vector<Identifier> columns;     // UNIQUE (cols)
};

struct AlterTableAction {
    AlterTableActionKind kind = AlterTableActionKind::AddColumns;
    std::vector<ColumnDefinition> columns;  // Add/ModifyColumns
    std::vector<Identifier> columnNames;    // DropColumns
    std::vector<Constraint> constraints;    // AddConstraint (also out-of-line in ADD (...))
    ConstraintReference target;             // Drop/Enable/Disable/RenameConstraint
    bool cascade = false;                   // DROP ... CASCADE / DISABLE ... CASCADE
    std::optional<bool> validate;           // ENABLE [NO]VALIDATE
    Identifier oldName;                     // RenameConstraint / RenameColumn
    Identifier newName;                     // RenameConstraint / RenameColumn / RenameTo
    SourceSpan span;
};

struct AlterTableStatement : Statement {
    AlterTableStatement() : Statement(StatementKind::AlterTable) {}
    ObjectName table;
    std::vector<AlterTableAction> actions;
};

struct DropTableStatement : Statement {
    DropTableStatement() : Statement(StatementKind::DropTable) {}
    ObjectName table;
    bool cascadeConstraints = false;
    bool purge = false;
};

struct CreateIndexStatement : Statement {
    CreateIndexStatement() : Statement(StatementKind::CreateIndex) {}
    ObjectName index;
    ObjectName table;
    bool unique = false;
    bool bitmap = false;
    std::vector<OrderItem> columns;  // expressions with ASC/DESC
};

// DROP INDEX/VIEW/SEQUENCE/ROLE/DIRECTORY and the like: one object name.
struct DropObjectStatement : Statement {
    explicit DropObjectStatement(StatementKind kind) : Statement(kind) {}
    ObjectName object;
    bool cascade = false;  // DROP USER ... CASCADE, DROP VIEW ... CASCADE CONSTRAINTS
    bool force = false;    // DROP SYNONYM ... FORCE
    bool isPublic = false;  // DROP PUBLIC SYNONYM / DATABASE LINK
};

struct CreateViewStatement : Statement {
    CreateViewStatement() : Statement(StatementKind::CreateView) {}
    ObjectName view;
    bool orReplace = false;
    bool force = false;
    std::vector<Identifier> columns;
    std::unique_ptr<Query> query;  // its text: textOf(query->span)
    bool withReadOnly = false;
    bool withCheckOption = false;
};

// Numbers are kept as written with their sign: they may exceed 64 bits (MAXVALUE 1e27).
struct SequenceOptions {
    std::optional<std::string> startWith;
    std::optional<std::string> incrementBy;
    std::optional<std::string> minValue;   // "" for NOMINVALUE
    std::optional<std::string> maxValue;   // "" for NOMAXVALUE
    std::optional<bool> cycle;
    std::optional<int> cache;              // 0 for NOCACHE
    std::optional<bool> order;
};

struct SequenceStatement : Statement {
    explicit SequenceStatement(StatementKind kind) : Statement(kind) {}  // Create/AlterSequence
    ObjectName sequence;
    SequenceOptions options;
};

struct CreateSynonymStatement : Statement {
    CreateSynonymStatement() : Statement(StatementKind::CreateSynonym) {}
    bool orReplace = false;
    bool isPublic = false;
    ObjectName synonym;
    ObjectName target;  // may carry a link
};

struct CommentStatement : Statement {
    CommentStatement() : Statement(StatementKind::Comment) {}
    bool onColumn = false;
    ObjectName table;  // ON TABLE t / the table part of ON COLUMN t.c
    Identifier column;
    std::string comment;  // '' gives an empty text (Oracle removes the comment)
};

// CREATE USER / ALTER USER.
struct UserStatement : Statement {
    explicit UserStatement(StatementKind kind) : Statement(kind) {}
    Identifier user;
    std::optional<std::string> password;  // IDENTIFIED BY pw
    bool identifiedExternally = false;
    std::optional<Identifier> defaultTablespace;
    std::optional<Identifier> temporaryTablespace;
    std::optional<bool> accountLocked;
    bool passwordExpire = false;
    std::vector<std::string> quotas;      // QUOTA ... ON ts, kept as written
    std::optional<Identifier> profile;
};

struct CreateRoleStatement : Statement {
    CreateRoleStatement() : Statement(StatementKind::CreateRole) {}
    Identifier role;
    std::optional<std::string> password;
};

// A privilege or role as written, words upper-cased and joined by one space
// ("CREATE SESSION", "SELECT", "ALL PRIVILEGES", "DBA").
struct Privilege {
    std::string name;
    std::vector<Identifier> columns;  // UPDATE (a, b)
    SourceSpan span;
};

// GRANT / REVOKE. Without `object` the privileges are system privileges or roles.
struct GrantStatement : Statement {
    explicit GrantStatement(StatementKind kind) : Statement(kind) {}  // Grant or Revoke
    std::vector<Privilege> privileges;
    std::optional<ObjectName> object;
    bool onDirectory = false;
    std::vector<Identifier> grantees;  // PUBLIC appears as the name "PUBLIC"
    bool withAdminOption = false;
    bool withGrantOption = false;
    bool cascadeConstraints = false;   // REVOKE ... CASCADE CONSTRAINTS
};

struct CreateDatabaseLinkStatement : Statement {
    CreateDatabaseLinkStatement() : Statement(StatementKind::CreateDatabaseLink) {}
    bool isPublic = false;
    Identifier link;  // dotted names joined with "."
    std::optional<Identifier> connectUser;
    std::optional<std::string> password;
    std::optional<std::string> usingText;
};

// CREATE TABLESPACE name DATAFILE 'file' SIZE n[K|M|G] [, ...]; the other clauses are
// accepted and ignored.
struct DataFileClause {
    std::string fileName;
    int64_t bytes = 0;
};

struct CreateTablespaceStatement : Statement {
    CreateTablespaceStatement() : Statement(StatementKind::CreateTablespace) {}
    Identifier tablespace;
    std::vector<DataFileClause> dataFiles;
};

// DROP TABLESPACE name [INCLUDING CONTENTS [AND DATAFILES]] [CASCADE CONSTRAINTS].
struct DropTablespaceStatement : Statement {
    DropTablespaceStatement() : Statement(StatementKind::DropTablespace) {}
    Identifier tablespace;
    bool deleteFiles = false;
};

struct CreateDirectoryStatement : Statement {
    CreateDirectoryStatement() : Statement(StatementKind::CreateDirectory) {}
    bool orReplace = false;
    Identifier directory;
    std::string path;
};

// ALTER SESSION SET name = value [name = value ...].
struct SessionSetting {
    Identifier name;
    std::string value;  // a string's content, or an identifier/number as written
    bool quoted = false;  // the value was a string or a "quoted" name
    SourceSpan valueSpan;
};

struct AlterSessionStatement : Statement {
    AlterSessionStatement() : Statement(StatementKind::AlterSession) {}
    std::vector<SessionSetting> settings;  // empty for other ALTER SESSION forms
    std::string otherText;                 // ENABLE/DISABLE ... forms, as written
};

struct SetTransactionStatement : Statement {
    SetTransactionStatement() : Statement(StatementKind::SetTransaction) {}
    bool readOnly = false;
    bool readWrite = false;
    std::string isolationLevel;  // "SERIALIZABLE", "READ COMMITTED", or ""
    std::optional<std::string> name;
};

// COMMIT [WORK], ROLLBACK [WORK] [TO [SAVEPOINT] x], SAVEPOINT x.
struct TransactionStatement : Statement {
    explicit TransactionStatement(StatementKind kind) : Statement(kind) {}
    std::optional<Identifier> savepoint;
    std::optional<std::string> comment;  // COMMIT COMMENT '...'
};

// Statements recognised by their leading words only (see StatementKind); `text` holds
// everything, objectName the name right after the leading words when there is one.
struct RawStatement : Statement {
    explicit RawStatement(StatementKind kind) : Statement(kind) {}
    std::optional<ObjectName> objectName;
    bool orReplace = false;
};

// ---------------------------------------------------------------------------
// Walking

// Calls visit for each direct child expression of expr (not those inside subqueries:
// use subqueryOf to reach them).
void forEachChild(const Expr &expr, const std::function<void(const Expr &)> &visit);
// Visits expr and the expressions below it, parents first and children in order (not those
// inside subqueries), with a list of its own instead of the stack: a chain of operators of
// any length costs no stack. visit returns false to leave an expression's children out.
void walkExpr(const Expr &expr, const std::function<bool(const Expr &)> &visit);
// True when match holds for expr or an expression below it (subqueries left out).
bool anyExpr(const Expr &expr, const std::function<bool(const Expr &)> &match);
// The query of a Subquery, Exists, In or Quantified expression, or null.
const Query *subqueryOf(const Expr &expr);

}  // namespace localdb::sql
