#pragma once
// Key macros of the code editors: a key whose character is a macro key types its macro when
// held until the keyboard repeats it, and its own character when tapped. The rule takes the
// clock as a parameter; the filter feeds it an editor's key events.
#include "common/macroFile.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QKeyEvent;

namespace quvo {

class KeyMacroRule {
public:
    // A held key types its macro once it has been held this long.
    static constexpr qint64 kHoldMs = 259;  // 3e-6 of a day: 0.2592 s
    static constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

    explicit KeyMacroRule(const ParsedMacros *macros = nullptr) : m_macros(macros) {}
    void setMacros(const ParsedMacros *macros) { m_macros = macros; }

    struct Step {
        bool swallow = false;  // the character does not reach the editor
        QStringList insert;    // texts to insert at the caret first, in order
    };

    bool isMacroKey(QChar c) const;
    // A character the editor receives, `nowMs` the clock's reading.
    Step keyPress(QChar c, qint64 nowMs);
    // A key went up (not an automatic repeat); `altOrCtrlOnly` when the modifiers are exactly
    // Alt or exactly Ctrl. Returns the tapped key's character to insert, if any.
    QStringList keyUp(bool altOrCtrlOnly);
    void reset();

    QChar lastKey() const { return m_lastKey; }
    bool lastMacro() const { return m_lastMacro; }

private:
    static constexpr qint64 kNone = -1;

    const ParsedMacros *m_macros;
    QChar m_lastKey;             // the macro key being held; null when none
    qint64 m_currNow = kNone;    // when it was first seen
    bool m_lastMacro = false;    // it has typed its macro or its character already
};

// Feeds an editor's key events to the rule as the editor's event filter. `insert` puts a text at
// the caret. Install it after the window's own filter: Qt asks the filter installed last
// first, so a tap is typed before the window's key-up shortcuts act.
class KeyMacroFilter : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<qint64()>;
    KeyMacroFilter(const ParsedMacros *macros, std::function<void(const QString &)> insert,
                   QObject *parent = nullptr);
    void setClock(Clock clock) { m_clock = std::move(clock); }
    const KeyMacroRule &rule() const { return m_rule; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool keyPress(const QKeyEvent &key);
    void keyRelease(const QKeyEvent &key);
    void insertAll(const QStringList &texts);

    KeyMacroRule m_rule;
    std::function<void(const QString &)> m_insert;
    Clock m_clock;
};

}  // namespace quvo
