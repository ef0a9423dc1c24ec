#pragma once
// What the script window decides without a window: where a statement of a text of many
// statements starts and ends, where the caret goes to reach the next or previous one, and the
// framing and error lines its result memo gets. Positions are characters of the text.
#include <QString>
#include <QStringList>

namespace quvo {

// A separator is a line that begins with "/" (also "/*"), after CR LF or LF.
// Backward (-1): where the statement around `caret` starts, right after the "/" of the nearest
// separator before it (0 without one). Forward (+1): where it ends, before the line break of
// the next separator (the text's length without one). The caret counts the character before
// it; a caret at the very start counts the first character.
int findStatementBound(const QString &text, int caret, int direction);

struct TextSpan {
    int start = 0;
    int end = 0;
    int length() const { return end - start; }
};

// The statement around `caret`: from the backward bound to the forward bound.
TextSpan statementAround(const QString &text, int caret);

// Where Down or Next puts the caret: right after the "/" of the separator that ends the
// statement around `caret` (the text's end without one).
int nextStatementCaret(const QString &text, int caret);
// Where Up or Previous puts it: two characters before the statement's start, in the line
// break before its separator line (0 at the first statement).
int previousStatementCaret(const QString &text, int caret);

// A selection of this many characters or more runs as it stands.
inline constexpr int kSelectionRunsAlone = 18;

// The text as it is sent: leading blanks and line breaks dropped.
QString trimmedLeft(const QString &text);
// Nothing but blanks and line breaks.
bool isBlankStatement(const QString &text);

// The lines the result memo frames a statement with in an automatic run.
QString statementOpeningRule();  // 80 "#"
QString statementClosingRule();  // 80 "_"

// "ERROR:", 53 "-", the message, an empty line, "STATEMENT:", 53 "-", the statement's lines.
QStringList statementErrorBlock(const QString &message, const QString &statement);

}  // namespace quvo
