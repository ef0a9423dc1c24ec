#include "common/textEditorTools.h"

#include "common/dialogService.h"

#include <QAbstractButton>
#include <QPageSetupDialog>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>

namespace quvo {

void setSloveneEditorToolBar(QWidget *window, const QString &prefix)
{
    const std::pair<const char *, const char *> captions[] = {
        {"Undo", "Razveljavi"}, {"Copy", "Kopiraj"},         {"Cut", "Izreži"},
        {"Paste", "Prilepi"},   {"SelectAll", "Izberi vse"}, {"Find", "Išči"},
        {"Replace", "Zamenjaj"}, {"Print", "Tiskaj"},        {"PrintSetup", "Nastavitev tiskanja"}};
    for (const auto &[name, text] : captions) {
        if (auto *button = window->findChild<QAbstractButton *>(prefix + QLatin1String(name))) {
            button->setText(QString::fromUtf8(text));
            button->setToolTip(button->text());
        }
    }
}

TextEditorTools::TextEditorTools(QPlainTextEdit *editor, bool slovene)
    : QObject(editor), m_editor(editor), m_slovene(slovene)
{
}

TextEditorTools::~TextEditorTools() = default;

// The print dialogs come through the dialog service as messages of their own: the real service
// shows them, a test answers them (a value names a PDF file to print into).

// Made on first use: finding the system's printers takes a moment.
QPrinter &TextEditorTools::printer()
{
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>();
    return *m_printer;
}

QString TextEditorTools::say(const char *english, const char *slovene) const
{
    return QString::fromUtf8(m_slovene ? slovene : english);
}

bool TextEditorTools::askFor(const QString &prompt, QString &value) const
{
    DialogRequest request;
    request.kind = DialogKind::InputText;
    request.title = say("Find", "Iskanje");
    request.text = prompt;
    request.value = value;
    request.parent = m_editor;
    const DialogAnswer answer = DialogService::instance().ask(request);
    if (answer.result != mrOk || answer.value.isEmpty())
        return false;
    value = answer.value;
    return true;
}

bool TextEditorTools::findNext(QPlainTextEdit *editor, const QString &text)
{
    if (text.isEmpty())
        return false;
    if (editor->find(text))
        return true;
    const QTextCursor fromTop = editor->document()->find(text, 0);
    if (fromTop.isNull())
        return false;
    editor->setTextCursor(fromTop);
    return true;
}

int TextEditorTools::replaceAll(QPlainTextEdit *editor, const QString &text, const QString &replacement)
{
    if (text.isEmpty())
        return 0;
    QTextDocument *document = editor->document();
    QTextCursor edit(document);
    edit.beginEditBlock();
    int replaced = 0;
    for (QTextCursor found = document->find(text, 0); !found.isNull();
         found = document->find(text, found)) {
        found.insertText(replacement);
        ++replaced;
    }
    edit.endEditBlock();
    return replaced;
}

void TextEditorTools::find()
{
    if (!askFor(say("Text to find:", "Išči besedilo:"), m_lastFind))
        return;
    if (!findNext(m_editor, m_lastFind))
        showInformation(say("Text not found: ", "Besedila ni: ") + m_lastFind, {}, m_editor);
}

void TextEditorTools::replace()
{
    if (!askFor(say("Text to find:", "Išči besedilo:"), m_lastFind))
        return;
    QString replacement;
    DialogRequest request;
    request.kind = DialogKind::InputText;
    request.title = say("Replace", "Zamenjava");
    request.text = say("Replace with:", "Zamenjaj z:");
    request.parent = m_editor;
    const DialogAnswer answer = DialogService::instance().ask(request);
    if (answer.result != mrOk)
        return;
    const int replaced = replaceAll(m_editor, m_lastFind, answer.value);
    showInformation(say("Replaced: ", "Zamenjano: ") + QString::number(replaced), {}, m_editor);
}

namespace {

// A print dialog of Qt (`Dialog`) on `printer`, asked through the dialog service.
template <typename Dialog>
DialogAnswer askOnPrinter(QPrinter *printer, QWidget *parent, const QString &title)
{
    DialogRequest request;
    request.kind = DialogKind::Custom;
    request.title = title;
    request.parent = parent;
    request.presenter = [printer](const DialogRequest &asked) {
        Dialog dialog(printer, asked.parent);
        DialogAnswer answer;
        answer.result = dialog.exec() == QDialog::Accepted ? mrOk : mrCancel;
        return answer;
    };
    return DialogService::instance().ask(request);
}

}  // namespace

void TextEditorTools::print()
{
    QPrinter *printer = &this->printer();
    const DialogAnswer answer = askOnPrinter<QPrintDialog>(printer, m_editor, say("Print", "Tiskanje"));
    if (answer.result != mrOk)
        return;
    if (!answer.value.isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(answer.value);
    }
    m_editor->print(printer);
}

void TextEditorTools::pageSetup()
{
    askOnPrinter<QPageSetupDialog>(&printer(), m_editor, say("Print set-up", "Nastavitev tiskanja"));
}

}  // namespace quvo
