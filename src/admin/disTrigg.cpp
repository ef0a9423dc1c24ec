#include "admin/disTrigg.h"

#include "app/settings.h"
#include "common/dbAction.h"
#include "common/panelPlace.h"
#include "common/windowButtons.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleDataSetModel.h"
#include "oracle/oracleQuery.h"
#include "oracle/selectAnalyzer.h"
#include "ui_disTrigg.h"

#include <QEvent>
#include <QKeyEvent>

namespace quvo {

TfmDisTrigg::TfmDisTrigg(const WindowContext &context, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmDisTrigg>()), m_context(context),
      m_session(context.session)
{
    ui->setupUi(this);
    // The buttons in a row of their own leave the owner box the room to show an owner's name.
    moveToNewRow(ui->lay2, ui->lay1, 3, {nullptr, ui->btRefresh, ui->btEnable, ui->btDisable, ui->btEnd});
    // Escape closes the window instead of pressing Disable (keyPressEvent).
    WindowButtons::of(this).setDefault(ui->btEnable);
    quTrigg = new oracle::TOracleDataSet(this);
    quTrigg->SetSession(&m_session);
    quTrigg->SetReadOnly(true);
    quTrigg->SQL.SetText(
        QStringLiteral("select table_owner,table_name ,trigger_name,trigger_body from all_triggers "
                       "where owner=:upor and  status=:status"));
    quTrigg->DeclareVariable(QStringLiteral("upor"), oracle::otString);
    quTrigg->DeclareVariable(QStringLiteral("status"), oracle::otString);
    m_model = new oracle::TOracleDataSetModel(quTrigg, this);
    ui->DBGrid->setModel(m_model);
    ui->edOwner->setText(m_context.settings.currOwner);
    ui->cbShowMemo->setChecked(false);
    cbShowMemoClick();
    applyLanguage();
    connect(quTrigg, &oracle::TOracleDataSet::afterScroll, this, &TfmDisTrigg::showBody);
    connect(quTrigg, &oracle::TOracleDataSet::afterOpen, this, [this] {
        ui->DBGrid->setColumnHidden(quTrigg->FieldIndex(QStringLiteral("TRIGGER_BODY")), true);
        showBody();
    });
    connect(ui->btRefresh, &QPushButton::clicked, this, &TfmDisTrigg::btRefreshClick);
    connect(ui->btEnable, &QPushButton::clicked, this, &TfmDisTrigg::btEnableClick);
    connect(ui->btDisable, &QPushButton::clicked, this, &TfmDisTrigg::btDisableClick);
    connect(ui->cbShowMemo, &QCheckBox::clicked, this, &TfmDisTrigg::cbShowMemoClick);
    connect(ui->btEnd, &QPushButton::clicked, this, &QWidget::close);
}

TfmDisTrigg::~TfmDisTrigg() = default;

void TfmDisTrigg::applyLanguage()
{
    if (!m_context.texts.slovene)
        return;
    setWindowTitle(QStringLiteral("Triggerji"));
    ui->btEnable->setText(QStringLiteral("&Vklopi"));
    ui->btDisable->setText(QStringLiteral("&Izklopi"));
    ui->rbEnabled->setText(QStringLiteral("Vklopljeni"));
    ui->rbDisabled->setText(QStringLiteral("Izklopljeni"));
    ui->btRefresh->setText(QStringLiteral("&Osveži"));
    ui->btEnd->setText(QStringLiteral("&Zapri"));
    ui->cbShowMemo->setText(QStringLiteral("Prikaži trigger"));
    ui->laOwner->setText(QStringLiteral("Lastnik:"));
}

bool TfmDisTrigg::guarded(const std::function<void()> &action)
{
    return runDbAction(m_session, action);
}

bool TfmDisTrigg::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return handled;
}

// Escape closes the window, as Close does; it never switches a trigger.
void TfmDisTrigg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Closing the error box of a failed activation refresh activates the window again; that
// activation must not repeat the same failing refresh.
void TfmDisTrigg::FormActivate()
{
    if (m_activating)
        return;
    if (m_activationFailed) {
        m_activationFailed = false;
        return;
    }
    m_activating = true;
    m_activationFailed = !guarded([this] { refresh(); });
    m_activating = false;
}

void TfmDisTrigg::refresh()
{
    quTrigg->Close();
    m_listedOwner = ui->edOwner->text();
    quTrigg->SetVariable(QStringLiteral("upor"), m_listedOwner);
    quTrigg->SetVariable(QStringLiteral("status"), ui->rbDisabled->isChecked()
                                                       ? QStringLiteral("DISABLED")
                                                       : QStringLiteral("ENABLED"));
    quTrigg->Open();
}

void TfmDisTrigg::btRefreshClick()
{
    guarded([this] { refresh(); });
}

void TfmDisTrigg::btEnableClick()
{
    alterSelected(QStringLiteral("ENABLE"));
}

void TfmDisTrigg::btDisableClick()
{
    alterSelected(QStringLiteral("DISABLE"));
}

void TfmDisTrigg::alterSelected(const QString &action)
{
    guarded([&] {
        if (ui->cbAll->isChecked())
            alterAllTriggers(action);
        else if (quTrigg->RecNo() > 0)
            alterTrigger(triggerName(quTrigg->RecNo() - 1), action);
    });
}

QString TfmDisTrigg::triggerName(int row) const
{
    return oracle::quotedIdentifier(m_listedOwner) + QLatin1Char('.')
           + oracle::quotedIdentifier(
               quTrigg->RowValue(row, quTrigg->FieldIndex(QStringLiteral("TRIGGER_NAME")))
                   .toString());
}

// Stops at the first failure: the triggers after it stay as they were and the list is not
// read again.
void TfmDisTrigg::alterAllTriggers(const QString &action)
{
    quTrigg->FetchAll();
    for (int row = 0; row < quTrigg->RecordCount(); ++row)
        alterTrigger(triggerName(row), action);
    refresh();
}

void TfmDisTrigg::alterTrigger(const QString &name, const QString &action)
{
    oracle::TOracleQuery quDyn;
    quDyn.SetSession(&m_session);
    quDyn.SQL.SetText(QStringLiteral("alter trigger ") + name + QLatin1Char(' ') + action);
    quDyn.Execute();
}

void TfmDisTrigg::showBody()
{
    const int column = quTrigg->FieldIndex(QStringLiteral("TRIGGER_BODY"));
    ui->DBMemo->setPlainText(column >= 0 && quTrigg->RecNo() > 0
                                 ? quTrigg->RowValue(quTrigg->RecNo() - 1, column).toString()
                                 : QString());
}

void TfmDisTrigg::cbShowMemoClick()
{
    ui->DBMemo->setVisible(ui->cbShowMemo->isChecked());
}

}  // namespace quvo
