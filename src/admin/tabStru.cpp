#include "admin/tabStru.h"
#include "ui_tabStru.h"

#include "admin/tableTrees.h"
#include "admin/treeFill.h"
#include "common/IGridUtils.h"
#include "common/dbAction.h"
#include "common/dbFieldEdits.h"
#include "common/upperCaseEdit.h"
#include "common/dialogService.h"
#include "common/iniFile.h"
#include "common/panelPlace.h"
#include "common/textFile.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleDataSetModel.h"
#include "oracle/oracleQuery.h"

#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTabBar>

namespace quvo {

namespace {

const QString kColumnOrders[] = {u"Column_name"_qs, u"Column_id"_qs, u"Data_length"_qs, u"Data_type"_qs,
                                 u"Nullable"_qs};

// Column grid columns.
enum ColumnCell { MarkCell, NameCell, TypeCell, LengthCell, PrecisionCell, NullCell, CommentCell, IdCell, DefaultCell };

oracle::TOracleDataSet *newDataSet(oracle::TOracleSession &session, QObject *parent)
{
    auto *dataSet = new oracle::TOracleDataSet(parent);
    dataSet->SetSession(&session);
    dataSet->SetReadOnly(true);
    return dataSet;
}

void bindString(oracle::TOracleDataSet &dataSet, const QString &name, const QString &value)
{
    dataSet.DeclareVariable(name, oracle::otString);
    dataSet.SetVariable(name, value);
}

using oracle::ForEachRow;

void setCell(QTableWidget *grid, int row, int column, const QString &text)
{
    grid->setItem(row, column, new QTableWidgetItem(text));
}

QString cellText(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

admin::SelectionEntry entryOf(const QTreeWidgetItem *entry)
{
    return {entry->text(0), entry->child(0) ? entry->child(0)->text(0) : QString(),
            entry->child(1) ? entry->child(1)->text(0) : QString()};
}

}  // namespace

TfmTableStru::TfmTableStru(const WindowContext &context, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmTableStru>()), m_context(context)
{
    ui->setupUi(this);
    // In one row the top panel needs more than the window's own width: the database link and
    // the window's buttons stand in a second row.
    moveToNewRow(ui->layTop, ui->layMain, 1,
                 {ui->laDBLink, ui->cbDBLink, nullptr, ui->btRefresh, ui->btExit, ui->SpeedButton1, ui->spUpdate});
    ui->layTop->setStretchFactor(ui->laCurrTable, 1);
    setAttribute(Qt::WA_DeleteOnClose);
    oracle::TOracleSession &session = m_context.session;
    quTables = newDataSet(session, this);
    quColumns = newDataSet(session, this);
    quTrigg = newDataSet(session, this);
    quViews = newDataSet(session, this);
    quData = new oracle::TOracleDataSet(this);
    quData->SetSession(&session);
    quData->SetQueryAllRecords(false);
    quData->SetReadBuffer(50);
    quData->SetLockingMode(oracle::lmNone);
    ui->dbgTables->setModel(new oracle::TOracleDataSetModel(quTables, this));
    auto *columnsModel = new oracle::TOracleDataSetModel(quColumns, this);
    const std::pair<const char *, const char *> columnTitles[] = {
        {"TABLE_NAME", "TABLE"},         {"COLUMN_NAME", "COLUMN"},         {"DATA_TYPE", "TYPE"},
        {"DATA_LENGTH", "LENGTH"},       {"DATA_PRECISION", "PRECISION"}, {"NULLABLE", "NULL"}};
    for (const auto &[field, title] : columnTitles)
        columnsModel->SetDisplayLabel(QString::fromLatin1(field), QString::fromLatin1(title));
    // The server of version 7 names a type in at most 9 characters.
    columnsModel->SetDisplaySize(u"DATA_TYPE"_qs, m_context.logon.oracleVersion == u"7"_qs ? 9 : 106);
    ui->dbgKolone->setModel(columnsModel);
    ui->dbgTrigger->setModel(new oracle::TOracleDataSetModel(quTrigg, this));
    ui->dbgViews->setModel(new oracle::TOracleDataSetModel(quViews, this));
    ui->dbgData->setModel(new oracle::TOracleDataSetModel(quData, this));
    ui->dbgData->setItemDelegate(new TNullCellDelegate(ui->dbgData));
    for (QTableWidget *grid : {ui->sgColumns, ui->sgIndex, ui->sgConstraint}) {
        grid->verticalHeader()->hide();
        grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        FitColumnsWhenDataArrives(grid);
    }
    ui->sgColumns->setColumnCount(9);
    ui->sgIndex->setColumnCount(2);
    ui->sgConstraint->setColumnCount(4);
    ui->sgColumns->setSelectionBehavior(QAbstractItemView::SelectItems);
    for (const QString &order : kColumnOrders)
        ui->cbColOrder->addItem(order);
    ui->cbColOrder->setCurrentText(u"Column_id"_qs);
    // Owner names go into LIKE patterns and the scripts: plain names only.
    ui->cbUser->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[A-Za-z0-9_$#]*"_qs), this));
    makeUpperCase(ui->cbUser->lineEdit());
    makeUpperCase(ui->edTabela);
    makeUpperCase(ui->edKolona);
    ui->dbCelMemo->hide();
    for (QWidget *grid : {static_cast<QWidget *>(ui->sgConstraint), static_cast<QWidget *>(ui->sgIndex),
                          static_cast<QWidget *>(ui->dbgTrigger)})
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
    ui->sgColumns->installEventFilter(this);
    ui->dbCelMemo->installEventFilter(this);
    ui->edTabela->installEventFilter(this);
    ui->cbUser->installEventFilter(this);
    ui->edFilter->installEventFilter(this);

    applyLanguage();
    connectControls();
    ui->edTabela->setFocus();
    setWindowTitle(windowTitle() + u"  ("_qs + m_context.logon.user + u'@' + m_context.logon.server + u')');
    ui->paSelected->setVisible(m_context.settings.CurrStructureSelected == u"D"_qs);
    ui->SpeedButton1->setChecked(ui->paSelected->isVisibleTo(this));
    clearCaches();
    ui->laCurrTable->clear();
    cbColClick();
    ui->pcTable->setCurrentWidget(ui->tabTables);
    loadSelectionTree();
    guarded([this] { fillOwners(); });
    ui->cbUser->setEditText(m_context.settings.currOwner.toUpper());
    currOwner = ui->cbUser->currentText();
    probeViewSearch();
    guarded([this] { readDatabaseLinks(); });
    // Wide enough for every page's tab: a page reached only through the scroll arrows is one
    // the user does not see is there. A smaller screen's fitting may still take width away.
    // A tab widget asks for little width when its tabs scroll: the tab bar tells what it needs.
    const int around = sizeHint().width() - ui->pcTable->sizeHint().width();
    const int tabs = ui->pcTable->tabBar()->sizeHint().width() + 2 * ui->pcTable->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    resize(qMax(width(), around + tabs), height());
}

TfmTableStru::~TfmTableStru() = default;

void TfmTableStru::applyLanguage()
{
    const bool slo = m_context.texts.slovene;
    auto text = [slo](const char *english, const char *slovene) {
        return QString::fromUtf8(slo ? slovene : english);
    };
    nizDrop = text("Drop References", "Briši reference");
    nizCreate = text("Create References", "Kreiraj reference");
    nizDisable = text("Disable References", "Izklopi reference");
    nizEnable = text("Enable References", "Vklopi reference");
    nizBack = text("Script is saved into ", "Skripta je shranjena v datoteko ");
    nizSucc = text("SUCCESFULL", "USPEŠNO");
    nizUnSucc = text("UNSUCCESFULL", "NEUSPEŠNO");
    ui->sgColumns->setHorizontalHeaderLabels(
        slo ? QStringList{u"Prik."_qs, u"Ime polja"_qs, u"Tip"_qs, u"Dol"_qs, u"Dec"_qs, u"Prazno"_qs, u"Komentar"_qs,
                          u"Zap.št"_qs, u"Prednast."_qs}
            : QStringList{u"Show"_qs, u"Column name"_qs, u"Type"_qs, u"Len"_qs, u"Prec"_qs, u"Null"_qs, u"Comment"_qs,
                          u"id"_qs, u"Default"_qs});
    ui->sgIndex->setHorizontalHeaderLabels({text("Index Name", "Indeks"), text("Columns", "Polje")});
    ui->sgConstraint->setHorizontalHeaderLabels({text("Constraint Name", "Konstraint"),
                                                 text("Primary Key / Value", "Primarni ključ /Vrednost"),
                                                 text("Type", "Tip"), text("Status", "Status")});
    const struct {
        QWidget *page;
        const char *slovene;
    } pages[] = {{ui->tabTables, "Tabele"},      {ui->tabData, "P O D A T K I"}, {ui->TabColumns, "Struktura"},
                 {ui->tabIndexs, "Indeksi"},     {ui->tabConstr, "Konstrainti"}, {ui->tabTrigg, "Trigerji"},
                 {ui->tabRef, "Reference"},      {ui->tabDep, "Odvisnosti"},     {ui->tabEnDis, "Ukini/Dovoli"}};
    setEnDisCaptions();
    if (!slo)
        return;
    for (const auto &page : pages)
        ui->pcTable->setTabText(ui->pcTable->indexOf(page.page), QString::fromUtf8(page.slovene));
    setWindowTitle(text("", "TABELE-strukture,podatki..."));
    ui->laUser->setText(text("", "Upor.:"));
    ui->laTabela->setText(text("", "Tabela:"));
    ui->laKolona->setText(text("", "Polje:"));
    ui->cbCol->setText(text("", "Iskanje kolon"));
    ui->cbDrop->setText(text("", "Tip brisanja"));
    ui->laSelected->setText(text("", "Izbira"));
    ui->btPrepare->setText(text("", "Pripravi skripto"));
    ui->btRefresh->setText(m_context.texts.nizRefresh);
    ui->btExit->setText(m_context.texts.nizExit);
    ui->btSaveSelected->setText(m_context.texts.nizSave);
    ui->laFilter->setText(text("", "Filter:"));
    ui->laColOrder->setText(text("", "Sort: "));
    ui->SpeedButton1->setText(text("", "Izbira"));
    ui->SpeedButton1->setToolTip(text("", "Izbira DA/NE"));
    ui->spUpdate->setText(text("", "Urejanje"));
    ui->spInsert->setToolTip(text("", "Dodaj"));
    ui->spDelete->setToolTip(text("", "Briši"));
    ui->spUpdate->setToolTip(text("", "Urejanje celic"));
}

void TfmTableStru::setEnDisCaptions()
{
    const bool drop = ui->cbDrop->isChecked();
    ui->btDisable->setText(drop ? nizDrop : nizDisable);
    ui->btEnable->setText(drop ? nizCreate : nizEnable);
}

void TfmTableStru::connectControls()
{
    connect(ui->btStru, &QPushButton::clicked, this, &TfmTableStru::btStruClick);
    connect(ui->edTabela, &QLineEdit::returnPressed, this, &TfmTableStru::btStruClick);
    connect(ui->edKolona, &QLineEdit::returnPressed, this, &TfmTableStru::btStruClick);
    connect(ui->cbCol, &QCheckBox::clicked, this, &TfmTableStru::cbColClick);
    connect(ui->btRefresh, &QPushButton::clicked, this, &TfmTableStru::btRefreshClick);
    connect(ui->btExit, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->pcTable, &QTabWidget::currentChanged, this, [this] {
        if (ui->pcTable->currentWidget() == ui->tabTables)
            currOwner = ui->cbUser->currentText();
        if (ui->pcTable->currentWidget() != ui->tabData)
            hideCelMemo();
        // The triggers are read on entering their page and let go on leaving it.
        if (m_lastPage == ui->tabTrigg && ui->pcTable->currentWidget() != ui->tabTrigg)
            closeTriggers();
        m_lastPage = ui->pcTable->currentWidget();
        pcTableChange();
    });
    connect(ui->cbUser, &QComboBox::editTextChanged, this, [this](const QString &owner) { currOwner = owner; });
    connect(ui->cbColOrder, &QComboBox::textActivated, this, [this](const QString &order) {
        ctTabCol.clear();
        guarded([&] { loadColumns(order); });
    });
    connect(ui->cbDBLink, &QComboBox::currentIndexChanged, this, &TfmTableStru::cbDBLinkChange);
    connect(quTables, &oracle::TOracleDataSet::afterScroll, this, [this] {
        if (quTables->Active() && !quTables->IsEmpty())
            chooseTable(quTables->FieldByName(u"TABLE_NAME"_qs).AsString());
    });
    connect(ui->dbgTables, &QTableView::clicked, this, &TfmTableStru::dbgTablesCellClick);
    connect(quColumns, &oracle::TOracleDataSet::afterScroll, this, [this] {
        showColumnDefault();
        if (ui->dbgKolone->hasFocus() && !quColumns->IsEmpty()) {
            currTableName = quColumns->FieldByName(u"TABLE_NAME"_qs).AsString();
            ui->laCurrTable->setText(currTableName);
            ui->btPrepare->setEnabled(true);
        }
    });
    connect(ui->dbgKolone, &QTableView::doubleClicked, this, [this] {
        if (quColumns->Active() && !quColumns->IsEmpty())
            addSelectionEntry({quColumns->FieldByName(u"TABLE_NAME"_qs).AsString() + u'.' + currOwner, {}, {}});
        ui->paSelected->show();
    });
    connect(quTrigg, &oracle::TOracleDataSet::afterScroll, this, &TfmTableStru::showTriggerBody);
    connect(quViews, &oracle::TOracleDataSet::afterScroll, this, &TfmTableStru::showViewMemo);
    connect(ui->cbMaterlaizedView, &QCheckBox::clicked, this, &TfmTableStru::btRefreshClick);
    connect(ui->sgConstraint, &QWidget::customContextMenuRequested, this, &TfmTableStru::showConstraintMenu);
    connect(ui->sgIndex, &QWidget::customContextMenuRequested, this, &TfmTableStru::showIndexMenu);
    connect(ui->dbgTrigger, &QWidget::customContextMenuRequested, this, &TfmTableStru::showTriggerMenu);
    connect(ui->spUpdate, &QToolButton::toggled, this, [this](bool editing) {
        for (QTableWidget *grid : {ui->sgIndex, ui->sgConstraint}) {
            grid->setSelectionBehavior(editing ? QAbstractItemView::SelectItems : QAbstractItemView::SelectRows);
            grid->setEditTriggers(editing ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
        }
    });
    connect(ui->btPrepare, &QPushButton::clicked, this, &TfmTableStru::btPrepareClick);
    connect(ui->btDisable, &QPushButton::clicked, this, &TfmTableStru::btDisableClick);
    connect(ui->btEnable, &QPushButton::clicked, this, &TfmTableStru::btEnableClick);
    connect(ui->cbDrop, &QCheckBox::clicked, this, &TfmTableStru::cbDropClick);
    // DATA page.
    connect(ui->btWhere, &QPushButton::clicked, this, &TfmTableStru::btWhereClick);
    connect(ui->edFilter, &QLineEdit::returnPressed, this, &TfmTableStru::btWhereClick);
    connect(ui->dbgData, &TThemedDBGrid::TitleClick, this, &TfmTableStru::dataTitleClick);
    // The page has no Commit of its own: a posted change is committed at once, so that it
    // holds no lock in the main session.
    connect(quData, &oracle::TOracleDataSet::stateChanged, this, [this](oracle::TDataSetState state) {
        if (state == oracle::dsBrowse && hasPendingChanges(m_context.session))
            guarded([this] { m_context.session.Commit(); });
    });
    connect(quData, &oracle::TOracleDataSet::recordRemoved, this, [this] {
        if (hasPendingChanges(m_context.session))
            guarded([this] { m_context.session.Commit(); });
    });
    const std::pair<QToolButton *, std::function<void()>> navigator[] = {
        {ui->nbInsert, [this] { quData->Insert(); }},        {ui->nbDelete, [this] { quData->Delete(); }},
        {ui->nbEdit, [this] { quData->Edit(); }},            {ui->nbPost, [this] { quData->Post(); }},
        {ui->nbCancel, [this] { quData->Cancel(); }},        {ui->nbEnterQuery, [this] { quData->SetQBEMode(true); quData->EnterQBE(); }},
        {ui->nbExecuteQuery, [this] { quData->ExecuteQBE(); }}, {ui->nbRefresh, [this] { quData->Refresh(); }},
    };
    for (const auto &[button, action] : navigator) {
        connect(button, &QToolButton::clicked, this, [this, action] {
            if (quData->Active())
                guarded(action);
        });
    }
    auto *adjust = new QAction(u"Prilagodi stolpce"_qs, ui->dbgData);
    adjust->setShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, Qt::Key_Plus)));
    adjust->setShortcutContext(Qt::WidgetShortcut);
    connect(adjust, &QAction::triggered, this, [this] { AdjustGridColumns(ui->dbgData, 100, 33); });
    ui->dbgData->addAction(adjust);
    ui->dbgData->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Column marks and selection.
    connect(ui->sgColumns, &QTableWidget::cellClicked, this, [this](int row, int column) {
        if (column == MarkCell && statTastGrCol != u"NE"_qs)
            toggleColumnMark(row);
        statTastGrCol.clear();
    });
    connect(ui->spInsert, &QToolButton::clicked, this, &TfmTableStru::spInsertClick);
    connect(ui->spDelete, &QToolButton::clicked, this, &TfmTableStru::spDeleteClick);
    connect(ui->btSaveSelected, &QPushButton::clicked, this, &TfmTableStru::btSaveSelectedClick);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, &TfmTableStru::SpeedButton1Click);
    connect(ui->tvSelected, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        if (!item->parent())
            chooseSelectionEntry(item);
    });
    connect(ui->tvSelected, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { ui->spDelete->setEnabled(current != nullptr); });
    ui->spDelete->setEnabled(false);
}

bool TfmTableStru::guarded(const std::function<void()> &action)
{
    return runDbAction(m_context.session, action);
}

bool TfmTableStru::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->sgColumns) {
        if (event->type() == QEvent::KeyPress) {
            const bool space = static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
            statTastGrCol = space ? u"SPACE"_qs : u"NE"_qs;
            if (space && ui->sgColumns->currentRow() >= 0) {
                toggleColumnMark(ui->sgColumns->currentRow());
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            storeMarkedColumns();
        }
    } else if (watched == ui->dbCelMemo) {
        if (event->type() == QEvent::FocusIn)
            ui->dbCelMemo->setMaximumHeight(svHeightCelMemo + 140);
        else if (event->type() == QEvent::FocusOut)
            ui->dbCelMemo->setMaximumHeight(svHeightCelMemo);
        else if (event->type() == QEvent::MouseButtonDblClick)
            hideCelMemo();
    } else if (watched == ui->edTabela && event->type() == QEvent::FocusOut) {
        if (quTables->Active() && !quTables->IsEmpty())
            currTableName = quTables->FieldByName(u"TABLE_NAME"_qs).AsString();
        currOwner = ui->cbUser->currentText();
        ui->meBrisi->clear();
        ui->meNazaj->clear();
    } else if (watched == ui->cbUser && event->type() == QEvent::FocusOut) {
        if (ui->cbUser->currentText() != currOwner)
            clearCaches();
        currOwner = ui->cbUser->currentText();
    } else if (watched == ui->edFilter && event->type() == QEvent::FocusIn) {
        if (ui->edFilter->text().isEmpty())
            ui->edFilter->setText(u"WHERE "_qs);
    }
    return QWidget::eventFilter(watched, event);
}

void TfmTableStru::fillOwners()
{
    QStringList users;
    ForEachRow(m_context.session, u"SELECT USERNAME FROM ALL_USERS\norder by USERNAME"_qs, {},
               [&](const auto &query) { users.append(query.FieldAsString(0)); });
    ui->cbUser->addItems(admin::tableOwnerList(users));
}

void TfmTableStru::probeViewSearch()
{
    quViews->SQL.SetText(u"select * from all_views\nwhere owner like :upor and (:tabela='*' or "
                         "zelk.pckQuvoMemo.instrAllViews(:upor,all_views.view_name,:tabela)>0 )"_qs);
    bindString(*quViews, u"UPOR"_qs, u"ZELK"_qs);
    bindString(*quViews, u"TABELA"_qs, u"*"_qs);
    try {
        quViews->Open();
        p_viewAll = true;
    } catch (const std::exception &) {
        p_viewAll = false;
        quViews->DeleteVariables();
        quViews->SQL.SetText(u"select * from all_views where owner=:upor"_qs);
    }
    quViews->Close();
}

void TfmTableStru::readDatabaseLinks()
{
    ui->cbDBLink->blockSignals(true);
    ui->cbDBLink->clear();
    bDbaLinks_user.clear();
    ui->cbDBLink->addItem(QString());
    bDbaLinks_user.append(QString());
    ForEachRow(m_context.session, u"select db_link,userName from ALL_db_links"_qs, {}, [&](const auto &query) {
        ui->cbDBLink->addItem(query.FieldAsString(0));
        bDbaLinks_user.append(query.FieldAsString(1));
    });
    ui->cbDBLink->blockSignals(false);
}

QString TfmTableStru::link() const
{
    return ui->cbDBLink->currentText();
}

QString TfmTableStru::linked(const QString &view) const
{
    return link().isEmpty() ? view : view + u'@' + link();
}

void TfmTableStru::clearCaches()
{
    for (QString *cache : {&ctConstraints, &ctIndexes, &ctTriggers, &ctViews, &ctReferences, &ctDependencies,
                           &ctTabCol, &ctData})
        cache->clear();
}

void TfmTableStru::btStruClick()
{
    ui->pcTable->setCurrentWidget(ui->tabTables);
    guarded([this] {
        quTables->Close();
        quTables->SQL.SetText(u"SELECT owner,table_name,tablespace_name FROM  "_qs + linked(u"ALL_TABLES"_qs)
                              + u" WHERE OWNER like :upor AND TABLE_NAME like :tabela  order by owner,table_name"_qs);
        bindString(*quTables, u"UPOR"_qs, ui->cbUser->currentText() + u'%');
        bindString(*quTables, u"TABELA"_qs, ui->edTabela->text() + u'%');
        quTables->Open();
        if (!ui->cbCol->isChecked()) {
            ui->dbgTables->setFocus();
            return;
        }
        quColumns->Close();
        quColumns->SQL.SetText(
            u"SELECT OWNER,TABLE_NAME ,COLUMN_NAME , DATA_TYPE ,  decode(DATA_TYPE,'NUMBER',DATA_PRECISION,DATA_LENGTH) "
            "DATA_LENGTH,  decode(DATA_TYPE,'NUMBER',DATA_SCALE,DATA_PRECISION) DATA_PRECISION,  nullable , COLUMN_ID, "
            "DATA_DEFAULT  FROM  "_qs
            + linked(u"ALL_TAB_COLUMNS"_qs)
            + u"  WHERE OWNER like :upor  AND  TABLE_NAME like :tabela AND  column_name like :kolona "
              "order by owner,table_name,column_id"_qs);
        bindString(*quColumns, u"UPOR"_qs, ui->cbUser->currentText());
        bindString(*quColumns, u"TABELA"_qs, ui->edTabela->text() + u'%');
        bindString(*quColumns, u"KOLONA"_qs, ui->edKolona->text() + u'%');
        quColumns->Open();
        for (int column = 0; column < quColumns->FieldCount(); ++column) {
            const QString name = quColumns->FieldDef(column).name;
            static const QStringList shown{u"TABLE_NAME"_qs, u"COLUMN_NAME"_qs, u"DATA_TYPE"_qs,
                                           u"DATA_LENGTH"_qs, u"DATA_PRECISION"_qs, u"NULLABLE"_qs};
            ui->dbgKolone->setColumnHidden(column, !shown.contains(name));
        }
        ui->dbgKolone->setFocus();
    });
}

void TfmTableStru::cbColClick()
{
    const bool columns = ui->cbCol->isChecked();
    ui->edKolona->setEnabled(columns);
    ui->dbgKolone->setVisible(columns);
    ui->dbmCol->setVisible(columns);
    ui->dbgTables->setVisible(!columns);
    if (!columns)
        ui->edKolona->clear();
}

void TfmTableStru::showColumnDefault()
{
    ui->dbmCol->setPlainText(quColumns->Active() && !quColumns->IsEmpty()
                                 ? quColumns->FieldByName(u"DATA_DEFAULT"_qs).AsString()
                                 : QString());
}

void TfmTableStru::chooseTable(const QString &table)
{
    currTableName = table;
    ui->laCurrTable->setText(table);
    ui->btPrepare->setEnabled(true);
    ui->edFilter->clear();
    tableChanged(table);
}

// The Columns page follows the table at once; the active page is loaded when it is another.
void TfmTableStru::tableChanged(const QString &table)
{
    guarded([&] {
        if (ctTabCol != table) {
            ctTabCol.clear();
            loadColumns(u"Column_id"_qs);
        }
        if (ui->pcTable->currentWidget() != ui->TabColumns)
            loadActivePage();
    });
}

void TfmTableStru::dbgTablesCellClick()
{
    if (!quTables->Active() || quTables->IsEmpty())
        return;
    currTableName = quTables->FieldByName(u"TABLE_NAME"_qs).AsString();
    currOwner = ui->cbUser->currentText();
    ui->meBrisi->clear();
    ui->meNazaj->clear();
    setWindowTitle(currTableName + u"  ("_qs + m_context.logon.user + u'@' + m_context.logon.server + u')');
    if (ui->pcTable->currentWidget() == ui->tabData)
        guarded([this] { loadDataPage(); });
    else
        ui->pcTable->setCurrentWidget(ui->tabData);
}

void TfmTableStru::pcTableChange()
{
    if (currTableName.isEmpty() && ui->pcTable->currentWidget() != ui->tabView)
        return;
    ui->btStru->setDefault(true);
    ui->btWhere->setDefault(false);
    guarded([this] { loadActivePage(); });
}

void TfmTableStru::btRefreshClick()
{
    clearCaches();
    m_dataStatement.clear();
    pcTableChange();
}

void TfmTableStru::loadActivePage()
{
    QWidget *page = ui->pcTable->currentWidget();
    if (page == ui->TabColumns)
        loadColumns(ui->cbColOrder->currentText());
    else if (page == ui->tabIndexs)
        loadIndexes();
    else if (page == ui->tabConstr)
        loadConstraints();
    else if (page == ui->tabTrigg)
        loadTriggers();
    else if (page == ui->tabRef)
        loadReferences();
    else if (page == ui->tabDep)
        loadDependencies();
    else if (page == ui->tabView)
        loadViews();
    else if (page == ui->tabData)
        loadDataPage();
}

// Rows are read first and shown whole: a failed read leaves the page as it was, and the page is
// read again next time.
void TfmTableStru::loadColumns(const QString &sortColumn)
{
    if (ctTabCol == currTableName)
        return;
    const QString order = std::find(std::begin(kColumnOrders), std::end(kColumnOrders), sortColumn)
            != std::end(kColumnOrders)
        ? sortColumn
        : u"Column_id"_qs;
    QStringList marked;
    if (QTreeWidgetItem *entry = selectedEntry(); entry && entryOf(entry).table() == currTableName)
        marked = entryOf(entry).columns.split(u',', Qt::SkipEmptyParts);
    QList<QStringList> rows;
    ForEachRow(m_context.session,
               u"SELECT tabCol.* , tabCom.Comments FROM  "_qs + linked(u"ALL_TAB_COLUMNS"_qs) + u" tabCol, "_qs
                   + linked(u"ALL_COL_COMMENTS"_qs)
                   + u" tabCom  WHERE tabCol.OWNER=:upor AND tabCol.TABLE_NAME= :tabela and "
                     "       tabCom.OWNER=:upor AND tabCom.TABLE_NAME= :tabela and "
                     "       tabCom.COLUMN_NAME=tabCol.COLUMN_NAME  order by tabCol."_qs
                   + order,
               {{u"UPOR"_qs, currOwner}, {u"TABELA"_qs, currTableName}}, [&](const auto &query) {
                   const QString name = query.FieldAsString(u"COLUMN_NAME"_qs);
                   const QString type = query.FieldAsString(u"DATA_TYPE"_qs);
                   const bool number = type == u"NUMBER"_qs;
                   rows.append({marked.contains(name) ? u"+"_qs : u" "_qs, name, type,
                                query.FieldAsString(number ? u"DATA_PRECISION"_qs : u"DATA_LENGTH"_qs),
                                query.FieldAsString(number ? u"DATA_SCALE"_qs : u"DATA_PRECISION"_qs),
                                query.FieldAsString(u"NULLABLE"_qs), query.FieldAsString(u"COMMENTS"_qs),
                                query.FieldAsString(u"COLUMN_ID"_qs),
                                query.FieldAsString(u"DATA_DEFAULT"_qs).trimmed()});
               });
    fillGrid(ui->sgColumns, rows);
    ctTabCol = currTableName;
}

void TfmTableStru::loadIndexes()
{
    if (ctIndexes == currTableName)
        return;
    QList<std::pair<QString, QString>> indexes;
    ForEachRow(m_context.session,
               u"SELECT * from "_qs + linked(u"all_indexes"_qs) + u"   where table_owner=:upor and table_name=:tabela"_qs,
               {{u"UPOR"_qs, currOwner}, {u"TABELA"_qs, currTableName}}, [&](const auto &query) {
                   indexes.append({query.FieldAsString(u"OWNER"_qs), query.FieldAsString(u"INDEX_NAME"_qs)});
               });
    QList<QStringList> rows;
    for (const auto &[owner, index] : indexes) {
        QStringList columns;
        ForEachRow(m_context.session,
                   u"SELECT * from "_qs + linked(u"all_ind_columns"_qs)
                       + u"  where index_owner=:owner and index_name=:index_name  order by column_position"_qs,
                   {{u"OWNER"_qs, owner}, {u"INDEX_NAME"_qs, index}},
                   [&](const auto &query) { columns.append(query.FieldAsString(u"COLUMN_NAME"_qs)); });
        rows.append({index, columns.join(u", "_qs)});
    }
    fillGrid(ui->sgIndex, rows);
    ctIndexes = currTableName;
}

void TfmTableStru::loadConstraints()
{
    if (ctConstraints == currTableName)
        return;
    QList<admin::ConstraintRow> constraints;
    ForEachRow(m_context.session,
               u"SELECT con.constraint_name,con.validated,con.constraint_type, con.r_constraint_name,"
               "con.search_condition,con.status,col.column_name,col.position FROM  ALL_CONSTRAINTS con,    "
               "(select constraint_name,column_name,position from all_cons_columns        where  owner=:UPOR and "
               "table_name=:TABELA ) col  WHERE con.OWNER=:UPOR  AND  con.TABLE_NAME=:TABELA  and        "
               "col.constraint_name(+)=con.constraint_name"_qs,
               {{u"UPOR"_qs, currOwner}, {u"TABELA"_qs, currTableName}}, [&](const auto &query) {
                   constraints.append({query.FieldAsString(0), query.FieldAsString(2), query.FieldAsString(3),
                                       query.FieldAsString(4), query.FieldAsString(5), query.FieldAsString(6),
                                       int(query.FieldAsInteger(u"POSITION"_qs))});
               });
    QList<QStringList> rows;
    for (const admin::ConstraintGridRow &row : admin::foldConstraints(constraints))
        rows.append({row.name, row.value, row.kind, row.status});
    fillGrid(ui->sgConstraint, rows);
    ctConstraints = currTableName;
}

void TfmTableStru::fillGrid(QTableWidget *grid, const QList<QStringList> &rows)
{
    grid->setRowCount(0);
    grid->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        for (int column = 0; column < rows.at(row).size(); ++column)
            setCell(grid, row, column, rows.at(row).at(column));
    }
}

void TfmTableStru::loadTriggers()
{
    if (ctTriggers == currTableName)
        return;
    quTrigg->Close();
    quTrigg->SQL.SetText(u"select trigger_name,status,trigger_type,triggering_event,referencing_names,       "
                         "when_clause,description,trigger_body from "_qs
                         + linked(u"all_triggers"_qs) + u"  where owner=:upor and table_name=:tabela"_qs);
    bindString(*quTrigg, u"UPOR"_qs, currOwner);
    bindString(*quTrigg, u"TABELA"_qs, currTableName);
    quTrigg->Open();
    ctTriggers = currTableName;
    showTriggerBody();
}

void TfmTableStru::closeTriggers()
{
    quTrigg->Close();
    ctTriggers.clear();
    showTriggerBody();
}

void TfmTableStru::showTriggerBody()
{
    ui->DBMemo1->setPlainText(quTrigg->Active() && !quTrigg->IsEmpty()
                                  ? quTrigg->FieldByName(u"TRIGGER_BODY"_qs).AsString()
                                  : QString());
}

void TfmTableStru::loadReferences()
{
    if (ctReferences == currTableName)
        return;
    admin::SessionTreeDictionary dictionary(m_context.session);
    admin::showTree(ui->tvRef, admin::referenceTree(dictionary, currOwner, currTableName, ui->edTabela->text()));
    ctReferences = currTableName;
}

void TfmTableStru::loadDependencies()
{
    if (ctDependencies == currTableName)
        return;
    admin::SessionTreeDictionary dictionary(m_context.session);
    admin::showTree(ui->tvDep, admin::dependencyTree(dictionary, currOwner, currTableName));
    ctDependencies = currTableName;
}

void TfmTableStru::loadViews()
{
    if (!ctViews.isEmpty() && ctViews == currTableName)
        return;
    const bool materialized = ui->cbMaterlaizedView->isChecked();
    quViews->Close();
    if (materialized) {
        quViews->SQL.SetText(u"select * from all_Mviews\nwhere owner like  :upor and (:tabela='*' or "
                             "zelk.pckQuvoMemo.instrAllViews(:upor,all_mviews.mview_name,:tabela)>0 )"_qs);
    } else if (p_viewAll) {
        quViews->SQL.SetText(u"select * from all_views\nwhere owner like :upor and (:tabela='*' or "
                             "zelk.pckQuvoMemo.instrAllViews(:upor,all_views.view_name,:tabela)>0 )"_qs);
    } else {
        quViews->SQL.SetText(u"select * from all_views where owner=:upor"_qs);
    }
    quViews->DeleteVariables();
    const bool searchText = p_viewAll || materialized;
    // The plain form compares the owner with "=": a pattern would find nothing there.
    bindString(*quViews, u"UPOR"_qs, searchText ? currOwner + u'%' : currOwner);
    if (searchText)
        bindString(*quViews, u"TABELA"_qs, ui->edTabela->text().isEmpty() ? u"*"_qs : ui->edTabela->text());
    quViews->Open();
    if (!currTableName.isEmpty())
        ctViews = currTableName;
    showViewMemo();
}

void TfmTableStru::showViewMemo()
{
    const QString field = ui->cbMaterlaizedView->isChecked() ? u"QUERY"_qs : u"TEXT"_qs;
    ui->DBMemo2->setPlainText(quViews->Active() && !quViews->IsEmpty() && quViews->FieldIndex(field) >= 0
                                  ? quViews->FieldByName(field).AsString()
                                  : QString());
}

void TfmTableStru::cbDBLinkChange()
{
    const bool linked = !link().isEmpty();
    for (QWidget *page : {ui->tabConstr, ui->tabDep, ui->tabEnDis, ui->tabRef, ui->tabView})
        ui->pcTable->setTabVisible(ui->pcTable->indexOf(page), !linked);
    const int index = ui->cbDBLink->currentIndex();
    ui->cbUser->setEditText(linked && index >= 0 && index < bDbaLinks_user.size() ? bDbaLinks_user.at(index)
                                                                                  : QString());
    currOwner = ui->cbUser->currentText();
    clearCaches();
    m_dataStatement.clear();
}

bool TfmTableStru::runDdl(const QString &statement, bool refresh)
{
    try {
        oracle::TOracleQuery quDyn;
        quDyn.SetSession(&m_context.session);
        quDyn.SQL.SetText(statement);
        quDyn.Execute();
    } catch (const oracle::EOracleError &error) {
        showError(error.Message(), {}, this);
        return false;
    }
    if (refresh)
        btRefreshClick();
    return true;
}

void TfmTableStru::dropConstraint(int row)
{
    const QString name = cellText(ui->sgConstraint, row, 0);
    if (name.isEmpty())
        return;
    runDbAction(m_context.session, [&] {
        runDdl(u"alter table "_qs + admin::quotedName(currOwner, currTableName) + u" drop constraint \""_qs + name
                   + u'"',
               true);
    });
}

void TfmTableStru::switchConstraint(int row)
{
    const QString name = cellText(ui->sgConstraint, row, 0);
    if (name.isEmpty())
        return;
    const bool disable = cellText(ui->sgConstraint, row, 3) == u"ENABLED"_qs;
    runDbAction(m_context.session, [&] {
        if (runDdl(u"alter table "_qs + admin::quotedName(currOwner, currTableName)
                       + (disable ? u" disable"_qs : u" enable"_qs) + u" constraint \""_qs + name + u'"',
                   false))
            setCell(ui->sgConstraint, row, 3, disable ? u"DISABLED"_qs : u"ENABLED"_qs);
    });
}

void TfmTableStru::dropIndex(int row)
{
    const QString name = cellText(ui->sgIndex, row, 0);
    if (name.isEmpty())
        return;
    runDbAction(m_context.session, [&] { runDdl(u"drop index "_qs + admin::quotedName(currOwner, name), true); });
}

void TfmTableStru::switchTrigger(bool enable)
{
    if (!quTrigg->Active() || quTrigg->IsEmpty())
        return;
    const QString name = quTrigg->FieldByName(u"TRIGGER_NAME"_qs).AsString();
    runDbAction(m_context.session, [&] {
        runDdl(u"alter trigger "_qs + admin::quotedName(currOwner, name) + (enable ? u" enable"_qs : u" disable"_qs),
               true);
    });
}

void TfmTableStru::showConstraintMenu(const QPoint &pos)
{
    const int row = ui->sgConstraint->rowAt(pos.y());
    if (row < 0)
        return;
    ui->sgConstraint->selectRow(row);
    QMenu menu(this);
    menu.addAction(u"Drop"_qs, this, [this, row] { dropConstraint(row); });
    menu.addAction(cellText(ui->sgConstraint, row, 3) == u"ENABLED"_qs ? u"Disable"_qs : u"Enable"_qs, this,
                   [this, row] { switchConstraint(row); });
    menu.exec(ui->sgConstraint->viewport()->mapToGlobal(pos));
}

void TfmTableStru::showIndexMenu(const QPoint &pos)
{
    const int row = ui->sgIndex->rowAt(pos.y());
    if (row < 0)
        return;
    QMenu menu(this);
    menu.addAction(u"Drop"_qs, this, [this, row] { dropIndex(row); });
    menu.exec(ui->sgIndex->viewport()->mapToGlobal(pos));
}

void TfmTableStru::showTriggerMenu(const QPoint &pos)
{
    QMenu menu(this);
    menu.addAction(u"Disable"_qs, this, [this] { switchTrigger(false); });
    menu.addAction(u"Enable"_qs, this, [this] { switchTrigger(true); });
    menu.exec(ui->dbgTrigger->viewport()->mapToGlobal(pos));
}

void TfmTableStru::cbDropClick()
{
    setEnDisCaptions();
}

void TfmTableStru::btPrepareClick()
{
    ui->meBrisi->clear();
    ui->meNazaj->clear();
    const QString owner = ui->cbUser->currentText();
    QList<admin::ForeignKeyColumn> rows;
    const bool read = guarded([&] {
        ForEachRow(m_context.session,
                   u"select fk.owner,fk.table_name,fk.constraint_name,col.column_name,col.position,fk.status,"
                   "fk.delete_rule\nfrom all_constraints fk,all_constraints pk,all_cons_columns col\n"
                   "where   pk.owner= :upor and pk.table_name= :tabela and pk.constraint_type='P' and\n"
                   "fk.r_owner= pk.owner  and fk.r_constraint_name=pk.constraint_name  and\n"
                   "col.owner=fk.owner and col.constraint_name=fk.constraint_name\n"
                   "order by fk.owner,fk.constraint_name,col.position "_qs,
                   {{u"UPOR"_qs, owner}, {u"TABELA"_qs, currTableName}}, [&](const auto &query) {
                       rows.append({query.FieldAsString(0), query.FieldAsString(1), query.FieldAsString(2),
                                    query.FieldAsString(3), query.FieldAsString(5), query.FieldAsString(6)});
                   });
    });
    if (!read)
        return;
    const admin::ForeignKeyScripts scripts =
        admin::foreignKeyScripts(rows, owner, currTableName, ui->cbDrop->isChecked());
    ui->meBrisi->setPlainText(scripts.takeAway.join(u'\n'));
    ui->meNazaj->setPlainText(scripts.putBack.join(u'\n'));
    const QString path = admin::restoreScriptPath(m_context.settings.currCommentsFile, owner, currTableName);
    try {
        writeTextFile(path, {scripts.putBack, TextEncoding::Windows1250, LineEnd::CrLf, true});
    } catch (const std::exception &error) {
        showError(QString::fromUtf8(error.what()), {}, this);
        return;
    }
    ui->btDisable->setEnabled(true);
    showInformation(nizBack + QDir::toNativeSeparators(path) + u'!', {}, this);
}

QString TfmTableStru::runScript(QPlainTextEdit *memo)
{
    const admin::ScriptOutcome outcome =
        admin::runScriptLines(memo->toPlainText().split(u'\n'), [this](const QString &line) {
            try {
                oracle::TOracleQuery quDyn;
                quDyn.SetSession(&m_context.session);
                quDyn.SQL.SetText(line);
                quDyn.Execute();
                return QString();
            } catch (const oracle::EOracleError &error) {
                return error.Message();
            }
        });
    if (!outcome.errors.isEmpty())
        showError(outcome.errors, {}, this);
    if (!outcome.ran)
        return {};
    return outcome.failed ? nizUnSucc : nizSucc;
}

void TfmTableStru::btDisableClick()
{
    showInformation(ui->btDisable->text() + u"  "_qs + runScript(ui->meBrisi), {}, this);
    ui->btEnable->setEnabled(true);
    ui->btPrepare->setEnabled(false);
    ui->btDisable->setEnabled(false);
}

void TfmTableStru::btEnableClick()
{
    showInformation(ui->btEnable->text() + u"  "_qs + runScript(ui->meNazaj), {}, this);
    ui->btEnable->setEnabled(false);
    ui->btPrepare->setEnabled(true);
}

// DATA page --------------------------------------------------------------------------------------

QStringList TfmTableStru::markedColumns() const
{
    QStringList marked;
    for (int row = 0; row < ui->sgColumns->rowCount(); ++row) {
        if (cellText(ui->sgColumns, row, MarkCell) == u"+"_qs)
            marked.append(cellText(ui->sgColumns, row, NameCell));
    }
    return marked;
}

bool TfmTableStru::hasLobColumn() const
{
    for (int row = 0; row < ui->sgColumns->rowCount(); ++row) {
        if (admin::isLobTypeName(cellText(ui->sgColumns, row, TypeCell)))
            return true;
    }
    return false;
}

void TfmTableStru::loadDataPage()
{
    ui->btWhere->setDefault(false);
    ui->btStru->setDefault(false);
    if (currTableName.isEmpty())
        return;
    ctData = currTableName;
    // The marks come from the Columns page of this table.
    if (ctTabCol != currTableName)
        loadColumns(u"Column_id"_qs);
    const QString statement = admin::dataStatement(markedColumns(), currOwner, currTableName, link());
    if (statement != m_dataStatement) {
        m_dataStatement = statement;
        btWhereClick();
    } else {
        AdjustGridColumns(ui->dbgData, 100, 33);
    }
    ui->dbgData->setFocus();
}

void TfmTableStru::openData()
{
    QString filter = ui->edFilter->text().trimmed();
    // Entering the box puts "WHERE " into it: that alone filters nothing.
    if (filter.compare(u"WHERE"_qs, Qt::CaseInsensitive) == 0)
        filter.clear();
    // The filter's statement takes the place of a query by example.
    quData->SetQBEMode(false);
    quData->Close();
    quData->SQL.SetText(filter.isEmpty() ? m_dataStatement : m_dataStatement + u'\n' + filter);
    quData->Open();
}

void TfmTableStru::btWhereClick()
{
    ui->edFilter->setText(admin::upperOutsideQuotes(ui->edFilter->text()));
    bool failed = false;
    try {
        openData();
    } catch (const oracle::EOracleError &error) {
        failed = true;
        showError(u"SQL :\r\n"_qs + quData->SQL.Text() + u"\r\n\r\n"_qs + error.Message() + u"\r\nLine : "_qs
                      + QString::number(error.Line()) + u"  Pos:"_qs + QString::number(error.Position()),
                  {}, this);
    } catch (const std::exception &error) {
        failed = true;
        showError(QString::fromUtf8(error.what()), {}, this);
    }
    if (QTreeWidgetItem *entry = selectedEntry(); entry && entryOf(entry).table() == currTableName)
        entry->child(1)->setText(0, ui->edFilter->text());
    if (!failed) {
        m_lobRetried = false;
        // Other rows need other widths: the columns are fitted to the rows now shown.
        AdjustGridColumns(ui->dbgData, 100, 33);
        return;
    }
    // A LOB column cannot always be read (over a database link): try once without them.
    if (hasLobColumn() && !m_lobRetried) {
        m_lobRetried = true;
        for (int row = 0; row < ui->sgColumns->rowCount(); ++row)
            setCell(ui->sgColumns, row, MarkCell,
                    admin::isLobTypeName(cellText(ui->sgColumns, row, TypeCell)) ? u" "_qs : u"+"_qs);
        loadDataPage();
    }
}

void TfmTableStru::dataTitleClick(int column)
{
    if (ui->dbCelMemo->isVisible()) {
        hideCelMemo();
        return;
    }
    if (!quData->Active() || column < 0 || column >= quData->FieldCount())
        return;
    const admin::TitleClickResult result =
        admin::titleClickFilter(ui->edFilter->text(), quData->FieldDef(column).name);
    if (result.showMemo)
        showCelMemo(column);
    else
        ui->edFilter->setText(result.filter);
}

// The memo follows the column's value in the current row; typing in it edits the row, which
// the navigator's Post or moving to another row writes (and the page commits).
void TfmTableStru::showCelMemo(int column)
{
    delete m_celMemoField;
    m_celMemoField = new TDBFieldEdits(quData, true, this);
    connect(m_celMemoField, &TDBFieldEdits::errorOccurred, this,
            [this](const QString &message) { showError(message, {}, this); });
    m_celMemoField->link(ui->dbCelMemo, quData->FieldDef(column).name);
    ui->dbCelMemo->show();
}

void TfmTableStru::hideCelMemo()
{
    delete m_celMemoField;
    ui->dbCelMemo->hide();
}

void TfmTableStru::toggleColumnMark(int row)
{
    setCell(ui->sgColumns, row, MarkCell, cellText(ui->sgColumns, row, MarkCell) == u" "_qs ? u"+"_qs : u" "_qs);
}

void TfmTableStru::storeMarkedColumns()
{
    if (QTreeWidgetItem *entry = selectedEntry(); entry && entryOf(entry).table() == currTableName)
        entry->child(0)->setText(0, markedColumns().join(u','));
}

// Selection --------------------------------------------------------------------------------------

QTreeWidgetItem *TfmTableStru::selectedEntry() const
{
    QTreeWidgetItem *item = ui->tvSelected->currentItem();
    while (item && item->parent())
        item = item->parent();
    return item;
}

QTreeWidgetItem *TfmTableStru::addSelectionEntry(const admin::SelectionEntry &entry)
{
    auto *item = new QTreeWidgetItem(ui->tvSelected, {entry.text});
    new QTreeWidgetItem(item, {entry.columns});
    new QTreeWidgetItem(item, {entry.filter});
    return item;
}

void TfmTableStru::loadSelectionTree()
{
    try {
        const IniFile ini(monitorIniPath());
        for (const admin::SelectionEntry &entry : admin::loadSelection(ini))
            addSelectionEntry(entry);
    } catch (const std::exception &) {
        // No settings file yet: an empty selection.
    }
}

void TfmTableStru::spInsertClick()
{
    if (quTables->Active() && !quTables->IsEmpty())
        addSelectionEntry(
            {quTables->FieldByName(u"TABLE_NAME"_qs).AsString() + u'.' + ui->cbUser->currentText(), {}, {}});
    ui->paSelected->show();
}

void TfmTableStru::spDeleteClick()
{
    // Whole entries only: saving relies on each entry having its two children.
    delete selectedEntry();
}

void TfmTableStru::btSaveSelectedClick()
{
    QList<admin::SelectionEntry> entries;
    for (int index = 0; index < ui->tvSelected->topLevelItemCount(); ++index)
        entries.append(entryOf(ui->tvSelected->topLevelItem(index)));
    try {
        IniFile ini(monitorIniPath());
        admin::saveSelection(entries, ini);
        ini.save();
    } catch (const std::exception &error) {
        showError(QString::fromUtf8(error.what()), {}, this);
    }
}

void TfmTableStru::chooseSelectionEntry(QTreeWidgetItem *item)
{
    ui->tvSelected->setCurrentItem(item);
    const admin::SelectionEntry entry = entryOf(item);
    currTableName = entry.table();
    currOwner = entry.owner();
    ui->laCurrTable->setText(currTableName);
    ui->btPrepare->setEnabled(true);
    ui->edFilter->setText(entry.filter);
    ctTabCol.clear();
    tableChanged(currTableName);
}

void TfmTableStru::SpeedButton1Click()
{
    const bool show = !ui->paSelected->isVisible();
    ui->paSelected->setVisible(show);
    ui->SpeedButton1->setChecked(show);
    m_context.settings.CurrStructureSelected = show ? u"D"_qs : u"N"_qs;
}

}  // namespace quvo
