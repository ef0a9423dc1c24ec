/*
 * A dialog that shows, in one tree view, either the reference tree or the dependency tree for an
 * owner and table held in two upper-cased fields. The fields are refilled from currUser and
 * currTable on every show, so the caller sets those first. Each button clears the view and
 * rebuilds it, inside runDbAction, from a dictionary over the window context's session.
 */
#include "admin/tableRef.h"
#include "ui_tableRef.h"

#include "admin/treeFill.h"
#include "common/dbAction.h"
#include "common/upperCaseEdit.h"

namespace quvo {

TfmRef::TfmRef(const WindowContext &context, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TfmRef>()), m_context(context)
{
    ui->setupUi(this);
    // The dialog deletes itself once closed, so nothing may keep a pointer to it afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    makeUpperCase(ui->edUser);
    makeUpperCase(ui->edTabela);
    connect(ui->btPrikazi, &QPushButton::clicked, this, &TfmRef::btPrikaziClick);
    connect(ui->btDep, &QPushButton::clicked, this, &TfmRef::btDepClick);
    connect(ui->btExit, &QPushButton::clicked, this, &QDialog::close);
}

TfmRef::~TfmRef() = default;

void TfmRef::showEvent(QShowEvent *event)
{
    ui->edUser->setText(currUser);
    ui->edTabela->setText(currTable);
    QDialog::showEvent(event);
}

void TfmRef::btPrikaziClick()
{
    ui->tvRef->clear();
    runDbAction(m_context.session, [this] {
        admin::SessionTreeDictionary dictionary(m_context.session);
        admin::showTree(ui->tvRef, admin::referenceTree(dictionary, ui->edUser->text(), ui->edTabela->text(),
                                                        ui->edTabela->text()));
    });
}

void TfmRef::btDepClick()
{
    ui->tvRef->clear();
    runDbAction(m_context.session, [this] {
        admin::SessionTreeDictionary dictionary(m_context.session);
        admin::showTree(ui->tvRef, admin::dependencyTree(dictionary, ui->edUser->text(), ui->edTabela->text()));
    });
}

}  // namespace quvo
