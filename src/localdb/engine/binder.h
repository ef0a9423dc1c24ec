#pragma once
// Name resolution and translation of expressions and queries to SQLite SQL.
#include "localdb/catalog/catalog.h"
#include "localdb/engine/session_impl.h"
#include "localdb/functions/functions.h"
#include "localdb/sql/ast.h"

#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace localdb {

// An expression translated to SQLite with its Oracle type.
struct TypedSql {
    std::string sql;
    OraType type = OraType::Varchar2;
    int size = 0;
    bool sizeInCharacters = false;  // a column's VARCHAR2(n CHAR), NVARCHAR2, ...
    int precision = 0;
    int scale = 0;
    int bindSlot = -1;     // index into the translation's slots when the expression is one bind
    bool isNull = false;   // the NULL literal (or '')
    bool isAggregate = false;
    // The sql is "(a + b ...)" (1) or "(a * b ...)" (2) of NUMBERs: a parent of the same level
    // continues the chain inside those parentheses, since SQLite's parser stack takes only
    // about 90 nested ones.
    int arithmeticChain = 0;
    // For a NUMBER whose values are bounded: at most this many digits before the point and
    // after it (-1: not known). A value bounded so that it is always an INTEGER or a REAL (see
    // Number) leaves comparison and order to SQLite, and whole numbers their arithmetic too;
    // any other may be a wide BLOB.
    int digitsBefore = -1;
    int digitsAfter = 0;
    // For a TIMESTAMP or an INTERVAL DAY TO SECOND: the most digits of a second's fraction its
    // values may carry. Past six a value may be a BLOB (see storage.h), which SQLite's own order
    // puts after every INTEGER.
    int fractionDigits = 9;
    // For the ROWID pseudo-column: the row number column and the table's object id, so that
    // ROWID = x becomes a direct row lookup.
    std::string rowidSql;
    int64_t rowidObject = -1;
};

// Whether every value of the NUMBER is an INTEGER or a REAL in SQLite, never a wide BLOB.
bool alwaysNarrow(const TypedSql &value);
// Whether every value of the DATE, TIMESTAMP or INTERVAL is stored as whole microseconds, never a BLOB.
bool microsecondsOnly(const TypedSql &value);
// An ORDER BY key of the value: wrapped in ldb_numkey where a NUMBER may be wide, in ldb_tskey
// where a TIMESTAMP or an INTERVAL may carry nanoseconds.
std::string orderKey(const TypedSql &value);

// A column offered by a FROM item.
struct SourceColumn {
    std::string name;        // Oracle name
    std::string sqliteName;  // name inside the SQLite source
    catalog::ColumnDef def;
};

// A FROM item in scope.
struct Source {
    std::string qualifier;   // alias, or the table's own name
    std::string owner;       // for tables and views: owner name (qualifier schema.table)
    std::string sqlAlias;    // the alias used in the SQLite text
    int64_t objectId = -1;   // tables only: the ROWID's object id
    bool hasRowid = false;
    std::string rowidColumn = "rowid";  // the SQLite column holding the row number
    bool remote = false;                // LOB columns cannot be read over a database link
    // A damaged table read without an index: the column that fails on a damaged row, a
    // condition of its block after the others, so every row the scan reaches is checked.
    std::string readCheck;
    std::string storedTable;  // local tables: the SQLite table (its unique indexes bound a look-up)
    std::vector<SourceColumn> columns;
};

struct Scope {
    std::vector<Source> sources;
    const Scope *parent = nullptr;
    bool allowAggregates = true;
    // Connect-by context: LEVEL is available, PRIOR refers to the parent row's alias.
    std::string levelSql;
    std::string priorAlias;
    bool inPrior = false;
    std::string rownumSql;  // what ROWNUM in the select list becomes
    // Columns of JOIN ... USING and NATURAL JOIN: one column, named without a qualifier.
    std::map<std::string, TypedSql> joinedColumns;
};

// A resolved table, view or sequence.
struct ResolvedObject {
    catalog::ObjectRef object;
    std::string sqliteName;  // quoted, with the attached database for links
    std::vector<catalog::ColumnDef> columns;
    bool remote = false;  // reached through a database link
    std::string duration;  // a global temporary table's: SYS$SESSION or SYS$TRANSACTION
};

struct TranslatedQuery {
    std::string sql;
    std::vector<ColumnInfo> columns;
    std::vector<OraType> types;
    std::vector<std::string> sqliteNames;  // the SQLite name of each result column
    bool grouped = false;                  // a block with aggregates or GROUP BY
    // A block over one table whose WHERE fixes every column of a unique key by equality.
    bool keyLookup = false;
    // The longest chain of WITH subqueries it reads through (q2 reading q1 reading ...).
    int withDepth = 0;
};

class Binder {
public:
    Binder(SessionImpl &session, const sql::Statement &statement, Translation &translation);

    // --- objects
    // Resolves [schema.]name[@link] through synonyms; checks `privilege` (SELECT, INSERT, ...).
    ResolvedObject resolveObject(const sql::ObjectName &name, const std::string &privilege);
    ResolvedObject resolveUncached(const sql::ObjectName &name, const std::string &privilege);
    static ResolvedObject resolvedTable(const catalog::ObjectRef &object, const std::vector<catalog::ColumnDef> &columns);
    // The local object a name stands for, through synonyms, whatever the session may do with it.
    std::optional<catalog::ObjectRef> findNamedObject(const sql::ObjectName &name);
    std::optional<catalog::ObjectRef> lookup(const std::string &owner, const std::string &name);
    ResolvedObject resolveLinked(const sql::ObjectName &name, const std::string &privilege);
    // Points a resolved global temporary table, or a view over one, at the session's copy.
    void useSessionRows(ResolvedObject &resolved);
    bool hasPrivilege(const catalog::ObjectRef &object, const std::string &privilege);
    // ORA-01031 when the session may see the object, else the error of a missing one.
    [[noreturn]] void raiseRefused(const catalog::ObjectRef &object, const sql::ObjectName &name);
    void requireSystemPrivilege(const std::string &privilege);
    bool hasSystemPrivilege(const std::string &privilege);
    int64_t ownerIdFor(const std::optional<sql::Identifier> &schema, std::string *ownerName = nullptr);

    // --- queries
    TranslatedQuery query(const sql::Query &query, const Scope *outer);
    // --- expressions
    TypedSql expr(const sql::Expr &expr, Scope &scope);
    // Converts `value` to `target` in SQL when its type differs (binds get the type instead).
    std::string coerce(const TypedSql &value, OraType target);
    // The SQL that stores `value` into `column` (conversion, length and NOT NULL checks).
    std::string fit(const TypedSql &value, const catalog::ColumnDef &column, const std::string &qualified,
                    bool isUpdate);
    int addSlot(const std::string &name, std::optional<OraType> expected = std::nullopt);
    // A literal's value bound as a slot of its own (see BindSlot::constant).
    TypedSql constant(Value value);
    void expectType(TypedSql &value, OraType type);
    std::string columnLabel(const sql::SelectItem &item) const;
    // The LIMIT that conditions on ROWNUM (ROWNUM <= n, < n, = 1, > n) amount to.
    void filterBeforeStoredFunctions(std::string &from, std::vector<std::string> &conditions, const Scope &scope);
    std::string rownumLimit(const std::vector<const sql::Expr *> &conditions, Scope &scope);
    std::string glueCall(const std::string &name, const std::vector<TypedSql> &arguments, int line, int column);

    // Whether `conditions` (conjuncts as SQL) fix every column of a unique index of the one table
    // of `scope`, so that they take one row of it at most.
    bool fixesUniqueKey(const Scope &scope, const std::vector<std::string> &conditions);

    // Adds a FROM item to `scope` and appends its SQLite text to `sql`.
    void addSource(const sql::TableRef &ref, Scope &scope, std::string &sql);

    SessionImpl &session;
    const sql::Statement &statement;
    Translation &translation;
    // Global temporary tables, and views over them, name the session's copies (false in DDL,
    // which changes and reads the definitions themselves).
    bool sessionRows = true;

private:
    TypedSql expr_(const sql::Expr &expr, Scope &scope);
    TypedSql name(const sql::NameExpr &expr, Scope &scope);
    TypedSql call(const sql::FunctionCallExpr &expr, Scope &scope);
    // A stored PL/SQL function ([schema.][package.]name) called from SQL, when the name is one.
    std::optional<TypedSql> plsqlCall(const std::vector<sql::Identifier> &name, const std::vector<sql::Argument> &args,
                                      Scope &scope);
    TypedSql binary(const sql::BinaryExpr &expr, Scope &scope);
    TypedSql logicalChain(const sql::BinaryExpr &expr, Scope &scope);
    TypedSql concatenation(const sql::BinaryExpr &expr, Scope &scope);
    TypedSql arithmeticChain(const sql::BinaryExpr &expr, Scope &scope);
    TypedSql arithmetic(const sql::BinaryExpr &expr, ArithmeticOperator op, TypedSql left, TypedSql right);
    TypedSql comparison(const std::string &op, TypedSql left, TypedSql right, const sql::Expr &at);
    TypedSql sequenceValue(const std::vector<sql::Identifier> &parts, const sql::NameExpr &expr);
public:
    std::optional<TypedSql> column(const std::vector<sql::Identifier> &parts, const Scope &scope);

private:
    TypedSql subquery(const sql::Query &query, Scope &scope);
    // CURSOR (subquery): the subquery's rows gathered for each row into a nested cursor.
    TypedSql cursorExpression(const sql::Query &query, Scope &scope);
    std::string windowSql(const sql::WindowSpec &window, Scope &scope);

    TranslatedQuery block(const sql::Query &query, const sql::SelectBlock &block, const Scope *outer);
    TranslatedQuery connectBy(const sql::Query &query, const sql::SelectBlock &block, const Scope *outer);
    std::string orderBy(const sql::Query &query, const TranslatedQuery &result,
                        const std::vector<const sql::SelectItem *> &items, Scope *scope);
    TranslatedQuery setOperation(const sql::Query &query, const Scope *outer);
    std::string nextAlias() { return "t$" + std::to_string(++m_aliasCounter); }

    int m_aliasCounter = 0;
    std::string m_blockHint;  // the optimizer hint of the query block whose FROM is being bound
    // A WITH subquery in scope. One that only passes on columns of another one in scope
    // (SELECT a, b c, q.* FROM q) is not given to SQLite: what reads it reads `root`, the
    // subquery it stands for, whose column `rootColumns[i]` its column i is. SQLite expands
    // and flattens a chain of subqueries in time that grows with the square of its length.
    struct CommonTable {
        std::string name;
        std::string sqlName;  // unique in the statement, so an inner WITH never hides it
        TranslatedQuery body;
        std::optional<size_t> root;
        std::vector<size_t> rootColumns;
    };
    const CommonTable *findCommonTable(const std::string &name) const;
    std::optional<std::pair<size_t, std::vector<size_t>>> passedOn(const sql::Query &query) const;

    std::vector<CommonTable> m_ctes;
    std::unordered_map<std::string, std::vector<size_t>> m_cteIndex;  // name -> places in m_ctes
    std::unordered_map<std::string, int> m_cteNameUses;
    int m_withDepthRead = 0;  // the deepest WITH subquery the query being bound reads
};

// The AND-ed parts of a condition.
void conjuncts(const sql::Expr *expr, std::vector<const sql::Expr *> &out);
// Conditions (or texts) joined by `op` (" AND " / " OR " / " || ") as a balanced tree of parentheses: SQLite limits
// an expression tree to a depth of 1,000, and a thousand conditions in a row are legal SQL.
std::string joinConditions(std::vector<std::string> conditions, const char *op);
// A query used as a value (a scalar subquery, the row of SET (a, b) = (...)) as SQL that fails
// with ORA-01427 when it gives more than one row.
std::string singleRowQuery(const sql::Query &query, const TranslatedQuery &translated);
bool isRownum(const sql::Expr &expr);
bool mentionsRownum(const sql::Expr &expr);

// Text as Oracle compares and labels expressions: upper case, without blanks outside quotes.
std::string normalizedText(std::string_view text);

[[noreturn]] void raiseAt(int code, ErrorArgs args, const sql::SourceSpan &span);
[[noreturn]] inline void raiseAt(int code, const sql::SourceSpan &span) { raiseAt(code, {}, span); }
ColumnInfo describe(const std::string &name, const TypedSql &value);
ColumnInfo describe(const std::string &name, const catalog::ColumnDef &column);

}  // namespace localdb
