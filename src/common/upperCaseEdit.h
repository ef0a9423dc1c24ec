#pragma once
// Edits that hold dictionary names show what is typed in upper case.
#include <QLineEdit>

namespace quvo {

inline void makeUpperCase(QLineEdit *edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const int cursor = edit->cursorPosition();
        edit->setText(text.toUpper());
        edit->setCursorPosition(cursor);
    });
}

}  // namespace quvo
