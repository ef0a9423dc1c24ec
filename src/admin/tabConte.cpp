#include "admin/tabConte.h"
#include "ui_tabConte.h"

#include "admin/treeFill.h"
#include "common/dbAction.h"
#include "oracle/oracleQuery.h"

namespace quvo {

TfmTableContent::TfmTableContent(const WindowContext &context, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfmTableContent>()), m_context(context)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    connect(ui->btShowExit, &QPushButton::clicked, this, &QDialog::close);
}

TfmTableContent::~TfmTableContent() = default;

void TfmTableContent::setDatabaseLink(const QString &link)
{
    cDBL.clear();
    if (link.isEmpty())
        return;
    // Only a link the dictionary lists goes into the statements' text.
    runDbAction(m_context.session, [&] {
        oracle::TOracleQuery query;
        query.SetSession(&m_context.session);
        query.SQL.SetText(u"select db_link from all_db_links where db_link = :link"_qs);
        query.DeclareVariable(u"LINK"_qs, oracle::otString);
        query.SetVariable(u"LINK"_qs, link.toUpper());
        query.Execute();
        if (!query.Eof())
            cDBL = u'@' + query.FieldAsString(0);
    });
}

void TfmTableContent::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    fillTree();
}

void TfmTableContent::fillTree()
{
    ui->TvTable->clear();
    runDbAction(m_context.session, [this] {
        admin::SessionTreeDictionary dictionary(m_context.session, cDBL);
        admin::showTree(ui->TvTable, admin::contentTree(dictionary, cUpor, cTabela));
    });
}

}  // namespace quvo
