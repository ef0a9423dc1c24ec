/*
 * Checks the key-macro rule on its own and then through a KeyMacroFilter installed on a real
 * SqlCodeEditor. The rule gets one character press at a time, with a time in milliseconds, plus
 * key-ups. It answers each call with text to insert and whether to drop the key. typed() replays a
 * list of events and keeps what an editor would end with. The fixture drives the filter with real
 * Qt key events and a clock it controls, so hold times do not depend on the wall clock.
 */
#include "sqldev/keyMacros.h"
#include "sqldev/sqlCodeEditor.h"

#include <QApplication>
#include <QKeyEvent>

#include <gtest/gtest.h>

using namespace quvo;

namespace {

ParsedMacros sampleMacros()
{
    // The flat list is read in pairs; the cases below show a held 's' typing SELECT and a held 'w'
    // typing WHERE, so only lowercase s and w act as macro keys here.
    return parseMacros({"#s", "SELECT", "#w", "WHERE"});
}

// One key event for the rule: a character at a time, or a key-up.
struct Event {
    char key;        // 0: key-up
    // Press time in milliseconds, compared against the hold time; key-ups carry no time, since
    // keyUp takes none.
    qint64 ms = 0;
    // Only read for key-ups, where it is passed to keyUp.
    bool altOrCtrl = false;
};

// What the editor ends with: inserted texts and the characters let through.
QString typed(const ParsedMacros &macros, const QList<Event> &events)
{
    // A fresh rule for each call keeps a pending key from one case out of the next; macros must
    // outlive the rule, which keeps only a pointer.
    KeyMacroRule rule(&macros);
    QString text;
    for (const Event &event : events) {
        if (event.key == 0) {
            // On a tap, the key-up is where the pending key comes out, e.g. press 's' then key-up
            // gives "s".
            text += rule.keyUp(event.altOrCtrl).join(QString());
            continue;
        }
        const KeyMacroRule::Step step = rule.keyPress(QChar(event.key), event.ms);
        // Inserted text goes before the key itself, so in "an ordinary key types the pending key
        // first" the 'x' at 30 ms yields the pending "s" followed by 'x', giving "sx".
        text += step.insert.join(QString());
        if (!step.swallow)
            text += QChar(event.key);
    }
    return text;
}

}  // namespace

TEST(KeyMacroRule, TapsHoldsAndSequences)
{
    const ParsedMacros macros = sampleMacros();
    struct Case {
        const char *name;
        QList<Event> events;
        QString expected;
    };
    // The hold time sits between 259 and 260 ms: a repeat at 259 still counts as a tap, while one
    // at 260 types SELECT.
    const QList<Case> cases = {
        {"a tap types the key on key-up", {{'s', 0}, {0}}, "s"},
        {"repeats within the hold time still type the key", {{'s', 0}, {'s', 100}, {'s', 259}, {0}}, "s"},
        {"held past 0.2592 s it types the macro once", {{'s', 0}, {'s', 260}, {0}}, "SELECT"},
        {"holding on types nothing more", {{'s', 0}, {'s', 300}, {'s', 400}, {'s', 60000}, {0}}, "SELECT"},
        {"a second macro key types the first and its macro at its first repeat",
         {{'s', 0}, {'w', 40}, {'w', 80}, {0}}, "sWHERE"},
        {"a second macro key after the first's macro does not type the first",
         {{'s', 0}, {'s', 300}, {'w', 320}, {'w', 340}, {0}}, "SELECTWHERE"},
        {"an ordinary key types the pending key first", {{'s', 0}, {'x', 30}, {0}, {0}}, "sx"},
        {"an ordinary key after the macro does not type the key again", {{'s', 0}, {'s', 300}, {'x', 310}, {0}}, "SELECTx"},
        {"ordinary keys pass untouched", {{'a', 0}, {0}, {'b', 10}, {0}}, "ab"},
        {"a key-up with only Ctrl or Alt is no tap", {{'s', 0}, {0, 0, true}, {'x', 10}}, "x"},
    };
    // The case name is streamed so a failure says which case broke.
    for (const Case &c : cases)
        EXPECT_EQ(typed(macros, c.events), c.expected) << c.name;
}

TEST(KeyMacroRule, NoMacrosMeansEveryKeyIsOrdinary)
{
    // With no macro table, 's' is neither dropped nor replaced.
    KeyMacroRule rule(nullptr);
    const KeyMacroRule::Step step = rule.keyPress(QChar('s'), 0);
    EXPECT_FALSE(step.swallow);
    EXPECT_TRUE(step.insert.isEmpty());
}

class KeyMacroEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Macro text goes in at the editor's caret through the callback.
        filter = std::make_unique<KeyMacroFilter>(&macros, [this](const QString &text) { editor.insertAtCaret(text); });
        // The filter reads `now` instead of real time, so press() decides each event's timestamp.
        filter->setClock([this] { return now; });
        editor.installEventFilter(filter.get());
    }

    void press(Qt::Key key, const QString &text, qint64 ms, bool repeat = false)
    {
        // `now` is set before sending so the filter sees this press at ms; release() leaves it
        // unchanged.
        now = ms;
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text, repeat);
        QApplication::sendEvent(&editor, &event);
    }
    void release(Qt::Key key, const QString &text, bool repeat = false)
    {
        QKeyEvent event(QEvent::KeyRelease, key, Qt::NoModifier, text, repeat);
        QApplication::sendEvent(&editor, &event);
    }

    // Members are destroyed in reverse order, so the filter, which points at macros and sits on
    // editor, goes before both.
    ParsedMacros macros = sampleMacros();
    SqlCodeEditor editor;
    std::unique_ptr<KeyMacroFilter> filter;
    qint64 now = 0;
};

// Under X11 a held key sends release/press pairs marked as automatic repeats.
TEST_F(KeyMacroEditor, HeldKeyUnderX11TypesItsMacroAndATapTypesTheKey)
{
    press(Qt::Key_S, "s", 0);
    release(Qt::Key_S, "s", true);
    press(Qt::Key_S, "s", 150, true);
    release(Qt::Key_S, "s", true);
    // This repeat comes 300 ms after the first press, past the hold time, so SELECT is typed; the
    // press at 350 adds nothing more.
    press(Qt::Key_S, "s", 300, true);
    release(Qt::Key_S, "s", true);
    press(Qt::Key_S, "s", 350, true);
    // Only this release lacks the auto-repeat flag, making it the real key-up.
    release(Qt::Key_S, "s");
    EXPECT_EQ(editor.text(), QStringLiteral("SELECT"));

    press(Qt::Key_Space, " ", 1000);
    release(Qt::Key_Space, " ");
    // A quick tap of 'w' with nothing held types plain "w", and 'x' passes straight through,
    // giving "SELECT wx".
    press(Qt::Key_W, "w", 1100);
    release(Qt::Key_W, "w");
    press(Qt::Key_X, "x", 1200);
    release(Qt::Key_X, "x");
    EXPECT_EQ(editor.text(), QStringLiteral("SELECT wx"));
}

TEST_F(KeyMacroEditor, ShiftedMacroKeyAndCtrlKeysAreLeftAlone)
{
    QKeyEvent ctrlS(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier, QStringLiteral("\x13"));
    QApplication::sendEvent(&editor, &ctrlS);
    // A null lastKey shows the Ctrl+S press was not taken up by the macro rule.
    EXPECT_TRUE(filter->rule().lastKey().isNull());
    press(Qt::Key_S, "S", 0);  // "S" is no macro key: only "s" is
    release(Qt::Key_S, "S");
    EXPECT_EQ(editor.text(), QStringLiteral("S"));
}
