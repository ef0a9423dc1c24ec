#include "admin/showLog.h"
#include "ui_showLog.h"

#include "common/dbAction.h"
#include "common/dialogService.h"
#include "common/panelPlace.h"
#include "common/windowButtons.h"
#include "oracle/oracleSession.h"

#include <QDate>
#include <QEvent>
#include <QHeaderView>

namespace quvo {

namespace {

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");
// The original's widths, the dates wider for their seconds.
constexpr int kColumnWidths[admin::kLoginGridColumns] = {45, 45, 60, 76, 150, 150, 34, 107, 58,
                                                          150, 70, 70, 70, 70, 70, 64, 64};

}  // namespace

TfmShowLog::TfmShowLog(const WindowContext &context, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmShowLog>()), m_context(context), m_log(context.session)
{
    ui->setupUi(this);
    // Beside the status box and the order the buttons need more than the window's own width.
    moveToNewRow(ui->layButtons, ui->layMain, 3, {nullptr, ui->btShow, ui->btCheck, ui->btClose});
    WindowButtons::of(this).setDefault(ui->btShow);
    FormCreate();
    connect(ui->btShow, &QPushButton::clicked, this, &TfmShowLog::btShowClick);
    connect(ui->btCheck, &QPushButton::clicked, this, &TfmShowLog::btCheckClick);
    connect(ui->btClose, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->cbUser, &QCheckBox::clicked, this, [this](bool checked) {
        if (checked)
            ui->cbPostaja->setChecked(false);
    });
    connect(ui->cbPostaja, &QCheckBox::clicked, this, [this](bool checked) {
        if (checked)
            ui->cbUser->setChecked(false);
    });
    connect(ui->sgTerminate, &QTableWidget::cellClicked, this, [this](int row, int) { sgTerminateClick(row); });
    ui->edDolgo->installEventFilter(this);
}

TfmShowLog::~TfmShowLog() = default;

// The form's texts stay Slovene in both languages; the grid titles, Check and the message
// about a dead login follow the language.
void TfmShowLog::FormCreate()
{
    const bool slo = m_context.texts.slovene;
    nNoConnection = slo ? QStringLiteral("POVEZAVA NI AKTIVNA") : QStringLiteral("CONNECTION CHANGED");
    if (!slo)
        ui->btCheck->setText(QStringLiteral("Check connections"));
    ui->edDatum->setText(QDate::currentDate().toString(kDateFormat));
    QTableWidget *grid = ui->sgTerminate;
    grid->setColumnCount(admin::kLoginGridColumns);
    grid->setHorizontalHeaderLabels(titles());
    for (int column = 0; column < admin::kLoginGridColumns; ++column)
        grid->setColumnWidth(column, kColumnWidths[column]);
    grid->verticalHeader()->hide();
    grid->setWordWrap(false);
    grid->setRowCount(1);
}

QStringList TfmShowLog::titles() const
{
    if (m_context.texts.slovene)
        return {QString::fromUtf8("Štev"), QStringLiteral("Upor"), QStringLiteral("OSupor"), QStringLiteral("Postaja"),
                QStringLiteral("DatumOD"), QStringLiteral("DatumDO"), QStringLiteral("Stat"), QStringLiteral("Modul(Ver)"),
                QStringLiteral("Trajanje"), QStringLiteral("LoginFrom"), QStringLiteral("Block_gets"),
                QStringLiteral("Block_chg"), QStringLiteral("Cons_gets"), QStringLiteral("Cons_chg"),
                QStringLiteral("Phy_reads"), QStringLiteral("Povezava"), QString()};
    return {QStringLiteral("Cnt"), QStringLiteral("User"), QStringLiteral("OSuser"), QStringLiteral("Station"),
            QStringLiteral("DateFrom"), QStringLiteral("DateTO"), QStringLiteral("Stat"), QStringLiteral("Module(Ver)"),
            QStringLiteral("Time"), QStringLiteral("LoginFrom"), QStringLiteral("Block_gets"),
            QStringLiteral("Block_chg"), QStringLiteral("Cons_gets"), QStringLiteral("Cons_chg"),
            QStringLiteral("Phy_reads"), QStringLiteral("Log_conn"), QString()};
}

admin::LoginForm TfmShowLog::form() const
{
    admin::LoginForm form;
    form.status = ui->rbX->isChecked()   ? u'X'
                  : ui->rbK->isChecked() ? u'K'
                  : ui->rbO->isChecked() ? u'O'
                  : ui->rbP->isChecked() ? u'P'
                                         : u'A';
    form.sumPerUser = ui->cbUser->isChecked();
    form.sumPerStation = ui->cbPostaja->isChecked();
    form.user = ui->edIpl->text();
    form.dateFrom = ui->edDatum->text();
    form.station = ui->edPostaja->text();
    form.module = ui->edModul->text();
    form.notEqual = ui->cbEQ->isChecked();
    form.order = ui->cbSort->currentText();
    form.idleSince = ui->edDolgo->text();
    return form;
}

void TfmShowLog::btShowClick()
{
    listLogins();
}

bool TfmShowLog::listLogins()
{
    return runDbAction(m_context.session, [this] {
        const admin::LoginRequest request = admin::loginRequest(form());
        const admin::LoginGrid grid = admin::loginGrid(m_log.list(request), request.sums);
        showGrid(grid);
        for (int row : grid.notNumbers)
            showInformation(QString::number(row), {}, this);
    });
}

void TfmShowLog::showGrid(const admin::LoginGrid &grid)
{
    QTableWidget *table = ui->sgTerminate;
    table->clearContents();
    table->setRowCount(qMax<qsizetype>(1, grid.rows.size()));
    for (int row = 0; row < grid.rows.size(); ++row) {
        for (int column = 0; column < admin::kLoginGridColumns; ++column)
            table->setItem(row, column, new QTableWidgetItem(grid.rows[row][column]));
    }
}

QString TfmShowLog::cell(int row, int column) const
{
    const QTableWidgetItem *item = ui->sgTerminate->item(row, column);
    return item ? item->text() : QString();
}

bool TfmShowLog::isSessionAlive(int row)
{
    return m_log.isSessionAlive(cell(row, admin::kConnectionColumn), cell(row, admin::kOsUserColumn),
                                cell(row, admin::kLoginFromColumn));
}

// Logins still marked active whose session is gone are marked as logged out by force, each
// mark committed at once: the window may stay open for long, and an uncommitted mark would
// hold the log row locked against the application.
void TfmShowLog::btCheckClick()
{
    if (cell(0, admin::kUserColumn).isEmpty())
        return;
    ui->rbP->setChecked(true);
    ui->cbUser->setChecked(false);
    ui->cbPostaja->setChecked(false);
    if (!listLogins())
        return;
    runDbAction(m_context.session, [this] {
        for (int row = 0; row < ui->sgTerminate->rowCount(); ++row) {
            if (cell(row, admin::kStatusColumn) != QLatin1String("P") || isSessionAlive(row))
                continue;
            m_log.logOut(cell(row, admin::kCounterColumn).toLongLong(), QStringLiteral("K"));
            m_context.session.Commit();
            ui->sgTerminate->setItem(row, admin::kStatusColumn, new QTableWidgetItem(QStringLiteral("K")));
        }
    });
}

void TfmShowLog::sgTerminateClick(int row)
{
    if (cell(row, admin::kStatusColumn) != QLatin1String("P"))
        return;
    runDbAction(m_context.session, [this, row] {
        if (!isSessionAlive(row))
            showInformation(nNoConnection, {}, this);
    });
}

void TfmShowLog::edDolgoClick()
{
    if (ui->edDolgo->text().isEmpty())
        ui->edDolgo->setText(QDate::currentDate().addDays(-365).toString(kDateFormat));
}

bool TfmShowLog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->edDolgo && event->type() == QEvent::MouseButtonPress)
        edDolgoClick();
    return QWidget::eventFilter(watched, event);
}

}  // namespace quvo
