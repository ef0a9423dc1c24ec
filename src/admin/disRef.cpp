#include "admin/disRef.h"

#include "admin/foreignKeyCheck.h"
#include "app/mainOps.h"
#include "app/settings.h"
#include "common/dbAction.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleDataSetModel.h"
#include "oracle/selectAnalyzer.h"
#include "ui_disRef.h"

#include <QApplication>
#include <QClipboard>

namespace quvo {

TfmDisRef::TfmDisRef(const WindowContext &context, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmDisRef>()), m_context(context),
      m_session(context.session)
{
    ui->setupUi(this);
    quConsNap = new oracle::TOracleDataSet(this);
    quConsNap->SetSession(&m_session);
    quConsNap->SetReadOnly(true);
    // The owner is read with each key: the query and the statements act on the listed row's
    // schema, not on whatever the owner box holds by then.
    quConsNap->SQL.SetText(QStringLiteral(
        "select owner,table_name,constraint_name,r_constraint_name from all_constraints where "
        "(:upor is null or owner=:upor) and status='DISABLED' and constraint_type='R' order by "
        "table_name"));
    quConsNap->DeclareVariable(QStringLiteral("upor"), oracle::otString);
    m_consModel = new oracle::TOracleDataSetModel(quConsNap, this);
    ui->dbgDisabled->setModel(m_consModel);
    quNapake = new oracle::TOracleDataSet(this);
    quNapake->SetSession(&m_session);
    quNapake->SetReadOnly(true);
    m_napakeModel = new oracle::TOracleDataSetModel(quNapake, this);
    ui->dbgNapake->setModel(m_napakeModel);
    ui->laTabela->clear();
    ui->laStat->clear();
    ui->dbgNapake->hide();
    connect(ui->edUser, &QLineEdit::textEdited, this,
            [this](const QString &text) { ui->edUser->setText(text.toUpper()); });
    if (!m_context.settings.currOwner.isEmpty())
        ui->edUser->setText(m_context.logon.user.toUpper());
    applyLanguage();
    connect(ui->btRefrNap, &QPushButton::clicked, this, &TfmDisRef::btRefrNapClick);
    connect(ui->btNapake, &QPushButton::clicked, this, &TfmDisRef::btNapakeClick);
    connect(ui->dbgDisabled, &QAbstractItemView::doubleClicked, this, &TfmDisRef::btNapakeClick);
    connect(ui->dbgDisabled, &QAbstractItemView::clicked, this,
            [this] { guarded([this] { prepareViolationQuery(); }); });
    connect(ui->spCapture, &QToolButton::clicked, this, &TfmDisRef::spCaptureClick);
    connect(ui->btEnable, &QPushButton::clicked, this, &TfmDisRef::btEnableClick);
    connect(ui->btExit, &QPushButton::clicked, this, &QWidget::close);
    btRefrNapClick();
}

TfmDisRef::~TfmDisRef() = default;

void TfmDisRef::applyLanguage()
{
    const bool slovene = m_context.texts.slovene;
    nizWorking = slovene ? QStringLiteral("Iščem") : QStringLiteral("Searching");
    nizEnabling = slovene ? QStringLiteral("Vklop konstrainta") : QStringLiteral("Enabling");
    if (!slovene)
        return;
    setWindowTitle(QStringLiteral("Nevklopljeni konstrainti"));
    ui->laTable->setText(QStringLiteral("Tabela:"));
    ui->laColumn->setText(QStringLiteral("Kolona:"));
    ui->laUser->setText(QStringLiteral("Lastnik:"));
    ui->btNapake->setText(QStringLiteral("&Napake"));
    ui->btExit->setText(QStringLiteral("&Izhod"));
    ui->btEnable->setText(QStringLiteral("&Vklop"));
    ui->spCapture->setToolTip(QStringLiteral("Kopiraj poizvedbo v clipboard"));
    // The speed button shows a word where a glyph would be; it says in short what its hint says.
    ui->spCapture->setText(QStringLiteral("Kopiraj"));
}

bool TfmDisRef::guarded(const std::function<void()> &action)
{
    return runDbAction(m_session, action, [this] { ui->laStat->clear(); });
}

QString TfmDisRef::currentValue(const char *field) const
{
    const int column = quConsNap->FieldIndex(QString::fromLatin1(field));
    if (column < 0 || quConsNap->IsEmpty() || quConsNap->RecNo() < 1)
        return {};
    return quConsNap->RowValue(quConsNap->RecNo() - 1, column).toString();
}

void TfmDisRef::btRefrNapClick()
{
    guarded([this] {
        quConsNap->Close();
        quConsNap->SetVariable(QStringLiteral("upor"), ui->edUser->text());
        quConsNap->Open();
        prepareViolationQuery();
    });
}

void TfmDisRef::prepareViolationQuery()
{
    ui->dbgNapake->hide();
    ui->laKolone->setText(QStringLiteral(" "));
    ui->laTabela->clear();
    quNapake->Close();
    quNapake->SQL.SetText(QString());
    const QString owner = currentValue("OWNER");
    const QString constraint = currentValue("CONSTRAINT_NAME");
    if (constraint.isEmpty())
        return;
    const ForeignKeyShape key = readForeignKey(m_session, owner, constraint);
    ui->laTabela->setText(owner + QLatin1Char('.') + currentValue("TABLE_NAME"));
    ui->laKolone->setText(key.columns.join(QLatin1Char(' ')));
    if (!currentValue("R_CONSTRAINT_NAME").isEmpty())
        quNapake->SQL.SetText(violationQuery(key));
}

void TfmDisRef::btNapakeClick()
{
    guarded([this] {
        ui->laStat->setText(nizWorking);
        QApplication::processEvents();
        quNapake->Close();
        if (!quNapake->SQL.Text().trimmed().isEmpty())
            quNapake->Open();
        ui->dbgNapake->show();
        ui->laStat->clear();
    });
}

void TfmDisRef::spCaptureClick()
{
    QApplication::clipboard()->setText(quNapake->SQL.Text());
}

void TfmDisRef::btEnableClick()
{
    const QString constraint = currentValue("CONSTRAINT_NAME");
    if (constraint.isEmpty())
        return;
    guarded([&] {
        const QString statement =
            QStringLiteral("alter table ") + oracle::quotedIdentifier(currentValue("OWNER"))
            + QLatin1Char('.') + oracle::quotedIdentifier(currentValue("TABLE_NAME"))
            + QStringLiteral(" enable constraint ") + oracle::quotedIdentifier(constraint);
        ui->laStat->setText(nizEnabling);
        QApplication::processEvents();
        execDyn(m_session, statement, this);
        ui->laStat->clear();
    });
    btRefrNapClick();
}

}  // namespace quvo
