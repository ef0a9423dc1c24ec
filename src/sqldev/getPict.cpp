#include "sqldev/getPict.h"

#include "ui_getPict.h"

#include "common/dialogService.h"
#include "common/textFile.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleError.h"

#include <QFile>
#include <QImage>
#include <QPixmap>

#include <stdexcept>

using namespace quvo;

namespace {

bool isBinary(oracle::TOracleType type)
{
    return type == oracle::otBlob || type == oracle::otLongRaw;
}

QString fileText(const QString &path)
{
    TextFileContent content = readTextFile(path);
    content.lineEnd = LineEnd::CrLf;  // as a memo holds its lines
    return joinLines(content);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
    return file.readAll();
}

}  // namespace

TfmGetPict::TfmGetPict(oracle::TOracleDataSet &dataSet, int field, bool slovene, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfmGetPict>()), m_dataSet(dataSet), m_field(field)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    pImage = isBinary(dataSet.FieldDef(field).type);
    popravljanje = dataSet.CachedUpdates();
    ui->saImage->setVisible(pImage);
    ui->DBMemo->setVisible(!pImage);
    ui->DBMemo->setReadOnly(!popravljanje);
    if (slovene) {
        setWindowTitle(QStringLiteral("Prikaz/nalaganje BLOB"));
        ui->LoadButton->setText(pImage ? QStringLiteral("Naloži sliko") : QString::fromUtf8("Naloži besedilo"));
        ui->btExit->setText(QStringLiteral("&Izhod"));
        nizErr = QString::fromUtf8("Poizvedba ne izbere ROWID: vrednosti ni mogoče spremeniti.");
    } else {
        ui->LoadButton->setText(pImage ? QStringLiteral("Load Image") : QStringLiteral("Load text"));
        nizErr = QStringLiteral("The query does not select ROWID: the value cannot be changed.");
    }
    connect(ui->LoadButton, &QPushButton::clicked, this, &TfmGetPict::LoadButtonClick);
    connect(ui->btExit, &QPushButton::clicked, this, &TfmGetPict::btExitClick);
    connect(ui->DBMemo, &QPlainTextEdit::textChanged, this, &TfmGetPict::DBMemoChange);
    showValue();
}

TfmGetPict::~TfmGetPict() = default;

void TfmGetPict::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormActivate();
}

// A text shown for an editable query is edited in place; a query without ROWID cannot be.
void TfmGetPict::FormActivate()
{
    if (pImage || !popravljanje || m_dataSet.State() == oracle::dsEdit)
        return;
    try {
        m_dataSet.Edit();
    } catch (const oracle::EOracleError &error) {
        showError(error.Message(), {}, this);
    }
}

// Bytes that are no picture show as an empty picture with their size.
void TfmGetPict::showValue()
{
    m_showing = true;
    const QVariant value = m_dataSet.Fields(m_field).Value();
    if (pImage) {
        const QByteArray bytes = value.toByteArray();
        const QImage image = QImage::fromData(bytes);
        if (image.isNull()) {
            ui->DBImage->setPixmap(QPixmap());
            ui->DBImage->setText(bytes.isEmpty() ? QString() : QStringLiteral("%1 bytes").arg(bytes.size()));
        } else {
            ui->DBImage->setPixmap(QPixmap::fromImage(image));
        }
    } else {
        ui->DBMemo->setPlainText(value.toString());
    }
    m_showing = false;
}

void TfmGetPict::LoadButtonClick()
{
    if (!popravljanje) {
        showError(nizErr, {}, this);
        return;
    }
    try {
        if (m_dataSet.State() != oracle::dsEdit)
            m_dataSet.Edit();
        if (pImage)
            loadPicture();
        else
            loadText();
    } catch (const oracle::EOracleError &error) {
        showError(error.Message(), {}, this);
    } catch (const std::runtime_error &error) {
        showError(QString::fromStdString(error.what()), {}, this);
    }
}

// The file's bytes are stored as they are.
void TfmGetPict::loadPicture()
{
    const QString path = askOpenFile(windowTitle(), QString(),
                                     QStringLiteral("Bitmaps (*.bmp *.BMP *.jpg *.JPG *.jpeg *.JPEG)"), this);
    if (path.isEmpty())
        return;
    m_dataSet.Fields(m_field).SetValue(fileBytes(path));
    showValue();
}

void TfmGetPict::loadText()
{
    const QString path = askOpenFile(windowTitle(), QString(), QStringLiteral("teksti (*.txt *.TXT)"), this);
    if (path.isEmpty())
        return;
    m_dataSet.Fields(m_field).SetValue(fileText(path));
    showValue();
}

void TfmGetPict::DBMemoChange()
{
    if (m_showing || pImage || m_dataSet.State() != oracle::dsEdit)
        return;
    try {
        m_dataSet.Fields(m_field).SetValue(ui->DBMemo->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")));
    } catch (const oracle::EOracleError &error) {
        showError(error.Message(), {}, this);
    }
}

void TfmGetPict::btExitClick()
{
    close();
}
