#include "sqldev/workSheet.h"

#include "ui_workSheet.h"
#include "sqldev/workSheetTexts.h"

#include "common/IDialogs.h"
#include "common/IGridUtils.h"
#include "common/dbAction.h"
#include "common/windowButtons.h"
#include "oracle/dbmsOutput.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleDataSetModel.h"
#include "oracle/oracleNavigator.h"
#include "oracle/oracleQuery.h"
#include "oracle/oracleSession.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QThread>

#include <exception>

using namespace quvo;
using oracle::EOracleError;
using oracle::TOracleDataSet;
using oracle::TOracleQuery;

namespace {

const QString kMissingDictionaryRight = QStringLiteral("SELECT ANY DICTIONARY privileg is missing");
constexpr int kServerOutputBytes = 100000;
constexpr int kHistoryLoadAttempts = 3;

const char *const kPutInHistory =
    "declare\r\n"
    "  cursor cur(zapST number) is select hist_zpst,hist_ukaz from quvo_util.quvo_hist\r\n"
    "    where hist_zpst=zapST and hist_user=user for update;\r\n"
    "  zapis cur%rowtype;\r\n"
    "  zadnji number;\r\n"
    "begin\r\n"
    "  open cur(0);\r\n"
    "  fetch cur into zapis;\r\n"
    "  if cur%notfound then\r\n"
    "    close cur;\r\n"
    "    insert into quvo_util.quvo_hist values(0,'0',user);\r\n"
    "    for ii in 1..100 loop\r\n"
    "      insert into quvo_util.quvo_hist values(ii,'',user);\r\n"
    "    end loop;\r\n"
    "    open cur(0);\r\n"
    "    fetch cur into zapis;\r\n"
    "  end if;\r\n"
    "  zadnji := nvl(to_number(zapis.hist_ukaz),0);\r\n"
    "  if zadnji >= 100 or zadnji < 0 then zadnji := 1; else zadnji := zadnji + 1; end if;\r\n"
    "  update quvo_util.quvo_hist set hist_ukaz=to_char(zadnji) where current of cur;\r\n"
    "  close cur;\r\n"
    "  open cur(zadnji);\r\n"
    "  fetch cur into zapis;\r\n"
    "  update quvo_util.quvo_hist set hist_ukaz=:niz where current of cur;\r\n"
    "  close cur;\r\n"
    "  commit;\r\n"
    "end;";

// Later statements move down one slot, wrapping from 100 to 1, and the counter goes back
// by one; at most one pass round the ring, whatever the counter holds.
const char *const kDeleteHistory =
    "declare\r\n"
    "  uName varchar2(128) := :uName;\r\n"
    "  zadUkaz number;\r\n"
    "  tekUkaz number := :zapUkaz;\r\n"
    "  naslednji number;\r\n"
    "  korak number := 0;\r\n"
    "begin\r\n"
    "  select to_number(hist_ukaz) into zadUkaz from quvo_util.quvo_hist\r\n"
    "    where hist_user=uName and hist_zpst=0;\r\n"
    "  while tekUkaz <> zadUkaz and korak < 100 loop\r\n"
    "    if tekUkaz >= 100 then naslednji := 1; else naslednji := tekUkaz + 1; end if;\r\n"
    "    update quvo_util.quvo_hist set hist_ukaz=\r\n"
    "      (select hist_ukaz from quvo_util.quvo_hist where hist_user=uName and hist_zpst=naslednji)\r\n"
    "      where hist_user=uName and hist_zpst=tekUkaz;\r\n"
    "    tekUkaz := naslednji;\r\n"
    "    korak := korak + 1;\r\n"
    "  end loop;\r\n"
    "  update quvo_util.quvo_hist set hist_ukaz=null where hist_user=uName and hist_zpst=tekUkaz;\r\n"
    "  if zadUkaz <= 1 then zadUkaz := 100; else zadUkaz := zadUkaz - 1; end if;\r\n"
    "  update quvo_util.quvo_hist set hist_ukaz=to_char(zadUkaz) where hist_user=uName and hist_zpst=0;\r\n"
    "end;";

const char *const kHistoryList =
    "select decode(instr(hist_ukaz,chr(10)),0,hist_ukaz,substr(hist_ukaz,1,instr(hist_ukaz,chr(10))-1)||'  ...') SQL,\r\n"
    "        hist_ukaz,hist_zpst\r\n"
    " from quvo_util.quvo_hist\r\n"
    "    where hist_user=:lastnik and length(hist_ukaz)>5\r\n"
    " order by hist_zpst";

const char *const kExplainTree =
    "select substr( rtrim(lpad('  ',6*level)||operation||\r\n"
    "                    decode(id,0,'  Cost='||position)) || ' '||rtrim(options)\r\n"
    "                    ||' '|| object_name ,1,300) zaporedje\r\n"
    "FROM quvo_util.quvo_plan_table\r\n"
    "  start with id=0 and statement_id=:id\r\n"
    "  connect by prior id=parent_id and prior statement_id=statement_id";

void prepare(TOracleQuery &query, const QString &text)
{
    query.Close();
    query.DeleteVariables();
    query.SQL.SetText(text);
}

QString statisticColumn(int index)
{
    static const char *const columns[] = {"BLOCK_GETS", "CONSISTENT_GETS", "PHYSICAL_READS",
                                          "BLOCK_CHANGES", "CONSISTENT_CHANGES"};
    return QLatin1String(columns[index]);
}

bool isRunKey(const QKeyEvent &key)
{
    const bool ctrlOnly = key.modifiers() == Qt::ControlModifier
                          || key.modifiers() == (Qt::ControlModifier | Qt::KeypadModifier);
    return key.key() == Qt::Key_F9
           || (ctrlOnly && (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter));
}

}  // namespace

TfmWorkSheet::TfmWorkSheet(const WindowContext &context, WorkSheetHost host, QWidget *parent)
    : QMainWindow(parent),
      ui(std::make_unique<Ui::TfmWorkSheet>()),
      m_texts(std::make_unique<Texts>()),
      m_context(context),
      m_host(std::move(host))
{
    ui->setupUi(this);
    WindowButtons &buttons = WindowButtons::of(this);
    buttons.setDefault(ui->btCommit);
    buttons.setCancel(ui->btRollback);
    setAttribute(Qt::WA_DeleteOnClose);
    WorkStevec = m_host.sheetNumber;
    createDataSets();
    connectControls();
    createEditingAids();
    FormCreate();
}

TfmWorkSheet::~TfmWorkSheet()
{
    if (m_worker) {
        stopWorker();
        delete m_worker;
    }
    attachGridModel(false);
}

// ---------------------------------------------------------------- creation

void TfmWorkSheet::createDataSets()
{
    currDataBase = &m_context.session;
    quDynWork = new TOracleDataSet(this);
    quDynWork->SetReadBuffer(100);
    quDynWork->SetLockingMode(oracle::lmNone);
    quDynWork->SetQueryAllRecords(false);
    quDynWork->SetRefreshAfterPost(true);
    quDynQuery = new TOracleQuery(this);
    quGetTime = new TOracleQuery(this);
    quGetTime->SQL.SetText(QStringLiteral("select  sysdate cas from dual"));
    quError = new TOracleQuery(this);
    quSid = new TOracleQuery(this);
    // The session the sheet works on, not the first busy one of the same user.
    quSid->SQL.SetText(QStringLiteral("select sys_context('USERENV','SID') sid from dual"));
    quTmp = new TOracleQuery(this);
    quExplain = new TOracleQuery(this);
    quStat = new TOracleQuery(this);
    quStat->SQL.SetText(QStringLiteral("select * from v$sess_io where sid=:sid"));
    quHistory = new TOracleDataSet(this);
    quHistory->SQL.SetText(QLatin1String(kHistoryList));
    quHistory->SetReadOnly(true);
    m_historyModel = new oracle::TOracleDataSetModel(quHistory, this);
    ui->dbgHist->setModel(m_historyModel);
    m_serverOutput = new oracle::TDBMS_Output(this);
    quObjekti = builderQuery(QStringLiteral("select owner,object_type,object_name,timestamp from all_objects\r\n"
                                            "where owner like :upor  and object_name like :objekt and \r\n"
                                            " object_type in ('PROCEDURE','FUNCTION')\r\n"
                                            "order by object_type,object_name"),
                             {QStringLiteral("upor"), QStringLiteral("objekt")});
    quPackages = builderQuery(QStringLiteral("select owner,package_name,object_name from all_arguments\r\n"
                                             "where package_name is not null and\r\n"
                                             "          owner like :upor  and object_name like :objekt \r\n"
                                             "group by owner,package_name,object_name\r\n"
                                             "order by owner,package_name,object_name"),
                              {QStringLiteral("upor"), QStringLiteral("objekt")});
    quInOut = builderQuery(QStringLiteral("select argument_name,data_type,default_value,in_out from all_arguments \r\n"
                                          "where object_name=:objekt and owner=:upor and \r\n"
                                          "   (:pack='A' or package_name=:pack)\r\n"
                                          "order by position"),
                           {QStringLiteral("objekt"), QStringLiteral("upor"), QStringLiteral("pack")});
    quTables = builderQuery(QStringLiteral("SELECT owner,table_name,tablespace_name FROM  ALL_TABLES\r\n"
                                           "WHERE OWNER like :upor AND\r\n"
                                           "              TABLE_NAME like :tabela\r\n"
                                           " order by owner,table_name"),
                            {QStringLiteral("upor"), QStringLiteral("tabela")});
    quTabCol = builderQuery(QStringLiteral("SELECT *  FROM  ALL_TAB_COLUMNS\r\n"
                                           "WHERE OWNER=:upor AND\r\n"
                                           "              TABLE_NAME= :tabela \r\n"
                                           "order by column_id"),
                            {QStringLiteral("upor"), QStringLiteral("tabela")});
    pointDataSetsAt(*currDataBase);
    ui->oNavigator->SetDataSet(quDynWork);
    ui->oNavigator->SetVisibleButtons({oracle::nbInsert, oracle::nbDelete, oracle::nbEdit, oracle::nbRefresh});
    ui->oNavigator->setFixedWidth(104);

    tmpDataBase = new oracle::TOracleSession(this);
    tmpDataBase->SetName(QStringLiteral("ORA_TMP") + QString::number(m_host.nextSessionNumber ? m_host.nextSessionNumber() : 0));
}

void TfmWorkSheet::pointDataSetsAt(oracle::TOracleSession &session)
{
    for (TOracleDataSet *dataSet : {quDynWork, quHistory})
        dataSet->SetSession(&session);
    for (TOracleQuery *query : {quDynQuery, quGetTime, quError, quSid, quTmp, quExplain, quStat, quObjekti,
                                quPackages, quInOut, quTables, quTabCol})
        query->SetSession(&session);
    m_serverOutput->SetSession(&session);
}

void TfmWorkSheet::connectControls()
{
    connect(ui->spExe, &QToolButton::clicked, this, &TfmWorkSheet::spExeClick);
    connect(ui->spBack, &QToolButton::clicked, this, &TfmWorkSheet::spBackClick);
    connect(ui->spNext, &QToolButton::clicked, this, &TfmWorkSheet::spNextClick);
    connect(ui->spSaveHist, &QToolButton::clicked, this, &TfmWorkSheet::spSaveHistClick);
    connect(ui->spExplain, &QToolButton::clicked, this, &TfmWorkSheet::spExplainClick);
    connect(ui->spClear, &QPushButton::clicked, this, &TfmWorkSheet::spClearClick);
    connect(ui->spRefreshHist, &QPushButton::clicked, this, &TfmWorkSheet::mmHistoryClick);
    connect(ui->spUpdateHist, &QPushButton::clicked, this, &TfmWorkSheet::spUpdateHistClick);
    connect(ui->spDeleteHist, &QPushButton::clicked, this, &TfmWorkSheet::spDeleteHistClick);
    connect(ui->btCommit, &QPushButton::clicked, this, &TfmWorkSheet::btCommitClick);
    connect(ui->btRollback, &QPushButton::clicked, this, &TfmWorkSheet::btRollbackClick);
    connect(ui->mmConnect, &QAction::triggered, this, &TfmWorkSheet::mmConnectClick);
    connect(ui->mmDisconnect, &QAction::triggered, this, &TfmWorkSheet::mmDisconnectClick);
    connect(ui->SelectGrid1, &QAction::triggered, this, [this] { showPage(ui->TabRespGrid); });
    connect(ui->Response1, &QAction::triggered, this, [this] { showPage(ui->TabRespSQL); });
    connect(ui->mmStatisticsView, &QAction::triggered, this, &TfmWorkSheet::mmStatisticsViewClick);
    connect(ui->mmStatistics, &QAction::triggered, this, &TfmWorkSheet::mmStatisticsClick);
    connect(ui->mmQueryAllRecords, &QAction::triggered, this, &TfmWorkSheet::mmQueryAllRecordsClick);
    connect(ui->mmQueryByExample, &QAction::triggered, this, &TfmWorkSheet::mmQueryByExampleClick);
    connect(ui->mmDBMS_Output, &QAction::triggered, this, [this](bool on) {
        guarded([&] {
            if (on)
                m_serverOutput->Enable(kServerOutputBytes);
            else
                m_serverOutput->Disable();
        });
    });
    connect(ui->mmHistory, &QAction::triggered, this, &TfmWorkSheet::mmHistoryClick);
    connect(ui->LargeRBONLINE, &QAction::triggered, this, &TfmWorkSheet::LargeRBONLINEClick);
    connect(ui->Exit1, &QAction::triggered, this, &QWidget::close);
    connect(&tiCas, &QTimer::timeout, this, &TfmWorkSheet::tiCasTimer);
    connect(quDynWork, &TOracleDataSet::stateChanged, this, &TfmWorkSheet::dsDynWorkDataChange);
    connect(ui->oNavigator, &oracle::TOracleNavigator::clicked, this,
            [this](oracle::TNavigateBtn button) { oNavigatorClick(button); });
    connect(ui->oNavigator, &oracle::TOracleNavigator::errorOccurred, this,
            [](const QString &message) { showMessageDialog(message, mtError, msgButtons({mbOK}), 0); });
    connect(ui->dbgHist->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { dsHistoryDataChange(); });
    auto *pmGrid = new QMenu(ui->dbgSelect);
    pmGrid->addAction(QStringLiteral("Prilagodi stolpce"), this, &TfmWorkSheet::miAdjustColumnsClick)
        ->setObjectName(QStringLiteral("miAdjustColumns"));
    connect(ui->dbgSelect, &QWidget::customContextMenuRequested, pmGrid,
            [this, pmGrid](const QPoint &position) { pmGrid->popup(ui->dbgSelect->viewport()->mapToGlobal(position)); });
    ui->dbgSelect->setItemDelegate(new TNullCellDelegate(ui->dbgSelect));
    ui->meWork->installEventFilter(this);
    ui->meWork->releaseKey(Qt::ControlModifier | Qt::Key_D);
    ui->meWork->releaseKey(Qt::ControlModifier | Qt::Key_T);
    ui->meWork->releaseKey(Qt::ControlModifier | Qt::Key_P);
    ui->meWork->releaseKey(Qt::ControlModifier | Qt::Key_N);
    tiCas.setInterval(1000);
}

void TfmWorkSheet::FormCreate()
{
    pTipkaF9 = false;
    setLanguageTexts();
    ui->meWork->clear();
    ui->edOwner->setText(m_context.logon.user.toUpper());
    sCaption = windowTitle();
    ui->laTime->clear();
    showPage(ui->TabRespError);
    m_ring.clear();
    sUserCaption = sCaption + QStringLiteral("  (") + m_context.logon.user + QLatin1Char('@')
                   + m_context.logon.server + QLatin1Char(')');
    setWindowTitle(sUserCaption);
    setToolTip(sUserCaption);
    loadHistory();
    try {
        prepare(*quTmp, QStringLiteral("begin dbms_output.enable(200000); end;"));
        quTmp->Execute();
    } catch (const std::exception &) {
        // Server output is a convenience: a sheet works without it.
    }
    prepare(*quTmp, QString());
    setErrorQuery(m_host.mainOracleVersion);
    ORACLEVersion = m_host.mainOracleVersion;
    ui->mmDBMS_Output->setChecked(true);
    enableServerOutput(*currDataBase, kServerOutputBytes);
    readSessionId();
    setTransactionButtons(hasPendingChanges(*currDataBase));
}

void TfmWorkSheet::setLanguageTexts()
{
    const bool slovene = m_context.texts.slovene;
    Texts &t = *m_texts;
    t.nizErrStat = slovene ? QStringLiteral("Napaka na statistikah!") : QStringLiteral("Error on statistic!");
    t.nizErrHist = slovene ? QStringLiteral("Tabela za zgodovino ne obstaja (QUVO_UTIL.QUVO_HIST)")
                           : QStringLiteral("NO HISTORY TABLE (QUVO_UTIL.QUVO_HIST) DEFINED");
    t.nizErrExp = slovene ? QStringLiteral("Najprej zapri trenutno transakcijo!")
                          : QStringLiteral("FIRST CLOSE CURRENT TRANSACTION!");
    t.nizErrOn = slovene ? QStringLiteral("Napaka na:") : QStringLiteral("ERROR ON:");
    t.nizCloseForm = slovene ? QStringLiteral("Napaka pri zapiranju forme!") : QStringLiteral("Error on closing form !");
    t.nizComCur = slovene ? QStringLiteral("Shrani trenutno transakcijo?") : QStringLiteral("Commit current transaction");
    t.nizErrStr = slovene ? QStringLiteral("Besedilo ni poizvedba, zapisana kot niz jezika C++.")
                          : QStringLiteral("The text is not a query written as a C++ string literal.");
    t.nizSpExeHint = slovene ? QStringLiteral("izvedi") : QStringLiteral("Execute");
    t.nizSpExeHintBreak = slovene ? QStringLiteral("Prekini") : QStringLiteral("Break");
    if (slovene) {
        setWindowTitle(QStringLiteral("SQL Poizvedbe"));
        const std::initializer_list<std::pair<QAction *, const char *>> actions = {
            {ui->miFile->menuAction(), "Prijava/Odjava"}, {ui->mmConnect, "&Prijava"},
            {ui->mmDisconnect, "&Odjava"}, {ui->Open2, "O&dpri"}, {ui->Save2, "&Shrani"},
            {ui->SaveAs1, "Shrani &kot"}, {ui->miView->menuAction(), "P&rikaz"},
            {ui->SelectGrid1, "Podatki"}, {ui->mmStatisticsView, "Statistike"},
            {ui->Response1, "Izhodni ekran"}, {ui->miSetup->menuAction(), "Nastavitve"},
            {ui->mmStatistics, "Vklop okna za stat."}, {ui->mmQueryAllRecords, "Zajem vseh zapisov"},
            {ui->mmQueryByExample, "Lokalne poizvedbe"}, {ui->mmDBMS_Output, "Prikaz DBMS_OUTPUT"},
            {ui->mmClearOutputON, "Brisanje ekrana"}, {ui->mmEchoON, "Eho VKLOPLJEN"},
            {ui->miUtilities->menuAction(), "Dodatki"}, {ui->PrepareSelectStatement1, "Pripravi SQL stavek"},
            {ui->FuncProcPackage1, "Funkcije/Procedure"}, {ui->ConvertStringLiteral1, "Pretvori niz jezika C++ v SQL"},
            {ui->MakeQueryLive1, "Naredi \"live\" poizvedbo"}, {ui->mmHistory, "Zgodovina"},
            {ui->mmHelp, "Pomoč"}, {ui->LargeRBONLINE, "LARGERB ONLINE"}};
        for (const auto &[action, text] : actions)
            action->setText(QString::fromUtf8(text));
        const std::initializer_list<std::pair<QWidget *, const char *>> hints = {
            {ui->spConvertToAscii, "Pretvori v niz"}, {ui->spBack, "Prejšnji ukaz"},
            {ui->spNext, "Naslednji ukaz"}, {ui->spClearMemo, "Briši"},
            {ui->spExplain, "Razloži potek poizvedbe"}, {ui->btLive, "\"Live\" poizvedba"},
            {ui->spSaveHist, "Shrani poizvedbo"}};
        for (const auto &[widget, text] : hints)
            widget->setToolTip(QString::fromUtf8(text));
        // The side buttons show words where a glyph would be; they say what their hints say.
        const std::initializer_list<std::pair<QToolButton *, const char *>> sideButtons = {
            {ui->spExe, "Izvedi"},     {ui->spExplain, "Razloži"}, {ui->spBack, "Prejšnji"},
            {ui->spNext, "Naslednji"}, {ui->spSaveHist, "Shrani"}, {ui->spClearMemo, "Briši"},
            {ui->btLive, "\"Live\""}, {ui->spConvertToAscii, "V niz"}};
        for (const auto &[button, text] : sideButtons)
            button->setText(QString::fromUtf8(text));
        ui->laNazivCas->setText(QStringLiteral("Čas:"));
        ui->laStatistics->setText(QStringLiteral("STATISTIKE"));
        ui->laHistUser->setText(QStringLiteral("Upor:"));
        ui->laTabela->setText(QStringLiteral("Tabela:"));
    }
    ui->Exit1->setText(slovene ? m_context.texts.nizExit : ui->Exit1->text());
    ui->btCommit->setText(slovene ? m_context.texts.nizCommit : ui->btCommit->text());
    ui->btRollback->setText(slovene ? m_context.texts.nizRollback : ui->btRollback->text());
    ui->spExe->setToolTip(t.nizSpExeHint);
}

void TfmWorkSheet::setErrorQuery(const QString &version)
{
    const bool oracle7 = !(version > QLatin1String("7") || version.size() > 1);
    quError->SQL.SetText(
        QStringList{oracle7 ? QStringLiteral("select  o.name object, e.line line,e.position position,e.text text")
                            : QStringLiteral("select  o.name object, e.line line,e.position# position,e.text text"),
                    QStringLiteral(" from sys.obj$ o, sys.error$ e"), QStringLiteral(" where o.obj#=e.obj#"),
                    oracle7 ? QStringLiteral(" and  o.type in (4,7,8,9,11,12)")
                            : QStringLiteral(" and  o.type# in (4,7,8,9,11,12)"),
                    QStringLiteral(" and o.owner#=userenv('SCHEMAID')"), QStringLiteral(" and o.mtime >= :trenCas"),
                    QStringLiteral(" order by o.name,line")}
            .join(QStringLiteral("\r\n")));
    quError->DeclareVariable(QStringLiteral("trenCas"), oracle::otDate);
}

void TfmWorkSheet::readSessionId()
{
    try {
        quSid->Execute();
        ORACLESid = quSid->Eof() ? -1 : int(quSid->FieldAsInteger(QStringLiteral("sid")));
    } catch (const std::exception &) {
        ORACLESid = -1;
    }
}

void TfmWorkSheet::enableServerOutput(oracle::TOracleSession &session, int bytes)
{
    guarded([&] {
        m_serverOutput->SetSession(&session);
        m_serverOutput->Enable(bytes);
    });
}

// ---------------------------------------------------------------- running a statement

void TfmWorkSheet::spExeClick()
{
    if (running()) {
        // The Execute key never starts a second statement on the sheet's data set.
        if (pTipkaF9)
            pTipkaF9 = false;
        else
            breakRun();
        ui->spExe->setChecked(true);
        return;
    }
    if (!startRun())
        releaseExecute();
}

bool TfmWorkSheet::startRun()
{
    ui->spExe->setToolTip(m_texts->nizSpExeHintBreak);
    pTipkaF9 = false;
    ui->meWork->clearErrorMarks();
    const QString text = ui->meWork->textWithCrLf();
    QString trimmed = text;
    while (!trimmed.isEmpty() && trimmed.back().isSpace())
        trimmed.chop(1);
    if (trimmed.isEmpty())
        return false;
    ui->meRespError->clear();
    ui->spExe->setChecked(true);
    const QString statement = stripLeadingComments(text);
    const ClassifiedStatement kind = classifyStatement(statement);
    if (kind.kind == StatementKind::Empty)
        return false;
    bool started = false;
    guarded([&] {
        if (ui->mmDBMS_Output->isChecked())
            m_serverOutput->Enable(kServerOutputBytes);
        quDynWork->SetCachedUpdates(false);
        m_runLines = ui->meWork->lines();
        m_statementFirstLine = statementFirstLine(text);
        lSelect = kind.kind == StatementKind::Query || kind.kind == StatementKind::Describe;
        lUpdate = kind.kind == StatementKind::Update;
        lDelete = kind.kind == StatementKind::Delete;
        lInsert = kind.kind == StatementKind::Insert;
        readSessionIO(m_before);
        lError = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (lSelect)
            startQuery(kind, statement);
        else
            startStatement(statement);
        started = true;
    });
    return started;
}

void TfmWorkSheet::startQuery(const ClassifiedStatement &kind, const QString &statement)
{
    zadnjiEkran = QStringLiteral("GRID");
    quDynWork->Close();
    attachGridModel(false);
    quDynWork->DeleteVariables();
    if (kind.kind == StatementKind::Describe) {
        quDynWork->SQL.SetText(describeQuery(kind));
        if (!kind.owner.isEmpty()) {
            quDynWork->DeclareVariable(QStringLiteral("owner"), oracle::otString);
            quDynWork->SetVariable(QStringLiteral("owner"), kind.owner);
        }
        quDynWork->DeclareVariable(QStringLiteral("tabela"), oracle::otString);
        quDynWork->SetVariable(QStringLiteral("tabela"), kind.table);
    } else {
        quDynWork->SQL.SetText(statement);
    }
    currdt.start();
    tiCas.start();
    if (quDynWork->SQL.Text().toUpper().contains(QLatin1String("ROWID")))
        quDynWork->SetCachedUpdates(true);
    m_queryRun = true;
    // The worker alone touches the data set while it opens it: what the data set would tell
    // the window meanwhile (its state, its current row) waits until the run has ended.
    quDynWork->blockSignals(true);
    runOnWorker([this] { quDynWork->Open(); });
}

void TfmWorkSheet::startStatement(const QString &statement)
{
    zadnjiEkran = QStringLiteral("MEMO");
    if (ui->mmClearOutputON->isChecked())
        ui->meRespSQL->clear();
    else
        ui->meRespSQL->appendPlainText(QString());
    prepare(*quDynQuery, statement);
    quGetTime->Execute();
    dtOra = quGetTime->FieldAsDate(QStringLiteral("cas"));
    quGetTime->Close();
    currdt.start();
    tiCas.start();
    m_queryRun = false;
    runOnWorker([this] {
        quDynQuery->Execute();
        m_outcome.rowsProcessed = quDynQuery->RowsProcessed();
    });
}

// One worker per run; its end is handled on this thread, where the window lives.
void TfmWorkSheet::runOnWorker(std::function<void()> work)
{
    m_outcome = RunOutcome{};
    m_worker = QThread::create([this, work = std::move(work)] {
        try {
            work();
        } catch (const EOracleError &error) {
            m_outcome = {true, error.Line(), error.Position(), error.Message(), 0};
        } catch (const std::exception &error) {
            m_outcome = {true, 0, 0, QString::fromUtf8(error.what()), 0};
        }
    });
    connect(m_worker, &QThread::finished, this, &TfmWorkSheet::workerFinished, Qt::QueuedConnection);
    setSessionActionsEnabled(false);
    m_worker->start();
}

void TfmWorkSheet::workerFinished()
{
    if (!m_worker)
        return;
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
    if (quDynWork->signalsBlocked()) {
        quDynWork->blockSignals(false);
        ui->oNavigator->SetDataSet(quDynWork);
        dsDynWorkDataChange();
    }
    currDataBase->ResetBreak();  // a break that came after the run's last call is void
    tiCas.stop();
    setSessionActionsEnabled(true);
    guarded([this] {
        if (m_queryRun)
            finishQuery();
        else
            finishStatement();
    });
    ui->spExe->setToolTip(m_texts->nizSpExeHint);
    emit runFinished();
}

void TfmWorkSheet::finishQuery()
{
    attachGridModel(true);
    if (m_outcome.failed) {
        showErrorPosition(m_outcome.line, m_outcome.position, m_outcome.message);
        showPage(ui->TabRespError);
    } else {
        showElapsedTime(true);
        lError = false;
        showPage(ui->TabRespGrid);
    }
    setTransactionButtons(hasPendingChanges(*currDataBase) || gridEditsPending());
    afterExecute();
    AdjustGridColumns(ui->dbgSelect, 100, 33);
}

void TfmWorkSheet::finishStatement()
{
    bool failed = m_outcome.failed;
    if (failed) {
        showErrorPosition(m_outcome.line, m_outcome.position, m_outcome.message);
        showPage(ui->TabRespError);
    } else {
        if (!lUpdate)
            failed = showCompileErrors();
        setTransactionButtons(hasPendingChanges(*currDataBase));
        if (!failed) {
            lError = false;
            showElapsedTime(true);
            ui->meRespSQL->appendPlainText(m_context.texts.nizDone);
            if (ui->mmEchoON->isChecked()) {
                for (const QString &line : m_runLines)
                    ui->meRespSQL->appendPlainText(QLatin1Char('>') + line);
                ui->meRespSQL->appendPlainText(QString());
            }
            if (lDelete || lUpdate || lInsert)
                ui->meRespSQL->appendPlainText(QString::number(m_outcome.rowsProcessed)
                                               + QStringLiteral(" rows processed"));
            showPage(ui->TabRespSQL);
        }
    }
    if (ui->meRespSQL->toPlainText().isEmpty())
        ui->meRespSQL->appendPlainText(QStringLiteral("Statement processed"));
    m_outcome.failed = failed;
    readServerOutput();
    afterExecute();
}

// Only the first object's errors: the one the statement most likely made.
bool TfmWorkSheet::showCompileErrors()
{
    try {
        quError->SetVariable(QStringLiteral("trenCas"), dtOra);
        quError->Execute();
        QStringList report;
        const QString object = quError->Eof() ? QString() : quError->FieldAsString(QStringLiteral("object"));
        for (; !quError->Eof() && quError->FieldAsString(QStringLiteral("object")) == object; quError->Next()) {
            report << quError->FieldAsString(QStringLiteral("line")) + QLatin1Char('/')
                          + quError->FieldAsString(QStringLiteral("position"));
            report << quError->FieldAsString(QStringLiteral("text"));
        }
        quError->Close();
        ui->meRespError->setPlainText(report.join(QLatin1Char('\n')));
        showPage(ui->TabRespError);
        return !report.isEmpty();
    } catch (const std::exception &) {
        showMessageDialog(kMissingDictionaryRight, mtError, msgButtons({mbOK}), 0);
        return false;
    }
}

void TfmWorkSheet::readServerOutput()
{
    if (!ui->mmDBMS_Output->isChecked())
        return;
    QPlainTextEdit *memo = m_outcome.failed ? ui->meRespError : ui->meRespSQL;
    for (const QString &line : m_serverOutput->GetLines())
        memo->appendPlainText(line);
}

void TfmWorkSheet::afterExecute()
{
    QApplication::restoreOverrideCursor();
    if (!lError)
        showStatistics();
    m_ring.store(ui->meWork->textWithCrLf());
    ui->spBack->setEnabled(true);
    ui->spNext->setEnabled(true);
    ui->meWork->selectAll();
    releaseExecute();
}

void TfmWorkSheet::breakRun()
{
    tiCas.stop();
    showElapsedTime(true);
    currDataBase->BreakExecution();
    ui->spExe->setToolTip(m_texts->nizSpExeHint);
    pTipkaF9 = false;
}

// The session keeps the break until the worker's call takes it, however the worker stands.
void TfmWorkSheet::stopWorker()
{
    currDataBase->BreakExecution();
    m_worker->wait();
    currDataBase->ResetBreak();
}

void TfmWorkSheet::showErrorPosition(int line, int position, const QString &message)
{
    const std::optional<ErrorMarker> marker = errorMarker(m_runLines, m_statementFirstLine, line, position);
    ui->meRespError->setPlainText(errorReport(m_runLines, marker, message).join(QLatin1Char('\n')));
    if (marker && marker->line < ui->meWork->lines().size())
        ui->meWork->markError(marker->line, marker->column, marker->length);
}

void TfmWorkSheet::showElapsedTime(bool withMilliseconds)
{
    ui->laTime->setText(elapsedText(currdt.isValid() ? currdt.elapsed() : 0, withMilliseconds));
}

void TfmWorkSheet::tiCasTimer()
{
    showElapsedTime(false);
}

// The grid reads nothing while the worker changes the rows under it.
void TfmWorkSheet::attachGridModel(bool attach)
{
    if (!attach) {
        ui->dbgSelect->setModel(nullptr);
        delete m_gridModel;
        m_gridModel = nullptr;
        return;
    }
    m_gridModel = new oracle::TOracleDataSetModel(quDynWork, this);
    ui->dbgSelect->setModel(m_gridModel);
}

// While a statement runs nothing here may wait for the session.
void TfmWorkSheet::setSessionActionsEnabled(bool enabled)
{
    for (QWidget *widget : std::initializer_list<QWidget *>{ui->spExplain, ui->spSaveHist, ui->spRefreshHist,
                                                            ui->spUpdateHist, ui->spDeleteHist, ui->oNavigator,
                                                            ui->edOwner, ui->dbgHist})
        widget->setEnabled(enabled);
    for (QAction *action : {ui->mmHistory, ui->mmConnect, ui->mmDisconnect, ui->mmQueryAllRecords,
                            ui->mmQueryByExample, ui->mmDBMS_Output})
        action->setEnabled(enabled);
    if (!enabled) {
        ui->btCommit->setEnabled(false);
        ui->btRollback->setEnabled(false);
    }
}

void TfmWorkSheet::releaseExecute()
{
    ui->spExe->setChecked(false);
    ui->spExe->setToolTip(m_texts->nizSpExeHint);
}

// ---------------------------------------------------------------- ring and history

void TfmWorkSheet::spBackClick()
{
    if (const std::optional<QString> text = m_ring.previous())
        ui->meWork->setText(*text);
}

void TfmWorkSheet::spNextClick()
{
    if (const std::optional<QString> text = m_ring.next())
        ui->meWork->setText(*text);
}

QString TfmWorkSheet::historyOwner() const
{
    return ui->edOwner->text().toUpper();
}

void TfmWorkSheet::loadHistory()
{
    try {
        for (int attempt = 0; attempt < kHistoryLoadAttempts && !loadHistoryOnce(); ++attempt) {
        }
    } catch (const EOracleError &) {
        showMessageDialog(m_texts->nizErrHist, mtError, msgButtons({mbOK}), 0);
    }
}

// False when the counter row was repaired and the rows must be read again.
bool TfmWorkSheet::loadHistoryOnce()
{
    prepare(*quTmp, QStringLiteral("select hist_zpst,hist_ukaz from quvo_util.quvo_hist\r\n"
                                   "where hist_user=:lastnik order by hist_zpst"));
    quTmp->DeclareVariable(QStringLiteral("lastnik"), oracle::otString);
    quTmp->SetVariable(QStringLiteral("lastnik"), historyOwner());
    quTmp->Execute();
    QVector<HistoryRow> rows;
    for (; !quTmp->Eof(); quTmp->Next())
        rows.append({int(quTmp->Field(0).toLongLong()), quTmp->FieldAsString(1), quTmp->FieldIsNull(1)});
    quTmp->Close();
    const HistoryLoad load = mapHistoryRows(rows);
    if (load.repairCounter) {
        prepare(*quTmp, QStringLiteral("update quvo_util.quvo_hist set hist_ukaz=:ukaz\r\n"
                                       "where hist_user=:lastnik and hist_zpst=0"));
        quTmp->DeclareVariable(QStringLiteral("ukaz"), oracle::otString);
        quTmp->DeclareVariable(QStringLiteral("lastnik"), oracle::otString);
        quTmp->SetVariable(QStringLiteral("ukaz"), *load.repairCounter);
        quTmp->SetVariable(QStringLiteral("lastnik"), historyOwner());
        quTmp->Execute();
        currDataBase->Commit();
        return false;
    }
    for (const auto &[slot, text] : load.placed)
        m_ring.setSlot(slot, text);
    if (load.counter > 0) {
        ui->spBack->setEnabled(true);
        ui->spNext->setEnabled(true);
    }
    return true;
}

void TfmWorkSheet::spSaveHistClick()
{
    if (hasPendingChanges(*currDataBase)) {
        showMessageDialog(m_texts->nizErrExp, mtError, msgButtons({mbOK}), 0);
        return;
    }
    guarded([&] {
        prepare(*quTmp, QLatin1String(kPutInHistory));
        quTmp->DeclareVariable(QStringLiteral("niz"), oracle::otString);
        quTmp->SetVariable(QStringLiteral("niz"), ui->meWork->textWithCrLf());
        quTmp->Execute();
        currDataBase->Commit();
    });
}

void TfmWorkSheet::mmHistoryClick()
{
    guarded([&] {
        quHistory->Close();
        quHistory->DeleteVariables();
        quHistory->DeclareVariable(QStringLiteral("lastnik"), oracle::otString);
        quHistory->SetVariable(QStringLiteral("lastnik"), historyOwner());
        quHistory->Open();
        showPage(ui->tabHist);
        ui->dbgHist->setColumnHidden(1, true);
        ui->dbgHist->setColumnHidden(2, true);
        AdjustGridColumns(ui->dbgHist, 100, 0);
    });
}

void TfmWorkSheet::dsHistoryDataChange()
{
    const int row = ui->dbgHist->currentIndex().row();
    if (row < 0 || !quHistory->Active())
        return;
    ui->meWork->setText(quHistory->RowValue(row, 1).toString());
}

int TfmWorkSheet::selectedHistorySlot() const
{
    const int row = ui->dbgHist->currentIndex().row();
    if (row < 0 || !quHistory->Active())
        return -1;
    return int(quHistory->RowValue(row, 2).toLongLong());
}

// The row listed for the owner shown, not the logon user's row of the same slot.
void TfmWorkSheet::spUpdateHistClick()
{
    const int slot = selectedHistorySlot();
    if (slot < 0)
        return;
    guarded([&] {
        prepare(*quTmp, QStringLiteral("update quvo_util.quvo_hist set hist_ukaz=:ukaz\r\n"
                                       "  where hist_user=:lastnik and hist_zpst=:zapst"));
        quTmp->DeclareVariable(QStringLiteral("ukaz"), oracle::otString);
        quTmp->DeclareVariable(QStringLiteral("lastnik"), oracle::otString);
        quTmp->DeclareVariable(QStringLiteral("zapst"), oracle::otInteger);
        quTmp->SetVariable(QStringLiteral("ukaz"), ui->meWork->textWithCrLf());
        quTmp->SetVariable(QStringLiteral("lastnik"), quHistory->GetVariable(QStringLiteral("lastnik")));
        quTmp->SetVariable(QStringLiteral("zapst"), slot);
        quTmp->Execute();
        setTransactionButtons(true);
    });
}

void TfmWorkSheet::spDeleteHistClick()
{
    const int slot = selectedHistorySlot();
    if (slot < 0)
        return;
    guarded([&] {
        prepare(*quTmp, QLatin1String(kDeleteHistory));
        quTmp->DeclareVariable(QStringLiteral("uName"), oracle::otString);
        quTmp->DeclareVariable(QStringLiteral("zapUkaz"), oracle::otInteger);
        quTmp->SetVariable(QStringLiteral("uName"), quHistory->GetVariable(QStringLiteral("lastnik")));
        quTmp->SetVariable(QStringLiteral("zapUkaz"), slot);
        quTmp->Execute();
        setTransactionButtons(true);
        mmHistoryClick();
    });
}

// ---------------------------------------------------------------- plan and statistics

// The sheet's own rows of the shared plan table: its session id and number.
QString TfmWorkSheet::explainStatementId() const
{
    return QStringLiteral("QUVO_WS_%1_%2").arg(ORACLESid).arg(WorkStevec);
}

bool TfmWorkSheet::execTmpStatement(TOracleQuery &query)
{
    try {
        query.Execute();
        query.Close();
        return true;
    } catch (const EOracleError &) {
        showMessageDialog(m_texts->nizErrOn + query.SQL.Text(), mtError, msgButtons({mbOK}), 0);
        return false;
    }
}

void TfmWorkSheet::spExplainClick()
{
    if (hasPendingChanges(*currDataBase)) {
        showMessageDialog(m_texts->nizErrExp, mtError, msgButtons({mbOK}), 0);
        setTransactionButtons(true);
        return;
    }
    showPage(ui->tabExplain);
    guarded([&] {
        const QString id = explainStatementId();
        prepare(*quTmp, QStringLiteral("delete from quvo_util.quvo_plan_table where statement_id=:id"));
        quTmp->DeclareVariable(QStringLiteral("id"), oracle::otString);
        quTmp->SetVariable(QStringLiteral("id"), id);
        if (!execTmpStatement(*quTmp))
            return;
        prepare(*quTmp, QStringLiteral("EXPLAIN PLAN SET STATEMENT_ID = '%1' INTO QUVO_UTIL.QUVO_PLAN_TABLE FOR\r\n").arg(id)
                            + ui->meWork->lines().join(QStringLiteral("\r\n")));
        if (!execTmpStatement(*quTmp)) {
            currDataBase->Rollback();
            return;
        }
        prepare(*quExplain, QLatin1String(kExplainTree));
        quExplain->DeclareVariable(QStringLiteral("id"), oracle::otString);
        quExplain->SetVariable(QStringLiteral("id"), id);
        quExplain->Execute();
        ui->meExplain->clear();
        for (; !quExplain->Eof(); quExplain->Next())
            ui->meExplain->appendPlainText(quExplain->FieldAsString(QStringLiteral("zaporedje")));
        quExplain->Close();
        currDataBase->Commit();
        ui->meExplain->setFocus();
    });
}

bool TfmWorkSheet::readSessionIO(Counters &counters)
{
    if (!m_statisticsOn)
        return false;
    try {
        quStat->Close();
        quStat->DeleteVariables();
        quStat->DeclareVariable(QStringLiteral("sid"), oracle::otInteger);
        quStat->SetVariable(QStringLiteral("sid"), ORACLESid);
        quStat->Execute();
        for (int index = 0; index < int(counters.size()); ++index)
            counters[index] = quStat->Eof() ? 0 : quStat->FieldAsInteger(statisticColumn(index));
        quStat->Close();
        return true;
    } catch (const std::exception &) {
        showMessageDialog(m_texts->nizErrStat, mtError, msgButtons({mbOK}), 0);
        m_statisticsOn = false;
        ui->mmStatisticsView->setEnabled(false);
        ui->mmStatistics->setEnabled(false);
        ui->mmStatistics->setChecked(false);
        counters.fill(0);
        return false;
    }
}

void TfmWorkSheet::showStatistics()
{
    Counters after{};
    if (!readSessionIO(after))
        return;
    // Value labels in the page's order: block gets, consistent gets, physical reads,
    // consistent changes, block changes.
    const std::pair<QLabel *, int> rows[] = {{ui->laBlocks, 0}, {ui->laConsGets, 1}, {ui->laPhReads, 2},
                                             {ui->laConsChanges, 4}, {ui->laBlockChanges, 3}};
    for (const auto &[label, index] : rows)
        label->setText(QString::number(after[index] - m_before[index]));
    if (ui->mmStatistics->isChecked())
        showPage(ui->tabSesStat);
}

void TfmWorkSheet::mmStatisticsClick()
{
    // The action has toggled its check mark already.
    if (ui->mmStatistics->isChecked()) {
        showPage(ui->tabSesStat);
        return;
    }
    if (ui->pcResp->currentWidget() == ui->tabSesStat)
        showPageOfLastRun();
    else
        showPage(ui->tabSesStat);
}

void TfmWorkSheet::mmStatisticsViewClick()
{
    showPage(ui->tabSesStat);
}

void TfmWorkSheet::showPageOfLastRun()
{
    if (zadnjiEkran == QLatin1String("GRID"))
        showPage(ui->TabRespGrid);
    else if (zadnjiEkran == QLatin1String("MEMO"))
        showPage(ui->TabRespSQL);
    else
        showPage(ui->TabRespError);
}

// ---------------------------------------------------------------- transactions

void TfmWorkSheet::setTransactionButtons(bool on)
{
    ui->btCommit->setEnabled(on);
    ui->btRollback->setEnabled(on);
}

void TfmWorkSheet::dsDynWorkDataChange()
{
    const oracle::TDataSetState state = quDynWork->State();
    if ((state == oracle::dsEdit || state == oracle::dsInsert) && !ui->btCommit->isEnabled())
        setTransactionButtons(true);
}

void TfmWorkSheet::oNavigatorClick(int button)
{
    if (button == oracle::nbInsert || button == oracle::nbDelete || button == oracle::nbEdit)
        setTransactionButtons(true);
    else
        setTransactionButtons(hasPendingChanges(*currDataBase) || gridEditsPending());
}

bool TfmWorkSheet::gridEditsPending() const
{
    try {
        return quDynWork->Active() && quDynWork->CachedUpdates() && quDynWork->UpdatesPending();
    } catch (const std::exception &) {
        return false;
    }
}

void TfmWorkSheet::commitAll()
{
    quDynWork->CheckBrowseMode();
    if (gridEditsPending())
        currDataBase->ApplyUpdates({quDynWork}, true);
    currDataBase->Commit();
    setTransactionButtons(false);
}

// A rollback the server refused leaves the transaction, and its locks, where they were: the
// error goes to the caller and the buttons stay on.
void TfmWorkSheet::rollbackAll()
{
    try {
        quDynWork->Cancel();
        quDynWork->CancelUpdates();
    } catch (const std::exception &) {
        // The grid's edits go with the rows the rollback reads again.
    }
    currDataBase->Rollback();
    setTransactionButtons(false);
}

void TfmWorkSheet::btCommitClick()
{
    guarded([this] { commitAll(); });
}

void TfmWorkSheet::btRollbackClick()
{
    guarded([this] { rollbackAll(); });
}

void TfmWorkSheet::askAndEndTransaction()
{
    const int answer = showMessageDialog(m_texts->nizComCur, mtInformation, msgButtons({mbYes, mbNo}), 0);
    if (answer == mrYes)
        commitAll();
    else
        rollbackAll();
}

bool TfmWorkSheet::jeVTransakciji(const QString &database) const
{
    return currDataBase->LogonDatabase().toUpper() == database.toUpper() && ui->btCommit->isEnabled();
}

void TfmWorkSheet::mmQueryAllRecordsClick()
{
    quDynWork->SetQueryAllRecords(ui->mmQueryAllRecords->isChecked());
}

void TfmWorkSheet::mmQueryByExampleClick()
{
    guarded([&] {
        const bool on = ui->mmQueryByExample->isChecked();
        quDynWork->SetQBEMode(on);
        QList<oracle::TNavigateBtn> buttons = {oracle::nbInsert, oracle::nbDelete, oracle::nbEdit, oracle::nbRefresh};
        if (on)
            buttons << oracle::nbEnterQBE << oracle::nbExecuteQBE;
        ui->oNavigator->SetVisibleButtons(buttons);
        ui->oNavigator->setFixedWidth(on ? 156 : 104);
    });
}

// ---------------------------------------------------------------- own logon

void TfmWorkSheet::mmConnectClick()
{
    const bool asked = guarded([&] {
        if (currDataBase->Connected() && (hasPendingChanges(*currDataBase) || gridEditsPending()))
            askAndEndTransaction();
    });
    if (!asked || !m_host.logOn)
        return;
    tmpDataBase->SetThreadSafe(true);
    const bool loggedOn = m_host.logOn(*tmpDataBase, this, sCaption);
    // A failed or cancelled logon leaves the sheet where it was.
    if (!loggedOn) {
        if (currDataBase == tmpDataBase)
            ui->paSQLLeft->setEnabled(false);
        return;
    }
    guarded([&] {
        quDynWork->Close();
        attachGridModel(false);
        attachGridModel(true);
        quHistory->Close();
        quExplain->Close();
        pointDataSetsAt(*tmpDataBase);
        currDataBase = tmpDataBase;
        if (m_host.oracleVersion)
            ORACLEVersion = m_host.oracleVersion(*tmpDataBase);
        if (m_host.applyDateFormat)
            m_host.applyDateFormat(*tmpDataBase);
        setErrorQuery(ORACLEVersion);
        setToolTip(QString());
        readSessionId();
        if (ui->mmDBMS_Output->isChecked())
            m_serverOutput->Enable(kServerOutputBytes);
        m_ring.clear();
        loadHistory();
        ui->paSQLLeft->setEnabled(true);
        setTransactionButtons(false);
        showPage(ui->TabRespError);
    });
}

void TfmWorkSheet::mmDisconnectClick()
{
    guarded([&] {
        if (currDataBase->Connected())
            currDataBase->LogOff();
    });
    ui->paSQLLeft->setEnabled(false);
    setWindowTitle(sCaption);
    setToolTip(sCaption);
    showPage(ui->TabRespError);
}

void TfmWorkSheet::LargeRBONLINEClick()
{
    guarded([&] {
        if (QAction *largeRB = mainAction(QStringLiteral("mmActivateLargeRB"))) {
            largeRB->trigger();
            ui->LargeRBONLINE->setChecked(largeRB->isChecked());
        }
    });
}

// ---------------------------------------------------------------- keys, activation, closing

void TfmWorkSheet::keyPressEvent(QKeyEvent *event)
{
    if (isRunKey(*event)) {
        pTipkaF9 = true;
        spExeClick();
        return;
    }
    if (event->modifiers() == Qt::ControlModifier) {
        if (event->key() == Qt::Key_P)
            return spBackClick();
        if (event->key() == Qt::Key_N)
            return spNextClick();
    }
    if (event->modifiers() == (Qt::ControlModifier | Qt::KeypadModifier) && event->key() == Qt::Key_Plus)
        return miAdjustColumnsClick();
    QMainWindow::keyPressEvent(event);
}

// The sheet's keys win over the editor's own bindings.
bool TfmWorkSheet::eventFilter(QObject *watched, QEvent *event)
{
    // Focus that comes back from the combo's own drop-down is no entering: refilling then would
    // drop the item being chosen.
    if (watched == ui->cbTabela && event->type() == QEvent::FocusIn
        && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        cbTabelaEnter();
    if (watched == ui->meWork && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool ctrl = key->modifiers() == Qt::ControlModifier;
        if (isRunKey(*key) || (ctrl && (key->key() == Qt::Key_P || key->key() == Qt::Key_N))
            || (key->modifiers() == (Qt::ControlModifier | Qt::KeypadModifier) && key->key() == Qt::Key_Plus)) {
            keyPressEvent(key);
            return true;
        }
        if (ctrl && (key->key() == Qt::Key_T || key->key() == Qt::Key_D))
            return true;
    }
    if (watched == ui->meWork && event->type() == QEvent::KeyRelease) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_T) {
            ui->meWork->setText(QStringLiteral("SET TRANSACTION USE ROLLBACK SEGMENT ")
                                + m_context.settings.currLargeRBName);
            return true;
        }
        if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_D) {
            ui->meWork->clear();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfmWorkSheet::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TfmWorkSheet::FormActivate()
{
    if (QAction *largeRB = mainAction(QStringLiteral("mmActivateLargeRB")))
        ui->LargeRBONLINE->setChecked(largeRB->isChecked());
    ui->meWork->setFocus();
}

void TfmWorkSheet::closeEvent(QCloseEvent *event)
{
    if (m_worker) {
        stopWorker();
        workerFinished();
    }
    // A commit or rollback the server refused leaves the transaction, and its locks, open: the
    // sheet stays, so that the user neither believes the work saved nor loses the buttons that
    // end it.
    try {
        if (currDataBase->Connected() && (hasPendingChanges(*currDataBase) || ui->btCommit->isEnabled()))
            askAndEndTransaction();
    } catch (const std::exception &error) {
        showMessageDialog(m_texts->nizCloseForm + QLatin1Char('\n') + QString::fromUtf8(error.what()), mtError,
                          msgButtons({mbOK}), 0);
        setTransactionButtons(true);
        event->ignore();
        return;
    }
    if (m_host.sheetClosed)
        m_host.sheetClosed(WorkStevec);
    try {
        if (currDataBase != &m_context.session && currDataBase->Connected())
            currDataBase->LogOff();
    } catch (const std::exception &) {
        showMessageDialog(m_texts->nizCloseForm, mtError, msgButtons({mbOK}), 0);
    }
    event->accept();
}

// ---------------------------------------------------------------- helpers

bool TfmWorkSheet::guarded(const std::function<void()> &action)
{
    return runDbAction(*currDataBase, action, [this] { restoreAfterFailure(); });
}

void TfmWorkSheet::restoreAfterFailure()
{
    tiCas.stop();
    if (!m_worker) {
        releaseExecute();
        setSessionActionsEnabled(true);
    }
    if (!m_worker && !m_gridModel)
        attachGridModel(true);
}

void TfmWorkSheet::showPage(QWidget *page)
{
    ui->pcResp->setCurrentWidget(page);
}

QAction *TfmWorkSheet::mainAction(const QString &name) const
{
    return m_context.mainAction ? m_context.mainAction(name) : nullptr;
}
