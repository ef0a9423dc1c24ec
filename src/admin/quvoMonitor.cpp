#include "admin/quvoMonitor.h"

#include "admin/utilityJobPanel.h"

#include "app/mainCaptions.h"
#include "app/mainOps.h"
#include "common/dbAction.h"
#include "common/dbFieldEdits.h"
#include "common/dialogService.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleDataSetModel.h"
#include "oracle/oracleError.h"
#include "oracle/oracleQuery.h"
#include "oracle/oracleSession.h"
#include "ui_quvoMonitor.h"

#include <QEvent>

namespace quvo {

const QString TfmQuvoMonitor::kStartGrant =
    QStringLiteral("Nimate pravice da zaženete opravilo: EXECUTE ANY PROCEDURE");
const QString TfmQuvoMonitor::kStartError = QStringLiteral("Opravilo ni zagnano!");
const QString TfmQuvoMonitor::kKillUser =
    QStringLiteral("Prijavite se kot uporabnik, ki je zagnal proces!");
const QString TfmQuvoMonitor::kKillMess = QStringLiteral("Ali res ustavljate opravilo?");

QString monitorStartTime(const QDate &day, int hour, int minute)
{
    QDateTime start(day, QTime(hour, 0));
    start = start.addSecs(60 * (minute - minute % 5 + 5));
    return start.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

TfmQuvoMonitor::TfmQuvoMonitor(const WindowContext &context, QWidget *parent)
    : QWidget(parent),
      ui(std::make_unique<Ui::TfmQuvoMonitor>()),
      m_context(context),
      m_jobs(context.session, JobForm::DbmsJob, monitorServerJob())
{
    ui->setupUi(this);
    setWindowTitle(menuEntryTitle("mmMonitor", m_context.texts.slovene));
    paintJobPanel({ui->dbeJob, ui->dbeUser, ui->dbeLastDate, ui->dbeNextDate, ui->dbeBroken, ui->dbeWhat,
                   ui->dbeFailures, ui->dbeTotalTime});
    ui->cbTip->addItems({QStringLiteral("*"), QStringLiteral("TS_FREESPACE"),
                         QStringLiteral("DOLGEPOIZVEDBE"), QStringLiteral("TRANSAKCIJE")});

    quParam = new oracle::TOracleDataSet(this);
    quParam->SetSession(&m_context.session);
    quParam->SQL.SetText(QStringLiteral("select param.*,rowid from QUVO_UTIL.RUVU_PARAM param"));
    m_edits = new TDBFieldEdits(quParam, true, this);
    m_edits->link(ui->dbeTablespaces, QStringLiteral("TS_TABLESPACES"));
    m_edits->link(ui->dbeMalaMeja, QStringLiteral("TS_MALAMEJA"));
    m_edits->link(ui->dbeVelikaMeja, QStringLiteral("TS_VELIKAMEJA"));
    connect(m_edits, &TDBFieldEdits::errorOccurred, this, &TfmQuvoMonitor::showError);
    ui->dbnParam->SetDataSet(quParam);
    ui->dbnParam->SetVisibleButtons({oracle::nbPost, oracle::nbCancel, oracle::nbRefresh});
    connect(ui->dbnParam, &oracle::TOracleNavigator::clicked, this, &TfmQuvoMonitor::onParamClick);
    connect(ui->dbnParam, &oracle::TOracleNavigator::errorOccurred, this, &TfmQuvoMonitor::showError);

    quWarnings = listOf({});
    quTrans = listOf(QStringLiteral("select * from quvo_util.rUvu_trans"));
    quLongQU = listOf({});
    ui->dbgWarnings->setModel(new oracle::TOracleDataSetModel(quWarnings, this));
    ui->dbgTrans->setModel(new oracle::TOracleDataSetModel(quTrans, this));
    ui->dbgLongQU->setModel(new oracle::TOracleDataSetModel(quLongQU, this));
    auto *transMemo = new TDBFieldEdits(quTrans, false, this);
    transMemo->link(ui->dbmTables, QStringLiteral("TABLES"), true);
    m_memos = new TDBFieldEdits(quLongQU, false, this);
    m_memos->link(ui->dbmQU, QStringLiteral("QU"), true);

    connect(ui->btJobRefresh, &QPushButton::clicked, this, &TfmQuvoMonitor::btJobRefreshClick);
    connect(ui->btStart, &QPushButton::clicked, this, &TfmQuvoMonitor::btStartClick);
    connect(ui->btStop, &QPushButton::clicked, this, &TfmQuvoMonitor::btStopClick);
    connect(ui->btRefreshTrans, &QPushButton::clicked, this, &TfmQuvoMonitor::btRefreshTransClick);
    connect(ui->btOsveziDQ, &QPushButton::clicked, this, &TfmQuvoMonitor::btOsveziDQClick);
    for (QRadioButton *order : {ui->rbQU, ui->rbExecutions, ui->rbRowsPerExec, ui->rbBufferGets,
                                ui->rbRowsProcessed})
        connect(order, &QRadioButton::clicked, this, &TfmQuvoMonitor::btOsveziDQClick);
    connect(ui->btRFWarnings, &QPushButton::clicked, this, &TfmQuvoMonitor::btRFWarningsClick);
    connect(ui->btKonec, &QPushButton::clicked, this, &QWidget::close);
    btJobRefreshClick();
}

TfmQuvoMonitor::~TfmQuvoMonitor() = default;

oracle::TOracleDataSet *TfmQuvoMonitor::listOf(const QString &sql)
{
    auto *list = new oracle::TOracleDataSet(this);
    list->SetSession(&m_context.session);
    list->SQL.SetText(sql);
    return list;
}

bool TfmQuvoMonitor::guarded(const std::function<void()> &action)
{
    return runDbAction(m_context.session, action);
}

void TfmQuvoMonitor::showError(const QString &message)
{
    quvo::showError(message, {}, this);
}

bool TfmQuvoMonitor::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return handled;
}

void TfmQuvoMonitor::FormActivate()
{
    // A closed window is only hidden: it reads nothing until it is shown again.
    if (!isVisible())
        return;
    btRefreshTransClick();
    btOsveziDQClick();
    btRFWarningsClick();
}

void TfmQuvoMonitor::showJob(const QStringList &values)
{
    showJobPanel({ui->dbeJob, ui->dbeUser, ui->dbeLastDate, ui->dbeNextDate, ui->dbeBroken, ui->dbeWhat,
                  ui->dbeFailures, ui->dbeTotalTime},
                 values);
    // One monitor job is enough: a second would record every waiting session twice.
    ui->btStart->setEnabled(values.isEmpty());
    ui->btStop->setEnabled(!values.isEmpty());
}

void TfmQuvoMonitor::btJobRefreshClick()
{
    guarded([this] {
        showJob(m_jobs.utilityPanelRow(QStringLiteral("all_jobs")));
        quParam->Close();
        quParam->Open();
    });
}

void TfmQuvoMonitor::onParamClick(oracle::TNavigateBtn button)
{
    guarded([&] {
        // A pending parameter row would hold the table's lock against the job that reads it.
        if (button == oracle::nbPost)
            m_context.session.Commit();
    });
}

void TfmQuvoMonitor::btStartClick()
{
    QString start;
    const bool read = guarded([&] {
        oracle::TOracleQuery now;
        now.SetSession(&m_context.session);
        now.SQL.SetText(QStringLiteral("select to_char(sysdate,'DD.MM.YYYY') dat, "
                                       "to_char(sysdate,'HH24') ura, to_char(sysdate,'MI') min "
                                       "from dual"));
        now.Execute();
        start = monitorStartTime(QDate::fromString(now.FieldAsString(0), QStringLiteral("dd.MM.yyyy")),
                                 now.FieldAsString(1).toInt(), now.FieldAsString(2).toInt());
    });
    if (!read)
        return;
    bool allowed = false;
    if (!guarded([&] { allowed = m_jobs.mayStart(m_context.logon.user); }))
        return;
    if (!allowed) {
        showInformation(kStartGrant, {}, this);
        return;
    }
    try {
        oracle::TOracleQuery query;
        query.SetSession(&m_context.session);
        query.SQL.SetText(QStringLiteral(
            "DECLARE job BINARY_INTEGER; ret INTEGER; begin dbms_job.submit( job, "
            "'begin QUVO_UTIL.QUVO_MONITOR; end;', to_date (:startnaUra,'DD.MM.YYYY HH24:MI'), "
            "'sysdate+1/(24*12)' ); COMMIT; END;"));
        query.DeclareVariable(QStringLiteral("startnaUra"), oracle::otString);
        query.SetVariable(QStringLiteral("startnaUra"), start);
        query.Execute();
    } catch (const oracle::EOracleError &) {
        showInformation(kStartError, {}, this);
    }
    btJobRefreshClick();
}

void TfmQuvoMonitor::btStopClick()
{
    QString error;
    const JobStopOutcome outcome = stopListedJob(
        m_jobs, {ui->dbeJob->text(), ui->dbeUser->text(), m_context.logon.user, kKillUser, kKillMess},
        this, &error);
    if (outcome == JobStopOutcome::Failed)
        showError(error);
    if (outcome != JobStopOutcome::NothingListed && outcome != JobStopOutcome::Refused)
        btJobRefreshClick();
}

void TfmQuvoMonitor::btRefreshTransClick()
{
    guarded([this] {
        quTrans->Close();
        quTrans->Open();
    });
}

QString TfmQuvoMonitor::longQueryOrder() const
{
    if (ui->rbExecutions->isChecked())
        return QStringLiteral("executions desc");
    if (ui->rbRowsPerExec->isChecked())
        return QStringLiteral("rowsPerExec desc");
    if (ui->rbBufferGets->isChecked())
        return QStringLiteral("BufferGets desc");
    if (ui->rbRowsProcessed->isChecked())
        return QStringLiteral("RowsProcessed desc");
    return QStringLiteral("QU");
}

void TfmQuvoMonitor::btOsveziDQClick()
{
    guarded([this] {
        quLongQU->Close();
        quLongQU->DeleteVariables();
        // The condition is a bind: a typed quote is part of the pattern.
        quLongQU->SQL.SetText(QStringLiteral("select * from quvo_util.rUvu_longQU\n"
                                             "where upper(qu) like :pogoj\n"
                                             "order by ")
                              + longQueryOrder());
        quLongQU->DeclareVariable(QStringLiteral("pogoj"), oracle::otString);
        quLongQU->SetVariable(QStringLiteral("pogoj"), ui->edPogoj->text().toUpper());
        quLongQU->Open();
    });
}

void TfmQuvoMonitor::btRFWarningsClick()
{
    QStringList conditions;
    const QString type = ui->cbTip->currentText();
    if (type != QLatin1String("*"))
        conditions << QStringLiteral("messType=:tip");
    if (!ui->cbBrisani->isChecked())
        conditions << QStringLiteral("deleted='N'");
    const QString from = ui->edOdDatuma->text();
    if (!from.isEmpty())
        conditions << QStringLiteral("writeDate>=:od");
    const QString where =
        conditions.isEmpty() ? QString() : QStringLiteral("where ") + conditions.join(QStringLiteral(" and "));
    guarded([&] {
        quWarnings->Close();
        quWarnings->DeleteVariables();
        quWarnings->SQL.SetText(QStringLiteral("select messType,WriteDate, readDate,Priority, deleted, messTxt\n"
                                               "from QUVO_UTIL.RUVU_WARNING\n")
                                + where + QStringLiteral("\nORDER BY Priority,writeDate"));
        if (type != QLatin1String("*")) {
            quWarnings->DeclareVariable(QStringLiteral("tip"), oracle::otString);
            quWarnings->SetVariable(QStringLiteral("tip"), type);
        }
        if (!from.isEmpty()) {
            // Text: the server reads it in the session's date format.
            quWarnings->DeclareVariable(QStringLiteral("od"), oracle::otString);
            quWarnings->SetVariable(QStringLiteral("od"), from);
        }
        quWarnings->Open();
    });
}

}  // namespace quvo
