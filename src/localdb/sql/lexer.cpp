#include "localdb/sql/lexer.h"

#include "localdb/error.h"
#include "localdb/types/text.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <iterator>

namespace localdb::sql {

namespace {

// Oracle's reserved words, sorted for binary search.
constexpr std::string_view kReservedWords[] = {
    "ACCESS", "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUDIT", "BETWEEN", "BY",
    "CHAR", "CHECK", "CLUSTER", "COLUMN", "COMMENT", "COMPRESS", "CONNECT", "CREATE",
    "CURRENT", "DATE", "DECIMAL", "DEFAULT", "DELETE", "DESC", "DISTINCT", "DROP", "ELSE",
    "EXCLUSIVE", "EXISTS", "FILE", "FLOAT", "FOR", "FROM", "GRANT", "GROUP", "HAVING",
    "IDENTIFIED", "IMMEDIATE", "IN", "INCREMENT", "INDEX", "INITIAL", "INSERT", "INTEGER",
    "INTERSECT", "INTO", "IS", "LEVEL", "LIKE", "LOCK", "LONG", "MAXEXTENTS", "MINUS",
    "MLSLABEL", "MODE", "MODIFY", "NOAUDIT", "NOCOMPRESS", "NOT", "NOWAIT", "NULL", "NUMBER",
    "OF", "OFFLINE", "ON", "ONLINE", "OPTION", "OR", "ORDER", "PCTFREE", "PRIOR",
    "PRIVILEGES", "PUBLIC", "RAW", "RENAME", "RESOURCE", "REVOKE", "ROW", "ROWID", "ROWNUM",
    "ROWS", "SELECT", "SESSION", "SET", "SHARE", "SIZE", "SMALLINT", "START", "SUCCESSFUL",
    "SYNONYM", "SYSDATE", "TABLE", "THEN", "TO", "TRIGGER", "UID", "UNION", "UNIQUE",
    "UPDATE", "USER", "VALIDATE", "VALUES", "VARCHAR", "VARCHAR2", "VIEW", "WHENEVER",
    "WHERE", "WITH",
};

static_assert(std::is_sorted(std::begin(kReservedWords), std::end(kReservedWords)));

constexpr std::size_t kMaxIdentifierBytes = 128;

bool isNameStart(unsigned char c) { return std::isalpha(c) || c >= 0x80; }
bool isNameChar(unsigned char c)
{
    return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80;
}

class Lexer {
public:
    explicit Lexer(std::string_view text) : m_text(text) {}

    std::vector<Token> run()
    {
        std::vector<Token> tokens;
        // SQL runs about one token to three or four bytes: room for that is one allocation, where
        // growing would copy every token made so far.
        tokens.reserve(m_text.size() / 3 + 4);
        std::string hint;
        for (;;) {
            skipBlanksAndComments(hint);
            Token token = m_pos < m_text.size() ? scanToken() : startToken(TokenKind::End);
            token.length = m_pos - token.offset;
            token.hint = std::move(hint);
            hint.clear();
            const bool end = token.kind == TokenKind::End;
            tokens.push_back(std::move(token));
            if (end)
                return tokens;
        }
    }

private:
    char peek(std::size_t ahead = 0) const
    {
        return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0';
    }

    void advance(std::size_t count = 1)
    {
        for (std::size_t i = 0; i < count && m_pos < m_text.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(m_text[m_pos++]);
            if (c == '\n') {
                ++m_line;
                m_column = 1;
            } else if ((c & 0xC0) != 0x80) {
                ++m_column;  // columns count characters, not UTF-8 continuation bytes
            }
        }
    }

    Token startToken(TokenKind kind) const
    {
        Token token;
        token.kind = kind;
        token.line = m_line;
        token.column = m_column;
        token.offset = m_pos;
        return token;
    }

    [[noreturn]] void fail(int code, const Token &at) const
    {
        raise(code, {}, {at.line, at.column});
    }

    void skipBlanksAndComments(std::string &hint)
    {
        for (;;) {
            const char c = peek();
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                advance();
            } else if (c == '-' && peek(1) == '-') {
                while (m_pos < m_text.size() && peek() != '\n')
                    advance();
            } else if (c == '/' && peek(1) == '*') {
                const bool isHint = peek(2) == '+';
                advance(isHint ? 3 : 2);
                const std::size_t start = m_pos;
                while (m_pos < m_text.size() && !(peek() == '*' && peek(1) == '/'))
                    advance();
                if (isHint)
                    hint = std::string(m_text.substr(start, m_pos - start));
                advance(2);
            } else {
                return;
            }
        }
    }

    Token scanToken()
    {
        const unsigned char c = static_cast<unsigned char>(peek());
        if ((c == 'n' || c == 'N') && peek(1) == '\'')
            return scanString(1, TokenKind::NationalString);
        if ((c == 'n' || c == 'N') && (peek(1) == 'q' || peek(1) == 'Q') && peek(2) == '\'')
            return scanQuotedString(2, TokenKind::NationalString);
        if ((c == 'q' || c == 'Q') && peek(1) == '\'')
            return scanQuotedString(1, TokenKind::String);
        if (isNameStart(c))
            return scanName();
        if (std::isdigit(c) || (c == '.' && std::isdigit(static_cast<unsigned char>(peek(1)))))
            return scanNumber();
        if (c == '\'')
            return scanString(0, TokenKind::String);
        if (c == '"')
            return scanQuotedName();
        if (c == ':' && (isNameChar(static_cast<unsigned char>(peek(1))) || peek(1) == '"'))
            return scanBind();
        return scanOperator();
    }

    Token scanName()
    {
        Token token = startToken(TokenKind::Identifier);
        while (m_pos < m_text.size() && isNameChar(static_cast<unsigned char>(peek())))
            advance();
        const std::string_view word = m_text.substr(token.offset, m_pos - token.offset);
        if (word.size() > kMaxIdentifierBytes)
            fail(972, token);
        token.text = upperAscii(std::string(word));
        return token;
    }

    Token scanQuotedName()
    {
        Token token = startToken(TokenKind::QuotedIdentifier);
        advance();
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && peek() != '"')
            advance();
        if (m_pos >= m_text.size())
            fail(1740, token);
        token.text = std::string(m_text.substr(start, m_pos - start));
        advance();
        if (token.text.empty())
            fail(1741, token);
        if (token.text.size() > kMaxIdentifierBytes)
            fail(972, token);
        return token;
    }

    Token scanNumber()
    {
        Token token = startToken(TokenKind::Number);
        auto digits = [this] {
            while (std::isdigit(static_cast<unsigned char>(peek())))
                advance();
        };
        digits();
        // "1..10" is a PL/SQL range, not the number "1." followed by ".10".
        if (peek() == '.' && peek(1) != '.') {
            advance();
            digits();
        }
        const char e = peek();
        if (e == 'e' || e == 'E') {
            const char sign = peek(1);
            const std::size_t digitAt = (sign == '+' || sign == '-') ? 2 : 1;
            if (std::isdigit(static_cast<unsigned char>(peek(digitAt)))) {
                advance(digitAt);
                digits();
            }
        }
        token.text = std::string(m_text.substr(token.offset, m_pos - token.offset));
        return token;
    }

    Token scanString(std::size_t prefix, TokenKind kind)
    {
        Token token = startToken(kind);
        advance(prefix + 1);
        std::string value;
        for (;;) {
            if (m_pos >= m_text.size())
                fail(1756, token);
            if (peek() == '\'') {
                if (peek(1) != '\'')
                    break;
                advance();
            }
            value += peek();
            advance();
        }
        advance();
        token.text = std::move(value);
        return token;
    }

    // q'X...X' where X is any character; ( [ { < close with their partner.
    Token scanQuotedString(std::size_t prefix, TokenKind kind)
    {
        Token token = startToken(kind);
        advance(prefix + 1);
        if (m_pos >= m_text.size())
            fail(1756, token);
        char open = peek();
        char close = open;
        switch (open) {
        case '[': close = ']'; break;
        case '(': close = ')'; break;
        case '{': close = '}'; break;
        case '<': close = '>'; break;
        default: break;
        }
        advance();
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && !(peek() == close && peek(1) == '\''))
            advance();
        if (m_pos >= m_text.size())
            fail(1756, token);
        token.text = std::string(m_text.substr(start, m_pos - start));
        advance(2);
        return token;
    }

    Token scanBind()
    {
        Token token = startToken(TokenKind::Bind);
        advance();
        if (peek() == '"') {
            const Token name = scanQuotedName();
            token.text = name.text;
            return token;
        }
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && isNameChar(static_cast<unsigned char>(peek())))
            advance();
        token.text = upperAscii(std::string(m_text.substr(start, m_pos - start)));
        if (token.text.size() > kMaxIdentifierBytes || isReservedWord(token.text))
            fail(1745, token);
        return token;
    }

    Token scanOperator()
    {
        Token token = startToken(TokenKind::Operator);
        if (peek() == '(' && tryOuterJoinMarker(token))
            return token;
        static constexpr std::array<std::string_view, 12> twoChar = {
            "||", ":=", "=>", "..", "<>", "!=", "^=", "~=", "<=", ">=", "**", "<<"};
        const char first = peek(), second = peek(1);
        for (std::string_view op : twoChar) {
            if (op[0] == first && op[1] == second) {
                advance(2);
                token.text = std::string(op);
                return token;
            }
        }
        if (first == '>' && second == '>') {
            advance(2);
            token.text = ">>";
            return token;
        }
        static constexpr std::string_view singles = "()+-*/=<>,.@%;:";
        if (peek() == '$')  // $IF, $$PLSQL_LINE, ...
            raise(3001, {"conditional compilation ($IF, $$name)"}, {token.line, token.column});
        if (singles.find(peek()) == std::string_view::npos)
            fail(911, token);
        token.text = std::string(1, peek());
        advance();
        return token;
    }

    // "(+)" with optional blanks inside is one token: Oracle's outer-join marker.
    bool tryOuterJoinMarker(Token &token)
    {
        std::size_t i = m_pos + 1;
        auto skipBlanks = [&] {
            while (i < m_text.size() && (m_text[i] == ' ' || m_text[i] == '\t'))
                ++i;
        };
        skipBlanks();
        if (i >= m_text.size() || m_text[i] != '+')
            return false;
        ++i;
        skipBlanks();
        if (i >= m_text.size() || m_text[i] != ')')
            return false;
        advance(i + 1 - m_pos);
        token.text = "(+)";
        return true;
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
    int m_column = 1;
};

}  // namespace

std::vector<Token> tokenize(std::string_view text)
{
    return Lexer(text).run();
}

bool isReservedWord(std::string_view upperWord)
{
    return std::binary_search(std::begin(kReservedWords), std::end(kReservedWords), upperWord);
}

}  // namespace localdb::sql
