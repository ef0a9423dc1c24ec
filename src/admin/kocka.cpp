#include "admin/kocka.h"

#include "admin/utilityJobPanel.h"

#include "app/mainOps.h"
#include "common/dbAction.h"
#include "common/dialogService.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleDataSetModel.h"
#include "oracle/oracleError.h"
#include "oracle/oracleSession.h"
#include "ui_kocka.h"

#include <QTimer>

namespace quvo {

const QString TfmKocka::kStartGrant = QStringLiteral("NIMATE DOVOLJENJA ZA ZAGON KOCKA STREŽNIKA");
const QString TfmKocka::kStartQuestion = QStringLiteral("POTRDI ZAGON KOCKA STREŽNIKA !");
const QString TfmKocka::kAlreadyRunning =
    QStringLiteral("NEUPEŠEN ZAGON! KOCKA STREŽNIK JE ŽE V TEKU!");
const QString TfmKocka::kStartFailed = QStringLiteral("NEUSPEŠEN ZAGON KOCKA STREŽNIKA");
const QString TfmKocka::kOwnerOnly = QStringLiteral("Proces lahko prekine samo lastnik!");
const QString TfmKocka::kStopQuestion = QStringLiteral("Zaustavljate proces?");
const QString TfmKocka::kStopped = QStringLiteral("Uspešno ustavljen proces");
const QString TfmKocka::kNotStopped = QStringLiteral("Neuspešno ustavljen proces");

namespace {

// The company enters the job's text from the bind, its quotes doubled: the job queue runs
// that text later as PL/SQL.
const char kStartBlock[] =
    "declare ret number; begin "
    "select count(*) INTO ret from dba_jobs where upper(what) like '%FILL_ETL_MDW%'; "
    "if ret > 0 then :rez := 'NOK'; "
    "else SYS.DBMS_JOB.SUBMIT(job => :nJob, "
    "what => 'begin zelk.FILL_ETL_MDW(''' || replace(:Podjetje,'''','''''') || ''', ''TRUE''); end;', "
    "next_date => to_date(:Datum,'DD.MM.YYYY HH24:MI'), interval => 'TRUNC(SYSDATE+1)', "
    "no_parse => FALSE); commit; :rez := 'OK'; end if; end;";

const char kHistoryQuery[] =
    "select * from zgodovina@kelmar where proces not in ('LOGOUT','LOGIN') "
    "and (:datumOD='%' or datum>= to_date(:datumOD,'DD.MM.YYYY') ) "
    "and (:datumDO='%' or datum<= to_date(:datumDO,'DD.MM.YYYY') ) "
    "and cas>=:cas and (:aktivnost='%' or upper(aktivnost) like :aktivnost) "
    "and (:status='%' or substr(status,1,3)='NOK' ) "
    "and (:zadnjiProces=0 or proces_id=:zadnjiProces) ORDER BY ZGODOVINA_ID DESC";

void declareText(oracle::TOracleQuery &query, const char *name, const QString &value)
{
    query.DeclareVariable(QString::fromLatin1(name), oracle::otString);
    query.SetVariable(QString::fromLatin1(name), value);
}

}  // namespace

CubeRunView cubeRunView(const QString &status, const QString &partly, const QString &stopRequested)
{
    CubeRunView view;
    const QString prefix = partly == QLatin1String("P") || partly == QLatin1String("U")
                               ? QStringLiteral("DELNO ")
                               : QString();
    if (status == QLatin1String("I")) {
        view.text = QStringLiteral("V IZVAJANJU");
        view.running = true;
        view.stopRequestable = stopRequested != QLatin1String("D");
    } else if (status == QLatin1String("O")) {
        view.text = prefix + QStringLiteral("IZVEDENO");
    } else if (status == QLatin1String("N")) {
        view.text = prefix + QStringLiteral("IZVEDENO Z NAPAKAMI");
    }
    view.finished = status == QLatin1String("U") || status == QLatin1String("P")
                    || status == QLatin1String("O") || status == QLatin1String("N");
    return view;
}

TfmKocka::TfmKocka(const WindowContext &context, QWidget *parent)
    : QWidget(parent),
      ui(std::make_unique<Ui::TfmKocka>()),
      m_context(context),
      m_jobs(context.session, JobForm::DbmsJob, cubeServerJob())
{
    ui->setupUi(this);
    paintJobPanel({ui->dbeJob, ui->dbeNextDate, ui->dbeBroken, ui->dbeWhat, ui->dbeLogUser, ui->dbeLastDate,
                   ui->dbeTotalTime, ui->dbeFailures, ui->dbeNapak});
    tiPipe = new QTimer(this);
    tiPipe->setInterval(500);
    tiOsvezi = new QTimer(this);
    tiOsvezi->setInterval(10000);
    connect(tiPipe, &QTimer::timeout, this, &TfmKocka::tiPipeTimer);
    connect(tiOsvezi, &QTimer::timeout, this, &TfmKocka::tiOsveziTimer);

    m_pipe.SetSession(&m_context.session);
    m_pipe.SQL.SetText(QStringLiteral(
        "DECLARE cNiz VARCHAR2(100):='*'; BEGIN IF dbms_pipe.receive_message('QUVO_KOCKA_MESS',0.1)=0 "
        "THEN dbms_pipe.unpack_message(:cNiz); END if; END;"));
    m_pipe.DeclareVariable(QStringLiteral("cNiz"), oracle::otString);

    quZgodovina = new oracle::TOracleDataSet(this);
    quZgodovina->SetSession(&m_context.session);
    quZgodovina->SQL.SetText(QString::fromLatin1(kHistoryQuery));
    ui->dbgZgodovina->setModel(new oracle::TOracleDataSetModel(quZgodovina, this));

    connect(ui->btStart, &QPushButton::clicked, this, &TfmKocka::btStartClick);
    connect(ui->btJobRefresh, &QPushButton::clicked, this, &TfmKocka::refreshJob);
    connect(ui->btStopJob, &QPushButton::clicked, this, &TfmKocka::btStopJobClick);
    connect(ui->btRZadnji, &QPushButton::clicked, this, &TfmKocka::btRZadnjiClick);
    connect(ui->btUstaviProces, &QPushButton::clicked, this, &TfmKocka::btUstaviProcesClick);
    connect(ui->cbAutoOsvezi, &QCheckBox::toggled, this, &TfmKocka::cbAutoOsveziClick);
    connect(ui->btRefreshZgod, &QPushButton::clicked, this, &TfmKocka::btRefreshZgodClick);
    connect(ui->btKonec, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->edAktivnost, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text != text.toUpper())
            ui->edAktivnost->setText(text.toUpper());
    });
    formCreate();
}

TfmKocka::~TfmKocka() = default;

bool TfmKocka::guarded(const std::function<void()> &action)
{
    return runDbAction(m_context.session, action);
}

void TfmKocka::formCreate()
{
    ui->edPodjetje->setText(m_context.settings.currCubeCompany);
    for (QWidget *runningOnly : {static_cast<QWidget *>(ui->edAkcija), static_cast<QWidget *>(ui->laAkcija),
                                 static_cast<QWidget *>(ui->edStevec), static_cast<QWidget *>(ui->laStevec),
                                 static_cast<QWidget *>(ui->btUstaviProces)})
        runningOnly->hide();
    // One guard for the whole set-up: an unreachable warehouse says so once.
    guarded([this] {
        oracle::TOracleQuery today;
        today.SetSession(&m_context.session);
        today.SQL.SetText(QStringLiteral("select to_char(sysdate,'DD.MM.YYYY') datum from dual"));
        today.Execute();
        ui->edDatum->setText(today.FieldAsString(0) + QStringLiteral(" 23:55"));
        refreshJob();
        btRefreshZgodClick();
        readLatestRun();
        markBrokenRun();
    });
}

void TfmKocka::markBrokenRun()
{
    // A latest run still "I" while no load runs was broken off (the server went down): it is
    // marked done in part with errors. A finished run keeps its outcome.
    if (m_latestStatus != QLatin1String("I") || ui->edID->text().isEmpty())
        return;
    oracle::TOracleQuery running;
    running.SetSession(&m_context.session);
    running.SQL.SetText(QStringLiteral("select count(*) stevilo from dba_jobs_running where job in "
                                       "( select job from dba_jobs where upper(what) like '%FILL_ETL_%')"));
    running.Execute();
    if (running.FieldAsInteger(0) != 0)
        return;
    setProcessStatus(QStringLiteral("N"), QStringLiteral("P"), QString());
    readLatestRun();
}

void TfmKocka::refreshJob()
{
    guarded([this] {
        oracle::TOracleQuery job;
        job.SetSession(&m_context.session);
        job.SQL.SetText(QStringLiteral("select * from dba_jobs where upper(what) like '%FILL_ETL_MDW%'"));
        job.Execute();
        const std::pair<QLineEdit *, const char *> fields[] = {
            {ui->dbeJob, "JOB"},           {ui->dbeNextDate, "NEXT_DATE"}, {ui->dbeBroken, "BROKEN"},
            {ui->dbeWhat, "WHAT"},         {ui->dbeLogUser, "LOG_USER"},   {ui->dbeLastDate, "LAST_DATE"},
            {ui->dbeTotalTime, "TOTAL_TIME"}, {ui->dbeFailures, "FAILURES"}, {ui->dbeNapak, "FAILURES"}};
        for (const auto &[edit, field] : fields)
            edit->setText(job.Eof() ? QString() : job.FieldAsString(QString::fromLatin1(field)));
        p_jobFailure = ServerJobs::isFailing(ui->dbeFailures->text());
    });
}

void TfmKocka::setProcessStatus(const QString &status, const QString &partly, const QString &step)
{
    oracle::TOracleQuery update;
    update.SetSession(&m_context.session);
    update.SQL.SetText(QStringLiteral(
        "update zgodovina_log@kelmar set status=:status, delnoIzvedeno=:delnoIzvedeno, "
        "trenutnoStanjeProcesa=:trenutnoStanjeProcesa, datumDO=sysdate where proces_id=:ID"));
    declareText(update, "status", status);
    declareText(update, "delnoIzvedeno", partly);
    declareText(update, "trenutnoStanjeProcesa", step);
    update.DeclareVariable(QStringLiteral("ID"), oracle::otInteger);
    update.SetVariable(QStringLiteral("ID"), ui->edID->text().toLongLong());
    update.Execute();
    m_context.session.Commit();
}

void TfmKocka::btStartClick()
{
    bool allowed = false;
    if (!guarded([&] { allowed = m_jobs.mayStart(m_context.logon.user); }))
        return;
    if (!allowed) {
        showInformation(kStartGrant, {}, this);
        return;
    }
    if (!sporocilo(kStartQuestion, this))
        return;
    QString outcome;
    try {
        oracle::TOracleQuery start;
        start.SetSession(&m_context.session);
        start.SQL.SetText(QString::fromLatin1(kStartBlock));
        declareText(start, "Podjetje", ui->edPodjetje->text());
        declareText(start, "Datum", ui->edDatum->text());
        start.DeclareVariable(QStringLiteral("nJob"), oracle::otInteger);
        start.DeclareVariable(QStringLiteral("rez"), oracle::otString);
        start.Execute();
        outcome = start.GetVariable(QStringLiteral("rez")).toString();
        if (outcome == QLatin1String("NOK"))
            showInformation(kAlreadyRunning, {}, this);
    } catch (const oracle::EOracleError &) {
        showInformation(kStartFailed, {}, this);
    }
    refreshJob();
}

void TfmKocka::btStopJobClick()
{
    const JobStopOutcome outcome = stopListedJob(
        m_jobs, {ui->dbeJob->text(), ui->dbeLogUser->text(), m_context.logon.user, kOwnerOnly, kStopQuestion},
        this);
    if (outcome == JobStopOutcome::Failed)
        showInformation(kNotStopped, {}, this);
    if (outcome == JobStopOutcome::Stopped) {
        showInformation(kStopped, {}, this);
        // The run the removed job left behind, if it is still marked running.
        guarded([this] {
            readLatestRun();
            if (m_latestStatus == QLatin1String("I"))
                setProcessStatus(QStringLiteral("N"), QStringLiteral("P"), QString());
            readLatestRun();
        });
    }
    if (outcome != JobStopOutcome::NothingListed && outcome != JobStopOutcome::Refused)
        refreshJob();
}

void TfmKocka::readLatestRun()
{
    oracle::TOracleQuery latest;
    latest.SetSession(&m_context.session);
    latest.SQL.SetText(QStringLiteral("select proces_id, Status from zgodovina_log@kelmar where proces_id= "
                                      "( select max(proces_id) from zgodovina_log@kelmar)"));
    latest.Execute();
    nJobZadnji = latest.Eof() ? 0 : int(latest.FieldAsInteger(0));

    oracle::TOracleQuery run;
    run.SetSession(&m_context.session);
    run.SQL.SetText(QStringLiteral("select * from zgodovina_log@kelmar where proces_id=:ID or :ID=0 "
                                   "order by proces_id desc"));
    run.DeclareVariable(QStringLiteral("ID"), oracle::otInteger);
    run.SetVariable(QStringLiteral("ID"), nJobZadnji);
    run.Execute();
    auto field = [&](const char *name) {
        return run.Eof() ? QString() : run.FieldAsString(QString::fromLatin1(name));
    };
    ui->edID->setText(field("PROCES_ID"));
    m_latestStatus = field("STATUS");
    const CubeRunView view = cubeRunView(m_latestStatus, field("DELNOIZVEDENO"), field("USTAVIPROCES"));
    ui->edAkcija->setVisible(view.running);
    ui->laAkcija->setVisible(view.running);
    ui->edStevec->setVisible(view.running);
    ui->laStevec->setVisible(view.running);
    ui->btUstaviProces->setVisible(view.stopRequestable);
    if (view.running) {
        ui->edAkcija->setText(field("TRENUTNOSTANJEPROCESA"));
        ui->cbAutoOsvezi->setChecked(true);
    }
    if (view.finished)
        ui->cbAutoOsvezi->setChecked(false);
    ui->edStatus->setText(view.text);
}

void TfmKocka::btRZadnjiClick()
{
    guarded([this] { readLatestRun(); });
}

void TfmKocka::tiOsveziTimer()
{
    if (m_context.session.InUseElsewhere())
        return;
    // Without this a warehouse that is down would bring a message every ten seconds.
    if (!guarded([this] { readLatestRun(); }))
        ui->cbAutoOsvezi->setChecked(false);
}

void TfmKocka::btUstaviProcesClick()
{
    guarded([this] {
        oracle::TOracleQuery request;
        request.SetSession(&m_context.session);
        request.SQL.SetText(
            QStringLiteral("update zgodovina_log@kelmar set ustaviProces='D' where proces_id=:ID"));
        request.DeclareVariable(QStringLiteral("ID"), oracle::otInteger);
        request.SetVariable(QStringLiteral("ID"), nJobZadnji);
        request.Execute();
        m_context.session.Commit();
    });
}

void TfmKocka::cbAutoOsveziClick(bool ticked)
{
    if (ticked && isVisible()) {
        tiPipe->start();
        tiOsvezi->start();
    } else {
        tiPipe->stop();
        tiOsvezi->stop();
    }
}

void TfmKocka::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    cbAutoOsveziClick(ui->cbAutoOsvezi->isChecked());
}

void TfmKocka::hideEvent(QHideEvent *event)
{
    // A closed window is only hidden: it polls nothing until it is shown again.
    tiPipe->stop();
    tiOsvezi->stop();
    QWidget::hideEvent(event);
}

// A work sheet's statement running on the main session on its worker thread would hold the
// timers' calls, and this thread with them: a round is left out while it runs.
void TfmKocka::tiPipeTimer()
{
    if (m_context.session.InUseElsewhere())
        return;
    const bool read = guarded([this] {
        m_pipe.Execute();
        const QString text = m_pipe.GetVariable(QStringLiteral("cNiz")).toString();
        if (!text.isEmpty() && text != QLatin1String("*"))
            ui->edStevec->setText(text);
    });
    if (!read)
        ui->cbAutoOsvezi->setChecked(false);
}

void TfmKocka::btRefreshZgodClick()
{
    int lastRun = 0;
    if (ui->cbZadnjiProces->isChecked()) {
        bool isNumber = false;
        lastRun = ui->edID->text().toInt(&isNumber);
        if (!isNumber) {
            showError(QStringLiteral("'%1' is not a valid integer value").arg(ui->edID->text()), {}, this);
            return;
        }
    }
    guarded([&] {
        quZgodovina->Close();
        quZgodovina->DeleteVariables();
        const std::pair<const char *, QString> texts[] = {
            {"datumOD", ui->edDatOD->text()},
            {"datumDO", ui->edDatDO->text()},
            {"cas", ui->edCas->text()},
            {"aktivnost", ui->edAktivnost->text()},
            {"status", ui->cbStatus->isChecked() ? QStringLiteral("NOK") : QStringLiteral("%")}};
        for (const auto &[name, value] : texts) {
            quZgodovina->DeclareVariable(QString::fromLatin1(name), oracle::otString);
            quZgodovina->SetVariable(QString::fromLatin1(name), value);
        }
        quZgodovina->DeclareVariable(QStringLiteral("zadnjiProces"), oracle::otInteger);
        quZgodovina->SetVariable(QStringLiteral("zadnjiProces"), lastRun);
        quZgodovina->Open();
    });
}

}  // namespace quvo
