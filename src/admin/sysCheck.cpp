#include "admin/sysCheck.h"
#include "ui_sysCheck.h"

#include "app/Main.h"
#include "common/dbAction.h"
#include "common/dialogService.h"
#include "common/desktop.h"

#include <QApplication>

namespace quvo {

namespace {

const QColor kGreen(Qt::darkGreen);
const QColor kRed(Qt::red);

void setTextColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

void setBackground(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, colour);
    label->setPalette(palette);
    label->setAutoFillBackground(true);
}

}  // namespace

TfmSysCheck::TfmSysCheck(const WindowContext &context, std::function<QStringList()> reportHeader,
                         std::shared_ptr<const SystemPlatform> platform, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmSysCheck>()), m_context(context),
      m_reportHeader(std::move(reportHeader)), m_platform(std::move(platform))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    if (!m_platform)
        m_platform = std::make_shared<LocalSystemPlatform>();
    tiStart.setObjectName(QStringLiteral("tiStart"));
    tiStart.setParent(this);
    tiStart.setInterval(100);
    tiStart.setSingleShot(true);
    connect(&tiStart, &QTimer::timeout, this, &TfmSysCheck::tiStartTimer);
    connect(ui->btSistem, &QPushButton::clicked, this, &TfmSysCheck::btSistemClick);
    connect(ui->btKonec, &QPushButton::clicked, this, &TfmSysCheck::btKonecClick);
    FormCreate();
}

TfmSysCheck::~TfmSysCheck() = default;

void TfmSysCheck::FormCreate()
{
    setTextColour(ui->laNaslov, Qt::blue);
    QFont title = ui->laNaslov->font();
    title.setBold(true);
    title.setPointSize(title.pointSize() + 4);
    ui->laNaslov->setFont(title);
    for (QLabel *label : {ui->laDatotekaShrOpoz, ui->laOracleOpoz, ui->laZasedenostOpoz,
                          ui->laUkinjeniKonstraintiOpoz, ui->laZapisiOpoz, ui->laKonec}) {
        label->clear();
        setTextColour(label, kGreen);
    }
    pAuto = false;
    if (!m_context.texts.slovene)
        return;
    setWindowTitle(QStringLiteral("ORACLE - pregled"));
    ui->laNaslov->setText(QStringLiteral("PREGLED SISTEMA,ORACLE BAZE"));
    ui->laDatotekaShr->setText(QStringLiteral("Datoteka za iskanje (SHRANI.SHR)"));
    ui->laZasedenost->setText(QStringLiteral("Zasedenost diskov"));
    ui->laUkinjeniKonstrainti->setText(QStringLiteral("Ukinjeni konstrainti"));
    ui->laZapisi->setText(QString::fromUtf8("Število zapisov v tabelah"));
    ui->laShrani->setText(QStringLiteral("Shrani v:"));
    ui->laShraniShr->setText(QStringLiteral("SHRANI.SHR kopiraj v:"));
    ui->btSistem->setText(QString::fromUtf8("&Začni"));
    ui->btKonec->setText(QStringLiteral("&Konec"));
}

void TfmSysCheck::setReportNames(const QString &report, const QString &backup)
{
    ui->edShrani->setText(report);
    ui->edShraniSHR->setText(backup);
}

// Automatic mode runs once: a message box closing over the window must not start it again.
void TfmSysCheck::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QApplication::processEvents();
    if (pAuto && !m_autoRunDone) {
        m_autoRunDone = true;
        tiStart.start();
    }
}

// The report stays on screen for a person to read; an unattended run without a desktop has
// none and goes on.
void TfmSysCheck::tiStartTimer()
{
    tiStart.stop();
    btSistemClick();
    closeWhenNobodyCanLook(this);
}

void TfmSysCheck::btSistemClick()
{
    if (!reportNamesGiven())
        return;
    buildSystemReport(ui->edShrani->text(), ui->edShraniSHR->text());
}

// A report without a name would be written as ".txt" in whatever folder is current.
bool TfmSysCheck::reportNamesGiven()
{
    for (QLineEdit *name : {ui->edShrani, ui->edShraniSHR}) {
        if (!name->text().trimmed().isEmpty())
            continue;
        const QLabel *label = name == ui->edShrani ? ui->laShrani : ui->laShraniShr;
        showError((m_context.texts.slovene ? QString::fromUtf8("Vpišite ime datoteke: ")
                                           : QStringLiteral("Enter a file name: "))
                      + label->text().trimmed(),
                  {}, this);
        name->setFocus();
        return false;
    }
    return true;
}

void TfmSysCheck::btKonecClick()
{
    close();
}

void TfmSysCheck::buildSystemReport(const QString &reportName, const QString &backupName)
{
    ui->btSistem->setEnabled(false);
    ui->btKonec->setEnabled(false);
    const auto restoreButtons = [this] {
        ui->btSistem->setEnabled(true);
        ui->btKonec->setEnabled(true);
        for (ReportCheck check : {ReportCheck::BackupFile, ReportCheck::Oracle, ReportCheck::DiskSpace,
                                  ReportCheck::DisabledConstraints, ReportCheck::RecordCounts})
            checkFinished(check);
    };
    const bool built = runDbAction(m_context.session, [&] {
        ui->laKonec->clear();
        setBackground(ui->laDatotekaShrOpoz, palette().color(QPalette::Window));
        SystemReportSettings settings;
        settings.prenosFolder = m_context.settings.currPrenosDir;
        settings.backupFolders = m_context.settings.currBackupDirs.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        SystemReport report(m_context.session, *m_platform,
                            m_reportHeader ? m_reportHeader() : QStringList(), settings, *this);
        m_files = report.buildSystemReport(reportName, backupName);
    }, restoreButtons);
    ui->btSistem->setEnabled(true);
    ui->btKonec->setEnabled(true);
    emit reportEnded(!built);
}

void TfmSysCheck::setStatusLabel(QLabel *label, const QColor &colour, const QString &text)
{
    if (!text.isEmpty())
        label->setText(text);
    setTextColour(label, colour);
    QApplication::processEvents();
}

QLabel *TfmSysCheck::titleLabel(ReportCheck check) const
{
    switch (check) {
    case ReportCheck::BackupFile: return ui->laDatotekaShr;
    case ReportCheck::Oracle: return ui->laOracle;
    case ReportCheck::DiskSpace: return ui->laZasedenost;
    case ReportCheck::DisabledConstraints: return ui->laUkinjeniKonstrainti;
    case ReportCheck::RecordCounts: return ui->laZapisi;
    }
    return nullptr;
}

QLabel *TfmSysCheck::verdictLabel(ReportCheck check) const
{
    switch (check) {
    case ReportCheck::BackupFile: return ui->laDatotekaShrOpoz;
    case ReportCheck::Oracle: return ui->laOracleOpoz;
    case ReportCheck::DiskSpace: return ui->laZasedenostOpoz;
    case ReportCheck::DisabledConstraints: return ui->laUkinjeniKonstraintiOpoz;
    case ReportCheck::RecordCounts: return ui->laZapisiOpoz;
    }
    return nullptr;
}

void TfmSysCheck::checkStarted(ReportCheck check)
{
    setStatusLabel(titleLabel(check), kRed);
}

void TfmSysCheck::checkFinished(ReportCheck check)
{
    setStatusLabel(titleLabel(check), palette().color(QPalette::WindowText));
}

void TfmSysCheck::verdict(ReportCheck check, const QString &text, bool failed)
{
    setStatusLabel(verdictLabel(check), failed ? kRed : kGreen, text);
}

// The backup verdict keeps its green text; a failure turns its background red.
void TfmSysCheck::backupVerdict(const QString &text, bool failed)
{
    if (failed)
        setBackground(ui->laDatotekaShrOpoz, kRed);
    setStatusLabel(ui->laDatotekaShrOpoz, kGreen, text);
}

void TfmSysCheck::counting(const QString &table)
{
    setStatusLabel(ui->laZapisiOpoz, kGreen, table);
}

void TfmSysCheck::finished(bool failed)
{
    setStatusLabel(ui->laKonec, failed ? kRed : kGreen, QString::fromUtf8("KONČANO"));
}

void registerSystemReportWindow(TfmMain &main)
{
    main.windowRegistry().provide(QStringLiteral("TfmSysCheck"), [&main](const WindowContext &context) {
        return new TfmSysCheck(context, [&main] {
            main.userVhodniParametri();
            return main.meVhod;
        });
    });
}

}  // namespace quvo
