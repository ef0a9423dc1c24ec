#pragma once
// Find, replace, print and print set-up of a plain-text editor, asked through the dialog
// service so that tests and unattended runs can answer.
#include <QObject>
#include <QString>

#include <memory>

class QPlainTextEdit;
class QPrinter;
class QWidget;

namespace quvo {

// The Slovene captions and hints of a text's tool bar: the buttons of `window` named `prefix`
// + "Undo", "Copy", "Cut", "Paste", "SelectAll", "Find", "Replace", "Print" or "PrintSetup"
// (a bar without some of them skips those). English bars keep their designed texts.
void setSloveneEditorToolBar(QWidget *window, const QString &prefix);

class TextEditorTools : public QObject {
public:
    TextEditorTools(QPlainTextEdit *editor, bool slovene);
    ~TextEditorTools() override;

    // Asks for a text and selects its next occurrence after the cursor, from the top again
    // when none follows; says so when there is none at all.
    void find();
    // Asks for a text and its replacement and replaces every occurrence; says how many.
    void replace();
    // Prints the whole text on the printer chosen in the print dialog.
    void print();
    // The page set-up the next print uses.
    void pageSetup();

    // The next occurrence of `text` after the cursor, wrapping to the top; false when none.
    static bool findNext(QPlainTextEdit *editor, const QString &text);
    // Replaces every occurrence of `text` (as one undo step); the number replaced.
    static int replaceAll(QPlainTextEdit *editor, const QString &text, const QString &replacement);

private:
    QString say(const char *english, const char *slovene) const;
    bool askFor(const QString &prompt, QString &value) const;
    QPrinter &printer();

    QPlainTextEdit *m_editor;
    bool m_slovene;
    std::unique_ptr<QPrinter> m_printer;
    QString m_lastFind;
};

}  // namespace quvo
