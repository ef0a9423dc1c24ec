#include "localdb/plsql/parser.h"

#include "localdb/error.h"
#include "localdb/functions/functions.h"
#include "localdb/sql/parser.h"
#include "localdb/stack_guard.h"

namespace localdb::plsql {

namespace {

using sql::Token;
using sql::TokenKind;

// Words that end a statement list; the enclosing construct decides which it accepts.
bool endsStatementList(const Token &token)
{
    return token.isWord("END") || token.isWord("EXCEPTION") || token.isWord("ELSE") ||
           token.isWord("ELSIF") || token.isWord("WHEN") || token.kind == TokenKind::End;
}

// Words that shape PL/SQL code; they are not names even where SQL would allow them.
bool isStructuralWord(const Token &token)
{
    static const char *words[] = {"BEGIN", "END", "DECLARE", "EXCEPTION", "WHEN", "THEN", "ELSE",
                                  "ELSIF", "IF", "LOOP", "WHILE", "FOR", "CASE", "EXIT", "CONTINUE",
                                  "RETURN", "GOTO", "RAISE", "PRAGMA", "PROCEDURE", "FUNCTION", "IS", "AS"};
    if (token.kind != TokenKind::Identifier)
        return false;
    for (const char *word : words)
        if (token.text == word)
            return true;
    return false;
}

// The SQL function a one-part name calls where no declaration hides it: found once, as the unit
// is parsed, instead of by name on every call. Aggregates are no PL/SQL functions.
const FunctionDef *scalarBuiltin(std::string_view name)
{
    const FunctionDef *function = findFunction(name);
    return function && !function->isAggregate() ? function : nullptr;
}

std::string symbolOf(const Token &token, std::string_view text)
{
    switch (token.kind) {
    case TokenKind::End: return "end-of-file";
    case TokenKind::String:
    case TokenKind::NationalString: return std::string(text.substr(token.offset, token.length));
    default: return token.text;
    }
}

class UnitParser {
public:
    explicit UnitParser(std::string_view text) : m_text(text), m_sql(text)
    {
        m_sql.setPlsqlMode(true);
        m_sql.setBuiltinFinder(scalarBuiltin);
    }

    std::unique_ptr<Unit> run()
    {
        try {
            return parseUnitBody();
        } catch (const Error &error) {
            if (error.code() == 103)
                throw;
            // The SQL grammar reports its own codes; inside PL/SQL every syntax error
            // is the PL/SQL parser's "encountered the symbol".
            unexpectedAt(tokenAt(error.line(), error.column()), "an expression or keyword");
        }
    }

private:
    // --- tokens

    const Token &current() const { return m_sql.current(); }
    bool isWord(std::string_view word, std::size_t ahead = 0) const { return m_sql.isWord(word, ahead); }
    bool isOperator(std::string_view op, std::size_t ahead = 0) const { return m_sql.isOperator(op, ahead); }
    bool acceptWord(std::string_view word) { return m_sql.acceptWord(word); }
    bool acceptOperator(std::string_view op) { return m_sql.acceptOperator(op); }

    void expectWord(std::string_view word)
    {
        if (!acceptWord(word))
            unexpected(std::string(word));
    }

    void expectOperator(std::string_view op)
    {
        if (!acceptOperator(op))
            unexpected(std::string(op));
    }

    const Token &tokenAt(int line, int column) const
    {
        for (const Token &token : m_sql.tokens())
            if (token.line == line && token.column == column)
                return token;
        return current();
    }

    void checkNesting() const
    {
        if (stackNearlyExhausted())
            throw Error(102, plsMessage(102), current().line,
                        current().column);
    }

    [[noreturn]] void unexpected(const std::string &expecting) const { unexpectedAt(current(), expecting); }

    [[noreturn]] void unexpectedAt(const Token &token, const std::string &expecting) const
    {
        throw Error(103, plsMessage(103, {symbolOf(token, m_text), expecting}), token.line, token.column);
    }

    bool atName() const { return m_sql.atIdentifier() && !isStructuralWord(current()); }

    Identifier identifier()
    {
        if (!atName())
            unexpected("<an identifier>");
        return m_sql.parseIdentifier();
    }

    // An optional name repeated after END, or a label after EXIT.
    std::optional<Identifier> optionalEndName()
    {
        if (atName())
            return m_sql.parseIdentifier();
        return std::nullopt;
    }

    // --- units

    std::unique_ptr<Unit> parseUnitBody()
    {
        const Token &first = current();
        auto unit = std::make_unique<Unit>();
        if (acceptWord("CREATE")) {
            if (acceptWord("OR")) {
                expectWord("REPLACE");
                unit->orReplace = true;
            }
            if (!acceptWord("EDITIONABLE"))
                acceptWord("NONEDITIONABLE");
            parseStoredUnit(*unit);
        } else {
            unit->kind = UnitKind::AnonymousBlock;
            unit->block = parseLabelledBlock();
        }
        expectOperator(";");
        if (current().kind != TokenKind::End)
            unexpected("end-of-file");
        unit->span = m_sql.spanFrom(first);
        unit->text = std::string(m_text);
        unit->bindNames = m_sql.bindNames();
        return unit;
    }

    void parseStoredUnit(Unit &unit)
    {
        if (acceptWord("PROCEDURE") || isWord("FUNCTION")) {
            const bool isFunction = acceptWord("FUNCTION");
            unit.kind = isFunction ? UnitKind::Function : UnitKind::Procedure;
            const Token &nameStart = current();
            unit.name = m_sql.parseObjectName(903, false);
            unit.subprogram = parseSubprogramRest(isFunction, unit.name.name, nameStart, true);
            if (!unit.subprogram->body)
                unexpected("IS AS");
            return;
        }
        if (acceptWord("PACKAGE")) {
            const bool body = acceptWord("BODY");
            unit.kind = body ? UnitKind::PackageBody : UnitKind::PackageSpec;
            unit.name = m_sql.parseObjectName(903, false);
            if (acceptWord("AUTHID"))
                unit.authid = m_sql.next().text;
            if (!acceptWord("IS"))
                expectWord("AS");
            unit.packageItems = parseDeclarations(!body);
            if (body && isWord("BEGIN")) {
                unit.packageInit = std::make_unique<Block>();
                parseBlockBody(*unit.packageInit);
            } else {
                expectWord("END");
            }
            optionalEndName();
            return;
        }
        if (acceptWord("TRIGGER")) {
            unit.kind = UnitKind::Trigger;
            unit.name = m_sql.parseObjectName(903, false);
            unit.trigger = parseTriggerHeading();
            unit.block = parseLabelledBlock();
            return;
        }
        unexpected("PROCEDURE FUNCTION PACKAGE TRIGGER");
    }

    TriggerDefinition parseTriggerHeading()
    {
        TriggerDefinition trigger;
        trigger.oldName.name = "OLD";
        trigger.newName.name = "NEW";
        if (acceptWord("BEFORE")) {
            trigger.timing = TriggerTiming::Before;
        } else if (acceptWord("AFTER")) {
            trigger.timing = TriggerTiming::After;
        } else if (acceptWord("INSTEAD")) {
            expectWord("OF");
            trigger.timing = TriggerTiming::InsteadOf;
        } else {
            unexpected("BEFORE AFTER INSTEAD");
        }
        do {
            TriggerEvent event;
            if (acceptWord("INSERT")) {
                event.kind = TriggerEvent::Kind::Insert;
            } else if (acceptWord("DELETE")) {
                event.kind = TriggerEvent::Kind::Delete;
            } else if (acceptWord("UPDATE")) {
                event.kind = TriggerEvent::Kind::Update;
                if (acceptWord("OF")) {
                    do
                        event.columns.push_back(identifier());
                    while (acceptOperator(","));
                }
            } else {
                unexpected("INSERT UPDATE DELETE");
            }
            trigger.events.push_back(std::move(event));
        } while (acceptWord("OR"));
        expectWord("ON");
        trigger.table = m_sql.parseObjectName(903, false);
        if (acceptWord("REFERENCING")) {
            for (;;) {
                Identifier *target = nullptr;
                if (acceptWord("OLD"))
                    target = &trigger.oldName;
                else if (acceptWord("NEW"))
                    target = &trigger.newName;
                else if (acceptWord("PARENT"))
                    target = nullptr;
                else
                    break;
                acceptWord("AS");
                Identifier name = identifier();
                if (target)
                    *target = std::move(name);
            }
        }
        if (acceptWord("FOR")) {
            expectWord("EACH");
            expectWord("ROW");
            trigger.forEachRow = true;
        }
        if (acceptWord("ENABLE"))
            trigger.enabled = true;
        else if (acceptWord("DISABLE"))
            trigger.enabled = false;
        if (acceptWord("WHEN")) {
            expectOperator("(");
            trigger.when = m_sql.parseCondition();
            expectOperator(")");
        }
        return trigger;
    }

    // Parameters, RETURN, options and, when IS/AS follows and bodies are allowed, the body.
    std::unique_ptr<Subprogram> parseSubprogramRest(bool isFunction, Identifier name, const Token &first,
                                                    bool bodyAllowed)
    {
        auto subprogram = std::make_unique<Subprogram>();
        subprogram->isFunction = isFunction;
        subprogram->name = std::move(name);
        if (acceptOperator("(")) {
            do
                subprogram->parameters.push_back(parseParameter());
            while (acceptOperator(","));
            expectOperator(")");
        }
        if (isFunction) {
            expectWord("RETURN");
            subprogram->returnType = m_sql.parseDataType();
        }
        for (;;) {
            if (acceptWord("AUTHID")) {
                subprogram->authid = m_sql.next().text;
            } else if (acceptWord("DETERMINISTIC")) {
                subprogram->deterministic = true;
            } else if (acceptWord("PIPELINED")) {
                subprogram->pipelined = true;
            } else if (acceptWord("PARALLEL_ENABLE") || acceptWord("RESULT_CACHE")) {
            } else {
                break;
            }
        }
        if (bodyAllowed && (isWord("IS") || isWord("AS"))) {
            m_sql.next();
            subprogram->body = std::make_unique<Block>();
            const Token &bodyStart = current();
            subprogram->body->declarations = parseDeclarations(false);
            parseBlockBody(*subprogram->body);
            subprogram->body->span = m_sql.spanFrom(bodyStart);
        }
        subprogram->span = m_sql.spanFrom(first);
        return subprogram;
    }

    Parameter parseParameter()
    {
        const Token &first = current();
        Parameter parameter;
        parameter.name = identifier();
        if (acceptWord("IN")) {
            parameter.mode = acceptWord("OUT") ? ParameterMode::InOut : ParameterMode::In;
        } else if (acceptWord("OUT")) {
            parameter.mode = ParameterMode::Out;
        }
        parameter.noCopy = acceptWord("NOCOPY");
        parameter.type = m_sql.parseDataType();
        if (acceptOperator(":=") || acceptWord("DEFAULT"))
            parameter.defaultValue = m_sql.parseValue();
        parameter.span = m_sql.spanFrom(first);
        return parameter;
    }

    // --- declarations

    // Declarations up to BEGIN (or END in a package). A package spec has no bodies.
    std::vector<DeclarationPtr> parseDeclarations(bool packageHeader)
    {
        std::vector<DeclarationPtr> declarations;
        while (!isWord("BEGIN") && !isWord("END")) {
            if (current().kind == TokenKind::End)
                unexpected("BEGIN");
            declarations.push_back(parseDeclaration(packageHeader));
        }
        return declarations;
    }

    DeclarationPtr parseDeclaration(bool packageHeader)
    {
        const Token &first = current();
        DeclarationPtr declaration;
        if (isWord("PROCEDURE") || isWord("FUNCTION")) {
            const bool isFunction = m_sql.next().isWord("FUNCTION");
            auto subprogram = std::make_unique<SubprogramDeclaration>();
            subprogram->name = identifier();
            subprogram->subprogram = parseSubprogramRest(isFunction, subprogram->name, first, !packageHeader);
            declaration = std::move(subprogram);
        } else if (acceptWord("PRAGMA")) {
            auto pragma = std::make_unique<PragmaDeclaration>();
            pragma->name = identifier();
            if (acceptOperator("(")) {
                do
                    pragma->arguments.push_back(m_sql.parseValue());
                while (acceptOperator(","));
                expectOperator(")");
            }
            declaration = std::move(pragma);
        } else if (acceptWord("CURSOR")) {
            declaration = parseCursorDeclaration();
        } else if (acceptWord("TYPE")) {
            declaration = parseTypeDeclaration();
        } else if (acceptWord("SUBTYPE")) {
            auto subtype = std::make_unique<SubtypeDeclaration>();
            subtype->name = identifier();
            expectWord("IS");
            subtype->base = m_sql.parseDataType();
            subtype->notNull = acceptNotNull();
            declaration = std::move(subtype);
        } else {
            declaration = parseVariableOrException();
        }
        expectOperator(";");
        declaration->span = m_sql.spanFrom(first);
        return declaration;
    }

    bool acceptNotNull()
    {
        if (!isWord("NOT") || !isWord("NULL", 1))
            return false;
        m_sql.next();
        m_sql.next();
        return true;
    }

    DeclarationPtr parseVariableOrException()
    {
        Identifier name = identifier();
        if (acceptWord("EXCEPTION")) {
            auto exception = std::make_unique<ExceptionDeclaration>();
            exception->name = std::move(name);
            return exception;
        }
        auto variable = std::make_unique<VariableDeclaration>();
        variable->name = std::move(name);
        variable->constant = acceptWord("CONSTANT");
        if (atLinkedRowtype())
            variable->type = parseLinkedRowtype(variable->typeLink);
        else
            variable->type = m_sql.parseDataType();
        variable->notNull = acceptNotNull();
        if (acceptOperator(":=") || acceptWord("DEFAULT"))
            variable->initialValue = m_sql.parseValue();
        else if (variable->constant)
            unexpected(":=");
        return variable;
    }

    // table@link%ROWTYPE or schema.table@link%ROWTYPE: a name, "@" soon after.
    bool atLinkedRowtype() const
    {
        if (!current().isName())
            return false;
        if (isOperator("@", 1))
            return true;
        return isOperator(".", 1) && m_sql.peek(2).isName() && isOperator("@", 3);
    }

    std::unique_ptr<DataType> parseLinkedRowtype(std::optional<Identifier> &link)
    {
        const Token &first = current();
        sql::ObjectName table = m_sql.parseObjectName(903, true);
        expectOperator("%");
        expectWord("ROWTYPE");
        auto type = std::make_unique<DataType>();
        type->name = sql::TypeName::Other;
        if (table.schema)
            type->otherName.push_back(*table.schema);
        type->otherName.push_back(table.name);
        type->typeAttribute = "ROWTYPE";
        type->span = m_sql.spanFrom(first);
        type->text = std::string(m_text.substr(type->span.begin, type->span.end - type->span.begin));
        link = table.dbLink;
        return type;
    }

    DeclarationPtr parseCursorDeclaration()
    {
        auto cursor = std::make_unique<CursorDeclaration>();
        cursor->name = identifier();
        if (acceptOperator("(")) {
            do
                cursor->parameters.push_back(parseParameter());
            while (acceptOperator(","));
            expectOperator(")");
        }
        if (acceptWord("RETURN"))
            cursor->returnType = m_sql.parseDataType();
        if (acceptWord("IS"))
            cursor->query = m_sql.parseQuery();
        return cursor;
    }

    DeclarationPtr parseTypeDeclaration()
    {
        auto type = std::make_unique<TypeDeclaration>();
        type->name = identifier();
        expectWord("IS");
        if (acceptWord("RECORD")) {
            type->typeKind = TypeDeclarationKind::Record;
            expectOperator("(");
            do {
                RecordField field;
                field.name = identifier();
                field.type = m_sql.parseDataType();
                field.notNull = acceptNotNull();
                if (acceptOperator(":=") || acceptWord("DEFAULT"))
                    field.defaultValue = m_sql.parseValue();
                type->fields.push_back(std::move(field));
            } while (acceptOperator(","));
            expectOperator(")");
        } else if (acceptWord("TABLE")) {
            type->typeKind = TypeDeclarationKind::Table;
            expectWord("OF");
            type->elementType = m_sql.parseDataType();
            type->elementNotNull = acceptNotNull();
            if (acceptWord("INDEX")) {
                expectWord("BY");
                type->indexBy = m_sql.parseDataType();
            }
        } else if (isWord("VARRAY") || isWord("VARYING")) {
            if (m_sql.next().isWord("VARYING"))
                expectWord("ARRAY");
            type->typeKind = TypeDeclarationKind::Varray;
            expectOperator("(");
            type->varraySize = m_sql.parseValue();
            expectOperator(")");
            expectWord("OF");
            type->elementType = m_sql.parseDataType();
            type->elementNotNull = acceptNotNull();
        } else if (acceptWord("REF")) {
            expectWord("CURSOR");
            type->typeKind = TypeDeclarationKind::RefCursor;
            if (acceptWord("RETURN"))
                type->returnType = m_sql.parseDataType();
        } else {
            unexpected("RECORD TABLE VARRAY REF");
        }
        return type;
    }

    // --- blocks

    // [<<label>>] [DECLARE ...] BEGIN ... END [label] (without the final ";").
    std::unique_ptr<Block> parseLabelledBlock()
    {
        while (acceptOperator("<<")) {
            identifier();
            expectOperator(">>");
        }
        return parseBlock();
    }

    std::unique_ptr<Block> parseBlock()
    {
        checkNesting();
        const Token &first = current();
        auto block = std::make_unique<Block>();
        if (acceptWord("DECLARE"))
            block->declarations = parseDeclarations(false);
        if (!isWord("BEGIN"))
            unexpected("BEGIN");
        parseBlockBody(*block);
        block->span = m_sql.spanFrom(first);
        return block;
    }

    // BEGIN statements [EXCEPTION handlers] END [name]
    void parseBlockBody(Block &block)
    {
        expectWord("BEGIN");
        block.statements = parseStatements();
        if (acceptWord("EXCEPTION")) {
            if (!isWord("WHEN"))
                unexpected("WHEN");
            while (isWord("WHEN"))
                block.handlers.push_back(parseHandler());
        }
        expectWord("END");
        block.endLabel = optionalEndName();
    }

    // An exception name: e, pkg.e, OTHERS.
    std::unique_ptr<sql::NameExpr> dottedName()
    {
        const Token &first = current();
        auto name = std::make_unique<sql::NameExpr>();
        name->parts.push_back(identifier());
        while (acceptOperator("."))
            name->parts.push_back(identifier());
        name->span = m_sql.spanFrom(first);
        return name;
    }

    ExceptionHandler parseHandler()
    {
        const Token &first = m_sql.next();  // WHEN
        ExceptionHandler handler;
        do
            handler.exceptions.push_back(dottedName());
        while (acceptWord("OR"));
        expectWord("THEN");
        handler.body = parseStatements();
        handler.span = m_sql.spanFrom(first);
        return handler;
    }

    // --- statements

    StmtList parseStatements()
    {
        StmtList statements;
        if (endsStatementList(current()))
            unexpected("begin case declare exit for goto if loop null pragma raise return select "
                       "update while with <an identifier> <a bind variable> << close delete fetch "
                       "lock insert open rollback savepoint set sql execute commit forall merge");
        while (!endsStatementList(current()))
            statements.push_back(parseStatement());
        return statements;
    }

    StmtPtr parseStatement()
    {
        checkNesting();
        std::vector<Identifier> labels;
        while (acceptOperator("<<")) {
            labels.push_back(identifier());
            expectOperator(">>");
        }
        const Token &first = current();
        StmtPtr statement = parseUnlabelledStatement();
        statement->labels = std::move(labels);
        statement->span = m_sql.spanFrom(first);
        return statement;
    }

    bool atSqlStatement() const
    {
        static const char *words[] = {"SELECT", "WITH", "INSERT", "UPDATE", "DELETE", "MERGE",
                                      "COMMIT", "ROLLBACK", "SAVEPOINT", "LOCK"};
        for (const char *word : words)
            if (isWord(word))
                return true;
        return isWord("SET") && isWord("TRANSACTION", 1);
    }

    StmtPtr parseUnlabelledStatement()
    {
        if (acceptWord("NULL")) {
            expectOperator(";");
            return std::make_unique<NullStmt>();
        }
        if (isWord("IF"))
            return parseIf();
        if (isWord("CASE"))
            return parseCase();
        if (isWord("LOOP") || isWord("WHILE") || isWord("FOR"))
            return parseLoop();
        if (isWord("EXIT") || isWord("CONTINUE"))
            return parseExit();
        if (acceptWord("GOTO")) {
            auto jump = std::make_unique<GotoStmt>();
            jump->label = identifier();
            expectOperator(";");
            return jump;
        }
        if (acceptWord("RETURN")) {
            auto ret = std::make_unique<ReturnStmt>();
            if (!isOperator(";"))
                ret->value = m_sql.parseValue();
            expectOperator(";");
            return ret;
        }
        if (acceptWord("RAISE")) {
            auto raise = std::make_unique<RaiseStmt>();
            if (!isOperator(";"))
                raise->exception = dottedName();
            expectOperator(";");
            return raise;
        }
        if (isWord("OPEN"))
            return parseOpen();
        if (isWord("FETCH"))
            return parseFetch();
        if (acceptWord("CLOSE")) {
            auto close = std::make_unique<CloseStmt>();
            close->cursor = m_sql.parseValue();
            expectOperator(";");
            return close;
        }
        if (isWord("EXECUTE") && isWord("IMMEDIATE", 1))
            return parseExecuteImmediate();
        if (isWord("FORALL"))
            return parseForall();
        if (isWord("PIPE") && isWord("ROW", 1)) {
            m_sql.next();
            m_sql.next();
            auto pipe = std::make_unique<PipeRowStmt>();
            expectOperator("(");
            pipe->row = m_sql.parseValue();
            expectOperator(")");
            expectOperator(";");
            return pipe;
        }
        if (isWord("DECLARE") || isWord("BEGIN")) {
            auto block = std::make_unique<BlockStmt>();
            block->block = parseBlock();
            expectOperator(";");
            return block;
        }
        if (atSqlStatement())
            return parseSql();
        return parseAssignmentOrCall();
    }

    std::unique_ptr<SqlStmt> parseSql()
    {
        auto statement = std::make_unique<SqlStmt>();
        statement->statement = m_sql.parseStatement();
        statement->statement->text = std::string(m_text);
        expectOperator(";");
        return statement;
    }

    StmtPtr parseAssignmentOrCall()
    {
        const Token &first = current();
        if (!first.isName() && first.kind != TokenKind::Bind)
            unexpected("begin case declare exit for goto if loop null raise return select update while "
                       "<an identifier> <a bind variable>");
        sql::ExprPtr target = m_sql.parseValue();
        if (acceptOperator(":=")) {
            auto assign = std::make_unique<AssignStmt>();
            assign->target = std::move(target);
            assign->value = m_sql.parseValue();
            expectOperator(";");
            return assign;
        }
        if (target->kind != sql::ExprKind::Name && target->kind != sql::ExprKind::FunctionCall)
            unexpected(":=");
        auto call = std::make_unique<CallStmt>();
        call->call = std::move(target);
        if (!isOperator(";"))
            unexpected(":= . ( @ % ;");
        m_sql.next();
        return call;
    }

    StmtPtr parseIf()
    {
        m_sql.next();  // IF
        auto statement = std::make_unique<IfStmt>();
        do {
            ConditionalBranch branch;
            branch.condition = m_sql.parseCondition();
            expectWord("THEN");
            branch.body = parseStatements();
            statement->branches.push_back(std::move(branch));
        } while (acceptWord("ELSIF"));
        if (acceptWord("ELSE")) {
            statement->hasElse = true;
            statement->elseBody = parseStatements();
        }
        expectWord("END");
        expectWord("IF");
        expectOperator(";");
        return statement;
    }

    StmtPtr parseCase()
    {
        m_sql.next();  // CASE
        auto statement = std::make_unique<CaseStmt>();
        if (!isWord("WHEN"))
            statement->selector = m_sql.parseValue();
        if (!isWord("WHEN"))
            unexpected("WHEN");
        while (acceptWord("WHEN")) {
            ConditionalBranch branch;
            branch.condition = m_sql.parseValue();
            expectWord("THEN");
            branch.body = parseStatements();
            statement->whens.push_back(std::move(branch));
        }
        if (acceptWord("ELSE")) {
            statement->hasElse = true;
            statement->elseBody = parseStatements();
        }
        expectWord("END");
        expectWord("CASE");
        optionalEndName();
        expectOperator(";");
        return statement;
    }

    StmtList parseLoopBody()
    {
        expectWord("LOOP");
        StmtList body = parseStatements();
        expectWord("END");
        expectWord("LOOP");
        optionalEndName();
        expectOperator(";");
        return body;
    }

    StmtPtr parseLoop()
    {
        if (isWord("LOOP")) {
            auto loop = std::make_unique<LoopStmt>();
            loop->body = parseLoopBody();
            return loop;
        }
        if (acceptWord("WHILE")) {
            auto loop = std::make_unique<WhileStmt>();
            loop->condition = m_sql.parseCondition();
            loop->body = parseLoopBody();
            return loop;
        }
        m_sql.next();  // FOR
        Identifier variable = identifier();
        expectWord("IN");
        const bool reverse = acceptWord("REVERSE");
        if (!reverse && isOperator("(") && m_sql.atQueryStart(1)) {
            auto loop = std::make_unique<ForCursorStmt>();
            loop->record = std::move(variable);
            loop->query = m_sql.parseSubqueryInParentheses();
            loop->body = parseLoopBody();
            return loop;
        }
        sql::ExprPtr low = m_sql.parseValue();
        if (acceptOperator("..")) {
            auto loop = std::make_unique<ForRangeStmt>();
            loop->variable = std::move(variable);
            loop->reverse = reverse;
            loop->low = std::move(low);
            loop->high = m_sql.parseValue();
            loop->body = parseLoopBody();
            return loop;
        }
        if (reverse || (low->kind != sql::ExprKind::Name && low->kind != sql::ExprKind::FunctionCall))
            unexpected("..");
        auto loop = std::make_unique<ForCursorStmt>();
        loop->record = std::move(variable);
        loop->cursor = std::move(low);
        loop->body = parseLoopBody();
        return loop;
    }

    StmtPtr parseExit()
    {
        auto exit = std::make_unique<ExitStmt>();
        exit->isContinue = m_sql.next().isWord("CONTINUE");
        exit->label = optionalEndName();
        if (acceptWord("WHEN"))
            exit->when = m_sql.parseCondition();
        expectOperator(";");
        return exit;
    }

    std::vector<UsingArgument> parseUsing()
    {
        std::vector<UsingArgument> arguments;
        if (!acceptWord("USING"))
            return arguments;
        do {
            UsingArgument argument;
            if (acceptWord("IN"))
                argument.mode = acceptWord("OUT") ? ParameterMode::InOut : ParameterMode::In;
            else if (acceptWord("OUT"))
                argument.mode = ParameterMode::Out;
            argument.value = m_sql.parseValue();
            arguments.push_back(std::move(argument));
        } while (acceptOperator(","));
        return arguments;
    }

    std::vector<sql::ExprPtr> parseTargets()
    {
        std::vector<sql::ExprPtr> targets;
        do
            targets.push_back(m_sql.parseValue());
        while (acceptOperator(","));
        return targets;
    }

    StmtPtr parseOpen()
    {
        m_sql.next();  // OPEN
        auto open = std::make_unique<OpenStmt>();
        open->cursor = m_sql.parseValue();
        if (acceptWord("FOR")) {
            if (m_sql.atQueryStart() || (isOperator("(") && m_sql.atQueryStart(1)))
                open->forQuery = m_sql.parseQuery();
            else
                open->forText = m_sql.parseValue();
            open->usingArguments = parseUsing();
        }
        expectOperator(";");
        return open;
    }

    StmtPtr parseFetch()
    {
        m_sql.next();  // FETCH
        auto fetch = std::make_unique<FetchStmt>();
        fetch->cursor = m_sql.parseValue();
        if (acceptWord("BULK")) {
            expectWord("COLLECT");
            fetch->bulkCollect = true;
        }
        expectWord("INTO");
        fetch->into = parseTargets();
        if (acceptWord("LIMIT"))
            fetch->limit = m_sql.parseValue();
        expectOperator(";");
        return fetch;
    }

    StmtPtr parseExecuteImmediate()
    {
        m_sql.next();  // EXECUTE
        m_sql.next();  // IMMEDIATE
        auto execute = std::make_unique<ExecuteImmediateStmt>();
        execute->text = m_sql.parseValue();
        if (acceptWord("BULK")) {
            expectWord("COLLECT");
            execute->bulkCollect = true;
            expectWord("INTO");
            execute->into = parseTargets();
        } else if (acceptWord("INTO")) {
            execute->into = parseTargets();
        }
        execute->usingArguments = parseUsing();
        if (acceptWord("RETURNING") || acceptWord("RETURN")) {
            if (acceptWord("BULK")) {
                expectWord("COLLECT");
                execute->returningBulk = true;
            }
            expectWord("INTO");
            execute->returningInto = parseTargets();
        }
        expectOperator(";");
        return execute;
    }

    StmtPtr parseForall()
    {
        m_sql.next();  // FORALL
        auto forall = std::make_unique<ForallStmt>();
        forall->index = identifier();
        expectWord("IN");
        forall->low = m_sql.parseValue();
        expectOperator("..");
        forall->high = m_sql.parseValue();
        if (acceptWord("SAVE")) {
            expectWord("EXCEPTIONS");
            forall->saveExceptions = true;
        }
        if (!isWord("INSERT") && !isWord("UPDATE") && !isWord("DELETE") && !isWord("MERGE"))
            unexpected("INSERT UPDATE DELETE MERGE");
        const Token &first = current();
        forall->statement = parseSql();
        forall->statement->span = m_sql.spanFrom(first);
        return forall;
    }

    std::string_view m_text;
    sql::Parser m_sql;
};

}  // namespace

std::unique_ptr<Unit> parseUnit(std::string_view text)
{
    return UnitParser(text).run();
}

}  // namespace localdb::plsql
