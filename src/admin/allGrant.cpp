#include "admin/allGrant.h"
#include "ui_allGrant.h"

#include "common/dbAction.h"
#include "common/dialogService.h"

#include <QApplication>
#include <QCloseEvent>

namespace quvo {

namespace {

constexpr int kHeight = 252;
constexpr int kHeightWithErrors = 520;

}  // namespace

TfmGrantAll::TfmGrantAll(const WindowContext &context, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmGrantAll>()), m_context(context)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    const admin::GrantRequest defaults;
    ui->edFilter->setText(defaults.filter);
    ui->edTip->setText(defaults.types);
    ui->edPravice->setText(defaults.rights);
    ui->edUporabnik->setText(defaults.grantee);
    if (ui->edOwner->text().isEmpty())
        ui->edOwner->setText(m_context.settings.currOwner.toUpper());
    ui->edOwner->setReadOnly(true);
    ui->laAction->clear();
    setErrorMemoShown(false);
    tiAuto.setInterval(1000);
    tiAuto.setSingleShot(true);
    connect(&tiAuto, &QTimer::timeout, this, &TfmGrantAll::tiAutoTimer);
    connect(ui->btGrantee, &QPushButton::clicked, this, &TfmGrantAll::btGranteeClick);
    connect(ui->btExit, &QPushButton::clicked, this, &QWidget::close);
    applyLanguage();
}

TfmGrantAll::~TfmGrantAll() = default;

void TfmGrantAll::applyLanguage()
{
    ui->btGrantee->setText(m_context.texts.nizStart);
    ui->btExit->setText(m_context.texts.nizExit);
    if (!m_context.texts.slovene)
        return;
    setWindowTitle(QStringLiteral("Pravice"));
    ui->laTip->setText(QStringLiteral("Tip:"));
    ui->laPravice->setText(QStringLiteral("Pravice:"));
    ui->laUporabnik->setText(QStringLiteral("Uporabnik:"));
    ui->laOwner->setText(QStringLiteral("Lastnik:"));
    ui->rbGrant->setText(QStringLiteral("Dodaj"));
    ui->rbRevoke->setText(QStringLiteral("Odvzemi"));
}

admin::GrantRequest TfmGrantAll::request() const
{
    admin::GrantRequest request;
    request.filter = ui->edFilter->text();
    request.types = ui->edTip->text();
    request.rights = ui->edPravice->text();
    request.grantee = ui->edUporabnik->text();
    request.owner = ui->edOwner->text();
    request.revoke = !ui->rbGrant->isChecked();
    return request;
}

void TfmGrantAll::setErrorMemoShown(bool shown)
{
    ui->meError->setVisible(shown);
    resize(width(), shown ? kHeightWithErrors : kHeight);
}

// The block reports failed objects itself; a block that cannot run is reported in the memo
// with the server's message, so nothing here needs the generic error dialog.
void TfmGrantAll::btGranteeClick()
{
    ui->meError->clear();
    setErrorMemoShown(false);
    const admin::GrantRequest asked = request();
    const QString refused = admin::grantRequestError(asked, m_context.texts.slovene);
    if (!refused.isEmpty()) {
        m_outcome = {false, refused};
        ui->laAction->clear();
        if (pAuto)
            showResult(m_outcome);
        else
            showError(refused, {}, this);
        return;
    }
    ui->laAction->setText(QStringLiteral("WORKING"));
    QApplication::processEvents();
    m_outcome = {false, QStringLiteral("ERRORS")};
    runDbAction(m_context.session, [&] {
        m_outcome = admin::runGrants(m_context.session, asked, m_context.logon.user);
    });
    showResult(m_outcome);
}

void TfmGrantAll::showResult(const admin::GrantOutcome &outcome)
{
    if (outcome.ok) {
        ui->laAction->setText(QStringLiteral("OK"));
        return;
    }
    ui->laAction->setText(QStringLiteral("ERRORS"));
    ui->meError->setPlainText(outcome.text);
    setErrorMemoShown(true);
}

void TfmGrantAll::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (pAuto)
        tiAuto.start();
}

void TfmGrantAll::tiAutoTimer()
{
    tiAuto.stop();
    btGranteeClick();
    close();
}

void TfmGrantAll::closeEvent(QCloseEvent *event)
{
    tiAuto.stop();
    emit closed(m_outcome);
    QWidget::closeEvent(event);
}

}  // namespace quvo
