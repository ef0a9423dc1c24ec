#include "sqldev/execScr.h"

#include "ui_execScr.h"

#include "app/batchLine.h"
#include "app/lastVersionStore.h"
#include "common/IDialogs.h"
#include "common/IGridUtils.h"
#include "common/dbAction.h"
#include "common/desktop.h"
#include "common/dialogService.h"
#include "common/paths.h"
#include "common/sharedOps.h"
#include "common/textFile.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleDataSetModel.h"
#include "oracle/oracleQuery.h"
#include "oracle/oracleSession.h"
#include "sqldev/scriptDb.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>

#include <exception>

TfmScript *fmScript = nullptr;

using namespace quvo;

namespace {

QList<TfmScript *> &openRunners()
{
    static QList<TfmScript *> runners;
    return runners;
}

// A row name no script can have: the first row shown is always loaded.
const QString kNoRowShown = QStringLiteral("\x01");

// The text filter calls a server function for every row; it is part of a statement only when
// a filter is given, so that listings without one do not depend on the function.
QString textFilterTerm(bool filtered, const QString &prefix)
{
    return filtered ? prefix + QStringLiteral("(:filter='A' or quvo_util.getMemoFiltExs(rowid,:filter) ='T')")
                    : QString();
}

QString orA(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("A") : text;
}

QString filterValue(const QString &text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("A") : text;
}

// Every title whole; a statement or error text no wider than a readable line of it.
void fitSearchColumns(QTableView &grid)
{
    AdjustGridColumns(&grid, 1, 0);
    const QFontMetrics metrics = grid.fontMetrics();
    const int textWidth = metrics.horizontalAdvance(QLatin1Char('x')) * 40;
    for (int column = 0; column < grid.model()->columnCount(); ++column) {
        const QString title = grid.model()->headerData(column, Qt::Horizontal).toString();
        if (title != QLatin1String("SCRIPT_CONT") && title != QLatin1String("SCRIPT_ERR"))
            continue;
        const int titleWidth = metrics.horizontalAdvance(title) + 2 * metrics.averageCharWidth();
        grid.setColumnWidth(column, qMax(titleWidth, qMin(grid.columnWidth(column), textWidth)));
    }
}

void declareStrings(oracle::TOracleDataSet &dataSet, const QStringList &names)
{
    dataSet.DeleteVariables();
    for (const QString &name : names)
        dataSet.DeclareVariable(name, oracle::otString);
}

void declareStrings(oracle::TOracleQuery &query, const QStringList &names)
{
    query.DeleteVariables();
    for (const QString &name : names)
        query.DeclareVariable(name, oracle::otString);
}

}  // namespace

void openErrorsWindow(const WindowContext &context)
{
    if (context.pressToolButton)
        context.pressToolButton(QStringLiteral("tbErrors"));
}

struct TfmScript::Texts {
    QString notExecuted = QStringLiteral("N - NOT EXECUTED");
    QString executed = QStringLiteral("X - EXECUTED");
    QString deleted = QStringLiteral("D - DELETED");
    QString errors = QStringLiteral("E - ERRORS");
    QString all = QStringLiteral("ALL");
    QString deletePermanent = QStringLiteral("DELETE (PERMANENT)?");
    QString statusReset = QStringLiteral("CHANGE STATUS TO NOT EXECUTED?");
    QString nothingChosen = QStringLiteral("THERE ARE NO CHOOSEN SCRIPTS !");
    QString deleteChosen = QStringLiteral("DELETE CHOOSEN SCRIPTS");
    QString noFile = QStringLiteral("No file defined!");
    QString missingFile = QStringLiteral(" DOESN'T  EXISTS !");
    QStringList statHeaders{QStringLiteral("Script"), QStringLiteral("User"), QStringLiteral("Date"),
                            QStringLiteral("OK"), QStringLiteral("Not Executed"), QStringLiteral("Errors"),
                            QStringLiteral("Deleted")};
};

// The progress panel of "Execute All", and the "&Stop" button between rows.
class TfmScript::RunView : public ScriptRunListener {
public:
    explicit RunView(TfmScript &window) : m_window(window) {}

    // A run that ends by an error shows the row it was on.
    ~RunView() override { flush(); }

    // Laying out and painting the statement text costs about what a short statement does, and
    // no one reads thousands of texts a second: the panel shows the row about to run at most
    // every 100 ms (always the first row), while "&Stop" is still seen after every row.
    void rowStarting(const PendingRow &row, int current) override
    {
        m_latest = row;
        m_latestCurrent = current;
        m_latestShown = false;
        if (m_lastShown.isValid() && !m_lastShown.hasExpired(kProgressIntervalMs))
            return;
        m_lastShown.start();
        flush();
        QCoreApplication::processEvents();
    }
    void rowFailed(const PendingRow &, int errors) override
    {
        m_window.ui->laErrors->setText(QString::number(errors));
    }
    bool stopRequested() override
    {
        QCoreApplication::processEvents();
        if (m_window.konec)
            flush();
        return m_window.konec;
    }
    // Shows the row that runs now, whatever the throttle skipped: the run pauses, stops,
    // shows a message or ends here.
    void flush()
    {
        if (m_latestShown)
            return;
        m_latestShown = true;
        Ui::TfmScript &ui = *m_window.ui;
        ui.meTekocaSkripta->setPlainText(m_latest.text);
        ui.laCurrent->setText(QString::number(m_latestCurrent));
        ui.laSkriptNumber->setText(QString::number(m_latest.counter));
    }

private:
    static constexpr qint64 kProgressIntervalMs = 100;

    TfmScript &m_window;
    QElapsedTimer m_lastShown;
    PendingRow m_latest;
    int m_latestCurrent = 0;
    bool m_latestShown = true;
};

TfmScript::TfmScript(const WindowContext &context, QWidget *parent)
    : QWidget(parent),
      ui(std::make_unique<Ui::TfmScript>()),
      m_texts(std::make_unique<Texts>()),
      m_context(context),
      m_settings(context.settings),
      m_session(context.session)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    fmScript = this;
    openRunners().append(this);

    quSkripte = new oracle::TOracleDataSet(this);
    quSkripte->setObjectName(QStringLiteral("quSkripte"));
    quSkripte->SetReadBuffer(100);
    quSkripte->SetLockingMode(oracle::lmLockImmediate);
    quSkripte->SetQueryAllRecords(false);
    quSkripte->SetCachedUpdates(true);
    quFind = new oracle::TOracleDataSet(this);
    quFind->setObjectName(QStringLiteral("quFind"));
    quFind->SetReadOnly(true);
    for (oracle::TOracleDataSet *dataSet : {quSkripte, quFind})
        dataSet->SetSession(&m_session);
    for (oracle::TOracleQuery **query :
         {&quDyn, &quAllFK, &quGetLong, &quAllScripts, &quFltScripts, &quStat, &quStevecUkazov, &quRowOutcome}) {
        *query = new oracle::TOracleQuery(this);
        (*query)->SetSession(&m_session);
    }
    m_rowsModel = new oracle::TOracleDataSetModel(quSkripte, this);
    m_rowsModel->SetDisplayLabel(QStringLiteral("SCRIPT_COUNTER"), QStringLiteral("COUNTER"));
    m_rowsModel->SetDisplayLabel(QStringLiteral("SCRIPT_STAT"), QStringLiteral("Stat"));
    ui->dbgSkripte->setModel(m_rowsModel);
    ui->dbgSkripte->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ui->dbgSkripte->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_findModel = new oracle::TOracleDataSetModel(quFind, this);
    ui->dbgSearch->setModel(m_findModel);
    ui->dbgSearch->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->meEnaSkripta->setVisible(false);
    ui->spltExec->setSizes({260, 720});

    tiClose.setInterval(1000);
    tiClose.setSingleShot(true);
    connect(&tiClose, &QTimer::timeout, this, &TfmScript::tiCloseTimer);

    connect(ui->tbOpenF, &QToolButton::clicked, this, &TfmScript::tbOpenFClick);
    connect(ui->btOpenFile, &QToolButton::clicked, this, &TfmScript::btOpenFileClick);
    connect(ui->btScriptPut, &QPushButton::clicked, this, &TfmScript::btScriptPutClick);
    connect(ui->edSkripta, &QLineEdit::editingFinished, this, &TfmScript::edSkriptaExit);
    connect(ui->edSkripta, &QLineEdit::textEdited, this, [this](const QString &text) {
        ui->edSkripta->setText(text.toUpper());
    });
    connect(ui->edDir, &QLineEdit::textChanged, this, &TfmScript::edDirChange);
    connect(ui->edNapaka, &QLineEdit::textEdited, this, [this](const QString &text) {
        ui->edNapaka->setText(text.toUpper());
    });
    connect(ui->meVse, &QPlainTextEdit::textChanged, this, &TfmScript::meVseChange);
    connect(ui->btSaveScript, &QPushButton::clicked, this, &TfmScript::btSaveScriptClick);
    connect(ui->tbRun, &QToolButton::clicked, this, &TfmScript::tbRunClick);
    connect(ui->spExecOne, &QToolButton::clicked, this, &TfmScript::spExecOneClick);
    connect(ui->spExecAllScript, &QToolButton::clicked, this, &TfmScript::spExecAllScriptClick);
    connect(ui->btStop, &QPushButton::clicked, this, &TfmScript::btStopClick);
    connect(ui->btCommit, &QPushButton::clicked, this, &TfmScript::btCommitClick);
    connect(ui->btRollback, &QPushButton::clicked, this, &TfmScript::btRollbackClick);
    connect(ui->spDelete, &QToolButton::clicked, this, &TfmScript::spDeleteClick);
    connect(ui->dbgSkripte, &QAbstractItemView::doubleClicked, this, &TfmScript::spDeleteClick);
    connect(ui->dbgSkripte, &QAbstractItemView::clicked, this, &TfmScript::dbgSkripteCellClick);
    connect(ui->sbNeizvedeno, &QToolButton::clicked, this, &TfmScript::sbNeizvedenoClick);
    connect(ui->spDeleteAll, &QToolButton::clicked, this, &TfmScript::spDeleteAllClick);
    connect(ui->cbAllScripts, &QComboBox::activated, this, &TfmScript::cbAllScriptsClick);
    connect(ui->cbAllScripts, &QComboBox::editTextChanged, this, &TfmScript::cbAllScriptsChange);
    for (QComboBox *types : {ui->cbShowType, ui->cbFIndStat, ui->cbStat})
        connect(types, &QComboBox::currentTextChanged, this, &TfmScript::cbShowTypeChange);
    connect(ui->spFltScript, &QToolButton::clicked, this, &TfmScript::spFltScriptClick);
    connect(ui->tbLargeRB, &QToolButton::clicked, this, &TfmScript::tbLargeRBClick);
    connect(ui->ToolButton2, &QToolButton::clicked, this, &TfmScript::ToolButton2Click);
    connect(ui->tbDeleteMore, &QToolButton::clicked, this, &TfmScript::tbDeleteMoreClick);
    connect(ui->btDelete, &QPushButton::clicked, this, &TfmScript::btDeleteClick);
    connect(ui->tbSearch, &QToolButton::clicked, this, &TfmScript::tbSearchClick);
    connect(ui->btFind, &QPushButton::clicked, this, &TfmScript::btFindClick);
    connect(ui->dbgSearch, &QAbstractItemView::doubleClicked, this, &TfmScript::dbgSearchDblClick);
    connect(quFind, &oracle::TOracleDataSet::afterScroll, this, [this] {
        const bool onRow = quFind->Active() && !quFind->IsEmpty();
        ui->meFindCont->setPlainText(onRow ? quFind->FieldByName(QStringLiteral("SCRIPT_CONT")).AsString() : QString());
        ui->meFindErr->setPlainText(onRow ? quFind->FieldByName(QStringLiteral("SCRIPT_ERR")).AsString() : QString());
    });
    connect(ui->tbStat, &QToolButton::clicked, this, &TfmScript::tbStatClick);
    connect(ui->btStatRefresh, &QPushButton::clicked, this, &TfmScript::btStatRefreshClick);
    connect(ui->btShowScript, &QPushButton::clicked, this, &TfmScript::btShowScriptClick);
    connect(ui->sgStat, &QTableWidget::cellDoubleClicked, this, &TfmScript::btShowScriptClick);
    connect(ui->tbExit, &QToolButton::clicked, this, &TfmScript::tbExitClick);

    auto *pmScripts = new QMenu(this);
    pmScripts->setObjectName(QStringLiteral("pmScripts"));
    QAction *deleteEntry = pmScripts->addAction(QStringLiteral("Delete"));
    deleteEntry->setObjectName(QStringLiteral("Delete1"));
    connect(deleteEntry, &QAction::triggered, this, &TfmScript::Delete1Click);
    ui->cbAllScripts->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->cbAllScripts, &QWidget::customContextMenuRequested, this,
            [this, pmScripts](const QPoint &at) { pmScripts->popup(ui->cbAllScripts->mapToGlobal(at)); });

    ui->cbAllScripts->installEventFilter(this);
    if (ui->cbAllScripts->lineEdit())
        ui->cbAllScripts->lineEdit()->installEventFilter(this);
    ui->dbgSkripte->installEventFilter(this);
    ui->meLong->installEventFilter(this);

    FormCreate();
}

TfmScript::~TfmScript()
{
    openRunners().removeAll(this);
    if (fmScript == this)
        fmScript = openRunners().isEmpty() ? nullptr : openRunners().last();
}

bool TfmScript::mayMainWindowClose()
{
    for (const TfmScript *runner : openRunners())
        if (!runner->threadNadaljuj)
            return false;
    return true;
}

// ------------------------------------------------------------------------------ failures

bool TfmScript::guarded(const std::function<void()> &action)
{
    return runDbAction(m_session, action, [this] { restoreAfterFailure(); });
}

// The window as it is between runs, whatever the failed action had started; what the server
// still holds uncommitted stays in the user's hands through "&Commit" and "&Rollback".
void TfmScript::restoreAfterFailure()
{
    const bool wasRunning = m_running;
    m_running = false;
    konec = true;
    p_napaka = true;
    try {
        if (quSkripte->Active())
            quSkripte->CancelUpdates();
    } catch (const std::exception &) {
        // A lost session leaves nothing to cancel on the server.
    }
    if (wasRunning || !ui->dbgSkripte->model())
        attachRowsGrid(true);
    if (wasRunning)
        showListView();
    ui->spExecAllScript->setEnabled(true);
    enDisButtons(threadNadaljuj);
    const bool pending = hasPendingChanges(m_session);
    ui->btCommit->setEnabled(pending);
    ui->btRollback->setEnabled(pending);
    m_result.failed = true;
    if (p_auto)
        tiClose.start();
}

// ------------------------------------------------------------------------------ creation

void TfmScript::FormCreate()
{
    brezVprasanja = false;
    zadnjaSkripta = kNoRowShown;
    threadNadaljuj = true;
    p_auto = false;
    ui->pcExec->setCurrentWidget(ui->tabEmpty);
    // The progress and the running statement belong to a run only.
    ui->paStat->setVisible(false);
    ui->meTekocaSkripta->setVisible(false);

    setLanguageTexts();
    if (m_context.texts.slovene)
        setWindowTitle(QStringLiteral("IZVAJANJE SKRIPT"));
    else
        setWindowTitle(windowTitle() + QStringLiteral("  (") + m_context.logon.user + u'@' + m_context.logon.server + u')');
    // The form's default and settings brought over from Windows name Windows folders.
    const QString folder = m_settings.currentScriptDir.isEmpty() ? ui->edDir->text() : m_settings.currentScriptDir;
    ui->edDir->setText(localScriptFolder(folder));

    readLargeRollbackStatus();
    guarded([this] { ui->laVerzija->setText(GetLastVer(m_settings)); });

    p_owner = aliJeVecInstacijNaTrenutniInstanci(m_context.logon.server);
    try {
        p_scriptDateOwner = scriptStoreHasOwnerColumns(m_session);
    } catch (const oracle::EOracleError &) {
        p_scriptDateOwner = false;
    }
    m_store = std::make_unique<ScriptStore>(
        m_session, ScriptStoreSettings{p_scriptDateOwner, m_context.hosted.active, m_context.texts.slovene});

    ui->sgStat->setColumnCount(7);
    ui->sgStat->setHorizontalHeaderLabels(m_texts->statHeaders);
    ui->sgStat->verticalHeader()->setVisible(false);
    guarded([this] { postaviSkripte(); });
}

void TfmScript::setLanguageTexts()
{
    Texts &t = *m_texts;
    const bool slovene = m_context.texts.slovene;
    if (slovene) {
        t.notExecuted = QStringLiteral("N - NEIZVRŠENI");
        t.executed = QStringLiteral("X - IZVRŠENI");
        t.deleted = QStringLiteral("D - BRISANI");
        t.errors = QStringLiteral("E - NAPAKE");
        t.all = QStringLiteral("VSI");
        t.deletePermanent = QStringLiteral("BRISANJE (DOKONČNO)?");
        t.statusReset = QStringLiteral("SPREMENI STATUS NA NEIZVRŠENO?");
        t.nothingChosen = QStringLiteral("NI IZBRANIH SKRIPT !");
        t.deleteChosen = QStringLiteral("BRISANJE IZBRANIH SKRIPT");
        t.noFile = QStringLiteral("Definiraj datoteko!");
        t.missingFile = QStringLiteral(" NE OBSTAJA !");
        t.statHeaders = {QStringLiteral("Skripta"), QStringLiteral("Uporabnik"), QStringLiteral("Datum"),
                         QStringLiteral("OK"), QStringLiteral("Neizvedene"), QStringLiteral("Napake"),
                         QStringLiteral("Brisane")};
    }
    const QStringList entries{t.notExecuted, t.executed, t.deleted, t.errors, allEntry()};
    for (QComboBox *types : {ui->cbShowType, ui->cbFIndStat, ui->cbStat}) {
        const QSignalBlocker blocker(types);
        types->clear();
        types->addItems(entries);
    }
    setShowTypeText(QStringLiteral("NOT EXECUTED"));
    {
        const QSignalBlocker blocker(ui->cbStat);
        ui->cbStat->setEditText(t.all);
    }
    {
        const QSignalBlocker blocker(ui->cbFIndStat);
        ui->cbFIndStat->setEditText(t.notExecuted);
    }
    if (!slovene)
        return;
    ui->btDelete->setText(t.deleteChosen);
    ui->btStop->setText(m_context.texts.nizStop.isEmpty() ? ui->btStop->text() : m_context.texts.nizStop);
    ui->btCommit->setText(m_context.texts.nizCommit.isEmpty() ? ui->btCommit->text() : m_context.texts.nizCommit);
    ui->btRollback->setText(m_context.texts.nizRollback.isEmpty() ? ui->btRollback->text() : m_context.texts.nizRollback);
    ui->tbOpenF->setToolTip(QStringLiteral("Odpri datoteko"));
    ui->tbRun->setToolTip(QStringLiteral("Izvedi"));
    ui->tbLargeRB->setToolTip(QStringLiteral("Velik RB ONLINE"));
    ui->ToolButton2->setToolTip(QStringLiteral("Napake"));
    ui->tbExit->setToolTip(QStringLiteral("Izhod"));
    ui->cbAllScripts->setToolTip(QStringLiteral("Delete - brisanje izbrane skripte"));
    ui->spExecOne->setToolTip(QStringLiteral("Izvedi trenutno skripto"));
    ui->spExecAllScript->setToolTip(QStringLiteral("Izvedi vse skripte"));
    ui->sbNeizvedeno->setToolTip(QStringLiteral("Postavi status neizvedeno na vseh izbranih skriptah"));
    ui->spDelete->setToolTip(QStringLiteral("Postavi status brisan na trenutni skripti"));
    ui->spDeleteAll->setToolTip(QStringLiteral("Postavi status brisan na vse izbranih skriptah"));
    ui->edFilter->setToolTip(QStringLiteral("Filter na skripte"));
    ui->edNapaka->setToolTip(QStringLiteral("Filter na napake"));
    ui->laActive->setText(QStringLiteral("Aktivna skripta:"));
    ui->laNapaka->setText(QStringLiteral("Flt/Napaka"));
    ui->spFltScript->setText(QStringLiteral("Osveži"));
    ui->laSkripta->setText(QStringLiteral("Skripta:"));
    ui->btScriptPut->setText(QStringLiteral("Shrani v tabelo"));
    ui->btSaveScript->setText(QStringLiteral("Shrani skripto"));
    ui->tbDeleteMore->setToolTip(QStringLiteral("Brisanje skript"));
    ui->cbStopOnError->setText(QStringLiteral("Stop na nap."));
    ui->cbThread->setText(QStringLiteral("ozadje"));
    ui->cbMess->setText(QStringLiteral("Spor"));
    ui->laShowType->setText(QStringLiteral(" Tip:"));
    ui->laCurrentCap->setText(QStringLiteral("Trenutna"));
    ui->laErrorsCap->setText(QStringLiteral("Napaka"));
    ui->laSkriptNumberCap->setText(QStringLiteral("Številka skripte:"));
    ui->laLastVersion->setText(QStringLiteral("Zadnja verzija:"));
    ui->cbN->setText(QStringLiteral("Skripte z neizvršenimi ukazi"));
    ui->cbE->setText(QStringLiteral("Skripte z ukazi z napakami"));
    ui->cbD->setText(QStringLiteral("Skripte z brisanimi ukazi"));
    ui->laStatScript->setText(QStringLiteral("Filter za ime skripte:"));
    ui->btStatRefresh->setText(QStringLiteral("&Osveži"));
    ui->btShowScript->setText(QStringLiteral("Prikaži skripto"));
    setSloveneToolBarAndSearchTexts();
}

// Captions that have no Slovene text of their own above, so that no English word is left.
void TfmScript::setSloveneToolBarAndSearchTexts()
{
    ui->tbOpenF->setText(QStringLiteral("Odpri"));
    ui->tbRun->setText(QStringLiteral("Izvedi"));
    ui->tbSearch->setText(QStringLiteral("Iskanje"));
    ui->tbSearch->setToolTip(QStringLiteral("Iskanje"));
    ui->tbStat->setText(QStringLiteral("Statistika"));
    ui->tbStat->setToolTip(QStringLiteral("Statistika"));
    ui->tbLargeRB->setText(QStringLiteral("Velik RB"));
    ui->ToolButton2->setText(QStringLiteral("Napake"));
    ui->tbDeleteMore->setText(QStringLiteral("Brisanje skript"));
    ui->tbExit->setText(QStringLiteral("Izhod"));
    ui->laStat->setText(QStringLiteral("Tip: "));
    ui->laFindStat->setText(QStringLiteral("Tip:"));
    ui->laFindScript->setText(QStringLiteral("Filter skript:"));
    ui->laFindFlt->setText(QStringLiteral("Filter besedila:"));
    ui->laFindErr->setText(QStringLiteral("Flt/Napaka:"));
    ui->btFind->setText(QStringLiteral("&Osveži"));
    ui->spExecOne->setText(QStringLiteral("Izvedi eno"));
    ui->spExecAllScript->setText(QStringLiteral("Izvedi vse"));
    ui->spDeleteAll->setText(QStringLiteral("Briši"));
    ui->laStevecCap->setText(QStringLiteral("Za izvedbo:"));
}

void TfmScript::readLargeRollbackStatus()
{
    QString status = QStringLiteral("OFFLINE");
    try {
        oracle::TOracleQuery quLargerb;
        quLargerb.SetSession(&m_session);
        quLargerb.SQL.SetText(QStringLiteral("select * from v$rollstat  where usn in\n"
                                             " (select usn  from v$rollname where name=:largeRB)"));
        quLargerb.DeclareVariable(QStringLiteral("largeRB"), oracle::otString);
        quLargerb.SetVariable(QStringLiteral("largeRB"), m_settings.currLargeRBName);
        quLargerb.Execute();
        if (!quLargerb.Eof() && quLargerb.FieldIndex(QStringLiteral("STATUS")) >= 0
            && quLargerb.FieldAsString(QStringLiteral("STATUS")) == QLatin1String("ONLINE"))
            status = QStringLiteral("ONLINE");
    } catch (const oracle::EOracleError &) {
        // A server without rollback segment views has no large segment to report.
    }
    ui->laLargeRBStat->setText(status);
}

void TfmScript::postaviSkripte()
{
    const QString hint = QStringLiteral("/*+ INDEX(quvo_exs, QUVO_EX1)*/ ");
    if (ownerFilter()) {
        quAllScripts->SQL.SetText(QStringLiteral(" select script_name,count(*) from quvo_util.quvo_exs   "
                                                 "where script_owner=:upor group by script_name "
                                                 "order by script_name desc"));
        declareStrings(*quAllScripts, {QStringLiteral("upor")});
        quAllScripts->SetVariable(QStringLiteral("upor"), ownerForRows());
    } else {
        quAllScripts->SQL.SetText(QStringLiteral(" select  ") + hint
                                  + QStringLiteral("script_name,count(*) from quvo_util.quvo_exs "
                                                   "group by script_name order by script_name desc"));
        quAllScripts->DeleteVariables();
    }
    fillScriptList();
}

QString TfmScript::allEntry() const
{
    return QStringLiteral("A - ") + m_texts->all;
}

QString TfmScript::statusEntry(QChar status) const
{
    switch (status.unicode()) {
    case u'N': return m_texts->notExecuted;
    case u'X': return m_texts->executed;
    case u'D': return m_texts->deleted;
    case u'E': return m_texts->errors;
    default: return allEntry();
    }
}

QString TfmScript::ownerForRows() const
{
    return m_context.logon.user.toUpper();
}

void TfmScript::setShowTypeText(const QString &text)
{
    const QSignalBlocker blocker(ui->cbShowType);
    ui->cbShowType->setEditText(text);
}

void TfmScript::fillScriptList()
{
    QStringList names;
    quAllScripts->Execute();
    for (; !quAllScripts->Eof(); quAllScripts->Next())
        names.append(quAllScripts->FieldAsString(0));
    quAllScripts->Close();
    const QSignalBlocker blocker(ui->cbAllScripts);
    const QString text = ui->cbAllScripts->currentText();
    ui->cbAllScripts->clear();
    ui->cbAllScripts->addItems(names);
    ui->cbAllScripts->setEditText(text);
}

// ------------------------------------------------------------------------------ activation

bool TfmScript::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QWidget::event(event);
}

void TfmScript::FormActivate()
{
    guarded([&] {
        if (!m_running && !m_autoStarted)
            p_napaka = false;
        if (QAction *largeRB = mainAction(QStringLiteral("mmActivateLargeRB")))
            ui->tbLargeRB->setChecked(largeRB->isChecked());
        napolniSkriptoIzTabele();
    });
}

void TfmScript::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Automatic mode starts once the window is up, not on an activation that an offscreen or
    // busy desktop may never send.
    if (p_auto && !m_autoStarted) {
        m_autoStarted = true;
        QMetaObject::invokeMethod(this, &TfmScript::runAutomatic, Qt::QueuedConnection);
    }
}

void TfmScript::runAutomatic()
{
    guarded([&] {
        if (m_store->countRows(m_settings.currentScript.toUpper(), ownerForRows()) > 0) {
            tiClose.start();
            return;
        }
        if (!openScriptFile()) {
            // Fails once: the batch sees the failure and the window goes.
            showError(m_settings.currentScriptDir.isEmpty() && ui->edDir->text().isEmpty()
                          ? m_texts->noFile
                          : currFile + QStringLiteral(".sql ") + m_texts->missingFile,
                      windowTitle(), this);
            p_napaka = true;
            m_result.failed = true;
            tiClose.start();
            return;
        }
        if (!putScript()) {
            p_napaka = true;
            m_result.failed = true;
            tiClose.start();
            return;
        }
        if (p_auto) {
            tbRunClick();
            spExecAllScriptClick();
        }
        // After a failed run as well: the opener reads the outcome when the window closes.
        tiClose.start();
    });
}

// ------------------------------------------------------------------------------ files

bool TfmScript::loadFile(const QString &path)
{
    try {
        const TextFileContent content = readTextFile(resolveScriptFile(path));
        ui->meVse->setPlainText(content.lines.join(u'\n'));
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

bool TfmScript::openScriptFile()
{
    ui->btScriptPut->setEnabled(false);
    currFile = ui->edDir->text() + u'/' + ui->edSkripta->text();
    if (!ui->edDir->text().isEmpty() && !ui->edSkripta->text().isEmpty() && loadFile(currFile + QStringLiteral(".sql"))) {
        ui->btScriptPut->setEnabled(true);
        return true;
    }
    if (p_auto)
        return false;
    const QString chosen = askOpenFile(windowTitle(), ui->edDir->text(),
                                       QStringLiteral("SQL files (*.sql);;All files (*)"), this);
    if (chosen.isEmpty())
        return false;
    currFile = chosen;
    const FileAndFolder parts = FileDirName(chosen);
    m_settings.currentScript = parts.fileName;
    m_settings.currentScriptDir = parts.folder;
    if (!loadFile(chosen))
        return false;
    const int separator = qMax(chosen.lastIndexOf(u'/'), chosen.lastIndexOf(u'\\'));
    if (separator < 0) {
        ui->edSkripta->setText(chosen.toUpper());
    } else {
        ui->edDir->setText(chosen.left(separator));
        const QString name = chosen.mid(separator + 1);
        ui->edSkripta->setText(name.left(name.size() - 4).toUpper());
    }
    m_settings.currentScript = ui->edSkripta->text();
    ui->btScriptPut->setEnabled(true);
    return true;
}

void TfmScript::tbOpenFClick()
{
    ui->paGlava->setVisible(true);
    ui->pcExec->setCurrentWidget(ui->tabOpenFile);
}

void TfmScript::btOpenFileClick()
{
    openScriptFile();
    ui->btSaveScript->setEnabled(false);
}

void TfmScript::edSkriptaExit()
{
    m_settings.currentScript = ui->edSkripta->text();
}

void TfmScript::edDirChange()
{
    m_settings.currentScriptDir = ui->edDir->text();
}

void TfmScript::meVseChange()
{
    ui->btSaveScript->setEnabled(true);
    if (!ui->meVse->toPlainText().isEmpty())
        ui->btScriptPut->setEnabled(true);
}

void TfmScript::btSaveScriptClick()
{
    if (currFile.isEmpty()) {
        showInformation(m_texts->noFile, windowTitle(), this);
        return;
    }
    QString path = currFile.endsWith(QStringLiteral(".sql"), Qt::CaseInsensitive) ? currFile
                                                                                   : currFile + QStringLiteral(".sql");
    path = resolveScriptFile(path);
    TextFileContent content;
    try {
        content = readTextFile(path);
    } catch (const std::exception &) {
        // A file that is gone is written anew in the usual form.
    }
    content.lines = ui->meVse->toPlainText().split(u'\n');
    try {
        writeTextFile(path, content);
    } catch (const std::exception &error) {
        showError(QString::fromUtf8(error.what()), windowTitle(), this);
        return;
    }
    showInformation(m_context.texts.nizDone.isEmpty() ? QStringLiteral("Done") : m_context.texts.nizDone, windowTitle(), this);
    ui->btSaveScript->setEnabled(false);
}

// ------------------------------------------------------------------------------ put

void TfmScript::btScriptPutClick()
{
    guarded([&] {
        putScript();
    });
}

bool TfmScript::putScript()
{
    if (m_settings.currentScript.isEmpty())
        m_settings.currentScript = ui->edSkripta->text();
    const QString name = m_settings.currentScript.toUpper();

    ScriptParserOptions options;
    options.hostedInstallation = m_context.hosted.active;
    options.hostedUsers = {m_context.hosted.userAsZelk, m_context.hosted.userAsPorvik};
    options.hostAudit = !m_context.hosted.hostAudit.isEmpty() && m_context.hosted.hostAudit != QLatin1String("N");
    const QStringList lines = ui->meVse->toPlainText().split(u'\n');

    const PutResult result = m_store->put(name, ownerForRows(), lines, options, p_auto);
    if (!result.message.isEmpty()) {
        if (result.status == PutStatus::InsertFailed || result.status == PutStatus::TooManyVariables)
            showError(result.message, windowTitle(), this);
        else
            showInformation(result.message, windowTitle(), this);
    }
    if (result.status != PutStatus::Stored)
        return false;

    fillScriptList();
    {
        const QSignalBlocker blocker(ui->cbAllScripts);
        ui->cbAllScripts->setEditText(name);
    }
    m_settings.currentScript = name;
    zadnjaSkripta = kNoRowShown;
    tbRunClick();
    ShraniLastVer(m_settings, name, monitorIniPath());
    return true;
}

// ------------------------------------------------------------------------------ listing

void TfmScript::tbRunClick()
{
    guarded([&] {
        ui->pcExec->setCurrentWidget(ui->tabExec);
        ui->paGlava->setVisible(true);
        btRefreshClick();
    });
}

void TfmScript::openRows(const QString &status)
{
    const bool textFilter = filterValue(ui->edFilter->text()) != QLatin1String("A");
    QString sql = QStringLiteral("SELECT exs.*,exs.rowid FROM QUVO_UTIL.QUVO_EXS exs WHERE ");
    if (ownerFilter())
        sql += QStringLiteral("  (:lastnik='*' or SCRIPT_OWNER=:lastnik) and ");
    sql += QStringLiteral("  SCRIPT_NAME=:SKRIPTA AND   (:stat ='A' or SCRIPT_STAT=:stat) AND "
                          "  (:napaka='A' or  instr( upper(script_err),:napaka)<>0 ) ")
           + textFilterTerm(textFilter, QStringLiteral("  AND   "))
           + QStringLiteral(" ORDER BY SCRIPT_COUNTER");
    quSkripte->Close();
    quSkripte->SQL.SetText(sql);
    declareStrings(*quSkripte, {QStringLiteral("lastnik"), QStringLiteral("SKRIPTA"), QStringLiteral("stat"),
                                QStringLiteral("napaka"), QStringLiteral("filter")});
    quSkripte->SetVariable(QStringLiteral("lastnik"), ownerForRows());
    quSkripte->SetVariable(QStringLiteral("SKRIPTA"), m_settings.currentScript);
    quSkripte->SetVariable(QStringLiteral("stat"), status);
    quSkripte->SetVariable(QStringLiteral("napaka"), orA(ui->edNapaka->text()));
    quSkripte->SetVariable(QStringLiteral("filter"), filterValue(ui->edFilter->text()));
    quSkripte->Open();
    hideGridColumns();
}

void TfmScript::hideGridColumns()
{
    for (int column = 0; column < m_rowsModel->columnCount(); ++column) {
        const QString field = quSkripte->FieldDef(column).name.toUpper();
        ui->dbgSkripte->setColumnHidden(column, field != QLatin1String("SCRIPT_COUNTER")
                                                    && field != QLatin1String("SCRIPT_STAT"));
    }
    ui->dbgSkripte->resizeColumnsToContents();
}

void TfmScript::attachRowsGrid(bool attach)
{
    // Every model change gives the view a new selection model; the old one is ours to free.
    QItemSelectionModel *previous = ui->dbgSkripte->selectionModel();
    ui->dbgSkripte->setModel(attach ? static_cast<QAbstractItemModel *>(m_rowsModel) : nullptr);
    if (previous != ui->dbgSkripte->selectionModel())
        delete previous;
    if (attach)
        hideGridColumns();
}

void TfmScript::btRefreshClick()
{
    quSkripte->Close();
    if (!m_settings.currentScript.isEmpty())
        openRows(ui->cbShowType->currentText().left(1).toUpper());
    zadnjaSkripta = kNoRowShown;
    napolniSkriptoIzTabele();
}

void TfmScript::napolniSkriptoIzTabele()
{
    // Without a row nothing is the current one: no earlier row's text stays beside the list.
    if (!quSkripte->Active() || quSkripte->IsEmpty()) {
        ui->dbmError->clear();
        ui->meLong->clear();
        zadnjaSkripta = kNoRowShown;
        return;
    }
    ui->dbmError->setPlainText(quSkripte->FieldByName(QStringLiteral("SCRIPT_ERR")).AsString());
    const QString key = quSkripte->FieldByName(QStringLiteral("SCRIPT_NAME")).AsString()
                        + quSkripte->FieldByName(QStringLiteral("SCRIPT_COUNTER")).AsString();
    if (key == zadnjaSkripta)
        return;
    zadnjaSkripta = key;
    LongTextReader reader(*quGetLong);
    ui->meLong->setPlainText(currentScriptText(*quSkripte, reader));
}

void TfmScript::dbgSkripteCellClick()
{
    guarded([&] {
        napolniSkriptoIzTabele();
    });
}

void TfmScript::showListView()
{
    ui->dbgSkripte->setVisible(true);
    ui->meLong->setVisible(true);
    ui->dbmError->setVisible(true);
    ui->meTekocaSkripta->setVisible(false);
    ui->paStat->setVisible(false);
    ui->btStop->setEnabled(false);
    QApplication::restoreOverrideCursor();
}

void TfmScript::showRunView()
{
    ui->dbgSkripte->setVisible(false);
    // Detached, the grid does not follow every record the run moves to.
    attachRowsGrid(false);
    ui->laCurrent->clear();
    ui->laSkriptNumber->clear();
    ui->laErrors->clear();
    ui->paStat->setVisible(true);
    ui->meTekocaSkripta->setVisible(true);
    ui->meLong->setVisible(false);
    ui->dbmError->setVisible(false);
}

void TfmScript::cbShowTypeChange()
{
    guarded([&] {
        setShowTypeText(ui->cbShowType->currentText().toUpper());
        showListView();
        btRefreshClick();
    });
}

// ------------------------------------------------------------------------------ execution

ScriptRunOptions TfmScript::runOptions()
{
    ScriptRunOptions options;
    options.path = ui->cbThread->isChecked() ? RunPath::Worker : RunPath::UserInterface;
    options.hostedInstallation = m_context.hosted.active;
    options.hostedUsers = {m_context.hosted.userAsZelk, m_context.hosted.userAsPorvik};
    options.logonUser = ownerForRows();
    options.slovene = m_context.texts.slovene;
    options.workerRunning = [this](bool workerRuns) {
        threadNadaljuj = !workerRuns;
        enDisButtons(!workerRuns);
    };
    return options;
}

void TfmScript::enDisButtons(bool enabled)
{
    for (QWidget *control : std::initializer_list<QWidget *>{
             ui->spExecOne, ui->spExecAllScript, ui->cbShowType, ui->sbNeizvedeno, ui->spDelete,
             ui->spDeleteAll, ui->cbAllScripts, ui->dbgSkripte, ui->spFltScript})
        control->setEnabled(enabled);
}

void TfmScript::spExecAllScriptClick()
{
    guarded([&] {
        if (m_running)
            return;
        m_running = true;
        ui->spExecAllScript->setEnabled(false);
        showRunView();
        konec = false;
        ui->btStop->setEnabled(true);

        const bool textFilter = filterValue(ui->edFilter->text()) != QLatin1String("A");
        quStevecUkazov->SQL.SetText(QStringLiteral("SELECT count(*) stevec FROM QUVO_UTIL.QUVO_EXS \n"
                                                   "    WHERE SCRIPT_NAME=:SKRIPTA AND\n"
                                                   "                  (:stat ='A' or SCRIPT_STAT=:stat) AND\n"
                                                   "           (:napaka='A' or  instr(script_err,:napaka)<>0 ) ")
                                    + (ownerFilter() ? QStringLiteral(" AND SCRIPT_OWNER=:lastnik ") : QString())
                                    + textFilterTerm(textFilter, QStringLiteral("  AND \n           ")));
        declareStrings(*quStevecUkazov, {QStringLiteral("SKRIPTA"), QStringLiteral("stat"), QStringLiteral("napaka"),
                                         QStringLiteral("filter"), QStringLiteral("lastnik")});
        quStevecUkazov->SetVariable(QStringLiteral("SKRIPTA"), ui->cbAllScripts->currentText());
        quStevecUkazov->SetVariable(QStringLiteral("stat"), QStringLiteral("N"));
        quStevecUkazov->SetVariable(QStringLiteral("napaka"), orA(ui->edNapaka->text()));
        quStevecUkazov->SetVariable(QStringLiteral("filter"), filterValue(ui->edFilter->text()));
        quStevecUkazov->SetVariable(QStringLiteral("lastnik"), ownerForRows());
        quStevecUkazov->Execute();
        ui->laStevec->setText(quStevecUkazov->FieldAsString(0));
        quStevecUkazov->Close();

        openRows(QStringLiteral("N"));
        // An open cursor would hold its read snapshot through every commit of the run.
        quSkripte->FetchAll();
        setShowTypeText(ui->cbShowType->itemText(0));
        QCoreApplication::processEvents();

        DbStatementRunner runner(*quDyn);
        DbForeignKeyLookup foreignKeys(*quAllFK);
        LongTextReader reader(*quGetLong);
        ScriptExecutor executor(runner, foreignKeys, runOptions());
        ScriptRunLoop loop(executor);
        DataSetPendingRows rows(*quSkripte, reader);
        DataSetOutcomeWriter writer(*quSkripte, *quRowOutcome, false);
        RunView view(*this);
        RunSettings settings;
        settings.breakOnError = ui->cbStopOnError->isChecked();
        settings.showMessages = ui->cbMess->isChecked();
        settings.automatic = p_auto;

        const RunSummary summary = loop.executeAll(rows, writer, settings, view);
        view.flush();
        // The run wrote its outcomes past the records: read them again before the grid is back on
        // them (a refresh resets the grid's columns, so they are chosen again after it).
        if (quSkripte->Active())
            quSkripte->Refresh();
        attachRowsGrid(true);

        if (!summary.abortMessage.isEmpty() || summary.brokeOnError) {
            konec = true;
            if (!summary.abortMessage.isEmpty())
                showError(summary.abortMessage, windowTitle(), this);
            else if (!summary.errorMessage.isEmpty()) {
                // The server's error under the statement (which ends with its line end) tells
                // why, on the screen as in the scheduler's log.
                const QString message = summary.errorDetail.isEmpty()
                                            ? summary.errorMessage
                                            : summary.errorMessage + QStringLiteral("\r\n") + summary.errorDetail;
                showMessageDialog(message, mtConfirmation, msgButtons({mbYes}), 0);
            }
            showListView();
            p_napaka = true;
            m_result.failed = true;
        } else {
            showListView();
            m_session.Commit();
            ui->btCommit->setEnabled(false);
            ui->btRollback->setEnabled(false);
            // Any row that ended with an error makes the run a failure for the caller.
            m_result.failed = summary.failed;
            if (summary.clearAutomatic)
                p_auto = false;
            if (!summary.finalMessage.isEmpty())
                showMessagePoSQL(summary.finalMessage);
            ui->edSkripta->clear();
        }
        ui->spExecAllScript->setEnabled(true);
        m_running = false;
        zadnjaSkripta = kNoRowShown;
        napolniSkriptoIzTabele();
    });
}

void TfmScript::spExecOneClick()
{
    guarded([&] {
        if (m_running)
            return;
        m_running = true;
        std::optional<PendingRow> row;
        LongTextReader reader(*quGetLong);
        if (quSkripte->Active() && !quSkripte->IsEmpty()
            && !quSkripte->FieldByName(QStringLiteral("SCRIPT_NAME")).AsString().isEmpty()) {
            napolniSkriptoIzTabele();
            row = PendingRow{int(quSkripte->FieldByName(QStringLiteral("SCRIPT_COUNTER")).AsInteger()),
                             currentScriptText(*quSkripte, reader)};
        }
        DbStatementRunner runner(*quDyn);
        DbForeignKeyLookup foreignKeys(*quAllFK);
        ScriptExecutor executor(runner, foreignKeys, runOptions());
        ScriptRunLoop loop(executor);
        DataSetOutcomeWriter writer(*quSkripte, *quRowOutcome);
        const ScriptRunLoop::SingleResult result = loop.executeOne(row, writer);
        m_running = false;
        if (!result.abortMessage.isEmpty())
            showError(result.abortMessage, windowTitle(), this);
        showMessagePoSQL(result.message);
        m_session.Commit();
        ui->btCommit->setEnabled(false);
        ui->btRollback->setEnabled(false);
        napolniSkriptoIzTabele();
    });
}

void TfmScript::btStopClick()
{
    konec = true;
}

void TfmScript::showMessagePoSQL(const QString &text)
{
    QApplication::restoreOverrideCursor();
    showInformation(text, windowTitle(), this);
}

// ------------------------------------------------------------------------------ row edits

void TfmScript::btCommitClick()
{
    guarded([&] {
        m_session.Commit();
        ui->btCommit->setEnabled(false);
        ui->btRollback->setEnabled(false);
    });
}

void TfmScript::btRollbackClick()
{
    guarded([&] {
        if (quSkripte->Active())
            quSkripte->CancelUpdates();
        m_session.Rollback();
        ui->btCommit->setEnabled(false);
        ui->btRollback->setEnabled(false);
        btRefreshClick();
    });
}

void TfmScript::editCurrentRow(const std::function<void()> &change)
{
    if (!quSkripte->Active() || quSkripte->IsEmpty())
        return;
    quSkripte->Edit();
    change();
    quSkripte->Post();
    m_session.ApplyUpdates({quSkripte}, true);
    quSkripte->RefreshRecord();
}

void TfmScript::spDeleteClick()
{
    guarded([&] {
        editCurrentRow([this] {
            oracle::TField status = quSkripte->FieldByName(QStringLiteral("SCRIPT_STAT"));
            status.SetValue(status.AsString() == QLatin1String("D") ? QStringLiteral("N") : QStringLiteral("D"));
        });
        ui->btCommit->setEnabled(true);
        ui->btRollback->setEnabled(true);
    });
}

void TfmScript::meLongEnter()
{
    tekocaScr = ui->meLong->toPlainText();
}

void TfmScript::meLongExit()
{
    guarded([&] {
        const QString text = ui->meLong->toPlainText();
        if (text == tekocaScr)
            return;
        tekocaScr = text;
        editCurrentRow([this, &text] {
            QString stored = text;
            stored.replace(u'\n', QStringLiteral("\r\n"));
            quSkripte->FieldByName(QStringLiteral("SCRIPT_CONT")).SetValue(stored);
        });
    });
}

void TfmScript::sbNeizvedenoClick()
{
    guarded([&] {
        // Only Yes resets; closing the question does nothing.
        if (showMessageDialog(m_texts->statusReset, mtConfirmation, msgButtons({mbYes, mbNo}), 0) != mrYes)
            return;
        oracle::TOracleQuery reset;
        reset.SetSession(&m_session);
        reset.SQL.SetText(QStringLiteral("update  QUVO_UTIL.QUVO_EXS set script_stat='N',script_err=''  "
                                         "where  SCRIPT_NAME=:skripta")
                          + (ownerFilter() ? QStringLiteral(" and SCRIPT_OWNER=:upor") : QString()));
        declareStrings(reset, {QStringLiteral("skripta"), QStringLiteral("upor")});
        reset.SetVariable(QStringLiteral("skripta"), ui->cbAllScripts->currentText());
        reset.SetVariable(QStringLiteral("upor"), ownerForRows());
        reset.Execute();
        // Kept uncommitted: the next commit (a row run or "&Commit") makes it permanent.
        ui->btCommit->setEnabled(true);
        ui->btRollback->setEnabled(true);
        btRefreshClick();
    });
}

void TfmScript::deleteScriptRows(const QString &name)
{
    oracle::TOracleQuery remove;
    remove.SetSession(&m_session);
    remove.SQL.SetText(QStringLiteral("DELETE QUVO_UTIL.QUVO_EXS WHERE SCRIPT_NAME=:skripta")
                       + (ownerFilter() ? QStringLiteral(" and SCRIPT_OWNER=:upor") : QString()));
    declareStrings(remove, {QStringLiteral("skripta"), QStringLiteral("upor")});
    remove.SetVariable(QStringLiteral("skripta"), name);
    remove.SetVariable(QStringLiteral("upor"), ownerForRows());
    remove.Execute();
}

void TfmScript::spDeleteAllClick()
{
    guarded([&] {
        if (!brezVprasanja
            && showMessageDialog(m_texts->deletePermanent, mtConfirmation, msgButtons({mbYes, mbNo}), 0) != mrYes)
            return;
        ui->edFilter->clear();
        if (ui->cbShowType->currentText().startsWith(u'A')) {
            deleteScriptRows(m_settings.currentScript);
            btRefreshClick();
            m_session.Commit();
            fillScriptList();
            ui->cbAllScripts->setFocus();
            return;
        }
        if (!quSkripte->Active())
            return;
        quSkripte->FetchAll();
        quSkripte->First();
        while (!quSkripte->IsEmpty())
            quSkripte->Delete();
        m_session.ApplyUpdates({quSkripte}, true);
    });
}

void TfmScript::cbAllScriptsKeyDown()
{
    guarded([&] {
        setShowTypeText(allEntry());
        const QString text = ui->cbAllScripts->currentText();
        if (text.isEmpty() || ui->cbAllScripts->findText(text, Qt::MatchFixedString) < 0) {
            showInformation(QStringLiteral("NI IZBRANEGA"), windowTitle(), this);
            return;
        }
        m_settings.currentScript = text.toUpper();
        {
            const QSignalBlocker blocker(ui->cbAllScripts);
            ui->cbAllScripts->setEditText(m_settings.currentScript);
        }
        spDeleteAllClick();
        const QSignalBlocker blocker(ui->cbAllScripts);
        ui->cbAllScripts->setEditText(p_zadVnosFilterSkripta);
    });
}

void TfmScript::cbAllScriptsChange()
{
    guarded([&] {
        p_zadVnosFilterSkripta = ui->cbAllScripts->currentText();
        cbAllScriptsClick();
    });
}

void TfmScript::cbAllScriptsClick()
{
    guarded([&] {
        const QString name = ui->cbAllScripts->currentText().toUpper();
        if (name != ui->cbAllScripts->currentText()) {
            const QSignalBlocker blocker(ui->cbAllScripts);
            ui->cbAllScripts->setEditText(name);
        }
        m_settings.currentScript = name;
        if (ui->pcExec->currentWidget() != ui->tabOpenFile) {
            if (ui->cbShowType->currentText() == QLatin1String("NOT EXECUTED"))
                setShowTypeText(allEntry());
            tbRunClick();
        }
        napolniSkriptoIzTabele();
    });
}

void TfmScript::Delete1Click()
{
    const int chosen = ui->cbAllScripts->currentIndex();
    showInformation(chosen < 0 ? QString() : ui->cbAllScripts->itemText(chosen), windowTitle(), this);
}

void TfmScript::spFltScriptClick()
{
    guarded([&] {
        currFile.clear();
        const bool textFilter = filterValue(ui->edFilter->text()) != QLatin1String("A");
        quFltScripts->SQL.SetText(
            QStringLiteral("SELECT  script_name FROM QUVO_UTIL.QUVO_EXS exs\n    WHERE \n")
            + (p_scriptDateOwner ? QStringLiteral("           (:lastnik='*' or SCRIPT_OWNER=:lastnik) and\n") : QString())
            + QStringLiteral("           SCRIPT_NAME  like :SKRIPTA and\n"
                             "           (:stat='A' or SCRIPT_STAT=:stat) and\n"
                             "           ( :napaka ='A' or  instr( upper(script_err),:napaka)<>0) ")
            + textFilterTerm(textFilter, QStringLiteral(" and \n           "))
            + QStringLiteral("\n\nGROUP  BY SCRIPT_NAME"));
        declareStrings(*quFltScripts, {QStringLiteral("lastnik"), QStringLiteral("SKRIPTA"), QStringLiteral("stat"),
                                       QStringLiteral("napaka"), QStringLiteral("filter")});
        quFltScripts->SetVariable(QStringLiteral("lastnik"), ownerFilter() ? ownerForRows() : QStringLiteral("*"));
        quFltScripts->SetVariable(QStringLiteral("SKRIPTA"), ui->cbAllScripts->currentText() + u'%');
        quFltScripts->SetVariable(QStringLiteral("stat"), ui->cbStat->currentText().left(1).toUpper());
        quFltScripts->SetVariable(QStringLiteral("napaka"), orA(ui->edNapaka->text()));
        quFltScripts->SetVariable(QStringLiteral("filter"), filterValue(ui->edFilter->text()));
        QStringList names;
        for (quFltScripts->Execute(); !quFltScripts->Eof(); quFltScripts->Next())
            names.append(quFltScripts->FieldAsString(0));
        quFltScripts->Close();
        {
            const QSignalBlocker blocker(ui->cbAllScripts);
            ui->cbAllScripts->clear();
            ui->cbAllScripts->addItems(names);
            if (!names.isEmpty())
                ui->cbAllScripts->setCurrentIndex(0);
        }
        if (!ui->cbStat->currentText().isEmpty())
            setShowTypeText(ui->cbStat->currentText());
        cbAllScriptsClick();
    });
}

// ------------------------------------------------------------------------------ other pages

void TfmScript::tbLargeRBClick()
{
    guarded([&] {
        if (QAction *largeRB = mainAction(QStringLiteral("mmActivateLargeRB"))) {
            largeRB->trigger();
            ui->tbLargeRB->setChecked(largeRB->isChecked());
        }
    });
}

void TfmScript::ToolButton2Click()
{
    openErrorsWindow(m_context);
}

void TfmScript::tbDeleteMoreClick()
{
    guarded([&] {
        ui->paGlava->setVisible(false);
        ui->pcExec->setCurrentWidget(ui->TabDeleteMore);
        currFile.clear();
        ui->lbSkripte->clear();
        for (quAllScripts->Execute(); !quAllScripts->Eof(); quAllScripts->Next())
            ui->lbSkripte->addItem(quAllScripts->FieldAsString(0));
        quAllScripts->Close();
    });
}

void TfmScript::btDeleteClick()
{
    guarded([&] {
        const QList<QListWidgetItem *> chosen = ui->lbSkripte->selectedItems();
        if (chosen.isEmpty()) {
            showInformation(m_texts->nothingChosen, windowTitle(), this);
            return;
        }
        const QString question = m_texts->deleteChosen + QStringLiteral(" : ") + QString::number(chosen.size())
                                 + QStringLiteral(" ?");
        if (showMessageDialog(question, mtConfirmation, msgButtons({mbYes, mbNo}), 0) != mrYes)
            return;
        for (const QListWidgetItem *item : chosen) {
            deleteScriptRows(item->text());
            m_session.Commit();
        }
        tbDeleteMoreClick();
        fillScriptList();
    });
}

void TfmScript::tbSearchClick()
{
    guarded([&] {
        ui->pcExec->setCurrentWidget(ui->TabSearch);
        ui->paGlava->setVisible(false);
        if (!m_searched)
            btFindClick();
    });
}

void TfmScript::btFindClick()
{
    guarded([&] {
        m_searched = true;
        const QString textFilter = filterValue(ui->edFindFlt->text());
        quFind->Close();
        quFind->SQL.SetText(QStringLiteral("SELECT exs.*,exs.rowid FROM QUVO_UTIL.QUVO_EXS exs\n"
                                           "    WHERE (:skripte='A' or script_name like :skripte) and\n"
                                           "           (:stat ='A' or SCRIPT_STAT=:stat) AND\n"
                                           "           (:napaka='A' or  instr(script_err,:napaka)<>0 ) ")
                            + textFilterTerm(textFilter != QLatin1String("A"), QStringLiteral("  AND \n           "))
                            + QStringLiteral("\nORDER BY SCRIPT_NAME,SCRIPT_COUNTER"));
        declareStrings(*quFind, {QStringLiteral("skripte"), QStringLiteral("stat"), QStringLiteral("napaka"),
                                 QStringLiteral("filter")});
        const QString script = ui->edFindScript->text();
        quFind->SetVariable(QStringLiteral("skripte"), script.isEmpty() ? QStringLiteral("A") : script + u'%');
        quFind->SetVariable(QStringLiteral("stat"), ui->cbFIndStat->currentText().left(1).toUpper());
        quFind->SetVariable(QStringLiteral("napaka"), orA(ui->edFindErr->text()));
        quFind->SetVariable(QStringLiteral("filter"), textFilter);
        quFind->Open();
        fitSearchColumns(*ui->dbgSearch);
    });
}

void TfmScript::dbgSearchDblClick()
{
    guarded([&] {
        if (!quFind->Active() || quFind->IsEmpty())
            return;
        const QString name = quFind->FieldByName(QStringLiteral("SCRIPT_NAME")).AsString();
        const qlonglong counter = quFind->FieldByName(QStringLiteral("SCRIPT_COUNTER")).AsInteger();
        ui->pcExec->setCurrentWidget(ui->tabExec);
        ui->paGlava->setVisible(true);
        {
            const QSignalBlocker blocker(ui->cbAllScripts);
            ui->cbAllScripts->setEditText(name);
        }
        setShowTypeText(allEntry());
        cbAllScriptsClick();
        if (!quSkripte->Active())
            return;
        for (quSkripte->First(); !quSkripte->Eof(); quSkripte->Next())
            if (quSkripte->FieldByName(QStringLiteral("SCRIPT_COUNTER")).AsInteger() == counter)
                break;
        napolniSkriptoIzTabele();
    });
}

void TfmScript::tbStatClick()
{
    guarded([&] {
        ui->pcExec->setCurrentWidget(ui->tabStat);
        ui->paGlava->setVisible(false);
        if (ui->sgStat->rowCount() == 0 || ui->sgStat->item(0, 0) == nullptr)
            btStatRefreshClick();
    });
}

void TfmScript::btStatRefreshClick()
{
    guarded([&] {
        const QString hint = QStringLiteral("/*+ INDEX(quvo_exs, QUVO_EX1)*/ ");
        QString sql;
        if (ownerFilter())
            sql = QStringLiteral(" select ") + hint
                  + QStringLiteral("script_owner,script_name,script_date,script_stat,count(*) stevec from quvo_util.quvo_exs "
                                   " where (:skripta='A' or script_name like :skripta)    and script_owner=:upor "
                                   "   group by script_owner,script_name,script_date ,script_stat   "
                                   "order by nvl(script_date,'1.1.2000') desc,script_name desc,script_stat desc");
        else if (p_scriptDateOwner)
            sql = QStringLiteral(" select ") + hint
                  + QStringLiteral("script_name,script_date,script_stat,count(*) stevec from quvo_util.quvo_exs   "
                                   "where (:skripta='A' or script_name like :skripta)    "
                                   "group by script_name,script_date,script_stat  "
                                   "order by nvl(script_date,'1.1.2000') desc,script_name desc,script_stat desc");
        else
            sql = QStringLiteral(" select ") + hint
                  + QStringLiteral("script_name,script_stat,count(*) stevec from quvo_util.quvo_exs   "
                                   "where (:skripta='A' or script_name like :skripta)    "
                                   "group by script_name,script_stat  order by script_name desc,script_stat desc");
        quStat->SQL.SetText(sql);
        declareStrings(*quStat, {QStringLiteral("skripta"), QStringLiteral("upor")});
        const QString filter = ui->edStatScript->text();
        quStat->SetVariable(QStringLiteral("skripta"), filter.isEmpty() ? QStringLiteral("A") : filter + u'%');
        quStat->SetVariable(QStringLiteral("upor"), ownerForRows());

        QTableWidget &grid = *ui->sgStat;
        grid.clearContents();
        grid.setRowCount(2);
        const QList<QPair<QCheckBox *, int>> ticks{{ui->cbN, 4}, {ui->cbE, 5}, {ui->cbD, 6}};
        const auto keepRow = [&](int row) {
            bool anyTicked = false;
            for (const auto &[box, column] : ticks) {
                if (!box->isChecked())
                    continue;
                anyTicked = true;
                if (grid.item(row, column) && !grid.item(row, column)->text().isEmpty())
                    return true;
            }
            return !anyTicked;
        };
        const auto cell = [&](int row, int column) {
            if (!grid.item(row, column))
                grid.setItem(row, column, new QTableWidgetItem);
            return grid.item(row, column);
        };
        int dateField = -1;
        int row = -1;
        QString previous;
        bool first = true;
        quStat->Execute();
        dateField = quStat->FieldIndex(QStringLiteral("SCRIPT_DATE"));
        for (; !quStat->Eof(); quStat->Next()) {
            const QString name = quStat->FieldAsString(QStringLiteral("SCRIPT_NAME"));
            if (first || name != previous) {
                if (row >= 0 && !keepRow(row))
                    grid.removeRow(row--);
                ++row;
                if (row >= grid.rowCount())
                    grid.setRowCount(row + 1);
                cell(row, 0)->setText(name);
                if (ownerFilter())
                    cell(row, 1)->setText(quStat->FieldAsString(QStringLiteral("SCRIPT_OWNER")));
                if (dateField >= 0)
                    cell(row, 2)->setText(quStat->FieldAsString(dateField));
                previous = name;
                first = false;
            }
            const int column = QStringLiteral("__XNED").indexOf(quStat->FieldAsString(QStringLiteral("SCRIPT_STAT")).left(1));
            if (column >= 2) {
                // A script stored across several dates comes in several groups: they add up.
                QTableWidgetItem *count = cell(row, column + 1);
                count->setText(QString::number(count->text().toLongLong() + quStat->FieldAsInteger(QStringLiteral("STEVEC"))));
            }
        }
        quStat->Close();
        if (row >= 0 && !keepRow(row))
            --row;
        grid.setRowCount(row + 1);
    });
}

void TfmScript::btShowScriptClick()
{
    guarded([&] {
        const int row = ui->sgStat->currentRow();
        if (row < 0 || !ui->sgStat->item(row, 0))
            return;
        ui->pcExec->setCurrentWidget(ui->tabExec);
        ui->paGlava->setVisible(true);
        {
            const QSignalBlocker blocker(ui->cbAllScripts);
            ui->cbAllScripts->setEditText(ui->sgStat->item(row, 0)->text());
        }
        cbAllScriptsClick();
        QChar status;
        if (ui->cbD->isChecked())
            status = u'D';
        if (ui->cbN->isChecked())
            status = u'N';
        if (ui->cbE->isChecked())
            status = u'E';
        if (!status.isNull()) {
            const QSignalBlocker blocker(ui->cbStat);
            ui->cbStat->setEditText(statusEntry(status));
        }
        spFltScriptClick();
    });
}

// ------------------------------------------------------------------------------ closing

void TfmScript::tbExitClick()
{
    close();
}

void TfmScript::tiCloseTimer()
{
    close();
}

QAction *TfmScript::mainAction(const QString &name) const
{
    return m_context.mainAction ? m_context.mainAction(name) : nullptr;
}

void TfmScript::closeEvent(QCloseEvent *event)
{
    // Never while a row runs: the run holds this window's data sets.
    if (!threadNadaljuj || m_running) {
        event->ignore();
        return;
    }
    event->accept();
    emit closed(m_result);
}

bool TfmScript::eventFilter(QObject *watched, QEvent *event)
{
    const bool onCombo = watched == ui->cbAllScripts || watched == ui->cbAllScripts->lineEdit();
    if (onCombo && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        cbAllScriptsKeyDown();
        return true;
    }
    if (watched == ui->dbgSkripte && event->type() == QEvent::KeyRelease)
        dbgSkripteCellClick();
    if (watched == ui->meLong && event->type() == QEvent::FocusIn)
        meLongEnter();
    if (watched == ui->meLong && event->type() == QEvent::FocusOut)
        meLongExit();
    return QWidget::eventFilter(watched, event);
}
