#pragma once
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace localdb {

// The one exception type of the embedded database. `code` is Oracle's error number
// (942 for ORA-00942; PL/SQL compile errors carry their PLS number with `pls` set);
// `message` is the whole text as Oracle words it, prefix included
// ("ORA-00942: table or view does not exist"). `line` and `column` are 1-based and
// point at the failing token of the statement as it was sent (0 when unknown).
class Error : public std::runtime_error {
public:
    Error(int code, const std::string &message, int line = 0, int column = 0)
        : std::runtime_error(message), m_code(code), m_line(line), m_column(column) {}

    int code() const { return m_code; }
    const char *message() const { return what(); }
    int line() const { return m_line; }
    int column() const { return m_column; }
    void setPosition(int line, int column) { m_line = line; m_column = column; }

private:
    int m_code;
    int m_line;
    int m_column;
};

// What goes into the placeholders %1, %2, ... of an error's text, in order. A placeholder
// without an argument stays empty, as Oracle leaves it when an exception is raised by name.
using ErrorArgs = std::initializer_list<std::string_view>;
// Where in the statement the error is (1-based); {0, 0} when unknown.
struct At {
    int line = 0;
    int column = 0;
};

// Oracle's wording of ORA-code and PLS-code, with the placeholders; every error localdb
// raises has its text here (error_texts.cpp), so a text is written once.
std::string_view oraText(int code);
std::string_view plsText(int code);
// "ORA-nnnnn: " and the text with its arguments put in.
std::string oraMessage(int code, ErrorArgs args = {});
// "PLS-nnnnn: " and the text with its arguments put in.
std::string plsMessage(int code, ErrorArgs args = {});
// "ORA-nnnnn: " in front of a text that comes from elsewhere (RAISE_APPLICATION_ERROR's, a
// fault a test injects, SQLite's).
std::string oraPrefixed(int code, std::string_view text);

// A name in double quotes, as error texts show identifiers ("EMP").
inline std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

// Throws ORA-code with Oracle's text.
[[noreturn]] void raise(int code, ErrorArgs args = {}, At at = {});
// Throws ORA-06550 carrying PLS-code, with "line L, column C:" in front when the position is known.
[[noreturn]] void raisePls(int code, ErrorArgs args = {}, At at = {});
// Throws an error whose whole text comes from elsewhere (another server's or SQLite's message,
// a text a test injects); `text` is without the "ORA-nnnnn: " prefix.
[[noreturn]] void raiseOwnText(int code, const std::string &text, At at = {});

}  // namespace localdb
