#include "sqldev/checkVersion.h"
#include "ui_checkVersion.h"

#include "common/IDialogs.h"
#include "common/IGridUtils.h"
#include "common/dbAction.h"
#include "common/desktop.h"
#include "common/dialogService.h"
#include "common/textFile.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHeaderView>

namespace quvo {

TfmCheckVersion::TfmCheckVersion(const WindowContext &context, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmCheckVersion>()), m_context(context)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    ui->sgRes->setColumnCount(4);
    FitColumnsWhenDataArrives(ui->sgRes);
    ui->sgRes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->sgRes->verticalHeader()->hide();
    ui->sgRes->horizontalHeader()->setStretchLastSection(true);
    ui->sgRes->hide();
    tiEnd.setInterval(100);
    tiEnd.setSingleShot(true);
    connect(&tiEnd, &QTimer::timeout, this, &TfmCheckVersion::tiEndTimer);
    connect(ui->btStart, &QPushButton::clicked, this, &TfmCheckVersion::btStartClick);
    connect(ui->btCrVerFile, &QPushButton::clicked, this, &TfmCheckVersion::btCrVerFileClick);
    connect(ui->brShowVersion, &QPushButton::clicked, this, &TfmCheckVersion::brShowVersionClick);
    connect(ui->btExit, &QPushButton::clicked, this, &TfmCheckVersion::btExitClick);
    // Owner and types are names: upper case as they are typed.
    for (QLineEdit *edit : {ui->edOwner, ui->edType}) {
        connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
            const int cursor = edit->cursorPosition();
            edit->setText(text.toUpper());
            edit->setCursorPosition(cursor);
        });
    }
    MonitorSettings &settings = m_context.settings;
    connect(ui->edOwner, &QLineEdit::editingFinished, this, [this, &settings] { settings.currVerOwner = ui->edOwner->text(); });
    connect(ui->edVerFile, &QLineEdit::editingFinished, this, [this, &settings] { settings.currVerFile = ui->edVerFile->text(); });
    connect(ui->edType, &QLineEdit::editingFinished, this, [this, &settings] { settings.currVerType = ui->edType->text(); });
    FormCreate();
}

TfmCheckVersion::~TfmCheckVersion() = default;

void TfmCheckVersion::FormCreate()
{
    firstTime = true;
    pObjects = m_context.settings.currVerType;
    pUser = m_context.settings.currVerOwner.toUpper();
    pFile = m_context.settings.currVerFile;
    pAuto = false;
    setLanguageTexts();
}

// Any language but Slovene gets the English texts.
void TfmCheckVersion::setLanguageTexts()
{
    const bool slovene = m_context.texts.slovene;
    ui->sgRes->setHorizontalHeaderLabels(
        slovene ? QStringList{QStringLiteral("Tip objekta"), QStringLiteral("Ime Objekta"),
                              QString::fromUtf8("Pričakovana verzija"), QStringLiteral("Verzija")}
                : QStringList{QStringLiteral("Object Type"), QStringLiteral("Object Name"),
                              QStringLiteral("Expected Version"), QString()});
    if (!slovene)
        return;
    nizNeObstaja = QStringLiteral("ne OBSTAJA");
    nizPreparing = QStringLiteral("PRIPRAVLJAM");
    nizCreating = QStringLiteral("KREIRAM");
    nizEqual = QStringLiteral("Verzije objektov so enake!");
    nizSure = QString::fromUtf8("Kreiranje nove verzije. Ali si prepričan?");
    nizPrepared = QStringLiteral("Datoteka je pripravljena");
    setWindowTitle(QStringLiteral("PREVERJANJE VERZIJ PL/SQL OBJEKTOV"));
    ui->laOwner->setText(QStringLiteral("Lastnik:"));
    ui->laVerFile->setText(QStringLiteral("Datoteka:"));
    ui->laType->setText(QStringLiteral("Tip:"));
    ui->btStart->setText(QStringLiteral("&Primerjaj"));
    ui->brShowVersion->setText(QStringLiteral("&Verzije"));
    ui->btCrVerFile->setText(QStringLiteral("&Kreiraj dat."));
    ui->cbTimestamp->setText(QString::fromUtf8("Časovna primerjava"));
    ui->btExit->setText(QStringLiteral("&Izhod"));
}

void TfmCheckVersion::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (firstTime) {
        firstTime = false;
        FormActivate();
    }
}

void TfmCheckVersion::FormActivate()
{
    ui->laStat->clear();
    ui->edOwner->setText(pUser);
    ui->edVerFile->setText(versionFileOrDefault(pFile));
    if (!pObjects.isEmpty() && pObjects != QLatin1String("ALL"))
        ui->edType->setText(pObjects);
    else
        pObjects = kAllVersionTypes;
    if (!pAuto)
        return;
    vseOK = false;
    btStartClick();
    if (vseOK)
        tiEnd.start();
    else
        closeWhenNobodyCanLook(this);
}

void TfmCheckVersion::tiEndTimer()
{
    close();
}

void TfmCheckVersion::closeEvent(QCloseEvent *event)
{
    emit closed({pAuto && vseOK});
    QWidget::closeEvent(event);
}

bool TfmCheckVersion::guarded(const std::function<void()> &action)
{
    return runDbAction(m_context.session, action, [this] { ui->laStat->clear(); });
}

QList<VersionedObject> TfmCheckVersion::readDatabase()
{
    return loadDatabaseVersions(m_context.session, ui->edOwner->text(), ui->edType->text());
}

void TfmCheckVersion::btStartClick()
{
    guarded([this] { compare(); });
}

void TfmCheckVersion::compare()
{
    ui->sgRes->hide();
    ui->sgRes->setRowCount(0);
    ui->laStat->setText(nizPreparing);
    QApplication::processEvents();
    aVerzije = readDatabase();
    const TextFileContent file = readTextFile(ui->edVerFile->text());
    ui->meText->setPlainText(file.lines.join(QLatin1Char('\n')));
    const QList<VersionResultRow> rows = compareVersions(aVerzije, file.lines, ui->edType->text(),
                                                         ui->cbTimestamp->isChecked(), nizNeObstaja);
    ui->laStat->clear();
    if (!rows.isEmpty()) {
        showRows(rows);
        return;
    }
    if (pAuto)
        vseOK = true;
    else
        showInformation(nizEqual, {}, this);
}

void TfmCheckVersion::showRows(const QList<VersionResultRow> &rows)
{
    ui->sgRes->setRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        const QStringList values = {rows[row].type, rows[row].name, rows[row].expected, rows[row].found};
        for (int column = 0; column < 4; ++column)
            ui->sgRes->setItem(row, column, new QTableWidgetItem(values[column]));
    }
    ui->sgRes->show();
}

void TfmCheckVersion::btCrVerFileClick()
{
    if (showMessageDialog(nizSure, mtConfirmation, msgButtons({mbYes, mbNo}), 0) != mrYes)
        return;
    guarded([this] {
        ui->laStat->setText(nizCreating);
        QApplication::processEvents();
        aVerzije = readDatabase();
        TextFileContent file;
        for (const VersionedObject &object : aVerzije)
            file.lines.append(versionFileLine(object));
        file.encoding = TextEncoding::Windows1250;
        file.lineEnd = LineEnd::CrLf;
        writeTextFile(ui->edVerFile->text(), file);
        ui->laStat->clear();
        showInformation(nizPrepared, {}, this);
    });
}

void TfmCheckVersion::brShowVersionClick()
{
    guarded([this] {
        ui->sgRes->hide();
        ui->laStat->setText(nizPreparing);
        QApplication::processEvents();
        aVerzije = readDatabase();
        QList<VersionResultRow> rows;
        QString lastType;
        for (const VersionedObject &object : aVerzije) {
            if (!versionTypeListed(ui->edType->text(), object.type))
                continue;
            rows.append({object.type == lastType ? QString() : object.type, object.name,
                         object.version, QString()});
            lastType = object.type;
        }
        ui->laStat->clear();
        showRows(rows);
    });
}

void TfmCheckVersion::btExitClick()
{
    close();
}

int TfmCheckVersion::resultRowCount() const
{
    return ui->sgRes->isHidden() ? 0 : ui->sgRes->rowCount();
}

QStringList TfmCheckVersion::resultRow(int row) const
{
    QStringList values;
    for (int column = 0; column < 4; ++column) {
        const QTableWidgetItem *item = ui->sgRes->item(row, column);
        values.append(item ? item->text() : QString());
    }
    return values;
}

}  // namespace quvo
