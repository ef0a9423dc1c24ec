#include "admin/sistemskiParametri.h"

#include "admin/systemParameters.h"
#include "app/mainCaptions.h"
#include "common/IDialogs.h"
#include "common/dbAction.h"
#include "common/dbFieldEdits.h"
#include "common/dialogService.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleDataSetModel.h"
#include "oracle/oracleSession.h"
#include "ui_sistemskiParametri.h"

#include <QKeyEvent>

namespace quvo {

TfmSistemskiParametri::TfmSistemskiParametri(const WindowContext &context, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmSistemskiParametri>()), m_context(context)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(menuEntryTitle("mmSistemskiParametri", m_context.texts.slovene));
    ui->edParamFLT->setText(QStringLiteral("%"));
    ui->edParam->setText(QStringLiteral("%"));
    ui->dbeParTip->addItems({QStringLiteral("C - znakovno"), QStringLiteral("N - numerično"),
                             QStringLiteral("D - datumsko")});

    quSisPar = new oracle::TOracleDataSet(this);
    quSisPar->SetSession(&m_context.session);
    quSisPar->SQL.SetText(QStringLiteral("select rowid,xxx.* from quvo_util.sistemski_parametri xxx\n"
                                         "where  param_partner=:partner and param_ime like :vred"));
    quSisPar->DeclareVariable(QStringLiteral("partner"), oracle::otString);
    quSisPar->DeclareVariable(QStringLiteral("vred"), oracle::otString);
    m_model = new oracle::TOracleDataSetModel(quSisPar, this);
    ui->DBGrid1->setModel(m_model);
    ui->DBGrid2->setModel(m_model);
    // Values change only through the checked value fields; name, type and choices never here.
    ui->DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->DBGrid2->installEventFilter(this);
    // Hidden value fields keep their room: the grid must not grow under the mouse that just
    // chose a row.
    for (QWidget *field : {static_cast<QWidget *>(ui->dbeParVred1), static_cast<QWidget *>(ui->lbVred1),
                           static_cast<QWidget *>(ui->dbeParVred2), static_cast<QWidget *>(ui->lbVred2),
                           static_cast<QWidget *>(ui->dbeParVred3), static_cast<QWidget *>(ui->lbVred3),
                           static_cast<QWidget *>(ui->DBEParMemo), static_cast<QWidget *>(ui->lbMemo)}) {
        QSizePolicy policy = field->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        field->setSizePolicy(policy);
    }
    connect(ui->DBGrid2, &QAbstractItemView::clicked, this, &TfmSistemskiParametri::showValueEditors);

    ui->DBNVnos->SetVisibleButtons({oracle::nbPost, oracle::nbCancel});
    ui->dbnSisPar->SetVisibleButtons({oracle::nbNext, oracle::nbInsert, oracle::nbDelete,
                                      oracle::nbEdit, oracle::nbPost, oracle::nbCancel});
    for (auto [navigator, page] : {std::pair{ui->DBNVnos, ui->tsVnos},
                                   std::pair{ui->dbnSisPar, ui->tsDefinicija}}) {
        navigator->SetDataSet(quSisPar);
        navigator->SetBeforeAction([this, page](oracle::TNavigateBtn button) {
            return beforeNavigate(page, button);
        });
        connect(navigator, &oracle::TOracleNavigator::clicked, this,
                &TfmSistemskiParametri::afterNavigate);
        connect(navigator, &oracle::TOracleNavigator::errorOccurred, this,
                &TfmSistemskiParametri::showError);
    }

    m_edits = new TDBFieldEdits(quSisPar, true, this);
    m_edits->link(ui->dbeImeV, QStringLiteral("PARAM_IME"), TDBFieldEdits::ReadOnly);
    m_edits->link(ui->dbeTipV, QStringLiteral("PARAM_TIP"), TDBFieldEdits::ReadOnly);
    m_edits->link(ui->dbeNaborV, QStringLiteral("PARAM_NABOR"), TDBFieldEdits::ReadOnly);
    m_edits->link(ui->dbeParVred1, QStringLiteral("PARAM_VRED1"));
    m_edits->link(ui->dbeParVred2, QStringLiteral("PARAM_VRED2"));
    m_edits->link(ui->dbeParVred3, QStringLiteral("PARAM_VRED3"));
    m_edits->link(ui->DBEParMemo, QStringLiteral("PARAM_MEMO"));
    m_edits->link(ui->dbePartner, QStringLiteral("PARAM_PARTNER"), TDBFieldEdits::ReadOnly);
    m_edits->link(ui->dbeIme, QStringLiteral("PARAM_IME"));
    m_edits->link(ui->dbeParTip, QStringLiteral("PARAM_TIP"));
    m_edits->link(ui->dbeIzbira, QStringLiteral("PARAM_NABOR"));
    m_edits->link(ui->dbeVnosDef, QStringLiteral("PARAM_VNOS_VREDNOSTI"));
    m_edits->link(ui->dbeDatumIpl, QStringLiteral("DATUMIPL"), TDBFieldEdits::ReadOnly);
    m_edits->link(ui->dbeUserIpl, QStringLiteral("USER_IPL"), TDBFieldEdits::ReadOnly);
    connect(m_edits, &TDBFieldEdits::errorOccurred, this, &TfmSistemskiParametri::showError);

    connect(ui->btOsvezi, &QPushButton::clicked, this, &TfmSistemskiParametri::btOsveziClick);
    connect(ui->btVnosOsvezi, &QPushButton::clicked, this,
            &TfmSistemskiParametri::btVnosOsveziClick);
    connect(ui->btNovPartner, &QPushButton::clicked, this,
            &TfmSistemskiParametri::btNovPartnerClick);
    connect(ui->btKonecVnos, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->btKonecDef, &QPushButton::clicked, this, &QWidget::close);
    btOsveziClick();
}

TfmSistemskiParametri::~TfmSistemskiParametri() = default;

bool TfmSistemskiParametri::guarded(const std::function<void()> &action)
{
    return runDbAction(m_context.session, action);
}

void TfmSistemskiParametri::showError(const QString &message)
{
    showMessageDialog(message, mtError, msgButtons({mbOK}), 0);
}

void TfmSistemskiParametri::reopen(const QString &partner, const QString &filter)
{
    guarded([&] {
        quSisPar->Close();
        quSisPar->SetVariable(QStringLiteral("partner"), partner);
        quSisPar->SetVariable(QStringLiteral("vred"), filter + QLatin1Char('%'));
        quSisPar->Open();
    });
}

void TfmSistemskiParametri::btOsveziClick()
{
    reopen(kDefinitionPartner, ui->edParam->text());
}

void TfmSistemskiParametri::btVnosOsveziClick()
{
    reopen(ui->edPartner->text(), ui->edParamFLT->text());
}

void TfmSistemskiParametri::btNovPartnerClick()
{
    ui->edParam->setText(QStringLiteral("%"));
    btOsveziClick();
    const QString partner = ui->edPartner->text();
    // All or nothing: a failure is rolled back to the copy's savepoint and shown.
    guarded([&] { copyDefinitionsToPartner(m_context.session, partner); });
    btVnosOsveziClick();
}

QString TfmSistemskiParametri::currentText(const char *field)
{
    if (!quSisPar->Active() || quSisPar->IsEmpty())
        return {};
    return quSisPar->FieldByName(QString::fromLatin1(field)).AsString();
}

void TfmSistemskiParametri::showValueEditors()
{
    const ValueEditors shown = valueEditorsFor(currentText("PARAM_VNOS_VREDNOSTI"));
    ui->dbeParVred1->setVisible(shown.first);
    ui->lbVred1->setVisible(shown.first);
    ui->dbeParVred2->setVisible(shown.second);
    ui->lbVred2->setVisible(shown.second);
    ui->dbeParVred3->setVisible(shown.third);
    ui->lbVred3->setVisible(shown.third);
    ui->DBEParMemo->setVisible(shown.memo);
    ui->lbMemo->setVisible(shown.memo);
}

bool TfmSistemskiParametri::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->DBGrid2 && event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up
            || key == Qt::Key_Down)
            showValueEditors();
    }
    return QWidget::eventFilter(watched, event);
}

bool TfmSistemskiParametri::checkParameterValue(const QString &value)
{
    const QStringList errors = parameterValueErrors(currentText("PARAM_TIP"),
                                                    currentText("PARAM_NABOR"), value,
                                                    m_context.settings.currentDateFormat);
    for (const QString &error : errors)
        showInformation(error, {}, this);
    return errors.isEmpty();
}

bool TfmSistemskiParametri::valuesPass()
{
    for (QLineEdit *edit : {ui->dbeParVred1, ui->dbeParVred2, ui->dbeParVred3}) {
        if (!edit->isHidden() && !checkParameterValue(edit->text()))
            return false;
    }
    return true;
}

bool TfmSistemskiParametri::beforeNavigate(QWidget *page, oracle::TNavigateBtn button)
{
    // A value failing its check keeps the edit open for a correction or Cancel.
    return button != oracle::nbPost || page != ui->tsVnos || valuesPass();
}

void TfmSistemskiParametri::fillNewDefinition()
{
    quSisPar->FieldByName(QStringLiteral("PARAM_PARTNER")).SetAsString(kDefinitionPartner);
    quSisPar->FieldByName(QStringLiteral("DATUMIPL")).SetValue(QDateTime(QDate(2011, 1, 1), QTime()));
    quSisPar->FieldByName(QStringLiteral("USER_IPL")).SetAsString(QStringLiteral("QUV"));
    m_edits->reload();
}

void TfmSistemskiParametri::afterNavigate(oracle::TNavigateBtn button)
{
    guarded([&] {
        if (button == oracle::nbInsert)
            fillNewDefinition();
        else if (button == oracle::nbPost || button == oracle::nbDelete)
            // A pending row would hold the table's lock against the application's jobs.
            m_context.session.Commit();
    });
}

}  // namespace quvo
