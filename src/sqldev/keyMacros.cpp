#include "sqldev/keyMacros.h"

#include <QDateTime>
#include <QKeyEvent>

namespace quvo {

bool KeyMacroRule::isMacroKey(QChar c) const
{
    return m_macros && !c.isNull() && m_macros->keys.contains(c);
}

KeyMacroRule::Step KeyMacroRule::keyPress(QChar c, qint64 nowMs)
{
    Step step;
    if (isMacroKey(c)) {
        step.swallow = true;
        if (m_lastKey.isNull()) {
            m_currNow = nowMs;
        } else if (m_lastKey != c) {
            // A second macro key while the first is down: the first was typed, the second
            // types its macro at its first repeat.
            if (!m_lastMacro)
                step.insert << QString(m_lastKey);
            m_currNow = nowMs - kDayMs;
        } else if (nowMs - m_currNow > kHoldMs) {
            step.insert << m_macros->keyBody(c);
            m_currNow = nowMs + kDayMs;  // later repeats of the held key do nothing
            m_lastMacro = true;
        }
        m_lastKey = c;
        return step;
    }
    const bool alreadyTyped = m_lastMacro;
    m_lastMacro = false;
    if (!m_lastKey.isNull()) {
        if (!alreadyTyped)
            step.insert << QString(m_lastKey);
        m_currNow = nowMs + kDayMs;
        m_lastKey = QChar();
        m_lastMacro = true;
    }
    return step;
}

QStringList KeyMacroRule::keyUp(bool altOrCtrlOnly)
{
    QStringList insert;
    if (!altOrCtrlOnly && !m_lastKey.isNull() && !m_lastMacro && isMacroKey(m_lastKey))
        insert << QString(m_lastKey);
    reset();
    return insert;
}

void KeyMacroRule::reset()
{
    m_currNow = kNone;
    m_lastKey = QChar();
    m_lastMacro = false;
}

KeyMacroFilter::KeyMacroFilter(const ParsedMacros *macros, std::function<void(const QString &)> insert,
                               QObject *parent)
    : QObject(parent),
      m_rule(macros),
      m_insert(std::move(insert)),
      m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

bool KeyMacroFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress)
        return keyPress(*static_cast<QKeyEvent *>(event)) || QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyRelease)
        keyRelease(*static_cast<QKeyEvent *>(event));
    return QObject::eventFilter(watched, event);
}

// Only characters count; Ctrl and Alt combinations are commands, not characters.
bool KeyMacroFilter::keyPress(const QKeyEvent &key)
{
    const Qt::KeyboardModifiers commands = key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (key.text().size() != 1 || commands != Qt::NoModifier)
        return false;
    const KeyMacroRule::Step step = m_rule.keyPress(key.text().at(0), m_clock());
    insertAll(step.insert);
    return step.swallow;
}

// Under X11 a held key arrives as release/press pairs marked as automatic repeats; only a
// real release is a key-up.
void KeyMacroFilter::keyRelease(const QKeyEvent &key)
{
    if (key.isAutoRepeat())
        return;
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    const bool altOrCtrlOnly = modifiers == Qt::AltModifier || modifiers == Qt::ControlModifier;
    insertAll(m_rule.keyUp(altOrCtrlOnly));
}

void KeyMacroFilter::insertAll(const QStringList &texts)
{
    for (const QString &text : texts)
        m_insert(text);
}

}  // namespace quvo
