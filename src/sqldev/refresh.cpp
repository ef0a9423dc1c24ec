#include "sqldev/refresh.h"
#include "ui_refresh.h"

#include "common/dbAction.h"
#include "common/dialogService.h"
#include "common/paths.h"
#include "common/textFile.h"
#include "oracle/oracleError.h"
#include "oracle/oracleQuery.h"
#include "oracle/oracleSession.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QDrag>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QRandomGenerator>
#include <QThread>

#include <exception>

namespace quvo {

namespace {

const QString kMark = QStringLiteral(" + ");
const QString kNoMark = QStringLiteral(" ");
const QString kColumnMime = QStringLiteral("application/x-quvo-refresh-column");

QList<TfmRefresh *> &runningRefreshers()
{
    static QList<TfmRefresh *> windows;
    return windows;
}

// Two refreshers on one instance must never read, purge or end each other's progress.
QString uniquePipeName()
{
    return QStringLiteral("REFRESH_%1")
        .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'))
        .toUpper();
}

QString upperText(const QComboBox *box)
{
    return box->currentText().trimmed().toUpper();
}

// The users view, read through the link when one is named.
QString usersQuery(const QString &link)
{
    return QStringLiteral("select username from all_users%1 order by userName").arg(link);
}

// A name spliced into the block or a query: a plain name, or OWNER.NAME of two plain names.
bool isPlainQualifiedName(const QString &name)
{
    const QStringList parts = name.split(QLatin1Char('.'));
    if (parts.size() > 2)
        return false;
    for (const QString &part : parts)
        if (!isPlainOracleName(part))
            return false;
    return true;
}

using Binds = QList<QPair<QString, QString>>;

void executeWithBinds(oracle::TOracleQuery &query, oracle::TOracleSession &session, const QString &sql,
                      const Binds &binds)
{
    query.SetSession(&session);
    query.SQL.SetText(sql);
    for (const auto &[name, value] : binds) {
        query.DeclareVariable(name, oracle::otString);
        query.SetVariable(name, value);
    }
    query.Execute();
}

// A name read from a refresh file: the listed item it names becomes the chosen one. Only typed
// into the box, it would be chosen when the box is next left, and choosing an owner or a link
// fills the lists below it anew, losing the file's tables.
void putName(QComboBox *box, const QString &name)
{
    const int listed = box->findText(name.trimmed(), Qt::MatchFixedString);
    if (listed >= 0 && !name.trimmed().isEmpty())
        box->setCurrentIndex(listed);
    else
        box->setEditText(name);
}

QString refusal(const QString &key, const QString &value, const QString &reason)
{
    return QStringLiteral("Refused value %1=\"%2\": %3").arg(key, value, reason);
}

}  // namespace

TfmRefresh::TfmRefresh(const WindowContext &context, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmRefresh>()),
      m_context(context), m_session(context.session)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("fmRefresh"));
    osOracleThread = new oracle::TOracleSession(this);
    osOracleThread->SetThreadSafe(true);
    quDyn = new oracle::TOracleQuery(this);
    quDyn->SetSession(osOracleThread);
    tmColumns.setSingleShot(true);
    tmColumns.setInterval(1000);
    setUpGrid();
    ui->lbDestColType->hide();
    ui->paSequence->hide();
    ui->edProcedure->hide();
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (QPlainTextEdit *memo : {ui->meErr, ui->meBlock, ui->meScriptErr, ui->meHelp})
        memo->setFont(fixed);
    ui->meHelp->setPlainText(refreshFileHelpText());
    ui->meHelp->setReadOnly(true);
    connectControls();
    // FormCreate
    clearCounters();
    ui->pcRefresh->setCurrentWidget(ui->tabRefresh);
    logOnOwnSession();
    ui->pcRefresh->setTabVisible(ui->pcRefresh->indexOf(ui->tabScriptErr), false);
    guarded([this] {
        fillUsers();
        fillLinks();
    });
}

TfmRefresh::~TfmRefresh()
{
    // Children going away move the focus, which must not reach handlers of a window half gone.
    for (QObject *child : findChildren<QObject *>())
        child->disconnect(this);
    runningRefreshers().removeAll(this);
    // A window that goes while its block runs (the program ending) breaks the block and waits
    // for its worker, which runs on this window's query and session.
    if (m_worker) {
        osOracleThread->BreakExecution();
        m_worker->wait();
        delete std::exchange(m_worker, nullptr);
        osOracleThread->ResetBreak();
    }
    // What the user neither committed nor rolled back is not kept.
    try {
        if (osOracleThread->Connected()) {
            osOracleThread->Rollback();
            osOracleThread->LogOff();
        }
    } catch (const std::exception &) {
    }
}

bool TfmRefresh::workerRunning() const
{
    return m_worker && m_worker->isRunning();
}

bool TfmRefresh::mayMainWindowClose()
{
    return runningRefreshers().isEmpty();
}

void TfmRefresh::setUpGrid()
{
    ui->sgSelCol->setColumnCount(2);
    ui->sgSelCol->setColumnWidth(0, 20);
    ui->sgSelCol->setColumnWidth(1, 197);
    ui->sgSelCol->horizontalHeader()->hide();
    ui->sgSelCol->verticalHeader()->hide();
    ui->sgSelCol->verticalHeader()->setDefaultSectionSize(20);
    ui->sgSelCol->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->sgSelCol->setSelectionMode(QAbstractItemView::SingleSelection);
    ui->sgSelCol->hide();
    ui->sgSelCol->viewport()->installEventFilter(this);
    ui->lbUnique->viewport()->setAcceptDrops(true);
    ui->lbUnique->viewport()->installEventFilter(this);
    ui->edSeqField->installEventFilter(this);
    ui->cbTableDest->installEventFilter(this);
}

void TfmRefresh::connectControls()
{
    connect(ui->btRefresh, &QPushButton::clicked, this, &TfmRefresh::btRefreshClick);
    connect(ui->btSkript, &QPushButton::clicked, this, &TfmRefresh::btSkriptClick);
    connect(ui->btRunSkript, &QPushButton::clicked, this, &TfmRefresh::btRunSkriptClick);
    connect(ui->btCommit, &QPushButton::clicked, this, &TfmRefresh::btCommitClick);
    connect(ui->btRollback, &QPushButton::clicked, this, &TfmRefresh::btRollbackClick);
    connect(ui->Button1, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->cbDBLDest, &QComboBox::textActivated, this, [this] { guarded([this] { cbDBLDestChange(); }); });
    connect(ui->cbUserSource, &QComboBox::textActivated, this, [this] { guarded([this] { cbUserSourceChange(); }); });
    connect(ui->cbUserDest, &QComboBox::textActivated, this, [this] { guarded([this] { cbUserDestChange(); }); });
    connect(ui->cbTableSource, &QComboBox::currentTextChanged, this, [this] { tmColumns.start(); });
    connect(&tmColumns, &QTimer::timeout, this, [this] { guarded([this] { loadTableColumns(); }); });
    connect(ui->cbSequence, &QCheckBox::clicked, this, [this] { guarded([this] { cbSequenceClick(); }); });
    connect(ui->cbProc, &QCheckBox::toggled, ui->edProcedure, &QWidget::setVisible);
    connect(ui->sgSelCol, &QTableWidget::cellClicked, this, &TfmRefresh::gridClicked);
    connect(ui->lbUnique, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { delete item; });
}

bool TfmRefresh::guarded(const std::function<void()> &action)
{
    return runDbAction(m_session, action);
}

// The window's own session, as the main one is logged on.
void TfmRefresh::logOnOwnSession()
{
    if (!m_session.Connected())
        return;
    osOracleThread->SetLogonUsername(m_session.LogonUsername());
    osOracleThread->SetLogonPassword(m_session.LogonPassword());
    osOracleThread->SetLogonDatabase(m_session.LogonDatabase());
    osOracleThread->SetConnectAs(m_session.ConnectAs());
    try {
        osOracleThread->LogOn();
    } catch (const oracle::EOracleError &error) {
        showError(error.Message(), {}, this);
    }
}

RefreshFileOutcome TfmRefresh::runRefreshFile(const QString &path)
{
    runSkripta = path;
    ui->meErr->clear();
    ui->meScriptErr->clear();
    runScript = true;
    readRefreshScript(findPathCaseInsensitive(std::exchange(runSkripta, QString())));
    return m_fileOutcome;
}

void TfmRefresh::closeEvent(QCloseEvent *event)
{
    if (m_running) {
        event->ignore();
        return;
    }
    if (osOracleThread->Connected() && hasPendingChanges(*osOracleThread)) {
        DialogRequest request;
        request.kind = DialogKind::Confirmation;
        request.title = windowTitle();
        request.text = QStringLiteral("Commit the changes of the refresh?");
        request.buttons = {{mrYes, {}}, {mrNo, {}}, {mrCancel, {}}};
        request.defaultButton = mrCancel;
        request.parent = this;
        const int answer = DialogService::instance().ask(request).result;
        if (answer != mrYes && answer != mrNo) {
            event->ignore();
            return;
        }
        const bool ended = runDbAction(*osOracleThread, [&] {
            answer == mrYes ? osOracleThread->Commit() : osOracleThread->Rollback();
        });
        if (!ended) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

// ---------------------------------------------------------------- lists

QStringList TfmRefresh::listOf(const QString &sql, const QList<QPair<QString, QString>> &binds,
                               oracle::TOracleSession *session)
{
    oracle::TOracleQuery query;
    executeWithBinds(query, session ? *session : m_session, sql, binds);
    QStringList values;
    for (; !query.Eof(); query.Next())
        values << query.FieldAsString(0);
    return values;
}

// "@" + the chosen link; empty without one, or when the box holds no plain name.
QString TfmRefresh::linkSuffix() const
{
    const QString link = upperText(ui->cbDBLDest);
    return isPlainQualifiedName(link) ? QStringLiteral("@") + link : QString();
}

void TfmRefresh::fillUsers()
{
    ui->cbUserSource->clear();
    ui->cbUserDest->clear();
    ui->cbUserSource->addItems(listOf(usersQuery(linkSuffix()), {}));
    ui->cbUserDest->addItems(listOf(usersQuery(QString()), {}));
    ui->cbUserSource->setCurrentIndex(-1);
    ui->cbUserDest->setCurrentIndex(-1);
}

void TfmRefresh::fillLinks()
{
    ui->cbDBLDest->clear();
    ui->cbDBLDest->addItem(QString());
    for (const QString &link : listOf(QStringLiteral("select db_link from user_db_links"), {}))
        ui->cbDBLDest->addItem(link.section(QLatin1Char('.'), 0, 0));
    ui->cbDBLDest->setCurrentIndex(0);
}

// R lives where the link leads: its users are listed there, D's here.
void TfmRefresh::cbDBLDestChange()
{
    fillUsers();
}

void TfmRefresh::cbUserSourceChange()
{
    ui->cbTableSource->clear();
    ui->cbTableSource->addItems(
        listOf(QStringLiteral("select table_name from all_tables%1 where owner=:upor order by table_name")
                   .arg(linkSuffix()),
               {{QStringLiteral("upor"), upperText(ui->cbUserSource)}}));
    ui->cbTableSource->setCurrentIndex(-1);
}

void TfmRefresh::cbUserDestChange()
{
    ui->cbTableDest->clear();
    ui->cbTableDest->addItems(
        listOf(QStringLiteral("select table_name from all_tables where owner=:upor order by table_name"),
               {{QStringLiteral("upor"), upperText(ui->cbUserDest)}}));
    ui->cbTableDest->setCurrentIndex(-1);
}

void TfmRefresh::cbTableDestExit()
{
    ui->cbTableDest->setEditText(ui->cbTableDest->currentText().toUpper());
}

void TfmRefresh::loadTableColumns()
{
    tmColumns.stop();
    ui->lbDestColType->clear();
    ui->cbSeqName->clear();
    ui->sgSelCol->hide();
    ui->sgSelCol->setRowCount(0);
    const QString link = linkSuffix();
    const Binds binds = {{QStringLiteral("upor"), upperText(ui->cbUserSource)},
                                                  {QStringLiteral("tabela"), upperText(ui->cbTableSource)}};
    oracle::TOracleQuery quCol;
    executeWithBinds(quCol, m_session,
                     QStringLiteral("select column_name,data_type from all_tab_columns%1"
                                    " where owner= :upor and table_name=:tabela order by column_id")
                         .arg(link),
                     binds);
    for (; !quCol.Eof(); quCol.Next()) {
        const int row = ui->sgSelCol->rowCount();
        ui->sgSelCol->insertRow(row);
        ui->sgSelCol->setItem(row, 0, new QTableWidgetItem(kNoMark));
        ui->sgSelCol->setItem(row, 1, new QTableWidgetItem(quCol.FieldAsString(0)));
        ui->lbDestColType->addItem(quCol.FieldAsString(1));
    }
    if (ui->sgSelCol->rowCount() == 0)
        return;
    ui->sgSelCol->show();
    ui->lbUnique->clear();
    oracle::TOracleQuery quPKeyColumn;
    executeWithBinds(
        quPKeyColumn, m_session,
        QStringLiteral("select column_name,data_type from all_tab_columns%1"
                       " where owner=:upor and table_name=:tabela and column_name in"
                       " (select iCol.column_name kolona from all_constraints%1 pk,all_cons_columns%1 iCol"
                       " where pk.owner=:upor and pk.table_name=:tabela and pk.constraint_type='P'"
                       " and icol.owner=:upor and icol.constraint_name=pk.constraint_name)")
            .arg(link),
        binds);
    for (; !quPKeyColumn.Eof(); quPKeyColumn.Next())
        ui->lbUnique->addItem(keyEntry({quPKeyColumn.FieldAsString(0), quPKeyColumn.FieldAsString(1)}));
}

void TfmRefresh::cbSequenceClick()
{
    ui->paSequence->setVisible(ui->cbSequence->isChecked());
    if (!ui->cbSequence->isChecked())
        return;
    const QString owner = upperText(ui->cbUserDest);
    const QString sql = QStringLiteral(
        "select sequence_name from all_sequences where sequence_owner=:upor and "
        "(:ime='ALL' or sequence_name like :ime) order by sequence_name");
    const QStringList matching = listOf(sql, {{QStringLiteral("upor"), owner},
                                              {QStringLiteral("ime"), QLatin1Char('%') + upperText(ui->cbTableDest) + QLatin1Char('%')}});
    if (ui->cbSeqName->count() == 0)
        ui->cbSeqName->addItems(listOf(sql, {{QStringLiteral("upor"), owner}, {QStringLiteral("ime"), QStringLiteral("ALL")}}));
    ui->cbSeqName->setEditText(matching.value(0));
}

// ---------------------------------------------------------------- marks and dragging

void TfmRefresh::gridClicked(int row, int column)
{
    if (column != 0)
        return;
    QTableWidgetItem *mark = ui->sgSelCol->item(row, 0);
    mark->setText(mark->text() == kMark ? kNoMark : kMark);
}

void TfmRefresh::startColumnDrag(int row)
{
    auto *data = new QMimeData;
    data->setText(ui->sgSelCol->item(row, 1)->text());
    data->setData(kColumnMime, QByteArray::number(row));
    auto *drag = new QDrag(ui->sgSelCol);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
}

bool TfmRefresh::dropColumn(QWidget *target, const QMimeData &data)
{
    if (!data.hasFormat(kColumnMime))
        return false;
    const int row = data.data(kColumnMime).toInt();
    if (row < 0 || row >= ui->sgSelCol->rowCount())
        return false;
    const QString name = ui->sgSelCol->item(row, 1)->text();
    if (target == ui->lbUnique || target == ui->lbUnique->viewport()) {
        ui->lbUnique->addItem(keyEntry({name, ui->lbDestColType->item(row)->text()}));
        return true;
    }
    if (target == ui->edSeqField) {
        ui->edSeqField->setText(name);
        return true;
    }
    return false;
}

bool TfmRefresh::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->sgSelCol->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto *press = static_cast<QMouseEvent *>(event);
            const QModelIndex index = ui->sgSelCol->indexAt(press->position().toPoint());
            m_dragRow = index.isValid() && index.column() == 1 ? index.row() : -1;
            m_dragStart = press->position().toPoint();
        } else if (event->type() == QEvent::MouseMove && m_dragRow >= 0) {
            const auto *move = static_cast<QMouseEvent *>(event);
            if (!(move->buttons() & Qt::LeftButton)
                || (move->position().toPoint() - m_dragStart).manhattanLength() < QApplication::startDragDistance())
                return false;
            startColumnDrag(std::exchange(m_dragRow, -1));
            return true;
        }
        return false;
    }
    if (watched == ui->cbTableDest && event->type() == QEvent::FocusOut) {
        cbTableDestExit();
        return false;
    }
    auto *target = qobject_cast<QWidget *>(watched);
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        auto *drag = static_cast<QDragMoveEvent *>(event);
        if (drag->mimeData()->hasFormat(kColumnMime)) {
            drag->acceptProposedAction();
            return true;
        }
    } else if (event->type() == QEvent::Drop) {
        auto *drop = static_cast<QDropEvent *>(event);
        if (dropColumn(target, *drop->mimeData())) {
            drop->acceptProposedAction();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- the buttons

void TfmRefresh::resetForRun()
{
    commitStat = false;
    ui->pcRefresh->setTabVisible(ui->pcRefresh->indexOf(ui->tabScriptErr), false);
    runScript = false;
    ui->meScriptErr->clear();
}

void TfmRefresh::btRefreshClick()
{
    resetForRun();
    guarded([this] { prepareRefresh(false, true); });
}

void TfmRefresh::btSkriptClick()
{
    resetForRun();
    guarded([this] { prepareRefresh(true, ui->cbPipe->isChecked()); });
}

void TfmRefresh::btRunSkriptClick()
{
    ui->meErr->clear();
    ui->meScriptErr->clear();
    runScript = true;
    const QString path = askOpenFile(QString(), m_context.settings.currentRefreshDir,
                                     QStringLiteral("REFRESH SCRIPTS (*.RFS *.rfs)"), this);
    if (path.isEmpty())
        return;
    m_context.settings.currentRefreshDir = QFileInfo(path).absolutePath();
    readRefreshScript(path);
}

void TfmRefresh::btCommitClick()
{
    runDbAction(*osOracleThread, [this] {
        osOracleThread->Commit();
        updateTransactionButtons();
    });
}

void TfmRefresh::btRollbackClick()
{
    runDbAction(*osOracleThread, [this] {
        osOracleThread->Rollback();
        updateTransactionButtons();
    });
}

// ---------------------------------------------------------------- generating

QString TfmRefresh::refreshedTable() const
{
    return upperText(ui->cbUserDest) + QLatin1Char('.') + upperText(ui->cbTableDest);
}

QString TfmRefresh::readTable() const
{
    const QString link = upperText(ui->cbDBLDest);
    return upperText(ui->cbUserSource) + QLatin1Char('.') + upperText(ui->cbTableSource)
           + (link.isEmpty() ? QString() : QStringLiteral("@") + link);
}

bool TfmRefresh::choicesComplete()
{
    QString message;
    if (ui->lbUnique->count() == 0)
        message = QStringLiteral("Primary key on destination table is missing");
    else if (refreshedTable() == readTable())
        message = QStringLiteral("Same tables!");
    else if (upperText(ui->cbUserSource).isEmpty() || upperText(ui->cbTableSource).isEmpty()
             || upperText(ui->cbUserDest).isEmpty() || upperText(ui->cbTableDest).isEmpty())
        message = QStringLiteral("Data is Missing !");
    if (message.isEmpty())
        return true;
    showInformation(message, windowTitle(), this);
    return false;
}

bool TfmRefresh::exists(const QString &sql, const QList<QPair<QString, QString>> &binds)
{
    return !listOf(sql, binds).isEmpty();
}

// Every name the block will hold, checked where it lives; empty when all pass.
QString TfmRefresh::refusedValue(const RefreshChoices &choices)
{
    const QString link = upperText(ui->cbDBLDest);
    const QString linkSql = link.isEmpty() ? QString() : QStringLiteral("@") + link;
    if (!link.isEmpty()
        && (!isPlainOracleName(link)
            || !exists(QStringLiteral("select db_link from user_db_links where db_link=:l or db_link like :l||'.%'"),
                       {{QStringLiteral("l"), link}})))
        return refusal(QStringLiteral("DBLD"), link, QStringLiteral("no such database link"));
    const struct {
        const char *key;
        QString owner;
        QString table;
        QString where;
    } tables[] = {{"OWNERD", upperText(ui->cbUserSource), upperText(ui->cbTableSource), linkSql},
                  {"OWNERS", upperText(ui->cbUserDest), upperText(ui->cbTableDest), QString()}};
    for (const auto &table : tables) {
        const QString ownerKey = QLatin1String(table.key);
        const QString tableKey = QStringLiteral("TABLE") + ownerKey.right(1);
        if (!isPlainOracleName(table.owner)
            || !exists(QStringLiteral("select username from all_users%1 where username=:u").arg(table.where),
                       {{QStringLiteral("u"), table.owner}}))
            return refusal(ownerKey, table.owner, QStringLiteral("no such user"));
        if (!isPlainOracleName(table.table)
            || !exists(QStringLiteral("select table_name from all_tables%1 where owner=:o and table_name=:t")
                           .arg(table.where),
                       {{QStringLiteral("o"), table.owner}, {QStringLiteral("t"), table.table}}))
            return refusal(tableKey, table.table, QStringLiteral("no such table"));
    }
    auto columnType = [&](const QString &name) -> std::optional<QString> {
        for (const RefreshColumn &column : choices.columns)
            if (column.name == name)
                return column.type;
        return std::nullopt;
    };
    for (const RefreshKey &key : choices.keys) {
        const auto type = columnType(key.name);
        if (!isPlainOracleName(key.name) || !type)
            return refusal(QStringLiteral("UNIQUE"), keyEntry(key), QStringLiteral("no such column"));
        if (*type != key.type)
            return refusal(QStringLiteral("UNIQUE"), keyEntry(key),
                           QStringLiteral("the column's type is %1").arg(*type));
    }
    if (choices.sequence) {
        const QString value = choices.sequenceField + QLatin1Char(',') + ui->cbSeqName->currentText();
        if (!columnType(choices.sequenceField))
            return refusal(QStringLiteral("SEQUENCE"), value, QStringLiteral("no such column"));
        const QString name = ui->cbSeqName->currentText().trimmed().toUpper();
        if (!isPlainOracleName(name)
            || !exists(QStringLiteral("select sequence_name from all_sequences where sequence_owner=:o and sequence_name=:s"),
                       {{QStringLiteral("o"), upperText(ui->cbUserDest)}, {QStringLiteral("s"), name}}))
            return refusal(QStringLiteral("SEQUENCE"), value, QStringLiteral("no such sequence"));
    }
    if (!choices.procedureName.isEmpty() && !isPlainQualifiedName(choices.procedureName))
        return refusal(QStringLiteral("Procedure"), choices.procedureName, QStringLiteral("not a plain name"));
    return {};
}

RefreshChoices TfmRefresh::gatheredChoices(bool pipe) const
{
    RefreshChoices choices;
    choices.refreshed = refreshedTable();
    choices.read = readTable();
    for (int row = 0; row < ui->lbUnique->count(); ++row)
        choices.keys << keyFromEntry(ui->lbUnique->item(row)->text());
    for (int row = 0; row < ui->sgSelCol->rowCount(); ++row)
        choices.columns << RefreshColumn{ui->sgSelCol->item(row, 1)->text(),
                                         ui->lbDestColType->item(row)->text(),
                                         ui->sgSelCol->item(row, 0)->text() == kMark};
    choices.update = ui->cbUpdate->isChecked();
    choices.deleteRows = ui->cbDelete->isChecked();
    choices.sequence = ui->cbSequence->isChecked();
    choices.sequenceField = ui->edSeqField->text().trimmed().toUpper();
    choices.sequenceName = upperText(ui->cbUserDest) + QLatin1Char('.') + ui->cbSeqName->currentText().trimmed().toUpper();
    if (ui->cbProc->isChecked())
        choices.procedureName = ui->edProcedure->text().trimmed();
    choices.pipe = pipe;
    choices.saveErrors = ui->cbErrorON->isChecked();
    return choices;
}

bool TfmRefresh::prepareRefresh(bool generateOnly, bool pipe)
{
    ui->pcRefresh->setCurrentWidget(ui->tabRefresh);
    updateTransactionButtons();
    if (!choicesComplete())
        return false;
    RefreshChoices choices = gatheredChoices(pipe);
    const QString refused = refusedValue(choices);
    if (!refused.isEmpty()) {
        showError(refused, windowTitle(), this);
        if (runScript)
            noteScriptError(refused);
        return false;
    }
    if (generateOnly) {
        ui->meBlock->setPlainText(buildRefreshBlock(choices));
        ui->pcRefresh->setCurrentWidget(ui->tabBlock);
        return true;
    }
    choices.pipeName = uniquePipeName();
    runRefreshBlock(choices);
    return true;
}

// ---------------------------------------------------------------- the run

void TfmRefresh::runRefreshBlock(const RefreshChoices &choices)
{
    const QString block = buildRefreshBlock(choices);
    ui->meBlock->setPlainText(block);
    m_running = true;
    runningRefreshers().append(this);
    setButtonsEnabled(false);
    ui->laStatus->setText(QStringLiteral("RUNNING"));
    // The window may go while the run shows its progress; its destructor has then ended the
    // worker, and nothing of the window may be touched any more.
    const QPointer<TfmRefresh> alive(this);
    QCoreApplication::processEvents();
    if (!alive)
        return;
    SQLNapaka = false;
    SQLErr.clear();
    if (!runScript)
        ui->meErr->clear();
    startExecThread(block);
    pollRefreshPipe(choices.pipeName, choices.procedureName.isEmpty());
    if (!alive || !waitForWorker())
        return;
    removePipe(choices.pipeName);
    runningRefreshers().removeAll(this);
    m_running = false;
    setButtonsEnabled(true);
    updateTransactionButtons();
    if (SQLNapaka) {
        ui->laStatus->setText(QStringLiteral("ERROR"));
        showRefreshError(SQLErr);
        ui->pcRefresh->setCurrentWidget(ui->tabError);
        if (commitStat)
            btRollbackClick();
        if (runScript)
            noteScriptError();
    } else {
        ui->laStatus->setText(QStringLiteral("ENDED"));
        if (commitStat)
            btCommitClick();
    }
    ui->pcRefresh->setCurrentWidget(ui->meErr->toPlainText().isEmpty() ? ui->tabRefresh : ui->tabError);
}

// While a block runs the window's messages go on, but no button may start another action on
// the window's session.
void TfmRefresh::setButtonsEnabled(bool enabled)
{
    for (QPushButton *button : {ui->btRefresh, ui->btSkript, ui->btRunSkript, ui->btCommit, ui->btRollback, ui->Button1})
        button->setEnabled(enabled);
}

void TfmRefresh::startExecThread(const QString &block)
{
    quDyn->SQL.SetText(block);
    m_worker = QThread::create([this] {
        try {
            quDyn->Execute();
        } catch (const oracle::EOracleError &error) {
            SQLErr = error.Message();
            SQLNapaka.store(true);
        } catch (const std::exception &error) {
            SQLErr = QString::fromUtf8(error.what());
            SQLNapaka.store(true);
        }
    });
    m_worker->start();
}

namespace {

// How long the window lets the block's messages gather after one came before it reads them:
// a read that waits for each message as it comes puts this thread to sleep and the worker
// wakes it every hundred rows, a trip through the system for both threads each time. A
// fiftieth of a second still shows the counters moving as smoothly as the eye follows.
constexpr int kGatherMilliseconds = 20;

}  // namespace

// Reads until the block's final message, its failure, or its end without one. Every message
// is shown in turn; after one that had to be waited for, the window lets the next ones gather
// and then reads them without waiting, until the pipe is empty.
void TfmRefresh::pollRefreshPipe(const QString &pipeName, bool refreshBlock)
{
    const QPointer<TfmRefresh> alive(this);
    const auto pipeRead = [&](int waitSeconds) {
        auto read = std::make_unique<oracle::TOracleQuery>();
        read->SetSession(&m_session);
        read->SQL.SetText(QStringLiteral("begin\n  readPipe(:pipe,%1,:outniz);\nend;").arg(waitSeconds));
        read->DeclareVariable(QStringLiteral("pipe"), oracle::otString);
        read->DeclareVariable(QStringLiteral("outniz"), oracle::otString);
        read->SetVariable(QStringLiteral("pipe"), pipeName);
        return read;
    };
    const std::unique_ptr<oracle::TOracleQuery> waitingRead = pipeRead(1);
    const std::unique_ptr<oracle::TOracleQuery> queuedRead = pipeRead(0);
    bool gathered = false;  // the messages that came meanwhile are in the pipe: take them at once
    // The block's first message is empty, so one empty read after its end is not yet the last.
    int emptyAfterEnd = 0;
    while (!SQLNapaka.load()) {
        const bool workerEnded = m_worker->isFinished();
        // Once the block has ended nothing more comes: a read need not wait.
        const bool waits = !gathered && !workerEnded;
        oracle::TOracleQuery &read = waits ? *waitingRead : *queuedRead;
        QString message;
        try {
            read.Execute();
            message = read.GetVariable(QStringLiteral("outniz")).toString();
        } catch (const oracle::EOracleError &error) {
            appendError(QStringLiteral("ERROR ON READING PIPE"));
            appendError(error.Message());
            return;
        }
        if (!message.isEmpty()) {
            // Shows the counters and lets the window repaint and answer clicks: once per
            // message, which comes every hundred rows.
            showPipeMessage(message.mid(2, 100));
            if (!alive || message.startsWith(QLatin1String("#/")))
                return;
            emptyAfterEnd = 0;
            if (waits)
                m_worker->wait(QDeadlineTimer(kGatherMilliseconds));  // at the block's end at once
            gathered = true;
            continue;
        }
        gathered = false;
        QCoreApplication::processEvents();
        if (!alive)
            return;
        if (workerEnded && ++emptyAfterEnd == 2) {
            if (refreshBlock && !SQLNapaka.load())
                appendError(QStringLiteral("NO FINAL MESSAGE FROM THE REFRESH BLOCK"));
            return;
        }
    }
}

// False when the window went meanwhile (its destructor ended the worker).
bool TfmRefresh::waitForWorker()
{
    const QPointer<TfmRefresh> alive(this);
    while (!m_worker->wait(50)) {
        QCoreApplication::processEvents();
        if (!alive)
            return false;
    }
    delete std::exchange(m_worker, nullptr);
    return true;
}

void TfmRefresh::removePipe(const QString &pipeName)
{
    oracle::TOracleQuery remove;
    remove.SetSession(&m_session);
    remove.SQL.SetText(QStringLiteral("declare r integer; begin r := dbms_pipe.remove_pipe(:pipe); end;"));
    remove.DeclareVariable(QStringLiteral("pipe"), oracle::otString);
    remove.SetVariable(QStringLiteral("pipe"), pipeName);
    try {
        remove.Execute();
    } catch (const oracle::EOracleError &) {
        // A pipe left behind is emptied and reused by nobody: its name is the run's own.
    }
}

void TfmRefresh::showPipeMessage(const QString &message)
{
    for (const PipeItem &item : pipeItems(message)) {
        switch (item.code.unicode()) {
        case 'S': ui->laCounter->setText(item.value); break;
        case 'U': ui->laUpdated->setText(item.value); break;
        case 'I': ui->laInserted->setText(item.value); break;
        case 'D': ui->laDeleted->setText(item.value); break;
        case '-': appendError(QStringLiteral("ERROR ON DELETING:   ") + item.value); break;
        case '+': appendError(QStringLiteral("ERROR ON INSERTING:   ") + item.value); break;
        default: break;
        }
    }
    QCoreApplication::processEvents();
}

void TfmRefresh::appendError(const QString &text)
{
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ui->meErr->appendPlainText(lines);
}

void TfmRefresh::showRefreshError(const QString &error)
{
    appendError(QStringLiteral("ERROR ON REFRESHING TABLE ") + ui->cbTableDest->currentText());
    appendError(QString(37, QLatin1Char('-')));
    for (const QString &line : error.split(QLatin1Char('\n')))
        appendError(line);
}

void TfmRefresh::updateTransactionButtons()
{
    const bool open = osOracleThread->Connected() && osOracleThread->InTransaction();
    ui->btCommit->setEnabled(open);
    ui->btRollback->setEnabled(open);
    if (!open)
        clearCounters();
}

void TfmRefresh::clearCounters()
{
    for (QLabel *label : {ui->laCounter, ui->laUpdated, ui->laInserted, ui->laDeleted, ui->laStatus})
        label->clear();
}

// ---------------------------------------------------------------- refresh files

void TfmRefresh::readRefreshScript(const QString &path)
{
    m_fileFailed = false;
    try {
        Skripte = readTextFile(path).lines;
    } catch (const std::runtime_error &error) {
        showError(QString::fromUtf8(error.what()), windowTitle(), this);
        m_fileOutcome = {true};
        emit fileRunEnded(m_fileOutcome);
        return;
    }
    const QPointer<TfmRefresh> alive(this);
    for (const RefreshFileBlock &block : refreshFileBlocks(Skripte)) {
        runFileBlock(block);
        if (!alive)
            return;
    }
    if (!ui->meScriptErr->toPlainText().isEmpty()) {
        ui->pcRefresh->setTabVisible(ui->pcRefresh->indexOf(ui->tabScriptErr), true);
        ui->pcRefresh->setCurrentWidget(ui->tabScriptErr);
    }
    m_fileOutcome = {m_fileFailed};
    emit fileRunEnded(m_fileOutcome);
}

// The tables first and their columns loaded at once, so that the marks and the key of the
// block apply to the table the block names.
void TfmRefresh::runFileBlock(const RefreshFileBlock &block)
{
    for (QComboBox *box : {ui->cbUserSource, ui->cbTableSource, ui->cbUserDest, ui->cbTableDest, ui->cbDBLDest})
        box->setEditText(QString());
    static const QStringList tableKeys = {QStringLiteral("DBLD"), QStringLiteral("OWNERS"), QStringLiteral("TABLES"),
                                          QStringLiteral("OWNERD"), QStringLiteral("TABLED")};
    for (const RefreshFileEntry &entry : block.entries)
        if (tableKeys.contains(entry.key))
            applyFileEntry(entry);
    tmColumns.stop();
    const bool loaded = guarded([this] {
        if (isPlainQualifiedName(upperText(ui->cbDBLDest)) || upperText(ui->cbDBLDest).isEmpty())
            loadTableColumns();
    });
    if (!loaded) {
        noteScriptError();
        return;
    }
    for (const RefreshFileEntry &entry : block.entries)
        if (!tableKeys.contains(entry.key))
            applyFileEntry(entry);
    runScriptTable();
}

void TfmRefresh::applyFileEntry(const RefreshFileEntry &entry)
{
    const QString &key = entry.key;
    const QString &value = entry.value;
    if (key == QLatin1String("OWNERS")) {
        putName(ui->cbUserDest, value);
    } else if (key == QLatin1String("TABLES")) {
        putName(ui->cbTableDest, value);
    } else if (key == QLatin1String("DBLD")) {
        putName(ui->cbDBLDest, value);
    } else if (key == QLatin1String("OWNERD")) {
        putName(ui->cbUserSource, value);
    } else if (key == QLatin1String("TABLED")) {
        putName(ui->cbTableSource, value);
    } else if (key == QLatin1String("FIELDS")) {
        const QStringList names = value.split(QLatin1Char(','));
        for (int row = 0; row < ui->sgSelCol->rowCount(); ++row)
            if (names.contains(ui->sgSelCol->item(row, 1)->text()))
                ui->sgSelCol->item(row, 0)->setText(kMark);
    } else if (key == QLatin1String("UPDATE")) {
        ui->cbUpdate->setChecked(value == QLatin1String("TRUE"));
    } else if (key == QLatin1String("DELETE")) {
        ui->cbDelete->setChecked(value == QLatin1String("TRUE"));
    } else if (key == QLatin1String("UNIQUE")) {
        ui->lbUnique->setEnabled(true);
        ui->lbUnique->clear();
        ui->lbUnique->addItems(value.split(QLatin1Char(',')));
    } else if (key == QLatin1String("SEQUENCE")) {
        QString field, sequence;
        if (!splitSequenceValue(value, field, sequence))
            return;
        ui->cbSequence->setChecked(true);
        guarded([this] { cbSequenceClick(); });
        ui->edSeqField->setText(field);
        ui->cbSeqName->setEditText(sequence);
    } else if (key == QLatin1String("COMMIT")) {
        commitStat = value == QLatin1String("TRUE");
    }
}

void TfmRefresh::runScriptTable()
{
    if (!guarded([this] { prepareRefresh(false, true); }))
        noteScriptError();
}

void TfmRefresh::noteScriptError(const QString &detail)
{
    m_fileFailed = true;
    ui->meScriptErr->appendPlainText(QStringLiteral("ERROR ON REFRESHING TABLE : ") + ui->cbTableDest->currentText());
    if (!detail.isEmpty())
        ui->meScriptErr->appendPlainText(QStringLiteral("    ") + detail);
}

}  // namespace quvo
