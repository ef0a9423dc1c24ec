#include "admin/sqlUtl.h"

#include "common/dbAction.h"
#include "common/dialogService.h"
#include "common/windowButtons.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleDataSetModel.h"
#include "oracle/oracleError.h"
#include "oracle/oracleQuery.h"
#include "oracle/selectAnalyzer.h"
#include "ui_sqlUtl.h"

namespace quvo {

TfmSQLUtl::TfmSQLUtl(const WindowContext &context, QWidget *parent)
    : QWidget(parent), ui(std::make_unique<Ui::TfmSQLUtl>()), m_context(context),
      m_session(context.session)
{
    ui->setupUi(this);
    WindowButtons::of(this).setDefault(ui->btRefresh);
    setAttribute(Qt::WA_DeleteOnClose);
    quDropIndexes = new oracle::TOracleDataSet(this);
    quDropIndexes->SetSession(&m_session);
    quDropIndexes->SetReadOnly(true);
    // The owner is read with each index so that a drop acts on the listed index, whatever
    // the owner box holds by then. An index that backs a key under another name is not
    // listed: dropping it would fail.
    quDropIndexes->SQL.SetText(QStringLiteral(
        "select table_name,index_name,owner from all_indexes\n"
        "   where (:oper is null or owner= :oper )and \n"
        "              (:indexName is null or index_name like :indexName )and\n"
        "             (:tableName is null or table_name like :TableName )\n"
        "and NOT EXISTS (select constraint_name from all_constraints\n"
        "    where owner=all_indexes.owner and\n"
        "               constraint_name=all_indexes.index_name)\n"
        "and NOT EXISTS (select constraint_name from all_constraints\n"
        "    where index_owner=all_indexes.owner and\n"
        "               index_name=all_indexes.index_name)\n"
        "order by table_name,index_name"));
    for (const char *name : {"oper", "indexName", "tableName"})
        quDropIndexes->DeclareVariable(QString::fromLatin1(name), oracle::otString);
    m_model = new oracle::TOracleDataSetModel(quDropIndexes, this);
    ui->DBGrid1->setModel(m_model);
    ui->pcUtil->setCurrentWidget(ui->tsEmpty);
    ui->edOwner->setText(m_context.logon.user.toUpper());
    connect(ui->edOwner, &QLineEdit::textEdited, this,
            [this](const QString &text) { ui->edOwner->setText(text.toUpper()); });
    connect(ui->mmDropIndexes, &QToolButton::clicked, this, &TfmSQLUtl::mmDropIndexesClick);
    connect(ui->mmExit, &QToolButton::clicked, this, &QWidget::close);
    connect(ui->btRefresh, &QPushButton::clicked, this, &TfmSQLUtl::btRefreshClick);
    connect(ui->btDrop, &QPushButton::clicked, this, &TfmSQLUtl::btDropClick);
}

TfmSQLUtl::~TfmSQLUtl() = default;

bool TfmSQLUtl::guarded(const std::function<void()> &action)
{
    return runDbAction(m_session, action);
}

void TfmSQLUtl::mmDropIndexesClick()
{
    ui->pcUtil->setCurrentWidget(ui->tsDrop);
}

void TfmSQLUtl::btRefreshClick()
{
    guarded([this] {
        quDropIndexes->Close();
        quDropIndexes->SetVariable(QStringLiteral("oper"), ui->edOwner->text());
        quDropIndexes->SetVariable(QStringLiteral("indexName"),
                                   ui->edIdxFilter->text() + QLatin1Char('%'));
        quDropIndexes->SetVariable(QStringLiteral("tableName"),
                                   ui->edTabFilter->text() + QLatin1Char('%'));
        quDropIndexes->Open();
    });
}

// Stops at the first failure; the indexes dropped before it stay dropped and the list is
// not read again.
void TfmSQLUtl::btDropClick()
{
    if (!quDropIndexes->Active() || askYesNo(QStringLiteral("Are you sure"), {}, this) != mrYes)
        return;
    guarded([this] {
        quDropIndexes->FetchAll();
        const int owner = quDropIndexes->FieldIndex(QStringLiteral("OWNER"));
        const int index = quDropIndexes->FieldIndex(QStringLiteral("INDEX_NAME"));
        oracle::TOracleQuery quDyn;
        quDyn.SetSession(&m_session);
        for (int row = 0; row < quDropIndexes->RecordCount(); ++row) {
            const QString name = quDropIndexes->RowValue(row, index).toString();
            quDropIndexes->SetRecNo(row + 1);
            try {
                quDyn.SQL.SetText(QStringLiteral("drop index ")
                                  + oracle::quotedIdentifier(
                                      quDropIndexes->RowValue(row, owner).toString())
                                  + QLatin1Char('.') + oracle::quotedIdentifier(name));
                quDyn.Execute();
            } catch (const oracle::EOracleError &) {
                showError(QStringLiteral("ERROR ON DELETING INDEX :") + name, {}, this);
                return;
            }
        }
    });
}

}  // namespace quvo
