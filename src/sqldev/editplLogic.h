#pragma once
// The PL/SQL editor's compile rules without a window: the text cut into blocks at "/" lines,
// the stored unit each block creates, and the way an error's line on the server maps to the
// editor's lines and back to a caret position.
#include <QString>
#include <QStringList>

#include <optional>

namespace quvo {

// A line that is empty once blanks and control characters (tabs included) are trimmed.
bool isBlankEditorLine(const QString &line);

// One block of the editor's text: the lines up to a "/" line (or the end).
struct PlSqlBlock {
    QStringList lines;        // the block's non-blank lines
    int nonBlankBefore = 0;   // non-blank editor lines before it (earlier "/" lines included)
    // The statement as it is sent: every non-blank line followed by CR LF.
    QString text() const;
};

// Cuts the editor's lines into blocks. Only a "/" in column 1 that does not open a "/*"
// comment ends a block; the "/" line belongs to none. An empty block is kept (it is not run).
QList<PlSqlBlock> splitPlSqlBlocks(const QStringList &editorLines);

// The stored unit a block creates: its owner, name and type as the error views name them.
struct CompiledObject {
    QString owner;
    QString name;
    QString type;          // PROCEDURE, FUNCTION, PACKAGE, PACKAGE BODY, TRIGGER, TYPE, TYPE BODY, VIEW
    int unitLine = 0;      // the block line (0-based, non-blank lines) holding the unit keyword
    int triggerOffset = 0; // a trigger's lines from the unit keyword to its DECLARE or BEGIN
};

// The object of the block's own CREATE [OR REPLACE] statement; none when the block creates
// no stored unit. Comments are skipped; quoted names keep their case, others are upper-cased;
// without an owner the unit belongs to `logonUser`.
std::optional<CompiledObject> compiledObjectOf(const PlSqlBlock &block, const QString &logonUser);

// The error's line counted in non-blank editor lines (1-based) from the server's line, which
// counts from the unit keyword's line (for a trigger from its PL/SQL block).
int editorErrorLine(const PlSqlBlock &block, const CompiledObject &object, int serverLine);

// The editor line (0-based) holding the `nonBlankNumber`-th non-blank line; the walk stops at
// the last line, or after more than 100 blank lines in a row.
int caretLineOfNonBlank(const QStringList &editorLines, int nonBlankNumber);

// The length of the token starting at character `column` (0-based) of `line`; at least 1.
int tokenLengthAt(const QString &line, int column);

// One compile error as the editor lists it.
struct TNapake {
    QString objekt;   // the object's name
    int vrsta = 0;    // the line, counted in non-blank editor lines
    int kolona = 0;   // the column, as the server gives it
    QString napaka;   // the error text
};

// At most this many errors are kept from one run.
constexpr int kMaxCompileErrors = 200;

// The tools panel's column insert: each name behind `prefix` (a short table alias taken from
// the clipboard, or nothing), joined with ", ".
QString columnListText(const QString &prefix, const QStringList &columnNames);

}  // namespace quvo
