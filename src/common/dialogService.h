#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace quvo {

// Results of a dialog, with the values the original tool's callers compare against.
enum ModalResult {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
    mrClose = 11,
};

enum class DialogKind {
    Information,
    Warning,
    Error,
    Confirmation,
    Custom,        // a message with no icon
    InputText,     // asks for one line of text
    OpenFile,      // asks for an existing file
    OpenFiles,     // asks for several existing files
    SaveFile,      // asks for a file name to write
    SelectFolder,  // asks for a folder
    NameAndReason, // asks who acts and why before a server job action (values: name, reason)
};

// One button of a message: the result it returns and, when not empty, the caption
// shown instead of the platform's own (the tool's dialogs have Slovene captions).
struct DialogButton {
    int result = mrOk;
    QString caption;
};

struct DialogAnswer {
    int result = mrCancel;  // the button pressed; mrOk or mrCancel for inputs and files
    QString value;          // the text typed, or the file or folder chosen
    QStringList values;     // OpenFiles: every file chosen
};

struct DialogRequest {
    DialogKind kind = DialogKind::Information;
    QString title;
    QString text;
    QList<DialogButton> buttons;  // messages only; empty means a single OK
    int defaultButton = mrNone;
    QString value;                // input: the initial text; files: the initial name
    QString folder;               // files: the folder to start in
    QString filter;               // files: e.g. "SQL files (*.sql);;All files (*)"
    bool reasonRequired = false;  // NameAndReason: OK needs a reason as well as a name
    QWidget *parent = nullptr;
    // Messages and NameAndReason: when set, the real service shows the caller's own window through
    // it instead of a plain message box (a dialog whose layout or buttons a message box
    // cannot give); services that answer without a person never call it.
    std::function<DialogAnswer(const DialogRequest &)> presenter;
};

// The one way every window shows messages, asks questions and opens file dialogs.
// The default service shows real Qt dialogs; tests and unattended runs install
// another one that answers without a person.
class DialogService {
public:
    virtual ~DialogService() = default;
    virtual DialogAnswer ask(const DialogRequest &request) = 0;

    static DialogService &instance();
    // Installs `service` and returns the one it replaces (so a test can put it back).
    static std::unique_ptr<DialogService> install(std::unique_ptr<DialogService> service);
};

// Shortcuts for the common cases.
void showInformation(const QString &text, const QString &title = {}, QWidget *parent = nullptr);
void showWarning(const QString &text, const QString &title = {}, QWidget *parent = nullptr);
void showError(const QString &text, const QString &title = {}, QWidget *parent = nullptr);
// A Yes/No question; returns mrYes or mrNo (closing the box counts as mrNo).
int askYesNo(const QString &text, const QString &title = {}, QWidget *parent = nullptr);
// Asks for a line of text; false when cancelled.
bool askText(const QString &title, const QString &prompt, QString &value,
             QWidget *parent = nullptr);
// File dialogs: an empty string (or list) when cancelled.
QString askOpenFile(const QString &title, const QString &folder, const QString &filter,
                    QWidget *parent = nullptr);
QStringList askOpenFiles(const QString &title, const QString &folder, const QString &filter,
                         QWidget *parent = nullptr);
QString askSaveFile(const QString &title, const QString &fileName, const QString &filter,
                    QWidget *parent = nullptr);
QString askFolder(const QString &title, const QString &folder, QWidget *parent = nullptr);

// The service that shows real Qt dialogs.
class QtDialogService : public DialogService {
public:
    DialogAnswer ask(const DialogRequest &request) override;
};

QString dialogKindName(DialogKind kind);

}  // namespace quvo
