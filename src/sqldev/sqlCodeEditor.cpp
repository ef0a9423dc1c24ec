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
    setMarginType(kNumberMargin, NumberMargin);
    setMarginLineNumbers(kNumberMargin, true);
    setMarginWidth(kNumberMargin, QStringLiteral("00000"));
    setMarginType(kSymbolMargin, SymbolMargin);
    setMarginWidth(kSymbolMargin, 14);
    setEolMode(EolWindows);
    setAutoIndent(true);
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

QByteArray SqlCodeEditor::bytesBefore(long bytePos) const
{
    const auto *buffer = reinterpret_cast<const char *>(SendScintilla(SCI_GETCHARACTERPOINTER));
    return QByteArray(buffer, qsizetype(bytePos));
}

long SqlCodeEditor::byteOffset(int characterOffset) const
{
    const QString all = QString::fromUtf8(bytesBefore(SendScintilla(SCI_GETLENGTH)));
    return long(all.left(characterOffset).toUtf8().size());
}

int SqlCodeEditor::caretOffset() const
{
    return int(QString::fromUtf8(bytesBefore(SendScintilla(SCI_GETCURRENTPOS))).size());
}

int SqlCodeEditor::selectionEndOffset() const
{
    return int(QString::fromUtf8(bytesBefore(SendScintilla(SCI_GETSELECTIONEND))).size());
}

void SqlCodeEditor::setCaretOffset(int offset)
{
    SendScintilla(SCI_GOTOPOS, byteOffset(offset));
}

void SqlCodeEditor::selectCharacters(int start, int end)
{
    SendScintilla(SCI_SETSEL, byteOffset(start), byteOffset(end));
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
