#pragma once
// The SQL and PL/SQL code editor of the work sheet, the PL/SQL editor and the script window:
// syntax colours, line numbers, a fixed-width font, and the failing spot of a statement
// marked in the margin and under its token.
#include <Qsci/qsciscintilla.h>

#include <QStringList>

class SqlCodeEditor : public QsciScintilla {
    Q_OBJECT
public:
    explicit SqlCodeEditor(QWidget *parent = nullptr);

    // Colours PL/SQL's own words (BEGIN, EXCEPTION, LOOP ...) besides SQL's.
    void usePlSqlLexer();

    // The lines without their line breaks (an empty text has one empty line).
    QStringList lines() const;
    // The whole text with every line followed by CR LF, as statements are sent.
    QString textWithCrLf() const;

    // Marks `length` characters (at least one is underlined) from character `column` of
    // editor line `line` (both 0-based): a symbol in the margin and an underline.
    void markError(int line, int column, int length);
    // The same without clearing the marks already there (several errors at once).
    void addErrorMark(int line, int column, int length);
    // The font of every style, its size kept by setFontSize.
    void setCodeFont(const QFont &font);
    void setFontSize(int points);
    void clearErrorMarks();
    bool hasErrorMark() const;
    int errorMarkLine() const;

    // Puts `text` in place of the selection, the caret after it, as typing would.
    void insertAtCaret(const QString &text);
    // A macro or template at the caret, each ":?" filled with the clipboard's short text,
    // on lines of its own when `withLineBreaks`.
    void insertTemplate(bool withLineBreaks, const QString &templateText);

    // The caret and selections as characters of text(), which is what code that reads the
    // text counts in (Scintilla counts UTF-8 bytes).
    int caretOffset() const;
    int selectionEndOffset() const;
    void setCaretOffset(int offset);
    void selectCharacters(int start, int end);

    // Leaves `key` to the window instead of a built-in command.
    void releaseKey(QKeyCombination key);

private:
    void applyLexer(QsciLexer *lexer);
    // Scintilla counts UTF-8 bytes; the server counts characters.
    long bytePosition(int line, int column) const;
    long byteOffset(int characterOffset) const;
    int characterOffset(long bytePosition) const;

    int m_errorIndicator = -1;
    int m_errorMarker = -1;
};
