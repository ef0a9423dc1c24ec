#pragma once
// Hand-written recursive-descent parser of Oracle's SQL. Errors are localdb::Error
// with Oracle's code and the line and column of the offending token.
//
// The class is public so that the PL/SQL parser can share the token stream, the
// expression grammar, queries, DML and data types.

#include "localdb/error.h"
#include "localdb/sql/ast.h"
#include "localdb/sql/lexer.h"

#include <string>
#include <string_view>
#include <vector>

namespace localdb::sql {

// Parses one SQL statement: the whole text, without a trailing ";" (a ";" gives
// ORA-00911 as Oracle does). PL/SQL units and other statements recognised only by
// their leading words come back as RawStatement.
StatementPtr parseStatement(std::string_view text);

// Parses a whole text as one expression or condition (DEFAULT values, CHECK
// conditions kept in the catalog, PL/SQL expressions).
ExprPtr parseExpression(std::string_view text);

class Parser {
public:
    explicit Parser(std::string_view text);

    StatementPtr parseStatement();  // one statement; stops before ";" or the end
    // Fails with ORA-00933 unless the next token ends the statement (End; ";" gives
    // ORA-00911).
    void expectStatementEnd();

    // --- expressions
    ExprPtr parseCondition();   // OR/AND/NOT, comparisons, IN, LIKE, BETWEEN, ...
    ExprPtr parseValue();       // arithmetic and concatenation (any condition in PL/SQL mode)
    std::unique_ptr<DataType> parseDataType();
    std::unique_ptr<Query> parseQuery();  // [WITH ...] SELECT ... [ORDER BY] [FOR UPDATE]
    // PL/SQL mode: conditions are values (BOOLEAN) wherever an expression may stand,
    // SELECT takes an INTO clause, DML takes WHERE CURRENT OF, and collection methods
    // named by reserved words may follow a dot (t.DELETE, t.EXISTS(i)).
    void setPlsqlMode(bool on) { m_plsql = on; }
    bool plsqlMode() const { return m_plsql; }
    // PL/SQL: finds the built-in function of each one-part name and call without a link
    // (NameExpr::builtin, FunctionCallExpr::builtin), so that running the unit need not look
    // the name up again; null for a name that is none.
    using BuiltinFinder = const FunctionDef *(*)(std::string_view name);
    void setBuiltinFinder(BuiltinFinder finder) { m_builtinFinder = finder; }

    // --- tokens
    const Token &peek(std::size_t ahead = 0) const;
    const Token &current() const { return peek(0); }
    const Token &next();
    bool atEnd() const { return current().kind == TokenKind::End; }
    bool isWord(std::string_view word, std::size_t ahead = 0) const { return peek(ahead).isWord(word); }
    bool isOperator(std::string_view op, std::size_t ahead = 0) const { return peek(ahead).isOperator(op); }
    bool acceptWord(std::string_view word);
    bool acceptOperator(std::string_view op);
    void expectWord(std::string_view word, int code = 905);
    void expectOperator(std::string_view op);  // "(" gives ORA-00906, ")" ORA-00907, "," ORA-00917
    const std::vector<Token> &tokens() const { return m_tokens; }
    const std::vector<std::string> &bindNames() const { return m_bindNames; }
    std::size_t position() const { return m_index; }
    void setPosition(std::size_t index) { m_index = index; }
    std::string_view text() const { return m_text; }

    [[noreturn]] void fail(int code, ErrorArgs args = {}) const;  // at the current token
    void refuseRowPatterns() const;
    [[noreturn]] void failAt(const Token &token, int code, ErrorArgs args = {}) const;

    // Names: a non-reserved identifier or a quoted one. `code` is the error raised when
    // the current token is not a name (ORA-00904 with an empty name by default, as Oracle).
    Identifier parseIdentifier(int code = 904);
    bool atIdentifier() const;  // a name that is not a reserved word
    ObjectName parseObjectName(int code = 903, bool allowLink = true);

    std::vector<Identifier> parseIdentifierList();  // ( a, b, ... )
    std::unique_ptr<Query> parseSubqueryInParentheses();
    bool atQueryStart(std::size_t ahead = 0) const;  // SELECT or WITH

    SourceSpan spanFrom(const Token &first) const;  // from first to the last consumed token
    void finish(Expr &expr, const Token &first) const { expr.span = spanFrom(first); }

private:
    // statements
    StatementPtr parseSelectStatement();
    StatementPtr parseInsert();
    StatementPtr parseUpdate();
    StatementPtr parseDelete();
    StatementPtr parseMerge();
    StatementPtr parseTruncate();
    StatementPtr parseLockTable();
    StatementPtr parseCreate();
    StatementPtr parseAlter();
    StatementPtr parseDrop();
    StatementPtr parseComment();
    StatementPtr parseGrantOrRevoke(StatementKind kind);
    StatementPtr parseCommit();
    StatementPtr parseRollback();
    StatementPtr parseSavepoint();
    StatementPtr parseSetTransaction();
    StatementPtr parseAlterSession();
    StatementPtr rawStatement(StatementKind kind, bool orReplace = false, bool named = true);

    // DDL pieces
    StatementPtr parseCreateTable(bool globalTemporary);
    StatementPtr parseAlterTable();
    StatementPtr parseCreateIndex(bool unique, bool bitmap);
    std::shared_ptr<CreateIndexStatement> parseIndexForKey();
    StatementPtr parseCreateView(bool orReplace, bool force);
    StatementPtr parseSequence(StatementKind kind);
    StatementPtr parseCreateSynonym(bool orReplace, bool isPublic);
    StatementPtr parseUser(StatementKind kind);
    StatementPtr parseCreateRole();
    StatementPtr parseCreateDatabaseLink(bool isPublic);
    StatementPtr parseCreateDirectory(bool orReplace);
    StatementPtr parseCreateTablespace();
    StatementPtr parseDropTablespace();
    int64_t parseFileSize();
    StatementPtr parseDropObject(StatementKind kind, int nameCode);
    ColumnDefinition parseColumnDefinition(bool typeRequired);
    bool atConstraintStart() const;
    Constraint parseTableConstraint();
    bool parseColumnConstraint(Constraint &constraint);
    void parseReferences(Constraint &constraint);
    void parseConstraintState(Constraint &constraint);
    ConstraintReference parseConstraintReference();
    void skipPhysicalAttributes();
    std::string parseSignedInteger();
    int parseInteger(int code = 2017);
    AlterTableAction parseAlterAction();

    // queries
    std::unique_ptr<Query> parseQueryExpression();
    std::unique_ptr<Query> parseQueryTerm();
    std::unique_ptr<SelectBlock> parseSelectBlock();
    void parseSelectList(SelectBlock &block);
    std::vector<TableRefPtr> parseFromList();
    TableRefPtr parseTableReference();
    TableRefPtr parseTablePrimary();
    std::optional<Identifier> parseTableAlias();
    void parseOrderBy(std::vector<OrderItem> &items);
    OrderItem parseOrderItem();
    ForUpdateClause parseForUpdate();
    std::optional<ReturningClause> parseReturning();
    std::vector<SetClause> parseSetClauses();
    void parseDmlWhere(ExprPtr &where, std::optional<Identifier> &currentOf);

    // expressions
    ExprPtr parseOr();
    ExprPtr parseAnd();
    ExprPtr parseNot();
    ExprPtr parsePredicate();
    ExprPtr parseConcatAdditive();
    ExprPtr parseMultiplicative();
    ExprPtr parsePower();
    ExprPtr parseUnary();
    ExprPtr parsePostfix(ExprPtr expr, const Token &first);
    ExprPtr parsePrimary();
    ExprPtr parseParenthesized();
    ExprPtr parseNameOrCall();
    ExprPtr parseFunctionArguments(std::vector<Identifier> name, const Token &first,
                                   std::optional<Identifier> link);
    ExprPtr parseCase();
    ExprPtr parseCast();
    ExprPtr parseExtract();
    ExprPtr parseTrim();
    ExprPtr parseTypedLiteral(LiteralKind kind);
    ExprPtr parseIntervalLiteral();
    ExprPtr parseBind();
    std::unique_ptr<WindowSpec> parseWindow();
    ExprPtr parseInRest(ExprPtr operand, bool negated, const Token &first);
    std::string intervalQualifier();
    int parseTypeNumber();

    void noteBind(const std::string &name);
    void rememberBinds(Statement &statement) const;

    std::string_view m_text;
    std::vector<Token> m_tokens;
    std::size_t m_index = 0;
    bool m_plsql = false;
    BuiltinFinder m_builtinFinder = nullptr;
    std::vector<std::string> m_bindNames;
};

}  // namespace localdb::sql
