#include "admin/instUsers.h"

#include "common/IDialogs.h"
#include "common/dbAction.h"
#include "common/dbFieldEdits.h"
#include "common/dialogService.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleNavigator.h"
#include "oracle/oracleSession.h"
#include "ui_instUsers.h"

namespace quvo {

const QString kOperatingSystemTemplate = QStringLiteral(
    "OS                   :   \r\nHARD DISK    :   \r\nMEMORY        :  \r\n");

TfmInstUsers::TfmInstUsers(const WindowContext &context, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmInstUsers>()), m_context(context)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    applyLanguage();

    quInstUsers = new oracle::TOracleDataSet(this);
    quInstUsers->SetSession(&m_context.session);
    quInstUsers->SetReadBuffer(1000);
    quInstUsers->SQL.SetText(QStringLiteral("select xxx.*,xxx.rowid from quvo_util.quvo_inst xxx\n"
                                            "where inst_desc like :uporabnik"));
    quInstUsers->DeclareVariable(QStringLiteral("uporabnik"), oracle::otString);
    quInstUsers->SetVariable(QStringLiteral("uporabnik"), QStringLiteral("%"));
    ui->DBNavigator1->SetDataSet(quInstUsers);
    connect(ui->DBNavigator1, &oracle::TOracleNavigator::errorOccurred, this,
            &TfmInstUsers::showError);

    m_edits = new TDBFieldEdits(quInstUsers, false, this);
    m_edits->link(ui->edInstDesc, QStringLiteral("INST_DESC"), TDBFieldEdits::UpperCase);
    m_edits->link(ui->edInstance, QStringLiteral("INST_INSTANCE"), TDBFieldEdits::UpperCase);
    m_edits->link(ui->edVersion, QStringLiteral("INST_VERSION"));
    m_edits->link(ui->edCurrent, QStringLiteral("INST_CURRENT"));
    m_edits->link(ui->edLast, QStringLiteral("INST_LAST"), TDBFieldEdits::DateTime);
    m_edits->link(ui->meFiles, QStringLiteral("INST_FILES"));
    m_edits->link(ui->meInit, QStringLiteral("INST_INIT"));
    m_edits->link(ui->meOS, QStringLiteral("INST_OS"));
    m_edits->link(ui->meSave, QStringLiteral("INST_SAVE"));
    m_edits->link(ui->meHints, QStringLiteral("INST_HINTS"));
    connect(m_edits, &TDBFieldEdits::errorOccurred, this, &TfmInstUsers::showError);
    // A last installation typed half or wrong would be posted with its former value.
    ui->DBNavigator1->SetBeforeAction([this](oracle::TNavigateBtn button) {
        const QString unread = button == oracle::nbPost ? m_edits->unreadDateTime() : QString();
        if (unread.isEmpty())
            return true;
        showError((m_context.texts.slovene ? QString::fromUtf8("\"%1\" ni datum in čas (DD.MM.LLLL UU:MM:SS).")
                                           : QStringLiteral("\"%1\" is not a date and time (DD.MM.YYYY HH:MM:SS)."))
                      .arg(unread));
        return false;
    });

    connect(ui->btRefresh, &QPushButton::clicked, this, &TfmInstUsers::btRefreshClick);
    connect(ui->pcInstalations, &QTabWidget::currentChanged, this,
            &TfmInstUsers::pcInstalationsChange);
    ui->edUpor->setText(QStringLiteral("%"));
    guarded([this] { quInstUsers->Open(); });
    ui->pcInstalations->setCurrentWidget(ui->tsParameters);
}

TfmInstUsers::~TfmInstUsers() = default;

bool TfmInstUsers::guarded(const std::function<void()> &action)
{
    return runDbAction(m_context.session, action);
}

void TfmInstUsers::showError(const QString &message)
{
    showMessageDialog(message, mtError, msgButtons({mbOK}), 0);
}

void TfmInstUsers::applyLanguage()
{
    if (!m_context.texts.slovene)
        return;
    ui->lbDesc->setText(QStringLiteral("Instalacija:"));
    ui->lbInstance->setText(QStringLiteral("Instanca:"));
    ui->lbVersion->setText(QStringLiteral("Verzija:"));
    ui->lbCurrent->setText(QStringLiteral("Zadnja verzija:"));
    ui->lbLast->setText(QStringLiteral("Zadnja instalacija:"));
    ui->btRefresh->setText(m_context.texts.nizRefresh);
    const QStringList tabs = {QStringLiteral("Parametri"), QStringLiteral("Init.ora datoteka"),
                              QStringLiteral("Operacijski sistem"), QStringLiteral("Arhiviranje"),
                              QStringLiteral("Instalacijski dodatki")};
    for (int i = 0; i < tabs.size(); ++i)
        ui->pcInstalations->setTabText(i, tabs[i]);
}

void TfmInstUsers::btRefreshClick()
{
    ui->pcInstalations->setCurrentWidget(ui->tsParameters);
    if (hasPendingChanges(m_context.session)) {
        showInformation(QStringLiteral("Finish Transaction!"), {}, this);
        return;
    }
    const QString filter = ui->edUpor->text().toUpper();
    guarded([&] {
        quInstUsers->Close();
        quInstUsers->SetVariable(QStringLiteral("uporabnik"), filter + QLatin1Char('%'));
        quInstUsers->Open();
    });
}

void TfmInstUsers::pcInstalationsChange()
{
    if (ui->pcInstalations->currentWidget() != ui->tsOS)
        return;
    const oracle::TDataSetState state = quInstUsers->State();
    if ((state != oracle::dsEdit && state != oracle::dsInsert)
        || !quInstUsers->FieldByName(QStringLiteral("INST_OS")).IsNull())
        return;
    quInstUsers->FieldByName(QStringLiteral("INST_OS")).SetAsString(kOperatingSystemTemplate);
    m_edits->reload();
}

}  // namespace quvo
