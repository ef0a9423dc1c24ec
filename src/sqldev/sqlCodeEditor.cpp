#include "sqldev/sqlCodeEditor.h"

#include <Qsci/qscilexersql.h>

#include <QFontDatabase>

namespace {

constexpr int kNumberMargin = 0;
constexpr int kSymbolMargin = 1;

}  // namespace

SqlCodeEditor::SqlCodeEditor(QWidget *parent) : QsciScintilla(parent)
{
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    auto *lexer = new QsciLexerSQL(this);
    lexer->setDefaultFont(fixed);
    lexer->setFont(fixed);
    setLexer(lexer);
    setUtf8(true);
    setFont(fixed);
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

long SqlCodeEditor::bytePosition(int line, int column) const
{
    const long lineStart = SendScintilla(SCI_POSITIONFROMLINE, line);
    return lineStart + long(text(line).left(column).toUtf8().size());
}

void SqlCodeEditor::markError(int line, int column, int length)
{
    clearErrorMarks();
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
