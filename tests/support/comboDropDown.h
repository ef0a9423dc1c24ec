#pragma once
// Choosing an item of a combo box as a user does: the box takes the focus, its drop-down opens
// from the keyboard, the arrow keys move to the item and Enter takes it. Whatever the window
// does when the focus enters the box, leaves it for the drop-down and comes back runs as it
// would for a person.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QTest>

namespace quvo::test {

// The window of `box` active and the focus in the box.
inline bool focusInto(QComboBox *box)
{
    QWidget *window = box->window();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window))
        return false;
    if (!box->hasFocus())
        box->setFocus(Qt::TabFocusReason);
    return box->hasFocus();
}

// False when the box could not take the focus, its drop-down did not open or does not list
// `text` (the drop-down is closed again then).
inline bool chooseFromDropDown(QComboBox *box, const QString &text)
{
    if (!focusInto(box))
        return false;
    QTest::keyClick(box, Qt::Key_F4);
    QAbstractItemView *list = box->view();
    if (!list->isVisible())
        return false;
    const auto atText = [&] { return list->currentIndex().data().toString() == text; };
    // Down to the end, then up to the start: every row is passed once.
    for (int step = 0; step <= box->count() && !atText(); ++step)
        QTest::keyClick(list, Qt::Key_Down);
    for (int step = 0; step <= box->count() && !atText(); ++step)
        QTest::keyClick(list, Qt::Key_Up);
    if (!atText()) {
        QTest::keyClick(list, Qt::Key_Escape);
        return false;
    }
    QTest::keyClick(list, Qt::Key_Return);
    return !list->isVisible();
}

}  // namespace quvo::test
