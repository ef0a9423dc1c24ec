#include "admin/valiStru.h"
#include "ui_valiStru.h"

#include "admin/repair.h"
#include "admin/tableValidation.h"
#include "common/desktop.h"
#include "common/dbAction.h"
#include "common/dialogService.h"
#include "common/oracleNames.h"
#include "common/panelPlace.h"
#include "common/upperCaseEdit.h"
#include "common/windowButtons.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleDataSetModel.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>

namespace quvo {

TfmValiStru::TfmValiStru(const WindowContext &context, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmValiStru>()), m_context(context)
{
    ui->setupUi(this);
    WindowButtons::of(this).setDefault(ui->btRefresh);
    setAttribute(Qt::WA_DeleteOnClose);
    quTables = new oracle::TOracleDataSet(this);
    quTables->SetSession(&m_context.session);
    quTables->SetReadOnly(true);
    quTables->SQL.SetText(QStringLiteral("select table_name from all_tables\nwhere owner=:upor and table_name like :tabFilter"));
    quTables->DeclareVariable(QStringLiteral("upor"), oracle::otString);
    quTables->DeclareVariable(QStringLiteral("tabFilter"), oracle::otString);
    quNapake = new oracle::TOracleDataSet(this);
    quNapake->SetSession(&m_context.session);
    quNapake->SetReadOnly(true);
    quNapake->SQL.SetText(QStringLiteral("select * from invalid_rows"));
    m_tablesModel = new oracle::TOracleDataSetModel(quTables, this);
    m_rowsModel = new oracle::TOracleDataSetModel(quNapake, this);
    ui->dbgTables->setModel(m_tablesModel);
    ui->dbgTables->horizontalHeader()->setStretchLastSection(true);
    keepPlaceWhileHidden(ui->paValid);
    ui->paValid->hide();
    makeUpperCase(ui->edUser);
    makeUpperCase(ui->edTabFilter);
    tiStart.setInterval(500);
    tiStart.setSingleShot(true);
    connect(&tiStart, &QTimer::timeout, this, &TfmValiStru::tiStartTimer);
    connect(ui->btRefresh, &QPushButton::clicked, this, &TfmValiStru::btRefreshClick);
    connect(ui->btAnal, &QPushButton::clicked, this, &TfmValiStru::btAnalClick);
    connect(ui->btAnalAll, &QPushButton::clicked, this, &TfmValiStru::btAnalAllClick);
    connect(ui->btCancel, &QPushButton::clicked, this, &TfmValiStru::btCancelClick);
    connect(ui->btRepair, &QPushButton::clicked, this, &TfmValiStru::btRepairClick);
    connect(ui->btExit, &QPushButton::clicked, this, &QWidget::close);
    FormCreate();
}

TfmValiStru::~TfmValiStru() = default;

// The work table is emptied only here, so its rows add up over the window's life. A create
// that fails is told; the window still opens.
void TfmValiStru::FormCreate()
{
    ui->laAnalTable->clear();
    ui->edUser->setText(m_context.settings.currOwner.toUpper());
    applyLanguage();
    runDbAction(m_context.session, [this] { admin::prepareInvalidRows(m_context.session); });
}

void TfmValiStru::applyLanguage()
{
    const bool slo = m_context.texts.slovene;
    nizKonec = slo ? QStringLiteral("KONEC ANALIZIRANJA TABEL") : QStringLiteral("END OF ANALYZING TABLES");
    if (!slo)
        return;
    ui->laEnaTabela->setText(QStringLiteral("ANALIZIRANJE TABELE:"));
    ui->laOwner->setText(QStringLiteral("Lastnik:"));
    ui->cbCascade->setText(QStringLiteral("Kaskadno"));
    ui->btAnal->setText(QStringLiteral("Analiza izbrane tabele"));
    ui->btAnalAll->setText(QStringLiteral("Analiza vseh tabel"));
    ui->btExit->setText(QStringLiteral("&Izhod"));
    ui->btCancel->setText(QStringLiteral("Prekini"));
    ui->btRepair->setText(QStringLiteral("&Popravi"));
    ui->btRefresh->setText(m_context.texts.nizRefresh);
}

// The owner goes into the statements' text: only a plain name passes.
bool TfmValiStru::ownerAccepted()
{
    const QString owner = ui->edUser->text().trimmed();
    if (owner.isEmpty()) {
        showInformation(QStringLiteral("Owner is empty!"), {}, this);
        return false;
    }
    if (!isPlainOracleIdentifier(owner)) {
        showError(m_context.texts.slovene ? QStringLiteral("Lastnik \"%1\" ni veljavno ime.").arg(owner)
                                          : QStringLiteral("The owner \"%1\" is not a valid name.").arg(owner),
                  {}, this);
        return false;
    }
    return true;
}

void TfmValiStru::btRefreshClick()
{
    if (m_walking)
        return;
    quNapake->Close();
    ui->dbgTables->setModel(m_tablesModel);
    ui->paGumbi->show();
    ui->laAnalTable->clear();
    if (!ownerAccepted())
        return;
    runDbAction(m_context.session, [this] {
        quTables->Close();
        quTables->SetVariable(QStringLiteral("upor"), ui->edUser->text().trimmed());
        quTables->SetVariable(QStringLiteral("tabFilter"), ui->edTabFilter->text() + QLatin1Char('%'));
        quTables->Open();
        ui->paValid->show();
    });
}

void TfmValiStru::validateTable(const QString &table)
{
    ui->laAnalTable->setText(table);
    keepLive();
    const admin::TableCheck check =
        admin::validateTable(m_context.session, ui->edUser->text().trimmed(), table, ui->cbCascade->isChecked());
    if (!check.validated) {
        ++m_failed;
        ui->meNapake->appendPlainText(table + QStringLiteral(": ") + check.error);
    }
    ui->laAnalTable->clear();
}

// Pending events (a repaint, Cancel, closing) are seen at the first table and then every few
// hundredths of a second: a round through the event loop at every table would cost more than
// the validation of a small table.
void TfmValiStru::keepLive()
{
    constexpr int kEventIntervalMs = 30;
    if (m_sinceEvents.isValid() && m_sinceEvents.elapsed() < kEventIntervalMs)
        return;
    QCoreApplication::processEvents();
    m_sinceEvents.start();
}

void TfmValiStru::btAnalClick()
{
    if (m_walking || !quTables->Active() || quTables->IsEmpty() || !ownerAccepted())
        return;
    m_failed = 0;
    ui->meNapake->clear();
    m_sinceEvents.invalidate();
    validateTable(quTables->FieldByName(QStringLiteral("TABLE_NAME")).AsString());
    showInvalidRows();
}

// Messages are processed between tables, so Cancel and closing reach the walk.
void TfmValiStru::btAnalAllClick()
{
    if (m_walking || !quTables->Active() || !ownerAccepted())
        return;
    m_walking = true;
    pKonec = false;
    m_sinceEvents.invalidate();
    m_failed = 0;
    ui->meNapake->clear();
    runDbAction(m_context.session, [this] {
        for (quTables->First(); !quTables->Eof() && !pKonec; quTables->Next())
            validateTable(quTables->FieldByName(QStringLiteral("TABLE_NAME")).AsString());
    });
    m_walking = false;
    if (m_closeAfterWalk) {
        close();
        return;
    }
    showInvalidRows();
}

void TfmValiStru::btCancelClick()
{
    pKonec = true;
}

void TfmValiStru::showInvalidRows()
{
    bool rows = false;
    if (!runDbAction(m_context.session, [&] {
            quNapake->Close();
            quNapake->Open();
            rows = !quNapake->IsEmpty();
        })) {
        ++m_failed;
    }
    const bool clean = !rows && m_failed == 0;
    emit walkFinished(clean);
    if (rows) {
        ui->dbgTables->setModel(m_rowsModel);
        // The buttons go; the tables that could not be validated stay in sight.
        ui->paGumbi->setVisible(m_failed > 0);
        return;
    }
    quNapake->Close();
    if (pAuto) {
        if (clean)
            close();
        return;
    }
    showInformation(nizKonec, {}, this);
}

void TfmValiStru::tiStartTimer()
{
    tiStart.stop();
    btRefreshClick();
    if (ui->paValid->isVisible())
        btAnalAllClick();
    else
        emit walkFinished(false);
}

void TfmValiStru::btRepairClick()
{
    auto *repair = new TfmRepairTable(m_context);
    if (m_context.mainWindow)
        makeToolWindowOf(*repair, *m_context.mainWindow);
    repair->show();
}

// A walk ends before the window goes: the close waits for its current table.
void TfmValiStru::closeEvent(QCloseEvent *event)
{
    if (m_walking) {
        pKonec = true;
        m_closeAfterWalk = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

}  // namespace quvo
