#include "admin/longLogins.h"

#include "common/dialogService.h"
#include "common/panelPlace.h"
#include "common/windowButtons.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleDataSetModel.h"
#include "oracle/oracleError.h"
#include "ui_longLogins.h"

namespace quvo {

TfmLongLogins::TfmLongLogins(const WindowContext &context, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmLongLogins>()), m_context(context),
      m_session(context.session)
{
    ui->setupUi(this);
    WindowButtons::of(this).setDefault(ui->btRefresh);
    quLongLogins = new oracle::TOracleDataSet(this);
    quLongLogins->SetSession(&m_session);
    quLongLogins->SetReadOnly(true);
    quLongLogins->SQL.SetText(QStringLiteral(
        "select substr(username,1,15) username,logon_time ,\n  sid, status,osUser,program \n  from "
        "v$session\nwhere username is not null and osUser is NOT NULL and\n    "
        "logon_time<to_date(:datum,'DD.MM.YYYY HH24:MI')"));
    quLongLogins->DeclareVariable(QStringLiteral("datum"), oracle::otString);
    m_model = new oracle::TOracleDataSetModel(quLongLogins, this);
    ui->dbLogini->setModel(m_model);
    keepPlaceWhileHidden(ui->dbLogini);
    ui->dbLogini->hide();
    const bool slovene = context.texts.slovene;
    nizNepraviDatum = slovene ? QStringLiteral("Napačen datum (DD.MM.LLLL  UU:MI)!")
                              : QStringLiteral("Incorrect date (DD.MM.YYYY  HH:MI)!");
    if (slovene) {
        setWindowTitle(QStringLiteral("Prijave daljše kot..."));
        ui->laDatum->setText(QStringLiteral("Prijave manjše od:"));
        ui->laDateOpoz->setText(QStringLiteral("DD.MM.LLLL"));
        ui->btRefresh->setText(context.texts.nizRefresh);
    }
    connect(ui->btRefresh, &QPushButton::clicked, this, &TfmLongLogins::btRefreshClick);
}

TfmLongLogins::~TfmLongLogins() = default;

void TfmLongLogins::openFor(const QString &moment)
{
    quLongLogins->Close();
    quLongLogins->SetVariable(QStringLiteral("datum"), moment);
    quLongLogins->Open();
}

// Any failure is a date the server cannot read; the grid keeps the rows it showed.
void TfmLongLogins::btRefreshClick()
{
    const QString moment = ui->edDatum->text() + QLatin1Char(' ') + ui->edUra->text()
                           + QLatin1Char(':') + ui->edMin->text();
    try {
        openFor(moment);
        m_shownMoment = moment;
        ui->dbLogini->show();
    } catch (const std::exception &) {
        try {
            if (m_shownMoment.isEmpty())
                quLongLogins->Close();
            else
                openFor(m_shownMoment);
        } catch (const std::exception &) {
            quLongLogins->Close();
        }
        showError(nizNepraviDatum, {}, this);
    }
}

}  // namespace quvo
