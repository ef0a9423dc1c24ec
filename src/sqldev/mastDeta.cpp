#include "sqldev/mastDeta.h"
#include "ui_mastDeta.h"

#include "common/IGridUtils.h"
#include "common/dbAction.h"
#include "common/dialogService.h"
#include "common/sharedOps.h"
#include "common/textFile.h"
#include "common/upperCaseEdit.h"
#include "common/windowButtons.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleDataSetModel.h"
#include "oracle/oracleQuery.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>

namespace quvo {

namespace {

const QString kMdqFilter = u"Master/Detail Files (*.mdq *.MDQ)"_qs;

using oracle::ForEachRow;

}  // namespace

TfmMasterDetail::TfmMasterDetail(const WindowContext &context, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmMasterDetail>()), m_context(context)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    laGet[0] = ui->laGet1;
    laGet[1] = ui->laGet2;
    laGet[2] = ui->laGet3;
    edGet[0] = ui->edGet1;
    edGet[1] = ui->edGet2;
    edGet[2] = ui->edGet3;
    for (int level = 1; level <= 3; ++level) {
        auto *dataSet = new oracle::TOracleDataSet(this);
        dataSet->SetSession(&m_context.session);
        dataSet->SetQueryAllRecords(false);
        quD[level - 1] = dataSet;
        grid(level)->setModel(new oracle::TOracleDataSetModel(dataSet, this));
    }
    ui->sgMastCol->setColumnCount(2);
    FitColumnsWhenDataArrives(ui->sgMastCol);
    ui->sgMastCol->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->sgMastCol->verticalHeader()->hide();
    ui->sgMastCol->verticalHeader()->setDefaultSectionSize(ui->sgMastCol->fontMetrics().height() + 6);
    ui->sgMastCol->horizontalHeader()->hide();
    ui->sgMastCol->horizontalHeader()->setStretchLastSection(true);
    makeUpperCase(ui->cbUser->lineEdit());
    makeUpperCase(ui->cbMaster->lineEdit());
    makeUpperCase(ui->cbTabela->lineEdit());
    ui->cbTabela->lineEdit()->installEventFilter(this);
    applyLanguage();
    connectControls();
    setTransactionButtons(false);
    guarded([this] { fillOwners(); });
    prepareLevel(1);
    ui->pcGlavni->setCurrentWidget(ui->TabNull);
    hideVariables();
    ui->paBott->hide();
    showDetailPanels();
    currMastCol = u"*"_qs;
    currWherePogoj.clear();
    aQuerry = {};
    const MonitorSettings &settings = m_context.settings;
    if (!settings.CurrentMDQInitDir.isEmpty() && !settings.CurrentMDQLast.isEmpty())
        loadMdqFile(QDir(settings.CurrentMDQInitDir).filePath(settings.CurrentMDQLast));
}

TfmMasterDetail::~TfmMasterDetail() = default;

void TfmMasterDetail::applyLanguage()
{
    const bool slo = m_context.texts.slovene;
    auto text = [slo](const char *english, const char *slovene) {
        return QString::fromUtf8(slo ? slovene : english);
    };
    nizErrVar = text("VARIABLE MUST BEGIN WITH I(integer),S(string)!", "Prva črka spremenljivke je I(število),S(niz)!");
    nizTooMany = text("AT MOST THREE VARIABLES!", "NAJVEČ TRI SPREMENLJIVKE!");
    nizNoMaster = text("Master %1 is none of the levels above.", "Oče %1 ni nobena od zgornjih poizvedb.");
    nizShortFile = text("%1 is not a whole query file: it holds fewer than three queries.",
                        "%1 ni cela datoteka poizvedb: ima manj kot tri poizvedbe.");
    nizPending = text("Changes in the grids are not committed yet.", "Spremembe v mrežah še niso potrjene.");
    if (!slo)
        return;
    setWindowTitle(u"Pregledovanje (\"Oče/otrok\")"_qs);
    ui->laUser->setText(text("", "Upor.:"));
    ui->laMaster->setText(text("", "Oče:"));
    ui->laTabela->setText(text("", "Tabela"));
    ui->btMastExecute->setText(text("", "&Izvedi"));
    ui->tbCloseQuery->setText(text("", "&Zapri"));
    const std::pair<QWidget *, const char *> hints[] = {
        {ui->btRefresh, "Osveži"},  {ui->spCommit, "Potrdi"},          {ui->spRollback, "Prekliči"},
        {ui->tbLoad, "Naloži"},     {ui->tbSave, "Shrani"},            {ui->tbClear, "Počisti"},
        {ui->tbGrid, "Pregled"},    {ui->tbD1, "Glavna poizvedba"},    {ui->tbD2, "Poizvedba 1"},
        {ui->tbD3, "Poizvedba 2"},  {ui->tbExit, "Izhod"},             {ui->BtKolone, "Izvedi"},
        {ui->ToolButton3, "Pomoč"}, {ui->spLive, "\"Live\" poizvedba"},
    };
    for (const auto &[widget, hint] : hints)
        widget->setToolTip(QString::fromUtf8(hint));
    // The tool bar shows its hints as captions.
    for (QToolButton *button : {ui->tbLoad, ui->tbSave, ui->tbClear, ui->tbGrid, ui->tbD1, ui->tbD2, ui->tbD3,
                                ui->tbExit, ui->spCommit, ui->spRollback})
        button->setText(button->toolTip());
    ui->spLive->setText(u"\"Live\""_qs);
}

void TfmMasterDetail::connectControls()
{
    connect(ui->tbD1, &QToolButton::clicked, this, &TfmMasterDetail::tbD1Click);
    connect(ui->tbD2, &QToolButton::clicked, this, &TfmMasterDetail::tbD2Click);
    connect(ui->tbD3, &QToolButton::clicked, this, &TfmMasterDetail::tbD3Click);
    connect(ui->tbGrid, &QToolButton::clicked, this, &TfmMasterDetail::tbGridClick);
    connect(ui->tbClear, &QToolButton::clicked, this, &TfmMasterDetail::tbClearClick);
    connect(ui->tbSave, &QToolButton::clicked, this, &TfmMasterDetail::tbSaveClick);
    connect(ui->tbLoad, &QToolButton::clicked, this, &TfmMasterDetail::tbLoadClick);
    connect(ui->tbExit, &QToolButton::clicked, this, &QWidget::close);
    connect(ui->ToolButton3, &QToolButton::clicked, this, [this] { ui->pcGlavni->setCurrentWidget(ui->tabHelp); });
    connect(ui->btMastExecute, &QPushButton::clicked, this, &TfmMasterDetail::btMastExecuteClick);
    connect(ui->tbCloseQuery, &QPushButton::clicked, this, &TfmMasterDetail::tbCloseQueryClick);
    connect(ui->BtKolone, &QPushButton::clicked, this, &TfmMasterDetail::BtKoloneClick);
    connect(ui->sgMastCol, &QTableWidget::cellClicked, this, &TfmMasterDetail::sgMastColClick);
    connect(ui->spLive, &QToolButton::clicked, this, &TfmMasterDetail::spLiveClick);
    connect(ui->btRefresh, &QToolButton::clicked, this, &TfmMasterDetail::btRefreshClick);
    connect(ui->spCommit, &QToolButton::clicked, this, &TfmMasterDetail::spCommitClick);
    connect(ui->spRollback, &QToolButton::clicked, this, &TfmMasterDetail::spRollbackClick);
    connect(ui->cbTabela, &QComboBox::editTextChanged, this, [this] { ui->BtKolone->setEnabled(true); });
    connect(ui->cbTabela->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (ui->BtKolone->isEnabled() && !ui->cbTabela->currentText().isEmpty())
            BtKoloneClick();
    });
    connect(ui->cbMaster, &QComboBox::textActivated, this, [this] { guarded([this] { linkDetailToMaster(); }); });
    connect(ui->cbMaster->lineEdit(), &QLineEdit::editingFinished, this, &TfmMasterDetail::cbMasterExit);
    for (oracle::TOracleDataSet *dataSet : quD)
        connect(dataSet, &oracle::TOracleDataSet::stateChanged, this, &TfmMasterDetail::dataSetStateChanged);
}

bool TfmMasterDetail::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->cbTabela->lineEdit() && event->type() == QEvent::FocusIn && currAction == 1)
        cbTabelaEnter();
    return QWidget::eventFilter(watched, event);
}

bool TfmMasterDetail::guarded(const std::function<void()> &action)
{
    return runDbAction(m_context.session, action);
}

oracle::TOracleDataSet &TfmMasterDetail::dataSet(int level) const
{
    return *quD[level - 1];
}

TThemedDBGrid *TfmMasterDetail::grid(int level) const
{
    return level == 1 ? ui->dbgD1 : level == 2 ? ui->dbgD2 : ui->dbgD3;
}

void TfmMasterDetail::fillOwners()
{
    ForEachRow(m_context.session, u"SELECT USERNAME FROM ALL_USERS\norder by USERNAME"_qs, {},
               [this](const auto &query) { ui->cbUser->addItem(query.FieldAsString(0)); });
}

void TfmMasterDetail::prepareLevel(int level)
{
    currAction = level;
    currWherePogoj.clear();
    ui->pcGlavni->setCurrentWidget(ui->tabMakeQuery);
    const bool detail = level > 1;
    ui->laMaster->setVisible(detail);
    ui->cbMaster->setVisible(detail);
    ui->cbMaster->clear();
    for (int above = 1; above < level; ++above)
        ui->cbMaster->addItem(aQuerry[above - 1].table);
    const sqldev::LevelQuery &stored = aQuerry[level - 1];
    ui->cbUser->setEditText(stored.owner.isEmpty() ? m_context.logon.user.toUpper() : stored.owner);
    ui->cbMaster->setEditText(detail ? stored.master : QString());
    ui->cbTabela->setEditText(stored.table);
    ui->meMastQuery->setPlainText(stored.query);
    ui->sgMastCol->setVisible(!stored.query.isEmpty());
    ui->sgMastCol->setRowCount(0);
    ui->BtKolone->setEnabled(false);
    if (!stored.table.isEmpty())
        guarded([this] { buildLevelQuery(false); });
}

void TfmMasterDetail::tbD1Click()
{
    prepareLevel(1);
}

void TfmMasterDetail::tbD2Click()
{
    if (quD[0]->Active())
        prepareLevel(2);
}

void TfmMasterDetail::tbD3Click()
{
    if (quD[1]->Active())
        prepareLevel(3);
}

void TfmMasterDetail::cbTabelaEnter()
{
    guarded([this] {
        const QString table = ui->cbTabela->currentText();
        ui->cbTabela->blockSignals(true);
        ui->cbTabela->clear();
        ForEachRow(m_context.session, u"select table_name from all_tables\nwhere owner=:upor"_qs,
                   {{u"UPOR"_qs, ui->cbUser->currentText()}},
                   [this](const auto &query) { ui->cbTabela->addItem(query.FieldAsString(0)); });
        ui->cbTabela->setEditText(table);
        ui->cbTabela->blockSignals(false);
    });
}

void TfmMasterDetail::BtKoloneClick()
{
    guarded([this] { buildLevelQuery(true); });
    ui->sgMastCol->show();
    ui->BtKolone->setEnabled(false);
}

void TfmMasterDetail::buildLevelQuery(bool rebuild)
{
    const QString owner = ui->cbUser->currentText();
    const QString table = ui->cbTabela->currentText();
    if (rebuild) {
        QStringList lines{u"SELECT"_qs, u"*"_qs, u"FROM "_qs + owner + u'.' + table};
        if (!currWherePogoj.isEmpty())
            lines.append(currWherePogoj);
        ui->meMastQuery->setPlainText(lines.join(u'\n'));
    }
    currMastCol = u"*"_qs;
    ui->sgMastCol->setRowCount(0);
    ForEachRow(m_context.session,
               u"SELECT *  FROM  ALL_TAB_COLUMNS\nWHERE OWNER=:upor AND\n              TABLE_NAME= :tabela \n"
               "order by column_id"_qs,
               {{u"UPOR"_qs, owner}, {u"TABELA"_qs, table}}, [this](const auto &query) {
                   const int row = ui->sgMastCol->rowCount();
                   ui->sgMastCol->insertRow(row);
                   ui->sgMastCol->setItem(row, 0, new QTableWidgetItem(query.FieldAsString(u"COLUMN_NAME"_qs)));
                   ui->sgMastCol->setItem(row, 1, new QTableWidgetItem(query.FieldAsString(u"DATA_TYPE"_qs)));
               });
}

void TfmMasterDetail::sgMastColClick(int row)
{
    const QTableWidgetItem *item = ui->sgMastCol->item(row, 0);
    if (!item)
        return;
    QStringList lines = ui->meMastQuery->toPlainText().split(u'\n');
    while (lines.size() < 2)
        lines.append(QString());
    lines[1] = sqldev::toggleSelectColumn(lines.at(1), item->text());
    currMastCol = lines.at(1);
    ui->meMastQuery->setPlainText(lines.join(u'\n'));
}

QString TfmMasterDetail::linkDetailToMaster()
{
    oracle::TOracleDataSet &detail = dataSet(currAction);
    detail.DeleteVariables();
    detail.SetMaster(nullptr);
    const int masterLevel = ui->cbMaster->findText(ui->cbMaster->currentText()) + 1;
    if (masterLevel < 1 || masterLevel >= currAction) {
        showWarning(nizNoMaster.arg(ui->cbMaster->currentText()), {}, this);
        return {};
    }
    const QString owner = ui->cbUser->currentText();
    const QString table = ui->cbMaster->currentText();
    QStringList keyColumns;
    ForEachRow(m_context.session,
               u"select  pk.column_name,cl.data_type from all_cons_columns pk,all_tab_columns cl\n"
               "    where pk.owner=:upor and pk.constraint_name= \n"
               "        (select constraint_name  from all_constraints\n"
               "            where owner=:upor and table_name=:tabela and constraint_type='P')\n"
               "    and cl.owner=:upor and cl.table_name=:tabela and cl.column_name=pk.column_name\n"
               "order by position"_qs,
               {{u"UPOR"_qs, owner}, {u"TABELA"_qs, table}}, [&](const auto &query) {
                   const QString column = query.FieldAsString(0);
                   keyColumns.append(column);
                   detail.DeclareVariable(column, query.FieldAsString(1) == u"INTEGER"_qs ? oracle::otInteger
                                                                                          : oracle::otString);
               });
    if (keyColumns.isEmpty())
        return {};
    const sqldev::MasterLink link = sqldev::masterLink(keyColumns);
    detail.SetMasterFields(link.masterFields);
    detail.SetDetailFields(link.masterFields);
    detail.SetMaster(quD[masterLevel - 1]);
    currWherePogoj = link.condition;
    return keyColumns.first();
}

void TfmMasterDetail::cbMasterExit()
{
    if (currAction < 2 || ui->cbMaster->currentText().isEmpty())
        return;
    guarded([this] {
        const QString keyColumn = linkDetailToMaster();
        if (keyColumn.isEmpty())
            return;
        const QString table = ui->cbTabela->currentText();
        ui->cbTabela->blockSignals(true);
        ui->cbTabela->clear();
        ForEachRow(m_context.session, u"select table_name from all_tab_columns\n  where owner=:upor and column_name =:kolona"_qs,
                   {{u"UPOR"_qs, ui->cbUser->currentText()}, {u"KOLONA"_qs, keyColumn}},
                   [this](const auto &query) { ui->cbTabela->addItem(query.FieldAsString(0)); });
        ui->cbTabela->setEditText(table);
        ui->cbTabela->blockSignals(false);
    });
}

void TfmMasterDetail::hideVariables()
{
    for (int index = 0; index < 3; ++index) {
        laGet[index]->hide();
        edGet[index]->hide();
        laGet[index]->clear();
        edGet[index]->clear();
    }
}

void TfmMasterDetail::declareVariables(const QStringList &names)
{
    oracle::TOracleDataSet &master = dataSet(1);
    for (int index = 0; index < names.size(); ++index) {
        const QString &name = names.at(index);
        const bool integer = name.startsWith(u'I');
        master.DeclareVariable(name, integer ? oracle::otInteger : oracle::otString);
        master.SetVariable(name, integer ? QVariant(0) : QVariant(u"%"_qs));
        laGet[index]->setText(name.mid(1) + u':');
        edGet[index]->setText(integer ? u"0"_qs : u"%"_qs);
        laGet[index]->show();
        edGet[index]->show();
    }
}

void TfmMasterDetail::openLevel(int level, const QString &query)
{
    oracle::TOracleDataSet &data = dataSet(level);
    const bool editable = query.toUpper().contains(u"ROWID"_qs);
    data.SQL.SetText(query);
    data.SetCachedUpdates(editable);
    data.SetReadOnly(!editable);
    grid(level)->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                                | QAbstractItemView::AnyKeyPressed
                                          : QAbstractItemView::NoEditTriggers);
    try {
        data.Open();
    } catch (const oracle::EOracleError &error) {
        showError(error.Message(), {}, this);
    }
}

bool TfmMasterDetail::runMasterQuery()
{
    const int level = currAction;
    oracle::TOracleDataSet &data = dataSet(level);
    // Refresh is the default while the master's variables wait for values.
    WindowButtons::of(this).setDefault(nullptr);
    if (level == 1)
        hideVariables();
    data.Close();
    bool hasVariables = false;
    const QString query = ui->meMastQuery->toPlainText();
    if (level == 1) {
        data.DeleteVariables();
        aQVariables.clear();
        const sqldev::VariableScan scan = sqldev::scanVariables(query);
        if (scan.error != sqldev::VariableScan::Error::None) {
            showError(scan.error == sqldev::VariableScan::Error::BadLetter ? nizErrVar : nizTooMany, {}, this);
            return false;
        }
        aQVariables = scan.names;
        declareVariables(aQVariables);
        hasVariables = !aQVariables.isEmpty();
        if (hasVariables)
            WindowButtons::of(this).setDefault(ui->btRefresh);
    }
    openLevel(level, query);
    ui->pcGlavni->setCurrentWidget(ui->tabGrid);
    aQuerry[level - 1] = {ui->cbUser->currentText(), level > 1 ? ui->cbMaster->currentText() : QString(),
                          ui->cbTabela->currentText(), query};
    showDetailPanels();
    return hasVariables;
}

void TfmMasterDetail::btMastExecuteClick()
{
    guarded([this] {
        const bool variables = runMasterQuery();
        if (currAction == 1)
            ui->paBott->setVisible(variables);
    });
}

void TfmMasterDetail::closeLevel(int level)
{
    oracle::TOracleDataSet &data = dataSet(level);
    data.Close();
    data.DeleteVariables();
    data.SetMaster(nullptr);
    data.SetMasterFields({});
    data.SetDetailFields({});
    aQuerry[level - 1] = {};
    if (level == 1) {
        aQVariables.clear();
        hideVariables();
        ui->paBott->hide();
    }
    showDetailPanels();
}

void TfmMasterDetail::tbCloseQueryClick()
{
    closeLevel(currAction);
    ui->pcGlavni->setCurrentWidget(ui->tabGrid);
}

void TfmMasterDetail::btRefreshClick()
{
    guarded([this] {
        oracle::TOracleDataSet &master = dataSet(1);
        master.Close();
        for (int index = 0; index < aQVariables.size(); ++index) {
            const QString &name = aQVariables.at(index);
            const QString typed = edGet[index]->text();
            master.SetVariable(name, name.startsWith(u'I') ? QVariant(typed.toLongLong()) : QVariant(typed));
        }
        master.Open();
    });
}

void TfmMasterDetail::spLiveClick()
{
    const LiveQuery live = postaviLiveQuery(ui->meMastQuery->toPlainText());
    if (!live.message.isEmpty())
        showInformation(live.message, {}, this);
    ui->meMastQuery->setPlainText(live.text);
}

void TfmMasterDetail::tbClearClick()
{
    currWherePogoj.clear();
    for (int level = 3; level >= 1; --level)
        closeLevel(level);
    aQuerry = {};
    aQVariables.clear();
    for (oracle::TOracleDataSet *data : quD)
        data->SQL.Clear();
    ui->pcGlavni->setCurrentWidget(ui->TabNull);
}

void TfmMasterDetail::tbGridClick()
{
    ui->pcGlavni->setCurrentWidget(ui->tabGrid);
}

void TfmMasterDetail::tbSaveClick()
{
    MonitorSettings &settings = m_context.settings;
    QString path = askSaveFile(QString(), QDir(settings.CurrentMDQInitDir).filePath(settings.CurrentMDQLast),
                               kMdqFilter, this);
    if (path.isEmpty())
        return;
    if (QFileInfo(path).suffix().isEmpty())
        path += u".mdq"_qs;
    const QFileInfo file(path);
    settings.CurrentMDQInitDir = file.absolutePath();
    settings.CurrentMDQLast = file.fileName();
    try {
        writeTextFile(path, {sqldev::mdqLines(aQuerry), TextEncoding::Windows1250, LineEnd::CrLf, true});
    } catch (const std::exception &error) {
        showError(QString::fromUtf8(error.what()), {}, this);
    }
}

void TfmMasterDetail::tbLoadClick()
{
    MonitorSettings &settings = m_context.settings;
    const QString path = askOpenFile(QString(), settings.CurrentMDQInitDir, kMdqFilter, this);
    if (!path.isEmpty()) {
        if (!aQuerry[0].owner.isEmpty())
            tbClearClick();
        const QFileInfo file(path);
        settings.CurrentMDQInitDir = file.absolutePath();
        settings.CurrentMDQLast = file.fileName();
        ui->paBott->hide();
        loadMdqFile(path);
    }
    ui->pcGlavni->setCurrentWidget(ui->tabGrid);
}

bool TfmMasterDetail::loadMdqFile(const QString &path)
{
    sqldev::MdqContent content;
    try {
        content = sqldev::readMdq(readTextFile(path).lines);
    } catch (const std::exception &error) {
        showError(QString::fromUtf8(error.what()), {}, this);
        return false;
    }
    aQuerry = content.levels;
    guarded([this] { applyLoadedQueries(); });
    if (content.blocks < 3) {
        showError(nizShortFile.arg(QDir::toNativeSeparators(path)), {}, this);
        return false;
    }
    return true;
}

void TfmMasterDetail::applyLoadedQueries()
{
    ui->cbMaster->clear();
    bool variables = false;
    const sqldev::LevelQueries loaded = aQuerry;
    for (int level = 1; level <= 3; ++level) {
        const sqldev::LevelQuery &stored = loaded[level - 1];
        if (stored.owner.isEmpty() || stored.query.isEmpty())
            continue;
        currAction = level;
        dataSet(level).Close();
        ui->meMastQuery->setPlainText(stored.query);
        ui->cbUser->setEditText(stored.owner);
        ui->cbTabela->setEditText(stored.table);
        const qsizetype where = stored.query.toUpper().indexOf(u"WHERE"_qs);
        currWherePogoj = where >= 0 ? stored.query.mid(where) : QString();
        if (level > 1) {
            ui->cbMaster->setEditText(stored.master);
            linkDetailToMaster();
        }
        ui->cbMaster->addItem(stored.table);
        buildLevelQuery(false);
        if (level == 1)
            variables = runMasterQuery();
        else
            openLevel(level, stored.query);
        aQuerry[level - 1] = stored;
        showDetailPanels();
    }
    ui->paBott->setVisible(variables);
    currAction = 1;
}

void TfmMasterDetail::showDetailPanels()
{
    ui->paD1Ost->setVisible(quD[1]->Active() || quD[2]->Active());
    ui->dbgD2->setVisible(quD[1]->Active());
    ui->paD2Ost->setVisible(quD[2]->Active());
    ui->dbgD3->setVisible(quD[2]->Active());
    // A pane shown after the splitter was laid out would keep no height.
    const int height = ui->spGrid->height();
    ui->spGrid->setSizes({height / 2, height / 2});
    ui->spD1Ost->setSizes({height / 4, height / 4});
}

void TfmMasterDetail::setTransactionButtons(bool on)
{
    ui->spCommit->setEnabled(on);
    ui->spRollback->setEnabled(on);
}

void TfmMasterDetail::dataSetStateChanged()
{
    for (oracle::TOracleDataSet *data : quD) {
        if ((data->State() == oracle::dsEdit || data->State() == oracle::dsInsert) && !ui->spCommit->isEnabled())
            setTransactionButtons(true);
    }
}

void TfmMasterDetail::spCommitClick()
{
    guarded([this] {
        QList<oracle::TOracleDataSet *> cached;
        for (oracle::TOracleDataSet *data : quD) {
            if (data->Active()) {
                data->CheckBrowseMode();
                if (data->CachedUpdates())
                    cached.append(data);
            }
        }
        m_context.session.ApplyUpdates(cached, true);
        setTransactionButtons(false);
        m_context.session.Commit();
    });
}

void TfmMasterDetail::spRollbackClick()
{
    for (oracle::TOracleDataSet *data : quD) {
        try {
            if (data->Active()) {
                data->Cancel();
                data->CancelUpdates();
            }
        } catch (const std::exception &) {
            // Each level is put back as far as it can be.
        }
    }
    try {
        m_context.session.Rollback();
    } catch (const std::exception &) {
        // A session that is gone has nothing to roll back.
    }
    setTransactionButtons(false);
}

bool TfmMasterDetail::anyUpdatesPending() const
{
    for (const oracle::TOracleDataSet *data : quD) {
        if (data->Active() && (data->UpdatesPending() || data->State() == oracle::dsEdit
                               || data->State() == oracle::dsInsert))
            return true;
    }
    return false;
}

// Cached changes would be lost with the window: Commit, Discard or stay.
bool TfmMasterDetail::askAboutPendingUpdates()
{
    const bool slo = m_context.texts.slovene;
    DialogRequest request;
    request.kind = DialogKind::Confirmation;
    request.text = nizPending;
    request.buttons = {{mrYes, slo ? u"Potrdi"_qs : u"Commit"_qs},
                       {mrNo, slo ? u"Zavrzi"_qs : u"Discard"_qs},
                       {mrCancel, slo ? u"Prekliči"_qs : u"Cancel"_qs}};
    request.defaultButton = mrYes;
    request.parent = this;
    const int answer = DialogService::instance().ask(request).result;
    if (answer == mrYes) {
        spCommitClick();
        return !anyUpdatesPending();
    }
    if (answer == mrNo) {
        spRollbackClick();
        return true;
    }
    return false;
}

void TfmMasterDetail::closeEvent(QCloseEvent *event)
{
    if (anyUpdatesPending() && !askAboutPendingUpdates()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

}  // namespace quvo
