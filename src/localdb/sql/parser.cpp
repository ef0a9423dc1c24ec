#include "localdb/sql/parser.h"

#include "localdb/error.h"
#include "localdb/stack_guard.h"

#include <algorithm>
#include <set>
#include <string_view>

namespace localdb::sql {

namespace {

// Reserved words that still stand for values in an expression.
bool isPseudoColumn(std::string_view word)
{
    return word == "ROWID" || word == "ROWNUM" || word == "LEVEL" || word == "SYSDATE" ||
           word == "USER" || word == "UID";
}

bool isComparison(const Token &token, BinaryOp &op)
{
    if (token.kind != TokenKind::Operator)
        return false;
    const std::string &t = token.text;
    if (t == "=") op = BinaryOp::Equal;
    else if (t == "<>" || t == "!=" || t == "^=" || t == "~=") op = BinaryOp::NotEqual;
    else if (t == "<") op = BinaryOp::Less;
    else if (t == "<=") op = BinaryOp::LessEqual;
    else if (t == ">") op = BinaryOp::Greater;
    else if (t == ">=") op = BinaryOp::GreaterEqual;
    else return false;
    return true;
}

// Oracle reports junk after most DDL as a bad option, after queries as a bad ending.
bool endsDdlWithOptionError(const Statement &statement)
{
    switch (statement.kind) {
    case StatementKind::CreateTable:
        return !statement.as<CreateTableStatement>().asQuery;
    case StatementKind::CreateIndex:
    case StatementKind::CreateSequence:
    case StatementKind::AlterSequence:
    case StatementKind::CreateUser:
    case StatementKind::AlterUser:
    case StatementKind::CreateRole:
    case StatementKind::AlterSession:
        return true;
    default:
        return false;
    }
}

bool isRaw(const Statement &statement) { return dynamic_cast<const RawStatement *>(&statement) != nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// Entry points

StatementPtr parseStatement(std::string_view text)
{
    Parser parser(text);
    StatementPtr statement = parser.parseStatement();
    if (!isRaw(*statement)) {
        if (parser.isOperator(";"))
            parser.failAt(parser.current(), 911);
        if (!parser.atEnd()) {
            if (endsDdlWithOptionError(*statement))
                parser.fail(922);
            parser.fail(933);
        }
    }
    statement->text = std::string(text);
    return statement;
}

ExprPtr parseExpression(std::string_view text)
{
    Parser parser(text);
    parser.setPlsqlMode(true);
    ExprPtr expr = parser.parseCondition();
    parser.expectStatementEnd();
    return expr;
}

Parser::Parser(std::string_view text) : m_text(text), m_tokens(tokenize(text)) {}

// ---------------------------------------------------------------------------
// Tokens

const Token &Parser::peek(std::size_t ahead) const
{
    const std::size_t index = std::min(m_index + ahead, m_tokens.size() - 1);
    return m_tokens[index];
}

const Token &Parser::next()
{
    const Token &token = m_tokens[m_index];
    if (m_index + 1 < m_tokens.size())
        ++m_index;
    return token;
}

bool Parser::acceptWord(std::string_view word)
{
    if (!isWord(word))
        return false;
    next();
    return true;
}

bool Parser::acceptOperator(std::string_view op)
{
    if (!isOperator(op))
        return false;
    next();
    return true;
}

void Parser::expectWord(std::string_view word, int code)
{
    if (!acceptWord(word))
        fail(code);
}

void Parser::expectOperator(std::string_view op)
{
    if (acceptOperator(op))
        return;
    if (op == "(")
        fail(906);
    if (op == ")")
        fail(907);
    if (op == ",")
        fail(917);
    if (op == "=")
        fail(927);
    fail(933);
}

void Parser::expectStatementEnd()
{
    if (isOperator(";"))
        failAt(current(), 911);
    if (!atEnd())
        fail(933);
}

void Parser::fail(int code, ErrorArgs args) const
{
    failAt(current(), code, args);
}

void Parser::failAt(const Token &token, int code, ErrorArgs args) const
{
    raise(code, args, {token.line, token.column});
}

SourceSpan Parser::spanFrom(const Token &first) const
{
    SourceSpan span;
    span.line = first.line;
    span.column = first.column;
    span.begin = first.offset;
    const bool consumed = m_index > 0 && m_tokens[m_index - 1].offset >= first.offset;
    span.end = consumed ? m_tokens[m_index - 1].end() : first.offset;
    return span;
}

bool Parser::atIdentifier() const
{
    const Token &token = current();
    return token.kind == TokenKind::QuotedIdentifier ||
           (token.kind == TokenKind::Identifier && !isReservedWord(token.text));
}

Identifier Parser::parseIdentifier(int code)
{
    if (!atIdentifier())
        fail(code);  // ORA-00904 names no name for a reserved word, as Oracle's does
    const Token token = next();
    Identifier id;
    id.name = token.text;
    id.quoted = token.kind == TokenKind::QuotedIdentifier;
    id.span = SourceSpan{token.line, token.column, token.offset, token.end()};
    return id;
}

ObjectName Parser::parseObjectName(int code, bool allowLink)
{
    const Token &first = current();
    ObjectName name;
    name.name = parseIdentifier(code);
    if (isOperator(".") && (peek(1).isName())) {
        next();
        name.schema = std::move(name.name);
        name.name = parseIdentifier(code);
    }
    if (allowLink && isOperator("@")) {
        next();
        const Token &linkStart = current();
        Identifier link = parseIdentifier(code);
        while (isOperator(".") && peek(1).isName()) {
            next();
            link.name += "." + parseIdentifier(code).name;
        }
        link.span = spanFrom(linkStart);
        name.dbLink = std::move(link);
    }
    name.span = spanFrom(first);
    return name;
}

void Parser::noteBind(const std::string &name)
{
    if (std::find(m_bindNames.begin(), m_bindNames.end(), name) == m_bindNames.end())
        m_bindNames.push_back(name);
}

void Parser::rememberBinds(Statement &statement) const
{
    statement.bindNames = m_bindNames;
}

// ---------------------------------------------------------------------------
// Statements

StatementPtr Parser::parseStatement()
{
    const Token &first = current();
    StatementPtr statement;
    if (first.isWord("SELECT") || first.isWord("WITH") || first.isOperator("("))
        statement = parseSelectStatement();
    else if (first.isWord("INSERT"))
        statement = parseInsert();
    else if (first.isWord("UPDATE"))
        statement = parseUpdate();
    else if (first.isWord("DELETE"))
        statement = parseDelete();
    else if (first.isWord("MERGE"))
        statement = parseMerge();
    else if (first.isWord("TRUNCATE"))
        statement = parseTruncate();
    else if (first.isWord("LOCK"))
        statement = parseLockTable();
    else if (first.isWord("CREATE"))
        statement = parseCreate();
    else if (first.isWord("ALTER"))
        statement = parseAlter();
    else if (first.isWord("DROP"))
        statement = parseDrop();
    else if (first.isWord("COMMENT"))
        statement = parseComment();
    else if (first.isWord("GRANT"))
        statement = parseGrantOrRevoke(StatementKind::Grant);
    else if (first.isWord("REVOKE"))
        statement = parseGrantOrRevoke(StatementKind::Revoke);
    else if (first.isWord("COMMIT"))
        statement = parseCommit();
    else if (first.isWord("ROLLBACK"))
        statement = parseRollback();
    else if (first.isWord("SAVEPOINT"))
        statement = parseSavepoint();
    else if (first.isWord("SET") && isWord("TRANSACTION", 1))
        statement = parseSetTransaction();
    else if (first.isWord("EXPLAIN") && isWord("PLAN", 1))
        statement = rawStatement(StatementKind::ExplainPlan, false, false);
    else if (first.isWord("ANALYZE"))
        statement = rawStatement(StatementKind::Analyze, false, false);
    else if (first.isWord("CALL"))
        statement = rawStatement(StatementKind::Call, false, false);
    else if (first.isWord("DECLARE") || first.isWord("BEGIN") || first.isOperator("<<"))
        statement = rawStatement(StatementKind::PlsqlBlock, false, false);
    else
        fail(900);
    statement->span = spanFrom(first);
    rememberBinds(*statement);
    return statement;
}

// The rest of the text belongs to a later stage; keep what routing needs.
StatementPtr Parser::rawStatement(StatementKind kind, bool orReplace, bool named)
{
    auto statement = std::make_unique<RawStatement>(kind);
    statement->orReplace = orReplace;
    if (named && atIdentifier())
        statement->objectName = parseObjectName(903, false);
    while (!atEnd())
        next();
    return statement;
}

// ---------------------------------------------------------------------------
// Expressions, from the loosest binding to the tightest

ExprPtr Parser::parseCondition()
{
    checkSqlNesting();
    return parseOr();
}

ExprPtr Parser::parseValue()
{
    return m_plsql ? parseCondition() : parseConcatAdditive();
}

namespace {
ExprPtr makeBinary(BinaryOp op, ExprPtr left, ExprPtr right, const SourceSpan &span)
{
    auto binary = std::make_unique<BinaryExpr>();
    binary->op = op;
    binary->left = std::move(left);
    binary->right = std::move(right);
    binary->span = span;
    return binary;
}
}  // namespace

ExprPtr Parser::parseOr()
{
    const Token &first = current();
    ExprPtr left = parseAnd();
    while (acceptWord("OR")) {
        ExprPtr right = parseAnd();
        left = makeBinary(BinaryOp::Or, std::move(left), std::move(right), spanFrom(first));
    }
    return left;
}

ExprPtr Parser::parseAnd()
{
    const Token &first = current();
    ExprPtr left = parseNot();
    while (acceptWord("AND")) {
        ExprPtr right = parseNot();
        left = makeBinary(BinaryOp::And, std::move(left), std::move(right), spanFrom(first));
    }
    return left;
}

ExprPtr Parser::parseNot()
{
    checkSqlNesting();
    const Token &first = current();
    if (acceptWord("NOT")) {
        auto unary = std::make_unique<UnaryExpr>();
        unary->op = UnaryOp::Not;
        unary->operand = parseNot();
        finish(*unary, first);
        return unary;
    }
    return parsePredicate();
}

ExprPtr Parser::parsePredicate()
{
    const Token &first = current();
    ExprPtr left = parseConcatAdditive();

    BinaryOp op;
    if (isComparison(current(), op)) {
        next();
        if (isWord("ANY") || isWord("SOME") || isWord("ALL")) {
            auto quantified = std::make_unique<QuantifiedExpr>();
            quantified->op = op;
            quantified->quantifier = next().isWord("ALL") ? Quantifier::All : Quantifier::Any;
            quantified->left = std::move(left);
            if (isOperator("(") && atQueryStart(1)) {
                quantified->subquery = parseSubqueryInParentheses();
            } else {
                expectOperator("(");
                do
                    quantified->list.push_back(parseValue());
                while (acceptOperator(","));
                expectOperator(")");
            }
            finish(*quantified, first);
            return quantified;
        }
        ExprPtr right = parseConcatAdditive();
        return makeBinary(op, std::move(left), std::move(right), spanFrom(first));
    }

    if (isWord("IS") && (isWord("JSON", 1) || (isWord("NOT", 1) && isWord("JSON", 2))))
        fail(3001, {"IS JSON"});
    if ((isWord("MEMBER") && isWord("OF", 1)) || isWord("SUBMULTISET") ||
        (isWord("NOT") && ((isWord("MEMBER", 1) && isWord("OF", 2)) || isWord("SUBMULTISET", 1))))
        fail(3001, {"MEMBER OF and SUBMULTISET"});
    if (acceptWord("IS")) {
        auto isNull = std::make_unique<IsNullExpr>();
        isNull->negated = acceptWord("NOT");
        expectWord("NULL", 908);
        isNull->operand = std::move(left);
        finish(*isNull, first);
        return isNull;
    }

    const bool negated = isWord("NOT") &&
                         (isWord("LIKE", 1) || isWord("BETWEEN", 1) || isWord("IN", 1));
    if (negated)
        next();
    if (acceptWord("LIKE")) {
        auto like = std::make_unique<LikeExpr>();
        like->negated = negated;
        like->operand = std::move(left);
        like->pattern = parseConcatAdditive();
        if (acceptWord("ESCAPE"))
            like->escape = parseConcatAdditive();
        finish(*like, first);
        return like;
    }
    if (acceptWord("BETWEEN")) {
        auto between = std::make_unique<BetweenExpr>();
        between->negated = negated;
        between->operand = std::move(left);
        between->low = parseConcatAdditive();
        expectWord("AND");
        between->high = parseConcatAdditive();
        finish(*between, first);
        return between;
    }
    if (acceptWord("IN"))
        return parseInRest(std::move(left), negated, first);
    return left;
}

ExprPtr Parser::parseInRest(ExprPtr operand, bool negated, const Token &first)
{
    auto in = std::make_unique<InExpr>();
    in->negated = negated;
    in->operand = std::move(operand);
    if (isOperator("(") && atQueryStart(1)) {
        in->subquery = parseSubqueryInParentheses();
    } else if (acceptOperator("(")) {
        do
            in->list.push_back(parseValue());
        while (acceptOperator(","));
        expectOperator(")");
    } else {
        // Oracle also accepts a single value without parentheses: x IN 5.
        in->list.push_back(parseConcatAdditive());
    }
    finish(*in, first);
    return in;
}

ExprPtr Parser::parseConcatAdditive()
{
    const Token &first = current();
    ExprPtr left = parseMultiplicative();
    for (;;) {
        BinaryOp op;
        if (isOperator("+")) op = BinaryOp::Add;
        else if (isOperator("-")) op = BinaryOp::Subtract;
        else if (isOperator("||")) op = BinaryOp::Concat;
        else return left;
        next();
        ExprPtr right = parseMultiplicative();
        left = makeBinary(op, std::move(left), std::move(right), spanFrom(first));
    }
}

ExprPtr Parser::parseMultiplicative()
{
    const Token &first = current();
    ExprPtr left = parseUnary();
    for (;;) {
        BinaryOp op;
        if (isOperator("*")) op = BinaryOp::Multiply;
        else if (isOperator("/")) op = BinaryOp::Divide;
        else return left;
        next();
        ExprPtr right = parseUnary();
        left = makeBinary(op, std::move(left), std::move(right), spanFrom(first));
    }
}

ExprPtr Parser::parseUnary()
{
    checkSqlNesting();
    const Token &first = current();
    UnaryOp op;
    if (isOperator("-")) op = UnaryOp::Minus;
    else if (isOperator("+")) op = UnaryOp::Plus;
    else if (isWord("PRIOR")) op = UnaryOp::Prior;
    else if (isWord("CONNECT_BY_ROOT")) op = UnaryOp::ConnectByRoot;
    else return parsePower();
    next();
    auto unary = std::make_unique<UnaryExpr>();
    unary->op = op;
    unary->operand = parseUnary();
    finish(*unary, first);
    return unary;
}

ExprPtr Parser::parsePower()
{
    const Token &first = current();
    ExprPtr base = parsePostfix(parsePrimary(), first);
    if (!acceptOperator("**"))
        return base;
    ExprPtr exponent = parseUnary();
    return makeBinary(BinaryOp::Power, std::move(base), std::move(exponent), spanFrom(first));
}

// PL/SQL cursor attributes: c%FOUND, SQL%ROWCOUNT.
ExprPtr Parser::parsePostfix(ExprPtr expr, const Token &first)
{
    while (isOperator("%") && peek(1).kind == TokenKind::Identifier) {
        next();
        auto attribute = std::make_unique<AttributeExpr>();
        attribute->attribute = next().text;
        attribute->prefix = std::move(expr);
        finish(*attribute, first);
        expr = std::move(attribute);
    }
    return expr;
}

ExprPtr Parser::parsePrimary()
{
    const Token &first = current();
    switch (first.kind) {
    case TokenKind::Number:
    case TokenKind::String:
    case TokenKind::NationalString: {
        next();
        auto literal = std::make_unique<LiteralExpr>();
        literal->literalKind = first.kind == TokenKind::Number ? LiteralKind::Number : LiteralKind::String;
        literal->national = first.kind == TokenKind::NationalString;
        literal->text = first.text;
        finish(*literal, first);
        return literal;
    }
    case TokenKind::Bind:
        return parseBind();
    case TokenKind::Operator:
        if (first.isOperator("("))
            return parseParenthesized();
        fail(936);
    case TokenKind::QuotedIdentifier:
        return parseNameOrCall();
    case TokenKind::End:
        fail(936);
    case TokenKind::Identifier:
        break;
    }

    const std::string &word = first.text;
    const bool stringFollows = peek(1).kind == TokenKind::String;
    const bool parenFollows = isOperator("(", 1);
    if (word == "NULL") {
        next();
        auto literal = std::make_unique<LiteralExpr>();
        finish(*literal, first);
        return literal;
    }
    if (word == "CASE")
        return parseCase();
    if (word == "EXISTS" && parenFollows) {
        next();
        auto exists = std::make_unique<ExistsExpr>();
        if (!atQueryStart(1))
            failAt(peek(1), 928);
        exists->subquery = parseSubqueryInParentheses();
        finish(*exists, first);
        return exists;
    }
    if (word == "CURSOR" && parenFollows && atQueryStart(2)) {
        next();
        auto nested = std::make_unique<SubqueryExpr>();
        nested->cursor = true;
        nested->query = parseSubqueryInParentheses();
        finish(*nested, first);
        return nested;
    }
    if (word == "DATE" && stringFollows)
        return parseTypedLiteral(LiteralKind::Date);
    if (word == "TIMESTAMP" && stringFollows)
        return parseTypedLiteral(LiteralKind::Timestamp);
    if (word == "INTERVAL" && stringFollows)
        return parseIntervalLiteral();
    if (word == "MULTISET" && parenFollows)
        fail(3001, {"MULTISET"});
    // Oracle's SQL/JSON and SQL/XML functions have clauses of their own inside the parentheses.
    static const std::set<std::string_view> kJsonAndXml = {
        "JSON_OBJECT", "JSON_ARRAY", "JSON_OBJECTAGG", "JSON_ARRAYAGG", "JSON_VALUE", "JSON_QUERY", "JSON_EXISTS",
        "JSON_SERIALIZE", "XMLELEMENT", "XMLFOREST", "XMLAGG", "XMLQUERY", "XMLSERIALIZE", "XMLPARSE"};
    if (parenFollows && first.kind == TokenKind::Identifier && kJsonAndXml.contains(word))
        fail(3001, {word});
    if (word == "CAST" && parenFollows)
        return parseCast();
    if (word == "EXTRACT" && parenFollows)
        return parseExtract();
    if (word == "TRIM" && parenFollows)
        return parseTrim();
    if (word == "DEFAULT") {
        next();
        auto defaultExpr = std::make_unique<DefaultExpr>();
        finish(*defaultExpr, first);
        return defaultExpr;
    }
    if (isReservedWord(word) && !isPseudoColumn(word))
        fail(936);
    return parseNameOrCall();
}

ExprPtr Parser::parseBind()
{
    const Token &first = next();
    auto bind = std::make_unique<BindExpr>();
    bind->name = first.text;
    noteBind(bind->name);
    while (isOperator(".") && peek(1).isName()) {
        next();
        const Token field = next();
        bind->fields.push_back(Identifier{field.text, field.kind == TokenKind::QuotedIdentifier,
                                          SourceSpan{field.line, field.column, field.offset, field.end()}});
    }
    finish(*bind, first);
    return bind;
}

namespace {
Identifier identifierOf(const Token &token)
{
    return Identifier{token.text, token.kind == TokenKind::QuotedIdentifier,
                      SourceSpan{token.line, token.column, token.offset, token.end()}};
}
}  // namespace

ExprPtr Parser::parseNameOrCall()
{
    const Token &first = current();
    std::vector<Identifier> parts;
    parts.push_back(identifierOf(next()));
    while (isOperator(".")) {
        if (isOperator("*", 1)) {
            next();
            next();
            auto star = std::make_unique<StarExpr>();
            star->qualifier = std::move(parts);
            finish(*star, first);
            return star;
        }
        // After a dot SQL allows names and ROWID; PL/SQL also has collection methods
        // named by reserved words (t.DELETE, t.EXISTS(i)).
        const Token &part = peek(1);
        const bool reserved = part.kind == TokenKind::Identifier && isReservedWord(part.text) &&
                              part.text != "ROWID" && !m_plsql;
        if (!part.isName() || reserved)
            failAt(part, 1747);
        next();
        parts.push_back(identifierOf(next()));
    }
    std::optional<Identifier> link;
    if (isOperator("@")) {
        next();
        const Token linkStart = current();
        Identifier id = parseIdentifier(904);
        while (isOperator(".") && peek(1).isName()) {
            next();
            id.name += "." + identifierOf(next()).name;
        }
        id.span = spanFrom(linkStart);
        link = std::move(id);
    }
    if (isOperator("(") && !isPseudoColumn(parts.back().quoted ? "" : parts.back().name))
        return parseFunctionArguments(std::move(parts), first, std::move(link));

    auto name = std::make_unique<NameExpr>();
    name->parts = std::move(parts);
    name->dbLink = std::move(link);
    name->outerJoin = acceptOperator("(+)");
    if (m_builtinFinder && name->parts.size() == 1 && !name->dbLink)
        name->builtin = m_builtinFinder(name->parts[0].name);
    finish(*name, first);
    return name;
}

ExprPtr Parser::parseFunctionArguments(std::vector<Identifier> name, const Token &first,
                                       std::optional<Identifier> link)
{
    auto call = std::make_unique<FunctionCallExpr>();
    call->name = std::move(name);
    call->dbLink = std::move(link);
    expectOperator("(");
    if (acceptOperator(")")) {
        call->emptyParentheses = true;
    } else {
        if (isOperator("*") && isOperator(")", 1)) {
            const Token star = next();
            auto starExpr = std::make_unique<StarExpr>();
            finish(*starExpr, star);
            call->args.push_back(Argument{std::nullopt, std::move(starExpr)});
        } else {
            if (acceptWord("DISTINCT") || acceptWord("UNIQUE"))
                call->setQuantifier = SetQuantifier::Distinct;
            else if (acceptWord("ALL"))
                call->setQuantifier = SetQuantifier::All;
            do {
                Argument argument;
                if (peek().isName() && isOperator("=>", 1)) {
                    argument.name = identifierOf(next());
                    next();
                }
                argument.value = parseValue();
                call->args.push_back(std::move(argument));
            } while (acceptOperator(","));
        }
        expectOperator(")");
    }
    if (isWord("WITHIN") && isWord("GROUP", 1))
        fail(3001, {call->name.back().name + " ... WITHIN GROUP"});
    if (isWord("OVER") && isOperator("(", 1)) {
        next();
        call->over = parseWindow();
    }
    while (m_plsql && isOperator(".") && peek(1).isName()) {
        next();
        call->trailingFields.push_back(identifierOf(next()));
    }
    if (m_builtinFinder && call->name.size() == 1 && !call->dbLink && !call->over)
        call->builtin = m_builtinFinder(call->name[0].name);
    finish(*call, first);
    return call;
}

std::unique_ptr<WindowSpec> Parser::parseWindow()
{
    const Token &first = current();
    auto window = std::make_unique<WindowSpec>();
    expectOperator("(");
    if (acceptWord("PARTITION")) {
        expectWord("BY", 924);
        do
            window->partitionBy.push_back(parseValue());
        while (acceptOperator(","));
    }
    if (acceptWord("ORDER")) {
        expectWord("BY", 924);
        parseOrderBy(window->orderBy);
    }
    if (isWord("ROWS") || isWord("RANGE")) {
        const std::size_t begin = current().offset;
        int depth = 0;
        while (!atEnd() && !(depth == 0 && isOperator(")"))) {
            if (isOperator("(")) ++depth;
            if (isOperator(")")) --depth;
            next();
        }
        window->windowing = std::string(m_text.substr(begin, peek().offset - begin));
        while (!window->windowing.empty() && window->windowing.back() == ' ')
            window->windowing.pop_back();
    }
    expectOperator(")");
    window->span = spanFrom(first);
    return window;
}

ExprPtr Parser::parseParenthesized()
{
    const Token &first = current();
    if (atQueryStart(1)) {
        auto subquery = std::make_unique<SubqueryExpr>();
        subquery->query = parseSubqueryInParentheses();
        finish(*subquery, first);
        return subquery;
    }
    next();
    ExprPtr expr = parseCondition();
    if (isOperator(",")) {
        auto row = std::make_unique<RowExpr>();
        row->items.push_back(std::move(expr));
        while (acceptOperator(","))
            row->items.push_back(parseCondition());
        expectOperator(")");
        finish(*row, first);
        return row;
    }
    expectOperator(")");
    expr->parenthesized = true;
    return expr;
}

std::unique_ptr<Query> Parser::parseSubqueryInParentheses()
{
    expectOperator("(");
    std::unique_ptr<Query> query = parseQuery();
    expectOperator(")");
    return query;
}

bool Parser::atQueryStart(std::size_t ahead) const
{
    return isWord("SELECT", ahead) || isWord("WITH", ahead);
}

ExprPtr Parser::parseCase()
{
    const Token &first = next();
    auto caseExpr = std::make_unique<CaseExpr>();
    const bool searched = isWord("WHEN");
    if (!searched)
        caseExpr->operand = parseValue();
    if (!isWord("WHEN"))
        fail(905);
    while (acceptWord("WHEN")) {
        WhenClause when;
        when.condition = searched ? parseCondition() : parseValue();
        expectWord("THEN");
        when.result = parseValue();
        caseExpr->whens.push_back(std::move(when));
    }
    if (acceptWord("ELSE"))
        caseExpr->elseResult = parseValue();
    expectWord("END");
    finish(*caseExpr, first);
    return caseExpr;
}

ExprPtr Parser::parseCast()
{
    const Token &first = next();
    auto cast = std::make_unique<CastExpr>();
    expectOperator("(");
    cast->operand = parseValue();
    expectWord("AS");
    cast->type = parseDataType();
    expectOperator(")");
    finish(*cast, first);
    return cast;
}

ExprPtr Parser::parseExtract()
{
    const Token &first = next();
    auto extract = std::make_unique<ExtractExpr>();
    expectOperator("(");
    if (current().kind != TokenKind::Identifier)
        fail(905);
    extract->field = next().text;
    expectWord("FROM", 923);
    extract->source = parseValue();
    expectOperator(")");
    finish(*extract, first);
    return extract;
}

ExprPtr Parser::parseTrim()
{
    const Token &first = next();
    auto trim = std::make_unique<TrimExpr>();
    expectOperator("(");
    bool modeGiven = true;
    if (acceptWord("LEADING")) trim->mode = TrimMode::Leading;
    else if (acceptWord("TRAILING")) trim->mode = TrimMode::Trailing;
    else if (acceptWord("BOTH")) trim->mode = TrimMode::Both;
    else modeGiven = false;
    if (modeGiven && acceptWord("FROM")) {
        trim->source = parseValue();
    } else {
        ExprPtr value = parseValue();
        if (acceptWord("FROM")) {
            trim->chars = std::move(value);
            trim->source = parseValue();
        } else if (modeGiven) {
            fail(923);
        } else {
            trim->source = std::move(value);
        }
    }
    expectOperator(")");
    finish(*trim, first);
    return trim;
}

ExprPtr Parser::parseTypedLiteral(LiteralKind kind)
{
    const Token &first = next();
    auto literal = std::make_unique<LiteralExpr>();
    literal->literalKind = kind;
    literal->text = next().text;
    finish(*literal, first);
    return literal;
}

ExprPtr Parser::parseIntervalLiteral()
{
    const Token &first = next();
    auto literal = std::make_unique<LiteralExpr>();
    literal->literalKind = LiteralKind::Interval;
    literal->text = next().text;
    literal->intervalQualifier = intervalQualifier();
    finish(*literal, first);
    return literal;
}

// DAY[(n)] [TO SECOND[(n)]], YEAR[(n)] TO MONTH, ... as "DAY(3) TO SECOND".
std::string Parser::intervalQualifier()
{
    auto field = [this]() {
        static const char *fields[] = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
        for (const char *name : fields) {
            if (acceptWord(name)) {
                std::string text = name;
                if (acceptOperator("(")) {
                    text += "(" + std::to_string(parseTypeNumber());
                    if (acceptOperator(","))
                        text += "," + std::to_string(parseTypeNumber());
                    expectOperator(")");
                    text += ")";
                }
                return text;
            }
        }
        fail(905);
    };
    std::string qualifier = field();
    if (acceptWord("TO"))
        qualifier += " TO " + field();
    return qualifier;
}

}  // namespace localdb::sql
