#include "admin/dolTabel.h"

#include "admin/utilityJobPanel.h"
#include "admin/tableSizeReport.h"
#include "app/mainOps.h"
#include "common/dbAction.h"
#include "common/IGridUtils.h"
#include "common/dbFieldEdits.h"
#include "common/dialogService.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleError.h"
#include "oracle/oracleQuery.h"
#include "oracle/oracleSession.h"
#include "ui_dolTabel.h"

#include <QHeaderView>

namespace quvo {

namespace {

const char kRangeQuery[] =
    "select max(idxOfDT) stevec, '1' vrsta from quvo_util.quvo_dt_main where idxOfDT < "
    "(select min(idxOfDT) from quvo_util.quvo_dt_main where dateofDT between :DatOD and :DatDO) "
    "union select max(idxOfDT) stevec,'2' vrsta from quvo_util.quvo_dt_main "
    "where dateofDT between :DatOD and :DatDO";

const char kCountsQuery[] =
    "select idxofDT, tableOfDT,recOfDT,to_char(recOfDT,'999,999,999') cRrecOfDT "
    "from quvo_util.quvo_dt_col where idxOfDT between :iZacetek and :iKonec "
    "and (:cVse='*' or instr( :cTabele,tableOfDT)>0 ) order by tableOfDT,idxOfDT";

struct RunRange {
    qlonglong first = 0;
    qlonglong last = 0;
};

// The last run before the period and the last run in it; 0 where there is none. The dates are
// texts the server reads in the session's date format.
RunRange runRange(oracle::TOracleSession &session, const QString &from, const QString &to)
{
    oracle::TOracleQuery query;
    query.SetSession(&session);
    query.SQL.SetText(QString::fromLatin1(kRangeQuery));
    query.DeclareVariable(QStringLiteral("DatOD"), oracle::otString);
    query.DeclareVariable(QStringLiteral("DatDO"), oracle::otString);
    query.SetVariable(QStringLiteral("DatOD"), from);
    query.SetVariable(QStringLiteral("DatDO"), to);
    query.Execute();
    RunRange range;
    for (; !query.Eof(); query.Next()) {
        const qlonglong run = query.FieldAsInteger(0);
        (query.FieldAsString(1) == QLatin1String("1") ? range.first : range.last) = run;
    }
    return range;
}

}  // namespace

DolTabelTexts dolTabelTexts(bool slovene, const QString &logonUser)
{
    const QString startError = QStringLiteral("Cannot start audit server !");
    if (slovene)
        return {startGrantText(false, logonUser), killUserText(true),
                QStringLiteral("ALI ZARES USTAVLJAŠ PROCESS?"),
                QStringLiteral("POTRDI ZAGON OPRAVILA ZA DOLŽINE TABEL !"), startError};
    return {startGrantText(false, logonUser), killUserText(false), QStringLiteral("STOP THE JOB? "),
            QStringLiteral("Starting Job?"), startError};
}

TFmDolTabel::TFmDolTabel(const WindowContext &context, QWidget *parent)
    : QWidget(parent),
      ui(std::make_unique<Ui::TFmDolTabel>()),
      m_context(context),
      m_jobs(context.session, JobForm::DbmsJob, tableSizeServerJob()),
      m_texts(dolTabelTexts(context.texts.slovene, context.logon.user))
{
    ui->setupUi(this);
    paintJobPanel({ui->dbeJob, ui->dbeUser, ui->dbeLastDate, ui->dbeNextDate, ui->dbeBroken, ui->dbeWhat,
                   ui->dbeFailures, ui->dbeTotalTime});
    applyLanguage();
    ui->dbcDay->addItems({QStringLiteral("PONEDELJEK"), QStringLiteral("TOREK"),
                          QStringLiteral("SREDA"), QStringLiteral("ČETRTEK"),
                          QStringLiteral("PETEK"), QStringLiteral("SOBOTA"),
                          QStringLiteral("NEDELJA")});

    quParam = new oracle::TOracleDataSet(this);
    quParam->SetSession(&m_context.session);
    quParam->SQL.SetText(QStringLiteral("select param.*,rowid from QUVO_UTIL.RUVU_PARAM param"));
    m_edits = new TDBFieldEdits(quParam, true, this);
    m_edits->link(ui->dbeOwners, QStringLiteral("DT_OWNERS"));
    m_edits->link(ui->dbcDay, QStringLiteral("DT_DAY"), TDBFieldEdits::WholeItem);
    m_edits->link(ui->dbeFrom, QStringLiteral("DT_TIMEFROM"));
    m_edits->link(ui->dbeTo, QStringLiteral("DT_TIMETO"));
    m_edits->link(ui->dbeRecords, QStringLiteral("DT_RECORDS"));
    m_edits->link(ui->dbmViewTables, QStringLiteral("DT_VIEW_TABLES"));
    connect(m_edits, &TDBFieldEdits::errorOccurred, this, &TFmDolTabel::showError);
    ui->dbnParam->SetDataSet(quParam);
    ui->dbnParam->SetVisibleButtons({oracle::nbPost, oracle::nbCancel, oracle::nbRefresh});
    connect(ui->dbnParam, &oracle::TOracleNavigator::clicked, this, &TFmDolTabel::onParamClick);
    connect(ui->dbnParam, &oracle::TOracleNavigator::errorOccurred, this, &TFmDolTabel::showError);

    ui->sgReport->setColumnCount(int(tableSizeTitles().size()));
    ui->sgReport->setHorizontalHeaderLabels(tableSizeTitles());
    ui->sgReport->verticalHeader()->hide();
    FitColumnsWhenDataArrives(ui->sgReport);

    connect(ui->btJobRefresh, &QPushButton::clicked, this, &TFmDolTabel::refreshJobState);
    connect(ui->btStart, &QPushButton::clicked, this, &TFmDolTabel::btStartClick);
    connect(ui->btStop, &QPushButton::clicked, this, &TFmDolTabel::btStopClick);
    connect(ui->btOsvezi, &QPushButton::clicked, this, &TFmDolTabel::btOsveziClick);
    connect(ui->btExit, &QPushButton::clicked, this, &QWidget::close);
    refreshJobState();
}

TFmDolTabel::~TFmDolTabel() = default;

bool TFmDolTabel::guarded(const std::function<void()> &action)
{
    return runDbAction(m_context.session, action);
}

void TFmDolTabel::showError(const QString &message)
{
    quvo::showError(message, {}, this);
}

void TFmDolTabel::applyLanguage()
{
    if (!m_context.texts.slovene)
        return;
    setWindowTitle(QStringLiteral("Izračunaj dolžine tabel"));
    ui->laStartDate->setText(QStringLiteral("Zadnji datum:"));
    ui->laNextDate->setText(QStringLiteral("Naslednji datum:"));
    ui->laSetup->setText(QStringLiteral("NASTAVITVE"));
    ui->btExit->setText(QStringLiteral("Izhod"));
    ui->laOwners->setText(QStringLiteral("Lastniki:"));
    ui->laDay->setText(QStringLiteral("Dan:"));
    ui->laFrom->setText(QStringLiteral("OD  (ura):"));
    ui->laTo->setText(QStringLiteral("DO  (ura):"));
    ui->laRecords->setText(QStringLiteral("Zapisov> :"));
    ui->laViewTables->setText(QStringLiteral("Vnaprej določene tabele:"));
    ui->btStart->setText(QStringLiteral("Vključi opravilo"));
    ui->btStop->setText(QStringLiteral("Zaključi opravilo"));
    ui->laJob->setText(QStringLiteral("Opravilo:"));
    ui->laUser->setText(QStringLiteral("Uporabnik :"));
    ui->laBroken->setText(QStringLiteral("Ukinjen :"));
    ui->laWhat->setText(QStringLiteral("Besedilo:"));
    ui->laFailures->setText(QStringLiteral("Napake:"));
    ui->laTotalTime->setText(QStringLiteral("Skupni čas:"));
    ui->btJobRefresh->setText(QStringLiteral("Osveži"));
}

void TFmDolTabel::showJob(const QStringList &values)
{
    showJobPanel({ui->dbeJob, ui->dbeUser, ui->dbeLastDate, ui->dbeNextDate, ui->dbeBroken, ui->dbeWhat,
                  ui->dbeFailures, ui->dbeTotalTime},
                 values);
    p_jobIsRunning = !values.isEmpty() && values.first().toLongLong() > 0;
    ui->btStart->setEnabled(!p_jobIsRunning);
    ui->btStop->setEnabled(p_jobIsRunning);
}

void TFmDolTabel::refreshJobState()
{
    guarded([this] {
        showJob(m_jobs.utilityPanelRow(QStringLiteral("all_jobs")));
        quParam->Close();
        quParam->Open();
    });
}

void TFmDolTabel::onParamClick(oracle::TNavigateBtn button)
{
    guarded([&] {
        // A pending parameter row would hold the table's lock against the jobs that read it.
        if (button == oracle::nbPost)
            m_context.session.Commit();
    });
    refreshJobState();
}

void TFmDolTabel::btStartClick()
{
    bool allowed = false;
    if (!guarded([&] { allowed = m_jobs.mayStart(m_context.logon.user); }))
        return;
    if (!allowed) {
        showInformation(m_texts.nizStartGrant, {}, this);
        return;
    }
    if (!sporocilo(m_texts.nizStartJobYN, this))
        return;
    try {
        const qlonglong hour = quParam->Active() && !quParam->IsEmpty()
                                   ? quParam->FieldByName(QStringLiteral("DT_TIMEFROM")).AsInteger()
                                   : 0;
        oracle::TOracleQuery query;
        query.SetSession(&m_context.session);
        query.SQL.SetText(QStringLiteral(
            "DECLARE job BINARY_INTEGER; begin dbms_job.submit( job, 'begin QUVO_DT_COUNT; end;', "
            "trunc(sysdate)+:startnaUra/24, 'sysdate+1' ); commit; END;"));
        query.DeclareVariable(QStringLiteral("startnaUra"), oracle::otInteger);
        query.SetVariable(QStringLiteral("startnaUra"), hour);
        query.Execute();
    } catch (const oracle::EOracleError &) {
        // The window names its own failure; the server's text adds nothing for the user.
        showInformation(m_texts.nizStartError, {}, this);
    }
    refreshJobState();
}

void TFmDolTabel::btStopClick()
{
    QString error;
    const JobStopOutcome outcome = stopListedJob(
        m_jobs, {ui->dbeJob->text(), ui->dbeUser->text(), m_context.logon.user, m_texts.nizKillUser,
                 m_texts.nizKillMess},
        this, &error);
    if (outcome == JobStopOutcome::Failed)
        showError(error);
    if (outcome != JobStopOutcome::NothingListed && outcome != JobStopOutcome::Refused)
        refreshJobState();
}

void TFmDolTabel::startReport()
{
    ui->sgReport->clearContents();
    ui->sgReport->setRowCount(0);
    iTrenutnaVrsta = 0;
}

void TFmDolTabel::showReportLines(const QVector<QStringList> &lines)
{
    QTableWidget &grid = *ui->sgReport;
    grid.setUpdatesEnabled(false);
    grid.setRowCount(int(lines.size()));
    for (const QStringList &line : lines) {
        for (int column = 0; column < line.size(); ++column) {
            if (line[column].isEmpty())
                continue;
            auto *cell = new QTableWidgetItem(line[column]);
            if (column > 0)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            grid.setItem(iTrenutnaVrsta, column, cell);
        }
        ++iTrenutnaVrsta;
    }
    grid.setUpdatesEnabled(true);
}

void TFmDolTabel::fillReport()
{
    const QString thresholdText = ui->edVecje->text().trimmed();
    bool isNumber = true;
    const qlonglong threshold = thresholdText.isEmpty() ? 0 : thresholdText.toLongLong(&isNumber);
    if (!isNumber) {
        showInformation(QStringLiteral("'%1' is not a valid integer value").arg(thresholdText), {},
                        this);
        return;
    }
    const RunRange range = runRange(m_context.session, ui->edOd->text(), ui->edDo->text());
    const QString predefined = quParam->Active() && !quParam->IsEmpty()
                                   ? quParam->FieldByName(QStringLiteral("DT_VIEW_TABLES")).AsString()
                                   : QString();
    const TableSizeSelection selection = tableSizeSelection(ui->edTabele->text(), predefined);

    oracle::TOracleQuery query;
    query.SetSession(&m_context.session);
    query.SQL.SetText(QString::fromLatin1(kCountsQuery));
    query.DeclareVariable(QStringLiteral("iZacetek"), oracle::otInteger);
    query.DeclareVariable(QStringLiteral("iKonec"), oracle::otInteger);
    query.DeclareVariable(QStringLiteral("cVse"), oracle::otString);
    query.DeclareVariable(QStringLiteral("cTabele"), oracle::otString);
    query.SetVariable(QStringLiteral("iZacetek"), range.first);
    query.SetVariable(QStringLiteral("iKonec"), range.last);
    query.SetVariable(QStringLiteral("cVse"), selection.all);
    query.SetVariable(QStringLiteral("cTabele"), selection.tables);
    query.Execute();
    TableSizeReport report(selection.summary, threshold);
    for (; !query.Eof(); query.Next())
        report.addCount(query.FieldAsString(1), query.FieldAsInteger(2),
                        query.FieldAsString(3).trimmed());
    report.finish();
    showReportLines(report.lines());
}

void TFmDolTabel::btOsveziClick()
{
    startReport();
    guarded([this] { fillReport(); });
}

}  // namespace quvo
