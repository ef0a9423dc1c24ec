#pragma once
// Reads a statement that the parser kept as raw text, word by word, for the server
// statements' own small grammars.
#include "localdb/error.h"
#include "localdb/sql/ast.h"
#include "localdb/sql/lexer.h"

#include <string>
#include <vector>

namespace localdb {

class StatementWords {
public:
    explicit StatementWords(const std::string &text) : m_text(text), m_tokens(sql::tokenize(text)) {}

    const sql::Token &current() const { return m_tokens[m_position]; }
    const sql::Token &peek(size_t ahead) const
    {
        return m_tokens[std::min(m_position + ahead, m_tokens.size() - 1)];
    }
    bool atEnd() const { return current().kind == sql::TokenKind::End || current().isOperator(";"); }
    const sql::Token &next()
    {
        const sql::Token &token = m_tokens[m_position];
        if (m_position + 1 < m_tokens.size())
            ++m_position;
        return token;
    }
    bool isWord(const char *word) const { return current().isWord(word); }
    bool accept(const char *word)
    {
        if (!isWord(word))
            return false;
        next();
        return true;
    }
    bool acceptOperator(const char *op)
    {
        if (!current().isOperator(op))
            return false;
        next();
        return true;
    }
    // ORA-`code` at the current token unless it is `word`.
    void expect(const char *word, int code, ErrorArgs args = {})
    {
        if (!accept(word))
            fail(code, args);
    }
    [[noreturn]] void fail(int code, ErrorArgs args = {}) const
    {
        raise(code, args, {current().line, current().column});
    }
    sql::Identifier name(int code, ErrorArgs args = {})
    {
        if (!current().isName())
            fail(code, args);
        const sql::Token &token = next();
        sql::Identifier identifier;
        identifier.name = token.text;
        identifier.quoted = token.kind == sql::TokenKind::QuotedIdentifier;
        identifier.span = {token.line, token.column, token.offset, token.end()};
        return identifier;
    }
    // [schema.]name
    sql::ObjectName objectName(int code, ErrorArgs args = {})
    {
        sql::ObjectName object;
        object.name = name(code, args);
        if (acceptOperator(".")) {
            object.schema = object.name;
            object.name = name(code, args);
        }
        object.span = object.name.span;
        return object;
    }
    // The text from the current token to the end.
    std::string rest() const { return m_text.substr(current().offset); }

private:
    std::string m_text;
    std::vector<sql::Token> m_tokens;
    size_t m_position = 0;
};

}  // namespace localdb
