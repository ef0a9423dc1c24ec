#include "common/dialogService.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace quvo {

namespace {

std::unique_ptr<DialogService> &currentService()
{
    static std::unique_ptr<DialogService> service = std::make_unique<QtDialogService>();
    return service;
}

QMessageBox::Icon iconOf(DialogKind kind)
{
    switch (kind) {
    case DialogKind::Information:
        return QMessageBox::Information;
    case DialogKind::Warning:
        return QMessageBox::Warning;
    case DialogKind::Error:
        return QMessageBox::Critical;
    case DialogKind::Confirmation:
        return QMessageBox::Question;
    default:
        return QMessageBox::NoIcon;
    }
}

QString defaultCaption(int result)
{
    switch (result) {
    case mrOk:
        return QStringLiteral("OK");
    case mrCancel:
        return QStringLiteral("Cancel");
    case mrAbort:
        return QStringLiteral("&Abort");
    case mrRetry:
        return QStringLiteral("&Retry");
    case mrIgnore:
        return QStringLiteral("&Ignore");
    case mrYes:
        return QStringLiteral("&Yes");
    case mrNo:
        return QStringLiteral("&No");
    case mrAll:
        return QStringLiteral("&All");
    case mrNoToAll:
        return QStringLiteral("N&o to All");
    case mrYesToAll:
        return QStringLiteral("Yes to &All");
    case mrClose:
        return QStringLiteral("&Close");
    default:
        return QStringLiteral("OK");
    }
}

// The result that closing the box without a button means: Cancel or No when offered.
int escapeResult(const QList<DialogButton> &buttons)
{
    for (const int preferred : {int(mrCancel), int(mrNo), int(mrOk)}) {
        for (const DialogButton &button : buttons) {
            if (button.result == preferred)
                return preferred;
        }
    }
    return buttons.isEmpty() ? mrOk : buttons.last().result;
}

// Room a title bar takes besides its text: the icon and the window's buttons.
constexpr int kTitleBarChrome = 140;

// A window manager cuts a title longer than its box short: the box is made wide enough.
void widenForTitle(QMessageBox &box)
{
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int needed = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle())
                       + kTitleBarChrome;
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid || box.sizeHint().width() >= needed)
        return;
    grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

DialogAnswer showMessageBox(const DialogRequest &request)
{
    QMessageBox box(iconOf(request.kind), request.title.isEmpty() ? qApp->applicationName()
                                                                   : request.title,
                    request.text, QMessageBox::NoButton, request.parent);
    QList<DialogButton> buttons = request.buttons;
    if (buttons.isEmpty())
        buttons.append(DialogButton{mrOk, {}});
    QList<QPair<QAbstractButton *, int>> mapping;
    for (const DialogButton &button : buttons) {
        QPushButton *pushButton = box.addButton(
            button.caption.isEmpty() ? defaultCaption(button.result) : button.caption,
            QMessageBox::ActionRole);
        mapping.append({pushButton, button.result});
        if (button.result == request.defaultButton)
            box.setDefaultButton(pushButton);
    }
    const int onEscape = escapeResult(buttons);
    for (const auto &[pushButton, result] : mapping) {
        if (result == onEscape)
            box.setEscapeButton(pushButton);
    }
    widenForTitle(box);
    box.exec();
    DialogAnswer answer;
    answer.result = onEscape;
    for (const auto &[pushButton, result] : mapping) {
        if (box.clickedButton() == pushButton)
            answer.result = result;
    }
    return answer;
}

DialogAnswer accepted(const QString &value)
{
    DialogAnswer answer;
    answer.result = value.isEmpty() ? mrCancel : mrOk;
    answer.value = value;
    return answer;
}

}  // namespace

DialogService &DialogService::instance()
{
    return *currentService();
}

std::unique_ptr<DialogService> DialogService::install(std::unique_ptr<DialogService> service)
{
    std::unique_ptr<DialogService> previous = std::move(currentService());
    currentService() = std::move(service);
    return previous;
}

DialogAnswer QtDialogService::ask(const DialogRequest &request)
{
    switch (request.kind) {
    case DialogKind::InputText: {
        bool ok = false;
        const QString text = QInputDialog::getText(request.parent, request.title, request.text,
                                                   QLineEdit::Normal, request.value, &ok);
        DialogAnswer answer;
        answer.result = ok ? mrOk : mrCancel;
        answer.value = ok ? text : request.value;
        return answer;
    }
    case DialogKind::OpenFile:
        return accepted(QFileDialog::getOpenFileName(request.parent, request.title,
                                                     request.folder, request.filter));
    case DialogKind::OpenFiles: {
        DialogAnswer answer;
        answer.values = QFileDialog::getOpenFileNames(request.parent, request.title,
                                                      request.folder, request.filter);
        answer.result = answer.values.isEmpty() ? mrCancel : mrOk;
        answer.value = answer.values.value(0);
        return answer;
    }
    case DialogKind::SaveFile: {
        const QString start =
            request.folder.isEmpty() ? request.value : request.folder + '/' + request.value;
        return accepted(
            QFileDialog::getSaveFileName(request.parent, request.title, start, request.filter));
    }
    case DialogKind::SelectFolder:
        return accepted(
            QFileDialog::getExistingDirectory(request.parent, request.title, request.folder));
    default:
        if (request.presenter)
            return request.presenter(request);
        return showMessageBox(request);
    }
}

namespace {
void showMessage(DialogKind kind, const QString &text, const QString &title, QWidget *parent)
{
    DialogRequest request;
    request.kind = kind;
    request.title = title;
    request.text = text;
    request.parent = parent;
    DialogService::instance().ask(request);
}

DialogAnswer askFile(DialogKind kind, const QString &title, const QString &folder,
                     const QString &value, const QString &filter, QWidget *parent)
{
    DialogRequest request;
    request.kind = kind;
    request.title = title;
    request.folder = folder;
    request.value = value;
    request.filter = filter;
    request.parent = parent;
    return DialogService::instance().ask(request);
}
}  // namespace

void showInformation(const QString &text, const QString &title, QWidget *parent)
{
    showMessage(DialogKind::Information, text, title, parent);
}

void showWarning(const QString &text, const QString &title, QWidget *parent)
{
    showMessage(DialogKind::Warning, text, title, parent);
}

void showError(const QString &text, const QString &title, QWidget *parent)
{
    showMessage(DialogKind::Error, text, title, parent);
}

int askYesNo(const QString &text, const QString &title, QWidget *parent)
{
    DialogRequest request;
    request.kind = DialogKind::Confirmation;
    request.title = title;
    request.text = text;
    request.buttons = {{mrYes, {}}, {mrNo, {}}};
    request.defaultButton = mrYes;
    request.parent = parent;
    return DialogService::instance().ask(request).result == mrYes ? mrYes : mrNo;
}

bool askText(const QString &title, const QString &prompt, QString &value, QWidget *parent)
{
    DialogRequest request;
    request.kind = DialogKind::InputText;
    request.title = title;
    request.text = prompt;
    request.value = value;
    request.parent = parent;
    const DialogAnswer answer = DialogService::instance().ask(request);
    if (answer.result != mrOk)
        return false;
    value = answer.value;
    return true;
}

QString askOpenFile(const QString &title, const QString &folder, const QString &filter,
                    QWidget *parent)
{
    return askFile(DialogKind::OpenFile, title, folder, {}, filter, parent).value;
}

QStringList askOpenFiles(const QString &title, const QString &folder, const QString &filter,
                         QWidget *parent)
{
    return askFile(DialogKind::OpenFiles, title, folder, {}, filter, parent).values;
}

QString askSaveFile(const QString &title, const QString &fileName, const QString &filter,
                    QWidget *parent)
{
    return askFile(DialogKind::SaveFile, title, {}, fileName, filter, parent).value;
}

QString askFolder(const QString &title, const QString &folder, QWidget *parent)
{
    return askFile(DialogKind::SelectFolder, title, folder, {}, {}, parent).value;
}

QString dialogKindName(DialogKind kind)
{
    switch (kind) {
    case DialogKind::Information:
        return QStringLiteral("Information");
    case DialogKind::Warning:
        return QStringLiteral("Warning");
    case DialogKind::Error:
        return QStringLiteral("Error");
    case DialogKind::Confirmation:
        return QStringLiteral("Confirmation");
    case DialogKind::Custom:
        return QStringLiteral("Custom");
    case DialogKind::InputText:
        return QStringLiteral("InputText");
    case DialogKind::OpenFile:
        return QStringLiteral("OpenFile");
    case DialogKind::OpenFiles:
        return QStringLiteral("OpenFiles");
    case DialogKind::SaveFile:
        return QStringLiteral("SaveFile");
    case DialogKind::SelectFolder:
        return QStringLiteral("SelectFolder");
    case DialogKind::NameAndReason:
        return QStringLiteral("NameAndReason");
    }
    return {};
}

}  // namespace quvo
