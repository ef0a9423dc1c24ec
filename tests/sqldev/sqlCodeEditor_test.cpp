// The code editor's character offsets, which the windows' statement and twin logic count in,
// against Scintilla's UTF-8 bytes.
#include "sqldev/sqlCodeEditor.h"

#include <QApplication>

#include <gtest/gtest.h>

TEST(SqlCodeEditor, CharacterOffsetsAndSelectionsShownAndHidden)
{
    // Two-byte and four-byte characters (the last two UTF-16 units) on several CR LF lines.
    const QString text = QString::fromUtf8("select 'čšž'\r\n  from dual\r\n/\r\nbegin '\xF0\x9F\x98\x80' end;");
    for (const bool shown : {false, true}) {
        SqlCodeEditor editor;
        if (shown)
            editor.show();
        editor.setText(text);
        for (const int offset : {0, 9, 12, 14, 27, 31, int(text.size())}) {
            editor.setCaretOffset(offset);
            EXPECT_EQ(editor.caretOffset(), offset) << offset << (shown ? " shown" : " hidden");
        }
        editor.setCaretOffset(int(text.size()) + 5);  // past the end: the end
        EXPECT_EQ(editor.caretOffset(), int(text.size()));

        const int emoji = int(text.indexOf(QStringLiteral("begin")));
        editor.selectCharacters(emoji, int(text.size()));
        EXPECT_TRUE(editor.hasSelectedText());
        EXPECT_EQ(editor.selectedText(), text.mid(emoji));
        EXPECT_EQ(editor.selectionEndOffset(), int(text.size()));
        EXPECT_EQ(editor.caretOffset(), int(text.size()));
        editor.selectCharacters(7, 12);
        EXPECT_EQ(editor.selectedText(), QString::fromUtf8("'čšž'"));
        editor.selectCharacters(3, 3);
        EXPECT_FALSE(editor.hasSelectedText());
        EXPECT_EQ(editor.caretOffset(), 3);
    }
}
