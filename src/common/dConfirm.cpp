#include "common/dConfirm.h"

#include "common/dialogService.h"
#include "ui_dConfirm.h"

#include <QKeyEvent>

namespace quvo {

namespace {

DialogAnswer showPrompt(const DialogRequest &request)
{
    TdlgConfirm dialog(request.reasonRequired);
    DialogAnswer answer;
    answer.result = dialog.exec() == QDialog::Accepted ? mrOk : mrCancel;
    answer.values = {dialog.surnameName(), dialog.reason()};
    return answer;
}

}  // namespace

TdlgConfirm::TdlgConfirm(bool neededReason, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TdlgConfirm>()), FNeededReason(neededReason)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui->edNameSurname, &QLineEdit::textChanged, this, &TdlgConfirm::CanConfirm);
    connect(ui->edReason, &QLineEdit::textChanged, this, &TdlgConfirm::CanConfirm);
    connect(ui->btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    CanConfirm();
}

TdlgConfirm::~TdlgConfirm() = default;

TConfirmOutput TdlgConfirm::GetConfirmation(bool ANeededReason)
{
    DialogRequest request;
    request.kind = DialogKind::NameAndReason;
    request.title = QStringLiteral("Confirmation");
    request.text = ANeededReason ? QStringLiteral("Priimek in ime, razlog")
                                 : QStringLiteral("Priimek in ime");
    request.reasonRequired = ANeededReason;
    request.presenter = showPrompt;
    const DialogAnswer answer = DialogService::instance().ask(request);
    TConfirmOutput output;
    output.SurnameName = answer.values.value(0);
    output.Reason = answer.values.value(1);
    output.Confirm = answer.result == mrOk;
    return output;
}

QString TdlgConfirm::surnameName() const
{
    return ui->edNameSurname->text();
}

QString TdlgConfirm::reason() const
{
    return ui->edReason->text();
}

void TdlgConfirm::CanConfirm()
{
    ui->btOK->setEnabled(!ui->edNameSurname->text().isEmpty()
                         && (!FNeededReason || !ui->edReason->text().isEmpty()));
}

void TdlgConfirm::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->ignore();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

}  // namespace quvo
