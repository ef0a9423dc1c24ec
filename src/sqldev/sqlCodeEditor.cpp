#include "sqldev/sqlCodeEditor.h"

#include "common/sharedOps.h"

#include <Qsci/qscilexersql.h>

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>

namespace {

constexpr int kNumberMargin = 0;
constexpr int kSymbolMargin = 1;

// SQL's lexer with the words of PL/SQL blocks added to its keywords.
class PlSqlLexer : public QsciLexerSQL {
public:
    using QsciLexerSQL::QsciLexerSQL;

    const char *keywords(int set) const override
    {
        if (set != 1)
            return QsciLexerSQL::keywords(set);
        static const QByteArray words = QByteArray(QsciLexerSQL::keywords(1))
            + " begin body boolean close cursor declare elsif end exception exit fetch for function "
              "goto if in loop open out package pls_integer pragma procedure raise record ref "
              "return returning reverse rowtype subtype then type while %rowtype %type";
        return words.constData();
    }
};

}  // namespace

SqlCodeEditor::SqlCodeEditor(QWidget *parent) : QsciScintilla(parent)
{
    applyLexer(new QsciLexerSQL(this));
    setUtf8(true);
    // Character offsets of long texts are found from the line they are on.
    SendScintilla(SCI_ALLOCATELINECHARACTERINDEX, SC_LINECHARACTERINDEX_UTF16);
    setMarginType(kNumberMargin, NumberMargin);
    setMarginLineNumbers(kNumberMargin, true);
    setMarginWidth(kNumberMargin, QStringLiteral("00000"));
    setMarginType(kSymbolMargin, SymbolMargin);
    setMarginWidth(kSymbolMargin, 14);
    setEolMode(EolWindows);
    // A plain text: a new line starts at its first column, so that a "/" typed on it ends the
    // block however deep the line above was indented.
    setAutoIndent(false);
    m_errorMarker = markerDefine(RightTriangle);
    setMarkerBackgroundColor(Qt::red, m_errorMarker);
    m_errorIndicator = indicatorDefine(SquiggleIndicator);
    setIndicatorForegroundColor(Qt::red, m_errorIndicator);
}

void SqlCodeEditor::usePlSqlLexer()
{
    QsciLexer *previous = lexer();
    applyLexer(new PlSqlLexer(this));
    delete previous;
}

void SqlCodeEditor::applyLexer(QsciLexer *sqlLexer)
{
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    sqlLexer->setDefaultFont(fixed);
    sqlLexer->setFont(fixed);
    setLexer(sqlLexer);
    setFont(fixed);
}

void SqlCodeEditor::setCodeFont(const QFont &font)
{
    if (QsciLexer *current = lexer()) {
        current->setDefaultFont(font);
        current->setFont(font);
    }
    setFont(font);
    setMarginsFont(font);
}

void SqlCodeEditor::setFontSize(int points)
{
    QFont font = lexer() ? lexer()->defaultFont() : this->font();
    if (points <= 0 || font.pointSize() == points)
        return;
    font.setPointSize(points);
    setCodeFont(font);
}

QStringList SqlCodeEditor::lines() const
{
    QStringList result;
    for (int line = 0; line < QsciScintilla::lines(); ++line) {
        QString content = text(line);
        while (content.endsWith(QLatin1Char('\n')) || content.endsWith(QLatin1Char('\r')))
            content.chop(1);
        result << content;
    }
    return result;
}

QString SqlCodeEditor::textWithCrLf() const
{
    const QStringList all = lines();
    if (all.size() == 1 && all.first().isEmpty())
        return QString();
    return all.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void SqlCodeEditor::insertAtCaret(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    SendScintilla(SCI_REPLACESEL, 0UL, bytes.constData());
}

void SqlCodeEditor::insertTemplate(bool withLineBreaks, const QString &templateText)
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    QString filled = quvo::prepareInsertTemplate(withLineBreaks, templateText, clipboard ? clipboard->text() : QString());
    // The terminating character of the original's text buffers is not text.
    if (filled.endsWith(QChar(u'\0')))
        filled.chop(1);
    insertAtCaret(filled);
}

long SqlCodeEditor::bytePosition(int line, int column) const
{
    const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, line);
    return lineStart + long(text(line).left(column).toUtf8().size());
}

// QString counts UTF-16 code units, as the line index does.
long SqlCodeEditor::byteOffset(int characterOffset) const
{
    const long totalBytes = SendScintilla(SCI_GETLENGTH);
    const long line = SendScintilla(SCI_LINEFROMINDEXPOSITION, long(qMax(0, characterOffset)),
                                    long(SC_LINECHARACTERINDEX_UTF16));
    const long lineStartCharacters = SendScintilla(SCI_INDEXPOSITIONFROMLINE, line, long(SC_LINECHARACTERINDEX_UTF16));
    const long lineStartBytes = SendScintilla(SCI_POSITIONFROMLINE, line);
    const long position = SendScintilla(SCI_POSITIONRELATIVECODEUNITS, lineStartBytes,
                                        long(qMax(0, characterOffset)) - lineStartCharacters);
    // Past the end Scintilla answers 0.
    return position == 0 && characterOffset > lineStartCharacters ? totalBytes : position;
}

int SqlCodeEditor::characterOffset(long bytePosition) const
{
    const long line = SendScintilla(SCI_LINEFROMPOSITION, bytePosition);
    const long lineStartBytes = SendScintilla(SCI_POSITIONFROMLINE, line);
    return int(SendScintilla(SCI_INDEXPOSITIONFROMLINE, line, long(SC_LINECHARACTERINDEX_UTF16))
               + SendScintilla(SCI_COUNTCODEUNITS, lineStartBytes, bytePosition));
}

int SqlCodeEditor::caretOffset() const
{
    return characterOffset(SendScintilla(SCI_GETCURRENTPOS));
}

int SqlCodeEditor::selectionEndOffset() const
{
    return characterOffset(SendScintilla(SCI_GETSELECTIONEND));
}

void SqlCodeEditor::setCaretOffset(int offset)
{
    SendScintilla(SCI_GOTOPOS, byteOffset(offset));
}

// Only a shown editor scrolls the selection into view: laying out the lines to scroll to
// costs a hidden one, which a run of all statements selects in turn, its time for nothing.
void SqlCodeEditor::selectCharacters(int start, int end)
{
    if (isVisible()) {
        SendScintilla(SCI_SETSEL, byteOffset(start), byteOffset(end));
        return;
    }
    SendScintilla(SCI_SETSELECTION, byteOffset(end), byteOffset(start));
    // Without the scroll Scintilla does not announce the selection; the editor's record of
    // whether text is selected must still follow it.
    emit QSCN_SELCHANGED(start != end);
}

void SqlCodeEditor::markError(int line, int column, int length)
{
    clearErrorMarks();
    addErrorMark(line, column, length);
}

void SqlCodeEditor::addErrorMark(int line, int column, int length)
{
    markerAdd(line, m_errorMarker);
    const long start = bytePosition(line, column);
    const long end = bytePosition(line, column + qMax(length, 1));
    SendScintilla(SCI_SETINDICATORCURRENT, m_errorIndicator);
    SendScintilla(SCI_INDICATORFILLRANGE, start, end - start);
}

void SqlCodeEditor::clearErrorMarks()
{
    markerDeleteAll(m_errorMarker);
    SendScintilla(SCI_SETINDICATORCURRENT, m_errorIndicator);
    SendScintilla(SCI_INDICATORCLEARRANGE, 0L, SendScintilla(SCI_GETLENGTH));
}

bool SqlCodeEditor::hasErrorMark() const
{
    return errorMarkLine() >= 0;
}

int SqlCodeEditor::errorMarkLine() const
{
    return markerFindNext(0, 1u << m_errorMarker);
}

void SqlCodeEditor::releaseKey(QKeyCombination key)
{
    const Qt::KeyboardModifiers pressed = key.keyboardModifiers();
    const int modifiers = (pressed.testFlag(Qt::ControlModifier) ? SCMOD_CTRL : 0)
                          | (pressed.testFlag(Qt::ShiftModifier) ? SCMOD_SHIFT : 0)
                          | (pressed.testFlag(Qt::AltModifier) ? SCMOD_ALT : 0);
    const int character = QChar(int(key.key())).toUpper().unicode();
    SendScintilla(SCI_CLEARCMDKEY, character + (modifiers << 16));
}
